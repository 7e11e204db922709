/*
 * Drives the BOM window PfForm against a temporary database. Its product grid lists pfm headers,
 * and its material grid lists the pfd lines of the selected header. Tests call the form's slots
 * directly rather than clicking. The fixture wires PfFormHooks to test doubles for the goods and
 * product choosers and to a real XzjhclForm for materials. ScriptedDialogs records every message
 * box and answers No unless told otherwise. Helpers read what the grids show and what pfd holds,
 * so each test compares screen against stored state. The last test mounts installBomWindows on a
 * stub WindowHost.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include "bom/bom_windows.h"
#include "bom/boms.h"
#include "bom/pf_form.h"
#include "data/db.h"
#include "masterdata/goods_fixture.h"
#include "platform/datagrid.h"
#include "platform/window_host.h"
#include "purchasing/material_chooser.h"
#include "purchasing/xzjhcl_form.h"
#include "support/refuse_writes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

// The product chooser as the BOM window sees it: hands over the rows a test names as ticked.
class TickedProducts : public ProductChooser {
public:
    // Records the mode the form asked for and hands the ticked rows to the sink. It returns 1 when
    // the sink took them and 0 otherwise. Sink messages go through Dialogs, so the fixture's
    // ScriptedDialogs records them.
    int chooseFor(const QString& mode, const QString&, GoodsChoiceSink& sink) override {
        lastMode = mode;
        GoodsChoice choice;
        choice.mode = mode;
        choice.rows = ticked;
        choice.ticked = true;
        Messages messages;
        return sink.take(choice, messages) ? 1 : 0;
    }
    void setServesRecordEditor(bool) override {}

    QList<Row> ticked;
    QString lastMode;

private:
    // Routes each chooser message to the matching Dialogs call under the caption 信息.
    struct Messages : ChooserMessages {
        bool ask(const QString& text) override { return Dialogs::ask(QStringLiteral("信息"), text); }
        void info(const QString& text) override { Dialogs::info(QStringLiteral("信息"), text); }
        void warn(const QString& text) override { Dialogs::warn(QStringLiteral("信息"), text); }
        void error(const QString& text) override { Dialogs::error(QStringLiteral("信息"), text); }
    };
};

// Goods 水杯 (P1) with a BOM of 塑料粒 × 2, goods 水壶 (P2) without one; raw materials 塑料粒, 铁钉
// and 纸箱, the last with a named supplier.
class PfFormTest : public ::testing::Test {
protected:
    // Builds the goods and the one BOM described above. materials maps each material code to its
    // goods key for later picks.
    void SetUp() override {
        cup = addGoods(db(), QStringLiteral("cp"),
                       {QStringLiteral("P1"), QStringLiteral("水杯"), 12.5, noNumber(), QString(),
                        QStringLiteral("350ml")});
        pot = addGoods(db(), QStringLiteral("cp"),
                       {QStringLiteral("P2"), QStringLiteral("水壶"), 30.0, noNumber(), QString(),
                        QStringLiteral("1L")});
        // Each entry is "code name", split at the blank.
        for (const char* m : {"M1 塑料粒", "M2 铁钉", "X9 纸箱"}) {
            const QStringList parts = QString::fromUtf8(m).split(QLatin1Char(' '));
            materials[parts[0]] = addGoods(db(), QStringLiteral("sp"), {parts[0], parts[1]});
        }
        // Gives X9 a supplier. The material chooser then leaves it out of its list, as
        // MaterialChooserAddsTickedMaterialsOfQuantityOne shows.
        db().exec(QStringLiteral(
            "INSERT INTO gysdj (商品编号, 供应商编号, 供应商名称) VALUES ('X9', 'G1', '东莞纸品')"));
        bom = db().insertReturningKey(
                      QStringLiteral("INSERT INTO pfm (编号, 名称, 型号) VALUES ('P1', '水杯', '350ml')"), {},
                      QStringLiteral("idn"))
                  .toLongLong();
        db().exec(
            QStringLiteral("INSERT INTO pfd (idn, 原料编号, 原料名称, 数量) VALUES (:i, 'M1', '塑料粒', 2)"),
            {{QStringLiteral("i"), bom}});

        PfFormHooks hooks;
        // Stands in for the goods window. It builds a choice in mode pfxz holding the one row
        // named by pickProduct or pickMaterial, chosen by kind, and records whether the form took
        // it.
        hooks.chooseGoods = [this](GoodsKind kind, std::function<bool(const GoodsChoice&)> take) {
            GoodsChoice c;
            c.kind = kind;
            c.mode = QStringLiteral("pfxz");
            c.rows = {
                goodsRow(db(), goodsTable(kind), kind == GoodsKind::Products ? pickProduct : pickMaterial)};
            chosenTaken = take(c);
        };
        hooks.makeProductChooser = [this](QWidget*) { return &products; };
        // The chooser is created and connected to materialsAdded on the first call only. Later
        // calls reuse the same window and just open it for the header id.
        hooks.chooseMaterials = [this](QWidget* over, qint64 id) {
            if (!chooser) {
                chooser = std::make_unique<XzjhclForm>(db(), over);
                QObject::connect(chooser.get(), &XzjhclForm::materialsAdded, form.get(),
                                 &PfForm::materialsAdded);
            }
            chooser->openFor(id);
        };
        // While the chooser is shown, it follows the header the form moves to.
        hooks.followProduct = [this](qint64 id) {
            if (chooser && chooser->isVisible())
                chooser->setBomId(id);
        };
        // The hooks are complete before the form is made and opened, so its first load already
        // uses them.
        form = std::make_unique<PfForm>(db(), hooks);
        form->open();
    }
    void TearDown() override {
        // Releases the chooser before the form it was opened over.
        chooser.reset();
        form.reset();
    }
    Db& db() { return temp.db(); }
    // Matches the caption exactly, including the & shortcut marker. Returns null when no button
    // has it.
    QPushButton* button(const char* caption) {
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption))
                return b;
        return nullptr;
    }
    // The lines the material grid shows, "code name quantity".
    QStringList shownLines() {
        QStringList out;
        DataGrid* g = form->materialGrid();
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->value(r, QStringLiteral("原料编号")).toString() + QLatin1Char(' ') +
                       g->value(r, QStringLiteral("原料名称")).toString() + QLatin1Char(' ') +
                       QString::number(g->value(r, QStringLiteral("数量")).toDouble());
        return out;
    }
    // The stored lines of a header, "code quantity", in entry order.
    QStringList storedLines(qint64 idn) {
        QStringList out;
        // Ordered by 编号, the line key, so lines come back in the order they were inserted.
        for (const Row& r : db().rows(QStringLiteral("SELECT * FROM pfd WHERE idn = :i ORDER BY 编号"),
                                      {{QStringLiteral("i"), idn}}))
            out << r.text(QStringLiteral("原料编号")) + QLatin1Char(' ') +
                       QString::number(r.num(QStringLiteral("数量")));
        return out;
    }
    qint64 headerOf(const char* code) {
        // The first header key with that code. The tests treat 0 as none found.
        return count(db(), QStringLiteral("SELECT MIN(idn) FROM pfm WHERE 编号 = :c"),
                     {{QStringLiteral("c"), QString::fromUtf8(code)}});
    }

    TempDb temp;
    ScriptedDialogs dialogs;
    TickedProducts products;
    std::unique_ptr<PfForm> form;
    std::unique_ptr<XzjhclForm> chooser;
    qint64 cup = 0, pot = 0, bom = 0;
    QHash<QString, qint64> materials;
    qint64 pickProduct = 0, pickMaterial = 0;
    bool chosenTaken = false;
};

} // namespace

TEST_F(PfFormTest, ShowsTheProductsAndTheLinesOfTheOneSelectedAndSearches) {
    EXPECT_EQ(form->objectName(), QStringLiteral("pfForm"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("BOM管理"));
    EXPECT_EQ(form->productGrid()->titleOf(QStringLiteral("型号")), QStringLiteral("产品型号"));
    EXPECT_EQ(form->materialGrid()->titleOf(QStringLiteral("原料编号")), QStringLiteral("材料编号"));
    EXPECT_EQ(form->currentBomId(), bom);
    EXPECT_EQ(shownLines(), QStringList{"M1 塑料粒 2"});
    for (const char* caption :
         {"增加成品&A", "保存&C", "删除&B", "增加材料&D", "修改&E", "保存&F", "删除&G", "关闭&X"})
        EXPECT_NE(button(caption), nullptr) << caption;

    // A second header whose model holds %, to check the search treats % as plain text.
    const qint64 second =
        db().insertReturningKey(
                QStringLiteral("INSERT INTO pfm (编号, 名称, 型号) VALUES ('Q7', '茶壶', '50%款')"), {},
                QStringLiteral("idn"))
            .toLongLong();
    form->open();
    struct Case {
        const char* text;
        QList<qint64> shown;
    };
    // "q7" finds Q7 whatever the letter case, "水" and "350" match inside name and model, "%" finds
    // only the row that contains it, and an unmatched text lists nothing.
    const Case cases[] = {
        {"", {bom, second}}, {"q7", {second}}, {"水", {bom}}, {"350", {bom}}, {"%", {second}}, {"无此", {}},
    };
    for (const Case& c : cases) {
        form->searchEdit()->setText(QString::fromUtf8(c.text));
        QList<qint64> shown;
        for (int r = 0; r < form->products()->rowCount(); ++r)
            shown << form->products()->key(r).toLongLong();
        EXPECT_EQ(shown, c.shown) << c.text;
    }
    // With nothing found no lines show.
    EXPECT_EQ(form->materialGrid()->rowCount(), 0);
    // After the search is cleared both headers return. Row 1 is 茶壶, which has no lines.
    form->searchEdit()->clear();
    form->selectProduct(1);
    EXPECT_EQ(form->materialGrid()->rowCount(), 0);
    form->selectProduct(0);
    EXPECT_EQ(shownLines(), QStringList{"M1 塑料粒 2"});
}

TEST_F(PfFormTest, ANewProductIsWrittenBeforeItsFirstMaterialLine) {
    // The new header is not written yet. Adding a material must write it first so the line gets a
    // real idn, which the check for NULL idn below confirms.
    form->addProduct();
    const int row = form->currentProductRow();
    ASSERT_TRUE(form->products()->isNew(row));
    form->products()->setValue(row, QStringLiteral("编号"), QStringLiteral("P2"));
    form->products()->setValue(row, QStringLiteral("名称"), QStringLiteral("水壶"));
    form->addMaterial();
    const qint64 idn = headerOf("P2");
    ASSERT_NE(idn, 0);
    EXPECT_EQ(form->currentBomId(), idn);
    const int line = form->materialGrid()->currentSourceRow();
    form->materials()->setValue(line, QStringLiteral("原料编号"), QStringLiteral("M2"));
    form->materials()->setValue(line, QStringLiteral("数量"), QStringLiteral("3"));
    form->saveAll();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据已保存！"));
    EXPECT_EQ(storedLines(idn), QStringList{"M2 3"});
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfd WHERE idn IS NULL")), 0);
}

TEST_F(PfFormTest, SaveWritesTheLinesInOneTransactionThenTheProducts) {
    for (const char* code : {"M2", "X9"}) {
        form->addMaterial();
        const int line = form->materialGrid()->currentSourceRow();
        form->materials()->setValue(line, QStringLiteral("原料编号"), QString::fromUtf8(code));
        form->materials()->setValue(line, QStringLiteral("数量"), 1.5);
    }
    form->products()->setValue(0, QStringLiteral("名称"), QStringLiteral("保温杯"));
    // A trigger refuses the X9 insert. M2 is rolled back with it, while the renamed product, saved
    // separately, is still written.
    refuseWrites(db(), QStringLiteral("refuse_pfd"), QStringLiteral("BEFORE INSERT ON pfd"),
                 QStringLiteral("NEW.原料编号 = 'X9'"), QStringLiteral("refused by test"));
    form->saveAll();
    EXPECT_EQ(dialogs.texts(), QStringList{"数据保存不成功！"});
    EXPECT_EQ(storedLines(bom), QStringList{"M1 2"}); // M2 went back with X9
    // The refused lines stay pending in the model, so a second save can write them.
    EXPECT_TRUE(form->materials()->isDirty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 名称 FROM pfm")).toString(), QStringLiteral("保温杯"));

    // With the trigger gone, the same pending lines are written together.
    allowWrites(db(), QStringLiteral("refuse_pfd"), QStringLiteral("pfd"));
    dialogs.clear();
    form->saveAll();
    EXPECT_EQ(dialogs.texts(), QStringList{"数据已保存！"});
    EXPECT_EQ(storedLines(bom), (QStringList{"M1 2", "M2 1.5", "X9 1.5"}));
}

TEST_F(PfFormTest, AQuantityThatIsNotANumberIsRefusedWithAMessage) {
    // setData is the path a grid edit takes. Text that is not a number is refused with a message
    // and leaves the model clean.
    const QModelIndex q = form->materials()->index(0, form->materials()->fieldIndex(QStringLiteral("数量")));
    EXPECT_FALSE(form->materials()->setData(q, QStringLiteral("两个")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("“数量”必须是数字，请重新输入。"));
    EXPECT_FALSE(form->materials()->isDirty());
    EXPECT_TRUE(form->materials()->setData(q, QStringLiteral("2.5")));
    EXPECT_TRUE(form->saveMaterials());
    EXPECT_EQ(storedLines(bom), QStringList{"M1 2.5"});
}

TEST_F(PfFormTest, DeletingAProductAsksAndTakesItsLinesWithIt) {
    struct Case {
        bool fromMenu;
        const char* caption;
        const char* question;
    };
    // The button and the menu ask different questions under different captions.
    const Case cases[] = {{false, "信息", "您是否确定要删除这笔BOM记录吗?"},
                          {true, "提示信息", "您是否确定要删除记录吗?"}};
    for (const Case& c : cases) {
        dialogs.clear();
        form->deleteProduct(c.fromMenu); // answered No
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(dialogs.messages()[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfm")), 1);
    }
    // The next question is answered Yes. The header goes with its lines, and the material grid
    // empties.
    dialogs.answerNext(true);
    form->deleteProduct(false);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfm")), 0);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfd")), 0);
    EXPECT_EQ(form->materialGrid()->rowCount(), 0);
}

TEST_F(PfFormTest, ProductChooserAddsHeadersButNoSecondForAProductThatHasOne) {
    QMenu* menu = form->productMenu();
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"增加", "修改", "删除", "-", "选择产品"}));

    // Nothing ticked: nothing added, and the chooser says why.
    form->chooseProducts();
    EXPECT_EQ(products.lastMode, QStringLiteral("pfcp"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先勾选要加入的产品！"));
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfm")), 1);

    products.ticked = {goodsRow(db(), QStringLiteral("cp"), cup), goodsRow(db(), QStringLiteral("cp"), pot)};
    // No row is selected before choosing, so what the form shows afterwards comes from the choice.
    // P1 already has a header, so only P2 gets a new one.
    form->selectProduct(-1);
    form->chooseProducts();
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfm WHERE 编号 = 'P1'")), 1);
    const Row added = db().first(QStringLiteral("SELECT * FROM pfm WHERE 编号 = 'P2'"));
    EXPECT_EQ(added.text(QStringLiteral("名称")), QStringLiteral("水壶"));
    EXPECT_EQ(added.text(QStringLiteral("型号")), QStringLiteral("1L"));
    // The first ticked product's own BOM is the one shown.
    EXPECT_EQ(form->currentBomId(), bom);
    EXPECT_EQ(shownLines(), QStringList{"M1 塑料粒 2"});
}

TEST_F(PfFormTest, GoodsWindowsFillTheCurrentRows) {
    // A product for a new row.
    form->addProduct();
    // pickProduct is what the chooseGoods hook hands over.
    pickProduct = pot;
    form->chooseProductGoods();
    EXPECT_TRUE(chosenTaken);
    const int row = form->currentProductRow();
    EXPECT_EQ(form->products()->value(row, QStringLiteral("编号")).toString(), QStringLiteral("P2"));
    EXPECT_EQ(form->products()->value(row, QStringLiteral("型号")).toString(), QStringLiteral("1L"));
    ASSERT_TRUE(form->saveProducts());

    // A product that has a BOM, chosen for an empty new row: its BOM shows and the row goes.
    form->addProduct();
    pickProduct = cup;
    form->chooseProductGoods();
    EXPECT_EQ(form->currentBomId(), bom);
    // Still two rows: the empty new row was dropped, not saved.
    EXPECT_EQ(form->products()->rowCount(), 2);
    EXPECT_FALSE(form->products()->isDirty());

    // A material, even one with a supplier, fills the current line of that BOM; 数量 is typed.
    form->addMaterial();
    pickMaterial = materials.value(QStringLiteral("X9"));
    form->chooseMaterialGoods();
    // After code and name are filled in, the grid's cursor moves to 数量 for typing.
    EXPECT_EQ(form->materialGrid()->currentField(), QStringLiteral("数量"));
    form->materials()->setValue(form->materialGrid()->currentSourceRow(), QStringLiteral("数量"), 4);
    ASSERT_TRUE(form->saveMaterials());
    EXPECT_EQ(storedLines(bom), (QStringList{"M1 2", "X9 4"}));
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfd WHERE 原料名称 = '纸箱' AND idn = :i"),
                    {{QStringLiteral("i"), bom}}),
              1);
}

TEST_F(PfFormTest, MaterialChooserAddsTickedMaterialsOfQuantityOne) {
    QStringList items;
    for (QAction* a : form->materialMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"增加", "修改", "删除", "-", "选择材料"}));

    // No product selected: the chooser does not open, and the window says why.
    form->searchEdit()->setText(QStringLiteral("无此"));
    form->chooseMaterials();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先选择BOM产品！"));
    EXPECT_EQ(chooser, nullptr);
    form->searchEdit()->clear();

    form->chooseMaterials();
    ASSERT_NE(chooser, nullptr);
    // The chooser shows its mode pfcl in its child named xz.
    EXPECT_EQ(chooser->findChild<QObject*>(QStringLiteral("xz"))->property("text").toString(),
              QStringLiteral("pfcl"));
    QStringList offered;
    for (int r = 0; r < chooser->model()->rowCount(); ++r)
        offered << chooser->model()->value(r, QStringLiteral("商品编号")).toString();
    EXPECT_EQ(offered, (QStringList{"M1", "M2"})); // 纸箱 has a supplier

    // Confirming with nothing ticked only warns and adds nothing.
    chooser->confirm();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先勾选要加入的材料！"));
    // M1 once more and M2: a material twice on one BOM is two lines.
    chooser->model()->setTicked(0, true);
    chooser->model()->setTicked(1, true);
    chooser->confirm();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("材料已加入!"));
    EXPECT_EQ(shownLines(), (QStringList{"M1 塑料粒 2", "M1 塑料粒 1", "M2 铁钉 1"}));
    // The chooser stays open after adding, for further choices.
    EXPECT_TRUE(chooser->isVisible());

    // When TRFP_SHOTS names a folder, a picture of the form is saved there. Otherwise this step is
    // skipped.
    if (const QByteArray out = qgetenv("TRFP_SHOTS"); !out.isEmpty()) {
        chooser->hide();
        form->resize(1000, 480);
        form->show();
        QApplication::processEvents();
        form->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("pfForm.png")));
    }
}

TEST_F(PfFormTest, LeavingAColumnOrTheProductWritesTheLines) {
    const qint64 other =
        db().insertReturningKey(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES ('P2', '水壶')"), {},
                                QStringLiteral("idn"))
            .toLongLong();
    form->open();
    form->addMaterial();
    const int line = form->materialGrid()->currentSourceRow();
    form->materials()->setValue(line, QStringLiteral("原料编号"), QStringLiteral("M2"));
    // Moving the cursor to another column writes the pending line, with quantity 0 because none
    // was typed.
    form->materialGrid()->setCurrentCell(line, QStringLiteral("数量"));
    EXPECT_FALSE(form->materials()->isDirty());
    EXPECT_EQ(storedLines(bom), (QStringList{"M1 2", "M2 0"}));

    form->materials()->setValue(line, QStringLiteral("数量"), 7);
    // Switching product writes the edited quantity first. The grid then shows the other header,
    // which has no lines.
    form->selectProduct(form->products()->rowOfId(other));
    EXPECT_EQ(storedLines(bom), (QStringList{"M1 2", "M2 7"}));
    EXPECT_EQ(form->materialGrid()->rowCount(), 0);
}

namespace {

// A minimal WindowHost that keeps, by name, the open functions registered with it, so the test can
// call them. Its page and grid queries return null.
class TestFrame : public WindowHost {
public:
    QWidget* hostWidget() override { return &widget; }
    void registerWindow(const QString& name, std::function<void()> open) override {
        opens[name] = std::move(open);
    }
    QWidget* page(const QString&) const override { return nullptr; }
    void showPage(const QString&) override {}
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }
    QWidget widget;
    QHash<QString, std::function<void()>> opens;
};

} // namespace

TEST(BomWindows, TheLauncherShowsOneKeptWindowMaximised) {
    TempDb temp;
    ScriptedDialogs dialogs;
    temp.db().exec(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES ('P1', '水杯'), ('P2', '水壶')"));
    TestFrame frame;
    installBomWindows(frame, temp.db(), {});
    ASSERT_TRUE(frame.opens.contains(QStringLiteral("pfForm")));
    QList<PfForm*> shown;
    // Each modal show is intercepted: it checks the form is maximised and records it. The first
    // time it also moves to row 1, and it returns 0 as the dialog result without blocking.
    dialogs.onModal([&](QDialog* d) {
        auto* form = qobject_cast<PfForm*>(d);
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
            shown << form;
            if (shown.size() == 1)
                form->selectProduct(1);
        }
        return 0;
    });
    // Opening twice must show the same object both times.
    frame.opens[QStringLiteral("pfForm")]();
    frame.opens[QStringLiteral("pfForm")]();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], shown[1]);
    // Opened again on the product it was left on.
    EXPECT_EQ(shown[1]->currentProductRow(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}
