#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// Message boxes and modal showing. Every window goes through here, so tests can install a
// responder that records each message and answers each question without blocking.
namespace Dialogs {

enum class Icon { Information, Warning, Critical, Question };

struct Message {
    Icon icon;
    QString caption;
    QString text;
    bool question = false;
};

// What the print dialog asks: printer, copies and page range.
struct PrintSetup {
    QStringList printers; // to choose from
    QString printer;      // the chosen one; proposed: the default printer
    int copies = 1;
    int fromPage = 0; // the page range, counted from 1; 0 and 0: every page
    int toPage = 0;
    int pageCount = 0;
    QString file; // the dialog's "print to file": the PDF written instead of printing
};

class Responder {
public:
    virtual ~Responder() = default;
    // Called for every message; for a question the return value is the answer (true = Yes).
    virtual bool respond(const Message& message) = 0;
    // Called instead of exec() for every modal dialog; returns the dialog's result code.
    virtual int showModal(QDialog* dialog) = 0;
    // Called for every input box; returns the text typed, or a null string for Cancel.
    virtual QString inputText(const Message& message, const QString& initial) = 0;
    // Called for every file dialog (message.text holds the filter); returns the chosen path, or
    // a null string for Cancel.
    virtual QString chooseFile(const Message& message, bool save, const QString& proposed) = 0;
    // Called for every print dialog; true for 打印 with *setup as chosen, false for Cancel. A
    // responder that does not know print dialogs cancels them, so nothing is ever printed unasked.
    virtual bool choosePrint(const Message& message, PrintSetup* setup) {
        (void)message;
        (void)setup;
        return false;
    }
};

// Installs a responder (nullptr restores real message boxes).
void setResponder(Responder* responder);

void info(const QString& caption, const QString& text, QWidget* parent = nullptr);
void warn(const QString& caption, const QString& text, QWidget* parent = nullptr);
void error(const QString& caption, const QString& text, QWidget* parent = nullptr);
// A Yes/No question; true when answered Yes. icon Warning gives the exclamation icon.
bool ask(const QString& caption, const QString& text, QWidget* parent = nullptr, Icon icon = Icon::Question);
// An input box with OK and Cancel; the text typed, or a null string when cancelled.
QString inputText(const QString& caption, const QString& prompt, const QString& initial = QString(),
                  QWidget* parent = nullptr);
// The folder a file dialog starts in: the one last used in this run, else the user's documents.
QString lastFolder();
void rememberFolderOf(const QString& path);
// File dialogs; the chosen path, or a null string when cancelled. filter as for QFileDialog
// ("Excel 工作簿 (*.xlsx *.xls);;CSV (*.csv)").
QString openFile(const QString& caption, const QString& filter, QWidget* parent = nullptr);
QString saveFile(const QString& caption, const QString& proposed, const QString& filter,
                 QWidget* parent = nullptr);
// A folder dialog; the chosen folder, or a null string when cancelled.
QString chooseFolder(const QString& caption, const QString& start = QString(), QWidget* parent = nullptr);
// The system print dialog, filled from *setup and answered into it; false when cancelled.
bool choosePrint(const QString& caption, PrintSetup* setup, QWidget* parent = nullptr);
// Shows a dialog modally and returns its result code.
int showModal(QDialog* dialog);
// Shows a kept modeless window, or brings it to the front when it shows already (restored when
// minimised). centred: a window not showing yet is first put over the middle of its owner.
void showModeless(QWidget* window, bool centred = false);

} // namespace Dialogs
