#pragma once

#include <QList>
#include <functional>

#include "platform/dialogs.h"
#include "support/qstring_printer.h"

// Installed for the life of a test: records every message, answers questions from a queue
// (No when the queue is empty) and hands modal dialogs to a handler instead of blocking.
class ScriptedDialogs : public Dialogs::Responder {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answerNext(bool yes) { m_answers.append(yes); }
    // The next input box returns this text (a null string means Cancel).
    void typeNext(const QString& text) { m_inputs.append(text); }
    // The next file or folder dialog returns this path (a null string means Cancel).
    void chooseNext(const QString& path) { m_files.append(path); }
    // Called with each modal dialog; returns its result code. Default: reject.
    void onModal(std::function<int(QDialog*)> handler) { m_modal = std::move(handler); }
    // Called with each print dialog (recorded as a message captioned "打印"); returns true for
    // 打印. Default: 打印 with what the dialog proposes.
    void onPrint(std::function<bool(Dialogs::PrintSetup&)> handler) { m_print = std::move(handler); }

    const QList<Dialogs::Message>& messages() const { return m_messages; }
    // The name the last file dialog proposed.
    QString lastProposed() const { return m_proposed; }
    QStringList texts() const;
    QString lastText() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    void clear() { m_messages.clear(); }

    bool respond(const Dialogs::Message& message) override;
    int showModal(QDialog* dialog) override;
    QString inputText(const Dialogs::Message& message, const QString& initial) override;
    QString chooseFile(const Dialogs::Message& message, bool save, const QString& proposed) override;
    bool choosePrint(const Dialogs::Message& message, Dialogs::PrintSetup* setup) override;

private:
    QList<Dialogs::Message> m_messages;
    QList<bool> m_answers;
    QList<QString> m_inputs;
    QList<QString> m_files;
    QString m_proposed;
    std::function<int(QDialog*)> m_modal;
    std::function<bool(Dialogs::PrintSetup&)> m_print;
};
