/*
 * Tests the customer master data against a temporary database: loading the parent/child tree from
 * the cust table, and adding, renaming, moving out, deleting and reparenting customers. They also
 * cover the quick search and the list, finder and chooser searches, tying working-list rows to a
 * psid, and the column-length checks. Each fixture test gets its own TempDb, and most seed it
 * through SmallTree. In that tree 华东 holds 上海甲 (with branch 上海甲分店) and 杭州乙, and 华北 holds 北京丙. The
 * checks read the tables back directly, so they pin down the stored rows and not just the return
 * values.
 */
#include <gtest/gtest.h>

#include "customer_fixture.h"
#include "masterdata/customer_list.h"
#include "masterdata/customer_lookup.h"
#include "masterdata/customer_tree.h"
#include "masterdata/pinyin.h"

using namespace custtest;

namespace {

// Maps node indexes to their names in the same order, so whole sequences can be compared and
// printed on failure.
QStringList namesOf(const CustomerTree& t, const QList<int>& indexes) {
    QStringList out;
    for (int i : indexes)
        out << t.node(i).name;
    return out;
}

// Inserts a delivery-note row naming the customer; every call uses the same note number, so only
// the customer name matters to the tests.
void addNote(Db& db, const QString& customer) {
    db.exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES (:no, :mc)"),
            {{QStringLiteral("no"), QStringLiteral("20260001")}, {QStringLiteral("mc"), customer}});
}

// Returns the psid it was given, so a case's arrange lambda can set the debt and name its victim
// in one expression.
qint64 withDebt(Db& db, qint64 psid, double debt) {
    db.exec(QStringLiteral("UPDATE cust SET 上欠金额 = :q WHERE psid = :id"),
            {{QStringLiteral("q"), debt}, {QStringLiteral("id"), psid}});
    return psid;
}

class CustomerTreeTest : public ::testing::Test {
protected:
    Db& db() { return temp.db(); }
    // Reads the stored name by psid; with no such row the scalar is null and an empty string comes
    // back.
    QString nameOf(qint64 psid) {
        return db()
            .scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :id"),
                    {{QStringLiteral("id"), psid}})
            .toString();
    }
    TempDb temp;
};

} // namespace

// With no rows, deepestFirst signals "nothing" with -1 instead of a valid index.
TEST_F(CustomerTreeTest, EmptyTableGivesAnEmptyTreeWithNothingToSelect) {
    const CustomerTree t = CustomerTree::load(db());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.deepestFirst(), -1);
    EXPECT_TRUE(t.inTreeOrder().isEmpty());
}

// Roots and children must keep insertion order, and inTreeOrder is depth-first with each parent
// before its children.
TEST_F(CustomerTreeTest, BuildKeepsRowOrderPerParentAndEveryDepth) {
    const SmallTree s(db());
    const CustomerTree t = CustomerTree::load(db());
    EXPECT_EQ(namesOf(t, t.roots()), (QStringList{QStringLiteral("华东"), QStringLiteral("华北")}));
    EXPECT_EQ(namesOf(t, t.inTreeOrder()),
              (QStringList{QStringLiteral("华东"), QStringLiteral("上海甲"), QStringLiteral("上海甲分店"),
                           QStringLiteral("杭州乙"), QStringLiteral("华北"), QStringLiteral("北京丙")}));
    ASSERT_GE(t.deepestFirst(), 0);
    // The branch is the only node two levels down, so deepestFirst must point at it.
    EXPECT_EQ(t.node(t.deepestFirst()).psid, s.branch);
}

