#include <gtest/gtest.h>

#include <cmath>

#include "data/db.h"
#include "data/settings_record.h"
#include "delivery/save_note.h"
#include "platform/clock.h"
#include "printing/delivery_effects.h"
#include "printing/note_printing.h"
#include "support/temp_db.h"

namespace {

TEST(LineQuantityTest, QuantityAndLoosePieces) {
    const QVariant none;
    struct Case {
        QVariant quantity, loose, unit;
        std::optional<double> q;
    } cases[] = {
        {3.0, 5.0, 10.0, 3.5}, // both, with a unit quantity
        {3.0, 5.0, none, 3.0}, // loose pieces without unit quantity count as none
        {3.0, none, 10.0, 3.0},
        {none, 5.0, 10.0, 0.5},
        {none, 5.0, none, 0.0}, // a line that moves nothing but is not empty
        {none, none, 10.0, std::nullopt},
        {none, 1.0, 8.0, 0.12},   // 0.125 rounds to the even neighbour
        {none, 3.0, 8.0, 0.38},   // 0.375 rounds to the even neighbour
        {2.0, 5.0, 0.0, 2.0},     // a unit quantity of 0 cannot divide
        {-2.0, none, none, -2.0}, // a return line moves back
    };
    for (const Case& c : cases) {
        const std::optional<double> q = LineQuantity(c.quantity, c.loose, c.unit);
        ASSERT_EQ(q.has_value(), c.q.has_value())
            << c.quantity.toString().toStdString() << " " << c.loose.toString().toStdString();
        if (q) {
            EXPECT_NEAR(*q, *c.q, 1e-9)
                << c.quantity.toString().toStdString() << " " << c.loose.toString().toStdString();
        }
    }
}

// A customer with three working lines: goods A with loose pieces taken from an order, goods B
// made of a material (bill of materials) taken from a goods purchase, and an empty line.
class PrintCommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Db& db = t.db();
        db.exec(QStringLiteral(
                    "UPDATE 销货单位 SET 有数量 = :t, 是否追加 = :f, 是否删除 = :f, 是否生成单号 = :f"),
                {{QStringLiteral("t"), true}, {QStringLiteral("f"), false}});
        db.exec(QStringLiteral("UPDATE djno SET 送货单号 = 7, 送货单日期 = '202603'"));
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('甲公司', 100)"));
        psid = db.scalar(QStringLiteral("SELECT psid FROM cust")).toLongLong();
        db.exec(QStringLiteral(
            "INSERT INTO cp (商品编号, 名称, 库存) VALUES ('A', '螺丝', 100), ('B', '支架', NULL)"));
        db.exec(QStringLiteral(
            "INSERT INTO sp (商品编号, 名称, 库存) VALUES ('M1', '钢板', 50), ('M2', '油漆', 9)"));
        db.exec(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES ('B', '支架')"));
        const qint64 bom = db.scalar(QStringLiteral("SELECT idn FROM pfm")).toLongLong();
        db.exec(QStringLiteral("INSERT INTO pfd (idn, 原料编号, 数量) VALUES (:i, 'M1', 2), (:i, 'M2', 0.5)"),
                {{QStringLiteral("i"), bom}});
        db.exec(QStringLiteral("INSERT INTO xdd (订单号, 产品编号, 数量, 送货数量) VALUES ('D1', 'A', 10, "
                               "1), ('D1', 'B', 10, 0)"));
        db.exec(QStringLiteral("INSERT INTO cid (单据编号, 商品编号, 数量) VALUES ('R1', 'B', 20)"));
        // A material receipt that happens to carry the same number must not be credited.
        db.exec(QStringLiteral("INSERT INTO cgind (订单号, 产品编号, 数量) VALUES ('R1', 'B', 30)"));
        db.exec(QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 散数, 单位数量, "
                               "售价, 金额, 订单号)"
                               " VALUES ('甲公司', :p, 'A', '螺丝', 3, 5, 10, 2, 6, 'D1')"),
                {{QStringLiteral("p"), psid}});
        db.exec(
            QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 售价, 金额, 入库单号)"
                           " VALUES ('甲公司', :p, 'B', '支架', 4, 10, 40, 'R1')"),
            {{QStringLiteral("p"), psid}});
        db.exec(
            QStringLiteral(
                "INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称) VALUES ('甲公司', :p, 'A', '螺丝')"),
            {{QStringLiteral("p"), psid}});
        settings.load(db);
    }
    void TearDown() override { Clock::clearFixed(); }

    NoteInput input() const {
        NoteInput in;
        in.shownNumber = QStringLiteral("2026030007");
        in.customerName = QStringLiteral("甲公司");
        in.date = QDate(2026, 3, 5);
        in.dateText = QStringLiteral("2026年03月05日");
        in.previousDebt = QStringLiteral("100");
        in.delivered = QStringLiteral("46");
        in.userName = QStringLiteral("Admin");
        return in;
    }
    double num(const char* sql) { return t.db().scalar(QString::fromUtf8(sql)).toDouble(); }
    QString text(const char* sql) { return t.db().scalar(QString::fromUtf8(sql)).toString(); }

    // Everything a print may touch, to compare before and after.
    QString snapshot() {
        QStringList out;
        for (const char* sql :
             {"SELECT group_concat(商品编号 || ':' || COALESCE(库存, 'null'), ',') FROM cp",
              "SELECT group_concat(商品编号 || ':' || COALESCE(库存, 'null'), ',') FROM sp",
              "SELECT group_concat(COALESCE(送货数量, 'null') || '/' || COALESCE(剩余数量, 'null'), ',') "
              "FROM xdd",
              "SELECT group_concat(COALESCE(送货数量, 'null') || '/' || COALESCE(剩余数量, 'null'), ',') "
              "FROM cid",
              "SELECT COUNT(*) FROM shd", "SELECT COUNT(*) FROM shdsp", "SELECT 送货单号 FROM djno",
              "SELECT 上欠金额 FROM cust", "SELECT group_concat(COALESCE(数量, 'null'), ',') FROM cust_sp"})
            out << t.db().scalar(QString::fromUtf8(sql)).toString();
        return out.join(QStringLiteral(" | "));
    }

    TempDb t;
    SettingsRecord settings;
    qint64 psid = 0;
};

