/*
 * A preview dialog that shows a prepared report as a column of page images, with toolbar buttons
 * for printing, page setup, export, zoom, navigation and find, each group added only when its
 * Buttons flag is set. The state lives in the nested Ui object: page rectangles in canvas
 * coordinates, zoom and fit mode, the current page, the last find hit and a pixmap cache; Canvas
 * only forwards paint events to it. Every zoom change goes through applyZoom, which relays the
 * pages out, empties the cache and scrolls back to the page that was current. Scrolling updates
 * the current page unless goTo is moving the bar itself. Page setup calls a handler set from
 * outside and replaces the dialog's report with the one it lays out.
 */
#include "platform/report/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/dialogs.h"
#include "platform/report/report_output.h"
#include "platform/report/report_preview_tools.h"

namespace {

constexpr int kMargin = 20; // grey around the pages
constexpr int kGap = 20;    // grey between two pages
// The shadow offset widens both the painted shadow and the canvas, so the shadow of the last and
// widest page is not clipped.
constexpr int kShadow = 5;  // shadow offset
// These steps serve the zoom buttons, Ctrl+wheel and the first entries of the zoom box.
const double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 5.0;

// With None the zoom stays fixed; WholePage and PageWidth are recomputed whenever the viewport is
// resized.
enum class Fit { None, WholePage, PageWidth };

} // namespace

// Everything of the window lives here; as a nested class it reaches the dialog's own members.
struct ReportPreview::Ui : public QObject {
    // The pages one below the other, each drawn once per zoom and kept while the zoom stays.
    class Canvas : public QWidget {
    public:
        // paintPages fills the whole damaged area grey itself, so Qt does not need to clear the
        // background first.
        explicit Canvas(Ui* ui) : m_ui(ui) { setAttribute(Qt::WA_OpaquePaintEvent); }

    protected:
        // Only the damaged rectangle is passed, so pages outside it are skipped.
        void paintEvent(QPaintEvent* event) override { m_ui->paintPages(this, event->rect()); }

    private:
        Ui* m_ui;
    };

    ReportPreview* q = nullptr;
    Buttons buttons;
    QToolBar* toolbar = nullptr;
    QScrollArea* scroll = nullptr;
    Canvas* canvas = nullptr;
    QComboBox* zoomBox = nullptr;
    QSpinBox* pageBox = nullptr;
    QAction* first = nullptr;
    QAction* prev = nullptr;
    QAction* next = nullptr;
    QAction* last = nullptr;
    QAction* pageSetup = nullptr;
    QString findWhat;
    // The last found item, or -1/-1 when none; paintPages highlights it.
    report::TextHit hit;

    double zoom = 1.0;
    Fit fit = Fit::PageWidth;
    int current = 0;
    // This is true while goTo moves the scroll bar, so the bar's valueChanged handler does not
    // replace the requested page with the page found by the scroll probe.
    bool scrollingToPage = false;
    QList<QRect> pageRects; // canvas coordinates
    // Page index to pixmap at the current zoom; the key holds no zoom, so every zoom change must
    // clear the cache.
    QHash<int, QPixmap> cache;

    explicit Ui(ReportPreview* dialog, Buttons set) : q(dialog), buttons(set) {}

    // The dialog's report is read live, so a report replaced by changePageSetup shows at once.
    const QList<report::PreparedPage>& pages() const { return q->m_report.pages; }

    QSizeF pageMm(int i) const {
        const QSizeF s = pages()[i].sizeMm;
        if (s.width() > 0 && s.height() > 0)
            return s;
        return QSizeF(q->m_report.page.widthMm, q->m_report.page.heightMm);
    }

    // Screen pixels per millimetre at zoom 1: the page shows at its paper size.
    double screenDotsPerMm() const { return q->logicalDpiX() / 25.4; }
    // At a logical 96 dpi, zoom 1 is about 3.78 pixels per mm and zoom 1.5 about 5.67.
    double dotsPerMm() const { return screenDotsPerMm() * zoom; }

