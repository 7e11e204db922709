// The stock alerts: which raw materials each list holds, and the window with its exports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "data/app_context.h"
#include "platform/datagrid.h"
#include "platform/grid_export.h"
#include "platform/sheets.h"
#include "purchasing/kcbj_form.h"
#include "purchasing/stock_alerts.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace purchasing;

namespace {

// Turns the UTF-8 source literals (names, classes, titles) into QString.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Stock and both limits are QVariants, so any of them can be written as SQL NULL through kNone.
struct Material {
    const char* code;
    const char* kind; // 类别
    QVariant stock;
    QVariant lower;
    QVariant upper;
};

// Each material's name is derived from its code plus 名.
void addMaterials(Db& db, const QList<Material>& materials) {
    for (const Material& m : materials)
        db.exec(u("INSERT INTO sp (商品编号, 名称, 类别, 库存, 库存下限, 库存上限) VALUES (:c, :n, :k, :s, "
                  ":l, :h)"),
                {{u("c"), u(m.code)},
                 {u("n"), u(m.code) + u("名")},
                 {u("k"), u(m.kind)},
                 {u("s"), m.stock},
                 {u("l"), m.lower},
                 {u("h"), m.upper}});
}

// A null QVariant typed as double, so the bound value is a null in the numeric stock and limit
// columns.
const QVariant kNone = QVariant(QMetaType(QMetaType::Double));

// One material for each case; the codes say what each is.
const QList<Material> kMaterials = {
    {"低5对10", "布", 5, 10, 100},
    {"低0对1", "布", 0, 1, 100},
    {"等5对5", "布", 5, 5, 100},
    {"无下限", "布", 1, kNone, 100},
    {"未入库有下限", "辅料", kNone, 3, 100},
    {"未入库无下限", "辅料", kNone, kNone, kNone},
    {"高120对100", "布", 120, 0, 100},
    {"等100对100", "辅料", 100, 0, 100},
    {"无上限", "辅料", 1000, 0, kNone},
    {"未入库负上限", "线", kNone, -10, -1},
};

// The codes listed; each class must come in one run.
QStringList listed(Db& db, AlertList list) {
    // Besides collecting the codes, this checks that each class comes in one run. A class seen
    // again after another class has started fails the test.
    QStringList out;
    QStringList classes;
    for (const Row& r : db.rows(AlertQuery(list))) {
        out << r.text(u("商品编号"));
        const QString c = r.text(u("类别"));
        if (classes.isEmpty() || classes.last() != c) {
            EXPECT_FALSE(classes.contains(c)) << c.toStdString() << " comes twice";
            classes << c;
        }
    }
    return out;
}

} // namespace

TEST(StockAlerts, EachListHoldsTheMaterialsPastItsLimit) {
    struct Case {
        AlertList list;
        QStringList codes; // by class, then code
    };
    // Below the lower limit: 5<10, 0<1, and a never-received stock counted as 0<3. Not below: 5
    // against 5, a null limit, and 120 against 0. Above the upper limit: 120>100, and a null stock
    // as 0>-1. Not above: 100 against 100 and a null upper limit.
    const Case cases[] = {
        // Stock 5 against 10 is below, against 5 not; no limit never; never received counts as 0.
        {AlertList::BelowLower, {u("低0对1"), u("低5对10"), u("未入库有下限")}},
        {AlertList::AboveUpper, {u("高120对100"), u("未入库负上限")}},
    };
    TempDb t;
    addMaterials(t.db(), kMaterials);
    // Goods of cp are not examined.
    t.db().exec(
        u("INSERT INTO cp (商品编号, 名称, 库存, 库存下限, 库存上限) VALUES ('商品', '商品', 1, 10, 0)"));
    for (const Case& c : cases) {
        QStringList got = listed(t.db(), c.list);
        // Counts are compared first, then the sorted lists, so the order within a class is not
        // asserted here.
        EXPECT_EQ(got.size(), c.codes.size()) << AlertTitle(c.list).toStdString();
        QStringList sortedGot = got;
        sortedGot.sort();
        QStringList sortedWant = c.codes;
        sortedWant.sort();
        EXPECT_EQ(sortedGot, sortedWant) << AlertTitle(c.list).toStdString();
    }
    EXPECT_EQ(AlertTitle(AlertList::BelowLower), u("低于库存下限产品"));
    EXPECT_EQ(AlertTitle(AlertList::AboveUpper), u("高于库存上限产品"));
}

