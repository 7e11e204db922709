/*
 * Drives the waybill page and the waybill records page as real widgets on a test frame, with a
 * temporary database, a fixed clock and scripted dialog answers. The fixture installs both pages
 * into TestFrame, which finds its panels kddy and p6 by name, and TestEntry tells the pages which
 * customer the delivery entry has by psid. Printing is forced into PDF files under the database
 * folder; the placement test reads them back with pdftotext and compares each word's place with
 * PrinterPoint computed from the PDF writer's own font metrics. Further tests cover moving and
 * sizing fields, offsets, the courier list window, deleting records, printer jobs and a page that
 * is hidden when a customer is chosen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include "data/app_context.h"
#include "delivery/delivery_entry.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "platform/printing.h"
#include "platform/window_host.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"
#include "waybills/waybill_page.h"
#include "waybills/waybill_records_page.h"
#include "waybills/waybill_windows.h"
#include "waybills/zkd_form.h"

using namespace waybill;

namespace {

// A frame of the test's own with the two waybill pages and a customer panel.
class TestFrame : public QWidget, public WindowHost {
public:
    // page() finds these children by object name; the tests show and hide kddy and p6 to make one
    // page visible.
    TestFrame() {
        for (const char* name : {"kddy", "p6", "khpan"}) {
            auto* p = new QWidget(this);
            p->setObjectName(QString::fromLatin1(name));
        }
        resize(1100, 620);
    }
    QWidget* hostWidget() override { return this; }
    void registerWindow(const QString&, std::function<void()>) override {}
    // Only direct children are searched, so widgets with the same names deeper inside the
    // installed pages are not returned.
    QWidget* page(const QString& name) const override {
        return findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    }
    // Only records the name, so a test can check which page was asked for.
    void showPage(const QString& name) override { shown << name; }
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }
    QStringList shown;
};

class TestEntry : public DeliveryEntry {
public:
    // Stores the id, which currentPsid returns; every other member answers with an empty or fixed
    // value, so the pages learn only the current customer from this entry.
    bool setCurrentCustomer(qint64 id) override {
        psid = id;
        return true;
    }
    qint64 currentPsid() const override { return psid; }
    QString currentCustomerName() const override { return {}; }
    WorkingListModel* workingList() const override { return nullptr; }
    int currentLine() const override { return -1; }
    void setCurrentLine(int, const QString&) override {}
    bool writeBackWorkingList() override { return true; }
    void refreshTotals() override {}
    double gridTotal() override { return 0; }
    NoteInput gatherNoteInput(bool) override { return {}; }
    bool applySaveResult(const SaveResult&, bool) override { return true; }
    void setPrintHandler(std::function<void()>) override {}
    void onNoteSaved(QObject*, std::function<void(const QString&)>) override {}
    qint64 psid = 0;
};

// A blank waybill form as a courier's picture: boxes with their captions.
QImage blankForm() {
    // A 780 × 440 picture with a frame, dividing lines and captions; saved as a courier's JPG so
    // the page has a background to show.
    QImage image(780, 440, QImage::Format_RGB32);
    image.fill(QColor(0xFF, 0xF8, 0xF0));
    QPainter p(&image);
    p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
    p.drawRect(10, 10, 760, 420);
    p.drawLine(10, 100, 770, 100);
    p.drawLine(10, 245, 360, 245);
    p.drawLine(360, 100, 360, 430);
    // If this family is not installed, Qt substitutes another; the captions only need to be
    // visible, not measured.
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(20, 40, QStringLiteral("快递详情单  寄件人存根"));
    const std::pair<int, const char*> captions[] = {{125, "寄件人"}, {152, "公司"},   {190, "地址"},
                                                    {232, "电话"},   {275, "收件人"}, {300, "公司"},
                                                    {336, "地址"},   {380, "电话"}};
    for (const auto& [y, text] : captions)
        p.drawText(20, y, QString::fromUtf8(text));
    p.drawText(370, 240, QStringLiteral("备注"));
    p.drawText(540, 90, QStringLiteral("付款方式"));
    return image;
}

struct Word {
    QString text;
    double xMinMm, yMinMm;
};

// The words of a PDF with their places in millimetres, by pdftotext -bbox.
QList<Word> pdfWords(const QString& pdf) {
    // pdftotext -bbox writes HTML with one word element per word and coordinates in PDF points;
    // the expression takes xMin, yMin and the text. If the tool is missing or fails, the list
    // comes back empty, which the caller asserts against.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Points to millimetres: 72 points are 25.4 mm.
        out << Word{m.captured(3), m.captured(1).toDouble() * 25.4 / 72,
                    m.captured(2).toDouble() * 25.4 / 72};
    }
    return out;
}

class WaybillPages : public ::testing::Test {
protected:
    // The clock is fixed, PDF output forced, the customers stored and the seller's settings set
    // before installWaybillPages, so the pages see all of it from the start.
    WaybillPages() : ctx(t.db(), t.folder()) {
        Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
        Printing::setForcePdf(true);
        Db& db = t.db();
        db.exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('操作乙', '操作')"));
        // Buyer has a contact, a three-line address, a phone and 顺丰; the other has only a mobile
        // and 中通, so switching to it must clear what Buyer had filled.
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 联系人, 送货地址, 联系电话, 手机, 快递) VALUES"
                               " ('Buyer', 'Lee', 'L1addr\nL2addr\nL3addr', '0755', NULL, '顺丰'),"
                               " ('乙商行', NULL, NULL, NULL, '13800138000', '中通')"));
        // psid is taken from the database, since the tests pass it to customerChosen and
        // TestEntry.
        buyer = db.scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = 'Buyer'")).toLongLong();
        other = db.scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '乙商行'")).toLongLong();
        ctx.settings.load(db);
        ctx.settings.setValue(QStringLiteral("中文名称"), QStringLiteral("SellerCo"));
        ctx.settings.setValue(QStringLiteral("联系人"), QStringLiteral("Wang"));
        ctx.settings.setValue(QStringLiteral("公司地址"), QStringLiteral("Factory"));
        ctx.settings.setValue(QStringLiteral("公司电话"), QStringLiteral("020"));
        // login reads the user's row from usertable, so permission checks see its 权限; 操作乙 is
        // inserted above with 操作 for the delete test.
        login(QStringLiteral("Admin"));
        entry.psid = buyer;
        installWaybillPages(frame, ctx, &entry);
        page = waybillPage(frame);
        records = waybillRecordsPage(frame);
    }
    // The forced PDF and fixed clock are global, so they are undone to keep them from reaching the
    // next test.
    ~WaybillPages() override {
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }
    void login(const QString& user) {
        ctx.session.userName = user;
        ctx.session.user = t.db().first(QStringLiteral("SELECT * FROM usertable WHERE 用户 = :u"),
                                        {{QStringLiteral("u"), user}});
    }
    // edit, memo and box find the page's field widgets by the same section names the layout uses.
    QLineEdit* edit(const char* name) { return page->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPlainTextEdit* memo(const char* name) {
        return page->findChild<QPlainTextEdit*>(QString::fromLatin1(name));
    }
    QCheckBox* box(const char* name) { return page->findChild<QCheckBox*>(QString::fromLatin1(name)); }
    // Lists the PDFs under the 打印输出 subfolder of the database folder, where forced PDF printing
    // leaves its output.
    QStringList pdfs() {
        QStringList out;
        for (QDirIterator it(QDir(t.folder()).filePath(QStringLiteral("打印输出")),
                             {QStringLiteral("*.pdf")});
             it.hasNext();)
            out << it.next();
        return out;
    }
    // Each successful print adds one kdjl row, so this counts printed waybills.
    int recordCount() { return t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM kdjl")).toInt(); }
    // Shows the frame with kddy visible and p6 hidden; what the page does on a chosen customer
    // depends on whether it is shown (see the hidden-page test).
    void showKddy() {
        frame.show();
        frame.page(QStringLiteral("p6"))->hide();
        frame.page(QStringLiteral("kddy"))->show();
        frame.page(QStringLiteral("kddy"))->resize(1100, 600);
    }

    // Members are built in this order: t must come first because ctx is built from its database
    // and folder in the initializer list.
    TempDb t;
    AppContext ctx;
    ScriptedDialogs dialogs;
    TestFrame frame;
    TestEntry entry;
    WaybillPage* page = nullptr;
    WaybillRecordsPage* records = nullptr;
    qint64 buyer = 0;
    qint64 other = 0;
};

} // namespace

TEST_F(WaybillPages, PrintsEveryTextAtItsPlaceIntoAPdf) {
    ASSERT_NE(page, nullptr);
    showKddy();
    // The sender comes from the settings, the receiver from Buyer; Buyer's null mobile leaves
    // "0755 " in stel.
    page->chooseCourier(QStringLiteral("顺丰"));
    page->fillFields();
    EXPECT_EQ(memo("sdz")->toPlainText(), QStringLiteral("L1addr\nL2addr\nL3addr"));
    EXPECT_EQ(edit("stel")->text(), QStringLiteral("0755 "));
    edit("jno")->setText(QStringLiteral("JNO111"));
    edit("sjno")->setText(QStringLiteral("SJNO222"));
    edit("sjqh")->setText(QStringLiteral("Q755"));
    memo("kbz")->setPlainText(QStringLiteral("Fragile"));
    box("jf")->setChecked(true);
    page->findChild<QLineEdit*>(QStringLiteral("hx"))->setText(QStringLiteral("5"));
    page->findChild<QLineEdit*>(QStringLiteral("zx"))->setText(QStringLiteral("-3"));
    // Kept to show that printing neither moves nor resizes the field on screen.
    const QRect sdzBefore = memo("sdz")->geometry();

    // One click prints, saves the courier's offsets and layout file, adds a kdjl row and appends
    // it to the records page, all checked below.
    page->findChild<QPushButton*>(QStringLiteral("kdbtn"))->click();

    ASSERT_EQ(pdfs().size(), 1);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("打印输出"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(memo("sdz")->geometry(), sdzBefore);
    ASSERT_EQ(recordCount(), 1);
    const Row r = t.db().first(QStringLiteral("SELECT * FROM kdjl"));
    EXPECT_EQ(r.text(QStringLiteral("快递公司")), QStringLiteral("顺丰"));
    EXPECT_EQ(r.text(QStringLiteral("收件地址")), QStringLiteral("L1addr\nL2addr\nL3addr"));
    EXPECT_EQ(r.text(QStringLiteral("寄件公司")), QStringLiteral("SellerCo"));
    EXPECT_TRUE(r.boolean(QStringLiteral("寄方付")));
    EXPECT_FALSE(r.boolean(QStringLiteral("收方付")));
    // Saving came first: the offsets are the courier's now.
    EXPECT_EQ(CourierOffsets(t.db(), QStringLiteral("顺丰")).x, 5);
    EXPECT_TRUE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("顺丰"))));

    // Where each text should be, by the PDF writer's own metrics.
    QTemporaryDir scratch;
    // Used only for metrics: the expectation assumes the PDF is drawn at 600 dpi, with offsets 5
    // and -3 from the boxes above and no unprintable top.
    QPdfWriter probe(scratch.filePath(QStringLiteral("probe.pdf")));
    probe.setResolution(600);
    const Sheet sheet = page->sheet();
    // For line n of a field, the top moves down by n × LineStep before PrinterPoint; the printer
    // pixels are turned back into millimetres (× 25.4 / 600) to compare with pdfWords.
    const auto expected = [&](const QString& section, int line) {
        const FieldLayout l = sheet.layout.value(section);
        QFont font(l.fontName);
        font.setPointSize(l.fontSize);
        const QFontMetricsF m(font, &probe);
        const PrintPoint p = PrinterPoint(l.place.left(), l.place.top() + line * LineStep(l), 5, -3, 600, 600,
                                          m.averageCharWidth(), 0);
        return QPointF(p.x * 25.4 / 600, p.y * 25.4 / 600);
    };
    const QList<Word> words = pdfWords(pdfs().first());
    ASSERT_FALSE(words.isEmpty());
    const auto find = [&](const QString& text) {
        for (const Word& w : words)
            if (w.text == text)
                return std::optional<Word>(w);
        return std::optional<Word>();
    };
    const std::tuple<const char*, const char*, int> placed[] = {
        {"JNO111", "jno", 0},   {"SellerCo", "jgs", 0}, {"Wang", "jlx", 0},  {"Factory", "jdz", 0},
        {"SJNO222", "sjno", 0}, {"Buyer", "sgs", 0},    {"Lee", "slx", 0},   {"L1addr", "sdz", 0},
        {"L2addr", "sdz", 1},   {"L3addr", "sdz", 2},   {"Q755", "sjqh", 0}, {"0755", "stel", 0},
        {"Fragile", "kbz", 0},
    };
    for (const auto& [text, section, line] : placed) {
        const std::optional<Word> w = find(QString::fromLatin1(text));
        ASSERT_TRUE(w.has_value()) << text;
        const QPointF want = expected(QString::fromLatin1(section), line);
        // 0.5 mm of tolerance covers rounding in both conversions.
        EXPECT_NEAR(w->xMinMm, want.x(), 0.5) << text;
        EXPECT_NEAR(w->yMinMm, want.y(), 0.5) << text;
    }
    // Three address lines one font height apart.
    const double step = LineStep(sheet.layout.value(QStringLiteral("sdz"))) / kPixelsPerMm;
    EXPECT_NEAR(find(QStringLiteral("L2addr"))->yMinMm - find(QStringLiteral("L1addr"))->yMinMm, step, 0.5);
    EXPECT_NEAR(find(QStringLiteral("L3addr"))->yMinMm - find(QStringLiteral("L2addr"))->yMinMm, step, 0.5);
    // The ticked box only.
    int ticks = 0;
    for (const Word& w : words)
        ticks += w.text == QStringLiteral("√");
    EXPECT_EQ(ticks, 1);
    const std::optional<Word> tick = find(QStringLiteral("√"));
    ASSERT_TRUE(tick.has_value());
    {
        // The tick's x is checked with the average width of kbz's font, the font still set when
        // the tick is drawn, so drawing the boxes in another order would move it.
        const FieldLayout jf = sheet.layout.value(QStringLiteral("jf"));
        const FieldLayout kbz = sheet.layout.value(QStringLiteral("kbz"));
        QFont font(kbz.fontName); // the font last set
        font.setPointSize(kbz.fontSize);
        const PrintPoint p = PrinterPoint(jf.place.left(), jf.place.top(), 5, -3, 600, 600,
                                          QFontMetricsF(font, &probe).averageCharWidth(), 0);
        EXPECT_NEAR(tick->xMinMm, p.x * 25.4 / 600, 0.5);
    }
    // The records page lists it at its end without a new search.
    ASSERT_EQ(records->model()->rowCount(), 1);
    EXPECT_EQ(records->model()->value(0, QStringLiteral("收件公司")).toString(), QStringLiteral("Buyer"));
}

TEST_F(WaybillPages, AnOffsetThatIsNotAWholeNumberStopsBeforeAnything) {
    page->chooseCourier(QStringLiteral("中通"));
    // Letters and a fraction both fail ParseOffset; print and saveSettings must refuse before
    // anything is written, leaving no PDF, no record and no layout file.
    for (const char* wrong : {"abc", "2.5"}) {
        dialogs.clear();
        page->findChild<QLineEdit*>(QStringLiteral("hx"))->setText(QString::fromLatin1(wrong));
        EXPECT_FALSE(page->print()) << wrong;
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("整数"))) << wrong;
        EXPECT_FALSE(page->saveSettings());
    }
    EXPECT_TRUE(pdfs().isEmpty());
    EXPECT_EQ(recordCount(), 0);
    EXPECT_FALSE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("中通"))));
    // An empty box counts as 0.
    page->findChild<QLineEdit*>(QStringLiteral("hx"))->setText(QString());
    // Saving with the box empty stores 0 for the courier.
    EXPECT_TRUE(page->saveSettings());
    EXPECT_EQ(CourierOffsets(t.db(), QStringLiteral("中通")).x, 0);
}

TEST_F(WaybillPages, ANewCourierKeepsTheFieldsAndItsFirstSaveMakesItsFiles) {
    page->chooseCourier(QStringLiteral("顺丰"));
    // jgs is moved on screen; 新快递 has no layout file, so switching to it must leave jgs where it
    // is.
    edit("jgs")->move(200, 150);
    t.db().exec(QStringLiteral("INSERT INTO djmc (单据名称) VALUES ('新快递')"));
    page->reloadCouriers();
    page->chooseCourier(QStringLiteral("新快递"));
    EXPECT_EQ(edit("jgs")->pos(), QPoint(200, 150));
    // Without a picture the panel shows a hint instead.
    EXPECT_FALSE(page->panel()->hasPicture());
    EXPECT_TRUE(page->panel()->hint().contains(QStringLiteral("快递单")))
        << page->panel()->hint().toStdString();
    page->findChild<QLineEdit*>(QStringLiteral("hx"))->setText(QStringLiteral("4"));
    EXPECT_TRUE(page->saveSettings());
    EXPECT_TRUE(QFile::exists(LayoutFile(t.folder(), QStringLiteral("新快递"))));
    EXPECT_EQ(CourierOffsets(t.db(), QStringLiteral("新快递")).x, 4);
    // Each change of an offset box rewrites config.txt.
    page->findChild<QLineEdit*>(QStringLiteral("zx"))->setText(QStringLiteral("-2"));
    // Only setText, no saveSettings: both values are already in config.txt, and x still holds the
    // 4 saved before.
    EXPECT_EQ(ReadOffsets(OffsetsFile(t.folder())).y, -2);
    EXPECT_EQ(ReadOffsets(OffsetsFile(t.folder())).x, 4);
}

// Choosing a customer whose courier is another switches picture, offsets and layout, and the
// fields take this customer's values, also where it has none.
TEST_F(WaybillPages, ACustomerWithAnotherCourierSwitchesThePage) {
    // 中通 gets its own layout file, picture and offsets 7 and 2 in djmc, so each part of the switch
    // can be seen.
    Layout layout = BuiltInLayout();
    layout[QStringLiteral("jgs")].place.moveTo(300, 140);
    ASSERT_TRUE(SaveLayout(LayoutFile(t.folder(), QStringLiteral("中通")), layout));
    QDir().mkpath(PictureFolder(t.folder()));
    ASSERT_TRUE(blankForm().save(PictureFile(t.folder(), QStringLiteral("中通")), "JPG"));
    t.db().exec(QStringLiteral("UPDATE djmc SET 横向 = 7, 纵向 = 2 WHERE 单据名称 = '中通'"));
    showKddy();
    // The page is shown, so the switch happens at once: Buyer's courier 顺丰 and its contact.
    page->customerChosen(buyer);
    EXPECT_EQ(page->currentCourier(), QStringLiteral("顺丰"));
    EXPECT_EQ(edit("slx")->text(), QStringLiteral("Lee"));

    // The entry's customer is changed first, so it matches the customer the page is told about.
    entry.psid = other;
    page->customerChosen(other);
    EXPECT_EQ(page->currentCourier(), QStringLiteral("中通"));
    EXPECT_EQ(page->findChild<QComboBox*>(QStringLiteral("skdd"))->currentText(), QStringLiteral("中通"));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("hx"))->text(), QStringLiteral("7"));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("zx"))->text(), QStringLiteral("2"));
    EXPECT_EQ(edit("jgs")->pos(), QPoint(300, 140));
    EXPECT_TRUE(page->panel()->hasPicture());
    EXPECT_EQ(edit("sgs")->text(), QStringLiteral("乙商行"));
    EXPECT_EQ(edit("slx")->text(), QString()); // not the previous customer's
    EXPECT_EQ(memo("sdz")->toPlainText(), QString());
    // This customer has only a mobile: the null phone becomes empty text before the space.
    EXPECT_EQ(edit("stel")->text(), QStringLiteral(" 13800138000"));
    EXPECT_FALSE(box("jf")->isChecked());

    // Back to a courier without a picture: the panel goes plain.
    page->chooseCourier(QStringLiteral("EMS"));
    EXPECT_FALSE(page->panel()->hasPicture());

    // Choosing in the list remembers the courier for the entry page's customer.
    auto* skdd = page->findChild<QComboBox*>(QStringLiteral("skdd"));
    const int ems = skdd->findText(QStringLiteral("EMS"));
    Q_EMIT skdd->activated(ems);
    EXPECT_EQ(CustomerCourier(t.db(), other), QStringLiteral("EMS"));
}

TEST_F(WaybillPages, CtrlMovesShiftSizesDoubleClickSetsTheFont) {
    showKddy();
    QLineEdit* jgs = edit("jgs");
    // Builds a left-button mouse event at a widget-local point; press and move hold the button, a
    // release holds none.
    const auto send = [](QWidget* w, QEvent::Type type, QPoint local, Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(w, &e);
    };
    const QRect start = jgs->geometry();
    // Ctrl drag from (20, 10) to (50, 30): the field moves by (30, 20) and keeps its size.
    send(jgs, QEvent::MouseButtonPress, QPoint(20, 10), Qt::ControlModifier);
    send(jgs, QEvent::MouseMove, QPoint(50, 30), Qt::ControlModifier);
    send(jgs, QEvent::MouseButtonRelease, QPoint(50, 30), Qt::ControlModifier);
    EXPECT_EQ(jgs->geometry(), start.translated(30, 20));

    // Shift near the right edge: only the right edge moves.
    const QRect moved = jgs->geometry();
    // Pressing 2 px inside the right edge and moving 40 px right widens by 40; left, top and
    // height stay.
    send(jgs, QEvent::MouseButtonPress, QPoint(moved.width() - 2, 10), Qt::ShiftModifier);
    send(jgs, QEvent::MouseMove, QPoint(moved.width() + 38, 10), Qt::ShiftModifier);
    send(jgs, QEvent::MouseButtonRelease, QPoint(moved.width() + 38, 10), Qt::ShiftModifier);
    EXPECT_EQ(jgs->geometry(), QRect(moved.topLeft(), QSize(moved.width() + 40, moved.height())));
    // Near the bottom: only the bottom edge.
    const QRect wider = jgs->geometry();
    // Pressing 1 px above the bottom and moving 10 px down makes the field 10 px taller.
    send(jgs, QEvent::MouseButtonPress, QPoint(60, wider.height() - 1), Qt::ShiftModifier);
    send(jgs, QEvent::MouseMove, QPoint(60, wider.height() + 9), Qt::ShiftModifier);
    send(jgs, QEvent::MouseButtonRelease, QPoint(60, wider.height() + 9), Qt::ShiftModifier);
    EXPECT_EQ(jgs->geometry(), QRect(wider.topLeft(), QSize(wider.width(), wider.height() + 10)));

    // A check box moves with Ctrl too.
    QCheckBox* dx = box("dx");
    const QPoint dxAt = dx->pos();
    send(dx, QEvent::MouseButtonPress, QPoint(3, 3), Qt::ControlModifier);
    send(dx, QEvent::MouseMove, QPoint(13, 8), Qt::ControlModifier);
    send(dx, QEvent::MouseButtonRelease, QPoint(13, 8), Qt::ControlModifier);
    EXPECT_EQ(dx->pos(), dxAt + QPoint(10, 5));

    // Replaces the font dialog: the chooser returns 黑体, 16 pt, bold. The double click goes to the
    // memo's viewport, where its mouse events arrive.
    page->setFontChooser([](const QFont& current, QWidget*) {
        QFont f = current;
        f.setFamily(QStringLiteral("黑体"));
        f.setPointSize(16);
        f.setBold(true);
        return std::optional<QFont>(f);
    });
    send(memo("sdz")->viewport(), QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::NoModifier);
    EXPECT_TRUE(memo("sdz")->font().bold());

    page->chooseCourier(QStringLiteral("顺丰"));
    // Saved under 顺丰 and read back into a fresh built-in layout, so the moved place, the dragged
    // box and the font all come from the file.
    ASSERT_TRUE(page->saveSettings());
    Layout back = BuiltInLayout();
    ASSERT_TRUE(LoadLayout(LayoutFile(t.folder(), QStringLiteral("顺丰")), back));
    EXPECT_EQ(back[QStringLiteral("jgs")].place, jgs->geometry());
    EXPECT_EQ(back[QStringLiteral("dx")].place.topLeft(), dxAt + QPoint(10, 5));
    EXPECT_EQ(back[QStringLiteral("sdz")].fontName, QStringLiteral("黑体"));
    EXPECT_EQ(back[QStringLiteral("sdz")].fontSize, 16);
    EXPECT_TRUE(back[QStringLiteral("sdz")].bold);
}

TEST_F(WaybillPages, RecordsPageDeletesForManagersAndOpensTheCourier) {
    // Three records on 1 to 3 December, two for EMS and the last for 顺丰.
    for (int i = 0; i < 3; ++i) {
        WaybillRecord r;
        r.date = QDate(2026, 12, i + 1);
        r.courier = i == 2 ? QStringLiteral("顺丰") : QStringLiteral("EMS");
        r.texts = {{QStringLiteral("sgs"), QStringLiteral("收件%1").arg(i)}};
        AppendRecord(t.db(), r);
    }
    records->showNewest();
    DataGrid* grid = records->grid();
    ASSERT_EQ(grid->rowCount(), 3);
    auto* remove = records->findChild<QPushButton*>(QStringLiteral("BitBtn2"));

    // A user with 操作 gets the message in a 信息 box and nothing is deleted.
    login(QStringLiteral("操作乙"));
    grid->setCurrentSourceRow(0);
    remove->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("要管理权限才可以删除！"));
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
    EXPECT_EQ(recordCount(), 3);

    // Admin deletes the current row at once, with no question, from the table and the grid.
    login(QStringLiteral("Admin"));
    dialogs.clear();
    grid->setCurrentSourceRow(0);
    remove->click();
    EXPECT_TRUE(dialogs.messages().isEmpty()); // at once, without asking
    EXPECT_EQ(recordCount(), 2);
    EXPECT_EQ(grid->rowCount(), 2);

    // Double click: the page turns to the waybill with the record's courier and this customer.
    page->chooseCourier(QStringLiteral("中通"));
    edit("sgs")->setText(QStringLiteral("旧的"));
    Q_EMIT grid->doubleClicked(0, QStringLiteral("收件公司"));
    EXPECT_EQ(frame.shown, QStringList{QStringLiteral("kddy")});
    EXPECT_EQ(page->currentCourier(), QStringLiteral("EMS"));
    EXPECT_EQ(edit("sgs")->text(), QStringLiteral("Buyer"));

    // A search that finds nothing, then delete: nothing happens.
    records->findChild<QLineEdit*>(QStringLiteral("cedit"))->setText(QStringLiteral("没有这个"));
    EXPECT_EQ(grid->rowCount(), 0);
    dialogs.clear();
    remove->click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(recordCount(), 2);
    // One character typed and removed: every record again.
    records->findChild<QLineEdit*>(QStringLiteral("cedit"))->setText(QString());
    EXPECT_EQ(grid->rowCount(), 2);
}

TEST_F(WaybillPages, CourierWindowAddsRenamesAndTheListFollows) {
    ZkdForm* seen = nullptr;
    // Called when the page opens a window modally; the lambda works the window as an operator
    // would and returns 0 as its result. Any other dialog returns 0 at once.
    dialogs.onModal([&](QDialog* d) -> int {
        seen = qobject_cast<ZkdForm*>(d);
        if (!seen)
            return 0;
        seen->show();
        DataGrid* grid = seen->grid();
        const int before = grid->rowCount();
        // BitBtn1 appends a row and puts the current cell on its name.
        seen->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        EXPECT_EQ(grid->rowCount(), before + 1);
        EXPECT_EQ(grid->currentSourceRow(), before);
        EXPECT_EQ(grid->currentField(), QStringLiteral("单据名称"));
        // A name with a path character is refused with a message.
        EXPECT_FALSE(grid->setValue(before, QStringLiteral("单据名称"), QStringLiteral("a/b")));
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("/")));
        // The name still in the cell's editor when the window closes is written first.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->view()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        EXPECT_NE(editor, nullptr);
        if (editor)
            editor->setText(QStringLiteral("AAA快运"));
        // BitBtn3 closes the window; the checks after openCourierWindow show the editor's text was
        // stored before closing.
        seen->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
        EXPECT_FALSE(seen->isVisible());
        return 0;
    });
    // The entry "增加/删除" of the courier list's pop-up.
    page->openCourierWindow();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->objectName(), QStringLiteral("zkdForm"));
    EXPECT_EQ(seen->windowTitle(), QStringLiteral("增加快递单"));
    auto* list = page->findChild<QComboBox*>(QStringLiteral("skdd"));
    // The list follows 编号, so the new courier comes last; 35 rows are the 34 the delete test
    // starts from plus this one.
    EXPECT_EQ(list->itemText(list->count() - 1), QStringLiteral("AAA快运")); // last, by 编号
    EXPECT_EQ(seen->grid()->rowCount(), 35);
    EXPECT_EQ(CourierNames(t.db()).last(), QStringLiteral("AAA快运"));
    // A second install changes nothing.
    installWaybillPages(frame, ctx, &entry);
    EXPECT_EQ(waybillPage(frame), page);
}

TEST_F(WaybillPages, CourierWindowDeletesAfterAskingAndNothingOnAnEmptyList) {
    ZkdForm form(ctx, &frame);
    form.show();
    DataGrid* grid = form.grid();
    // Deleting asks first: "no" leaves the row, "yes" removes it.
    ASSERT_EQ(grid->rowCount(), 34);
    auto* remove = form.findChild<QPushButton*>(QStringLiteral("BitBtn4"));
    grid->setCurrentSourceRow(0);
    dialogs.answerNext(false);
    remove->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您确定要删除快递单吗?"));
    EXPECT_EQ(grid->rowCount(), 34);
    dialogs.answerNext(true);
    remove->click();
    EXPECT_EQ(grid->rowCount(), 33);
    // Rows are removed through the model, so the last click meets an empty list, where the button
    // must ask nothing.
    while (grid->rowCount() > 0)
        form.model()->deleteRow(0);
    dialogs.clear();
    remove->click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    form.close();
    EXPECT_TRUE(CourierNames(t.db()).isEmpty());
}

// Both pages and the courier window as the operator sees them.
TEST_F(WaybillPages, Pictures) {
    QDir().mkpath(PictureFolder(t.folder()));
    ASSERT_TRUE(blankForm().save(PictureFile(t.folder(), QStringLiteral("顺丰")), "JPG"));
    // The pictures go to a fixed folder outside the temporary one; the checks only require that
    // each image could be saved.
    const QString shots = QStringLiteral("/work/shots/kd");
    QDir().mkpath(shots);
    frame.resize(1180, 640);
    frame.show();
    QWidget* kddy = frame.page(QStringLiteral("kddy"));
    kddy->setGeometry(0, 0, 1180, 640);
    kddy->show();
    page->chooseCourier(QStringLiteral("顺丰"));
    page->fillFields();
    edit("jno")->setText(QStringLiteral("0001"));
    memo("kbz")->setPlainText(QStringLiteral("易碎品，轻放"));
    box("jf")->setChecked(true);
    // Lets pending layout and paint events run before grab, or the picture could show the page
    // half drawn.
    QApplication::processEvents();
    EXPECT_TRUE(kddy->grab().save(shots + QStringLiteral("/kddy.png")));
    page->chooseCourier(QStringLiteral("EMS"));
    QApplication::processEvents();
    EXPECT_TRUE(kddy->grab().save(shots + QStringLiteral("/kddy_no_picture.png")));

    for (int i = 0; i < 6; ++i) {
        WaybillRecord r;
        r.date = QDate(2026, 12, 1 + i);
        r.courier = QStringLiteral("顺丰");
        r.texts = {{QStringLiteral("sgs"), QStringLiteral("广州某某贸易有限公司%1").arg(i)},
                   {QStringLiteral("slx"), QStringLiteral("李先生")},
                   {QStringLiteral("sdz"), QStringLiteral("广州市天河区某路%1号").arg(i)},
                   {QStringLiteral("stel"), QStringLiteral("020-1234567 13800138000")},
                   {QStringLiteral("jgs"), QStringLiteral("深圳市卖家公司")}};
        r.ticked = {{QStringLiteral("jf"), i % 2 == 0}};
        AppendRecord(t.db(), r);
    }
    records->showNewest();
    QWidget* p6 = frame.page(QStringLiteral("p6"));
    kddy->hide();
    p6->setGeometry(0, 0, 1180, 400);
    p6->show();
    QApplication::processEvents();
    EXPECT_TRUE(p6->grab().save(shots + QStringLiteral("/p6.png")));
    // Scrolled fully right to capture the columns that do not fit in 1180 px.
    records->grid()->view()->horizontalScrollBar()->setValue(
        records->grid()->view()->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(p6->grab().save(shots + QStringLiteral("/p6_right.png")));

    ZkdForm form(ctx, &frame);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(shots + QStringLiteral("/zkdForm.png")));
    form.close();
}

namespace {

// A printer of the test's own: draws on a picture at 300 dpi with 50 pixels it cannot reach at
// the top, or fails.
class TestPrinters : public Printing::Printers {
public:
    QStringList names() const override { return {QStringLiteral("P1")}; }
    QString defaultName() const override { return QStringLiteral("P1"); }
    // A plain job is answered with an error text, so a waybill sent through print instead of draw
    // would fail the test.
    QString print(const Printing::Job&) override { return QStringLiteral("不用于快递单"); }
    QString draw(const QString& printer, const QString& jobName, const Printing::Drawing& drawing) override {
        usedPrinter = printer;
        job = jobName;
        if (!failWith.isEmpty())
            return failWith;
        // 11811 dots per metre is 300 dpi, matching the resolution handed to the drawing.
        page = QImage(2480, 3508, QImage::Format_RGB32);
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(11811);
        page.fill(Qt::white);
        QPainter p(&page);
        // Resolution across and down, then the 50 pixels the printer cannot reach at the top.
        drawing(p, {300, 300, 50});
        return {};
    }
    QString failWith;
    QString usedPrinter;
    QString job;
    QImage page;
};

} // namespace

// A printer takes the job without a dialog; a job the printer refuses leaves no record.
TEST_F(WaybillPages, PrinterJobsAndTheirRecords) {
    TestPrinters printers;
    Printing::setPrinters(&printers);
    // Forced PDF off, so jobs reach TestPrinters.
    Printing::setForcePdf(false);
    page->chooseCourier(QStringLiteral("顺丰"));
    page->fillFields();

    // A refused job shows the printer's text and writes no kdjl row.
    printers.failWith = QStringLiteral("打印机 P1 缺纸。");
    EXPECT_FALSE(page->print());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("打印机 P1 缺纸。"));
    EXPECT_EQ(recordCount(), 0);

    printers.failWith.clear();
    dialogs.clear();
    EXPECT_TRUE(page->print());
    EXPECT_EQ(printers.usedPrinter, QStringLiteral("P1"));
    EXPECT_EQ(printers.job, QStringLiteral("快递单 顺丰"));
    EXPECT_TRUE(dialogs.messages().isEmpty()); // no dialog, no message
    EXPECT_EQ(recordCount(), 1);
    EXPECT_TRUE(pdfs().isEmpty());
    // Something was drawn where the receiver's company goes: 288 px down is 76.19 mm, 900 printer
    // pixels, less the 50 the printer cannot reach.
    const FieldLayout sgs = page->sheet().layout.value(QStringLiteral("sgs"));
    const PrintPoint at = PrinterPoint(sgs.place.left(), sgs.place.top(), 0, 0, 300, 300, 0, 50);
    EXPECT_DOUBLE_EQ(at.y, 900 - 50);
    bool inked = false;
    // Searches 60 rows by 300 columns from the computed point for any non-white pixel, enough for
    // some glyph of the company to fall inside.
    for (int y = int(at.y); y < int(at.y) + 60 && !inked; ++y)
        for (int x = int(at.x); x < int(at.x) + 300 && !inked; ++x)
            inked = printers.page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(inked);
    // Cleared before printers is destroyed, so no later test reaches it.
    Printing::setPrinters(nullptr);
}

// A customer chosen while the page is hidden: its courier once the page shows, the fields as
// they were.
TEST_F(WaybillPages, AHiddenPageTakesTheCourierWhenItShows) {
    page->chooseCourier(QStringLiteral("顺丰"));
    edit("sgs")->setText(QStringLiteral("手写的"));
    entry.psid = other;
    // The page is hidden, so customerChosen keeps the courier; once shown it switches to 中通 but
    // keeps the typed receiver.
    page->customerChosen(other);
    EXPECT_EQ(page->currentCourier(), QStringLiteral("顺丰"));
    showKddy();
    EXPECT_EQ(page->currentCourier(), QStringLiteral("中通"));
    EXPECT_EQ(edit("sgs")->text(), QStringLiteral("手写的"));
}
