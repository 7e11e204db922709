#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QPushButton>
#include <QSqlRecord>

#include "accounts_fixture.h"
#include "data/app_context.h"
#include "documents/customer_accounts.h"
#include "documents/khzk_form.h"
#include "documents/receipts.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/sheets.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace accountstest;

namespace {

struct Line {
    QVariant zje, zsk1, thk;
    double qk = 0;
};

QHash<QString, Line> report(Db& db, const QString& customer = QString()) {
    QHash<QString, Line> out;
    for (const Row& r : db.rows(accounts::Report(db.dialect(), customer)))
        out.insert(r.text(QStringLiteral("客户名称")),
                   {r.value(QStringLiteral("zje")), r.value(QStringLiteral("zsk1")),
                    r.value(QStringLiteral("thk")), r.num(QStringLiteral("qk"))});
    return out;
}

double orZero(const QVariant& v) {
    return v.isNull() ? 0 : v.toDouble();
}

} // namespace

// The four figures of every customer: delivered (zje, as the receipts window counts it),
// received (zsk), audited returns (thk) and owed (qk = wsk − thk), on a firm where each
// customer shows one way a figure can go wrong.
TEST(CustomerAccounts, FourFiguresOfEveryCustomer) {
    TempDb t;
    Db& db = t.db();
    for (const char* name : {"全状态", "只收款", "退货", "无往来", "华美", "华美五金"})
        customer(db, QString::fromUtf8(name));
    // Notes in every state: only the printed and not voided count.
    const char* states[] = {"未打印", "已打印", "已签回", "已收款", "已过账", "外发单", "已作废"};
    int n = 0;
    for (const char* s : states) {
        ++n;
        note(db, QStringLiteral("N%1").arg(n), QStringLiteral("全状态"), QString::fromUtf8(s), 100.1 * n);
    }
    receipt(db, QStringLiteral("全状态"), 300.3);
    receipt(db, QStringLiteral("全状态"), 0.1);
    // A receipt of a name that is no customer and has no note.
    receipt(db, QStringLiteral("路人"), 20);
    receipt(db, QStringLiteral("只收款"), 45.5);
    // Audited returns count, unaudited ones do not; equal lines both count.
    note(db, QStringLiteral("T1"), QStringLiteral("退货"), QStringLiteral("已签回"), 500);
    returned(db, QStringLiteral("TH1"), QStringLiteral("退货"), QStringLiteral("已审核"), {27, 30, 30});
    returned(db, QStringLiteral("TH2"), QStringLiteral("退货"), QString(), {1000});
    returned(db, QStringLiteral("TH3"), QStringLiteral("旧名"), QStringLiteral("已审核"), {12.5});
    // A customer renamed after its notes: the old name keeps its debt.
    note(db, QStringLiteral("R1"), QStringLiteral("旧名"), QStringLiteral("已打印"), 88);
    note(db, QStringLiteral("H1"), QStringLiteral("华美"), QStringLiteral("已打印"), 10);
    note(db, QStringLiteral("H2"), QStringLiteral("华美五金"), QStringLiteral("已打印"), 20);

    struct Case {
        const char* customer;
        double zje, zsk, thk, qk;
    } cases[] = {
        {"全状态", 100.1 * (2 + 3 + 4 + 5 + 6), 300.4, 0, 2002 - 300.4},
        {"只收款", 0, 45.5, 0, -45.5},
        {"路人", 0, 20, 0, -20},
        {"退货", 500, 0, 87, 413},
        {"旧名", 88, 0, 12.5, 75.5},
        {"无往来", 0, 0, 0, 0},
        {"华美", 10, 0, 0, 10},
        {"华美五金", 20, 0, 0, 20},
    };
    const QHash<QString, Line> lines = report(db);
    EXPECT_EQ(lines.size(), int(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        const QString name = QString::fromUtf8(c.customer);
        ASSERT_TRUE(lines.contains(name));
        const Line& l = lines.value(name);
        EXPECT_NEAR(orZero(l.zje), c.zje, 1e-9);
        EXPECT_NEAR(orZero(l.zsk1), c.zsk, 1e-9);
        EXPECT_NEAR(orZero(l.thk), c.thk, 1e-9);
        EXPECT_NEAR(l.qk, c.qk, 1e-9);
        // The receipts window's 未收款 for the same name, less the returns.
        const receipts::Outstanding o = receipts::OutstandingOf(db, name);
        EXPECT_NEAR(orZero(l.zje), o.delivered, 1e-9);
        EXPECT_NEAR(orZero(l.zsk1), o.received, 1e-9);
        EXPECT_NEAR(l.qk, o.wsk - orZero(l.thk), 1e-9);
    }
    // A missing figure stays empty in the line.
    EXPECT_TRUE(lines.value(QStringLiteral("无往来")).zje.isNull());

    // A name typed selects that customer only; wildcards typed are wildcards.
    EXPECT_EQ(report(db, QStringLiteral("华美")).keys(), QStringList{QStringLiteral("华美")});
    EXPECT_EQ(report(db, QStringLiteral("华美%")).size(), 2);
    EXPECT_TRUE(report(db, QStringLiteral("华")).isEmpty());
    const QHash<QString, Line> wild = report(db, QStringLiteral("华_五金"));
    ASSERT_EQ(wild.keys(), QStringList{QStringLiteral("华美五金")});
    EXPECT_EQ(wild.value(QStringLiteral("华美五金")).zje.toDouble(), 20);
    // The one customer's line is its line of the whole report.
    const Line one = report(db, QStringLiteral("退货")).value(QStringLiteral("退货"));
    EXPECT_EQ(one.zje.toDouble(), 500);
    EXPECT_EQ(one.thk.toDouble(), 87);
    EXPECT_EQ(one.qk, 413);

    // The customer box offers every name of the report, in order.
    const QStringList names = accounts::ReportedCustomers(db);
    EXPECT_EQ(names.size(), int(std::size(cases)));
    EXPECT_TRUE(names.contains(QStringLiteral("旧名")));
    EXPECT_TRUE(names.contains(QStringLiteral("路人")));
}

// The window: every customer with the footer sums, one customer when typed, the export titled.
TEST(CustomerAccountsWindow, ReportFooterAndExport) {
    TempDb t;
    Db& db = t.db();
    ScriptedDialogs dialogs;
    AppContext ctx(db, t.folder());
    for (const char* name : {"华美", "华美五金", "东方"})
        customer(db, QString::fromUtf8(name));
    note(db, QStringLiteral("H1"), QStringLiteral("华美"), QStringLiteral("已打印"), 1000);
    note(db, QStringLiteral("H2"), QStringLiteral("华美五金"), QStringLiteral("已签回"), 250.5);
    note(db, QStringLiteral("H3"), QStringLiteral("东方"), QStringLiteral("未打印"), 99);
    receipt(db, QStringLiteral("华美"), 300);
    receipt(db, QStringLiteral("旧客户"), 40);
    returned(db, QStringLiteral("TH1"), QStringLiteral("华美"), QStringLiteral("已审核"), {27, 30});

    KhzkForm form(ctx);
    form.show();
    EXPECT_EQ(form.findChild<QComboBox*>(QStringLiteral("khedit"))->count(), 4);
    DataGrid* grid = form.grid();
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("zje")), 1250.5);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("zsk1")), 340);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("thk")), 57);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("qk")), 853.5);
    QDir().mkpath(QStringLiteral("/work/shots/sk"));
    form.grab().save(QStringLiteral("/work/shots/sk/khzkForm.png"));

    form.findChild<QComboBox*>(QStringLiteral("khedit"))->setEditText(QStringLiteral("华美"));
    form.findChild<QPushButton*>(QStringLiteral("qdbtn"))->click();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_DOUBLE_EQ(grid->value(0, QStringLiteral("qk")).toDouble(), 643);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("qk")), 643);
    // Opened again with the name still typed: the box still offers every name.
    form.hide();
    form.show();
    EXPECT_EQ(form.findChild<QComboBox*>(QStringLiteral("khedit"))->count(), 4);
    EXPECT_EQ(grid->rowCount(), 1);

    QStringList opened;
    GridExport::setOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    form.findChild<QPushButton*>(QStringLiteral("dcbtn"))->click();
    GridExport::setOpener({});
    ASSERT_EQ(opened.size(), 1);
    const Sheets::ReadResult r = Sheets::readSheet(opened.first(), QString());
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.table.columns.value(2), QStringLiteral("客户账款统计表"));
    ASSERT_EQ(r.table.rows.size(), 2);
    EXPECT_EQ(r.table.rows.at(0),
              (QStringList{QStringLiteral("客户名称"), QStringLiteral("总金额"), QStringLiteral("已收款")}));
    EXPECT_EQ(r.table.rows.at(1).value(0), QStringLiteral("华美"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastText().toStdString();
}