TEST_F(CustomerTreeTest, RowsWithoutFatherAreTopLevelAndRowsOutsideTheTreeAreLeftOut) {
    // Written without fatherid (customer window, import): the default puts it at the top.
    db().exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('无上级')"));
    // A null read as 0 as well.
    db().exec(QStringLiteral("INSERT INTO cust (客户名称, fatherid) VALUES ('空上级', NULL)"));
    // Father 9999 matches no row, so this customer has no path to the top and must not appear.
    addCustomer(db(), QStringLiteral("孤儿"), 9999);
    const qint64 a = addCustomer(db(), QStringLiteral("环甲"));
    const qint64 b = addCustomer(db(), QStringLiteral("环乙"), a);
    // After this, a and b name each other as father, forming a cycle that never reaches a root.
    db().exec(QStringLiteral("UPDATE cust SET fatherid = :b WHERE psid = :a"),
              {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}});
    const qint64 self = addCustomer(db(), QStringLiteral("自己"));
    // A row that is its own father is a one-node cycle and is left out as well.
    db().exec(QStringLiteral("UPDATE cust SET fatherid = psid WHERE psid = :id"),
              {{QStringLiteral("id"), self}});

    const CustomerTree t = CustomerTree::load(db());
    EXPECT_EQ(namesOf(t, t.inTreeOrder()), (QStringList{QStringLiteral("无上级"), QStringLiteral("空上级")}));
}

TEST_F(CustomerTreeTest, AddCustomerWritesTheDialogFieldsUnderItsParent) {
    const SmallTree s(db());
    NewCustomer c;
    c.code = QStringLiteral("K01");
    // The quotes and the semicolon must round-trip unchanged into 客户名称.
    c.name = QStringLiteral("O'Neil \"批发\"; DROP TABLE cust");
    c.address = QStringLiteral("南京路1号");
    c.contact = QStringLiteral("王五");
    c.phone = QStringLiteral("021-1234");
    c.mobile = QStringLiteral("13800000000");
    c.remark = QStringLiteral("月结");
    c.noPrices = true;
    const qint64 psid = AddCustomer(db(), s.huadong, c);
    // The new row must get a psid above s.beijing's.
    ASSERT_GT(psid, s.beijing);
    const Row r =
        db().first(QStringLiteral("SELECT * FROM cust WHERE psid = :id"), {{QStringLiteral("id"), psid}});
    EXPECT_EQ(r.integer(QStringLiteral("fatherid")), s.huadong);
    EXPECT_EQ(r.text(QStringLiteral("客户名称")), c.name);
    EXPECT_EQ(r.text(QStringLiteral("客户编号")), c.code);
    EXPECT_EQ(r.text(QStringLiteral("送货地址")), c.address);
    EXPECT_EQ(r.text(QStringLiteral("联系人")), c.contact);
    EXPECT_EQ(r.text(QStringLiteral("联系电话")), c.phone);
    EXPECT_EQ(r.text(QStringLiteral("手机")), c.mobile);
    EXPECT_EQ(r.text(QStringLiteral("备注")), c.remark);
    EXPECT_TRUE(r.boolean(QStringLiteral("是否打印单价")));
    EXPECT_FALSE(r.boolean(QStringLiteral("选择")));
    // Found by its pinyin at once, like a customer saved in the customer window.
    EXPECT_EQ(r.text(QStringLiteral("拼音")), PinyinCode(c.name));
    // The new customer is the last child of its parent.
    const CustomerTree t = CustomerTree::load(db());
    const QList<int> order = t.inTreeOrder();
    // In tree order the new row follows 华东, 上海甲, 上海甲分店 and 杭州乙, so it sits at index 4, just before
    // 华北.
    EXPECT_EQ(t.node(order.at(4)).psid, psid) << namesOf(t, order).join(u',').toStdString();
}