    void build() {
        auto* layout = new QVBoxLayout(q);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        toolbar = new QToolBar(q);
        toolbar->setObjectName(QStringLiteral("previewToolbar"));
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(toolbar);

        if (buttons.testFlag(Button::Print)) {
            QAction* print = toolbar->addAction(QStringLiteral("打印(&P)"));
            print->setObjectName(QStringLiteral("previewPrint"));
            print->setToolTip(QStringLiteral("选择打印机、份数和页码范围后打印"));
            QObject::connect(print, &QAction::triggered, this, [this] { printReport(); });
        }
        if (buttons.testFlag(Button::PageSetup)) {
            pageSetup =
                add("previewPageSetup", QStringLiteral("页面设置(&U)"),
                    QStringLiteral("纸张、页边距和打印偏移，随报表格式保存"), [this] { changePageSetup(); });
            // The action stays disabled until setPageSetupHandler supplies a handler.
            pageSetup->setEnabled(false); // until someone can lay the report out again
        }
        if (buttons.testFlag(Button::Export))
            addExport();
        if (buttons.testFlag(Button::Zoom))
            addZoom();
        if (buttons.testFlag(Button::Navigate))
            addNavigation();
        if (buttons.testFlag(Button::Find))
            addFind();
        toolbar->addSeparator();
        // The close button is added whatever the flags.
        QAction* close = toolbar->addAction(QStringLiteral("关闭(&C)"));
        close->setObjectName(QStringLiteral("previewClose"));
        QObject::connect(close, &QAction::triggered, q, &QDialog::reject);

        scroll = new QScrollArea(q);
        scroll->setObjectName(QStringLiteral("previewPages"));
        scroll->setAccessibleName(QStringLiteral("报表页面"));
        scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        scroll->setBackgroundRole(QPalette::Dark);
        QPalette pal = scroll->palette();
        pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
        scroll->setPalette(pal);
        canvas = new Canvas(this);
        canvas->setObjectName(QStringLiteral("previewCanvas"));
        scroll->setWidget(canvas);
        // The canvas keeps the size relayout gives it, so the scroll bars follow the page column
        // rather than the window.
        scroll->setWidgetResizable(false);
        // The viewport filter catches the wheel and resize events, and the scroll area and dialog
        // filters catch keys.
        scroll->viewport()->installEventFilter(this);
        scroll->installEventFilter(this);
        q->installEventFilter(this);
        layout->addWidget(scroll, 1);
        // A scroll passes force=false, so the page box and buttons are only refreshed when the
        // page under the probe actually changes.
        QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (!scrollingToPage)
                setCurrent(pageAtScroll(), false);
        });
        // A toolbar button shows its letter but does not answer Alt and the letter by itself.
        for (QAction* a : toolbar->actions())
            if (a->shortcut().isEmpty() && a->text().contains(QLatin1Char('&')))
                a->setShortcut(QKeySequence::mnemonic(a->text()));
        // The keys go to the pages, never into the zoom box.
        scroll->setFocusPolicy(Qt::StrongFocus);
        // The focus proxy hands focus given to the dialog to the scroll area, whose filter turns
        // PgUp, PgDn, Home and End into page moves.
        q->setFocusProxy(scroll);
        scroll->setFocus();
    }

    void addExport() {
        auto* menu = new QMenu(q);
        menu->setObjectName(QStringLiteral("previewExportMenu"));
        struct Kind {
            const char* name;
            QString label;
            QString suffix;
            QString filter;
        };
        const Kind kinds[] = {
            {"previewExportPdf", QStringLiteral("PDF 文件(&P)"), QStringLiteral("pdf"),
             QStringLiteral("PDF 文件 (*.pdf)")},
            {"previewExportPng", QStringLiteral("PNG 图片(&N)"), QStringLiteral("png"),
             QStringLiteral("PNG 图片 (*.png)")},
            {"previewExportJpeg", QStringLiteral("JPEG 图片(&J)"), QStringLiteral("jpg"),
             QStringLiteral("JPEG 图片 (*.jpg *.jpeg)")},
            {"previewExportXlsx", QStringLiteral("Excel 工作簿 (.xlsx)(&E)"), QStringLiteral("xlsx"),
             QStringLiteral("Excel 工作簿 (*.xlsx)")},
        };
        for (const Kind& k : kinds) {
            QAction* a = menu->addAction(k.label);
            a->setObjectName(QString::fromLatin1(k.name));
            // The suffix and filter are copied into the lambda because `kinds` ends with this
            // function.
            const QString suffix = k.suffix, filter = k.filter;
            QObject::connect(a, &QAction::triggered, this,
                             [this, suffix, filter] { exportAs(suffix, filter); });
        }
        auto* exportAction = new QAction(QStringLiteral("导出(&E)"), q);
        exportAction->setObjectName(QStringLiteral("previewExport"));
        exportAction->setToolTip(QStringLiteral("导出为 PDF、图片或 Excel 工作簿"));
        exportAction->setMenu(menu);
        toolbar->addAction(exportAction);
        // InstantPopup opens the menu on any click, since the export button has no action of its
        // own.
        if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(exportAction)))
            b->setPopupMode(QToolButton::InstantPopup);
    }

    // A toolbar action with its object name and tip.
    template <typename Fn> QAction* add(const char* name, const QString& text, const QString& tip, Fn fn) {
        QAction* a = toolbar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        // The lambda is connected with `this` as context, so it is dropped when Ui is deleted.
        QObject::connect(a, &QAction::triggered, this, fn);
        return a;
    }

    void addZoom() {
        toolbar->addSeparator();
        add("previewZoomIn", QStringLiteral("放大"), QStringLiteral("放大 (Ctrl+滚轮)"),
            [this] { stepZoom(+1); });
        add("previewZoomOut", QStringLiteral("缩小"), QStringLiteral("缩小 (Ctrl+滚轮)"),
            [this] { stepZoom(-1); });
        add("previewZoomWhole", QStringLiteral("整页"), QStringLiteral("显示整页"),
            [this] { setFit(Fit::WholePage); });
        add("previewZoomWidth", QStringLiteral("页宽"), QStringLiteral("按页宽显示"),
            [this] { setFit(Fit::PageWidth); });

        zoomBox = new QComboBox(toolbar);
        zoomBox->setObjectName(QStringLiteral("previewZoom"));
        zoomBox->setAccessibleName(QStringLiteral("显示比例"));
        // The box is editable for typed percentages, and NoInsert keeps typed values from becoming
        // new entries. The data -1 and -2 mark the two fit entries.
        zoomBox->setEditable(true);
        zoomBox->setInsertPolicy(QComboBox::NoInsert);
        for (double z : kZoomSteps)
            zoomBox->addItem(QStringLiteral("%1%").arg(int(std::lround(z * 100))), z);
        zoomBox->addItem(QStringLiteral("整页"), -1.0);
        zoomBox->addItem(QStringLiteral("页宽"), -2.0);
        zoomBox->setMinimumContentsLength(5);
        toolbar->addWidget(zoomBox);
        // activated fires only on a user's choice, so the programmatic updates in showZoom do not
        // re-enter here.
        QObject::connect(zoomBox, &QComboBox::activated, this, [this](int index) {
            const double z = zoomBox->itemData(index).toDouble();
            if (z == -1.0)
                setFit(Fit::WholePage);
            else if (z == -2.0)
                setFit(Fit::PageWidth);
            else
                setZoom(z);
        });
        QObject::connect(zoomBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
            // "150%" or "150" gives 1.5, and setZoom clamps, so "800" becomes 5.0. Text that is
            // not a positive number brings back the shown zoom.
            QString t = zoomBox->currentText().trimmed();
            t.remove(QLatin1Char('%'));
            bool ok = false;
            const double percent = t.toDouble(&ok);
            if (ok && percent > 0)
                setZoom(percent / 100.0);
            else
                showZoom();
        });
    }

    void addNavigation() {
        toolbar->addSeparator();
        first =
            add("previewFirst", QStringLiteral("首页"), QStringLiteral("第一页 (Home)"), [this] { goTo(0); });
        prev = add("previewPrev", QStringLiteral("上页"), QStringLiteral("上一页 (PgUp)"),
                   [this] { goTo(current - 1); });
        pageBox = new QSpinBox(toolbar);
        pageBox->setObjectName(QStringLiteral("previewPage"));
        pageBox->setAccessibleName(QStringLiteral("页码"));
        pageBox->setPrefix(QStringLiteral("第 "));
        pageBox->setSuffix(QStringLiteral(" 页 / 共 %1 页").arg(q->pageCount()));
        // With no pages the range is 0..1 rather than 1..0, so the range stays valid.
        pageBox->setRange(q->pageCount() > 0 ? 1 : 0, std::max<int>(1, q->pageCount()));
        // With keyboard tracking off, typing "12" emits one change when editing ends, not one for
        // "1" and then "12".
        pageBox->setKeyboardTracking(false);
        toolbar->addWidget(pageBox);
        QObject::connect(pageBox, &QSpinBox::valueChanged, this, [this](int n) {
            // Choosing the page already shown does not scroll back to its top.
            if (n - 1 != current)
                goTo(n - 1);
        });
        next = add("previewNext", QStringLiteral("下页"), QStringLiteral("下一页 (PgDn)"),
                   [this] { goTo(current + 1); });
        last = add("previewLast", QStringLiteral("末页"), QStringLiteral("最后一页 (End)"),
                   [this] { goTo(q->pageCount() - 1); });
    }

    void addFind() {
        toolbar->addSeparator();
        QAction* find =
            add("previewFind", QStringLiteral("查找(&F)"),
                QStringLiteral("在报表中查找文字 (Ctrl+F)；查找下一个 (F3)"), [this] { askAndFind(); });
        find->setShortcut(QKeySequence::Find);
        // F3 only: the toolbar keeps its room for the buttons people click.
        auto* again = new QAction(QStringLiteral("查找下一个"), q);
        again->setObjectName(QStringLiteral("previewFindNext"));
        again->setShortcut(QKeySequence::FindNext);
        q->addAction(again);
        QObject::connect(again, &QAction::triggered, this, [this] { findNext(); });
    }

    // Zoom ------------------------------------------------------------------------------------

    double fittedZoom(Fit how) const {
        // The usable room is the viewport minus both margins and the shadow. For example, a 900 px
        // wide viewport leaves 855 px. A 210 mm page at 3.78 px/mm is 794 px at zoom 1, so page
        // width with a 17 px bar is (855 − 17) / 794 ≈ 1.06. Whole page also takes the smaller
        // value from the height, for example 655 / (297 × 3.78) ≈ 0.58. The widest and tallest
        // pages decide, and the result is clamped to 0.1..5.
        if (pages().isEmpty())
            return 1.0;
        const QSize room = scroll->viewport()->size() - QSize(2 * kMargin + kShadow, 2 * kMargin + kShadow);
        double widest = 0, tallest = 0;
        for (int i = 0; i < pages().size(); ++i) {
            widest = std::max(widest, pageMm(i).width());
            tallest = std::max(tallest, pageMm(i).height());
        }
        // The vertical scroll bar takes room as soon as the pages are taller than the window.
        const int barWidth = scroll->verticalScrollBar()->sizeHint().width();
        double z = (room.width() - (how == Fit::PageWidth ? barWidth : 0)) / (widest * screenDotsPerMm());
        if (how == Fit::WholePage)
            z = std::min(z, room.height() / (tallest * screenDotsPerMm()));
        return std::clamp(z, kMinZoom, kMaxZoom);
    }

    void setFit(Fit how) {
        // The fit mode is stored before zooming, so later resizes keep recomputing it.
        fit = how;
        applyZoom(fittedZoom(how));
    }

    void setZoom(double z) {
        // Any explicit zoom ends fitting, so a resize no longer changes it.
        fit = Fit::None;
        applyZoom(std::clamp(z, kMinZoom, kMaxZoom));
    }

    void stepZoom(int direction) {
        // Zooming in goes to the first step above the current zoom, or to 5 past the last step.
        // Zooming out goes to the last step below it, or to 0.1. For example, from 1.06, in gives
        // 1.25 and out gives 1.0; the 1e-6 margin makes exactly 1.0 move on to 1.25 or 0.75.
        double z = zoom;
        if (direction > 0) {
            z = kMaxZoom;
            for (double s : kZoomSteps)
                if (s > zoom + 1e-6) {
                    z = s;
                    break;
                }
        } else {
            z = kMinZoom;
            for (double s : kZoomSteps)
                if (s < zoom - 1e-6)
                    z = s;
        }
        setZoom(z);
    }

    void applyZoom(double z) {
        // The page is kept before relayout, because resizing the canvas can move the scroll bar
        // and let its handler change `current`. It is also kept when the zoom stays the same,
        // since goTo still scrolls back to it.
        const int keep = current;
        // Pages are relaid out only when the zoom really changes or there is no layout yet.
        if (std::abs(z - zoom) > 1e-9 || pageRects.isEmpty()) {
            zoom = z;
            cache.clear();
            relayout();
        }
        showZoom();
        goTo(keep);
        canvas->update();
    }

    void showZoom() {
        if (!zoomBox)
            return;
        // The box's signals are blocked while its display is set from the code.
        const QSignalBlocker block(zoomBox);
        if (fit == Fit::WholePage)
            zoomBox->setCurrentIndex(zoomBox->findData(-1.0));
        else if (fit == Fit::PageWidth)
            zoomBox->setCurrentIndex(zoomBox->findData(-2.0));
        else
            zoomBox->setEditText(QStringLiteral("%1%").arg(int(std::lround(zoom * 100))));
    }

    void relayout() {
        pageRects.clear();
        const double dpm = dotsPerMm();
        // For example, two 210×297 mm pages at 3.78 px/mm are 794×1123 px each, with tops at 20
        // and 1163. The canvas becomes 839 px wide (794 + 40 + 5) and 2311 px high (2306 + 5).
        int y = kMargin, widest = 0;
        for (int i = 0; i < pages().size(); ++i) {
            const QSizeF mm = pageMm(i);
            const QSize px(std::max(1, int(std::lround(mm.width() * dpm))),
                           std::max(1, int(std::lround(mm.height() * dpm))));
            pageRects.append(QRect(QPoint(kMargin, y), px));
            widest = std::max(widest, px.width());
            y += px.height() + kGap;
        }
        if (pages().isEmpty()) {
            // With no pages the canvas matches the viewport so the centred note fits; eventFilter
            // repeats this on every viewport resize.
            canvas->resize(scroll->viewport()->size()); // room for the note that there is nothing
            return;
        }
        const int height = y - kGap + kMargin;
        // Narrower pages are centred under the widest.
        for (QRect& r : pageRects)
            r.moveLeft(kMargin + (widest - r.width()) / 2);
        canvas->resize(widest + 2 * kMargin + kShadow, height + kShadow);
    }

    // Pages -----------------------------------------------------------------------------------

    void paintPages(QWidget* on, const QRect& area) {
        // The order is grey background, then shadow, page image, border and finally the find
        // highlight on top.
        QPainter p(on);
        p.fillRect(area, QColor(0x80, 0x80, 0x80));
        if (pages().isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(on->rect(), Qt::AlignCenter, QStringLiteral("报表没有页面"));
            return;
        }
        for (int i = 0; i < pageRects.size(); ++i) {
            const QRect r = pageRects[i];
            // Pages whose rectangle, shadow included, misses the damaged area are neither drawn
            // nor rendered into the cache.
            if (!r.adjusted(0, 0, kShadow, kShadow).intersects(area))
                continue;
            p.fillRect(r.translated(kShadow, kShadow), QColor(0x40, 0x40, 0x40));
            // The device pixel ratio is passed so the page renders at physical pixels and stays
            // sharp on high-DPI screens.
            p.drawPixmap(r, pixmapOf(i, on->devicePixelRatioF()));
            p.setPen(QColor(0x30, 0x30, 0x30));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            if (hit.page == i)
                markHit(p, r);
        }
    }

    // The found text: a yellow wash with a red frame over its item.
    QRect hitRect(const QRect& pageRect) const {
        // This needs `hit` to point into the current report, which changePageSetup and findNext
        // keep true by resetting it. The item's rectangle is scaled like the pages and grown by 2
        // px on every side.
        const report::PreparedItem& item = pages()[hit.page].items[hit.item];
        const double dpm = dotsPerMm();
        return QRectF(pageRect.left() + item.rect.x() * dpm, pageRect.top() + item.rect.y() * dpm,
                      item.rect.width() * dpm, item.rect.height() * dpm)
            .toAlignedRect()
            .adjusted(-2, -2, 2, 2);
    }

    void markHit(QPainter& p, const QRect& pageRect) {
        const QRect r = hitRect(pageRect);
        p.fillRect(r, QColor(255, 230, 0, 90));
        p.setPen(QPen(QColor(0xd0, 0x10, 0x10), 2));
        p.drawRect(r);
    }

    QPixmap pixmapOf(int i, double ratio) {
        // A cached pixmap is returned as it is; a miss renders with OutputPurpose::Screen, so
        // items that are not printable show too.
        auto it = cache.constFind(i);
        if (it != cache.constEnd())
            return *it;
        report::PreparedPage page = pages()[i];
        page.sizeMm = pageMm(i);
        QPixmap pm =
            QPixmap::fromImage(report::pageImage(page, dotsPerMm() * ratio, report::OutputPurpose::Screen));
        pm.setDevicePixelRatio(ratio);
        // Only pages near the one shown stay drawn; a long report does not fill the memory.
        if (cache.size() > 8)
            cache.clear();
        cache.insert(i, pm);
        return pm;
    }

    // Navigation ------------------------------------------------------------------------------

    int pageAtScroll() const {
        // The probe lies a third of the way down the viewport, and a page counts as reached once
        // the probe is past its top less half a gap. For example, at scroll value 1000 in a 600 px
        // viewport the probe is 1200, and page tops 20 and 1163 give page 1, since 1153 ≤ 1200.
        if (pageRects.isEmpty())
            return 0;
        const int probe = scroll->verticalScrollBar()->value() + scroll->viewport()->height() / 3;
        int found = 0;
        for (int i = 0; i < pageRects.size(); ++i)
            if (pageRects[i].top() - kGap / 2 <= probe)
                found = i;
        return found;
    }

    void goTo(int page) {
        if (pages().isEmpty())
            return;
        // Out-of-range requests, such as previous on the first page, are clamped, so the buttons
        // and keys need no checks of their own.
        page = std::clamp(page, 0, int(pages().size()) - 1);
        scrollingToPage = true;
        // The check covers a report replaced before its new layout exists.
        if (page < pageRects.size())
            scroll->verticalScrollBar()->setValue(pageRects[page].top() - kMargin / 2);
        scrollingToPage = false;
        // force=true refreshes the page box and buttons even when the page number did not change.
        setCurrent(page, true);
    }

    void setCurrent(int page, bool force) {
        // The signals of the page box are blocked below, so setting its value does not call goTo
        // again.
        if (page == current && !force)
            return;
        current = page;
        const int count = q->pageCount();
        if (pageBox) {
            const QSignalBlocker block(pageBox);
            pageBox->setValue(current + 1);
        }
        if (first) {
            first->setEnabled(current > 0);
            prev->setEnabled(current > 0);
            next->setEnabled(current < count - 1);
            last->setEnabled(current < count - 1);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && watched == scroll->viewport()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // Ctrl+wheel zooms one step and is consumed, while a plain wheel scrolls as usual; a
            // purely horizontal wheel with Ctrl does nothing.
            if (wheel->modifiers() & Qt::ControlModifier) {
                const int delta = wheel->angleDelta().y();
                if (delta != 0)
                    stepZoom(delta > 0 ? +1 : -1);
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && (watched == scroll || watched == q)) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Any modifier other than Keypad passes the key on, so only the plain keys move pages.
            if (key->modifiers() &
                ~(Qt::KeypadModifier)) // plain keys only; Ctrl+End etc. stay with the widgets
                return false;
            switch (key->key()) {
            case Qt::Key_PageUp:
                goTo(current - 1);
                return true;
            case Qt::Key_PageDown:
                goTo(current + 1);
                return true;
            case Qt::Key_Home:
                goTo(0);
                return true;
            case Qt::Key_End:
                goTo(q->pageCount() - 1);
                return true;
            default:
                break;
            }
        }
        // On a viewport resize an empty report only resizes the canvas for its note. Otherwise a
        // fitted zoom is recomputed and applied only when it moved by more than 0.001, which keeps
        // scroll bars appearing and disappearing from feeding back in a loop.
        if (event->type() == QEvent::Resize && watched == scroll->viewport() && pages().isEmpty())
            relayout();
        else if (event->type() == QEvent::Resize && watched == scroll->viewport() && fit != Fit::None) {
            const double z = fittedZoom(fit);
            if (std::abs(z - zoom) > 1e-3)
                applyZoom(z);
        }
        return false;
    }

    // Find --------------------------------------------------------------------------------------

    void askAndFind() {
        // Cancelling or entering nothing keeps the previous search text. A new text resets the hit
        // so the search starts from the first item.
        const QString text =
            Dialogs::inputText(QStringLiteral("查找"), QStringLiteral("查找内容:"), findWhat, q);
        if (text.isEmpty())
            return;
        findWhat = text;
        hit = {};
        findNext();
    }

    void findNext() {
        // Without a search text, F3 asks for one first.
        if (findWhat.isEmpty()) {
            askAndFind();
            return;
        }
        const report::TextHit next = report::findText(q->m_report, findWhat, hit);
        if (!next.found()) {
            // On no match the highlight is removed before the message is shown.
            hit = {};
            canvas->update();
            Dialogs::info(QStringLiteral("信息"), QStringLiteral("找不到“%1”。").arg(findWhat), q);
            return;
        }
        hit = next;
        // goTo brings the hit's page to the top, and ensureVisible then scrolls the item itself
        // into view with a 40 px margin, which also covers items low on a long page.
        goTo(hit.page);
        if (hit.page < pageRects.size()) {
            const QRect r = hitRect(pageRects[hit.page]);
            scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 40, r.height() / 2 + 40);
        }
        canvas->update();
    }

    // Page setup -------------------------------------------------------------------------------

    void changePageSetup() {
        // Nothing happens until a handler is set. The setup is checked before the handler runs,
        // and any failure leaves the current report untouched.
        if (!q->m_pageSetup)
            return;
        PageSetupDialog dialog(q->m_report.page, q);
        if (Dialogs::showModal(&dialog) != QDialog::Accepted)
            return;
        const report::PageSetup setup = dialog.setup();
        const QString problem = PageSetupDialog::problemWith(setup);
        if (!problem.isEmpty()) {
            Dialogs::warn(QStringLiteral("信息"), problem, q);
            return;
        }
        report::PreparedReport laidOut;
        const QString error = q->m_pageSetup(setup, &laidOut);
        if (!error.isEmpty()) {
            Dialogs::error(QStringLiteral("信息"), error, q);
            return;
        }
        // The title and the chosen setup are copied onto the new report, since the handler only
        // fills `laidOut`.
        laidOut.title = q->m_report.title;
        laidOut.page = setup;
        q->m_report = laidOut;
        // The old hit and the cached pixmaps may refer to pages that no longer exist, so both are
        // dropped.
        hit = {};
        cache.clear();
        if (pageBox) {
            const QSignalBlocker block(pageBox);
            pageBox->setSuffix(QStringLiteral(" 页 / 共 %1 页").arg(q->pageCount()));
            pageBox->setRange(q->pageCount() > 0 ? 1 : 0, std::max<int>(1, q->pageCount()));
        }
        // Clearing the rectangles makes applyZoom relay out even when the zoom is unchanged.
        pageRects.clear();
        if (fit != Fit::None)
            setFit(fit);
        else
            applyZoom(zoom);
    }

    // Output ----------------------------------------------------------------------------------

    QString jobName() const {
        const QString title = q->m_report.title.trimmed();
        // A blank title falls back to a fixed name, so jobs and exported files are never unnamed.
        return title.isEmpty() ? QStringLiteral("报表") : title;
    }

    void printReport() {
        const Printing::Outcome outcome =
            Printing::printWithDialog(q->m_report, q->m_dataFolder, jobName(), q);
        // A cancelled print leaves m_lastPrint and m_printed as they were.
        if (outcome.cancelled)
            return;
        q->m_lastPrint = outcome;
        if (outcome.ok) {
            q->m_printed = true;
            Dialogs::info(QStringLiteral("信息"), outcome.message, q);
        } else {
            Dialogs::error(QStringLiteral("信息"), outcome.message, q);
        }
    }

    void exportAs(const QString& suffix, const QString& filter) {
        exportPreparedReport(q->m_report, jobName(), suffix, filter, q->m_dataFolder, q);
    }
};

