/*
 * Checks that printing from the delivery entry page puts the figures stored with the note on
 * paper, not those the page showed for an earlier customer. SetUp empties the format table and
 * installs the single format 欠款格式 built by figuresFormat(). It adds a customer with a debt of 100
 * and one with a NULL debt whose one cust_sp line of 10 becomes the note. It then ties a SprnForm
 * to a DeliveryEntryPage showing a fixed number. printAndRead() runs the print and captures the
 * first preview page's object texts before rejecting the preview; the tests compare those texts
 * with the shd row the print left behind.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "platform/clock.h"
#include "platform/printing.h"
#include "platform/report/report_document.h"
#include "platform/report/report_preview.h"
#include "printing/note_printing.h"
#include "printing/report_formats.h"
#include "printing/sprn_form.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// A format holding only the debt figures of the note and its customer.
QByteArray figuresFormat() {
    using namespace report;
    // Page of 200 × 100 mm with a title band for the note figures and a data band for its lines.
    ReportDocument doc;
    doc.page.widthMm = 200;
    doc.page.heightMm = 100;
    Band title;
    title.kind = BandKind::ReportTitle;
    title.heightMm = 40;
    double y = 0;
    // Five text-less objects stacked 7 mm apart (tops at 0, 7, 14, 21 and 28 mm, each 6 mm tall),
    // so whatever they print is filled in by name.
    for (const char* name : {"sqje", "bcje", "bcsk", "ljqk", "xje"}) {
        ReportObject o;
        o.name = QString::fromUtf8(name);
        o.rect = QRectF(0, y, 80, 6);
        title.objects << o;
        y += 7;
    }
    ReportObject who;
    who.name = QStringLiteral("kh");
    // kh keeps a field expression on the xhbdbst dataset, so the printed customer comes from the
    // data the print passes in.
    who.text = QStringLiteral("[xhbdbst.\"客户名称\"]");
    who.rect = QRectF(100, 0, 80, 6);
    title.objects << who;
    Band lines;
    lines.kind = BandKind::MasterData;
    // One band row per record of sdbst, printing each line's 数量 through sl.
    lines.dataset = QStringLiteral("sdbst");
    lines.heightMm = 7;
    ReportObject qty;
    qty.name = QStringLiteral("sl");
    qty.text = QStringLiteral("[sdbst.\"数量\"]");
    qty.rect = QRectF(0, 0, 30, 6);
    lines.objects << qty;
    doc.bands = {title, lines};
    return doc.toXml();
}

class EntryPrintFiguresTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        // Forced on here and off again in TearDown, so the setting does not leak into other tests.
        Printing::setForcePdf(true);
        Db& db = t.db();
        // Removes every stored format, so 欠款格式 is the only one the form can find.
        db.exec(QStringLiteral("DELETE FROM bbmc"));
        // Puts the seller's print settings in a known state, independent of what a fresh database
        // holds.
        db.exec(QStringLiteral(
            "UPDATE 销货单位 SET 默认格式 = NULL, 直接打印 = FALSE, 有数量 = TRUE, 是否生成单号 = FALSE"));
        formats::AddFormat(db, QStringLiteral("欠款格式"), formats::kDeliveryCategory, figuresFormat());
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('甲公司', 100)"));
        // A NULL debt, which the page shows as 0 and the print stores as 上欠金额 0.
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('乙公司', NULL)"));
        jia = db.scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '甲公司'")).toLongLong();
        yi = db.scalar(QStringLiteral("SELECT psid FROM cust WHERE 客户名称 = '乙公司'")).toLongLong();
        // One line of 1 × 10 = 10; with no earlier debt the stored 累计欠款 becomes 10.
        db.exec(QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 售价, 金额) VALUES"
                               " ('乙公司', :p, 'A1', '螺丝', 1, 10, 10)"),
                {{QStringLiteral("p"), yi}});
        ctx = std::make_unique<AppContext>(db, t.folder());
        ctx->settings.load(db);
        page = std::make_unique<DeliveryEntryPage>(*ctx);
        // The number under which the tests later look the printed note up in shd.
        page->setShownNumber(QStringLiteral("2026030001"));
        form = std::make_unique<SprnForm>(*ctx);
        form->setEntryPage(page.get());
    }
    void TearDown() override {
        // The form holds a pointer to the page, so it is destroyed first.
        form.reset();
        page.reset();
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }
    // Prints the page's note and returns the texts of the printed objects by name.
    QHash<QString, QString> printAndRead() {
        form->prepare(SprnForm::Mode::EntryPrint);
        // Chooses the format by typing its name into the form's REdit box.
        form->findChild<QLineEdit*>(QStringLiteral("REdit"))->setText(QStringLiteral("欠款格式"));
        QHash<QString, QString> texts;
        // Handles every modal dialog: a ReportPreview has page 0's items copied by name, with
        // pages.value(0) giving an empty page when none was prepared; each dialog is then
        // rejected, closing the preview.
        dialogs.onModal([&](QDialog* d) {
            if (auto* preview = qobject_cast<ReportPreview*>(d)) {
                // QHash::insert keeps only the last text for an object name that appears twice.
                for (const report::PreparedItem& item : preview->pages().pages.value(0).items)
                    texts.insert(item.name, item.text);
            }
            return QDialog::Rejected;
        });
        // The preview runs modally inside click(), so texts is filled by the time it returns.
        form->findChild<QPushButton*>(QStringLiteral("prnbtn"))->click();
        return texts;
    }

    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<DeliveryEntryPage> page;
    std::unique_ptr<SprnForm> form;
    qint64 jia = 0, yi = 0;
};

} // namespace

TEST_F(EntryPrintFiguresTest, APrintedNoteShowsTheFiguresItWasStoredWith) {
    // The clerk looks at a customer with a debt, then turns to one without any recorded.
    ASSERT_TRUE(page->setCurrentCustomer(jia));
    // The page shows 甲公司's 100 first, so a print still using it would show ￥100.00 instead of
    // ￥0.00.
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("sqje"))->text(), QStringLiteral("100"));
    ASSERT_TRUE(page->setCurrentCustomer(yi));
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("sqje"))->text(), QStringLiteral("0"));

    const QHash<QString, QString> paper = printAndRead();
    const Row stored = t.db().first(QStringLiteral("SELECT * FROM shd WHERE 送货单号 = '2026030001'"));
    ASSERT_EQ(stored.text(QStringLiteral("客户名称")), QStringLiteral("乙公司"));
    EXPECT_DOUBLE_EQ(stored.num(QStringLiteral("上欠金额")), 0);
    EXPECT_DOUBLE_EQ(stored.num(QStringLiteral("累计欠款")), 10);
    // Object name to expected printed text; money objects carry MoneyLabel form, while sl is the
    // plain quantity from the lines band.
    const struct {
        const char* object;
        const char* text;
    } expected[] = {{"kh", "乙公司"},    {"sqje", "￥0.00"}, {"bcje", "￥10.00"},
                    {"ljqk", "￥10.00"}, {"xje", "￥10.00"}, {"sl", "1"}};
    // Streams the object name so a failure says which text differed.
    for (const auto& e : expected)
        EXPECT_EQ(paper.value(QString::fromUtf8(e.object)), QString::fromUtf8(e.text)) << e.object;
}

TEST_F(EntryPrintFiguresTest, ATypedOverDebtIsPrintedAsTheSaveStoredIt) {
    // 4 received against the note's 10 from a debt of 0 leaves 0 + 10 − 4 = 6, hence ￥6.00.
    ASSERT_TRUE(page->setCurrentCustomer(yi));
    page->findChild<QLineEdit*>(QStringLiteral("bcsk"))->setText(QStringLiteral("4"));
    const QHash<QString, QString> paper = printAndRead();
    const Row stored = t.db().first(QStringLiteral("SELECT * FROM shd WHERE 送货单号 = '2026030001'"));
    // Compares with MoneyLabel of the stored values, so paper and database must agree whatever
    // rounding the save applied.
    EXPECT_EQ(paper.value(QStringLiteral("bcsk")), MoneyLabel(stored.num(QStringLiteral("本次收款"))));
    EXPECT_EQ(paper.value(QStringLiteral("ljqk")), MoneyLabel(stored.num(QStringLiteral("累计欠款"))));
    EXPECT_EQ(paper.value(QStringLiteral("ljqk")), QStringLiteral("￥6.00"));
}
