/*
 * Tests the chooser that copies what is left to deliver on purchase lines into the current
 * customer's working list, and how a delivery credits those lines back. The fixture seeds one
 * customer, whose psid it keeps, two catalogue goods with a customer price for P2, three purchases
 * and five lines with different delivered amounts. Tests check the rk and dd views, the
 * ChooserPurchasesModel search, TakePurchaseLines, and the XzrkForm window that
 * installPurchaseChoosers registers. TestEntry and TestFrame give the window a minimal page and
 * host. The entry page reads its customer from the fixture's WorkingListModel, records menu
 * callbacks and counts refreshes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "data/app_context.h"
#include "delivery/delivery_entry.h"
#include "delivery/working_list_model.h"
#include "platform/datagrid.h"
#include "platform/window_host.h"
#include "printing/delivery_effects.h"
#include "purchasing/purchased_goods_chooser.h"
#include "purchasing/xzrk_form.h"
#include "support/refuse_writes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// Purchases, the goods they name, and a customer who was once given P2 at a price of its own.
class PurchaseChooserTest : public ::testing::Test {
protected:
    // Amounts left after seeding: 000001 has P1 6 (10−4), P2 5 (NULL delivered counts as nothing)
    // and P9 2; 000002 has nothing left; 000003 has P2 0.5.
    void SetUp() override {
        psid = db().insertReturningKey(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('甲商行')"), {},
                                       QStringLiteral("psid"))
                   .toLongLong();
        db().exec(QStringLiteral(
            "INSERT INTO cp (商品编号, 名称, 售价) VALUES ('P1', '水杯', 10), ('P2', '茶壶', 20)"));
        db().exec(
            QStringLiteral("INSERT INTO khdj (商品编号, 客户名称, 客户价格) VALUES ('P2', '甲商行', 18)"));
        purchase(QStringLiteral("000001"), QStringLiteral("佛山塑料厂"));
        purchase(QStringLiteral("000002"), QStringLiteral("广州五金厂"));
        purchase(QStringLiteral("000003"), QStringLiteral("东莞纸品"));
        line(QStringLiteral("000001"), QStringLiteral("P1"), 10, 4);
        line(QStringLiteral("000001"), QStringLiteral("P2"), 5, QVariant());
        line(QStringLiteral("000001"), QStringLiteral("P9"), 2, 0); // not in the catalogue
        line(QStringLiteral("000002"), QStringLiteral("P1"), 3, 3); // fully delivered
        line(QStringLiteral("000003"), QStringLiteral("P2"), 1, 0.5);
        // Runs after the customer insert, because the working list needs the psid that the insert
        // returned.
        list.setCustomer(QStringLiteral("甲商行"), psid);
    }

    Db& db() { return temp.db(); }
    void purchase(const QString& no, const QString& supplier) {
        db().exec(QStringLiteral("INSERT INTO cim (单据编号, 供应商名称, 采购员) VALUES (:no, :s, '张三')"),
                  {{QStringLiteral("no"), no}, {QStringLiteral("s"), supplier}});
    }
    // A null delivered amount is bound as a typed null double, so the column receives SQL NULL.
    // Each call returns the new line's ID.
    qint64 line(const QString& no, const QString& code, double qty, const QVariant& delivered) {
        return db()
            .insertReturningKey(
                QStringLiteral(
                    "INSERT INTO cid (单据编号, 商品编号, 产品名称, 规格, 单位, 数量, 送货数量, 备注)"
                    " VALUES (:no, :bh, :mc, '大号', '个', :sl, :sh, '备')"),
                {{QStringLiteral("no"), no},
                 {QStringLiteral("bh"), code},
                 {QStringLiteral("mc"), code + QStringLiteral("名")},
                 {QStringLiteral("sl"), qty},
                 {QStringLiteral("sh"),
                  delivered.isNull() ? QVariant(QMetaType(QMetaType::Double)) : delivered}},
                QStringLiteral("ID"))
            .toLongLong();
    }
    // Ordered by ID, so the keys come back in the order the lines were inserted.
    QList<qint64> linesOf(const QString& no) {
        QList<qint64> out;
        for (const Row& r : db().rows(QStringLiteral("SELECT ID FROM cid WHERE 单据编号 = :no ORDER BY ID"),
                                      {{QStringLiteral("no"), no}}))
            out << r.integer(QStringLiteral("ID"));
        return out;
    }
    // The working list as "code qty price amount psid receipt", in entry order.
    QStringList workingLines() {
        // A NULL number prints as "-", so a missing price shows apart from zero. For P9 the row
        // reads "P9 2 - 0 …".
        QStringList out;
        for (const Row& r : db().rows(QStringLiteral("SELECT * FROM cust_sp ORDER BY id"))) {
            const auto n = [&](const char* c) {
                return r.isNull(QString::fromUtf8(c)) ? QStringLiteral("-")
                                                      : QString::number(r.num(QString::fromUtf8(c)));
            };
            out << QStringList{r.text(QStringLiteral("商品编号")),
                               n("数量"),
                               n("售价"),
                               n("金额"),
                               QString::number(r.integer(QStringLiteral("psid"))),
                               r.text(QStringLiteral("入库单号"))}
                       .join(QLatin1Char(' '));
        }
        return out;
    }
    // Reads the numbers in model row order, so the cases can assert sort order as well as
    // membership.
    QStringList listed(ChooserPurchasesModel& m) {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.value(r, QStringLiteral("单据编号")).toString();
        return out;
    }
    // What a printed note does with the working list's lines.
    void deliverWorkingList(const QString& note) {
        // Copies the working list into shdsp under the note number, keeping each line's 入库单号.
        // ApplyDeliveryEffects then applies the note's effects, which the tests expect to credit
        // the purchase lines.
        db().exec(QStringLiteral("INSERT INTO shdsp (送货单号, 商品编号, 数量, 入库单号)"
                                 " SELECT :n, 商品编号, 数量, 入库单号 FROM cust_sp ORDER BY id"),
                  {{QStringLiteral("n"), note}});
        ApplyDeliveryEffects(db(), note);
    }

    TempDb temp;
    ScriptedDialogs dialogs;
    qint64 psid = 0;
    // This member is initialised after temp because it is declared after it. If it were moved
    // above temp, the model would be handed a database that does not exist yet.
    WorkingListModel list{temp.db()};
};

// The entry page as the chooser sees it.
class TestEntry : public DeliveryEntry {
public:
    explicit TestEntry(WorkingListModel& l) : list(l) {}
    bool setCurrentCustomer(qint64) override { return true; }
    // Both values are taken from the list, so list.setCustomer alone changes the customer the
    // chooser sees.
    qint64 currentPsid() const override { return list.customerPsid(); }
    QString currentCustomerName() const override { return list.customerName(); }
    WorkingListModel* workingList() const override { return &list; }
    int currentLine() const override { return -1; }
    void setCurrentLine(int, const QString&) override {}
    // Counts as success only when writeBack returns an empty message.
    bool writeBackWorkingList() override { return list.writeBack().isEmpty(); }
    // The window test expects exactly one refresh after a successful take.
    void refreshTotals() override { ++refreshed; }
    double gridTotal() override { return 0; }
    NoteInput gatherNoteInput(bool) override { return {}; }
    bool applySaveResult(const SaveResult&, bool) override { return true; }
    void setPrintHandler(std::function<void()>) override {}
    void onNoteSaved(QObject*, std::function<void(const QString&)>) override {}
    // Keeps each chooser callback under its menu text, so a test can open the chooser by calling
    // it.
    void setMenuChooser(const QString& entry, std::function<void()> open) override { menu[entry] = open; }

    WorkingListModel& list;
    int refreshed = 0;
    QMap<QString, std::function<void()>> menu;
};

// Only hostWidget returns a real object. Every page and grid lookup returns null.
class TestFrame : public WindowHost {
public:
    QWidget* hostWidget() override { return &widget; }
    void registerWindow(const QString&, std::function<void()>) override {}
    QWidget* page(const QString&) const override { return nullptr; }
    void showPage(const QString&) override {}
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }
    QWidget widget;
};

} // namespace

// D1's lines: A is fully delivered (10 of 10), B has 3 left (4−1), C has NULL delivered so all 2
// are left. Only B and C are expected in dd.
TEST_F(PurchaseChooserTest, TheViewsOfferOnlyWhatIsLeftToDeliver) {
    db().exec(QStringLiteral("INSERT INTO xdm (订单号, 客户名称) VALUES ('D1', '甲商行')"));
    db().exec(QStringLiteral(
        "INSERT INTO xdd (订单号, 产品编号, 产品名称, 数量, 单价, 送货数量) VALUES"
        " ('D1', 'A', '甲', 10, 3, 10), ('D1', 'B', '乙', 4, 2.5, 1), ('D1', 'C', '丙', 2, 1, NULL)"));
    struct Case {
        const char* sql;
        QStringList rows;
    };
    const Case cases[] = {
        {"SELECT 订单号, 产品编号, 数量 FROM rk ORDER BY 订单号, ID",
         {"000001 P1 6", "000001 P2 5", "000001 P9 2", "000003 P2 0.5"}},
        {"SELECT 订单号, 产品编号, 数量, 售价, 客户名称 FROM dd ORDER BY 订单号, ID",
         {"D1 B 3 2.5 甲商行", "D1 C 2 1 甲商行"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const Row& r : db().rows(QString::fromUtf8(c.sql))) {
            QStringList cells;
            for (int i = 0; i < r.record().count(); ++i) {
                const QVariant v = r.record().value(i);
                // Doubles pass through QString::number, so 6.0 prints as "6" and 0.5 as "0.5".
                // Other types use toString.
                cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
            }
            got << cells.join(QLatin1Char(' '));
        }
        EXPECT_EQ(got, c.rows) << c.sql;
    }
    // Every column the copies read is there.
    for (const char* column :
         {"订单号", "产品编号", "名称", "规格型号", "颜色", "类别", "产地", "单位", "数量", "选择", "备注"})
        EXPECT_TRUE(
            db().columns(QStringLiteral("rk")).contains(QString::fromUtf8(column), Qt::CaseInsensitive))
            << column;
    for (const char* column : {"订单号", "产品编号", "产品名称", "规格", "类别", "产地", "单位", "数量",
                               "售价", "客户名称", "备注", "选择"})
        EXPECT_TRUE(
            db().columns(QStringLiteral("dd")).contains(QString::fromUtf8(column), Qt::CaseInsensitive))
            << column;
}

// "五金" matches only 000002, which has nothing left, so that search lists nothing. A sort column
// the model does not know falls back to the default order.
TEST_F(PurchaseChooserTest, TheListHoldsPurchasesWithSomethingLeftAndSearchesSupplierAndNumber) {
    ChooserPurchasesModel m(db());
    struct Case {
        const char* text;
        const char* sort;
        bool descending;
        QStringList numbers;
    };
    const Case cases[] = {
        {"", "", false, {"000001", "000003"}}, // 000002 is fully delivered
        {"佛山", "", false, {"000001"}},
        {"0003", "", false, {"000003"}},
        {"五金", "", false, {}},
        {"", "单据编号", true, {"000003", "000001"}},
        {"", "供应商名称", false, {"000003", "000001"}},
        {"", "no such column", false, {"000001", "000003"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m.search(QString::fromUtf8(c.text), QString::fromUtf8(c.sort), c.descending)) << c.text;
        EXPECT_EQ(listed(m), c.numbers) << c.text << " " << c.sort;
    }
}

TEST_F(PurchaseChooserTest, TickedLinesBecomeCustomerLinesAndTheirDeliveryCreditsThePurchase) {
    // A material receipt that happens to share the number is none of this.
    db().exec(QStringLiteral("INSERT INTO cgind (订单号, 产品编号, 数量) VALUES ('000001', 'P1', 10)"));
    QList<qint64> ticked = linesOf(QStringLiteral("000001"));
    ticked << linesOf(QStringLiteral("000003")); // ticked in another purchase: not taken now
    // Returns 3 because only the keys belonging to 000001 are taken; the ticked 000003 line is
    // ignored.
    ASSERT_EQ(TakePurchaseLines(db(), list, QStringLiteral("000001"), ticked), 3);
    const QString p = QString::number(psid);
    // What is left, at the remembered price or else the catalogue's, with the line's amount.
    EXPECT_EQ(workingLines(), (QStringList{"P1 6 10 60 " + p + " 000001", "P2 5 18 90 " + p + " 000001",
                                           "P9 2 - 0 " + p + " 000001"}));
    EXPECT_EQ(list.rowCount(), 3); // shown at once

    // After delivery, P1's 送货数量 becomes 4+6=10 and P2's 剩余数量 becomes 0.
    deliverWorkingList(QStringLiteral("S1"));
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT 送货数量 FROM cid WHERE 单据编号 = '000001' AND 商品编号 = 'P1'"))
            .toDouble(),
        10);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT 剩余数量 FROM cid WHERE 单据编号 = '000001' AND 商品编号 = 'P2'"))
            .toDouble(),
        0);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT 送货数量 FROM cgind")).isNull());
    // Delivered in full: nothing of it is offered again, and the purchase leaves the list.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM rk WHERE 订单号 = '000001'")).toInt(), 0);
    ChooserPurchasesModel m(db());
    ASSERT_TRUE(m.search({}));
    EXPECT_EQ(listed(m), QStringList{QStringLiteral("000003")});
    // Taking the same lines again finds nothing left, so the count is 0.
    EXPECT_EQ(TakePurchaseLines(db(), list, QStringLiteral("000001"), linesOf(QStringLiteral("000001"))), 0);
}

TEST_F(PurchaseChooserTest, AFailedWriteTakesNothing) {
    // The trigger fails inserts of P2 only. The empty working list afterwards shows that no line
    // of the failed take remains.
    refuseWrites(db(), QStringLiteral("refuse_cust_sp"), QStringLiteral("BEFORE INSERT ON cust_sp"),
                 QStringLiteral("NEW.商品编号 = 'P2'"), QStringLiteral("refused by test"));
    EXPECT_THROW(TakePurchaseLines(db(), list, QStringLiteral("000001"), linesOf(QStringLiteral("000001"))),
                 DbError);
    EXPECT_TRUE(workingLines().isEmpty());
}

TEST_F(PurchaseChooserTest, TheWindowKeepsItsTicksUntilTakenAndTakesOnlyTheCurrentPurchase) {
    TestFrame frame;
    TestEntry entry(list);
    AppContext ctx(db(), temp.folder());
    installPurchaseChoosers(frame, ctx, entry);
    ASSERT_TRUE(entry.menu.contains(QStringLiteral("选择采购商品")));
    XzrkForm* form = nullptr;
    // Captures the dialog and returns 0 at once, so the chooser opens without blocking and the
    // test keeps a handle on it.
    dialogs.onModal([&](QDialog* d) {
        form = qobject_cast<XzrkForm*>(d);
        return 0;
    });
    entry.menu[QStringLiteral("选择采购商品")]();
    ASSERT_NE(form, nullptr);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("选择采购商品"));
    EXPECT_EQ(listed(*form->purchases()), (QStringList{"000001", "000003"}));
    EXPECT_EQ(form->currentPurchase(), QStringLiteral("000001"));
    // These are the three lines of the current purchase, 000001.
    EXPECT_EQ(form->lines()->rowCount(), 3);
    EXPECT_EQ(form->linesGrid()->titleOf(QStringLiteral("选择")), QStringLiteral("全选"));

    // A title click above sorts the purchases and the lines follow the current one.
    QHeaderView* above = form->purchaseGrid()->view()->horizontalHeader();
    // Each click on column 1 flips the order, and the line model must follow the new current
    // purchase. The third click restores ascending order, so 000001 is current again.
    for (const QStringList& order : {QStringList{"000001", "000003"}, QStringList{"000003", "000001"}}) {
        Q_EMIT above->sectionClicked(above->logicalIndex(1)); // 采购单号
        EXPECT_EQ(listed(*form->purchases()), order);
        EXPECT_EQ(form->lines()->purchase(), form->currentPurchase());
    }
    Q_EMIT above->sectionClicked(above->logicalIndex(1));
    ASSERT_EQ(form->currentPurchase(), QStringLiteral("000001"));

    // The title of the tick column ticks every line of the purchase; the ticks are not written.
    QHeaderView* below = form->linesGrid()->view()->horizontalHeader();
    // Column 0's title ticks every line and relabels itself 反选. The ticks stay in the model, as
    // the zero count of 选择 = TRUE in cid shows.
    Q_EMIT below->sectionClicked(below->logicalIndex(0));
    EXPECT_EQ(form->linesGrid()->titleOf(QStringLiteral("选择")), QStringLiteral("反选"));
    EXPECT_EQ(form->lines()->tickedKeys().size(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cid WHERE 选择 = TRUE")).toInt(), 0);
    form->toggleTicks();
    EXPECT_FALSE(form->lines()->hasTicks());
    // Only the tick column can be changed.
    EXPECT_FALSE(
        form->lines()->flags(form->lines()->index(0, form->lines()->fieldIndex(QStringLiteral("数量")))) &
        Qt::ItemIsEditable);

    // Ticks survive the closing of the chooser and a search.
    form->lines()->setTicked(0, true);
    form->reject();
    form->show();
    form->findChild<QLineEdit*>(QStringLiteral("ledit"))->setText(QStringLiteral("佛山"));
    EXPECT_TRUE(form->lines()->isTicked(0));

    // Saves a screenshot only when TRFP_SHOTS names a folder.
    if (const QByteArray out = qgetenv("TRFP_SHOTS"); !out.isEmpty()) {
        QApplication::processEvents();
        form->grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("xzrkform.png")));
    }

    // No customer on the page: nothing is taken.
    list.setCustomer({}, 0);
    form->confirm();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请先选择客户！"));
    EXPECT_TRUE(workingLines().isEmpty());

    list.setCustomer(QStringLiteral("甲商行"), psid);
    // Only the ticked P1 is taken, with its 6 left at price 10. The ticks are cleared, the window
    // closes and the totals refresh once.
    form->confirm();
    EXPECT_EQ(workingLines(), QStringList{"P1 6 10 60 " + QString::number(psid) + " 000001"});
    EXPECT_FALSE(form->lines()->hasTicks());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(entry.refreshed, 1);
}
