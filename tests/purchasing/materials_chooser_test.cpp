/*
 * Tests choosing raw materials for a bill of materials. It covers which materials the
 * MaterialChooserModel offers and how it searches, how AddMaterialsToBom appends lines, and how
 * the XzjhclForm window keeps its ticks. The fixture seeds four sp rows and supplier links, one
 * naming a supplier (X9) and one with a NULL name (M3). It also inserts one pfm header and keeps
 * its idn in bom.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "platform/datagrid.h"
#include "purchasing/material_chooser.h"
#include "purchasing/xzjhcl_form.h"
#include "support/refuse_writes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// Raw materials, one with a named supplier and one whose supplier link names none, and a BOM.
class MaterialChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().exec(QStringLiteral("INSERT INTO sp (商品编号, 名称, 规格型号, 单位, 进价) VALUES"
                                 " ('M2', '铁钉', '5cm', '盒', 3), ('M1', '塑料粒', 'PP', '公斤', 8.5),"
                                 " ('M3', '胶水', '500ml', '瓶', 12), ('X9', '纸箱', '大', '个', 2)"));
        // M3's link carries no supplier name, so M3 is still offered; X9's named supplier keeps it
        // out.
        db().exec(QStringLiteral("INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称) VALUES"
                                 " ('X9', 'G1', '东莞纸品'), ('M3', 'G2', NULL)"));
        bom = db().insertReturningKey(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES ('P1', '水杯')"),
                                      {}, QStringLiteral("idn"))
                  .toLongLong();
    }
    Db& db() { return temp.db(); }
    QStringList codesOf(MaterialChooserModel& m) {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, QStringLiteral("商品编号")).toString();
        return out;
    }
    // AddMaterialsToBom takes sp's 编号 keys, so codes are turned into keys one query at a time.
    QList<qint64> keysOf(const QStringList& codes) {
        QList<qint64> out;
        for (const QString& c : codes)
            out << db().scalar(QStringLiteral("SELECT 编号 FROM sp WHERE 商品编号 = :c"),
                               {{QStringLiteral("c"), c}})
                       .toLongLong();
        return out;
    }
    // The BOM's lines as "code name quantity", in entry order.
    QStringList bomLines() {
        // Ordered by 编号, so the lines read in the order they were added.
        QStringList out;
        for (const Row& r : db().rows(QStringLiteral("SELECT * FROM pfd WHERE idn = :b ORDER BY 编号"),
                                      {{QStringLiteral("b"), bom}}))
            out << r.text(QStringLiteral("原料编号")) + QLatin1Char(' ') +
                       r.text(QStringLiteral("原料名称")) + QLatin1Char(' ') +
                       QString::number(r.num(QStringLiteral("数量")));
        return out;
    }

    TempDb temp;
    ScriptedDialogs dialogs;
    qint64 bom = 0;
};

} // namespace

TEST_F(MaterialChooserTest, OffersMaterialsWithoutANamedSupplierAndSearchesCodeAndName) {
    MaterialChooserModel m(db());
    struct Case {
        const char* text;
        QStringList codes;
    };
    // M2 was inserted before M1, yet the list is expected in code order. " 胶 " is trimmed to find
    // M3, and "m" matches the upper-case codes.
    const Case cases[] = {
        {"", {"M1", "M2", "M3"}}, // X9 has a named supplier
        {" 胶 ", {"M3"}},         // trimmed
        {"m", {"M1", "M2", "M3"}},
        {"纸箱", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m.search(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(codesOf(m), c.codes) << c.text;
    }
}

TEST_F(MaterialChooserTest, ConfirmAddsOneLineOfQuantityOnePerTickedMaterialToTheNamedBom) {
    // Although M3's key comes first in the call, the lines are expected as M1 then M3. Each call
    // returns the number of lines it added.
    EXPECT_EQ(AddMaterialsToBom(db(), bom, keysOf({"M3", "M1"})), 2);
    EXPECT_EQ(AddMaterialsToBom(db(), bom, keysOf({"M1"})), 1); // a second line of the same material
    EXPECT_EQ(bomLines(), (QStringList{"M1 塑料粒 1", "M3 胶水 1", "M1 塑料粒 1"}));
    // No such header: nothing is added anywhere.
    EXPECT_EQ(AddMaterialsToBom(db(), bom + 100, keysOf({"M2"})), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pfd")).toInt(), 3);
    // A write that fails part way adds nothing.
    refuseWrites(db(), QStringLiteral("refuse_pfd"), QStringLiteral("BEFORE INSERT ON pfd"),
                 QStringLiteral("NEW.原料编号 = 'M3'"), QStringLiteral("refused by test"));
    // M2 is refused nothing, but M3 is refused by the trigger. The unchanged count shows that M2's
    // line did not stay.
    EXPECT_THROW(AddMaterialsToBom(db(), bom, keysOf({"M2", "M3"})), DbError);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pfd")).toInt(), 3);
}

TEST_F(MaterialChooserTest, TheWindowKeepsItsOwnTicksAndStaysOpenForMore) {
    XzjhclForm form(db());
    QSignalSpy added(&form, &XzjhclForm::materialsAdded);
    form.openFor(bom);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("选择材料"));
    EXPECT_EQ(form.grid()->titleOf(QStringLiteral("进价")), QStringLiteral("单价"));
    auto* toggle = form.findChild<QPushButton*>(QStringLiteral("xzcp"));
    auto* search = form.findChild<QLineEdit*>(QStringLiteral("cploc"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(search, nullptr);

    // Nothing ticked: nothing added and no success claimed.
    form.confirm();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先勾选要加入的材料！"));

    // 全选 under a search ticks what it shows; closing keeps the ticks; nothing is written to
    // the shared working table.
    search->setText(QStringLiteral("M"));
    form.toggleAll();
    EXPECT_EQ(toggle->text(), QStringLiteral("反选"));
    form.toggleAll();
    EXPECT_FALSE(form.model()->hasTicks());
    // The search "胶" shows only M3, so 全选 ticks M3. After the search is cleared, row 0 is M1.
    search->setText(QStringLiteral("胶"));
    form.toggleAll();
    search->clear();
    form.model()->setTicked(0, true); // M1
    form.reject();
    form.openFor(bom);
    // Ticks live in the model only; the xzjhcl table stays empty through all of this.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM xzjhcl")).toInt(), 0);

    if (const QByteArray out = qgetenv("TRFP_SHOTS"); !out.isEmpty()) {
        QApplication::processEvents();
        form.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("xzjhclForm.png")));
    }

    // Adds the two kept ticks as quantity-one lines and emits materialsAdded once with the header
    // key. It then clears the ticks and resets the toggle, while the window stays open.
    form.confirm();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("材料已加入!"));
    EXPECT_EQ(bomLines(), (QStringList{"M1 塑料粒 1", "M3 胶水 1"}));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).toLongLong(), bom);
    EXPECT_FALSE(form.model()->hasTicks());
    EXPECT_EQ(toggle->text(), QStringLiteral("全选"));
    EXPECT_TRUE(form.isVisible());
}
