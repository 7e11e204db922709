// The profit of each delivered line on a small firm: returns, purchase prices, area and loose-piece
// lines, the filters and the footer sums.
#include <gtest/gtest.h>

#include <QDate>
#include <QSqlRecord>
#include <cmath>
#include <tuple>
#include <utility>

#include "data/db.h"
#include "statistics/profit.h"
#include "support/temp_db.h"

namespace {

using profit::Filters;

QVariant text(const char* s) {
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

QVariant num(double v) {
    return std::isnan(v) ? QVariant() : QVariant(v);
}

constexpr double kNone = std::nan("");

// Notes of March and April 2026 (P1 costs 3 in sp, P2 8; P3 is only in cp at 4; P4 has no price
// anywhere; P5 has an sp row without a price and 1 in cp):
//   N01 已打印 03-01 华美 粤A1 张三  P1 10 × 5 at 90 % = 45      audited return of 2
//   N02 已签回 03-05 华美 粤A1 张三  P1 10 × 5 = 50               audited return of 2
//   N03 已收款 03-10 远方 粤B2 李四  P1 10 × 5 at 90 % = 45      an unaudited return of 3; an
//                                                                audited one of P2 against it
//   N04 已打印 03-15 远方 粤B2 李四  P2 2 × 1.5 m² × 10 = 30; P1 5 and 3 loose of 12 = 26.5;
//                                    P1 5 and 1 loose of 8 = 25.6
//   N05 已打印 03-20 华美            P1 10 × 5 = 50               two audited return lines, 1 and 2
//   N06 已打印 03-25 华美            P1 4 × 5 = 20, P1 6 × 5 = 30  audited return of 2
//   N07 已打印 04-01 华美            P3 2 × 10 = 20, P4 1 × 10 = 10, P5 1 × 3 = 3
//   N08 已作废, N09 未打印, N10 without a state: P1 100 × 5 each, never listed
//   N11 外发单 04-05 远方            P1 1 × 5 = 5
//   N12 已打印 04-10 华美            no lines
//   An audited return of P1 5 without a note number, and one naming a note that does not exist.
class ProfitTest : public ::testing::Test {
protected:
    ProfitTest() {
        Db& db = t.db();
        for (const auto& [table, code, price] :
             {std::tuple{"sp", "P1", 3.0}, std::tuple{"sp", "P2", 8.0}, std::tuple{"cp", "P3", 4.0},
              std::tuple{"sp", "P5", kNone}, std::tuple{"cp", "P5", 1.0}, std::tuple{"cp", "P1", 99.0}})
            db.exec(QStringLiteral("INSERT INTO %1 (商品编号, 进价) VALUES (:c, :p)")
                        .arg(QString::fromLatin1(table)),
                    {{QStringLiteral("c"), text(code)}, {QStringLiteral("p"), num(price)}});
        note("N01", "已打印", QDate(2026, 3, 1), "华美", "粤A1", "张三");
        line("N01", "P1", 10, 5, 90, 45);
        note("N02", "已签回", QDate(2026, 3, 5), "华美", "粤A1", "张三");
        line("N02", "P1", 10, 5, kNone, 50);
        note("N03", "已收款", QDate(2026, 3, 10), "远方", "粤B2", "李四");
        line("N03", "P1", 10, 5, 90, 45);
        note("N04", "已打印", QDate(2026, 3, 15), "远方", "粤B2", "李四");
        line("N04", "P2", 2, 10, kNone, 30);
        line("N04", "P1", 5, 5, kNone, 26.5, 3, 12);
        line("N04", "P1", 5, 5, kNone, 25.6, 1, 8); // 1/8 = 0.125 moves 0.12: a half to the even side
        note("N05", "已打印", QDate(2026, 3, 20), "华美", nullptr, nullptr);
        line("N05", "P1", 10, 5, kNone, 50);
        note("N06", "已打印", QDate(2026, 3, 25), "华美", nullptr, nullptr);
        line("N06", "P1", 4, 5, kNone, 20);
        line("N06", "P1", 6, 5, kNone, 30);
        note("N07", "已打印", QDate(2026, 4, 1), "华美", nullptr, nullptr);
        line("N07", "P3", 2, 10, kNone, 20);
        line("N07", "P4", 1, 10, kNone, 10);
        line("N07", "P5", 1, 3, kNone, 3);
        for (const auto& [n, state] : {std::pair{"N08", "已作废"}, std::pair{"N09", "未打印"},
                                       std::pair<const char*, const char*>{"N10", nullptr}}) {
            note(n, state, QDate(2026, 3, 2), "华美", nullptr, nullptr);
            line(n, "P1", 100, 5, kNone, 500);
        }
        note("N11", "外发单", QDate(2026, 4, 5), "远方", nullptr, nullptr);
        line("N11", "P1", 1, 5, kNone, 5);
        note("N12", "已打印", QDate(2026, 4, 10), "华美", nullptr, nullptr);

        returned("TH1", "已审核");
        returnLine("TH1", "N01", "P1", 2, 9);
        returnLine("TH1", "N02", "P1", 2, 10);
        returnLine("TH1", "N03", "P2", 1, 10);
        returnLine("TH1", "N05", "P1", 1, 5);
        returnLine("TH1", "N05", "P1", 2, 10);
        returnLine("TH1", "N06", "P1", 2, 10);
        returnLine("TH1", nullptr, "P1", 5, 25);
        returnLine("TH1", "N99", "P1", 5, 25);
        returned("TH2", nullptr);
        returnLine("TH2", "N03", "P1", 3, 15);
    }

    QList<Row> rows(const Filters& f) { return t.db().rows(profit::Query(t.db().dialect(), f)); }

    TempDb t;

private:
    void note(const char* number, const char* state, QDate date, const char* customer, const char* plate,
              const char* salesman) {
        t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 状态, 日期2, 客户名称, 送货车牌, 业务员) "
                                   "VALUES (:n, :s, :d, :c, :p, :y)"),
                    {{QStringLiteral("n"), text(number)},
                     {QStringLiteral("s"), text(state)},
                     {QStringLiteral("d"), date},
                     {QStringLiteral("c"), text(customer)},
                     {QStringLiteral("p"), text(plate)},
                     {QStringLiteral("y"), text(salesman)}});
    }
    void line(const char* number, const char* code, double quantity, double price, double discount,
              double amount, double loose = kNone, double perUnit = kNone) {
        t.db().exec(
            QStringLiteral("INSERT INTO shdsp (送货单号, 商品编号, 名称, 数量, 售价, 折扣, 金额, 散数, "
                           "单位数量) VALUES (:n, :c, :m, :q, :p, :f, :a, :l, :u)"),
            {{QStringLiteral("n"), text(number)},
             {QStringLiteral("c"), text(code)},
             {QStringLiteral("m"), QStringLiteral("品") + text(code).toString()},
             {QStringLiteral("q"), quantity},
             {QStringLiteral("p"), price},
             {QStringLiteral("f"), num(discount)},
             {QStringLiteral("a"), amount},
             {QStringLiteral("l"), num(loose)},
             {QStringLiteral("u"), num(perUnit)}});
    }
    void returned(const char* number, const char* state) {
        t.db().exec(
            QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 状态) VALUES (:n, :d, '华美', :s)"),
            {{QStringLiteral("n"), text(number)},
             {QStringLiteral("d"), QDate(2026, 4, 1)},
             {QStringLiteral("s"), text(state)}});
    }
    void returnLine(const char* number, const char* note, const char* code, double quantity, double amount) {
        t.db().exec(QStringLiteral("INSERT INTO thd (单据编号, 送货单号, 商品编号, 数量, 金额) "
                                   "VALUES (:n, :s, :c, :q, :a)"),
                    {{QStringLiteral("n"), text(number)},
                     {QStringLiteral("s"), text(note)},
                     {QStringLiteral("c"), text(code)},
                     {QStringLiteral("q"), quantity},
                     {QStringLiteral("a"), amount}});
    }
};

