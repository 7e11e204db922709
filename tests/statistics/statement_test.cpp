// The customer statement's rows, sums, drop-down lists and printed objects on a small firm.
#include <gtest/gtest.h>

#include <QSqlRecord>

#include "data/settings_record.h"
#include "statistics/statement.h"
#include "statistics/statement_fixture.h"

namespace {

using statement::Filters;

// Google Test builds a new fixture for each test, so every test starts from the unchanged firm
// even when another test inserts rows.
class StatementTest : public ::testing::Test {
protected:
    // Each row as "number/line id" in the statement's order (a note without lines: "N4/").
    QStringList keys(const Filters& f) {
        QStringList out;
        // A null id gives an empty part after the slash. Any other id is shown as the text the row
        // returns.
        for (const Row& r : firm.db().rows(statement::Query(firm.db().dialect(), f)))
            out << r.text(QStringLiteral("送货单号")) + QLatin1Char('/') +
                       (r.isNull(QStringLiteral("id")) ? QString() : r.text(QStringLiteral("id")));
        return out;
    }
    QList<Row> rows(const Filters& f) { return firm.db().rows(statement::Query(firm.db().dialect(), f)); }

    StatementFirm firm;
};

// exact true selects that one customer name. exact false matches any name containing the text, as
// the 华 case shows.
Filters customer(const char* name, bool exact) {
    Filters f;
    f.customer = QString::fromUtf8(name);
    f.customerExact = exact;
    return f;
}

// An empty string leaves that side of the date range open.
Filters dates(const char* from, const char* to) {
    Filters f;
    f.dateFrom = QString::fromUtf8(from);
    f.dateTo = QString::fromUtf8(to);
    return f;
}

// A pointer to member lets one helper set any QString filter, for example field(&Filters::product,
// "螺母").
Filters field(QString Filters::*member, const char* value) {
    Filters f;
    f.*member = QString::fromUtf8(value);
    return f;
}

} // namespace

// Sums arrive as integers in ten-thousandths. With no filter, 数量 is 10+5+4+7 delivered less 2+2+1
// returned, which is 21, and it is compared as 210000. 金额 is 50 less 11, which is 39.
TEST_F(StatementTest, FiltersPickTheRowsAndTheSumsFollowThem) {
    struct Case {
        const char* what;
        Filters filters;
        QStringList keys;
        double quantity, amount;
    };
    auto k = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* s : list)
            out << QString::fromUtf8(s);
        return out;
    };
    // Returns count negative. In both ends, N4 adds nothing and TH1's two lines give −2 −2 = −4
    // and −4 −4 = −8.
    const Case cases[] = {
        // Voided N3 never; unprinted N2 listed; N4 once without lines; the equal return lines twice.
        {"no filter", Filters(), k({"N1/1", "N1/2", "N2/1", "N4/", "N5/1", "TH1/0", "TH1/0", "TH2/0"}), 21,
         39},
        // A chosen customer is that one only, not every name containing it.
        {"chosen 华美", customer("华美", true), k({"N1/1", "N1/2", "N2/1", "TH1/0", "TH1/0"}), 15, 35},
        {"typed 华", customer("华", false), k({"N1/1", "N1/2", "N2/1", "N4/", "TH1/0", "TH1/0"}), 15, 35},
        {"returns only", customer("只退货客户", true), k({"TH2/0"}), -1, -3},
        // Either date box alone limits its side; the last day counts whole.
        {"from only", dates("2026/3/15", ""), k({"N2/1", "N5/1", "TH1/0", "TH1/0", "TH2/0"}), 6, 4},
        {"up to only", dates("", "2026-03-10"), k({"N1/1", "N1/2"}), 15, 35},
        {"both ends", dates("2026年3月10日", "2026.3.15"), k({"N4/", "TH1/0", "TH1/0"}), -4, -8},
        {"product", field(&Filters::product, "螺母"), k({"N1/2", "TH2/0"}), 4, 12},
        {"model", field(&Filters::model, "m3"), k({"N1/1", "N2/1", "TH1/0", "TH1/0"}), 10, 20},
        // Plate and salesman limit the deliveries; returns carry neither and stay.
        {"plate", field(&Filters::plate, "粤B"), k({"N5/1", "TH1/0", "TH1/0", "TH2/0"}), 2, -4},
        {"salesman", field(&Filters::salesman, "张"), k({"N1/1", "N1/2", "TH1/0", "TH1/0", "TH2/0"}), 10, 24},
        // A typed % is a character, not a wildcard.
        {"percent", customer("%", false), k({}), 0, 0},
    };
    // SCOPED_TRACE puts the case name on every failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keys(c.filters), c.keys);
        const QHash<QString, qint64> sums = statement::Sums(firm.db(), c.filters);
        EXPECT_EQ(sums.value(QStringLiteral("数量")), qRound64(c.quantity * 10000));
        EXPECT_EQ(sums.value(QStringLiteral("金额")), qRound64(c.amount * 10000));
    }
}

