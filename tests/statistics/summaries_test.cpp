// The eight delivery summaries on a small firm: their rows, order, columns and sums.
#include <gtest/gtest.h>

#include <QSqlField>
#include <QSqlRecord>
#include <cmath>

#include "statistics/statement_fixture.h"
#include "statistics/summaries.h"

namespace {

using statement::Filters;

// The statement's firm, and besides it:
//   N6 新客      03-08 已打印 粤C3 王五  灯泡 L1 10 × 5 = 50
//   N7 更正客户  03-01 未打印            纸箱 -2 × 1 = -2 (a correction)
//   TH3 新客      03-25 灯泡 2 × 5 = 10, naming note N6
//   TH4 更正客户  03-02 纸箱 2 × 1 = 2
//   TH1's two lines name note N1 (粤A1, 张三); TH2 and TH4 name no note.
class SummariesTest : public ::testing::Test {
protected:
    // Builds on the statement's firm: two notes (N6 with plate 粤C3 and salesman 王五, N7 a −2
    // correction) and two returns, TH3 naming N6 and TH4 naming none. The closing UPDATE points
    // every thd line of TH1 at N1, so both of TH1's lines reach plate 粤A1 and salesman 张三 through
    // that note.
    void SetUp() override {
        Db& db = firm.db();
        addNote("N6", "新客", QDate(2026, 3, 8), "粤C3", "王五");
        addLine("N6", "灯泡", 10, 5, 50);
        addNote("N7", "更正客户", QDate(2026, 3, 1), nullptr, nullptr);
        addLine("N7", "纸箱", -2, 1, -2);
        addReturn("TH3", "新客", QDate(2026, 3, 25), "N6", "灯泡", 2, 5, 10);
        addReturn("TH4", "更正客户", QDate(2026, 3, 2), nullptr, "纸箱", 2, 1, 2);
        db.exec(QStringLiteral("UPDATE thd SET 送货单号 = 'N1' WHERE 单据编号 = 'TH1'"));
    }

    // Writes one note header. Every note added this way is stored with status 已打印. The plate and
    // salesman go through StatementFirm::text, which is also handed nullptr for a note without
    // them.
    void addNote(const char* number, const char* customer, QDate date, const char* plate,
                 const char* salesman) {
        firm.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期2, 状态, 送货车牌, 业务员) "
                                      "VALUES (:n, :c, :d, '已打印', :p, :y)"),
                       {{QStringLiteral("n"), StatementFirm::text(number)},
                        {QStringLiteral("c"), StatementFirm::text(customer)},
                        {QStringLiteral("d"), date},
                        {QStringLiteral("p"), StatementFirm::text(plate)},
                        {QStringLiteral("y"), StatementFirm::text(salesman)}});
    }
    // Writes one goods line for a note. The id is always 1, since each note added here has a
    // single line.
    void addLine(const char* number, const char* name, double quantity, double price, double amount) {
        firm.db().exec(QStringLiteral("INSERT INTO shdsp (送货单号, id, 名称, 数量, 售价, 金额) "
                                      "VALUES (:n, 1, :m, :q, :p, :a)"),
                       {{QStringLiteral("n"), StatementFirm::text(number)},
                        {QStringLiteral("m"), StatementFirm::text(name)},
                        {QStringLiteral("q"), quantity},
                        {QStringLiteral("p"), price},
                        {QStringLiteral("a"), amount}});
    }
    // Writes a return as a thm header with status 已审核 and one thd line. The line's 送货单号 is the
    // note it names, or nullptr for a return naming no note.
    void addReturn(const char* number, const char* customer, QDate date, const char* note, const char* name,
                   double quantity, double price, double amount) {
        firm.db().exec(QStringLiteral("INSERT INTO thm (单据编号, 客户名称, 日期, 状态) "
                                      "VALUES (:n, :c, :d, '已审核')"),
                       {{QStringLiteral("n"), StatementFirm::text(number)},
                        {QStringLiteral("c"), StatementFirm::text(customer)},
                        {QStringLiteral("d"), date}});
        firm.db().exec(QStringLiteral("INSERT INTO thd (单据编号, 送货单号, 名称, 数量, 售价, 金额) "
                                      "VALUES (:n, :s, :m, :q, :p, :a)"),
                       {{QStringLiteral("n"), StatementFirm::text(number)},
                        {QStringLiteral("s"), StatementFirm::text(note)},
                        {QStringLiteral("m"), StatementFirm::text(name)},
                        {QStringLiteral("q"), quantity},
                        {QStringLiteral("p"), price},
                        {QStringLiteral("a"), amount}});
    }

    // Each row as its values joined by "|" (empty and null alike empty; -0 as 0).
    static QString line(const Row& r) {
        // The string form makes whole result rows comparable with one EXPECT_EQ against the
        // literal rows in the cases.
        QStringList out;
        const QSqlRecord& rec = r.record();
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = rec.value(i);
            // A null value and an empty string both give an empty cell, so a note without lines
            // reads as "华美五金||||".
            if (v.isNull())
                out << QString();
            else if (rec.field(i).metaType().id() == QMetaType::Double || v.typeId() == QMetaType::Double)
                out << QString::number(v.toDouble() + 0.0);
            else
                out << v.toString();
        }
        // For example, the row 新客, 2026-03, 灯泡, 10.0, 50.0 becomes "新客|2026-03|灯泡|10|50".
        return out.join(QLatin1Char('|'));
    }

    // Owns the database the statement tests share; SetUp adds this file's extra notes and returns
    // to it.
    StatementFirm firm;
};