// A value as the test writes it: empty, or the number to two decimals.
QString shown(const Row& r, const char* field) {
    const QString f = QString::fromUtf8(field);
    return r.isNull(f) ? QStringLiteral("-") : QString::number(r.num(f), 'f', 2);
}

QString keyOf(const Row& r) {
    return r.text(QStringLiteral("送货单号")) + QLatin1Char('/') + r.text(QStringLiteral("商品编号"));
}

} // namespace

TEST_F(ProfitTest, EachLineEarnsWhatItWasChargedLessItsCostAndItsReturnedShare) {
    struct Expected {
        const char* key;
        const char *quantity, *returned, *cost, *profit;
    };
    const Expected expected[] = {
        // (10 − 2) × (5 × 0.9 − 3)
        {"N01/P1", "10.00", "2.00", "3.00", "12.00"},
        // 8 × (5 − 3)
        {"N02/P1", "10.00", "2.00", "3.00", "16.00"},
        // 10 × (5 × 0.9 − 3): an unaudited return and a return of other goods take nothing off
        {"N03/P1", "10.00", "-", "3.00", "15.00"},
        // the area line: 30 charged − 2 × 8
        {"N04/P2", "2.00", "-", "8.00", "14.00"},
        // loose pieces: 26.5 − 5.25 × 3, and 25.6 − 5.12 × 3
        {"N04/P1", "5.00", "-", "3.00", "10.75"},
        {"N04/P1", "5.00", "-", "3.00", "10.24"},
        // two return lines once, with their sum: (50 − 30) × 7 / 10
        {"N05/P1", "10.00", "3.00", "3.00", "14.00"},
        // two lines of one code: the return comes off the first only
        {"N06/P1", "4.00", "2.00", "3.00", "4.00"},
        {"N06/P1", "6.00", "-", "3.00", "12.00"},
        // no sp row: the goods' price; no price anywhere: empty; an sp row without a price: cp's
        {"N07/P3", "2.00", "-", "4.00", "12.00"},
        {"N07/P4", "1.00", "-", "-", "-"},
        {"N07/P5", "1.00", "-", "1.00", "2.00"},
        {"N11/P1", "1.00", "-", "3.00", "2.00"},
        // a note without lines: one row, its line columns empty
        {"N12/", "-", "-", "-", "-"},
    };
    const QList<Row> got = rows(Filters());
    ASSERT_EQ(got.size(), std::size(expected));
    for (qsizetype i = 0; i < got.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.key);
        EXPECT_EQ(keyOf(got[i]), QString::fromUtf8(e.key));
        EXPECT_EQ(shown(got[i], "数量"), QString::fromUtf8(e.quantity));
        EXPECT_EQ(shown(got[i], "退货数量"), QString::fromUtf8(e.returned));
        EXPECT_EQ(shown(got[i], "进价"), QString::fromUtf8(e.cost));
        EXPECT_EQ(shown(got[i], "利润"), QString::fromUtf8(e.profit));
    }
    QStringList columns;
    for (int c = 0; c < got.first().record().count(); ++c)
        columns << got.first().record().fieldName(c);
    EXPECT_EQ(columns, profit::ResultColumns());
}