namespace {

class KcbjFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form is built with the fixture before any material is added. Its grid stays empty
        // until a list button reads the data.
        addMaterials(t.db(), kMaterials);
        GridExport::setOpener([this](const QString& path) {
            opened.append(path);
            return true;
        });
        form.resize(1000, 400);
        form.show();
        QApplication::processEvents();
    }
    void TearDown() override { GridExport::setOpener({}); }
    void click(const char* button) { form.findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    // The ptype label shows the chosen list's title. It is hidden until a list is chosen.
    QString ptype() { return form.findChild<QLabel*>(QStringLiteral("ptype"))->text(); }

    TempDb t;
    AppContext ctx{t.db(), t.folder()};
    ScriptedDialogs dialogs;
    KcbjForm form{ctx};
    QStringList opened;
};

} // namespace

TEST_F(KcbjFormTest, ListsShowTheirLimitAndTitle) {
    EXPECT_EQ(form.objectName(), u("kcbjForm"));
    EXPECT_EQ(form.windowTitle(), u("库存报警查询"));
    EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("ptype"))->isVisible());
    EXPECT_EQ(form.grid()->rowCount(), 0);
    EXPECT_EQ(form.grid()->titleOf(u("折扣")), u("折扣(%)"));
    struct Case {
        const char* button;
        const char* title;
        const char* shown;
        const char* hidden;
        int rows;
    };
    // Each list shows its own limit column and hides the other one. It holds 3 or 2 materials, as
    // traced for the query.
    for (const Case& c : {Case{"lowbtn", "低于库存下限产品", "库存下限", "库存上限", 3},
                          Case{"highbtn", "高于库存上限产品", "库存上限", "库存下限", 2}}) {
        click(c.button);
        EXPECT_EQ(ptype(), u(c.title));
        EXPECT_EQ(form.grid()->rowCount(), c.rows);
        EXPECT_TRUE(form.grid()->isColumnVisible(u("库存")));
        EXPECT_TRUE(form.grid()->isColumnVisible(u(c.shown)));
        EXPECT_FALSE(form.grid()->isColumnVisible(u(c.hidden)));
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(form.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(u("kcbjForm.png"))));
    }
}

TEST_F(KcbjFormTest, ExportsTheListOnShowAndSaySoBeforeOne) {
    // Before either list: a message, nothing written.
    click("excelbtn");
    click("wpsbtn");
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 2);

    dialogs.clear();
    click("lowbtn");
    click("excelbtn");
    ASSERT_EQ(opened.size(), 1);
    Sheets::ReadResult titled = Sheets::readSheet(opened.last(), QString());
    ASSERT_TRUE(titled.ok) << titled.error.toStdString();
    EXPECT_EQ(titled.table.columns.value(2), u("低于库存下限产品"));
    // The first row holds the column titles, followed by the three materials below their lower
    // limit.
    EXPECT_EQ(titled.table.rows.size(), 4); // the titles, then three materials

    click("highbtn");
    click("wpsbtn");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(dialogs.lastText(), u("资料已导出到WPS！"));
    Sheets::ReadResult shown = Sheets::readSheet(opened.last(), QString());
    ASSERT_TRUE(shown.ok) << shown.error.toStdString();
    // The export follows the grid's visible columns. The high list hides 库存下限, so that column is
    // absent from the sheet.
    EXPECT_TRUE(shown.table.columns.contains(u("库存上限")));
    EXPECT_FALSE(shown.table.columns.contains(u("库存下限")));
    EXPECT_EQ(shown.table.rows.size(), 2);
}
