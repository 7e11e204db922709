/*
 * Tests the two customer dialogs against a temporary database: AcustForm, the form that adds one
 * customer, and ScustForm, the frameless finder that lists customers and returns the one chosen.
 * Each fixture builds a TempDb, a ScriptedDialogs that answers message boxes and runs a scripted
 * body whenever a dialog goes modal, and then the form on that database. AcustForm tests call
 * prepare, fill line edits found by objectName, click the save button (bcbtn) or the split button
 * (cfbtn), and then check the widgets, savedPsid/savedName and the cust table. ScustForm tests
 * call prepare or choose with a mode and a mouse point, type into the search box lckh, and read
 * the grid row by row.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "customer_fixture.h"
#include "masterdata/acust_form.h"
#include "masterdata/scust_form.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"

using namespace custtest;

namespace {

// The seven line edits by objectName that prepare is expected to empty; the check box dj is left
// out because prepare keeps its state.
const char* const kEdits[] = {"khno", "khmc", "shdz", "lxr", "lxdh", "sj", "bz"};

class AcustFormTest : public ::testing::Test {
protected:
    // Looks a child up by objectName; findChild yields nullptr when no child has that name.
    QLineEdit* edit(const char* name) { return form.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QCheckBox* dj() { return form.findChild<QCheckBox*>(QStringLiteral("dj")); }
    // Clicks the named push button with the left mouse button at its centre.
    void click(const char* name) {
        QTest::mouseClick(form.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }

    // temp is declared before form because members are built in declaration order and the form is
    // built from temp.db(); they are destroyed in reverse, so the form goes first.
    TempDb temp;
    ScriptedDialogs dialogs;
    AcustForm form{temp.db()};
};

} // namespace

TEST_F(AcustFormTest, OpenerSetsTheModeClearsTheEditsAndKeepsTheCheckBox) {
    EXPECT_EQ(form.objectName(), QStringLiteral("Acustform"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("新建客户"));
    // The first prepare only brings the form into a known mode; the second one, after the edits
    // are dirtied, is the call under test.
    form.prepare(QStringLiteral("s"), 0);
    for (const char* name : kEdits)
        edit(name)->setText(QStringLiteral("旧内容"));
    dj()->setChecked(true);
    // Mode "x" with parent 7: the mode text should land in the label sx, and every edit in kEdits
    // should be emptied.
    form.prepare(QStringLiteral("x"), 7);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("sx"))->text(), QStringLiteral("x"));
    // isVisibleTo(&form) checks the label's own hidden state without showing the form.
    EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("sx"))->isVisibleTo(&form));
    for (const char* name : kEdits)
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    // dj was checked before the second prepare, so still being checked shows that prepare does not
    // reset it.
    EXPECT_TRUE(dj()->isChecked());
}

TEST_F(AcustFormTest, EnterMovesToTheNextField) {
    form.prepare(QStringLiteral("s"), 0);
    form.show();
    // The window is activated and waited for because setFocus and focusWidget only work on an
    // active window.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit("khno")->setFocus();
    QWidget* expected[] = {edit("khmc"), edit("shdz"), edit("lxr"), edit("lxdh"),
                           edit("sj"),   edit("bz"),   dj()};
    for (QWidget* next : expected) {
        // Each Return is sent to whichever widget has focus, so a wrong hop fails at the step
        // where it happens; the last hop goes from bz to the check box dj.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_TRUE(form.isVisible()); // Enter never pressed "保存&T"
    // No cust row proves that none of the seven Return presses saved.
    EXPECT_EQ(count(temp.db(), QStringLiteral("SELECT COUNT(*) FROM cust")), 0);
}

TEST_F(AcustFormTest, SaveWritesEveryFieldAndKeepsALongNameWhole) {
    const qint64 parent = addCustomer(temp.db(), QStringLiteral("华南"));
    // Mode "x" with a real parent psid; the saved row's fatherid is expected to be that psid.
    form.prepare(QStringLiteral("x"), parent);
    const QString longName = QString(250, QChar(0x5E7F)); // 500 bytes of 广: the column holds it
    edit("khno")->setText(QStringLiteral("GZ01"));
    edit("khmc")->setText(longName);
    edit("shdz")->setText(QStringLiteral("广州市天河区"));
    edit("lxr")->setText(QStringLiteral("陈七"));
    edit("lxdh")->setText(QStringLiteral("020-888"));
    edit("sj")->setText(QStringLiteral("13700000000"));
    edit("bz")->setText(QStringLiteral("现结"));
    // Text pasted into kh is expected to be gone after saving.
    form.findChild<QPlainTextEdit*>(QStringLiteral("kh"))->setPlainText(QStringLiteral("粘贴的内容"));
    dj()->setChecked(true);
    click("bcbtn");
    // A successful save accepts the dialog; savedPsid and savedName report the new row.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_GT(form.savedPsid(), 0);
    EXPECT_EQ(form.savedName(), longName);
    EXPECT_TRUE(form.findChild<QPlainTextEdit*>(QStringLiteral("kh"))->toPlainText().isEmpty());
    const Row r = temp.db().first(QStringLiteral("SELECT * FROM cust WHERE psid = :id"),
                                  {{QStringLiteral("id"), form.savedPsid()}});
    EXPECT_EQ(r.integer(QStringLiteral("fatherid")), parent);
    EXPECT_EQ(r.text(QStringLiteral("客户名称")), longName);
    // The 拼音 column is expected to hold one 'g' for each of the 250 characters of the name.
    EXPECT_EQ(r.text(QStringLiteral("拼音")), QString(250, QLatin1Char('g')));
    EXPECT_EQ(r.text(QStringLiteral("客户编号")), QStringLiteral("GZ01"));
    EXPECT_EQ(r.text(QStringLiteral("手机")), QStringLiteral("13700000000"));
    // dj checked maps to a true 是否打印单价 column.
    EXPECT_TRUE(r.boolean(QStringLiteral("是否打印单价")));
}

TEST_F(AcustFormTest, TextLongerThanItsColumnIsRefusedAndKeptForShortening) {
    form.show();
    QApplication::setActiveWindow(&form);
    // The window must be active so the check that focus returned to the refused edit means
    // something.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    struct Case {
        const char* edit;
        int length;
        const char* warning;
    };
    // Each length is one more than the limit named in its warning: 251 against 250, 51 against 50,
    // 201 against 200.
    const Case cases[] = {
        {"khmc", 251, "客户名称不能超过250个字符（现有251个），请改短一些。"},
        {"khno", 51, "客户编号不能超过50个字符（现有51个），请改短一些。"},
        {"bz", 201, "备注不能超过200个字符（现有201个），请改短一些。"},
    };
    for (const Case& c : cases) {
        // Messages from the previous case are dropped so the size check sees only this save.
        dialogs.clear();
        form.prepare(QStringLiteral("s"), 0);
        // khmc gets a valid name first, so only the overlong field can be refused; the khmc case
        // then overwrites it.
        edit("khmc")->setText(QStringLiteral("新客户"));
        const QString typed(c.length, QChar(0x5E7F));
        edit(c.edit)->setText(typed);
        click("bcbtn");
        ASSERT_EQ(dialogs.messages().size(), 1) << c.edit;
        EXPECT_EQ(dialogs.messages().at(0).icon, Dialogs::Icon::Warning);
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.warning));
        // The overlong text is kept as typed for the user to shorten, focus goes to that edit,
        // nothing is saved, and the form stays open.
        EXPECT_EQ(edit(c.edit)->text(), typed) << c.edit; // not cut
        EXPECT_EQ(QApplication::focusWidget(), edit(c.edit)) << c.edit;
        EXPECT_EQ(form.savedPsid(), 0);
        EXPECT_TRUE(form.isVisible());
    }
    // Three refused saves leave the table empty.
    EXPECT_EQ(count(temp.db(), QStringLiteral("SELECT COUNT(*) FROM cust")), 0);
}

TEST_F(AcustFormTest, SplitFillsNameMobileAndAddressAndSavesNothing) {
    form.prepare(QStringLiteral("s"), 0);
    edit("khno")->setText(QStringLiteral("K9"));
    form.findChild<QPlainTextEdit*>(QStringLiteral("kh"))
        ->setPlainText(QStringLiteral("赵六一，15012345678，上海市浦东新区世纪大道100号"));
    click("cfbtn");
    EXPECT_EQ(edit("khmc")->text(), QStringLiteral("赵六一"));
    EXPECT_EQ(edit("sj")->text(), QStringLiteral("15012345678"));
    EXPECT_EQ(edit("shdz")->text(), QStringLiteral("上海市浦东新区世纪大道100号"));
    // The split fills only khmc, sj and shdz; khno keeps what was typed, and nothing is written to
    // cust.
    EXPECT_EQ(edit("khno")->text(), QStringLiteral("K9"));
    EXPECT_EQ(count(temp.db(), QStringLiteral("SELECT COUNT(*) FROM cust")), 0);
}

namespace {

class ScustFormTest : public ::testing::Test {
protected:
    // Three customers: two with codes B02 and A01, inserted in that order so insertion order
    // differs from code order, and one with no code but a 拼音 value bsh; 甲客户 then gets an address
    // and a phone, so every searched column has a match.
    void SetUp() override {
        Db& db = temp.db();
        addCustomer(db, QStringLiteral("乙客户"), 0, QStringLiteral("客户编号"), QStringLiteral("B02"));
        addCustomer(db, QStringLiteral("甲客户"), 0, QStringLiteral("客户编号"), QStringLiteral("A01"));
        addCustomer(db, QStringLiteral("丙商行"), 0, QStringLiteral("拼音"), QStringLiteral("bsh"));
        db.exec(QStringLiteral(
            "UPDATE cust SET 送货地址 = '解放路9号', 联系电话 = '0571-1' WHERE 客户名称 = '甲客户'"));
    }
    // Returns the 客户名称 of each grid row in grid order, after fetchAll, so the list covers every
    // row the query returned.
    QStringList names() {
        finder.grid()->fetchAll();
        QStringList out;
        for (int r = 0; r < finder.grid()->rowCount(); ++r)
            out << finder.grid()->value(r, QStringLiteral("客户名称")).toString();
        return out;
    }
    QLineEdit* lckh() { return finder.findChild<QLineEdit*>(QStringLiteral("lckh")); }

    TempDb temp;
    ScriptedDialogs dialogs;
    ScustForm finder{temp.db()};
};

} // namespace

TEST_F(ScustFormTest, ListsEveryCustomerThenSearchesAsTheUserTypes) {
    EXPECT_EQ(finder.objectName(), QStringLiteral("scustForm"));
    // The finder has no frame, shows these four columns in this order, titles 送货地址 as 客户地址, and is
    // read-only.
    EXPECT_TRUE(finder.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(finder.grid()->visibleColumnFields(),
              (QStringList{QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("送货地址"),
                           QStringLiteral("联系电话")}));
    EXPECT_EQ(finder.grid()->titleOf(QStringLiteral("送货地址")), QStringLiteral("客户地址"));
    EXPECT_TRUE(finder.grid()->isReadOnly());

    lckh()->setText(QStringLiteral("old search"));
    // prepare is expected to clear an earlier search; mode "shd" and the point only set up the
    // popup.
    finder.prepare(QStringLiteral("shd"), QPoint(700, 100));
    EXPECT_TRUE(lckh()->text().isEmpty());
    // Every customer by code, then name: the one without a code first.
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("丙商行"), QStringLiteral("甲客户"), QStringLiteral("乙客户")}));

    struct Case {
        const char* typed;
        QStringList expected; // by name
    };
    // Each text is searched in a different column: names, code A01 (matched with different letter
    // case), address, phone, 拼音 bsh typed in capitals, and a text that matches nothing.
    const Case cases[] = {
        {"客户", {QStringLiteral("乙客户"), QStringLiteral("甲客户")}},
        {"a0", {QStringLiteral("甲客户")}},
        {"解放", {QStringLiteral("甲客户")}},
        {"0571", {QStringLiteral("甲客户")}},
        {"BSH", {QStringLiteral("丙商行")}},
        {"无", {}},
    };
    for (const Case& c : cases) {
        // The box is cleared first so each case searches only its own text; type sends real key
        // events, so the box reacts as it does to typing.
        lckh()->clear();
        type(lckh(), QString::fromUtf8(c.typed));
        QStringList expected = c.expected;
        QStringList got = names();
        // Ordered by name in the database collation; compared as sets.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.typed;
    }
}

TEST_F(ScustFormTest, DoubleClickInModeShdReturnsTheChosenCustomer) {
    // The spy counts customerChosen across both runs of choose below.
    QSignalSpy chosen(&finder, &ScustForm::customerChosen);
    // The script runs while choose holds the finder modal; typing 甲 narrows the grid to one row.
    dialogs.onModal([this](QDialog* d) {
        d->show();
        type(lckh(), QStringLiteral("甲"));
        QTableView* view = finder.grid()->view();
        // Column 1 is 客户名称 in the visible order checked above.
        const QModelIndex index = view->model()->index(0, 1);
        // QTest's double click carries no press of its own; the view wants one on the same cell.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return d->result();
    });
    // choose returns the chosen name and sets label sop to the mode.
    EXPECT_EQ(finder.choose(QStringLiteral("shd"), QPoint(700, 100)), QStringLiteral("甲客户"));
    EXPECT_EQ(finder.findChild<QLabel*>(QStringLiteral("sop"))->text(), QStringLiteral("shd"));
    EXPECT_EQ(finder.result(), QDialog::Accepted);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("甲客户"));

    // Closed without a choice: nothing chosen.
    dialogs.onModal([](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("gbbtn")), Qt::LeftButton);
        return d->result();
    });
    EXPECT_TRUE(finder.choose(QStringLiteral("shd"), QPoint(700, 100)).isEmpty());
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(ScustFormTest, EnterChoosesTheFirstMatchOrTheRowTheArrowsReached) {
    struct Case {
        const char* typed;
        int downs;          // Down presses: the first leaves the search box for the list
        const char* chosen; // empty: nothing chosen, the finder stays open
    };
    // The list in code order is 丙商行, 甲客户, 乙客户; with an empty search, the first Down moves into the
    // list and two more reach row 2, 乙客户.
    const Case cases[] = {
        {"客户", 0, "乙客户"}, // the first row of the search, by name
        {"", 0, "丙商行"},     // every customer, by code
        {"", 3, "乙客户"},
        {"无此客户", 0, ""},
    };
    for (const Case& c : cases) {
        bool openAfterEnter = false;
        // The lambda captures by reference because it runs inside choose, while openAfterEnter and
        // c are still alive.
        dialogs.onModal([&](QDialog* d) {
            d->show();
            QApplication::setActiveWindow(d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            lckh()->setFocus();
            type(lckh(), QString::fromUtf8(c.typed));
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Records whether Enter closed the finder before reject ends a run that Enter left
            // open.
            openAfterEnter = d->isVisible();
            d->reject();
            return d->result();
        });
        EXPECT_EQ(finder.choose(QStringLiteral("shd"), QPoint(700, 100)), QString::fromUtf8(c.chosen))
            << c.typed << " " << c.downs;
        // The finder stays open after Enter exactly when the case expects nothing chosen (an empty
        // chosen string).
        EXPECT_EQ(openAfterEnter, !*c.chosen) << c.typed << " " << c.downs;
    }
}

TEST_F(ScustFormTest, PlacedBelowAndLeftOfTheMouseAndKeptOnScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The point is 600 right of the left edge, so the expected x, 600 − 550, lands 50 inside the
    // screen.
    const QPoint mouse(area.left() + 600, area.top() + 100);
    finder.prepare(QStringLiteral("shd"), mouse);
    EXPECT_EQ(finder.pos(), QPoint(mouse.x() - 550, mouse.y() + 15));
    // Twenty from the left edge, the offset would give x = left − 530, off screen; the expected x
    // is pulled back to the edge.
    finder.prepare(QStringLiteral("shd"), QPoint(area.left() + 20, area.top() + 100));
    EXPECT_EQ(finder.pos().x(), area.left());
}