TEST_F(StatementTest, RowsCarryTheirColumnsInOrder) {
    const QList<Row> all = rows(Filters());
    ASSERT_EQ(all.size(), 8);
    QStringList names;
    for (int i = 0; i < all[0].record().count(); ++i)
        names << all[0].record().fieldName(i);
    EXPECT_EQ(names, statement::ResultColumns());

    const Row& delivered = all[0];
    EXPECT_EQ(delivered.text(QStringLiteral("客户名称")), QStringLiteral("华美"));
    EXPECT_EQ(delivered.text(QStringLiteral("送货车牌")), QStringLiteral("粤A1"));
    EXPECT_EQ(delivered.text(QStringLiteral("业务员")), QStringLiteral("张三"));
    EXPECT_EQ(delivered.text(QStringLiteral("状态")), QStringLiteral("已打印"));
    // startsWith accepts the date whether or not a time part follows it.
    EXPECT_TRUE(delivered.value(QStringLiteral("日期2")).toString().startsWith(QStringLiteral("2026-03-05")));
    EXPECT_DOUBLE_EQ(delivered.num(QStringLiteral("数量")), 10);
    EXPECT_TRUE(delivered.isNull(QStringLiteral("月份")));

    const Row& bare = all[3]; // N4: the note's columns, the line's empty
    EXPECT_EQ(bare.text(QStringLiteral("送货单号")), QStringLiteral("N4"));
    for (const char* c : {"名称", "规格型号", "数量", "金额", "商品编号", "单位"})
        EXPECT_TRUE(bare.isNull(QString::fromUtf8(c))) << c;

    const Row& back = all[5]; // TH1: negative, state 退货, no plate, salesman or order number
    EXPECT_EQ(back.text(QStringLiteral("状态")), QStringLiteral("退货"));
    EXPECT_EQ(back.text(QStringLiteral("客户名称")), QStringLiteral("华美"));
    EXPECT_EQ(back.text(QStringLiteral("名称")), QStringLiteral("螺丝"));
    EXPECT_EQ(back.text(QStringLiteral("规格型号")), QStringLiteral("M3"));
    EXPECT_EQ(back.text(QStringLiteral("单位")), QStringLiteral("个"));
    EXPECT_DOUBLE_EQ(back.num(QStringLiteral("数量")), -2);
    EXPECT_DOUBLE_EQ(back.num(QStringLiteral("售价")), 2);
    EXPECT_DOUBLE_EQ(back.num(QStringLiteral("金额")), -4);
    EXPECT_TRUE(back.value(QStringLiteral("日期2")).toString().startsWith(QStringLiteral("2026-03-15")));
    for (const char* c : {"送货车牌", "业务员", "订单号码", "产地", "类别", "散数", "税额", "备注", "货号"})
        EXPECT_TRUE(back.isNull(QString::fromUtf8(c))) << c;
}