TEST_F(CustomerTreeTest, RenameCarriesTheWorkingListOnlyAndTiesRowsWithoutPsid) {
    const SmallTree s(db());
    // A second customer of the same name, elsewhere in the tree.
    const qint64 twin = addCustomer(db(), QStringLiteral("上海甲"), s.huabei);
    // Working lines A to E cover every way a row can refer to the customer: its own psid, a null
    // psid, psid 0, the twin's psid, and another name.
    addWorkingLine(db(), QStringLiteral("上海甲"), s.shanghai, QStringLiteral("A"));
    addWorkingLine(db(), QStringLiteral("上海甲"), QVariant(), QStringLiteral("B")); // written without psid
    addWorkingLine(db(), QStringLiteral("上海甲"), 0, QStringLiteral("C"));
    addWorkingLine(db(), QStringLiteral("上海甲"), twin, QStringLiteral("D"));
    addWorkingLine(db(), QStringLiteral("杭州乙"), QVariant(), QStringLiteral("E"));
    addPrice(db(), QStringLiteral("上海甲"), QStringLiteral("A"));
    db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES ('20260001', '上海甲')"));

    // All pinyin is set to one known value first, so the test can see that only the renamed row
    // gets a new one.
    db().exec(QStringLiteral("UPDATE cust SET 拼音 = 'shj'"));

    RenameCustomer(db(), s.shanghai, QStringLiteral("上海甲贸易"));

    EXPECT_EQ(nameOf(s.shanghai), QStringLiteral("上海甲贸易"));
    EXPECT_EQ(nameOf(twin), QStringLiteral("上海甲"));
    // The pinyin follows the new name, so the quick search finds it by that.
    EXPECT_EQ(QuickSearchCustomer(db(), QStringLiteral("shjmy")).psid, s.shanghai);
    // The twin shares the old name but is not renamed, so its pinyin stays as set above.
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT 拼音 FROM cust WHERE psid = :id"), {{QStringLiteral("id"), twin}})
            .toString(),
        QStringLiteral("shj"));
    struct Line {
        const char* code;
        const char* name;
        qint64 psid;
    };
    // A, B and C end up with the new name and the renamed row's psid; D keeps the twin. E's null
    // psid reads back as 0 and its name is untouched.
    const Line expected[] = {
        {"A", "上海甲贸易", s.shanghai},
        {"B", "上海甲贸易", s.shanghai},
        {"C", "上海甲贸易", s.shanghai},
        {"D", "上海甲", twin},
        {"E", "杭州乙", 0},
    };
    for (const Line& l : expected) {
        const Row r = db().first(QStringLiteral("SELECT 客户名称, psid FROM cust_sp WHERE 商品编号 = :bh"),
                                 {{QStringLiteral("bh"), QString::fromUtf8(l.code)}});
        EXPECT_EQ(r.text(QStringLiteral("客户名称")), QString::fromUtf8(l.name)) << l.code;
        EXPECT_EQ(r.integer(QStringLiteral("psid")), l.psid) << l.code;
    }
    // Price rows and delivery notes keep the old name; the rename carries only the working list.
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户名称 = '上海甲'")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM shd WHERE 客户名称 = '上海甲'")), 1);
}

TEST_F(CustomerTreeTest, MoveOutMovesOnlyTheCustomerItself) {
    const SmallTree s(db());
    // Same name, and a name containing it: neither goes along.
    const qint64 twin = addCustomer(db(), QStringLiteral("上海甲"), s.huabei);
    // A name that merely contains 上海甲 must not be matched as if by substring.
    const qint64 longer = addCustomer(db(), QStringLiteral("大上海甲乙"), s.hangzhou);

    MoveCustomerOut(db(), s.shanghai);

    // Moving out sets fatherid to 0, which makes the customer a top-level row.
    EXPECT_EQ(fatherOf(db(), s.shanghai), 0);
    EXPECT_EQ(fatherOf(db(), s.branch), s.shanghai); // its subtree goes with it
    EXPECT_EQ(fatherOf(db(), twin), s.huabei);
    EXPECT_EQ(fatherOf(db(), longer), s.hangzhou);
}

