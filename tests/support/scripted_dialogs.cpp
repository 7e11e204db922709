/*
 * Stands in for every dialog while it exists: it records each message, answers questions, input
 * boxes and file choices from queues filled in advance, and hands modal and print dialogs to
 * handlers set by the test.
 */
#include "support/scripted_dialogs.h"

#include <QDialog>
#include <QStringList>

ScriptedDialogs::ScriptedDialogs() {
    Dialogs::setResponder(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    Dialogs::setResponder(nullptr);
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const auto& m : m_messages)
        out << m.text;
    return out;
}

// Plain messages only get recorded; questions take the next queued answer.
bool ScriptedDialogs::respond(const Dialogs::Message& message) {
    m_messages.append(message);
    if (!message.question)
        return true;
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

int ScriptedDialogs::showModal(QDialog* dialog) {
    if (m_modal)
        return m_modal(dialog);
    // Rejecting keeps the dialog from blocking the test, and the caller sees Cancel.
    dialog->reject();
    return QDialog::Rejected;
}

QString ScriptedDialogs::inputText(const Dialogs::Message& message, const QString&) {
    m_messages.append(message);
    return m_inputs.isEmpty() ? QString() : m_inputs.takeFirst();
}

QString ScriptedDialogs::chooseFile(const Dialogs::Message& message, bool, const QString& proposed) {
    m_messages.append(message);
    m_proposed = proposed;
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

bool ScriptedDialogs::choosePrint(const Dialogs::Message& message, Dialogs::PrintSetup* setup) {
    m_messages.append(message);
    // setup is passed to the handler as a reference, so the handler can change what gets printed.
    return m_print ? m_print(*setup) : true;
}
