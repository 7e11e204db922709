// The record editor's window: locks and refusals, header rules, line rules and adding goods.

#include "editor_fixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>

#include "app/main_window.h"
#include "delivery/entry_page.h"
#include "delivery/xzcp_form.h"
#include "platform/datagrid.h"
#include "platform/goods_code_delegate.h"
#include "platform/grid_registry.h"
#include "platform/inifile.h"
#include "printing/printing_windows.h"
#include "printing/records_install.h"
#include "printing/records_page.h"

using namespace editing;

namespace {

// The fixture is EditorFixture unchanged. It supplies form, kNote, dialogs and the box, combo,
// child, type and snapshot helpers used below.
class ShdxgFormTest : public EditorFixture {};

TEST_F(ShdxgFormTest, OpensOnANoteWithTheHeaderLocked) {
    // A number with no stored note makes loadNote return false. The fixture's note then loads.
    EXPECT_FALSE(form->loadNote(QStringLiteral("没有这张单")));
    ASSERT_TRUE(form->loadNote(kNote));
    EXPECT_EQ(form->objectName(), QStringLiteral("ShdxgForm"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("送货单记录修改"));
    EXPECT_EQ(box("shdno")->text(), kNote);
    EXPECT_EQ(combo("custname")->currentText(), QStringLiteral("甲公司"));
    EXPECT_EQ(box("kpdate")->text(), QStringLiteral("2026年03月05日"));
    EXPECT_EQ(combo("shcp")->currentText(), QStringLiteral("粤B·12345"));
    EXPECT_EQ(box("sqje")->text(), QStringLiteral("100"));
    EXPECT_EQ(box("bcje")->text(), QStringLiteral("25"));
    EXPECT_EQ(box("bcsk")->text(), QString());
    // qkje is 125: sqje 100 plus bcje 25, less an empty bcsk, which counts as 0.
    EXPECT_EQ(box("qkje")->text(), QStringLiteral("125"));
    EXPECT_EQ(form->lines()->rowCount(), 1);
    // A fresh load locks the header but leaves the lines editable.
    EXPECT_TRUE(form->isHeaderLocked());
    EXPECT_TRUE(box("shdno")->isReadOnly());
    EXPECT_FALSE(combo("custname")->isEnabled());
    EXPECT_FALSE(form->areLinesReadOnly());
    EXPECT_TRUE(combo("custname")->findText(QStringLiteral("乙公司")) >= 0);
    for (const char* name : {"ebtn", "sbtn", "gbbtn"})
        EXPECT_NE(form->findChild<QPushButton*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_NE(form->findChild<DataGrid*>(QStringLiteral("xggrid")), nullptr);
}

// Every state but 未打印 keeps the note as it is, each action with its own refusal.
TEST_F(ShdxgFormTest, ANoteThatIsNotUnprintedRefusesEveryChange) {
    // Each action is paired with the refusal it must show. unlock and deleteLine each have their
    // own wording; the three line actions share one.
    const struct {
        const char* action;
        std::function<void(ShdxgForm&)> run;
        QString message;
    } actions[] = {
        {"修改 &E", [](ShdxgForm& f) { f.unlock(); },
         QStringLiteral("送货单记录不是未打印状态，不能修改资料!")},
        {"修改", [](ShdxgForm& f) { f.editLines(); }, QStringLiteral("送货单不是未打印状态，不能再修改!")},
        {"增加", [](ShdxgForm& f) { f.addLine(); }, QStringLiteral("送货单不是未打印状态，不能再修改!")},
        {"商品编号", [](ShdxgForm& f) { f.openProductChooser(0); },
         QStringLiteral("送货单不是未打印状态，不能再修改!")},
        {"删除", [](ShdxgForm& f) { f.deleteLine(); },
         QStringLiteral("送货单记录不是未打印状态，不能删除资料!")},
    };
    for (const char* state : {"已打印", "已签回", "已收款", "已作废", "外发单"}) {
        // There is no WHERE, so every note, the fixture's included, is set to the state.
        db().exec(QStringLiteral("UPDATE shd SET 状态 = :s"),
                  {{QStringLiteral("s"), QString::fromUtf8(state)}});
        ASSERT_TRUE(form->loadNote(kNote));
        EXPECT_TRUE(form->areLinesReadOnly()) << state;
        // A current line is set so that deleteLine has a line to refuse.
        form->grid()->setCurrentSourceRow(0);
        const QString before = snapshot();
        for (const auto& a : actions) {
            dialogs.clear();
            a.run(*form);
            // Exactly one message per action; a second message or none at all fails here.
            ASSERT_EQ(dialogs.messages().size(), 1) << state << " " << a.action;
            EXPECT_EQ(dialogs.lastText(), a.message) << state << " " << a.action;
            EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
            EXPECT_FALSE(dialogs.messages().last().question);
            EXPECT_TRUE(form->isHeaderLocked());
            EXPECT_TRUE(form->areLinesReadOnly());
            EXPECT_EQ(form->lines()->rowCount(), 1);
        }
        // The snapshot taken before any action must match after all five, so no refusal stored
        // anything.
        EXPECT_EQ(snapshot(), before) << state;
    }
}

TEST_F(ShdxgFormTest, UnlockingAnUnprintedNoteOpensHeaderAndLines) {
    ASSERT_TRUE(form->loadNote(kNote));
    child<QPushButton>("ebtn")->click();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(form->isHeaderLocked());
    EXPECT_FALSE(box("shdno")->isReadOnly());
    EXPECT_TRUE(combo("custname")->isEnabled());
    // The two boxes stay read-only after unlocking, and the next test shows qkje being worked out
    // from the other boxes.
    EXPECT_TRUE(box("bcje")->isReadOnly());
    EXPECT_TRUE(box("qkje")->isReadOnly());
    ASSERT_TRUE(form->save());
    // A successful save locks the lines again; editLines opens them.
    EXPECT_TRUE(form->areLinesReadOnly());
    form->editLines();
    EXPECT_FALSE(form->areLinesReadOnly());
}

TEST_F(ShdxgFormTest, PickingADateSetsBothDateTexts) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    child<QDateEdit>("kp")->setDate(QDate(2026, 4, 7));
    // The picker writes 日期 zero-padded, while shrq follows the locale's short date format.
    EXPECT_EQ(box("kpdate")->text(), QStringLiteral("2026年04月07日"));
    EXPECT_EQ(box("shrq")->text(), QLocale().toString(QDate(2026, 4, 7), QLocale::ShortFormat));
    ASSERT_TRUE(form->save());
    EXPECT_EQ(noteText(kNote, "日期"), QStringLiteral("2026年04月07日"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 日期2 FROM shd")).toDate(), QDate(2026, 4, 7));
}

// 日期 and 日期2 have one source, the picker: the text box cannot be typed into, and a note whose
// 日期 was typed without leading zeros (and has no 日期2) opens on its day and is saved with both.
TEST_F(ShdxgFormTest, TheDateTextFollowsThePickerOnly) {
    // 日期 without leading zeros and a NULL 日期2: the picker must read its day from the text alone.
    db().exec(QStringLiteral("UPDATE shd SET 日期 = '2026年3月7日', 日期2 = NULL"));
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    EXPECT_TRUE(box("kpdate")->isReadOnly());
    EXPECT_EQ(child<QDateEdit>("kp")->date(), QDate(2026, 3, 7));
    EXPECT_EQ(box("kpdate")->text(), QStringLiteral("2026年03月07日"));
    ASSERT_TRUE(form->save());
    EXPECT_EQ(noteText(kNote, "日期"), QStringLiteral("2026年03月07日"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT 日期2 FROM shd")).toDate(), QDate(2026, 3, 7));
}

// "关闭 &X" with unsaved edits asks first; yes saves, no drops them; without edits nothing is asked.
TEST_F(ShdxgFormTest, ClosingWithUnsavedEditsAsksToSave) {
    // Each case pairs an edit with the answer expected to the close question and the 总金额 and 备注
    // expected in the database afterwards.
    const struct {
        const char* what;
        std::function<void()> edit;
        std::optional<bool> answer; // none: no question expected
        double total;               // 总金额 stored afterwards
        const char* remark;         // 备注 stored afterwards
    } cases[] = {
        {"nothing changed", [] {}, std::nullopt, 25, ""},
        {"unlocked, nothing changed", [this] { form->unlock(); }, std::nullopt, 25, ""},
        {"header, yes",
         [this] {
             form->unlock();
             box("bz")->setText(QStringLiteral("改过"));
         },
         true, 25, "改过"},
        {"header, no",
         [this] {
             form->unlock();
             box("bz")->setText(QStringLiteral("改过"));
         },
         false, 25, ""},
        {"date, yes",
         [this] {
             form->unlock();
             child<QDateEdit>("kp")->setDate(QDate(2026, 3, 8));
         },
         true, 25, ""},
        {"line, no", [this] { type(0, "数量", QStringLiteral("4")); }, false, 25, ""},
        {"line, yes", [this] { type(0, "数量", QStringLiteral("4")); }, true, 10, ""},
    };
    for (const auto& c : cases) {
        // 备注 is reset each round so the check sees only this case's save. A NULL is expected to
        // read back as empty.
        db().exec(QStringLiteral("UPDATE shd SET 备注 = NULL"));
        ASSERT_TRUE(form->loadNote(kNote)) << c.what;
        // Shown first so that isVisible afterwards tells whether the click closed the window.
        form->show();
        c.edit();
        dialogs.clear();
        // An answer is queued only for cases that expect the question; the others must show no
        // message at all.
        if (c.answer)
            dialogs.answerNext(*c.answer);
        child<QPushButton>("gbbtn")->click();
        EXPECT_FALSE(form->isVisible()) << c.what;
        if (c.answer) {
            ASSERT_FALSE(dialogs.messages().isEmpty()) << c.what;
            EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("您修改了这笔记录,要保存吗?"))
                << c.what;
            EXPECT_EQ(dialogs.messages().first().caption, QStringLiteral("信息")) << c.what;
            EXPECT_TRUE(dialogs.messages().first().question) << c.what;
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.what;
        }
        // 'line, yes' stores 10 because 数量 went from 10 to 4 at 售价 2.5. Every other case keeps 25,
        // since no line changed or the change was dropped.
        EXPECT_DOUBLE_EQ(noteColumn(kNote, "总金额"), c.total) << c.what;
        EXPECT_EQ(noteText(kNote, "备注"), QString::fromUtf8(c.remark)) << c.what;
    }
}

TEST_F(ShdxgFormTest, AFailedSaveOnClosingKeepsTheWindowOpen) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->show();
    form->unlock();
    // A non-number in sqje makes the save fail after Yes, so the close stops and a second message
    // gives the reason.
    box("sqje")->setText(QStringLiteral("不是数字"));
    dialogs.answerNext(true);
    child<QPushButton>("gbbtn")->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.messages().size(), 2); // the question, then why the save stopped
    form->hide();
}

// The code cell leaves room for a whole 13-digit barcode beside its button.
TEST_F(ShdxgFormTest, TheCodeCellShowsAWholeBarcodeBesideItsButton) {
    // Thirteen digits, the length the cell must show next to its button.
    db().exec(QStringLiteral("UPDATE shdsp SET 商品编号 = '6901234567892'"));
    ASSERT_TRUE(form->loadNote(kNote));
    form->show();
    QTableView* view = form->grid()->view();
    const int width = form->grid()->columnWidth(QStringLiteral("商品编号"));
    // Both rectangles come from the same 24-pixel cell of the column's width; the text part must
    // not overlap the button.
    const QRect text = GoodsCodeDelegate::textRect(QRect(0, 0, width, 24));
    EXPECT_FALSE(text.intersects(GoodsCodeDelegate::buttonRect(QRect(0, 0, width, 24))));
    // The item's own margins take a few pixels on either side of the text.
    EXPECT_GE(text.width() - 8, view->fontMetrics().horizontalAdvance(QStringLiteral("6901234567892")));
    form->hide();
}

// The editor is made on first use; its grid still keeps its layout in section "xg" from one run
// to the next, as the grids made at start do.
TEST_F(ShdxgFormTest, TheLineGridKeepsItsLayoutInTheSettingsFile) {
    // This is the same file the fixture's grids use. Each run builds a fresh main window on it, so
    // the second run reads back only what the first saved.
    const QString iniPath = QDir(t.folder()).filePath(QStringLiteral("kvjxc.ini"));
    auto run = [&](const std::function<void(DataGrid*)>& withGrid) {
        GridRegistry grids(iniPath);
        MainWindow main(*ctx, grids);
        installPrintingWindows(main, *ctx, main.entryPage(), xzcpChooserMaker(db()));
        // The layout is restored before the editor exists, because the editor is made on first use
        // later in run.
        grids.restoreAfterLogin();
        RecordsPage* page = recordsPage(main);
        ASSERT_NE(page, nullptr);
        page->showNewest();
        // The fixture holds a single note, so the newest list makes it current.
        ASSERT_EQ(page->currentNumber(), kNote);
        page->editCurrent();
        auto* editor = main.findChild<ShdxgForm*>(QStringLiteral("ShdxgForm"));
        ASSERT_NE(editor, nullptr);
        withGrid(editor->grid());
        // Saving at close writes the editor grid's layout into the file, which is checked after
        // the first run.
        ASSERT_TRUE(grids.saveAtClose());
    };
    run([](DataGrid* grid) { grid->setColumnWidth(QStringLiteral("备注"), 231); });
    IniFile ini(iniPath);
    ASSERT_TRUE(ini.load());
    // The width is stored under section xg with the grid's name, xggrid, before the column name.
    EXPECT_FALSE(ini.value(QStringLiteral("xg"), QStringLiteral("xggrid.备注")).isEmpty());
    run([](DataGrid* grid) { EXPECT_EQ(grid->columnWidth(QStringLiteral("备注")), 231); });
}

TEST_F(ShdxgFormTest, AKnownCustomerNameBringsItsContactAndAnUnknownOneKeepsTheNotes) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    // A name with no stored customer leaves the address, phone and customer number the note
    // already had.
    combo("custname")->setEditText(QStringLiteral("没有的客户"));
    EXPECT_EQ(box("shdz")->text(), QStringLiteral("旧地址"));
    EXPECT_EQ(box("lxdh")->text(), QStringLiteral("旧电话"));
    EXPECT_EQ(box("khno")->text(), QStringLiteral("K1"));

    // A known name replaces them all with the stored customer's number, address, phones and
    // contact.
    combo("custname")->setEditText(QStringLiteral("乙公司"));
    EXPECT_EQ(box("khno")->text(), QStringLiteral("K2"));
    EXPECT_EQ(box("shdz")->text(), QStringLiteral("广州天河区二路2号"));
    EXPECT_EQ(box("lxdh")->text(), QStringLiteral("020-2222"));
    EXPECT_EQ(box("sjedit")->text(), QStringLiteral("13900000002"));
    EXPECT_EQ(box("lxr")->text(), QStringLiteral("李四"));
}

TEST_F(ShdxgFormTest, DebtAfterFollowsTheBoxesOnlyWhileTheHeaderIsEdited) {
    ASSERT_TRUE(form->loadNote(kNote));
    // While the header is locked, typing into bcsk leaves qkje at 125.
    box("bcsk")->setText(QStringLiteral("7")); // locked: nothing recomputed
    EXPECT_EQ(box("qkje")->text(), QStringLiteral("125"));
    form->unlock();
    // qkje is sqje plus bcje (25) less bcsk. For example, 100 + 25 − 5 = 120, and 0 + 25 − 30 =
    // −5. A text that is not a number leaves the last result, −5.
    const struct {
        const char* previous;
        const char* received;
        const char* after;
    } cases[] = {
        {"100", "5", "120"},
        {"100", "", "125"}, // an empty box counts as 0
        {"", "30", "-5"},
        {"", "abc", "-5"}, // not a number: the last figure stays
    };
    for (const auto& c : cases) {
        box("sqje")->setText(QString::fromUtf8(c.previous));
        box("bcsk")->setText(QString::fromUtf8(c.received));
        EXPECT_EQ(box("qkje")->text(), QString::fromUtf8(c.after)) << c.previous << " / " << c.received;
    }
}

// Each typed number recomputes only its line; tax rate and tax-inclusive price never derive 售价.
TEST_F(ShdxgFormTest, TypedNumbersRecomputeTheLineWithoutDerivingThePrice) {
    ASSERT_TRUE(form->loadNote(kNote));
    NoteLinesModel* m = form->lines();
    const struct {
        const char* field;
        const char* text;
        double price;
        std::optional<double> tax;
        double amount;
    } steps[] = {
        {"数量", "4", 2.5, std::nullopt, 10}, {"售价", "5", 5, std::nullopt, 20},
        {"折扣", "50", 5, std::nullopt, 10},  {"税率", "10", 5, 1, 11},
        {"含税单价", "117", 5, 1, 11},        {"散数", "2", 5, 1, 11}, // no loose price yet
        {"散数单价", "1", 5, 1.1, 12.1},      {"税率", "", 5, std::nullopt, 11},
        {"折扣", "0", 5, std::nullopt, 0},
    };
    for (const auto& s : steps) {
        type(0, s.field, QString::fromUtf8(s.text));
        EXPECT_DOUBLE_EQ(m->value(0, QStringLiteral("售价")).toDouble(), s.price) << s.field << "=" << s.text;
        const QVariant tax = m->value(0, QStringLiteral("税额"));
        EXPECT_EQ(tax.isNull(), !s.tax.has_value()) << s.field << "=" << s.text;
        if (s.tax) {
            EXPECT_DOUBLE_EQ(tax.toDouble(), *s.tax) << s.field << "=" << s.text;
        }
        EXPECT_DOUBLE_EQ(m->value(0, QStringLiteral("金额")).toDouble(), s.amount)
            << s.field << "=" << s.text;
    }
    // A non-numeric quantity is refused by setData.
    EXPECT_FALSE(m->setData(m->index(0, m->fieldColumn(QStringLiteral("数量"))), QStringLiteral("十")));
}

TEST_F(ShdxgFormTest, AreaModeComputesTheAreaAndTheAmount) {
    // 金额公式 1 turns on area mode. The settings are reloaded and the form made again so that it is
    // built under the new setting.
    db().exec(QStringLiteral("UPDATE 销货单位 SET 金额公式 = 1"));
    ctx->settings.load(db());
    form = std::make_unique<ShdxgForm>(*ctx);
    ASSERT_TRUE(form->loadNote(kNote));
    type(0, "长", QStringLiteral("1200"));
    type(0, "宽", QStringLiteral("800"));
    type(0, "数量", QStringLiteral("2"));
    type(0, "售价", QStringLiteral("50"));
    // The area is 1200 × 800 / 1,000,000 = 0.96. The amount is 0.96 × 2 × 50 = 96.
    EXPECT_DOUBLE_EQ(form->lines()->value(0, QStringLiteral("面积")).toDouble(), 0.96);
    EXPECT_DOUBLE_EQ(form->lines()->value(0, QStringLiteral("金额")).toDouble(), 96);
}

TEST_F(ShdxgFormTest, EnterStampsTheLineWithTheNotesNumber) {
    ASSERT_TRUE(form->loadNote(kNote));
    form->unlock();
    // The second line starts with no number. The header box then takes a new one, which Enter must
    // copy into the line.
    form->lines()->appendLine(QString(), QStringLiteral("甲公司"));
    box("shdno")->setText(QStringLiteral("2026030077"));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTableView* view = form->grid()->view();

    // On a cell that is not being edited.
    form->grid()->setCurrentCell(0, QStringLiteral("数量"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(form->lines()->value(0, QStringLiteral("送货单号")).toString(), QStringLiteral("2026030077"));
    EXPECT_EQ(form->grid()->currentField(), QStringLiteral("售价"));

    // In a cell's editor: the line the edit went to, although the cursor moves on.
    form->grid()->setCurrentCell(1, QStringLiteral("数量"));
    view->edit(view->currentIndex());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(form->lines()->value(1, QStringLiteral("数量")).toDouble(), 7);
    EXPECT_EQ(form->lines()->value(1, QStringLiteral("送货单号")).toString(), QStringLiteral("2026030077"));
    form->hide();
}

TEST_F(ShdxgFormTest, TheMenuOffersItsThreeEntries) {
    QStringList entries;
    for (QAction* a : form->lineMenu()->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除")}));
    ASSERT_TRUE(form->loadNote(kNote));
    // The first entry is 增加. It appends a line carrying the note's number and customer.
    form->lineMenu()->actions().at(0)->trigger();
    ASSERT_EQ(form->lines()->rowCount(), 2);
    EXPECT_EQ(form->lines()->value(1, QStringLiteral("送货单号")).toString(), kNote);
    EXPECT_EQ(form->lines()->value(1, QStringLiteral("客户名称")).toString(), QStringLiteral("甲公司"));
}

// Two products, and a customer price of 8.5 for P1 that applies only to 甲公司.
class ChooserTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        db().exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 规格型号, 单位, 售价) VALUES"
                                 " ('P1', '螺丝', 'M6', '盒', 10), ('P2', '螺母', 'M8', '袋', 20)"));
        db().exec(
            QStringLiteral("INSERT INTO khdj (客户名称, 商品编号, 客户价格) VALUES ('甲公司', 'P1', 8.5)"));
        ASSERT_TRUE(form->loadNote(kNote));
    }
    // Runs the chooser: the handler acts on it while it is shown.
    void choose(int line, const std::function<void(XzcpForm*)>& act) {
        // The handler checks that the chooser opened in xg mode, lets the test act on it, and
        // returns whatever result the chooser ends with.
        dialogs.onModal([&](QDialog* d) {
            auto* chooser = qobject_cast<XzcpForm*>(d);
            EXPECT_NE(chooser, nullptr);
            if (!chooser)
                return 0;
            EXPECT_EQ(chooser->mode(), QStringLiteral("xg"));
            EXPECT_EQ(chooser->findChild<QLabel*>(QStringLiteral("xglb"))->text(), QStringLiteral("xg"));
            act(chooser);
            return chooser->result();
        });
        form->openProductChooser(line);
    }
    // Looks up the chooser's source row holding the code, or returns -1 if there is none. It
    // treats the source model as a PendingRowsModel.
    int chooserRow(XzcpForm* c, const char* code) {
        QAbstractItemModel* m = c->grid()->sourceModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (static_cast<PendingRowsModel*>(m)->record(r).value(QStringLiteral("商品编号")).toString() ==
                QString::fromUtf8(code))
                return r;
        return -1;
    }
};

