/*
 * Tests CustomerTreePanel, the customer tree with its buttons and its search box, against a
 * temporary database that holds the six-node SmallTree. The fixture writes the rows, builds the
 * panel, shows it and makes it the active window so focus, keys and mouse clicks behave as on
 * screen; most tests then call rebuild to read the table into the tree. The tests press buttons by
 * objectName (xjbtn, xjkhbtn, gmbtn, ycbtn, scbtn, drbtn), type into the search box Lnode, or call
 * dropNode and selectByPsid directly. They check the tree as shown, currentPsid and currentName,
 * the signals customerActivated, customerFound and customerChosenByKeyboard, and the rows in the
 * database. ScriptedDialogs answers new-customer dialogs, input boxes and questions, and records
 * every message.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "customer_fixture.h"
#include "masterdata/acust_form.h"
#include "masterdata/customer_tree_panel.h"
#include "masterdata/customer_tree_widget.h"
#include "support/scripted_dialogs.h"

using namespace custtest;

namespace {

class CustomerTreePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed size keeps item rectangles for mouse clicks inside the viewport.
        panel.resize(260, 420);
        panel.show();
        QApplication::setActiveWindow(&panel);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    }

    Db& db() { return temp.db(); }
    QTreeWidget* trv() { return panel.findChild<QTreeWidget*>(QStringLiteral("trv")); }
    QLineEdit* lnode() { return panel.findChild<QLineEdit*>(QStringLiteral("Lnode")); }
    void click(const char* button) {
        auto* b = panel.findChild<QPushButton*>(QString::fromLatin1(button));
        // An ASSERT in a void helper ends only the helper: a missing button fails the test and
        // skips the click.
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QTreeWidgetItem* item(qint64 psid) { return panel.itemOfPsid(psid); }
    // The tree as shown: one caption per node, indented two spaces per level.
    QStringList shown() {
        QStringList out;
        // QTreeWidgetItemIterator visits items depth-first, including the children of collapsed
        // nodes; depth counts ancestors, so 上海甲分店 with two ancestors gets four spaces.
        for (QTreeWidgetItemIterator it(trv()); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
                ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
        }
        return out;
    }
    // Answers the next new-customer dialog by typing a name and pressing "保存&T".
    void answerNewCustomer(const QString& name) {
        // name is captured by value because the script runs later, when the panel opens the
        // dialog.
        dialogs.onModal([name](QDialog* d) {
            type(d->findChild<QLineEdit*>(QStringLiteral("khmc")), name);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bcbtn")), Qt::LeftButton);
            return d->result();
        });
    }

    TempDb temp;
    ScriptedDialogs dialogs;
    // SmallTree is declared before the panel, so its rows are written before the panel is built
    // from the same database.
    SmallTree tree{temp.db()};
    CustomerTreePanel panel{temp.db()};
};

} // namespace

TEST_F(CustomerTreePanelTest, RebuildShowsTheTreeAndSelectsTheDeepestFirstNode) {
    QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
    panel.rebuild();
    // The expected order matches how the rows were written; 上海甲分店 is reached by taking the first
    // child at each level from 华东 down, and it becomes current with one activation.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("华东"), QStringLiteral("  上海甲"),
                                    QStringLiteral("    上海甲分店"), QStringLiteral("  杭州乙"),
                                    QStringLiteral("华北"), QStringLiteral("  北京丙")}));
    EXPECT_EQ(panel.currentPsid(), tree.branch);
    EXPECT_EQ(panel.currentName(), QStringLiteral("上海甲分店"));
    EXPECT_TRUE(trv()->hasFocus());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toLongLong(), tree.branch);
}

// Builds its own panel with no rows and no SetUp: rebuild leaves the tree empty, psid 0, an empty
// name and no signal.
TEST(CustomerTreePanelEmpty, EmptyTableSelectsNothing) {
    TempDb temp;
    CustomerTreePanel panel(temp.db());
    QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
    panel.rebuild();
    EXPECT_EQ(panel.tree()->topLevelItemCount(), 0);
    EXPECT_EQ(panel.currentPsid(), 0);
    EXPECT_TRUE(panel.currentName().isEmpty());
    EXPECT_EQ(activated.count(), 0);
}

TEST_F(CustomerTreePanelTest, ClickingANodeMakesItCurrentOnce) {
    panel.rebuild();
    QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
    const auto clickOn = [this](qint64 psid) {
        QTreeWidgetItem* it = item(psid);
        trv()->scrollToItem(it);
        QTest::mouseClick(trv()->viewport(), Qt::LeftButton, {}, trv()->visualItemRect(it).center());
    };
    // Clicking the node that is already current still emits customerActivated, so the spy expects
    // two entries for the same psid.
    clickOn(tree.hangzhou); // changes the selection
    clickOn(tree.hangzhou); // the current node again: loaded again
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.at(0).at(0).toLongLong(), tree.hangzhou);
    EXPECT_EQ(activated.at(1).at(0).toLongLong(), tree.hangzhou);
    // Setting the current item in code emits too, making three.
    trv()->setCurrentItem(item(tree.beijing)); // the keyboard or any other way
    ASSERT_EQ(activated.count(), 3);
    EXPECT_EQ(activated.at(2).at(0).toLongLong(), tree.beijing);
}

TEST_F(CustomerTreePanelTest, NewAndBelowAddTheCustomerBesideOrUnderTheSelectedNode) {
    struct Case {
        const char* button;
        const char* name;
        qint64 parent; // database parent
        int position;  // index among the parent node's children
    };
    panel.rebuild();
    // With 杭州乙 selected, xjbtn adds a sibling: it lands at index 2 under 华东, after 上海甲 (0) and 杭州乙
    // (1); xjkhbtn then adds a child of the node just added, at index 0.
    const Case cases[] = {
        {"xjbtn", "宁波庚", tree.huadong, 2}, // beside 杭州乙: last child of 华东
        {"xjkhbtn", "宁波庚分店", 0, 0},      // below the new (selected) node
    };
    // Selecting 杭州乙 once is enough: after the first case the new node is current, which the second
    // case builds on.
    ASSERT_TRUE(panel.selectByPsid(tree.hangzhou));
    qint64 lastNew = 0;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        answerNewCustomer(name);
        QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
        click(c.button);
        const qint64 psid = panel.currentPsid();
        ASSERT_GT(psid, 0) << c.button;
        EXPECT_EQ(panel.currentName(), name);
        EXPECT_EQ(activated.count(), 1) << c.button;
        // A parent of 0 in the table stands for the node added by the previous case.
        const qint64 parent = c.parent ? c.parent : lastNew;
        EXPECT_EQ(fatherOf(db(), psid), parent) << c.button;
        QTreeWidgetItem* node = item(psid);
        ASSERT_TRUE(node->parent());
        EXPECT_EQ(CustomerTreeWidget::psidOf(node->parent()), parent);
        EXPECT_EQ(node->parent()->indexOfChild(node), c.position);
        lastNew = psid;
    }
    // The tree kept in step shows what a rebuild reads.
    const QStringList before = shown();
    // Equal lists before and after rebuild show that the items inserted in place sit where a fresh
    // read would put them.
    panel.rebuild();
    EXPECT_EQ(shown(), before);
}

TEST(CustomerTreePanelEmpty, NewCustomerWithNothingSelectedGoesToTheTop) {
    // Each button gets a fresh database, dialogs and panel so the first customer is always added
    // to an empty tree.
    for (const char* button : {"xjbtn", "xjkhbtn"}) {
        TempDb temp;
        ScriptedDialogs dialogs;
        CustomerTreePanel panel(temp.db());
        panel.rebuild();
        dialogs.onModal([](QDialog* d) {
            type(d->findChild<QLineEdit*>(QStringLiteral("khmc")), QStringLiteral("第一个客户"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bcbtn")), Qt::LeftButton);
            return d->result();
        });
        QTest::mouseClick(panel.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        ASSERT_EQ(panel.tree()->topLevelItemCount(), 1) << button;
        EXPECT_EQ(panel.currentName(), QStringLiteral("第一个客户"));
        // With nothing selected, both buttons write fatherid 0 and add a top-level node.
        EXPECT_EQ(fatherOf(temp.db(), panel.currentPsid()), 0);
    }
}

TEST_F(CustomerTreePanelTest, NewCustomerDialogStaysOpenOnAnEmptyNameAndCloseAddsNothing) {
    panel.rebuild();
    const qint64 rows = count(db(), QStringLiteral("SELECT COUNT(*) FROM cust"));
    int seenResult = -1;
    dialogs.onModal([&seenResult](QDialog* d) {
        // A name of three spaces is expected to be refused silently, even though another field has
        // text.
        type(d->findChild<QLineEdit*>(QStringLiteral("khmc")), QStringLiteral("   "));
        type(d->findChild<QLineEdit*>(QStringLiteral("shdz")), QStringLiteral("某地"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bcbtn")), Qt::LeftButton);
        seenResult = d->result(); // still open: neither accepted nor rejected yet
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("gbbtn")), Qt::LeftButton);
        return d->result();
    });
    click("xjbtn");
    // Result 0 after the save click means the dialog did not close; gbbtn then closes it without
    // adding a row, the selection stays on 上海甲分店, and no message is shown.
    EXPECT_EQ(seenResult, 0);
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust")), rows);
    EXPECT_EQ(panel.currentPsid(), tree.branch);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(CustomerTreePanelTest, RenameThroughTheInputBox) {
    panel.rebuild();
    ASSERT_TRUE(panel.selectByPsid(tree.shanghai));
    // The cust_sp row carries the old name, so the checks below also see whether a rename reaches
    // it.
    addWorkingLine(db(), QStringLiteral("上海甲"), tree.shanghai, QStringLiteral("A"));

    struct Case {
        QString answer; // null: Cancel
        const char* shown;
    };
    // A null answer stands for Cancel, blanks leave the name as it was, and the surrounding spaces
    // of the third answer are trimmed.
    const Case cases[] = {
        {QString(), "上海甲"},
        {QStringLiteral("   "), "上海甲"},
        {QStringLiteral(" 上海甲贸易 "), "上海甲贸易"},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        dialogs.typeNext(c.answer);
        QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
        click("gmbtn");
        // The one recorded message is the input prompt itself, with its caption and label.
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).caption, QStringLiteral("修改客户名称"));
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("请输入新的客户名称： "));
        const QString expected = QString::fromUtf8(c.shown);
        EXPECT_EQ(item(tree.shanghai)->text(0), expected);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :id"),
                              {{QStringLiteral("id"), tree.shanghai}})
                      .toString(),
                  expected);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT 客户名称 FROM cust_sp")).toString(), expected);
        // A rename reloads the entry page; nothing happening reloads nothing.
        EXPECT_EQ(activated.count(), expected == QStringLiteral("上海甲") ? 0 : 1);
    }
}

// The real input box, not the scripted one: what it shows and what it selects is the point.
TEST_F(CustomerTreePanelTest, RenameBoxOpensWithTheCurrentNameSelected) {
    panel.rebuild();
    ASSERT_TRUE(panel.selectByPsid(tree.hangzhou));
    // With no responder the real QInputDialog opens; renameCurrent blocks inside it, so a 10 ms
    // timer looks for it as the active modal widget and answers it.
    Dialogs::setResponder(nullptr);
    QString shown, selected;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        auto* edit = box->findChild<QLineEdit*>();
        shown = edit->text();
        selected = edit->selectedText();
        // End drops the selection and puts the cursor after the old name, so the typed 商行 is
        // appended: 杭州乙商行.
        QTest::keyClick(edit, Qt::Key_End);
        type(edit, QStringLiteral("商行"));
        box->accept();
    });
    poll.start(10);
    panel.renameCurrent();
    // The scripted responder is restored before the checks so the fixture's dialogs handles
    // anything after this point.
    Dialogs::setResponder(&dialogs);
    EXPECT_EQ(shown, QStringLiteral("杭州乙"));
    EXPECT_EQ(selected, QStringLiteral("杭州乙"));
    EXPECT_EQ(item(tree.hangzhou)->text(0), QStringLiteral("杭州乙商行"));
}

TEST_F(CustomerTreePanelTest, RenameRefusesANameLongerThanItsColumn) {
    panel.rebuild();
    ASSERT_TRUE(panel.selectByPsid(tree.hangzhou));
    // 251 characters, one past the 250 limit: the prompt is message 0 and the warning message 1,
    // and the name stays as it was in the tree and the table.
    dialogs.typeNext(QString(251, QChar(0x5E7F)));
    click("gmbtn");
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(1).icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("客户名称不能超过250个字符（现有251个），请改短一些。"));
    EXPECT_EQ(item(tree.hangzhou)->text(0), QStringLiteral("杭州乙"));
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '杭州乙'")), 1);
}

TEST_F(CustomerTreePanelTest, MoveOutPutsTheSelectedCustomerAtTheTopAndRebuilds) {
    // Same name elsewhere and a name containing it: both stay where they are.
    const qint64 twin = addCustomer(db(), QStringLiteral("上海甲"), tree.huabei);
    const qint64 longer = addCustomer(db(), QStringLiteral("新上海甲"), tree.hangzhou);
    panel.rebuild();
    ASSERT_TRUE(panel.selectByPsid(tree.shanghai));
    // Only the selected psid gets fatherid 0; the twin and 新上海甲 keep their parents, so the move is
    // by row, not by name.
    click("ycbtn");
    EXPECT_EQ(fatherOf(db(), tree.shanghai), 0);
    EXPECT_EQ(fatherOf(db(), twin), tree.huabei);
    EXPECT_EQ(fatherOf(db(), longer), tree.hangzhou);
    EXPECT_EQ(shown(),
              (QStringList{QStringLiteral("华东"), QStringLiteral("  杭州乙"), QStringLiteral("    新上海甲"),
                           QStringLiteral("上海甲"), QStringLiteral("  上海甲分店"), QStringLiteral("华北"),
                           QStringLiteral("  北京丙"), QStringLiteral("  上海甲")}));
    // The rebuilt tree takes the first child at each level: 华东, then 杭州乙, then 新上海甲.
    EXPECT_EQ(panel.currentPsid(), longer); // the rebuild selects the deepest first node
}

TEST_F(CustomerTreePanelTest, DeleteAsksAndRefusesCustomersWithSubCustomersWorkingListsNotesOrDebts) {
    // Set-up for each refusal: 北京丙 gets a cust_sp row, 老客户 a shd delivery note, 欠款客户 a debt of
    // 88.5; four customers get a khdj price row.
    addWorkingLine(db(), QStringLiteral("北京丙"), tree.beijing, QStringLiteral("A"));
    const qint64 withNotes = addCustomer(db(), QStringLiteral("老客户"));
    db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称) VALUES ('20260001', '老客户')"));
    const qint64 inDebt = addCustomer(db(), QStringLiteral("欠款客户"));
    db().exec(QStringLiteral("UPDATE cust SET 上欠金额 = 88.5 WHERE psid = :id"),
              {{QStringLiteral("id"), inDebt}});
    addPrice(db(), QStringLiteral("上海甲"), QStringLiteral("A"));
    addPrice(db(), QStringLiteral("杭州乙"), QStringLiteral("A"));
    addPrice(db(), QStringLiteral("老客户"), QStringLiteral("A"));
    addPrice(db(), QStringLiteral("欠款客户"), QStringLiteral("A"));
    panel.rebuild();
    struct Case {
        qint64 psid;
        bool yes;
        const char* warning; // empty: none
        bool gone;
    };
    const Case cases[] = {
        {tree.shanghai, true, "该客户下有下级客户,不能删除该客户", false},
        {tree.beijing, true, "该客户下有商品资料,不能删除该客户", false},
        {withNotes, true, "该客户已有送货单记录,不能删除该客户", false},
        {inDebt, true, "该客户的上欠金额不为0,不能删除该客户", false},
        {tree.hangzhou, false, "", false},
        {tree.hangzhou, true, "", true},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        ASSERT_TRUE(panel.selectByPsid(c.psid));
        const QString name = panel.currentName();
        // Every delete first asks a question; a refusal adds a warning after it.
        dialogs.answerNext(c.yes);
        click("scbtn");
        const QList<Dialogs::Message>& m = dialogs.messages();
        ASSERT_GE(m.size(), 1);
        EXPECT_TRUE(m.at(0).question);
        EXPECT_EQ(m.at(0).caption, QStringLiteral("提示"));
        EXPECT_EQ(m.at(0).text, QStringLiteral("是否删除客户？"));
        if (*c.warning) {
            ASSERT_EQ(m.size(), 2) << c.warning;
            EXPECT_EQ(m.at(1).icon, Dialogs::Icon::Warning);
            EXPECT_EQ(m.at(1).caption, QStringLiteral("提示信息"));
            EXPECT_EQ(m.at(1).text, QString::fromUtf8(c.warning));
        } else {
            EXPECT_EQ(m.size(), 1);
        }
        EXPECT_EQ(item(c.psid) == nullptr, c.gone) << name.toStdString();
        EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust WHERE psid = :id"),
                        {{QStringLiteral("id"), c.psid}}),
                  c.gone ? 0 : 1);
        // Price rows stay unless the customer is deleted; 北京丙 never had one, so its count is 0
        // anyway.
        EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM khdj WHERE 客户名称 = :mc"),
                        {{QStringLiteral("mc"), name}}),
                  (c.gone || c.psid == tree.beijing) ? 0 : 1)
            << name.toStdString();
    }
    // After 杭州乙 is deleted, the panel still has a current node.
    EXPECT_NE(panel.currentPsid(), 0); // another node became current
}

TEST_F(CustomerTreePanelTest, DropRefusesItselfAndDescendantsAndHangsUnderTheTargetFirst) {
    panel.rebuild();
    const QStringList before = shown();
    struct Refused {
        qint64 dragged, target;
    };
    // A node cannot go onto one of its own descendants (a grandchild, a child) or onto itself, and
    // empty space (nullptr) is refused; canDrop and dropNode agree, and the tree and table stay
    // unchanged.
    for (const Refused& r : {Refused{tree.huadong, tree.branch}, Refused{tree.huadong, tree.shanghai},
                             Refused{tree.shanghai, tree.shanghai}}) {
        EXPECT_FALSE(CustomerTreeWidget::canDrop(item(r.dragged), item(r.target)));
        EXPECT_FALSE(panel.dropNode(item(r.dragged), item(r.target)));
        EXPECT_FALSE(panel.dropNode(item(r.dragged), nullptr)); // empty space
    }
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(fatherOf(db(), tree.huadong), 0);

    // 华东 with its subtree goes under 北京丙, before nothing; then 华北's other child lands first.
    const qint64 second = addCustomer(db(), QStringLiteral("天津辛"), tree.huadong);
    panel.rebuild();
    QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
    // 华东 is expected to go first among 华北's children, before 北京丙; 华北 becomes current with one
    // activation.
    ASSERT_TRUE(panel.dropNode(item(tree.huadong), item(tree.huabei)));
    EXPECT_EQ(shown(),
              (QStringList{QStringLiteral("华北"), QStringLiteral("  华东"), QStringLiteral("    上海甲"),
                           QStringLiteral("      上海甲分店"), QStringLiteral("    杭州乙"),
                           QStringLiteral("    天津辛"), QStringLiteral("  北京丙")}));
    EXPECT_EQ(fatherOf(db(), tree.huadong), tree.huabei);
    EXPECT_EQ(fatherOf(db(), second), tree.huadong);
    EXPECT_EQ(panel.currentPsid(), tree.huabei);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toLongLong(), tree.huabei);
}

TEST_F(CustomerTreePanelTest, DropMovesTheDraggedRowNotAnotherOfTheSameName) {
    // A top-level twin with the same name: dropNode moves the dragged psid and leaves the original
    // 北京丙 under 华北.
    const qint64 twin = addCustomer(db(), QStringLiteral("北京丙"));
    panel.rebuild();
    ASSERT_TRUE(panel.dropNode(item(twin), item(tree.hangzhou)));
    EXPECT_EQ(fatherOf(db(), twin), tree.hangzhou);
    EXPECT_EQ(fatherOf(db(), tree.beijing), tree.huabei);
}

TEST_F(CustomerTreePanelTest, QuickSearchSelectsTheFoundCustomerAndNoMatchChangesNothing) {
    panel.rebuild();
    QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
    QSignalSpy found(&panel, &CustomerTreePanel::customerFound);
    lnode()->setFocus();
    // Each typed character searches again; 西湖 matches part of 杭州乙's address, selects it, emits
    // customerFound with the name and customerActivated with the psid, and keeps focus in the box.
    type(lnode(), QStringLiteral("西湖")); // 杭州乙's address
    EXPECT_EQ(panel.currentPsid(), tree.hangzhou);
    ASSERT_GE(found.count(), 1);
    EXPECT_EQ(found.last().at(0).toString(), QStringLiteral("杭州乙"));
    EXPECT_EQ(activated.last().at(0).toLongLong(), tree.hangzhou);
    EXPECT_TRUE(lnode()->hasFocus()); // typing goes on in the search box

    activated.clear();
    found.clear();
    // Appending text that matches nothing, then clearing the box, neither moves the selection nor
    // emits anything.
    type(lnode(), QStringLiteral("不存在"));
    lnode()->clear();
    EXPECT_EQ(panel.currentPsid(), tree.hangzhou);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(found.count(), 0);

    type(lnode(), QStringLiteral("1390000")); // 北京丙's mobile, in a collapsed group
    EXPECT_EQ(panel.currentName(), QStringLiteral("北京丙"));
    EXPECT_EQ(found.last().at(0).toString(), QStringLiteral("北京丙"));
}

TEST_F(CustomerTreePanelTest, EnterInTheSearchBoxOrTheTreeHandsTheChosenCustomerOn) {
    panel.rebuild();
    QSignalSpy chosen(&panel, &CustomerTreePanel::customerChosenByKeyboard);
    QSignalSpy activated(&panel, &CustomerTreePanel::customerActivated);
    lnode()->setFocus();
    type(lnode(), QStringLiteral("上海"));         // 上海甲 is the first row found
    // The selection is moved away after the search, so the Return below must go back to the match
    // rather than keep 北京丙.
    ASSERT_TRUE(panel.selectByPsid(tree.beijing)); // the operator clicked elsewhere meanwhile
    activated.clear();
    // Return selects the first match 上海甲, activates it once, then emits customerChosenByKeyboard
    // with its psid.
    QTest::keyClick(lnode(), Qt::Key_Return);
    EXPECT_EQ(panel.currentPsid(), tree.shanghai);
    ASSERT_EQ(activated.count(), 1); // the entry page loads the match before the cursor moves on
    EXPECT_EQ(activated.at(0).at(0).toLongLong(), tree.shanghai);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toLongLong(), tree.shanghai);

    // A text that finds nothing keeps everything as it is.
    lnode()->clear();
    type(lnode(), QStringLiteral("无此客户"));
    QTest::keyClick(lnode(), Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(panel.currentPsid(), tree.shanghai);

    // An empty box hands on the selected customer; so does Enter on a node of the tree.
    lnode()->clear();
    // An empty box hands on whatever is selected, here still 上海甲.
    QTest::keyClick(lnode(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toLongLong(), tree.shanghai);
    trv()->setFocus();
    // Down from 上海甲 reaches its child 上海甲分店; Key_Enter with KeypadModifier is the keypad Enter,
    // which the tree also accepts.
    QTest::keyClick(trv(), Qt::Key_Down);
    QTest::keyClick(trv(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(2).at(0).toLongLong(), panel.currentPsid());
    EXPECT_EQ(panel.currentPsid(), tree.branch);
}

TEST_F(CustomerTreePanelTest, SelectByNameTakesTheFirstNodeInTreeOrder) {
    // The twin under 上海甲 comes before the original under 华北 in tree order, so selectByName picks
    // the twin.
    const qint64 twin = addCustomer(db(), QStringLiteral("北京丙"), tree.shanghai);
    panel.rebuild();
    EXPECT_TRUE(panel.selectByName(QStringLiteral("北京丙")));
    EXPECT_EQ(panel.currentPsid(), twin);
    // A name not found returns false and keeps the selection.
    EXPECT_FALSE(panel.selectByName(QStringLiteral("无此客户")));
    EXPECT_EQ(panel.currentPsid(), twin);
}

TEST_F(CustomerTreePanelTest, ImportIsNotOfferedYetAndSelectionShowsRedOnWhite) {
    panel.rebuild();
    EXPECT_FALSE(panel.findChild<QPushButton*>(QStringLiteral("drbtn"))->isEnabled());
    const QPalette p = trv()->palette();
    // Red on white is set for both the Active and Inactive groups, so a selection looks the same
    // when the tree has no focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(p.color(g, QPalette::HighlightedText), QColor(Qt::red));
        EXPECT_EQ(p.color(g, QPalette::Highlight), QColor(Qt::white));
    }
}

// "导入" belongs to whoever installs the import: disabled until a handler is given.
TEST_F(CustomerTreePanelTest, ImportButtonRunsTheHandlerItWasGiven) {
    auto* import = panel.findChild<QPushButton*>(QStringLiteral("drbtn"));
    ASSERT_NE(import, nullptr);
    EXPECT_FALSE(import->isEnabled());
    int runs = 0;
    // Giving a handler enables drbtn and sets its tooltip; an empty function disables the button
    // again.
    panel.setImportHandler([&] { ++runs; });
    EXPECT_TRUE(import->isEnabled());
    EXPECT_EQ(import->toolTip(), QStringLiteral("从Excel工作簿导入客户资料"));
    click("drbtn");
    EXPECT_EQ(runs, 1);
    panel.setImportHandler({});
    EXPECT_FALSE(import->isEnabled());
}