TEST_F(CustomerTreeTest, DeleteRefusesSubCustomersWorkingListsNotesAndDebtsAndKeepsSharedPrices) {
    struct Case {
        const char* what;
        std::function<qint64(Db&, const SmallTree&)> arrange; // returns the customer to delete
        DeleteOutcome outcome;
        qint64 pricesLeft; // of the customer's name
    };
    // Each case names one condition. Refusals leave the row and its price rows in place, and a
    // successful delete removes the name's prices only when no other customer still uses the name.
    const Case cases[] = {
        {"sub-customers", [](Db&, const SmallTree& s) { return s.shanghai; }, DeleteOutcome::HasSubCustomers,
         1},
        {"working list by psid",
         [](Db& db, const SmallTree& s) {
             addWorkingLine(db, QStringLiteral("杭州乙"), s.hangzhou, QStringLiteral("X"));
             return s.hangzhou;
         },
         DeleteOutcome::HasWorkingList, 1},
        {"working list without psid",
         [](Db& db, const SmallTree& s) {
             addWorkingLine(db, QStringLiteral("杭州乙"), QVariant(), QStringLiteral("X"));
             return s.hangzhou;
         },
         DeleteOutcome::HasWorkingList, 1},
        {"plain", [](Db&, const SmallTree& s) { return s.hangzhou; }, DeleteOutcome::Deleted, 0},
        {"name shared with another customer",
         [](Db& db, const SmallTree& s) {
             addCustomer(db, QStringLiteral("杭州乙"), s.huabei);
             return s.hangzhou;
         },
         DeleteOutcome::Deleted, 1},
        {"stored notes",
         [](Db& db, const SmallTree& s) {
             addNote(db, QStringLiteral("杭州乙"));
             return s.hangzhou;
         },
         DeleteOutcome::HasNotes, 1},
        {"notes of a name that only contains it",
         [](Db& db, const SmallTree& s) {
             addNote(db, QStringLiteral("杭州乙分店"));
             return s.hangzhou;
         },
         DeleteOutcome::Deleted, 0},
        {"notes stay with another customer of the name",
         [](Db& db, const SmallTree& s) {
             addNote(db, QStringLiteral("杭州乙"));
             addCustomer(db, QStringLiteral("杭州乙"), s.huabei);
             return s.hangzhou;
         },
         DeleteOutcome::Deleted, 1},
        {"debt", [](Db& db, const SmallTree& s) { return withDebt(db, s.hangzhou, 120.5); },
         DeleteOutcome::HasDebt, 1},
        {"money paid in advance", [](Db& db, const SmallTree& s) { return withDebt(db, s.hangzhou, -0.01); },
         DeleteOutcome::HasDebt, 1},
        {"debt of a customer whose name is shared",
         [](Db& db, const SmallTree& s) {
             addCustomer(db, QStringLiteral("杭州乙"), s.huabei);
             return withDebt(db, s.hangzhou, 3);
         },
         DeleteOutcome::HasDebt, 1},
        {"debt settled to a rounding rest",
         [](Db& db, const SmallTree& s) { return withDebt(db, s.hangzhou, 0.1 + 0.2 - 0.3); },
         DeleteOutcome::Deleted, 0},
        {"gone already", [](Db&, const SmallTree&) { return qint64(4242); }, DeleteOutcome::Missing, 1},
    };
    for (const Case& c : cases) {
        // Every case builds its own database, so the rows one case adds cannot change another's
        // outcome.
        TempDb fresh;
        Db& db = fresh.db();
        const SmallTree s(db);
        addPrice(db, QStringLiteral("上海甲"), QStringLiteral("P1"));
        addPrice(db, QStringLiteral("杭州乙"), QStringLiteral("P1"));
        addPrice(db, QStringLiteral("北京丙"), QStringLiteral("P1"));
        const qint64 victim = c.arrange(db, s);
        const QString name = db.scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :id"),
                                       {{QStringLiteral("id"), victim}})
                                 .toString();
        const qint64 rowsBefore = count(db, QStringLiteral("SELECT COUNT(*) FROM cust"));
        const qint64 notesBefore = count(db, QStringLiteral("SELECT COUNT(*) FROM shd"));

        EXPECT_EQ(DeleteCustomer(db, victim), c.outcome) << c.what;

        const bool deleted = c.outcome == DeleteOutcome::Deleted;
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM cust")), rowsBefore - (deleted ? 1 : 0))
            << c.what;
        // For the missing psid the name reads back empty, so there is no name whose prices could
        // be counted.
        if (!name.isEmpty()) {
            EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户名称 = :mc"),
                            {{QStringLiteral("mc"), name}}),
                      c.pricesLeft)
                << c.what;
        }
        // Another customer's price row must survive every case, including successful deletes.
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户名称 = '北京丙'")), 1)
            << c.what;
        // Delivery notes are never removed by a delete, whatever the outcome.
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM shd")), notesBefore) << c.what;
    }
}