TEST_F(ChooserTest, TickedGoodsBecomeLinesOfTheNoteAtTheCustomersPrices) {
    choose(-1, [&](XzcpForm* c) {
        QAbstractItemModel* m = c->grid()->sourceModel();
        // P2 is ticked before P1, yet below P1 comes first, so the order of the added lines is not
        // the order of ticking.
        const int tick = static_cast<PendingRowsModel*>(m)->fieldIndex(QStringLiteral("选择"));
        for (const char* code : {"P2", "P1"})
            m->setData(m->index(chooserRow(c, code), tick), Qt::Checked, Qt::CheckStateRole);
        c->findChild<QPushButton*>(QStringLiteral("qdbtn"))->click();
    });
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("产品已加入!"));
    NoteLinesModel* lines = form->lines();
    ASSERT_EQ(lines->rowCount(), 3);
    const struct {
        const char* code;
        double price;
    } added[] = {{"P1", 8.5}, {"P2", 20}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines->value(1 + i, QStringLiteral("商品编号")).toString(),
                  QString::fromUtf8(added[i].code));
        EXPECT_DOUBLE_EQ(lines->value(1 + i, QStringLiteral("售价")).toDouble(), added[i].price);
        EXPECT_EQ(lines->value(1 + i, QStringLiteral("送货单号")).toString(), kNote);
        EXPECT_EQ(lines->value(1 + i, QStringLiteral("客户名称")).toString(), QStringLiteral("甲公司"));
    }
    // The delivery working list is left alone, and nothing is stored before the save.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM cust_sp")), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM shdsp")), 1);
    // No row of xzcp is left ticked.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM xzcp WHERE 选择 = TRUE")), 0);
}