// Looks a report type up by its display name. An unknown name is recorded as a test failure, with
// the name in the message.
const summaries::ReportType& type(const char* name) {
    const summaries::ReportType* t = summaries::Find(QString::fromUtf8(name));
    EXPECT_NE(t, nullptr) << name;
    return *t;
}

// Builds Filters with one text box set through a pointer to member, e.g. with(&Filters::customer,
// "新客", true) sets customer to 新客 and asks for an exact customer match.
Filters with(QString Filters::*member, const char* value, bool exactCustomer = false) {
    Filters f;
    f.*member = QString::fromUtf8(value);
    f.customerExact = exactCustomer;
    return f;
}

// Turns UTF-8 literals into a QStringList, so expected rows and column lists can be written
// inline.
QStringList lines(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

// Each case runs one summary type under one filter and checks the exact rows in their order. It
// then checks that Sums, given the same filters, gives the same totals as adding up those rows.
TEST_F(SummariesTest, RowsPerKeyNetOfReturnsInTheirOrder) {
    struct Case {
        const char* what;
        const char* type;
        Filters filters;
        QStringList rows;
    };
    const Case cases[] = {
        {"a delivery of 10 and a return of 2 in March", "送货统计报表(客户、月份)",
         with(&Filters::customer, "新客", true),
         lines({"新客|2026-03|灯泡|10|50", "新客|2026-03|灯泡|-2|-10"})},
        // Voided N3 never counts; printed, unprinted and signed-back notes do; N4 has no lines.
        {"every state but voided, a note without lines", "送货统计报表(客户)",
         with(&Filters::customer, "华美"),
         lines({"华美||螺丝|14|28", "华美||螺母|5|15", "华美||螺丝|-4|-8", "华美五金||||"})},
        // Returns carry their customer in the plate column; the note without a plate comes first.
        {"plate: a return under its customer", "送货统计报表(车牌)", with(&Filters::product, "螺"),
         lines({"||螺丝|4|8", "华美||螺丝|-4|-8", "只退货客户||螺母|-1|-3", "粤A1||螺丝|10|20",
                "粤A1||螺母|5|15"})},
        {"salesman and month: the return with its month and product", "送货统计报表(业务员、月份)",
         with(&Filters::customer, "新客", true),
         lines({"新客|2026-03|灯泡|-2|-10", "王五|2026-03|灯泡|10|50"})},
        // No first column; the month, deliveries before returns, then the product.
        {"month", "送货统计报表(月份)", Filters(),
         lines({"2026-03|||", "2026-03|灯泡|10|50", "2026-03|纸箱|-2|-2", "2026-03|螺丝|14|28",
                "2026-03|螺母|5|15", "2026-03|灯泡|-2|-10", "2026-03|纸箱|-2|-2", "2026-03|螺丝|-4|-8",
                "2026-03|螺母|-1|-3", "2026-04|垫片|7|7"})},
        {"product: no 名称", "送货统计报表(产品)", with(&Filters::customer, "新客", true),
         lines({"灯泡|2026-03|10|50", "灯泡|2026-03|-2|-10"})},
        // A correcting note of −2 and a return of 2 give two equal rows; both count.
        {"two identical rows", "送货统计报表(客户)", with(&Filters::customer, "更正客户", true),
         lines({"更正客户||纸箱|-2|-2", "更正客户||纸箱|-2|-2"})},
        // The plate and salesman reach a return through the note it names; one naming none, or
        // another plate's or salesman's note, is left out.
        {"plate filter through the note", "送货统计报表(车牌)", with(&Filters::plate, "粤C"),
         lines({"新客||灯泡|-2|-10", "粤C3||灯泡|10|50"})},
        {"salesman filter through the note", "送货统计报表(业务员)", with(&Filters::salesman, "张"),
         lines({"华美||螺丝|-4|-8", "张三||螺丝|10|20", "张三||螺母|5|15"})},
        // Either date box alone limits its side of the period.
        {"from-date alone", "送货统计报表(月份)", with(&Filters::dateFrom, "2026/4/1"),
         lines({"2026-04|垫片|7|7"})},
        {"to-date alone", "送货统计报表(客户)", with(&Filters::dateTo, "2026-03-01"),
         lines({"更正客户||纸箱|-2|-2"})},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got;
        double quantity = 0, amount = 0;
        // Query builds the SQL from the database dialect, the report type and the filters; rows()
        // runs it.
        for (const Row& r : firm.db().rows(summaries::Query(firm.db().dialect(), type(c.type), c.filters))) {
            got << line(r);
            // A null 数量 or 金额, as in a note without lines, converts to 0 and leaves the totals
            // unchanged.
            quantity += r.record().value(QStringLiteral("数量")).toDouble();
            amount += r.record().value(QStringLiteral("金额")).toDouble();
        }
        EXPECT_EQ(got, c.rows);
        // The footer's sums, read without the rows, are the rows' sums.
        const QHash<QString, qint64> sums = summaries::Sums(firm.db(), c.filters);
        // llround turns the double total into the same scaled integer, so small float errors in
        // the summed rows do not matter.
        EXPECT_EQ(sums.value(QStringLiteral("数量")), std::llround(quantity * 10000));
        EXPECT_EQ(sums.value(QStringLiteral("金额")), std::llround(amount * 10000));
    }
}

// For each of the eight types this checks the key title, whether it has a chart, and the declared
// result columns. It then checks that the columns really returned by the query match the declared
// ones.
TEST_F(SummariesTest, EachTypeHasItsColumnsAndOnlyTheMonthlyOnesAChart) {
    struct Case {
        const char* type;
        QStringList columns;
        const char* keyTitle;
        bool chart;
    };
    const Case cases[] = {
        {"送货统计报表(客户)", lines({"客户名称", "月份", "名称", "数量", "金额"}), "客户名称", false},
        {"送货统计报表(客户、月份)", lines({"客户名称", "月份", "名称", "数量", "金额"}), "客户名称", true},
        {"送货统计报表(车牌)", lines({"客户名称", "月份", "名称", "数量", "金额"}), "送货车牌", false},
        {"送货统计报表(车牌、月份)", lines({"客户名称", "月份", "名称", "数量", "金额"}), "送货车牌", true},
        {"送货统计报表(业务员)", lines({"客户名称", "月份", "名称", "数量", "金额"}), "业务员", false},
        {"送货统计报表(业务员、月份)", lines({"客户名称", "月份", "名称", "数量", "金额"}), "业务员", true},
        {"送货统计报表(月份)", lines({"月份", "名称", "数量", "金额"}), "", true},
        {"送货统计报表(产品)", lines({"客户名称", "月份", "数量", "金额"}), "产品名称", false},
    };
    // Pins the type list at exactly the eight cases below, so a type added or dropped fails here.
    ASSERT_EQ(summaries::Types().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const summaries::ReportType& t = type(c.type);
        EXPECT_EQ(t.keyTitle, QString::fromUtf8(c.keyTitle));
        EXPECT_EQ(t.chart, c.chart);
        EXPECT_EQ(summaries::ResultColumns(t), c.columns);
        // Runs each type with no filters. A field list can only be read from a row, so at least
        // one row must come back.
        const QList<Row> rows = firm.db().rows(summaries::Query(firm.db().dialect(), t, Filters()));
        ASSERT_FALSE(rows.isEmpty());
        QStringList names;
        for (int i = 0; i < rows.first().record().count(); ++i)
            names << rows.first().record().fieldName(i);
        EXPECT_EQ(names, c.columns);
    }
    // The statement is not one of the summary types, so Find returns null for its name.
    EXPECT_EQ(summaries::Find(QStringLiteral("送货对账单")), nullptr);
}
