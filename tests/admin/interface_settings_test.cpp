/*
 * Tests the interface customisation stored in the single setlm row. Helpers rewrite that row
 * through SaveSettings and read it back with ReadSettings. They build ColumnState lists from
 * "field=title" strings and run a grid's rule through ApplyColumnSettings with a stub pick-list
 * source. Each result is rendered as "title|shown/hidden/-|list" for comparison. Later tests cover
 * CustomerLabels and ApplyInterfaceSettings over a widget tree, which finds labels by object name
 * and grids by name and parent window. The last test covers SetlmForm's load, reject and confirm
 * cycle.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/interface_apply.h"
#include "admin/interface_settings.h"
#include "admin/setlm_form.h"
#include "data/dictionaries.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace InterfaceSettings;

namespace {

// The settings row holding just these values (every other column null).
Row settingsWith(Db& db, const QVariantMap& values) {
    // Deleting first leaves exactly one row afterwards, with every column not in values null.
    db.exec(QStringLiteral("DELETE FROM setlm"));
    QVariantMap all = values;
    // An empty map still gets one null value so a row of nulls is saved;
    // LabelsTakeTheirNamesOrTheirDefaults tells that apart from having no row.
    if (all.isEmpty())
        all.insert(QStringLiteral("售价s"), QVariant(QMetaType(QMetaType::QString)));
    SaveSettings(db, all);
    return ReadSettings(db);
}

// "售价=单价" gives field 售价 and title 单价; without '=', parts.value falls back so the title is the
// field name. Visibility and pick list start unset.
QList<ColumnState> columnsOf(const QStringList& fieldsAndTitles) {
    QList<ColumnState> out;
    for (const QString& ft : fieldsAndTitles) {
        const QStringList parts = ft.split(QLatin1Char('='));
        out << ColumnState{parts[0], parts.value(1, parts[0]), std::nullopt, std::nullopt};
    }
    return out;
}

// An unknown grid name records a failure and returns an empty list, so find then shows
// "(missing)".
QList<ColumnState> run(const QString& grid, const QStringList& columns, const Row& settings) {
    const GridRule* rule = ruleFor(grid);
    EXPECT_NE(rule, nullptr) << grid.toStdString();
    if (!rule)
        return {};
    // The stub returns "list:<category>", so a result shows which category a column's list came
    // from without touching the dictionary.
    return ApplyColumnSettings(columnsOf(columns), *rule, settings, [](const QString& category) {
        return QStringList{QStringLiteral("list:") + category};
    });
}

// Returns a pointer into the caller's list, valid only while that list lives; the first column
// with the field wins.
const ColumnState* find(const QList<ColumnState>& columns, const QString& field) {
    for (const ColumnState& c : columns)
        if (c.field == field)
            return &c;
    return nullptr;
}

// "-" means the rule left visibility unset; the list is appended only when one was set, e.g.
// "单位|hidden|list:单位".
QString shown(const ColumnState* c) {
    if (!c)
        return QStringLiteral("(missing)");
    const QString visibility =
        c->visible ? (*c->visible ? QStringLiteral("shown") : QStringLiteral("hidden")) : QStringLiteral("-");
    QString s = c->title + QLatin1Char('|') + visibility;
    if (c->pickList)
        s += QLatin1Char('|') + c->pickList->join(QLatin1Char(','));
    return s;
}

} // namespace

TEST(InterfaceSettings, TheColumnRulePerGrid) {
    TempDb t;
    Db& db = t.db();
    const QString price = QStringLiteral("售价=单价");
    const QString code = QStringLiteral("商品编号=编号/条码");
    struct Case {
        const char* what;
        const char* grid;
        QVariantMap settings;
        QStringList columns; // field[=designed title]
        const char* field;
        const char* expected; // title|shown/hidden/-|list
    };
    const QVariantMap empty;
    // 售价s renames the price column and 售价 shows it.
    const QVariantMap priceShown = {{QStringLiteral("售价s"), QStringLiteral("单价")},
                                    {QStringLiteral("售价"), true}};
    // 商品编号 is renamed to 规格型号 and shown, while 规格型号 itself is hidden; the case below expects
    // hidden, because the later key then matches the new title.
    const QVariantMap codeOntoLater = {{QStringLiteral("商品编号s"), QStringLiteral("规格型号")},
                                       {QStringLiteral("商品编号"), true},
                                       {QStringLiteral("规格型号"), false}};
    // 名称 is renamed to 商品编号; the false for the earlier key 商品编号 is not applied again, so the
    // column stays shown.
    const QVariantMap nameOntoEarlier = {{QStringLiteral("名称s"), QStringLiteral("商品编号")},
                                         {QStringLiteral("名称"), true},
                                         {QStringLiteral("商品编号"), false}};
    // These label names are applied by the notes and statement grids, not by the goods grids.
    const QVariantMap labels = {{QStringLiteral("开单人员"), QStringLiteral("开票类型")},
                                {QStringLiteral("送货车牌"), QStringLiteral("车号")}};
    // The shared column set: 商品编号 and 售价 carry designed titles that the rule resets or replaces.
    const QStringList lines = {code,
                               price,
                               QStringLiteral("单位"),
                               QStringLiteral("颜色"),
                               QStringLiteral("客户名称=客户"),
                               QStringLiteral("规格型号"),
                               QStringLiteral("名称")};
    // Each case runs one grid rule on one column set and checks one field; governed columns follow
    // the settings, while ungoverned ones keep visibility unset.
    const Case cases[] = {
        // An empty row: governed columns hidden, every title its field name.
        {"empty row, hgrid", "hgrid", empty, lines, "售价", "售价|hidden"},
        {"empty row, cpgrid", "cpgrid", empty, lines, "商品编号", "商品编号|hidden"},
        {"empty row, unit list", "xggrid", empty, lines, "单位", "单位|hidden|list:单位"},
        {"empty row, ungoverned column", "hgrid", empty, lines, "客户名称", "客户名称|-"},
        {"empty row, chooser shows price as it was", "xzgrid", empty, lines, "售价", "售价|-"},
        {"empty row, chooser colour", "xzgrid", empty, lines, "颜色", "颜色|hidden"},
        {"empty row, product window", "spgrid", empty, lines, "颜色", "颜色|hidden|list:颜色"},
        {"empty row, product window code", "spgrid", empty, lines, "商品编号", "商品编号|-"},
        // The price titled 单价 and shown everywhere.
        {"price, hgrid", "hgrid", priceShown, lines, "售价", "单价|shown"},
        {"price, cpgrid", "cpgrid", priceShown, lines, "售价", "单价|shown"},
        {"price, xggrid", "xggrid", priceShown, lines, "售价", "单价|shown"},
        {"price, xzgrid", "xzgrid", priceShown, lines, "售价", "单价|-"},
        {"price, spgrid", "spgrid", priceShown, lines, "售价", "单价|-"},
        {"price, tjgrid", "tjgrid", priceShown, lines, "售价", "单价|shown"},
        // A new name equal to a later key: that key applies too; to an earlier key: it does not.
        {"onto a later key", "hgrid", codeOntoLater, lines, "商品编号", "规格型号|hidden"},
        {"onto an earlier key", "hgrid", nameOntoEarlier, lines, "名称", "商品编号|shown"},
        // The notes grid takes the customer-detail names, and only renames.
        {"notes grid invoicing", "shdgrid", labels, {QStringLiteral("开票方式")}, "开票方式", "开票类型|-"},
        {"notes grid plate", "shdgrid", labels, {QStringLiteral("送货车牌")}, "送货车牌", "车号|-"},
        {"notes grid default",
         "shdgrid",
         labels,
         {QStringLiteral("录入人员=开单人员")},
         "录入人员",
         "录入人员|-"},
        // The statement: 日期2 is always 日期.
        {"statement date", "tjgrid", empty, {QStringLiteral("日期2")}, "日期2", "日期|-"},
        {"statement plate", "tjgrid", labels, {QStringLiteral("送货车牌")}, "送货车牌", "车号|-"},
        // Purchase and order lines: their own titles under the goods settings, colour list only.
        {"purchase price", "cgingrid", priceShown, {QStringLiteral("单价")}, "单价", "单价|shown"},
        {"purchase name", "cgingrid", empty, {QStringLiteral("产品名称")}, "产品名称", "产品名称|hidden"},
        {"purchase unit", "cgingrid", empty, {QStringLiteral("单位")}, "单位", "单位|hidden"},
        {"purchase colour", "cgingrid", empty, {QStringLiteral("颜色")}, "颜色", "颜色|hidden|list:颜色"},
        {"order code",
         "xsddgrid",
         priceShown,
         {QStringLiteral("产品编号=编号")},
         "产品编号",
         "产品编号|hidden"},
        {"order: 商品编号 is no key",
         "xsddgrid",
         empty,
         {QStringLiteral("商品编号")},
         "商品编号",
         "商品编号|-"},
    };
    // The settings row is rewritten for each case, so no case sees another's values.
    for (const Case& c : cases) {
        const Row settings = settingsWith(db, c.settings);
        const QList<ColumnState> result = run(QString::fromUtf8(c.grid), c.columns, settings);
        EXPECT_EQ(shown(find(result, QString::fromUtf8(c.field))), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(InterfaceSettings, ClearingANameGivesTheFieldNameBack) {
    TempDb t;
    Db& db = t.db();
    const QStringList columns = {QStringLiteral("名称=产品名称")};
    Row settings =
        settingsWith(db, {{QStringLiteral("名称s"), QStringLiteral("品名")}, {QStringLiteral("名称"), true}});
    QList<ColumnState> result = run(QStringLiteral("cpgrid"), columns, settings);
    EXPECT_EQ(result[0].title, QStringLiteral("品名"));
    // The rule runs on what the grid shows now.
    settings = settingsWith(db, {{QStringLiteral("名称"), true}});
    // The earlier result is fed back in; with 名称s now null the title becomes the field name 名称,
    // not 品名 or the designed 产品名称. No pick-list function is passed here.
    result = ApplyColumnSettings(result, *ruleFor(QStringLiteral("cpgrid")), settings, {});
    EXPECT_EQ(result[0].title, QStringLiteral("名称"));
}

TEST(InterfaceSettings, TheOrderGridResetsOnlyItsFirst22Titles) {
    TempDb t;
    const Row settings = settingsWith(
        t.db(), {{QStringLiteral("颜色"), true}, {QStringLiteral("颜色s"), QStringLiteral("色号")}});
    QStringList columns;
    // Twenty-two columns f0 to f21, each designed with the title 颜色, followed by two more.
    for (int i = 0; i < 22; ++i)
        columns << QStringLiteral("f%1=颜色").arg(i);
    columns << QStringLiteral("late=颜色") << QStringLiteral("later=备注x");
    const QList<ColumnState> result = run(QStringLiteral("xsddgrid"), columns, settings);
    // The first 22 titles are reset to their field names, so the 颜色 key no longer matches them and
    // visibility stays unset.
    EXPECT_EQ(shown(&result[0]), QStringLiteral("f0|-")); // reset, then no key matches
    EXPECT_EQ(shown(&result[21]), QStringLiteral("f21|-"));
    // Past the 22nd the designed title stays, and the keys still match it.
    EXPECT_EQ(shown(&result[22]), QStringLiteral("色号|shown|list:颜色"));
    EXPECT_EQ(shown(&result[23]), QStringLiteral("备注x|-"));
}

TEST(InterfaceSettings, LabelsTakeTheirNamesOrTheirDefaults) {
    TempDb t;
    Db& db = t.db();
    // Renders each label as "objectName=text" in CustomerLabels' order, so whole lists can be
    // compared.
    auto texts = [](const Row& settings) {
        QStringList out;
        for (const LabelText& l : CustomerLabels(settings))
            out << l.label + QLatin1Char('=') + l.text;
        return out;
    };
    const QStringList defaults = {
        QStringLiteral("kfbh=客户编号"),  QStringLiteral("fhfs=发货方式"),  QStringLiteral("lshcp=送货车牌"),
        QStringLiteral("cp=车牌"),        QStringLiteral("lskfs=付款方式"), QStringLiteral("sskfs=付款方式"),
        QStringLiteral("lshdz=送货地址"), QStringLiteral("llxdh=电话"),     QStringLiteral("lsj=手机"),
        QStringLiteral("llxr=联系人"),    QStringLiteral("lkdr=开票方式"),  QStringLiteral("lywy=业务员"),
        QStringLiteral("slywy=业务员"),   QStringLiteral("lddno=其它"),     QStringLiteral("lbz=备注")};
    // A row of nulls and no row at all give the same 15 defaults.
    EXPECT_EQ(texts(settingsWith(db, {})), defaults);
    db.exec(QStringLiteral("DELETE FROM setlm"));
    EXPECT_EQ(texts(ReadSettings(db)), defaults); // no row at all
    // One 送货车牌 value reaches both lshcp and cp, 客户备注 reaches lbz, and a null 联系电话 leaves llxdh at
    // its default 电话.
    const QStringList renamed = texts(settingsWith(db, {{QStringLiteral("送货车牌"), QStringLiteral("车号")},
                                                        {QStringLiteral("客户备注"), QStringLiteral("说明")},
                                                        {QStringLiteral("联系电话"), QString()}}));
    EXPECT_TRUE(renamed.contains(QStringLiteral("lshcp=车号")));
    EXPECT_TRUE(renamed.contains(QStringLiteral("cp=车号")));
    EXPECT_TRUE(renamed.contains(QStringLiteral("lbz=说明")));
    EXPECT_TRUE(renamed.contains(QStringLiteral("llxdh=电话")));
}

// The whole customisation on a frame of labels and grids, with the dictionary behind the lists.
TEST(InterfaceSettings, ApplyingReachesLabelsGridsAndDictionaryLists) {
    TempDb t;
    Db& db = t.db();
    // Captures any message box; the test ends by requiring none appeared.
    ScriptedDialogs dialogs;
    settingsWith(db, {{QStringLiteral("颜色"), true}, {QStringLiteral("联系电话"), QStringLiteral("座机")}});
    // 白 twice and, below, a NULL entry: the lists must come out de-duplicated, without the null
    // and sorted as 白, 红.
    db.transaction([&](Transaction& tx) {
        dictionaries::addEntry(tx, QStringLiteral("颜色"), QStringLiteral("红"));
        dictionaries::addEntry(tx, QStringLiteral("颜色"), QStringLiteral("白"));
        dictionaries::addEntry(tx, QStringLiteral("颜色"), QStringLiteral("白"));
    });
    db.exec(
        QStringLiteral("INSERT INTO ZLMC (ZID, 名称) SELECT zid, NULL FROM zllb WHERE 资料类别 = '颜色'"));

    QWidget root;
    auto* label = new QLabel(QStringLiteral("电话"), &root);
    // The object name matches a CustomerLabels label, which is how the label's text gets replaced.
    label->setObjectName(QStringLiteral("llxdh"));
    // Each grid has one 颜色 column designed with the title 色, so a change of title shows whether
    // the rule reached that grid.
    auto grid = [&root](const char* name, QWidget* parent) {
        auto* g = new DataGrid(QString::fromUtf8(name), parent ? parent : &root);
        DataGridColumn colour;
        colour.field = QStringLiteral("颜色");
        colour.title = QStringLiteral("色");
        g->setColumns({colour});
        return g;
    };
    DataGrid* hgrid = grid("hgrid", nullptr);
    auto* products = new QWidget(&root, Qt::Window);
    // Both windows hold a grid named spgrid; the test expects only the one in cpForm to change.
    products->setObjectName(QStringLiteral("cpForm"));
    DataGrid* productGrid = grid("spgrid", products);
    auto* materials = new QWidget(&root, Qt::Window);
    materials->setObjectName(QStringLiteral("SpForm"));
    DataGrid* materialGrid = grid("spgrid", materials);
    // Expected to stay untouched by ApplyInterfaceSettings until applyTo is called on it directly.
    DataGrid* later = grid("cgingrid", nullptr);

    ApplyInterfaceSettings(db, &root);
    EXPECT_EQ(label->text(), QStringLiteral("座机"));
    const QStringList sorted = {QStringLiteral("白"), QStringLiteral("红")};
    for (DataGrid* g : {hgrid, productGrid}) {
        // 颜色s is null, so the title becomes the field name.
        EXPECT_EQ(g->titleOf(QStringLiteral("颜色")), QStringLiteral("颜色"));
        EXPECT_EQ(g->column(QStringLiteral("颜色"))->pickList, sorted) << g->objectName().toStdString();
    }
    // The raw materials' grid and a grid whose opener applies the rule itself are left alone.
    EXPECT_EQ(materialGrid->titleOf(QStringLiteral("颜色")), QStringLiteral("色"));
    EXPECT_EQ(later->titleOf(QStringLiteral("颜色")), QStringLiteral("色"));
    InterfaceSettings::applyTo(db, later);
    EXPECT_EQ(later->column(QStringLiteral("颜色"))->pickList, sorted);

    // A new colour reaches the lists at the next application, not before.
    db.transaction(
        [&](Transaction& tx) { dictionaries::addEntry(tx, QStringLiteral("颜色"), QStringLiteral("黑")); });
    // The list was copied into the grid at application time; the new 黑 appears only after applying
    // again.
    EXPECT_EQ(hgrid->column(QStringLiteral("颜色"))->pickList, sorted);
    ApplyInterfaceSettings(db, &root);
    EXPECT_EQ(hgrid->column(QStringLiteral("颜色"))->pickList,
              (QStringList{QStringLiteral("白"), QStringLiteral("红"), QStringLiteral("黑")}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(SetlmForm, SavesCreatesTheRowAppliesAndKeepsNothingWhenClosed) {
    TempDb t;
    Db& db = t.db();
    ScriptedDialogs dialogs;
    // The form starts with no settings row at all.
    db.exec(QStringLiteral("DELETE FROM setlm"));
    SetlmForm form(db);
    int applied = 0;
    // Counts calls of the apply callback, which must run only on confirm.
    form.setApply([&] { ++applied; });
    form.load();
    ASSERT_TRUE(form.nameEdit(QStringLiteral("售价s")) && form.showBox(QStringLiteral("售价")));
    EXPECT_EQ(form.showBox(QStringLiteral("高")), nullptr); // the height pair is not offered
    // The show box for 售价 is captioned 单价 even though no row exists.
    EXPECT_EQ(form.showBox(QStringLiteral("售价"))->text(), QStringLiteral("单价"));

    // Closed through the title bar: nothing kept.
    form.nameEdit(QStringLiteral("售价s"))->setText(QStringLiteral("价格"));
    // Reject leaves the table empty and never calls apply.
    form.reject();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM setlm")).toInt(), 0);
    EXPECT_EQ(applied, 0);

    form.load();
    // Loading again shows nothing of the rejected edit.
    EXPECT_TRUE(form.nameEdit(QStringLiteral("售价s"))->text().isEmpty());
    form.nameEdit(QStringLiteral("售价s"))->setText(QStringLiteral("单价"));
    form.showBox(QStringLiteral("售价"))->setChecked(true);
    form.nameEdit(QStringLiteral("开单人员"))->setText(QStringLiteral("开票类型"));
    // When TRFP_SHOTS names a folder, a screenshot of the form is saved there.
    if (const QByteArray out = qgetenv("TRFP_SHOTS"); !out.isEmpty()) {
        form.resize(form.sizeHint());
        form.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("setlm_Form.png")));
    }
    // Confirm creates the row, stores the unticked 名称 box as false and applies once.
    ASSERT_TRUE(form.confirm());
    EXPECT_EQ(applied, 1);
    const Row row = ReadSettings(db);
    EXPECT_EQ(row.text(QStringLiteral("售价s")), QStringLiteral("单价"));
    EXPECT_TRUE(row.boolean(QStringLiteral("售价")));
    EXPECT_FALSE(row.boolean(QStringLiteral("名称")));
    EXPECT_EQ(row.text(QStringLiteral("开单人员")), QStringLiteral("开票类型"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM setlm")).toInt(), 1);

    // A name cleared is stored empty: the column gets its field name back.
    form.load();
    EXPECT_TRUE(form.showBox(QStringLiteral("售价"))->isChecked());
    form.nameEdit(QStringLiteral("售价s"))->clear();
    ASSERT_TRUE(form.confirm());
    // The cleared edit reads back as null, and confirm updates the existing row instead of adding
    // one.
    EXPECT_TRUE(ReadSettings(db).isNull(QStringLiteral("售价s")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM setlm")).toInt(), 1);
}