TEST_F(ChooserTest, ADoubleClickWritesTheProductIntoTheLine) {
    auto doubleClick = [&](const char* code, std::optional<bool> answer) {
        dialogs.clear();
        choose(0, [&](XzcpForm* c) {
            if (answer)
                dialogs.answerNext(*answer);
            // The double click lands on the row's 名称 cell.
            Q_EMIT c->grid()->doubleClicked(chooserRow(c, code), QStringLiteral("名称"));
        });
    };
    doubleClick("P2", std::nullopt);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    ASSERT_EQ(form->lines()->rowCount(), 1);
    EXPECT_EQ(form->lines()->value(0, QStringLiteral("商品编号")).toString(), QStringLiteral("P2"));
    EXPECT_EQ(form->lines()->value(0, QStringLiteral("名称")).toString(), QStringLiteral("螺母"));
    // 10 at the product's price 20.
    EXPECT_DOUBLE_EQ(form->lines()->value(0, QStringLiteral("金额")).toDouble(), 200);

    // A product the note already has asks first; No keeps the line as it is.
    form->lines()->setValue(0, QStringLiteral("售价"), 19);
    doubleClick("P2", false);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?"));
    EXPECT_DOUBLE_EQ(form->lines()->value(0, QStringLiteral("售价")).toDouble(), 19);
    // Yes writes the product over the same line at 20, and no second line is added.
    doubleClick("P2", true);
    EXPECT_DOUBLE_EQ(form->lines()->value(0, QStringLiteral("售价")).toDouble(), 20);
    EXPECT_EQ(form->lines()->rowCount(), 1);
}