TEST(CustomerDelete, RefusalTexts) {
    // Each refusal maps to a fixed message; Deleted maps to an empty text, meaning nothing to
    // show.
    EXPECT_EQ(deleteRefusalText(DeleteOutcome::HasSubCustomers),
              QStringLiteral("该客户下有下级客户,不能删除该客户"));
    EXPECT_EQ(deleteRefusalText(DeleteOutcome::HasWorkingList),
              QStringLiteral("该客户下有商品资料,不能删除该客户"));
    EXPECT_EQ(deleteRefusalText(DeleteOutcome::HasNotes),
              QStringLiteral("该客户已有送货单记录,不能删除该客户"));
    EXPECT_EQ(deleteRefusalText(DeleteOutcome::HasDebt),
              QStringLiteral("该客户的上欠金额不为0,不能删除该客户"));
    EXPECT_TRUE(deleteRefusalText(DeleteOutcome::Deleted).isEmpty());
}

TEST_F(CustomerTreeTest, ReparentRefusesCyclesAndActsOnTheRowsOwnPsid) {
    const SmallTree s(db());
    struct Case {
        const char* what;
        qint64 moved, target;
        MoveOutcome outcome;
    };
    // Both a missing target and a missing moved row give Missing.
    const Case refused[] = {
        {"onto itself", s.huadong, s.huadong, MoveOutcome::OntoItself},
        {"onto its child", s.huadong, s.shanghai, MoveOutcome::OntoDescendant},
        {"onto its grandchild", s.huadong, s.branch, MoveOutcome::OntoDescendant},
        {"onto a missing row", s.hangzhou, 4242, MoveOutcome::Missing},
        {"a missing row", 4242, s.hangzhou, MoveOutcome::Missing},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(ReparentCustomer(db(), c.moved, c.target), c.outcome) << c.what;
        // After every refused move, the two fathers checked here must still hold, so a refusal
        // changes nothing.
        EXPECT_EQ(fatherOf(db(), s.huadong), 0) << c.what;
        EXPECT_EQ(fatherOf(db(), s.hangzhou), s.huadong) << c.what;
    }

    // Two customers of one name on each side: only the dragged row moves, under the target row.
    const qint64 twinOfBeijing = addCustomer(db(), QStringLiteral("北京丙"));
    const qint64 twinOfHangzhou = addCustomer(db(), QStringLiteral("杭州乙"));
    // The twins have the same names as s.beijing and s.hangzhou, so a move keyed on names would be
    // caught by the checks below.
    EXPECT_EQ(ReparentCustomer(db(), twinOfBeijing, s.hangzhou), MoveOutcome::Moved);
    EXPECT_EQ(fatherOf(db(), twinOfBeijing), s.hangzhou);
    EXPECT_EQ(fatherOf(db(), s.beijing), s.huabei);
    EXPECT_EQ(fatherOf(db(), twinOfHangzhou), 0);

    // A group moves under another group's leaf; its subtree follows.
    EXPECT_EQ(ReparentCustomer(db(), s.huabei, s.branch), MoveOutcome::Moved);
    EXPECT_EQ(fatherOf(db(), s.huabei), s.branch);
    EXPECT_EQ(fatherOf(db(), s.beijing), s.huabei);
    // ... and now the old top can no longer go under what hangs below it.
    EXPECT_EQ(ReparentCustomer(db(), s.shanghai, s.beijing), MoveOutcome::OntoDescendant);
}

