#pragma once

#include <QDialog>
#include <QFlags>
#include <functional>

#include "platform/printing.h"
#include "platform/report/prepared_report.h"
#include "platform/report/report_output.h"

class QLabel;
class QScrollArea;
class QToolBar;

// The preview window: shows the prepared pages as they will print, with zoom and page navigation,
// and — as its button set allows — printing through the print dialog, the exports (PDF, PNG/JPEG,
// .xlsx), finding a text and the page setup (paper, margins, the offset on paper).
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class Button {
        Print = 0x1,    // "打印": the print dialog (or a PDF in 打印输出 without printer, see Printing)
        Export = 0x2,   // "导出": PDF, PNG, JPEG, .xlsx
        Zoom = 0x4,     // zoom in, out, whole page, page width
        Navigate = 0x8, // first, previous, next, last page and the page number box
        Find = 0x10,    // "查找" and "查找下一个": a text in the pages, shown marked
        PageSetup = 0x20, // "页面设置": paper, margins, offset; needs a page-setup handler
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static Buttons allButtons() {
        return Buttons(Button::Print) | Button::Export | Button::Zoom | Button::Navigate | Button::Find |
               Button::PageSetup;
    }
    // What a plain preview offers: exports and zoom (page navigation stays, it changes nothing).
    static Buttons exportAndZoom() { return Buttons(Button::Export) | Button::Zoom | Button::Navigate; }

    ReportPreview(const report::PreparedReport& report, Buttons buttons, const QString& dataFolder,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Lays the report out again on a changed page setup and keeps the setup with its format. Returns
    // an empty text and the new pages, else why not (the pages then stay as they were). Without a
    // handler "页面设置" stays disabled.
    using PageSetupHandler =
        std::function<QString(const report::PageSetup& setup, report::PreparedReport* pages)>;
    void setPageSetupHandler(PageSetupHandler handler);

    const report::PreparedReport& pages() const { return m_report; }
    report::TextHit found() const; // the text "查找" marked last
    int currentPage() const;       // zero-based
    int pageCount() const;
    double zoom() const; // 1.0 = actual size
    bool printed() const { return m_printed; }
    const Printing::Outcome& lastPrint() const { return m_lastPrint; }

private:
    struct Ui;
    Ui* m_ui = nullptr;
    report::PreparedReport m_report;
    QString m_dataFolder;
    bool m_printed = false;
    Printing::Outcome m_lastPrint;
    PageSetupHandler m_pageSetup;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ReportPreview::Buttons)