// With TRFP_SHOTS=<folder> the window is drawn into a PNG there, to look at.
TEST_F(ShdxgFormTest, Screenshot) {
    const QString shots = qEnvironmentVariable("TRFP_SHOTS");
    // Without the variable the test is skipped rather than passed.
    if (shots.isEmpty())
        GTEST_SKIP() << "TRFP_SHOTS not set";
    db().exec(QStringLiteral(
        "UPDATE shd SET 送货地址 = '深圳市宝安区西乡街道固戍一路 88 号', 联系人 = '张三',"
        " 手机 = '13800000001', 业务员 = '王五', 收款方式 = '月结', 发货方式 = '送货上门',"
        " 开票方式 = '增值税专票', 订单号码 = 'DD-2026-031', 备注 = '周五前送到，请提前电话联系'"));
    const char* goods[][5] = {{"B2", "不锈钢六角螺栓", "M8×40", "盒", "31.59"},
                              {"C3", "尼龙自锁螺母", "M10", "袋", "18.6"},
                              {"D4", "镀锌平垫圈", "Φ12", "包", "7.2"}};
    for (const auto& g : goods) {
        const QString code = QString::fromUtf8(g[0]);
        // Three more lines; each is then given its name, size and unit, with 折扣 90 and 税率 17,
        // found by its code.
        addLine(kNote, QStringLiteral("甲公司"), code, 3, 10, QString::fromUtf8(g[4]).toDouble());
        db().exec(
            QStringLiteral("UPDATE shdsp SET 名称 = :n, 规格型号 = :g, 单位 = :u, 颜色 = '银色', 折扣 = 90,"
                           " 税率 = 17 WHERE 商品编号 = :c"),
            {{QStringLiteral("n"), QString::fromUtf8(g[1])},
             {QStringLiteral("g"), QString::fromUtf8(g[2])},
             {QStringLiteral("u"), QString::fromUtf8(g[3])},
             {QStringLiteral("c"), code}});
    }
    ASSERT_TRUE(form->loadNote(kNote));
    form->show();
    QApplication::processEvents();
    QDir().mkpath(shots);
    EXPECT_TRUE(form->grab().save(QDir(shots).filePath(QStringLiteral("shdxg_form_locked.png"))));
    form->unlock();
    form->grid()->setCurrentCell(1, QStringLiteral("数量"));
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QDir(shots).filePath(QStringLiteral("shdxg_form.png"))));
    form->hide();
}

} // namespace
