/*
 * Exercises supplier master data at three levels. At the model level, SupplierListModel searches
 * and writes back to gys. SupplierKeys and AddSupplierPrices fill gysdj price rows. At the window
 * level, XzgysForm, GysForm and the launcher from installSupplierWindows are driven. SuppliersTest
 * seeds three suppliers in a fresh TempDb and owns a ScriptedDialogs that answers and records
 * every message box. Model edits stay pending until writeBack, which returns an empty string on
 * success. The window tests rely on that order to show that deletions and new rows reach the
 * database only when saved.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "data/app_context.h"
#include "masterdata/gys_form.h"
#include "masterdata/pinyin.h"
#include "masterdata/suppliers.h"
#include "masterdata/xzgys_form.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/sheets.h"
#include "platform/window_host.h"
#include "support/refuse_writes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

qint64 addSupplier(Db& db, const QString& code, const QString& name, const QString& address = {},
                   const QString& phone = {}) {
    return db
        .insertReturningKey(QStringLiteral("INSERT INTO gys (编号, 名称, 地址, 电话, QQ, EMAIL)"
                                           " VALUES (:bh, :mc, :dz, :dh, '8001', :em)"),
                            {{QStringLiteral("bh"), code},
                             {QStringLiteral("mc"), name},
                             {QStringLiteral("dz"), address},
                             {QStringLiteral("dh"), phone},
                             {QStringLiteral("em"), code.toLower() + QStringLiteral("@example.com")}},
                            QStringLiteral("rid"))
        .toLongLong();
}

// Reads the 编号 of each model row in display order, so comparisons also check sorting.
QStringList codesOf(const PendingRowsModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.value(r, QStringLiteral("编号")).toString();
    return out;
}

// Price rows of a goods item as "code/name", by code.
QStringList pricesOf(Db& db, const QString& goods) {
    QStringList out;
    // Ordering by code and then rid keeps the list stable when one supplier has several rows for
    // the same goods.
    for (const Row& r : db.rows(QStringLiteral("SELECT 供应商编号, 供应商名称 FROM gysdj WHERE 商品编号 = :g"
                                               " ORDER BY 供应商编号, rid"),
                                {{QStringLiteral("g"), goods}}))
        out << r.text(QStringLiteral("供应商编号")) + QLatin1Char('/') + r.text(QStringLiteral("供应商名称"));
    return out;
}

class SuppliersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Codes go in as G002, G001, A100, so a sorted result must come from the ordering. The
        // underscore in 东莞纸品_批发 serves the wildcard case.
        addSupplier(db(), QStringLiteral("G002"), QStringLiteral("广州五金厂"),
                    QStringLiteral("广州市白云区"), QStringLiteral("020-111"));
        addSupplier(db(), QStringLiteral("G001"), QStringLiteral("佛山塑料厂"),
                    QStringLiteral("佛山市南海区"), QStringLiteral("0757-222"));
        addSupplier(db(), QStringLiteral("A100"), QStringLiteral("东莞纸品_批发"), QStringLiteral("东莞市"),
                    QStringLiteral("0769-333"));
    }
    Db& db() { return temp.db(); }

    TempDb temp;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(SuppliersTest, TheListSearchesEveryContactColumnAndKeepsOrderByCode) {
    SupplierListModel model(db());
    struct Case {
        const char* text;
        QStringList codes;
    };
    // 8001 matches all three because every supplier shares that QQ. _ must match only A100, whose
    // name holds the character, rather than acting as a one-character wildcard.
    const Case cases[] = {
        {"", {"A100", "G001", "G002"}},
        {"广州", {"G002"}},                 // name and address
        {"南海", {"G001"}},                 // address
        {"0769", {"A100"}},                 // phone
        {"g001@", {"G001"}},                // e-mail, letter case ignored
        {"8001", {"A100", "G001", "G002"}}, // QQ
        {"_", {"A100"}},                    // a typed wildcard is only itself
        {"无此", {}},
    };
    for (const Case& c : cases) {
        // The same model is reused, so each search replaces the rows of the previous one.
        ASSERT_TRUE(model.search(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(codesOf(model), c.codes) << c.text;
    }
}

TEST_F(SuppliersTest, EverySavedRowGetsThePinyinOfItsNameAndARowWithoutNameNone) {
    SupplierListModel model(db());
    ASSERT_TRUE(model.search({}));
    // appendRow returns the new row's index. N2 below gets a code but never a name.
    const int named = model.appendRow();
    model.setValue(named, QStringLiteral("编号"), QStringLiteral("N1"));
    model.setValue(named, QStringLiteral("名称"), QStringLiteral("新供应商"));
    const int nameless = model.appendRow();
    model.setValue(nameless, QStringLiteral("编号"), QStringLiteral("N2"));
    // A stored supplier renamed, and one whose name is taken away.
    const int renamed = codesOf(model).indexOf(QStringLiteral("G001"));
    model.setValue(renamed, QStringLiteral("名称"), QStringLiteral("顺德塑料厂"));
    const int erased = codesOf(model).indexOf(QStringLiteral("G002"));
    model.setValue(erased, QStringLiteral("名称"), QString());
    // writeBack returns an error text, which is empty when the whole batch was stored.
    ASSERT_EQ(model.writeBack(), QString());

    struct Case {
        const char* code;
        QVariant pinyin;
    };
    // A null QVariant means the pinyin column must read empty. For G002 this means clearing the
    // name also clears its stored pinyin.
    const Case cases[] = {
        {"N1", PinyinCode(QStringLiteral("新供应商"))},
        {"N2", QVariant()},
        {"G001", PinyinCode(QStringLiteral("顺德塑料厂"))},
        {"G002", QVariant()},
    };
    for (const Case& c : cases) {
        const Row r = db().first(QStringLiteral("SELECT 拼音 FROM gys WHERE 编号 = :bh"),
                                 {{QStringLiteral("bh"), QString::fromUtf8(c.code)}});
        if (c.pinyin.isNull())
            EXPECT_TRUE(r.text(QStringLiteral("拼音")).isEmpty()) << c.code;
        else
            EXPECT_EQ(r.text(QStringLiteral("拼音")), c.pinyin.toString()) << c.code;
    }
}

TEST_F(SuppliersTest, ADeletedSupplierLeavesWithTheSaveAndItsPriceRowsStay) {
    db().exec(QStringLiteral(
        "INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称) VALUES ('P1', 'G001', '佛山塑料厂')"));
    SupplierListModel model(db());
    ASSERT_TRUE(model.search({}));
    // markDeleted alone leaves all three rows in gys; the row goes only with writeBack.
    model.markDeleted(codesOf(model).indexOf(QStringLiteral("G001")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM gys")).toInt(), 3);
    ASSERT_EQ(model.writeBack(), QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM gys WHERE 编号 = 'G001'")).toInt(), 0);
    // The gysdj row for G001 survives, so deleting a supplier does not remove its price rows.
    EXPECT_EQ(pricesOf(db(), QStringLiteral("P1")), QStringList{QStringLiteral("G001/佛山塑料厂")});
}

TEST_F(SuppliersTest, PriceRowsGoOnlyToSuppliersThatHaveNoneForTheGoods) {
    // SupplierKeys with an empty search yields the rid of every supplier, here three.
    const QList<qint64> keys = [&] {
        QList<qint64> out;
        for (const QVariant& k : SupplierKeys(db(), {}))
            out << k.toLongLong();
        return out;
    }();
    ASSERT_EQ(keys.size(), 3);
    // G001 already has a P1 price, so of the three keys only two new rows are added.
    db().exec(QStringLiteral("INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称, 供应商价格)"
                             " VALUES ('P1', 'G001', '佛山塑料厂', 8.5)"));
    EXPECT_EQ(AddSupplierPrices(db(), QStringLiteral("P1"), keys), 2);
    EXPECT_EQ(pricesOf(db(), QStringLiteral("P1")),
              (QStringList{QStringLiteral("A100/东莞纸品_批发"), QStringLiteral("G001/佛山塑料厂"),
                           QStringLiteral("G002/广州五金厂")}));
    // The same choice again adds nothing; the price already typed is kept.
    EXPECT_EQ(AddSupplierPrices(db(), QStringLiteral("P1"), keys), 0);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT 供应商价格 FROM gysdj WHERE 供应商编号 = 'G001'")).toDouble(),
        8.5);

    // A failed write adds nothing at all.
    refuseWrites(db(), QStringLiteral("refuse_gysdj"), QStringLiteral("BEFORE INSERT ON gysdj"),
                 QStringLiteral("NEW.供应商编号 = 'G002'"), QStringLiteral("refused by test"));
    EXPECT_THROW(AddSupplierPrices(db(), QStringLiteral("P2"), keys), DbError);
    EXPECT_TRUE(pricesOf(db(), QStringLiteral("P2")).isEmpty());
}

TEST_F(SuppliersTest, TheChooserKeepsItsTicksWhenClosedAndTheNextConfirmTakesThem) {
    XzgysForm form(db());
    form.openFor(QStringLiteral("P1"));
    auto* search = form.findChild<QLineEdit*>(QStringLiteral("locgys"));
    auto* toggle = form.findChild<QPushButton*>(QStringLiteral("qxbtn"));
    ASSERT_NE(search, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("选择供应商"));
    EXPECT_EQ(codesOf(*form.model()), (QStringList{"A100", "G001", "G002"}));

    // 全选 with a search ticks what the search shows; the ticks outlive another search.
    search->setText(QStringLiteral(" 厂 "));
    EXPECT_EQ(codesOf(*form.model()), (QStringList{"G001", "G002"}));
    // toggleAll ticks only the two rows the search shows and flips the button caption.
    form.toggleAll();
    EXPECT_EQ(toggle->text(), QStringLiteral("反选"));
    // After clearing, row 0 is A100 (not ticked) and row 1 is G001 (ticked), so ticks follow the
    // supplier across searches.
    search->clear();
    EXPECT_FALSE(form.model()->isTicked(0));
    EXPECT_TRUE(form.model()->isTicked(1));
    // Nothing of it reaches the table another workstation reads.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM gys WHERE 选择 = TRUE")).toInt(), 0);

    // Closed without 确定&T, opened again for another goods item: the ticks are still there.
    form.reject();
    form.openFor(QStringLiteral("P2"));
    form.confirm();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("资料已加入!"));
    EXPECT_EQ(pricesOf(db(), QStringLiteral("P2")),
              (QStringList{QStringLiteral("G001/佛山塑料厂"), QStringLiteral("G002/广州五金厂")}));
    // A successful confirm clears every tick and resets the toggle caption.
    EXPECT_FALSE(form.model()->hasTicks());
    EXPECT_EQ(toggle->text(), QStringLiteral("全选"));
    EXPECT_TRUE(form.isVisible()); // stays open for more

    // Nothing ticked: nothing added, and no success claimed.
    form.confirm();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先勾选要加入的供应商！"));

    // The user ticks with Space on the tick box, and only there.
    form.grid()->setCurrentCell(0, QStringLiteral("选择"));
    form.grid()->view()->setFocus();
    QTest::keyClick(form.grid()->view(), Qt::Key_Space);
    EXPECT_TRUE(form.model()->isTicked(0));
    QTest::keyClick(form.grid()->view(), Qt::Key_Space);
    EXPECT_FALSE(form.model()->isTicked(0));
    EXPECT_FALSE(form.model()->setData(
        form.model()->index(0, form.model()->fieldIndex(QStringLiteral("名称"))), QStringLiteral("改名")));

    // A screenshot is written only when TRFP_SHOTS names a folder. processEvents lets the new tick
    // repaint before grab.
    if (const QByteArray out = qgetenv("TRFP_SHOTS"); !out.isEmpty()) {
        form.model()->setTicked(1, true);
        QApplication::processEvents();
        form.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("xzgysForm.png")));
    }
}

TEST_F(SuppliersTest, TheWindowAsksBeforeDroppingEditsAndSavesDeletionsWithTheSave) {
    AppContext ctx(db(), temp.folder());
    GysForm form(ctx);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("供应商资料"));
    // The grid shows these ten columns in this order, with the 拼音 field titled 拼音码.
    EXPECT_EQ(form.grid()->visibleColumnFields(),
              (QStringList{"编号", "名称", "电话", "手机", "传真", "EMAIL", "QQ", "地址", "拼音", "MSN"}));
    EXPECT_EQ(form.grid()->titleOf(QStringLiteral("拼音")), QStringLiteral("拼音码"));

    // Delete is asked, then written only by the save.
    form.grid()->setCurrentSourceRow(codesOf(*form.model()).indexOf(QStringLiteral("G002")));
    // answerNext(true) answers Yes to the delete question, yet G002 still counts 1 in gys until a
    // save.
    dialogs.answerNext(true);
    form.deleteCurrent();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您是否真的要删除这笔供应商记录吗?"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM gys WHERE 编号 = 'G002'")).toInt(), 1);

    // Closing with the deletion unsaved asks; No drops it.
    dialogs.answerNext(false);
    form.reject();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您修改了这笔记录,要保存吗?"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM gys WHERE 编号 = 'G002'")).toInt(), 1);

    // A save that fails says so, keeps the window open and the new row pending; Yes at close
    // then saves once the database takes it.
    form.show();
    form.addRow();
    const int row = form.grid()->currentSourceRow();
    form.grid()->setValue(row, QStringLiteral("编号"), QStringLiteral("X1"));
    form.grid()->setValue(row, QStringLiteral("名称"), QStringLiteral("新厂"));
    // Every insert into gys is refused, so Yes at close makes the save fail. The window stays
    // visible with the new row still pending.
    refuseWrites(db(), QStringLiteral("refuse_gys"), QStringLiteral("BEFORE INSERT ON gys"), {},
                 QStringLiteral("refused by test"));
    dialogs.answerNext(true);
    form.reject();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据保存不成功！")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.hasUnsavedChanges());
    // Once the trigger is dropped, the second Yes saves X1 and closes, storing a pinyin derived
    // from its name.
    allowWrites(db(), QStringLiteral("refuse_gys"), QStringLiteral("gys"));
    dialogs.answerNext(true);
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 拼音 FROM gys WHERE 编号 = 'X1'")).toString(),
              PinyinCode(QStringLiteral("新厂")));
}

TEST_F(SuppliersTest, ExportsCarryTheTitleAndProposeTheWindowsName) {
    AppContext ctx(db(), temp.folder());
    GysForm form(ctx);
    form.show();
    QStringList opened;
    // The opener is replaced to capture the exported path instead of launching a program. It is
    // set back to empty right after the export so later tests are unaffected.
    GridExport::setOpener([&opened](const QString& p) {
        opened << p;
        return true;
    });
    form.exportSpreadsheet();
    GridExport::setOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("供应商资料")));
    // The file is read back; columns holds its first row, whose third cell carries the window
    // title.
    const Sheets::ReadResult r = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The title in the first row's third column, the column titles below it, then the rows.
    EXPECT_EQ(r.table.columns, (QStringList{QString(), QString(), QStringLiteral("供应商资料")}));
    // Four rows: the column titles and then the three seeded suppliers, A100 first.
    ASSERT_EQ(r.table.rows.size(), 4);
    EXPECT_EQ(r.table.rows.at(0), (QStringList{"编号", "名称", "电话"}));
    EXPECT_EQ(r.table.rows.at(1).at(0), QStringLiteral("A100"));

    // "导出Excel2" proposes the name 供应商资料.
    form.exportFile();
    EXPECT_TRUE(QFileInfo(dialogs.lastProposed()).fileName().startsWith(QStringLiteral("供应商资料")))
        << dialogs.lastProposed().toStdString();
}

TEST_F(SuppliersTest, Screenshot) {
    // Skipped unless TRFP_SHOTS is set. A long name and address are added to show how wide text
    // lays out at 1366 pixels.
    const QByteArray out = qgetenv("TRFP_SHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "set TRFP_SHOTS to a folder to write screenshots";
    addSupplier(db(), QStringLiteral("G010"), QStringLiteral("深圳市宝安区电子元件供应有限公司"),
                QStringLiteral("深圳市宝安区西乡街道航城大道128号"), QStringLiteral("0755-27881234"));
    AppContext ctx(db(), temp.folder());
    GysForm form(ctx);
    form.show();
    form.resize(1366, 420);
    form.grid()->setCurrentSourceRow(1);
    QApplication::processEvents();
    form.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("gysForm.png")));
}

namespace {

// A minimal WindowHost that only keeps the launchers handed to registerWindow, keyed by name, and
// hosts a plain widget. Every other lookup returns null or does nothing.
class TestFrame : public WindowHost {
public:
    QWidget* hostWidget() override { return &widget; }
    void registerWindow(const QString& name, std::function<void()> open) override { windows[name] = open; }
    QWidget* page(const QString&) const override { return nullptr; }
    void showPage(const QString&) override {}
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }
    QWidget widget;
    QMap<QString, std::function<void()>> windows;
};

} // namespace

// The launchers "供应商" show one kept window modally.
TEST_F(SuppliersTest, TheLauncherShowsOneKeptWindowModally) {
    TestFrame frame;
    AppContext ctx(db(), temp.folder());
    installSupplierWindows(frame, ctx);
    ASSERT_TRUE(frame.windows.contains(QStringLiteral("gysForm")));
    QList<QDialog*> shown;
    // Records each modal dialog and returns 0 so it closes at once.
    dialogs.onModal([&](QDialog* d) {
        shown << d;
        return 0;
    });
    // Calling the launcher twice must show the same dialog object both times, named gysForm.
    frame.windows[QStringLiteral("gysForm")]();
    frame.windows[QStringLiteral("gysForm")]();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0), shown.at(1));
    EXPECT_EQ(shown.at(0)->objectName(), QStringLiteral("gysForm"));
}
