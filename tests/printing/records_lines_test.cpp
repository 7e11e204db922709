#include <gtest/gtest.h>

#include "printing/note_editing.h"
#include "printing/records_lines.h"
#include "records_fixture.h"
#include "support/refuse_writes.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class RecordsLinesTest : public ::testing::Test, public RecordsFixture {
protected:
    void SetUp() override {
        note(u("L1"), u("甲公司"), u("未打印"), u("2026-03-10"), 30);
        line(u("L1"), u("A1"), 3, 30);
        lines.setNote(u("L1"), u("甲公司"));
        ASSERT_EQ(lines.rowCount(), 1);
    }
    double stored(const char* sql) { return t.db().scalar(u(sql)).toDouble(); }

    records::NoteLineTable lines{t.db()};
};

} // namespace

// The note's total is recomputed in the same transaction as the lines: when that fails, neither
// is written and every correction stays in the list for a second try.
TEST_F(RecordsLinesTest, ACorrectionWhoseTotalCannotBeWrittenStaysPending) {
    ASSERT_TRUE(lines.setValue(0, u("数量"), u("5")));
    const int added = lines.appendLine();
    lines.writeGoods(added, Row(t.db().first(u("SELECT * FROM cp WHERE 商品编号 = 'B2'")).record()));
    ASSERT_TRUE(lines.setValue(added, u("售价"), u("4")));
    ASSERT_TRUE(lines.setValue(added, u("数量"), u("2")));
    refuseWrites(t.db(), u("拒绝"), u("BEFORE UPDATE ON shd"), QString(), u("拒绝写入"));

    EXPECT_FALSE(records::SaveCorrectedLines(t.db(), lines, u("L1")).isEmpty());
    EXPECT_EQ(stored("SELECT 数量 FROM shdsp WHERE 送货单号 = 'L1'"), 3);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM shdsp"), 1);
    EXPECT_TRUE(lines.isDirty());
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_DOUBLE_EQ(lines.value(0, u("金额")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(lines.value(1, u("金额")).toDouble(), 8);

    allowWrites(t.db(), u("拒绝"), u("shd"));
    EXPECT_EQ(records::SaveCorrectedLines(t.db(), lines, u("L1")), QString());
    EXPECT_FALSE(lines.isDirty());
    EXPECT_EQ(stored("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = 'L1' AND 客户名称 = '甲公司'"), 1);
    EXPECT_DOUBLE_EQ(stored("SELECT SUM(金额) FROM shdsp WHERE 送货单号 = 'L1'"), 58);
    EXPECT_DOUBLE_EQ(stored("SELECT 总金额 FROM shd WHERE 送货单号 = 'L1'"), 58);
}

// A text longer than its column keeps is refused before anything is written, the same on both
// databases; the correction stays for the user to shorten, and a text of exactly the column's
// length is kept.
TEST_F(RecordsLinesTest, ATextLongerThanItsColumnIsRefusedAndStaysPending) {
    const struct {
        const char* column;
        int limit;
    } cases[] = {{"名称", 100}, {"备注", 200}, {"规格型号", 50}};
    for (const auto& c : cases) {
        const QString column = u(c.column);
        const QString select = u("SELECT %1 FROM shdsp").arg(column);
        const QString before = t.db().scalar(select).toString();
        ASSERT_TRUE(lines.setValue(0, column, QString(c.limit + 1, QChar(u'件'))));
        EXPECT_EQ(records::SaveCorrectedLines(t.db(), lines, u("L1")),
                  editing::kTooLong.arg(column).arg(c.limit).arg(c.limit + 1))
            << c.column;
        EXPECT_TRUE(lines.isDirty()) << c.column;
        EXPECT_EQ(t.db().scalar(select).toString(), before) << c.column;

        ASSERT_TRUE(lines.setValue(0, column, QString(c.limit, QChar(u'件'))));
        EXPECT_EQ(records::SaveCorrectedLines(t.db(), lines, u("L1")), QString()) << c.column;
        EXPECT_EQ(t.db().scalar(select).toString(), QString(c.limit, QChar(u'件'))) << c.column;
    }
}

// A deleted line stays in sight, marked, until the lines are saved.
TEST_F(RecordsLinesTest, ADeletedLineIsMarkedUntilTheSave) {
    lines.removeRows(0, 1);
    EXPECT_EQ(lines.rowCount(), 1);
    EXPECT_EQ(lines.headerData(0, Qt::Vertical).toString(), u("!"));
    EXPECT_EQ(records::SaveCorrectedLines(t.db(), lines, u("L1")), QString());
    EXPECT_EQ(lines.rowCount(), 0);
    EXPECT_EQ(stored("SELECT 总金额 FROM shd WHERE 送货单号 = 'L1'"), 0);
}
