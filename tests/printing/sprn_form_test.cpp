/*
 * Exercises the format-picking print window, SprnForm, against a temporary database and checks
 * what it lists, refuses, saves and prints. The fixture seeds four formats, one customer with a
 * single cart line, a product and a settings row. It then builds an AppContext, a
 * DeliveryEntryPage on that customer and the form, which is given the page and a provider of the
 * stored note number. ScriptedDialogs takes every modal dialog and message box, so each test
 * scripts the answers and reads back what was said. Printing is forced to PDF, so direct prints
 * land as files under 打印输出 and are read back with pdftotext. Every test calls prepare(mode) first,
 * then picks a format by typing into REdit and clicks the buttons by object name.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "platform/clock.h"
#include "platform/printing.h"
#include "platform/report/report_designer.h"
#include "platform/report/report_document.h"
#include "platform/report/report_preview.h"
#include "printing/report_formats.h"
#include "printing/sprn_form.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// A small note format: the head, one master band on the lines and a total.
QByteArray smallFormat() {
    using namespace report;
    // Built in code and serialized with toXml. Tests compare stored template bytes with a fresh
    // call, so two calls must give identical bytes.
    ReportDocument doc;
    doc.title = QStringLiteral("测试格式");
    doc.page.widthMm = 200;
    doc.page.heightMm = 120;
    // Every object is 6 mm high and sits at the top of its band; only the x position and width
    // vary.
    auto text = [](const char* name, const QString& t, double x, double w) {
        ReportObject o;
        o.name = QString::fromUtf8(name);
        o.text = t;
        o.rect = QRectF(x, 0, w, 6);
        return o;
    };
    Band title;
    title.kind = BandKind::ReportTitle;
    title.heightMm = 30;
    // Tests find objects by these names: kh in the designer test and shdno in the page-setup test.
    // Bracketed text is an expression over a dataset field, so the printed kh reads 客户：甲公司.
    title.objects = {text("gsmc", QStringLiteral("公司"), 0, 100),
                     text("kh", QStringLiteral("客户：[xhbdbst.\"客户名称\"]"), 100, 80)};
    ReportObject no = text("shdno", QStringLiteral("单号"), 0, 60);
    // Moves the second row to 8 mm, below the first row, which spans 0 to 6 mm.
    no.rect.moveTop(8);
    ReportObject wz = text("wz", QStringLiteral("网址"), 60, 60);
    wz.rect.moveTop(8);
    title.objects << no << wz;
    Band lines;
    lines.kind = BandKind::MasterData;
    lines.dataset = QStringLiteral("sdbst");
    lines.heightMm = 7;
    // dj holds the price. For a customer whose row sets 是否打印单价, the stored-note test expects it to
    // print blank.
    ReportObject price = text("dj", QStringLiteral("[sdbst.\"售价\"]"), 100, 30);
    lines.objects = {text("mc", QStringLiteral("[sdbst.\"名称\"]"), 0, 60),
                     text("sl", QStringLiteral("[sdbst.\"数量\"]"), 60, 30), price};
    Band summary;
    summary.kind = BandKind::Summary;
    summary.heightMm = 10;
    // For the seeded cart amount 101.5, the printed page must read 壹佰零壹圆伍角整. That is the sum
    // written in capital numerals by LTU.
    summary.objects = {text("dxje", QStringLiteral("[LTU(SUM(sdbst.\"金额\"))]"), 0, 120)};
    doc.bands = {title, lines, summary};
    return doc.toXml();
}

// Runs pdftotext with -layout and writes to stdout ("-"), waiting up to 30 s. If the tool is
// missing or times out, the result is empty, so the contains checks fail instead of crashing.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class SprnFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed clock keeps date-dependent output the same on every run. Forced PDF sends each
        // print to a file instead of a printer.
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Printing::setForcePdf(true);
        Db& db = t.db();
        // Clears bbmc so that only the formats added below exist, because the listings are
        // compared exactly.
        db.exec(QStringLiteral("DELETE FROM bbmc"));
        // Resets the settings row. The company name and web address set here are the texts the
        // printed pages are checked for.
        db.exec(QStringLiteral(
            "UPDATE 销货单位 SET 默认格式 = NULL, 直接打印 = FALSE, 有数量 = TRUE, 是否生成单号 = FALSE,"
            " 公司网址 = 'www.x.cn', 中文名称 = '华南五金'"));
        // Two delivery-category formats, then the statement format in the other category. 空格式 has
        // an empty template: it is listed, but pressing print or preview on it does nothing and
        // says nothing.
        for (const char* name : {"甲格式", "乙格式"})
            formats::AddFormat(db, QString::fromUtf8(name), formats::kDeliveryCategory, smallFormat());
        formats::AddFormat(db, formats::kStatementName, formats::kOtherCategory, smallFormat());
        formats::AddFormat(db, QStringLiteral("空格式"), formats::kDeliveryCategory, QByteArray());
        // Prior debt of 100. The committed print must raise it by the cart amount to 100 + 101.5 =
        // 201.5.
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('甲公司', 100)"));
        psid = db.scalar(QStringLiteral("SELECT psid FROM cust")).toLongLong();
        // Stock of 50. Committing the 10-piece cart line leaves 40.
        db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 库存) VALUES ('A1', '螺丝', 50)"));
        db.exec(QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 售价, 金额) VALUES"
                               " ('甲公司', :p, 'A1', '螺丝', 10, 10.15, 101.5)"),
                {{QStringLiteral("p"), psid}});
        // The context is built after the UPDATE so that settings.load reads the reset row.
        ctx = std::make_unique<AppContext>(db, t.folder());
        ctx->settings.load(db);
        ctx->session.userName = QStringLiteral("Admin");
        page = std::make_unique<DeliveryEntryPage>(*ctx);
        // ASSERT in SetUp stops the test if the customer cannot be loaded, since every test needs
        // the page.
        ASSERT_TRUE(page->setCurrentCustomer(psid));
        // Committing a print moves this shown number on to 2026030002.
        page->setShownNumber(QStringLiteral("2026030001"));
        form = std::make_unique<SprnForm>(*ctx);
        form->setEntryPage(page.get());
        // The lambda reads storedNote each time it is called. Tests set storedNote before pressing
        // a button in Records or Settings mode.
        form->setStoredNoteProvider([this] { return storedNote; });
    }
    // The form is reset before the page because it was handed page.get(). The global Printing and
    // Clock state is cleared so later tests start plain.
    void TearDown() override {
        form.reset();
        page.reset();
        Printing::setPrinters(nullptr);
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }
    // Looks a child up by objectName; the tests dereference the result without a null check.
    template <typename T> T* child(const char* name) { return form->findChild<T*>(QString::fromUtf8(name)); }
    // Row texts of the form's list in display order.
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < form->list()->count(); ++i)
            out << form->list()->item(i)->text();
        return out;
    }
    // Only sets the text of REdit and selects no list row; the form must resolve the typed name
    // itself.
    QString choose(const QString& name) {
        child<QLineEdit>("REdit")->setText(name);
        return name;
    }
    // PDF file names in the 打印输出 folder of the temp directory. A folder that does not exist yet
    // yields an empty list.
    QStringList pdfsWritten() {
        return QDir(QDir(t.folder()).filePath(QStringLiteral("打印输出")))
            .entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }
    QString pdfPath(const QString& name) {
        return QDir(QDir(t.folder()).filePath(QStringLiteral("打印输出"))).filePath(name);
    }
    // Scalar query as double, for counts, stock and debt.
    double num(const char* sql) { return t.db().scalar(QString::fromUtf8(sql)).toDouble(); }

    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<DeliveryEntryPage> page;
    std::unique_ptr<SprnForm> form;
    qint64 psid = 0;
    QString storedNote;
};

// EntryPrint and Records list only delivery-category formats, in one order, with markers z and s.
// Settings lists all four, in another order, and swaps the print button for the maintenance
// buttons. Preview shows in every mode.
TEST_F(SprnFormTest, EachModeListsItsFormatsAndShowsItsButtons) {
    const struct {
        SprnForm::Mode mode;
        const char* marker;
        QStringList names;
        bool print, maintain;
    } cases[] = {
        {SprnForm::Mode::EntryPrint,
         "z",
         {QStringLiteral("空格式"), QStringLiteral("乙格式"), QStringLiteral("甲格式")},
         true,
         false},
        {SprnForm::Mode::Records,
         "s",
         {QStringLiteral("空格式"), QStringLiteral("乙格式"), QStringLiteral("甲格式")},
         true,
         false},
        {SprnForm::Mode::Settings,
         "s",
         {QStringLiteral("甲格式"), QStringLiteral("乙格式"), formats::kStatementName,
          QStringLiteral("空格式")},
         false,
         true},
    };
    // One form is reused, so prepare must reset the list, the marker and button visibility on each
    // call.
    for (const auto& c : cases) {
        form->prepare(c.mode);
        EXPECT_EQ(form->modeMarker(), QString::fromUtf8(c.marker));
        EXPECT_EQ(listed(), c.names);
        EXPECT_FALSE(child<QPushButton>("VBTN")->isHidden());
        EXPECT_EQ(!child<QPushButton>("prnbtn")->isHidden(), c.print);
        for (const char* b : {"delbtn", "setbtn", "addbtn"})
            EXPECT_EQ(!child<QPushButton>(b)->isHidden(), c.maintain) << b;
    }
}

// Each refusal comes twice, once for 打印 and once for 预览, so two messages are expected and the
// first is checked. No case may open a preview or write a note.
TEST_F(SprnFormTest, RefusesWhatCannotBePrinted) {
    form->prepare(SprnForm::Mode::EntryPrint);
    int previews = 0;
    dialogs.onModal([&](QDialog*) {
        ++previews;
        return QDialog::Rejected;
    });
    const struct {
        QString name;
        // Use "empty message" rather than the abbreviation: `// empty message: nothing is said and
        // nothing happens`.
        QString message; // empty: nothing is said and nothing happens
    } cases[] = {
        {formats::kStatementName, QStringLiteral("客户对账单在统计报表打印！")},
        {QString(), QStringLiteral("请先选择打印报表格式")},
        {QStringLiteral("没有这个"), QStringLiteral("没有名为“没有这个”的报表格式，请在列表中选择。")},
        {QStringLiteral("空格式"), QString()},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        choose(c.name);
        child<QPushButton>("prnbtn")->click();
        child<QPushButton>("VBTN")->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.name.toStdString();
        } else {
            ASSERT_EQ(dialogs.messages().size(), 2) << c.name.toStdString();
            EXPECT_EQ(dialogs.messages().first().text, c.message);
            EXPECT_EQ(dialogs.messages().first().caption, QStringLiteral("信息"));
        }
    }
    // No dialog at all: nothing reached the preview for any case.
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(num("SELECT COUNT(*) FROM shd"), 0);
}

// Committing happens before the preview opens, so rejecting it keeps every effect. The state
// becomes 已打印, stock goes 50 to 40, debt 100 to 201.5, the shown number advances and the form
// hides.
TEST_F(SprnFormTest, PrintingFromTheEntryPageCommitsAndClosingThePreviewUndoesNothing) {
    form->prepare(SprnForm::Mode::EntryPrint);
    choose(QStringLiteral("甲格式"));
    int pages = 0;
    dialogs.onModal([&](QDialog* d) {
        if (auto* preview = qobject_cast<ReportPreview*>(d))
            pages = preview->pageCount();
        return QDialog::Rejected; // closed without printing
    });
    child<QPushButton>("prnbtn")->click();
    // The three bands, 30 + 7 + 10 mm, fit on one 120 mm page.
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = '2026030001'")).toString(),
              QStringLiteral("已打印"));
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp"), 40);
    EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), 201.5);
    EXPECT_EQ(page->shownNumber(), QStringLiteral("2026030002"));
    EXPECT_TRUE(form->isHidden());
}

TEST_F(SprnFormTest, DirectPrintWritesThePagesWhereThereIsNoPrinter) {
    // The checkbox writes 直接打印 to the settings row at once. The following prepare reads it back as
    // ticked.
    child<QCheckBox>("zjdy")->click(); // bound to the settings row
    EXPECT_TRUE(t.db().scalar(QStringLiteral("SELECT 直接打印 FROM 销货单位")).toBool());
    form->prepare(SprnForm::Mode::EntryPrint);
    EXPECT_TRUE(child<QCheckBox>("zjdy")->isChecked());
    choose(QStringLiteral("甲格式"));
    child<QPushButton>("prnbtn")->click();
    const QStringList pdfs = pdfsWritten();
    ASSERT_EQ(pdfs.size(), 1);
    // With forced PDF and no printer, exactly one file is written, and the last message names its
    // full path.
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.lastText().contains(pdfPath(pdfs.first()))) << dialogs.lastText().toStdString();
    const QString text = pdfText(pdfPath(pdfs.first()));
    for (const QString& expected :
         {QStringLiteral("华南五金"), QStringLiteral("客户：甲公司"), QStringLiteral("2026030001"),
          QStringLiteral("螺丝"), QStringLiteral("10.15"), QStringLiteral("壹佰零壹圆伍角整"),
          QStringLiteral("网址:www.x.cn")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

// N9 belongs to 乙公司, not to 甲公司 on the page, so the price setting must come from the note's own
// customer row. No "10" may appear: quantity 3 and amount 30 contain none, so only a printed price
// of 10 would.
TEST_F(SprnFormTest, StoredNotePrintUsesItsOwnCustomersPriceSetting) {
    // A stored note of a customer who wants no prices, reprinted while another customer is on the
    // entry page.
    t.db().exec(QStringLiteral("INSERT INTO cust (客户名称, 是否打印单价) VALUES ('乙公司', TRUE)"));
    t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期, 状态, 总金额) VALUES ('N9', "
                               "'乙公司', '2026年03月01日', '已签回', 30)"));
    t.db().exec(QStringLiteral(
        "INSERT INTO shdsp (送货单号, 名称, 数量, 售价, 金额) VALUES ('N9', '垫片', 3, 10, 30)"));
    storedNote = QStringLiteral("N9");
    // Direct print is turned on through the settings object here instead of the checkbox; prepare
    // picks it up.
    ctx->settings.setValue(QStringLiteral("直接打印"), true);
    form->prepare(SprnForm::Mode::Records);
    choose(QStringLiteral("乙格式"));
    child<QPushButton>("prnbtn")->click();
    const QStringList pdfs = pdfsWritten();
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = pdfText(pdfPath(pdfs.first()));
    EXPECT_TRUE(text.contains(QStringLiteral("垫片")));
    EXPECT_TRUE(text.contains(QStringLiteral("N9")));
    EXPECT_TRUE(text.contains(QStringLiteral("网址：www.x.cn")));
    EXPECT_FALSE(text.contains(QStringLiteral("10"))) << text.toStdString(); // the price object is blank
    // A reprint changes neither state nor stock.
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = 'N9'")).toString(),
              QStringLiteral("已签回"));
}

// Preview alone writes no note, keeps stock at 50 and leaves the shown number as it was.
TEST_F(SprnFormTest, PreviewSavesNothing) {
    form->prepare(SprnForm::Mode::EntryPrint);
    choose(QStringLiteral("甲格式"));
    bool shown = false;
    dialogs.onModal([&](QDialog* d) {
        shown = qobject_cast<ReportPreview*>(d) != nullptr;
        return QDialog::Rejected;
    });
    child<QPushButton>("VBTN")->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(num("SELECT COUNT(*) FROM shd"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp"), 50);
    EXPECT_EQ(page->shownNumber(), QStringLiteral("2026030001"));
}

// The format box takes no more than a stored name can hold, so 设为默认打印 keeps the same
// text on either database instead of the server refusing a longer one.
TEST_F(SprnFormTest, TheFormatBoxHoldsNoMoreThanANameCan) {
    // Typing 60 characters leaves 50 in the box, and BitBtn1 stores exactly those 50 as the
    // default without any message.
    form->prepare(SprnForm::Mode::Settings);
    child<QLineEdit>("REdit")->insert(QString(60, QChar(u'格')));
    child<QPushButton>("BitBtn1")->click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 默认格式 FROM 销货单位")).toString(),
              QString(50, QChar(u'格')));
}

TEST_F(SprnFormTest, DefaultDeleteAndAdd) {
    form->prepare(SprnForm::Mode::Settings);
    // Row 1 of the Settings list is 乙格式. Selecting a row copies its name into REdit, and BitBtn1
    // makes it the default that EntryPrint opens with.
    form->list()->setCurrentRow(1);
    EXPECT_EQ(child<QLineEdit>("REdit")->text(), QStringLiteral("乙格式"));
    child<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 默认格式 FROM 销货单位")).toString(),
              QStringLiteral("乙格式"));
    form->prepare(SprnForm::Mode::EntryPrint);
    EXPECT_EQ(child<QLineEdit>("REdit")->text(), QStringLiteral("乙格式"));

    form->prepare(SprnForm::Mode::Settings);
    form->list()->setCurrentRow(0);
    // Declining the confirmation keeps all four rows. Accepting it removes 甲格式, which makes 乙格式
    // row 0.
    dialogs.answerNext(false);
    child<QPushButton>("delbtn")->click();
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("提示信息"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您确定要删除这个报表格式吗?"));
    EXPECT_EQ(num("SELECT COUNT(*) FROM bbmc"), 4);
    dialogs.answerNext(true);
    child<QPushButton>("delbtn")->click();
    EXPECT_EQ(num("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = '甲格式'"), 0);

    // Add a copy of the selected format under a new name.
    form->list()->setCurrentRow(0); // 乙格式
    // startCopy copies the selected template byte for byte, and REdit then shows the new name.
    // Pressing add again reuses this handler, so the same name comes back and is refused.
    dialogs.onModal([](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("formatName"))->setText(QStringLiteral("丙格式"));
        d->findChild<QRadioButton*>(QStringLiteral("startCopy"))->setChecked(true);
        return QDialog::Accepted;
    });
    child<QPushButton>("addbtn")->click();
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT bc FROM bbmc WHERE 报表名称 = '丙格式'")).toByteArray(),
              smallFormat());
    EXPECT_EQ(child<QLineEdit>("REdit")->text(), QStringLiteral("丙格式"));
    // The same name again is refused.
    child<QPushButton>("addbtn")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("已有名为“丙格式”的报表格式。"));
    // A blank page.
    dialogs.onModal([](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("formatName"))->setText(QStringLiteral("空白"));
        d->findChild<QComboBox*>(QStringLiteral("formatCategory"))->setCurrentIndex(1);
        d->findChild<QRadioButton*>(QStringLiteral("startBlank"))->setChecked(true);
        return QDialog::Accepted;
    });
    child<QPushButton>("addbtn")->click();
    report::ReportDocument blank;
    EXPECT_TRUE(blank.loadXml(
        t.db().scalar(QStringLiteral("SELECT bc FROM bbmc WHERE 报表名称 = '空白'")).toByteArray()));
    EXPECT_EQ(t.db().scalar(QStringLiteral("SELECT 类别 FROM bbmc WHERE 报表名称 = '空白'")).toString(),
              QStringLiteral("其它"));
}

// The designer's save action writes the edited kh object back to bbmc and clears the modified
// flag. The later direct print then shows the new text.
TEST_F(SprnFormTest, AFormatChangedInTheDesignerPrintsAsDesigned) {
    form->prepare(SprnForm::Mode::Settings);
    form->list()->setCurrentRow(0); // 甲格式
    dialogs.onModal([](QDialog* d) {
        auto* designer = qobject_cast<ReportDesigner*>(d);
        if (!designer)
            return QDialog::Rejected;
        report::ReportObject* title = designer->document().findObject(QStringLiteral("kh"));
        title->text = QStringLiteral("收货单位：[xhbdbst.\"客户名称\"]");
        title->rect.setWidth(100);
        designer->findChild<QAction*>(QStringLiteral("saveButton"))->trigger();
        EXPECT_FALSE(designer->isModified());
        return QDialog::Accepted;
    });
    child<QPushButton>("setbtn")->click();
    report::ReportDocument stored;
    ASSERT_TRUE(stored.loadXml(formats::TemplateOf(t.db(), QStringLiteral("甲格式")).value()));
    EXPECT_EQ(stored.findObject(QStringLiteral("kh"))->text,
              QStringLiteral("收货单位：[xhbdbst.\"客户名称\"]"));

    // Printed from the entry page with the designed format.
    ctx->settings.setValue(QStringLiteral("直接打印"), true);
    form->prepare(SprnForm::Mode::EntryPrint);
    choose(QStringLiteral("甲格式"));
    child<QPushButton>("prnbtn")->click();
    const QStringList pdfs = pdfsWritten();
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(pdfText(pdfPath(pdfs.first())).contains(QStringLiteral("收货单位：甲公司")));
}

// The designer's preview fills the format from stored note N9 and the settings row. The texts of
// the first prepared page are collected from the nested preview dialog.
TEST_F(SprnFormTest, TheDesignersPreviewShowsWhatThePrintWill) {
    t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期, 状态, 总金额) VALUES ('N9', "
                               "'甲公司', '2026年03月01日', '已打印', 30)"));
    t.db().exec(QStringLiteral(
        "INSERT INTO shdsp (送货单号, 名称, 数量, 售价, 金额) VALUES ('N9', '垫片', 3, 10, 30)"));
    storedNote = QStringLiteral("N9");
    form->prepare(SprnForm::Mode::Settings);
    form->list()->setCurrentRow(0);
    QStringList texts;
    dialogs.onModal([&](QDialog* d) {
        if (auto* designer = qobject_cast<ReportDesigner*>(d)) {
            designer->findChild<QAction*>(QStringLiteral("previewButton"))->trigger();
        } else if (auto* preview = qobject_cast<ReportPreview*>(d)) {
            for (const report::PreparedItem& item : preview->pages().pages.value(0).items)
                texts << item.text;
        }
        return QDialog::Rejected;
    });
    child<QPushButton>("setbtn")->click();
    EXPECT_TRUE(texts.contains(QStringLiteral("华南五金"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("N9")));
    EXPECT_TRUE(texts.contains(QStringLiteral("网址: www.x.cn")));
    EXPECT_TRUE(texts.contains(QStringLiteral("垫片")));
}

// Whether the pages go straight to the printer is what the box shows when 打印 is pressed, even
// where the stored setting says otherwise.
TEST_F(SprnFormTest, TheDirectPrintBoxAsItStandsDecides) {
    // The box state at the moment 打印 is pressed decides. Stored off but ticked gives no preview
    // and one new PDF; stored on but unticked gives a preview and no PDF.
    const struct { bool stored, ticked, previewed; } cases[] = {{false, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        ctx->settings.setValue(QStringLiteral("直接打印"), c.stored);
        storedNote = QStringLiteral("N7");
        // Clears shd before each case so N7 can be inserted again.
        t.db().exec(QStringLiteral("DELETE FROM shd"));
        t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期, 状态) VALUES ('N7', '甲公司', "
                                   "'2026年03月01日', '已打印')"));
        form->prepare(SprnForm::Mode::Records);
        child<QCheckBox>("zjdy")->setChecked(c.ticked);
        choose(QStringLiteral("甲格式"));
        bool previewed = false;
        dialogs.onModal([&](QDialog* d) {
            previewed = qobject_cast<ReportPreview*>(d) != nullptr;
            return QDialog::Rejected;
        });
        const qsizetype before = pdfsWritten().size();
        child<QPushButton>("prnbtn")->click();
        EXPECT_EQ(previewed, c.previewed) << c.ticked;
        EXPECT_EQ(pdfsWritten().size() - before, c.previewed ? 0 : 1) << c.ticked;
    }
}

// A typed name means a format of the window's own category; letter case does not matter.
TEST_F(SprnFormTest, TypedNamesAreLookedUpInTheWindowsCategoryIgnoringCase) {
    formats::AddFormat(t.db(), QStringLiteral("退货单"), formats::kOtherCategory, smallFormat());
    formats::AddFormat(t.db(), QStringLiteral("Castell塑胶格式"), formats::kDeliveryCategory, smallFormat());
    // The default is stored in lower case, but it must still select Castell塑胶格式, and the list row
    // shows the stored casing.
    ctx->settings.setValue(QStringLiteral("默认格式"), QStringLiteral("castell塑胶格式"));
    int previews = 0;
    dialogs.onModal([&](QDialog* d) {
        previews += qobject_cast<ReportPreview*>(d) != nullptr;
        return QDialog::Rejected;
    });
    // 退货单 is in the other category. It is refused in EntryPrint, with the typed name echoed in the
    // message, but found in Settings, which lists every category.
    const struct {
        SprnForm::Mode mode;
        const char* typed;  // null: the default format as the window opens with it
        const char* listed; // the list's row afterwards
        bool previewed;
    } cases[] = {
        {SprnForm::Mode::EntryPrint, nullptr, "Castell塑胶格式", true},
        {SprnForm::Mode::EntryPrint, "CASTELL塑胶格式", "Castell塑胶格式", true},
        {SprnForm::Mode::EntryPrint, "退货单", nullptr, false},
        {SprnForm::Mode::Settings, "退货单", "退货单", true},
    };
    for (const auto& c : cases) {
        // Label for failure output. In the refused case it is also the name expected inside the
        // message, since typed is set there.
        const QString what = QString::fromUtf8(c.typed ? c.typed : "(default)");
        form->prepare(c.mode);
        if (c.typed)
            choose(QString::fromUtf8(c.typed));
        dialogs.clear();
        previews = 0;
        child<QPushButton>("VBTN")->click();
        EXPECT_EQ(previews, c.previewed ? 1 : 0) << what.toStdString();
        if (c.previewed) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << what.toStdString();
            EXPECT_EQ(form->list()->currentItem()->text(), QString::fromUtf8(c.listed)) << what.toStdString();
        } else {
            EXPECT_EQ(dialogs.lastText(),
                      QStringLiteral("没有名为“%1”的报表格式，请在列表中选择。").arg(what));
        }
    }
}

// Page setup in the print preview is kept in the format's template: the next print of that format
// lands on paper moved by the offset.
TEST_F(SprnFormTest, PageSetupIsKeptWithTheFormatAndMovesThePrint) {
    // Fake printer set with one named printer. Each job it is given is recorded, and print returns
    // an empty QString.
    class RecordingPrinters : public Printing::Printers {
    public:
        QStringList names() const override { return {QStringLiteral("针式打印机")}; }
        QString defaultName() const override { return names().first(); }
        QString print(const Printing::Job& job) override {
            jobs.append(job);
            return {};
        }
        QList<Printing::Job> jobs;
    } printers;
    // Forced PDF is turned off so that jobs reach the fake printers.
    Printing::setForcePdf(false);
    Printing::setPrinters(&printers);
    t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期, 状态) VALUES ('N7', '甲公司', "
                               "'2026年03月01日', '已打印')"));
    storedNote = QStringLiteral("N7");
    form->prepare(SprnForm::Mode::Records);
    choose(QStringLiteral("乙格式"));
    QRectF onScreen;
    // The preview is the first modal. Its page-setup action opens a nested dialog, which this same
    // handler fills in. The on-screen rect of shdno is read after that dialog has closed.
    dialogs.onModal([&](QDialog* d) {
        if (auto* preview = qobject_cast<ReportPreview*>(d)) {
            preview->findChild<QAction*>(QStringLiteral("previewPageSetup"))->trigger();
            onScreen = preview->pages().pages.value(0).firstNamed(QStringLiteral("shdno"))->rect;
            return int(QDialog::Rejected);
        }
        d->findChild<QDoubleSpinBox*>(QStringLiteral("offsetX"))->setValue(4);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("offsetY"))->setValue(-1.5);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("paperHeight"))->setValue(140);
        return int(QDialog::Accepted);
    });
    child<QPushButton>("prnbtn")->click();
    report::ReportDocument kept;
    // Page setup is saved into 乙格式's template: offsets 4 and -1.5 and height 140. 甲格式 keeps the
    // bytes it was created with.
    ASSERT_TRUE(kept.loadXml(formats::TemplateOf(t.db(), QStringLiteral("乙格式")).value()));
    EXPECT_DOUBLE_EQ(kept.page.offsetXMm, 4);
    EXPECT_DOUBLE_EQ(kept.page.offsetYMm, -1.5);
    EXPECT_DOUBLE_EQ(kept.page.heightMm, 140);
    EXPECT_EQ(formats::TemplateOf(t.db(), QStringLiteral("甲格式")).value(),
              smallFormat()); // others untouched

    ctx->settings.setValue(QStringLiteral("直接打印"), true);
    form->prepare(SprnForm::Mode::Records);
    choose(QStringLiteral("乙格式"));
    child<QPushButton>("prnbtn")->click();
    // Cleared while the local printers object is still alive; TearDown clears it again.
    Printing::setPrinters(nullptr);
    ASSERT_EQ(printers.jobs.size(), 1);
    // The printed rect is the preview rect moved by the offset. For example, an on-screen top-left
    // of (0, 8) prints at (4, 6.5).
    EXPECT_EQ(printers.jobs[0].pages.value(0).firstNamed(QStringLiteral("shdno"))->rect,
              onScreen.translated(4, -1.5));
}

} // namespace