ReportPreview::ReportPreview(const report::PreparedReport& report, Buttons buttons, const QString& dataFolder,
                             QWidget* parent)
    : QDialog(parent), m_report(report), m_dataFolder(dataFolder) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    m_ui = new Ui(this, buttons);
    m_ui->build();

    // The window starts at 1000×760, reduced to 90% of the primary screen's available size when
    // that is smaller.
    QSize size(1000, 760);
    if (const QScreen* screen = QApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    resize(size);
    // Until the window is shown the viewport has no final size; a fit is redone on its resize.
    m_ui->zoom = 0;
    m_ui->setFit(Fit::PageWidth);
}

ReportPreview::~ReportPreview() {
    // Ui was created without a QObject parent, so the dialog deletes it here.
    delete m_ui;
}

int ReportPreview::currentPage() const {
    return m_ui->current;
}

int ReportPreview::pageCount() const {
    return int(m_report.pages.size());
}

double ReportPreview::zoom() const {
    return m_ui->zoom;
}

report::TextHit ReportPreview::found() const {
    return m_ui->hit;
}

void ReportPreview::setPageSetupHandler(PageSetupHandler handler) {
    m_pageSetup = std::move(handler);
    // The button is enabled only for a non-empty handler, so passing an empty one disables it
    // again.
    if (m_ui->pageSetup)
        m_ui->pageSetup->setEnabled(bool(m_pageSetup));
}