TEST_F(CustomerTreeTest, QuickSearchFindsByEveryColumnAndNothingForNoMatch) {
    const SmallTree s(db());
    // The extra arguments fill one more column with the given text, so each case below can match
    // through a single column.
    const qint64 coded =
        addCustomer(db(), QStringLiteral("南京丁"), 0, QStringLiteral("客户编号"), QStringLiteral("NJ-007"));
    const qint64 pinyin =
        addCustomer(db(), QStringLiteral("广州戊"), 0, QStringLiteral("拼音"), QStringLiteral("gzw"));
    NewCustomer fresh;
    fresh.name = QStringLiteral("苏州己");
    // This customer gets no pinyin from the test; the "szj" case depends on AddCustomer filling it
    // in.
    const qint64 fromTree = AddCustomer(db(), 0, fresh);
    struct Case {
        const char* text;
        qint64 psid; // 0: nothing found
    };
    // "上海" matches both 上海甲 and 上海甲分店, and the expected hit is 上海甲. A lone quote, blanks only and
    // the empty string must find nothing.
    const Case cases[] = {
        {"nj-0", coded},          // code, letter case ignored
        {"杭州乙", s.hangzhou},   // name
        {"西湖", s.hangzhou},     // address
        {"5555", s.shanghai},     // telephone
        {"0001111", s.beijing},   // mobile
        {"GZW", pinyin},          // pinyin code
        {"  北京丙 ", s.beijing}, // trimmed
        {"上海", s.shanghai},     // the first row found
        {"szj", fromTree},        // pinyin filled by the tree as well
        {"无此客户", 0},          {"'", 0}, {"   ", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        const CustomerHit hit = QuickSearchCustomer(db(), QString::fromUtf8(c.text));
        EXPECT_EQ(hit.psid, c.psid) << c.text;
        // found() has to agree with a non-zero psid, and a hit's name must match the stored row.
        EXPECT_EQ(hit.found(), c.psid != 0) << c.text;
        if (c.psid) {
            EXPECT_EQ(hit.name, nameOf(c.psid)) << c.text;
        }
    }
}

// A % or _ in a search is a character the customer's text must hold, in every customer search.
TEST_F(CustomerTreeTest, SearchTextsHoldingLikeWildcardsFindThoseCharacters) {
    // The names are chosen so that a wildcard reading would over-match: "10%" would also catch
    // 100号, and "a_b" would catch axb五金. "!" is checked as a plain character too.
    for (const char* name : {"10%折扣", "100号", "a_b五金", "axb五金", "叹号!店"})
        addCustomer(db(), QString::fromUtf8(name));
    const auto names = [&](const Statement& s) {
        QStringList out;
        for (const Row& r : db().rows(s))
            out << r.text(QStringLiteral("客户名称"));
        out.sort();
        return out;
    };
    struct Case {
        const char* typed;
        QStringList found; // sorted
    };
    const Case cases[] = {
        {"10%", {QStringLiteral("10%折扣")}},
        {"a_b", {QStringLiteral("a_b五金")}},
        {"_", {QStringLiteral("a_b五金")}},
        {"!", {QStringLiteral("叹号!店")}},
        {"10", {QStringLiteral("10%折扣"), QStringLiteral("100号")}},
        {"%_", {}},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        // The list, the finder, the chooser and the quick search must all give the same literal
        // matching.
        EXPECT_EQ(names(CustomerListStatement(db().dialect(), typed)), c.found) << c.typed;
        EXPECT_EQ(names(CustomerFinderSearch(db(), typed)), c.found) << c.typed;
        EXPECT_EQ(names(CustomerChooserStatement(db().dialect(), typed)), c.found) << c.typed;
        const CustomerHit hit = QuickSearchCustomer(db(), typed);
        EXPECT_EQ(hit.found(), !c.found.isEmpty()) << c.typed;
        if (hit.found()) {
            EXPECT_TRUE(c.found.contains(hit.name)) << c.typed;
        }
    }
}

TEST_F(CustomerTreeTest, WorkingListRowsGetTheirCustomersPsid) {
    const SmallTree s(db());
    const qint64 twin = addCustomer(db(), QStringLiteral("杭州乙"));
    // With two rows named 杭州乙, the lookup gives the first; an unknown name gives 0.
    EXPECT_EQ(psidOfCustomer(db(), QStringLiteral("杭州乙")), s.hangzhou); // the first row of the name
    EXPECT_EQ(psidOfCustomer(db(), QStringLiteral("无此客户")), 0);

    addWorkingLine(db(), QStringLiteral("杭州乙"), QVariant(), QStringLiteral("A"));
    addWorkingLine(db(), QStringLiteral("杭州乙"), twin, QStringLiteral("B"));
    addWorkingLine(db(), QStringLiteral("北京丙"), QVariant(), QStringLiteral("C"));
    // Only A is tied: B already carries the twin's psid and C has another name. The return value
    // counts the rows changed.
    EXPECT_EQ(tieWorkingListRows(db(), s.hangzhou, QStringLiteral("杭州乙")), 1);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT psid FROM cust_sp WHERE 商品编号 = 'A'")), s.hangzhou);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT psid FROM cust_sp WHERE 商品编号 = 'B'")), twin);
    // A line of another name keeps a null psid; it is not set to 0.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT psid FROM cust_sp WHERE 商品编号 = 'C'")).isNull());
}

