#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "data/app_context.h"
#include "data/db.h"
#include "delivery/entry_page.h"
#include "masterdata/goods_form.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A text typed into 快捷输入 that matches several products, in the running program.
class QuickEntryChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        ASSERT_TRUE(app.start({u("trfp"), u("--data-dir"), dir.path()}, QString()));
        Db& db = app.context()->db;
        db.exec(u("INSERT INTO cust (客户名称) VALUES ('甲公司')"));
        db.exec(u("INSERT INTO cp (商品编号, 名称, 拼音码, 售价) VALUES ('P1', 'PPR管', 'pprg', 12), ('P2', "
                  "'PPR弯头', 'pprwt', 3),"
                  " ('Q1', '球阀', 'qf', 20)"));
        ASSERT_TRUE(app.loginAs(u("Admin"), QString(), AppInfo::modePro()));
        entry = app.mainWindow()->entryPage();
        ASSERT_TRUE(entry->setCurrentCustomerByName(u("甲公司")));
    }
    void TearDown() override { Clock::clearFixed(); }

    void type(const QString& text) {
        auto* sp = entry->findChild<QLineEdit*>(u("sp"));
        sp->setText(text);
        QTest::keyClick(sp, Qt::Key_Return);
    }
    QStringList codes() {
        QStringList out;
        for (const Row& r : app.context()->db.rows(u("SELECT 商品编号 FROM cust_sp ORDER BY id")))
            out << r.text(u("商品编号"));
        return out;
    }
    // Each chooser that opens: the codes it lists, then a double click on the row of `pick`.
    void chooseWhenAsked(const char* pick, QStringList* listed) {
        dialogs.onModal([this, pick, listed](QDialog* d) {
            auto* goods = qobject_cast<GoodsForm*>(d);
            if (!goods)
                return int(QDialog::Rejected);
            goods->show(); // the responder stands in for exec(), which would show it
            QApplication::setActiveWindow(goods);
            listed->clear();
            for (int r = 0; r < goods->grid()->rowCount(); ++r)
                *listed << goods->grid()->value(r, u("商品编号")).toString();
            // The clerk moves to the row with the arrows and presses Enter.
            const int row = static_cast<int>(listed->indexOf(u(pick)));
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(goods->grid()->view()));
            if (row >= 0) {
                goods->grid()->setCurrentSourceRow(row);
                QTest::keyClick(goods->grid()->view(), Qt::Key_Return);
            }
            const bool chosen = goods->result() == QDialog::Accepted && goods->isHidden();
            goods->hide();
            return int(chosen ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Application app;
    DeliveryEntryPage* entry = nullptr;
};

} // namespace

TEST_F(QuickEntryChooserTest, TheChooserListsExactlyTheMatchesAndAsksBeforeADuplicate) {
    QStringList listed;
    chooseWhenAsked("P2", &listed);
    type(u("ppr"));
    EXPECT_EQ(listed, (QStringList{u("P1"), u("P2")}));
    EXPECT_EQ(codes(), QStringList{u("P2")});

    // P2 is on the list already: "No" adds nothing, "Yes" adds a line of its own.
    dialogs.answerNext(false);
    type(u("ppr"));
    EXPECT_EQ(dialogs.lastText(), u("送货清单已存在此商品,是否确定输入重复商品?"));
    EXPECT_EQ(codes(), QStringList{u("P2")});
    dialogs.answerNext(true);
    type(u("ppr"));
    EXPECT_EQ(codes(), (QStringList{u("P2"), u("P2")}));

    // A product not yet listed is added without a question.
    dialogs.clear();
    chooseWhenAsked("P1", &listed);
    type(u("ppr"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(codes(), (QStringList{u("P2"), u("P2"), u("P1")}));
}