TEST_F(ProfitTest, FiltersPickTheNotesAndTheSumsFollowThem) {
    struct Case {
        const char* what;
        Filters filters;
        QStringList notes; // distinct, in order
        double quantity, returned, profit;
    };
    const auto filter = [](QString Filters::*member, const char* value) {
        Filters f;
        f.*member = QString::fromUtf8(value);
        return f;
    };
    const auto dates = [](const char* from, const char* to) {
        Filters f;
        f.dateFrom = QString::fromUtf8(from);
        f.dateTo = QString::fromUtf8(to);
        return f;
    };
    const auto list = [](const char* notes) { return QString::fromUtf8(notes).split(QLatin1Char(' ')); };
    const Case cases[] = {
        // Voided, unprinted and stateless notes never; the empty profit counts for nothing.
        {"no filter", Filters(), list("N01 N02 N03 N04 N05 N06 N07 N11 N12"), 67, 9, 123.99},
        {"state 已", filter(&Filters::state, "已"), list("N01 N02 N03 N04 N05 N06 N07 N12"), 66, 9, 121.99},
        {"state 作废", filter(&Filters::state, "作废"), {}, 0, 0, 0},
        // Either date box alone limits its side; both ends count.
        {"from only", dates("2026-04-01", ""), list("N07 N11 N12"), 5, 0, 16},
        {"up to only", dates("", "2026/3/5"), list("N01 N02"), 20, 4, 28},
        {"both", dates("2026年3月10日", "2026.3.20"), list("N03 N04 N05"), 32, 3, 63.99},
        {"customer", filter(&Filters::customer, "远"), list("N03 N04 N11"), 23, 0, 51.99},
        {"plate", filter(&Filters::plate, "粤B"), list("N03 N04"), 22, 0, 49.99},
        {"salesman", filter(&Filters::salesman, "张"), list("N01 N02"), 20, 4, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList notes;
        for (const Row& r : rows(c.filters))
            if (!notes.contains(r.text(QStringLiteral("送货单号"))))
                notes << r.text(QStringLiteral("送货单号"));
        EXPECT_EQ(notes, c.notes);
        const QHash<QString, qint64> sums = profit::Sums(t.db(), c.filters);
        EXPECT_EQ(sums.value(QStringLiteral("数量")), qRound64(c.quantity * 10000));
        EXPECT_EQ(sums.value(QStringLiteral("退货数量")), qRound64(c.returned * 10000));
        EXPECT_EQ(sums.value(QStringLiteral("利润")), qRound64(c.profit * 10000));
    }
}

TEST(ProfitFilters, ADateBoxThatIsNotADateIsNamed) {
    Filters f;
    EXPECT_EQ(profit::InvalidDateBox(f), QString());
    f.dateFrom = QStringLiteral("2026-02-30");
    EXPECT_EQ(profit::InvalidDateBox(f), QStringLiteral("日期从"));
    f.dateFrom = QStringLiteral("2026-02-28");
    f.dateTo = QStringLiteral("明天");
    EXPECT_EQ(profit::InvalidDateBox(f), QStringLiteral("到"));
}

TEST_F(ProfitTest, PickListsHoldTheStoredValues) {
    const auto sorted = [this](profit::PickList list) {
        QStringList values = profit::PickListValues(t.db(), list);
        values.sort();
        return values;
    };
    EXPECT_EQ(sorted(profit::PickList::Customers),
              QStringList({QStringLiteral("华美"), QStringLiteral("远方")}));
    EXPECT_EQ(sorted(profit::PickList::Salesmen),
              QStringList({QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_TRUE(profit::PickListValues(t.db(), profit::PickList::States).contains(QStringLiteral("外发单")));
}