TEST_F(PrintCommitTest, APrintedNoteIsStoredWithAllItsEffects) {
    const SaveResult r = PrintNewNote(t.db(), input(), SaveSettings::fromRecord(settings));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.storedNumber, QStringLiteral("2026030007"));
    EXPECT_EQ(text("SELECT 状态 FROM shd"), QStringLiteral("已打印"));
    EXPECT_EQ(num("SELECT COUNT(*) FROM shdsp"), 2); // the empty line is neither saved nor moves stock
    // Goods by quantity plus loose pieces, materials through the bill of materials.
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 96.5);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'B'"), -4);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM sp WHERE 商品编号 = 'M1'"), 42);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM sp WHERE 商品编号 = 'M2'"), 7);
    // The order line the goods were taken from, and only that one.
    EXPECT_DOUBLE_EQ(num("SELECT 送货数量 FROM xdd WHERE 产品编号 = 'A'"), 4.5);
    EXPECT_DOUBLE_EQ(num("SELECT 剩余数量 FROM xdd WHERE 产品编号 = 'A'"), 5.5);
    EXPECT_DOUBLE_EQ(num("SELECT 送货数量 FROM xdd WHERE 产品编号 = 'B'"), 0);
    // The goods purchase line, not the material receipt of the same number.
    EXPECT_DOUBLE_EQ(num("SELECT 送货数量 FROM cid"), 4);
    EXPECT_DOUBLE_EQ(num("SELECT 剩余数量 FROM cid"), 16);
    EXPECT_TRUE(t.db().scalar(QStringLiteral("SELECT 送货数量 FROM cgind")).isNull());
    // The lines remember where they came from; the counter moved on; the debt was carried.
    EXPECT_EQ(text("SELECT 订单号 FROM shdsp WHERE 商品编号 = 'A'"), QStringLiteral("D1"));
    EXPECT_EQ(text("SELECT 入库单号 FROM shdsp WHERE 商品编号 = 'B'"), QStringLiteral("R1"));
    EXPECT_EQ(r.next.number, QStringLiteral("2026030008"));
    EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), 146);
}

TEST_F(PrintCommitTest, AFailureBeforeTheEndLeavesEverythingAsItWas) {
    const QString before = snapshot();
    // The last effect, the purchase credit, fails.
    t.db().exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON cid BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const SaveResult r = PrintNewNote(t.db(), input(), SaveSettings::fromRecord(settings));
    EXPECT_EQ(r.outcome, SaveResult::Outcome::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("disk full")));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PrintCommitTest, ATakenNumberPrintsNothing) {
    t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 状态) VALUES ('2026030007', '未打印')"));
    const SaveResult r = PrintNewNote(t.db(), input(), SaveSettings::fromRecord(settings));
    EXPECT_EQ(r.outcome, SaveResult::Outcome::NumberTaken);
    // The counter steps so that a fresh number can be shown; nothing else is written.
    EXPECT_EQ(r.next.number, QStringLiteral("2026030008"));
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 100);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM sp WHERE 商品编号 = 'M1'"), 50);
    EXPECT_EQ(num("SELECT COUNT(*) FROM shdsp"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), 100);
}

