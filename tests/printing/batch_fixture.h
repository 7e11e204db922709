/*
 * Sets up the data that the batch action tests run against. It freezes the clock, points the
 * seller at a test note format, and adds two customers, one product A with stock 100, and seven
 * notes, one in each state. It then builds an AppContext, loads its settings, and gives the
 * session user the admin right. The helpers read back states, stock and debts, and build a
 * snapshot to compare before and after an action; pdfs and pdfText look at the printed output
 * folder. The AppContext is built only after the rows and format exist, so that settings.load sees
 * them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <memory>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "platform/printing.h"
#include "platform/report/report_document.h"
#include "printing/report_formats.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

// Two customers and their notes, one in every state the batch window meets. Every note carries
// one line of goods A; the unprinted one has loose pieces (5 + 3/12 = 5.25 units).
//   number       customer  state   total  received  goods A
//   2026030001   甲公司    未打印   100    0         5, 散数 3, 单位数量 12
//   2026030002   甲公司    已打印   200    50        2
//   2026030003   甲公司    已作废   300    0         4
//   2026030004   乙公司    已签回   40     0         1
//   2026030005   乙公司    已收款   60     0         1
//   2026030006   乙公司    外发单   70     0         1
//   2026030007   乙公司    已过账   80     0         1
// Stock of A: 100. Debts: 甲公司 250 (100 + 150), 乙公司 190.
class BatchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // This time is the one the tests expect in 签回时间 and in receipt dates.
        Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(14, 30)));
        Db& db = t.db();
        // Emptying the format table first means the format added next is the only one the seller's
        // 默认格式 can name.
        db.exec(QStringLiteral("DELETE FROM bbmc"));
        db.exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = '测试格式', 中文名称 = '华南五金'"));
        formats::AddFormat(db, QStringLiteral("测试格式"), formats::kDeliveryCategory, smallFormat());
        // 是否打印单价 is true for 甲公司 and false for 乙公司.
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额, 是否打印单价) VALUES ('甲公司', 250, "
                               ":t), ('乙公司', 190, :f)"),
                {{QStringLiteral("t"), true}, {QStringLiteral("f"), false}});
        db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 库存) VALUES ('A', '螺丝', 100)"));
        addNote("2026030001", "甲公司", "未打印", 100, 0, 5, 3, 12);
        addNote("2026030002", "甲公司", "已打印", 200, 50, 2);
        addNote("2026030003", "甲公司", "已作废", 300, 0, 4);
        addNote("2026030004", "乙公司", "已签回", 40, 0, 1);
        addNote("2026030005", "乙公司", "已收款", 60, 0, 1);
        addNote("2026030006", "乙公司", "外发单", 70, 0, 1);
        addNote("2026030007", "乙公司", "已过账", 80, 0, 1);
        ctx = std::make_unique<AppContext>(db, t.folder());
        ctx->settings.load(db);
        ctx->session.userName = QStringLiteral("小王");
        // The 管理 right admits every action, so tests only pass another right when they need a
        // refusal.
        setRight(QStringLiteral("管理"));
    }
    void TearDown() override {
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }

    // loose and unit are left empty for notes that have no loose pieces; only note 1 passes them.
    void addNote(const char* number, const char* customer, const char* state, double total, double received,
                 double quantity, QVariant loose = {}, QVariant unit = {}) {
        Db& db = t.db();
        const Params p{
            {QStringLiteral("n"), QString::fromUtf8(number)},
            {QStringLiteral("c"), QString::fromUtf8(customer)},
            {QStringLiteral("s"), QString::fromUtf8(state)},
            {QStringLiteral("t"), total},
            {QStringLiteral("r"), received},
            {QStringLiteral("d"), QStringLiteral("2026年03月%1日").arg(QString::fromUtf8(number).right(2))},
            {QStringLiteral("a"), total - received},
            {QStringLiteral("no"), false}};
        db.exec(
            QStringLiteral(
                "INSERT INTO shd (送货单号, 日期, 客户名称, 状态, 总金额, 本次收款, 上欠金额, 累计欠款, 选择)"
                " VALUES (:n, :d, :c, :s, :t, :r, 0, :a, :no)"),
            p);
        // Each note gets a single line of product A, with a price of 10.15 and an amount equal to
        // the note's total.
        db.exec(QStringLiteral(
                    "INSERT INTO shdsp (送货单号, 客户名称, 商品编号, 名称, 数量, 散数, 单位数量, 售价, 金额)"
                    " VALUES (:n, :c, 'A', '螺丝', :q, :l, :u, 10.15, :t)"),
                {{QStringLiteral("n"), QString::fromUtf8(number)},
                 {QStringLiteral("c"), QString::fromUtf8(customer)},
                 {QStringLiteral("q"), quantity},
                 {QStringLiteral("l"), loose},
                 {QStringLiteral("u"), unit},
                 {QStringLiteral("t"), total}});
    }

    void setRight(const QString& right) {
        // The right comes back as a one-field row whose only column is 权限, so the session user
        // carries nothing else.
        ctx->session.user = t.db().first(QStringLiteral("SELECT :r AS 权限"), {{QStringLiteral("r"), right}});
    }

    QString state(const QString& number) {
        return t.db()
            .scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :n"),
                    {{QStringLiteral("n"), number}})
            .toString();
    }
    double num(const QString& sql, const Params& p = {}) { return t.db().scalar(sql, p).toDouble(); }
    double stock() { return num(QStringLiteral("SELECT 库存 FROM cp WHERE 商品编号 = 'A'")); }
    double debt(const char* customer) {
        return num(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = :c"),
                   {{QStringLiteral("c"), QString::fromUtf8(customer)}});
    }

    // Everything an action may touch, as one text, to see that nothing moved.
    QString snapshot() {
        // For each note, in number order, the snapshot joins its number, state, open amount and
        // signer. It then adds the goods line count, the stock, both customer debts and the
        // receipt count, all joined by '|'.
        QStringList out;
        for (const Row& r : t.db().rows(
                 QStringLiteral("SELECT 送货单号, 状态, 累计欠款, 签回人员 FROM shd ORDER BY 送货单号")))
            out << r.text(QStringLiteral("送货单号")) + r.text(QStringLiteral("状态")) +
                       QString::number(r.num(QStringLiteral("累计欠款"))) +
                       r.text(QStringLiteral("签回人员"));
        out << QString::number(num(QStringLiteral("SELECT COUNT(*) FROM shdsp")));
        out << QString::number(stock()) << QString::number(debt("甲公司")) << QString::number(debt("乙公司"));
        out << QString::number(num(QStringLiteral("SELECT COUNT(*) FROM sk")));
        return out.join(QLatin1Char('|'));
    }

    // A small note format: seller, customer, number, the lines with their prices.
    static QByteArray smallFormat() {
        using namespace report;
        ReportDocument doc;
        doc.title = QStringLiteral("测试格式");
        doc.page.widthMm = 200;
        doc.page.heightMm = 100;
        // Each text object is 6 mm tall, at the given x and y, with the given width in
        // millimetres.
        auto text = [](const char* name, const QString& t, double x, double y, double w) {
            ReportObject o;
            o.name = QString::fromUtf8(name);
            o.text = t;
            o.rect = QRectF(x, y, w, 6);
            return o;
        };
        Band title;
        title.kind = BandKind::ReportTitle;
        title.heightMm = 20;
        title.objects = {text("gsmc", QStringLiteral("公司"), 0, 0, 80),
                         text("kh", QStringLiteral("客户：[xhbdbst.\"客户名称\"]"), 80, 0, 80),
                         text("shdno", QStringLiteral("单号"), 0, 8, 80)};
        Band lines;
        lines.kind = BandKind::MasterData;
        // A MasterData band repeats for each row of its dataset, here sdbst.
        lines.dataset = QStringLiteral("sdbst");
        lines.heightMm = 7;
        lines.objects = {text("mc", QStringLiteral("[sdbst.\"名称\"]"), 0, 0, 60),
                         text("dj", QStringLiteral("单价[sdbst.\"售价\"]"), 60, 0, 50)};
        doc.bands = {title, lines};
        // The document is serialised to XML, which SetUp hands to formats::AddFormat.
        return doc.toXml();
    }

    QStringList pdfs() {
        // Lists the PDFs in the 打印输出 folder under the temp folder, sorted by name.
        return QDir(QDir(t.folder()).filePath(QStringLiteral("打印输出")))
            .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    QString pdfText(const QString& name) {
        QProcess p;
        // Runs pdftotext with -layout and "-" as the output, so the text comes back on stdout.
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"),
                 QDir(QDir(t.folder()).filePath(QStringLiteral("打印输出"))).filePath(name),
                 QStringLiteral("-")});
        // Waits at most 30 seconds; whatever output has arrived by then is returned.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
};

inline QString N(int i) {
    // N(1) gives "2026030001". Only a single-digit i gives a ten-character number, since N(10)
    // would give "20260300010", so tests write "2026030010" out in full.
    return QStringLiteral("202603000%1").arg(i);
}
