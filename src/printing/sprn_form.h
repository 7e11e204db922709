#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "printing/report_formats.h"

struct AppContext;
class DeliveryEntry;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace report {
class Report;
struct PreparedReport;
} // namespace report

// The window "报表格式": choose a format, preview it, print with it, and — from the settings —
// delete, design and add formats. It is opened three ways:
//   EntryPrint (marker "z"): printing the new note on the entry page; printing commits the note.
//   Records (marker "s"): printing the stored note current on the records page.
//   Settings (marker "s"): maintaining the formats; previews use the current stored note.
class SprnForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { EntryPrint, Records, Settings };

    explicit SprnForm(AppContext& ctx, QWidget* parent = nullptr);
    ~SprnForm() override;

    void setEntryPage(DeliveryEntry* page) { m_entry = page; }
    // The note chosen on the records page (empty: none). The settings preview and the designer
    // show it, or the newest stored note when none is chosen.
    void setStoredNoteProvider(std::function<QString()> provider) { m_storedNote = std::move(provider); }

    // Lists the formats and sets the buttons for a mode, without showing the window. note: the
    // stored note the records mode prints, handed over by the opener; it holds while the window
    // is open, whatever the records page's list does meanwhile.
    void prepare(Mode mode, const QString& note = QString());
    // prepare(), then shows the window modally.
    void openIn(Mode mode, const QString& note = QString());
    // The stored note this window prints and previews now.
    QString storedNote();
    Mode mode() const { return m_mode; }
    QString modeMarker() const {
        return m_mode == Mode::EntryPrint ? QStringLiteral("z") : QStringLiteral("s");
    }

    // Handlers, named after the buttons.
    void selectFormat(const QString& name); // clicking a list entry
    void setDefault();                      // 设为默认打印
    void previewClicked();                  // 预览
    void printClicked();                    // 打印
    void deleteClicked();                   // 删除
    void designClicked();                   // 报表设计
    void addClicked();                      // 加入

    QListWidget* list() const { return m_rlist; }

Q_SIGNALS:
    // The window closed: the records page reads its lines again.
    void formClosed();

protected:
    void done(int r) override;

private:
    void build();
    void reloadList(const QString& select = QString());
    // The chosen template loaded into a fresh report with LTU, after the checks; null when the
    // checks refused (the message has been shown) or the format holds no template.
    // *chosen receives the format as listed (its name in the list's letter case).
    std::unique_ptr<report::Report> loadChosen(formats::FormatEntry* chosen);
    std::optional<formats::FormatEntry> selectedEntry() const;
    // Prints directly when the box 直接打印 is ticked, else shows the preview; the preview's page
    // setup lays the report out again and keeps the setup with the format.
    void showOrPrint(report::Report& report, const report::PreparedReport& pages,
                     const formats::FormatEntry& format, const QString& jobName);

    AppContext& m_ctx;
    Mode m_mode = Mode::Settings;
    DeliveryEntry* m_entry = nullptr;
    std::function<QString()> m_storedNote;
    QString m_note; // the records mode's note
    QList<formats::FormatEntry> m_formats;

    QLineEdit* m_redit = nullptr;
    QPushButton* m_setDefault = nullptr;
    QListWidget* m_rlist = nullptr;
    QPushButton* m_vbtn = nullptr;
    QPushButton* m_prnbtn = nullptr;
    QPushButton* m_delbtn = nullptr;
    QPushButton* m_setbtn = nullptr;
    QPushButton* m_addbtn = nullptr;
    QCheckBox* m_zjdy = nullptr;
    QPushButton* m_close = nullptr;
};