TEST_F(CustomerTreeTest, NamesAndFieldsLongerThanTheirColumnsAreRefusedNeverCut) {
    const QString fits(250, QChar(0x5E7F)); // 250 characters of 广: 500 GBK bytes, still fits
    const QString tooLong = fits + QStringLiteral("x");
    // Input is trimmed before the length is counted. A run of 300 leading spaces therefore does
    // not push "x" over the limit.
    EXPECT_EQ(CustomerNameFromInput(QStringLiteral("  ") + fits + QStringLiteral(" ")), fits);
    EXPECT_EQ(CustomerNameFromInput(QString(300, QLatin1Char(' ')) + QStringLiteral("x")),
              QStringLiteral("x"));

    struct Case {
        const char* column;
        int length;
        QString refusal; // empty: accepted
    };
    // The refusal text gives the column, its limit and the current length. Lengths within the
    // limit, and the non-text 上欠金额 at any length, give an empty text.
    const Case cases[] = {
        {"客户名称", 250, {}},
        {"客户名称", 251, QStringLiteral("客户名称不能超过250个字符（现有251个），请改短一些。")},
        {"客户编号", 50, {}},
        {"客户编号", 51, QStringLiteral("客户编号不能超过50个字符（现有51个），请改短一些。")},
        {"联系电话", 201, QStringLiteral("联系电话不能超过200个字符（现有201个），请改短一些。")},
        {"上欠金额", 400, {}}, // not a text column
    };
    for (const Case& c : cases) {
        const QString column = QString::fromUtf8(c.column);
        EXPECT_EQ(CustomerTextRefusal(column, QString(c.length, QChar(0x5E7F))), c.refusal)
            << c.column << " " << c.length;
    }

    NewCustomer accepted;
    accepted.name = fits;
    const qint64 psid = AddCustomer(db(), 0, accepted);
    EXPECT_EQ(nameOf(psid), fits);

    NewCustomer refused;
    refused.name = QStringLiteral("新客户");
    refused.mobile = QString(51, QLatin1Char('1'));
    QString column;
    // CheckNewCustomer returns the first refusal and reports the offending column through the out
    // parameter, here the mobile at 51 characters.
    EXPECT_EQ(CheckNewCustomer(refused, &column),
              QStringLiteral("手机不能超过50个字符（现有51个），请改短一些。"));
    EXPECT_EQ(column, QStringLiteral("手机"));
    // Adding a refused customer and renaming to a name one character too long both throw DbError.
    // The count and name checks after them show neither wrote anything.
    EXPECT_THROW(AddCustomer(db(), 0, refused), DbError);
    EXPECT_THROW(RenameCustomer(db(), psid, tooLong), DbError);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust")), 1);
    EXPECT_EQ(nameOf(psid), fits);
}