TEST_F(PrintCommitTest, RecordsPrintMovesAnUnprintedNoteOnce) {
    const SaveResult saved = SaveNote(t.db(), input(), SaveSettings::fromRecord(settings));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(text("SELECT 状态 FROM shd"), QStringLiteral("未打印"));
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 100);

    EXPECT_TRUE(MarkNotePrinted(t.db(), saved.storedNumber));
    EXPECT_EQ(text("SELECT 状态 FROM shd"), QStringLiteral("已打印"));
    // The same effects as a print from the entry page.
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 96.5);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM sp WHERE 商品编号 = 'M1'"), 42);
    EXPECT_DOUBLE_EQ(num("SELECT 送货数量 FROM xdd WHERE 产品编号 = 'A'"), 4.5);
    EXPECT_DOUBLE_EQ(num("SELECT 送货数量 FROM cid"), 4);

    // Printed again, or printed in another state: nothing moves.
    EXPECT_FALSE(MarkNotePrinted(t.db(), saved.storedNumber));
    t.db().exec(QStringLiteral("UPDATE shd SET 状态 = '已签回'"));
    EXPECT_FALSE(MarkNotePrinted(t.db(), saved.storedNumber));
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 96.5);
    EXPECT_EQ(text("SELECT 状态 FROM shd"), QStringLiteral("已签回"));
}

TEST_F(PrintCommitTest, ReversingRestoresEveryEffect) {
    const SaveResult r = PrintNewNote(t.db(), input(), SaveSettings::fromRecord(settings));
    ASSERT_TRUE(r.ok());
    ApplyDeliveryEffects(t.db(), r.storedNumber, EffectDirection::Reverse);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 100);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM sp WHERE 商品编号 = 'M1'"), 50);
    EXPECT_DOUBLE_EQ(num("SELECT 送货数量 FROM xdd WHERE 产品编号 = 'A'"), 1);
    EXPECT_DOUBLE_EQ(num("SELECT 剩余数量 FROM cid"), 20);
}

TEST_F(PrintCommitTest, WithoutTheQuantityFilterAnEmptyLineIsSavedAndMovesNothing) {
    t.db().exec(QStringLiteral("UPDATE 销货单位 SET 有数量 = :f"), {{QStringLiteral("f"), false}});
    settings.load(t.db());
    const SaveResult r = PrintNewNote(t.db(), input(), SaveSettings::fromRecord(settings));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(num("SELECT COUNT(*) FROM shdsp"), 3);
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 96.5);
}

} // namespace

TEST_F(PrintCommitTest, AServerThatGivesUpOnThePrintHalfWayIsAskedAgain) {
    if (!TempDb::onServer())
        GTEST_SKIP() << "needs the test server";
    // The first line written makes the server give up on the transaction, as it does with a
    // deadlock or a serialization failure; a sequence counts the attempts outside of it.
    Db& db = t.db();
    db.exec(QStringLiteral("CREATE SEQUENCE attempts"));
    db.exec(QStringLiteral("CREATE FUNCTION give_up_once() RETURNS trigger AS $$ BEGIN"
                           " IF nextval('attempts') = 1 THEN"
                           " RAISE EXCEPTION 'could not serialize access' USING ERRCODE = '40001'; END IF;"
                           " RETURN NEW; END $$ LANGUAGE plpgsql"));
    db.exec(QStringLiteral("CREATE TRIGGER give_up_once BEFORE INSERT ON shdsp FOR EACH ROW"
                           " EXECUTE FUNCTION give_up_once()"));
    const SaveResult r = PrintNewNote(db, input(), SaveSettings::fromRecord(settings));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(num("SELECT COUNT(*) FROM shd"), 1);
    EXPECT_EQ(num("SELECT COUNT(*) FROM shdsp"), 2);
    // The effects and the debt moved once, by the attempt that went through.
    EXPECT_DOUBLE_EQ(num("SELECT 库存 FROM cp WHERE 商品编号 = 'A'"), 96.5);
    EXPECT_DOUBLE_EQ(num("SELECT 上欠金额 FROM cust"), 146);
    EXPECT_GT(num("SELECT last_value FROM attempts"), 1);
}