// An empty or blank box is valid. A box that is not a full date is named by its label, and the
// from label here has a space: 日期 从.
TEST_F(StatementTest, DateBoxesThatAreNoDatesAreNamed) {
    struct Case {
        const char* from;
        const char* to;
        const char* bad;
    };
    // The last case shows that a blank from box does not hide a bad to box: 30 February fails.
    const Case cases[] = {
        {"", "", ""},
        {"2026/3/5", "", ""},
        {"2026年3月5日", "2026-03-31", ""},
        {"3月5日", "", "日期 从"},
        {"", "2026-13-01", "到"},
        {"  ", "2026/2/30", "到"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statement::InvalidDateBox(dates(c.from, c.to)), QString::fromUtf8(c.bad)) << c.from << c.to;
}

// A name counts as known if it equals a stored name on a customer record, a note or a return bill.
// A part such as 华 and the empty name do not. Resolved turns that answer into customerExact.
TEST_F(StatementTest, ACustomerIsKnownByCustomersNotesAndReturns) {
    struct Case {
        const char* name;
        bool known;
    };
    const Case cases[] = {{"华美", true},         {"华美五金", true}, {"只退货客户", true},
                          {"只在客户资料", true}, {"华", false},      {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(statement::NamesCustomer(firm.db(), QString::fromUtf8(c.name)), c.known) << c.name;
        Filters f;
        f.customer = QString::fromUtf8(c.name);
        EXPECT_EQ(statement::Resolved(firm.db(), f).customerExact, c.known) << c.name;
    }
}

TEST_F(StatementTest, DropDownListsAreDistinctSortedAndWithoutEmpties) {
    Db& db = firm.db();
    // This line has an empty name and a NULL model. Products stays at three names and models at
    // M3, M4 and φ5, so neither empty value is listed.
    db.exec(QStringLiteral("INSERT INTO shdsp (送货单号, id, 名称, 规格型号) VALUES ('N4', 9, '', NULL)"));
    using statement::PickList;
    // The customer list omits 只退货客户 and 只在客户资料, which appear only on a return bill or a customer
    // record.
    EXPECT_EQ(statement::PickListValues(db, PickList::Customers),
              (QStringList{QStringLiteral("华美"), QStringLiteral("华美五金"), QStringLiteral("远方")}));
    EXPECT_EQ(statement::PickListValues(db, PickList::Plates),
              (QStringList{QStringLiteral("粤A1"), QStringLiteral("粤B2")}));
    EXPECT_EQ(statement::PickListValues(db, PickList::Salesmen),
              (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    const QStringList products = statement::PickListValues(db, PickList::Products);
    EXPECT_EQ(products.size(), 3);
    for (const char* p : {"螺丝", "螺母", "垫片"})
        EXPECT_TRUE(products.contains(QString::fromUtf8(p))) << p;
    EXPECT_EQ(statement::PickListValues(db, PickList::Models).size(), 3);
}

TEST_F(StatementTest, PrintedObjectsNameTheSellerThePeriodAndWhatWasMatched) {
    Db& db = firm.db();
    // Seller fields are set before SettingsRecord::load so the company objects have known values.
    db.exec(
        QStringLiteral("UPDATE 销货单位 SET 中文名称 = '宏达五金', 公司地址 = '东莞', 公司电话 = '0769-1', "
                       "公司传真 = '0769-2'"));
    SettingsRecord seller;
    seller.load(db);
    // This default tells an object missing from the map apart from one that is present but empty.
    const QString none = QStringLiteral("<kept>");
    struct Case {
        const char* what;
        Filters filters;
        const char* kfmc;
        const char* dh; // an object left out of the map would read "<kept>"
        const char* cz;
        const char* dz;
        const char* yf;
    };
    Filters period = customer("华美", true);
    period.dateFrom = QStringLiteral("2026/3/1");
    period.dateTo = QStringLiteral("2026/3/31");
    // A typed part lists every matching name joined by 、. A typed name that matches nothing prints
    // as typed. Phone, fax and address stay empty unless one customer is chosen.
    const Case cases[] = {
        {"no customer", dates("", ""), "", "", "", "", ""},
        // A fax not set prints empty, never the template's placeholder.
        {"chosen", period, "华美", "0755-1234", "", "深圳南山", "日期从: 2026/3/1 到: 2026/3/31"},
        {"typed part", customer("华", false), "华美、华美五金", "", "", "", ""},
        {"typed, one match", customer("远", false), "远方", "", "", "", ""},
        {"nothing matched", customer("无此人", false), "无此人", "", "", "", ""},
        {"from only", dates("2026/3/1", ""), "", "", "", "", "日期从: 2026/3/1"},
        {"up to only", dates("", "2026/3/31"), "", "", "", "", "日期到: 2026/3/31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QHash<QString, QString> o = statement::PrintObjects(db, seller, c.filters);
        EXPECT_EQ(o.value(QStringLiteral("gsmc")), QStringLiteral("宏达五金"));
        EXPECT_EQ(o.value(QStringLiteral("gsdz")), QStringLiteral("地址:东莞"));
        EXPECT_EQ(o.value(QStringLiteral("gsdh")), QStringLiteral("电话:0769-1  传真:0769-2"));
        EXPECT_EQ(o.value(QStringLiteral("yf")), QString::fromUtf8(c.yf));
        EXPECT_EQ(o.value(QStringLiteral("kfmc")), QString::fromUtf8(c.kfmc));
        // Reading with the <kept> default makes a missing dh, cz or dz key fail against the
        // expected empty string.
        const std::pair<const char*, const char*> details[] = {{"dh", c.dh}, {"cz", c.cz}, {"dz", c.dz}};
        for (const auto& [object, expected] : details)
            EXPECT_EQ(o.value(QString::fromLatin1(object), none), QString::fromUtf8(expected)) << object;
    }
}
