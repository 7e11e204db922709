/*
 * Drives the goods window as a chooser with real double clicks and checks where each choice is
 * written. The fixture sets up three materials, one product and a customer whose working list
 * already holds one line. It registers the consumers for the chooser modes and keeps a delivery
 * entry page open so working-list choices can reach it. The launcher tests start the whole
 * application with a fixed clock. They check that each menu entry opens its catalogue window for
 * management, with any chooser mode cleared, and reuses the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_info.h"
#include "app/application.h"
#include "app/main_window.h"
#include "bom/bom_goods.h"
#include "data/app_context.h"
#include "delivery/entry_page.h"
#include "delivery/working_list_choice.h"
#include "delivery/working_list_model.h"
#include "documents/return_goods.h"
#include "goods_fixture.h"
#include "masterdata/goods_form.h"
#include "masterdata/goods_list_model.h"
#include "masterdata/goods_windows.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "purchasing/purchase_goods.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

// A null value typed as double, used as an empty unit quantity.
QVariant none() {
    return QVariant(QMetaType(QMetaType::Double));
}

// The duplicate question text, which must match what the dialogs recorded.
const QString kDuplicate = QStringLiteral("送货清单已存在此商品,是否确定输入重复商品?");

// Every table a double click may write into.
qint64 writtenAnywhere(Db& db) {
    // Summing the rows of all these tables lets a management double click be shown to have written
    // into none of them.
    qint64 n = 0;
    for (const char* table : {"cust_sp", "thd", "cid", "cgind", "pfm", "pfd"})
        n += rowsOf(db, QString::fromLatin1(table));
    return n;
}

class GoodsChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each material sells at 10, and the unit quantities 3, empty and 0 cover the three
        // outcomes of the loose unit price.
        addGoods(db(), QStringLiteral("sp"), {QStringLiteral("M01"), QStringLiteral("塑料粒"), 10.0, 3.0});
        addGoods(db(), QStringLiteral("sp"), {QStringLiteral("M02"), QStringLiteral("色母"), 10.0, none()});
        addGoods(db(), QStringLiteral("sp"), {QStringLiteral("M03"), QStringLiteral("钢丝"), 10.0, 0.0});
        addGoods(db(), QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5, 6.0});
        db().exec(QStringLiteral("INSERT INTO cust (客户名称, 客户编号) VALUES ('甲公司', 'K1')"));
        // psid is read back after the customer insert so that working-list lines can be tied to
        // that customer.
        psid = db().scalar(QStringLiteral("SELECT psid FROM cust")).toLongLong();
        // The OLD line means the working list starts with one line, which the row counts below
        // build on.
        db().exec(QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号, 名称, 数量, 售价) VALUES "
                                 "('甲公司', :p, 'OLD', '旧货', 2, 5)"),
                  {{QStringLiteral("p"), psid}});
        ctx = std::make_unique<AppContext>(db(), t.folder());
        ctx->settings.load(db());
        entry = std::make_unique<DeliveryEntryPage>(*ctx);
        ASSERT_TRUE(entry->setCurrentCustomer(psid));
        // The consumers of the chooser modes, as the program registers them.
        sinks.push_back(std::make_unique<GoodsSinkRegistration>(
            ChooserMode::workingList, std::make_unique<MaterialsToWorkingList>(db(), entry.get())));
        // Each registration lives as long as the fixture; destroying one removes its own sink, so
        // modes do not reach later tests.
        sinks.push_back(std::make_unique<GoodsSinkRegistration>(ChooserMode::returns,
                                                                std::make_unique<ReturnGoodsSink>(db())));
        sinks.push_back(std::make_unique<GoodsSinkRegistration>(ChooserMode::purchase,
                                                                std::make_unique<PurchaseGoodsSink>(db())));
        sinks.push_back(
            std::make_unique<GoodsSinkRegistration>(ChooserMode::bom, std::make_unique<BomGoodsSink>(db())));
    }

    // Opens a window as a chooser, shown, the way an opener does before the modal loop.
    GoodsForm& choose(GoodsKind kind, const QString& mode, const ChooserTarget& target = {},
                      GoodsChoiceHandler sink = {}) {
        // The window is reused while the kind stays the same, so an earlier mode lingers until
        // prepareChooser or prepareManagement replaces it.
        if (!form || form->kind() != kind)
            form = std::make_unique<GoodsForm>(*ctx, kind);
        form->prepareChooser(mode, target, std::move(sink));
        form->show();
        QApplication::setActiveWindow(form.get());
        // Mouse events only reach the view once the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }
    void doubleClick(const QString& code) {
        DataGrid* grid = form->grid();
        int row = -1;
        // The grid is searched by source row and then mapped to its view row, because the view's
        // order can differ from the source.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->value(r, QStringLiteral("商品编号")).toString() == code)
                row = r;
        ASSERT_GE(row, 0) << code.toStdString();
        QTableView* v = grid->view();
        const QModelIndex index = v->model()->index(grid->viewRowOfSourceRow(row), 3);
        // QTest's double click carries no press of its own; the view wants one on the same cell.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
    }
    // The newest line has the highest id.
    Row lastLine() { return db().first(QStringLiteral("SELECT * FROM cust_sp ORDER BY id DESC")); }
    Db& db() { return t.db(); }

    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<DeliveryEntryPage> entry;
    std::unique_ptr<GoodsForm> form;
    std::vector<std::unique_ptr<GoodsSinkRegistration>> sinks;
    qint64 psid = 0;
};

} // namespace

TEST_F(GoodsChooserTest, WorkingListModeAddsTheLineWithItsLooseUnitPrice) {
    struct Case {
        const char* code;
        std::optional<double> loose;
    };
    // M01 gives 10 over 3 = 3.33, M02 has no unit quantity and M03 has 0, so the last two write a
    // null 散数单价.
    const Case cases[] = {{"M01", 3.33}, {"M02", std::nullopt}, {"M03", std::nullopt}};
    // This starts at 1 for the fixture's OLD line, and each choice adds one.
    int lines = 1;
    for (const Case& c : cases) {
        choose(GoodsKind::Materials, QStringLiteral("xz"));
        doubleClick(QString::fromLatin1(c.code));
        EXPECT_TRUE(form->choiceWritten()) << c.code;
        EXPECT_FALSE(form->isVisible()) << c.code;
        EXPECT_EQ(rowsOf(db(), QStringLiteral("cust_sp")), ++lines);
        const Row line = lastLine();
        EXPECT_EQ(line.text(QStringLiteral("商品编号")), QString::fromLatin1(c.code));
        EXPECT_EQ(line.text(QStringLiteral("客户名称")), QStringLiteral("甲公司"));
        EXPECT_EQ(line.integer(QStringLiteral("psid")), psid);
        EXPECT_EQ(line.num(QStringLiteral("售价")), 10.0);
        EXPECT_EQ(line.isNull(QStringLiteral("散数单价")), !c.loose.has_value()) << c.code;
        if (c.loose) {
            EXPECT_DOUBLE_EQ(line.num(QStringLiteral("散数单价")), *c.loose);
        }
        // The entry page shows the new line as its current one.
        EXPECT_EQ(entry->workingList()->rowCount(), lines);
        // The new line is the last source row, and the entry page makes it current.
        EXPECT_EQ(entry->grid()->currentSourceRow(), lines - 1);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(GoodsChooserTest, GoodsAlreadyInTheListAskFirstAndNoKeepsTheChooserOpen) {
    db().exec(QStringLiteral("INSERT INTO cust_sp (客户名称, psid, 商品编号) VALUES ('甲公司', :p, 'M01')"),
              {{QStringLiteral("p"), psid}});
    // The page reloads its list so that it sees the M01 line inserted directly into the database.
    entry->setCurrentCustomer(psid);
    choose(GoodsKind::Materials, QStringLiteral("xz"));
    dialogs.answerNext(false);
    doubleClick(QStringLiteral("M01"));
    EXPECT_EQ(dialogs.lastText(), kDuplicate);
    EXPECT_EQ(dialogs.messages().last().caption, QStringLiteral("信息"));
    EXPECT_TRUE(dialogs.messages().last().question);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->choiceWritten());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cust_sp")), 2);

    // Another customer's list does not count; Yes adds the second line.
    dialogs.answerNext(true);
    doubleClick(QStringLiteral("M01"));
    EXPECT_FALSE(form->isVisible());
    // The directly inserted M01 line plus the one just added by answering Yes.
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 商品编号 = 'M01'")), 2);
}

TEST_F(GoodsChooserTest, OpenersLineIsOverwrittenWhenItNamesOne) {
    ChooserTarget target;
    // Row 0 is the fixture's OLD line, so the choice replaces its goods fields and keeps its
    // quantity of 2.
    target.workingRow = 0;
    choose(GoodsKind::Materials, QStringLiteral("xz"), target);
    doubleClick(QStringLiteral("M01"));
    EXPECT_FALSE(form->isVisible());
    WorkingListModel* lines = entry->workingList();
    ASSERT_EQ(lines->rowCount(), 1);
    const auto at = [lines](const char* field) {
        return lines->data(lines->index(0, lines->fieldColumn(QString::fromUtf8(field))));
    };
    EXPECT_EQ(at("商品编号").toString(), QStringLiteral("M01"));
    EXPECT_EQ(at("名称").toString(), QStringLiteral("塑料粒"));
    EXPECT_DOUBLE_EQ(at("散数单价").toDouble(), 3.33);
    EXPECT_EQ(at("数量").toDouble(), 2.0); // the quantity typed stays
    // Assigned, not saved: the working list is written back by the entry page.
    EXPECT_TRUE(lines->isDirty());
    // The database still holds OLD until the entry page writes its list back, and the write
    // replaces the line rather than adding one.
    EXPECT_EQ(lastLine().text(QStringLiteral("商品编号")), QStringLiteral("OLD"));
    EXPECT_TRUE(entry->writeBackWorkingList());
    EXPECT_EQ(lastLine().text(QStringLiteral("商品编号")), QStringLiteral("M01"));
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cust_sp")), 1);
}

TEST_F(GoodsChooserTest, DoubleClickForManagementWritesNothing) {
    for (GoodsKind kind : {GoodsKind::Materials, GoodsKind::Products}) {
        choose(kind, QStringLiteral("xz")); // a mode left over from an earlier opener
        // This clears the mode left behind, so the double click after it must write nothing and
        // ask nothing.
        form->prepareManagement();
        const qint64 before = writtenAnywhere(db());
        doubleClick(kind == GoodsKind::Products ? QStringLiteral("P01") : QStringLiteral("M01"));
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->choiceWritten());
        EXPECT_EQ(writtenAnywhere(db()), before);
        EXPECT_TRUE(dialogs.messages().isEmpty());
        form->reject();
    }
    // The product window does not serve the working list.
    choose(GoodsKind::Products, QStringLiteral("xz"));
    doubleClick(QStringLiteral("P01"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("cust_sp")), 1);
}

TEST_F(GoodsChooserTest, PurchaseAndBomModesWriteTheCallersRecord) {
    ChooserTarget target;
    target.documentNumber = QStringLiteral("JH20260001");
    choose(GoodsKind::Products, QStringLiteral("jhxz"), target);
    doubleClick(QStringLiteral("P01"));
    EXPECT_FALSE(form->isVisible());
    // 单价 = 6 is P01's fourth fixture value, not its 12.5 price.
    EXPECT_EQ(count(db(), QStringLiteral(
                              "SELECT COUNT(*) FROM cid WHERE 单据编号 = 'JH20260001' AND 商品编号 = 'P01' "
                              "AND 产品名称 = '水杯' AND 单价 = 6")),
              1);

    // A material line of a BOM needs the header it belongs to.
    choose(GoodsKind::Materials, QStringLiteral("pfxz"));
    doubleClick(QStringLiteral("M02"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先选择BOM产品！"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(rowsOf(db(), QStringLiteral("pfd")), 0);
    ChooserTarget bom;
    bom.bomId = 3;
    choose(GoodsKind::Materials, QStringLiteral("pfxz"), bom);
    // The target's bomId of 3 becomes the idn of the new pfd row.
    doubleClick(QStringLiteral("M02"));
    EXPECT_EQ(count(db(), QStringLiteral("SELECT COUNT(*) FROM pfd WHERE idn = 3 AND 原料编号 = 'M02'")), 1);
}

TEST_F(GoodsChooserTest, OpenerMayWriteTheChoiceItself) {
    QList<GoodsChoice> seen;
    bool accept = false;
    // The handler's return value alone decides whether the window accepts the choice and closes.
    const auto sink = [&](const GoodsChoice& c) {
        seen << c;
        return accept;
    };
    choose(GoodsKind::Materials, QStringLiteral("thxz"), {}, sink);
    doubleClick(QStringLiteral("M01"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(form->isVisible()); // the sink said no
    accept = true;
    doubleClick(QStringLiteral("M01"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->choiceWritten());
    const GoodsChoice& c = seen.last();
    EXPECT_EQ(c.mode, QStringLiteral("thxz"));
    EXPECT_EQ(c.goods().text(QStringLiteral("名称")), QStringLiteral("塑料粒"));
    QStringList fields;
    for (const auto& [field, value] : c.values)
        fields << field;
    // The field values handed to the handler are in the mode's field order, starting with the
    // document number.
    EXPECT_EQ(fields,
              (QStringList{QStringLiteral("单据编号"), QStringLiteral("商品编号"), QStringLiteral("名称"),
                           QStringLiteral("类别"), QStringLiteral("规格型号"), QStringLiteral("单位"),
                           QStringLiteral("售价"), QStringLiteral("折扣"), QStringLiteral("产地")}));
    EXPECT_EQ(rowsOf(db(), QStringLiteral("thd")), 0); // the opener wrote it, not the window
}

// --------------------------------------------------------------------------- launchers

namespace {

class GoodsLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed clock keeps any date the startup or login derives the same on every run.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        // The data directory is a fresh temporary folder, so each test starts from an empty store.
        ASSERT_TRUE(app.start({QStringLiteral("trfp"), QStringLiteral("--data-dir"), dir.path()}, QString()));
        ASSERT_TRUE(app.loginAs(QStringLiteral("Admin"), QString(), AppInfo::modeBom()));
    }
    void TearDown() override { Clock::clearFixed(); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Application app;
};

} // namespace

TEST_F(GoodsLauncherTest, LaunchersPrepareTheWindowsForManagementAndKeepThem) {
    struct Case {
        const char* entry;
        const char* window;
        const char* shown;
    };
    // Two entries open the materials window, which lets the test check that the second entry
    // reuses the first one's window.
    const Case cases[] = {
        {"B6", "cpForm", "进价"}, {"B15", "SpForm", "单位数量"}, {"ycl", "SpForm", "单位数量"}};
    QList<QDialog*> opened;
    for (const Case& c : cases) {
        QString seen;
        // The hook stands in for the modal loop: it inspects the window that was opened and
        // returns Rejected at once, so nothing blocks.
        dialogs.onModal([&](QDialog* d) {
            auto* f = qobject_cast<GoodsForm*>(d);
            EXPECT_NE(f, nullptr);
            if (!f)
                return int(QDialog::Rejected);
            seen = f->objectName();
            EXPECT_TRUE(f->mode().isEmpty());
            EXPECT_TRUE(f->grid()->isColumnVisible(QString::fromUtf8(c.shown))) << c.entry;
            EXPECT_FALSE(f->grid()->isColumnVisible(QStringLiteral("选择"))) << c.entry;
            // The button named szsp stays hidden in management.
            EXPECT_FALSE(f->findChild<QPushButton*>(QStringLiteral("szsp"))->isVisibleTo(f));
            opened << d;
            return int(QDialog::Rejected);
        });
        // A mode left by a chooser opener is cleared by the launcher.
        if (GoodsForm* f =
                goodsWindow(QString::fromUtf8(c.window) == QLatin1String("cpForm") ? GoodsKind::Products
                                                                                   : GoodsKind::Materials))
            f->prepareChooser(QStringLiteral("jhxz"));
        app.mainWindow()->launch(QString::fromLatin1(c.entry));
        EXPECT_EQ(seen, QString::fromUtf8(c.window)) << c.entry;
    }
    ASSERT_EQ(opened.size(), 3);
    // Entries 2 and 3 got the same materials window object.
    EXPECT_EQ(opened.at(1), opened.at(2)); // made once, kept
    EXPECT_EQ(goodsWindow(GoodsKind::Products), opened.at(0));
    // The product window kept by the launcher shows an empty cz label.
    EXPECT_EQ(goodsWindow(GoodsKind::Products)->findChild<QLabel*>(QStringLiteral("cz"))->text(), QString());
}
