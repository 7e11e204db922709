#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "printing/report_formats.h"

struct AppContext;
class DeliveryEntryPage;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace report {
class Report;
struct PreparedReport;
}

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

    void setEntryPage(DeliveryEntryPage* page) { m_entry = page; }
    // The stored note the records and settings modes print and preview (empty: none).
    void setStoredNoteProvider(std::function<QString()> provider) { m_storedNote = std::move(provider); }

    // Lists the formats and sets the buttons for a mode, without showing the window.
    void prepare(Mode mode);
    // prepare(), then shows the window modally.
    void openIn(Mode mode);
    Mode mode() const { return m_mode; }
    QString modeMarker() const { return m_mode == Mode::EntryPrint ? QStringLiteral("z") : QStringLiteral("s"); }

    // Handlers, named after the buttons.
    void selectFormat(const QString& name); // clicking a list entry
    void setDefault();                       // 设为默认打印
    void previewClicked();                   // 预览
    void printClicked();                     // 打印
    void deleteClicked();                    // 删除
    void designClicked();                    // 报表设计
    void addClicked();                       // 加入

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
    std::unique_ptr<report::Report> loadChosen();
    std::optional<formats::FormatEntry> selectedEntry() const;
    void showOrPrint(const report::PreparedReport& pages, const QString& jobName, bool allButtons);

    AppContext& m_ctx;
    Mode m_mode = Mode::Settings;
    DeliveryEntryPage* m_entry = nullptr;
    std::function<QString()> m_storedNote;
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
