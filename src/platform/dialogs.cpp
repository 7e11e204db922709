/*
 * Routes every message box, input box, file, folder and print dialog, and every modal showing,
 * through one place. While a responder is installed with setResponder, each call hands the request
 * to it and returns its answer without opening a window; otherwise a real Qt dialog is built over
 * the given parent, or over the active window when no parent is given. The file and folder dialogs
 * share g_lastFolder, so each one starts where the previous one ended. info, warn, error and ask
 * only choose an icon and a question flag before calling show.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>

namespace Dialogs {
namespace {

// Not owned here; while it is non-null, every dialog function below returns the responder's answer
// instead of opening a window.
Responder* g_responder = nullptr;
QString g_lastFolder; // where the last file dialog ended, for the next one to start

// Each enum value has a case, so the NoIcon return is reached only for a value outside the enum.
QMessageBox::Icon toBoxIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// For a question, returns true only when Yes was clicked; for a plain message, returns true once
// OK closes the box.
bool show(const Message& m, QWidget* parent) {
    if (g_responder)
        return g_responder->respond(m);
    QMessageBox box(toBoxIcon(m.icon), m.caption, m.text, QMessageBox::NoButton,
                    parent ? parent : QApplication::activeWindow());
    if (m.question) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        // No is both the default and the escape button, so Enter, Esc or closing the box all
        // answer No, and a stray key never confirms.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    return true;
}

} // namespace

void setResponder(Responder* responder) {
    g_responder = responder;
}

void info(const QString& caption, const QString& text, QWidget* parent) {
    show({Icon::Information, caption, text, false}, parent);
}

void warn(const QString& caption, const QString& text, QWidget* parent) {
    show({Icon::Warning, caption, text, false}, parent);
}

void error(const QString& caption, const QString& text, QWidget* parent) {
    show({Icon::Critical, caption, text, false}, parent);
}

bool ask(const QString& caption, const QString& text, QWidget* parent, Icon icon) {
    return show({icon, caption, text, true}, parent);
}

QString inputText(const QString& caption, const QString& prompt, const QString& initial, QWidget* parent) {
    const Message m{Icon::Question, caption, prompt, true};
    if (g_responder)
        return g_responder->inputText(m, initial);
    QInputDialog box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(initial);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    // Cancel returns a null string. An accepted empty box is turned into a non-null empty string
    // below, so callers can tell an empty answer from Cancel with isNull.
    if (box.exec() != QDialog::Accepted)
        return QString();
    const QString text = box.textValue();
    return text.isNull() ? QStringLiteral("") : text;
}

QString lastFolder() {
    // A remembered folder that has since been deleted is skipped: the documents folder is used, or
    // the home folder when there is no documents folder.
    if (!g_lastFolder.isEmpty() && QDir(g_lastFolder).exists())
        return g_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

// Stores the folder holding the file, not the file itself. A cancelled dialog gives an empty path
// and leaves the previous folder in place.
void rememberFolderOf(const QString& path) {
    if (!path.isEmpty())
        g_lastFolder = QFileInfo(path).absolutePath();
}

QString openFile(const QString& caption, const QString& filter, QWidget* parent) {
    if (g_responder)
        return g_responder->chooseFile({Icon::Question, caption, filter, true}, false, QString());
    const QString path = QFileDialog::getOpenFileName(parent ? parent : QApplication::activeWindow(), caption,
                                                      lastFolder(), filter);
    rememberFolderOf(path);
    return path;
}

QString saveFile(const QString& caption, const QString& proposed, const QString& filter, QWidget* parent) {
    if (g_responder)
        return g_responder->chooseFile({Icon::Question, caption, filter, true}, true, proposed);
    // A bare proposed name goes into the folder last used.
    const QString start = QFileInfo(proposed).isAbsolute() ? proposed : QDir(lastFolder()).filePath(proposed);
    // The overwrite question is asked by the caller, which replaces files only after a confirmation.
    const QString path =
        QFileDialog::getSaveFileName(parent ? parent : QApplication::activeWindow(), caption, start, filter,
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    rememberFolderOf(path);
    return path;
}

QString chooseFolder(const QString& caption, const QString& start, QWidget* parent) {
    if (g_responder)
        return g_responder->chooseFile({Icon::Question, caption, QString(), true}, false, start);
    // An explicit start folder wins over the remembered one.
    const QString folder = QFileDialog::getExistingDirectory(parent ? parent : QApplication::activeWindow(),
                                                             caption, start.isEmpty() ? lastFolder() : start);
    // The chosen folder itself is remembered, not its parent as for files.
    if (!folder.isEmpty())
        g_lastFolder = folder;
    return folder;
}

bool choosePrint(const QString& caption, PrintSetup* setup, QWidget* parent) {
    const Message m{Icon::Question, caption, QString(), true};
    if (g_responder)
        return g_responder->choosePrint(m, setup);
    // The printer is preselected by name. Copies of 0 or less are raised to 1.
    QPrinter printer(QPrinterInfo::printerInfo(setup->printer), QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, setup->copies));
    QPrintDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    // With a pageCount of 0 the range is still 1 to 1, so the dialog gets a valid range.
    dialog.setMinMax(1, std::max(1, setup->pageCount));
    dialog.setFromTo(1, std::max(1, setup->pageCount));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setup->copies = std::max(1, printer.copyCount());
    // Only an explicit page range sets from and to; any other choice stores 0 and 0, which means
    // every page.
    if (printer.printRange() == QPrinter::PageRange) {
        setup->fromPage = printer.fromPage();
        setup->toPage = printer.toPage();
    } else {
        setup->fromPage = setup->toPage = 0;
    }
    // Printing to a PDF file stores the file and leaves setup->printer unchanged. Otherwise the
    // file is cleared and the chosen printer's name is stored.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        setup->file = printer.outputFileName();
    } else {
        setup->file.clear();
        setup->printer = printer.printerName();
    }
    return true;
}

int showModal(QDialog* dialog) {
    if (g_responder)
        return g_responder->showModal(dialog);
    return dialog->exec();
}

// A window that is already showing normally is only raised and activated. Centring applies only to
// a parented window not yet shown. For example, an owner centred at (500,400) and a 200×100
// window, whose rect centre is (99,49), moves the window to (401,351).
void showModeless(QWidget* window, bool centred) {
    if (!window->isVisible() || window->isMinimized()) {
        QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (centred && owner && !window->isVisible())
            window->move(owner->geometry().center() - window->rect().center());
        // showNormal both shows a hidden window and restores a minimised one.
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

} // namespace Dialogs
