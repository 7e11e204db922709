#pragma once

#include <QDialog>
#include <QFlags>

#include "platform/printing.h"
#include "platform/report/prepared_report.h"

class QLabel;
class QScrollArea;
class QToolBar;

// The preview window: shows the prepared pages as they will print, with zoom and page navigation,
// and — as its button set allows — printing and the exports (PDF, PNG/JPEG, .xlsx).
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class Button {
        Print = 0x1,    // "打印": the default printer (or a PDF in 打印输出, see Printing)
        Export = 0x2,   // "导出": PDF, PNG, JPEG, .xlsx
        Zoom = 0x4,     // zoom in, out, whole page, page width
        Navigate = 0x8, // first, previous, next, last page and the page number box
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static Buttons allButtons() { return Buttons(Button::Print) | Button::Export | Button::Zoom | Button::Navigate; }
    // What a plain preview offers: exports and zoom (page navigation stays, it changes nothing).
    static Buttons exportAndZoom() { return Buttons(Button::Export) | Button::Zoom | Button::Navigate; }

    ReportPreview(const report::PreparedReport& report, Buttons buttons, const QString& dataFolder,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    const report::PreparedReport& pages() const { return m_report; }
    int currentPage() const;   // zero-based
    int pageCount() const;
    double zoom() const;       // 1.0 = actual size
    bool printed() const { return m_printed; }
    const Printing::Outcome& lastPrint() const { return m_lastPrint; }

private:
    struct Ui;
    Ui* m_ui = nullptr;
    report::PreparedReport m_report;
    QString m_dataFolder;
    bool m_printed = false;
    Printing::Outcome m_lastPrint;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ReportPreview::Buttons)
