/*
 * Builds the column rules of the governed grids and turns the settings row into titles, visibility
 * and pick lists. makeRules assembles one GridRule per grid, and ruleFor keeps them in a
 * function-local static. ApplyColumnSettings matches each column's title against the rule's keys.
 * It takes new titles from text columns, visibility from yes/no columns, and lists through the
 * dictionary callback. CustomerLabels maps setting columns to label object names. ReadSettings and
 * SaveSettings read and write the first row of setlm.
 */
#include "admin/interface_settings.h"

#include <QHash>

#include "data/db.h"
#include "data/sql_dialect.h"

namespace InterfaceSettings {
namespace {

QString u(const char* text) {
    // The Chinese literals in this file are decoded as UTF-8.
    return QString::fromUtf8(text);
}

QStringList words(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* w : list)
        out << u(w);
    return out;
}

const QString kUnit = QStringLiteral("单位");
const QString kColour = QStringLiteral("颜色");

// A goods key with the actions given: rename from "<setting>s", show from "<setting>", and the
// dictionary list of the unit and colour columns when lists is true.
ColumnKey goodsKey(const QString& key, const QString& setting, bool rename, bool show, bool lists) {
    // Example: goodsKey("单位", "单位", true, true, true) gives renameFrom "单位s", showFrom "单位" and
    // listFrom "单位". For "名称", listFrom stays empty even with lists true.
    ColumnKey k;
    k.key = key;
    if (rename)
        k.renameFrom = setting + QLatin1Char('s');
    if (show)
        k.showFrom = setting;
    if (lists && (setting == kUnit || setting == kColour))
        k.listFrom = setting;
    return k;
}

// Every goods key, renamed and shown where the sets say (an empty set: every key).
QList<ColumnKey> goodsKeys(const QStringList& renamed, const QStringList& shown, bool lists) {
    // When both sets are given, a setting in neither set gets no key at all. For spgrid, 数量
    // appears in neither list, so its column keeps the title reset from its field. When a set is
    // empty, every setting gets that action, so no setting is skipped.
    QList<ColumnKey> keys;
    for (const QString& s : goodsSettings()) {
        const bool rename = renamed.isEmpty() || renamed.contains(s);
        const bool show = shown.isEmpty() || shown.contains(s);
        if (rename || show)
            keys << goodsKey(s, s, rename, show, lists);
    }
    return keys;
}

// The keys of the purchase and order line grids: their own titles, governed by the goods
// settings, renamed and shown, with the colour list.
QList<ColumnKey> documentKeys(const char* codeKey) {
    // keys and settings pair by index, so the two lists must keep the same length and order. For
    // example, the grid's 产品名称 column takes its title from 名称s and its visibility from 名称.
    const QStringList keys = words({codeKey, "产品名称", "规格", "单位", "数量", "单价", "折扣", "金额",
                                    "产地", "类别", "颜色", "备注", "长", "宽", "高", "面积"});
    const QStringList settings = words({"商品编号", "名称", "规格型号", "单位", "数量", "售价", "折扣",
                                        "金额", "产地", "类别", "颜色", "备注", "长", "宽", "高", "面积"});
    QList<ColumnKey> out;
    for (int i = 0; i < keys.size(); ++i) {
        // Lists are off here, so only the colour column gets a dictionary list. The unit column
        // keeps its own list.
        ColumnKey k = goodsKey(keys[i], settings[i], true, true, false);
        if (settings[i] == kColour)
            k.listFrom = kColour;
        out << k;
    }
    return out;
}

// The customer-detail keys of the notes grid: key and the setting holding its new name.
QList<ColumnKey> labelKeys() {
    // Each key's setting has the same name, except 开票方式, which is titled from 开单人员, and 备注, which
    // is titled from 客户备注. No key sets showFrom, so shdgrid's column visibility is left alone.
    static const char* const pairs[][2] = {
        {"客户编号", "客户编号"}, {"发货方式", "发货方式"}, {"送货车牌", "送货车牌"},
        {"收款方式", "收款方式"}, {"送货地址", "送货地址"}, {"联系电话", "联系电话"},
        {"手机", "手机"},         {"联系人", "联系人"},     {"开票方式", "开单人员"},
        {"业务员", "业务员"},     {"其它", "其它"},         {"备注", "客户备注"},
    };
    QList<ColumnKey> out;
    for (const auto& p : pairs) {
        ColumnKey k;
        k.key = u(p[0]);
        k.renameFrom = u(p[1]);
        out << k;
    }
    return out;
}

QList<GridRule> makeRules() {
    QList<GridRule> rules;
    // hgrid, cpgrid and xggrid share one key list: every goods setting is renamed and shown, with
    // the unit and colour lists.
    const QList<ColumnKey> lineKeys = goodsKeys({}, {}, true);
    rules << GridRule{QStringLiteral("hgrid"), lineKeys} << GridRule{QStringLiteral("cpgrid"), lineKeys}
          << GridRule{QStringLiteral("xggrid"), lineKeys};
    // xzgrid renames every goods column, but only the eight listed settings decide visibility, and
    // it gets no dictionary lists.
    rules << GridRule{QStringLiteral("xzgrid"),
                      goodsKeys(goodsSettings(),
                                words({"颜色", "长", "宽", "高", "面积", "其它1", "其它2", "其它3"}), false)};
    rules << GridRule{
        QStringLiteral("spgrid"),
        goodsKeys(words({"商品编号", "名称", "规格型号", "单位", "售价", "折扣", "产地", "类别", "颜色",
                         "含税单价", "备注", "长", "宽", "高", "面积", "其它1", "其它2", "其它3"}),
                  words({"折扣", "产地", "类别", "颜色", "含税单价", "长", "宽", "高", "面积", "其它1",
                         "其它2", "其它3"}),
                  true)};
    rules << GridRule{QStringLiteral("shdgrid"), labelKeys()};

    // tjgrid, cgingrid and xsddgrid are not in interfaceGrids, so only applyTo reaches them. In
    // tjgrid, 日期2 is always titled 日期, and the 业务员 and 送货车牌 columns are renamed from settings of
    // the same names.
    QList<ColumnKey> statement;
    ColumnKey date;
    date.key = QStringLiteral("日期2");
    date.fixedTitle = QStringLiteral("日期");
    statement << date;
    for (const char* name : {"业务员", "送货车牌"}) {
        ColumnKey k;
        k.key = u(name);
        k.renameFrom = u(name);
        statement << k;
    }
    statement << goodsKeys({}, {}, false);
    rules << GridRule{QStringLiteral("tjgrid"), statement};
    rules << GridRule{QStringLiteral("cgingrid"), documentKeys("商品编号")};
    // Only xsddgrid's first 22 columns have their titles reset to the field name. Later columns
    // are matched against the titles they already carry.
    rules << GridRule{QStringLiteral("xsddgrid"), documentKeys("产品编号"), 22};
    return rules;
}

} // namespace

const QStringList& goodsSettings() {
    static const QStringList list =
        words({"订单号码", "商品编号", "名称",     "规格型号", "单位",  "数量",  "售价", "散数", "散数单价",
               "折扣",     "税率",     "含税单价", "税额",     "金额",  "产地",  "类别", "颜色", "备注",
               "长",       "宽",       "高",       "面积",     "其它1", "其它2", "其它3"});
    return list;
}

const QStringList& labelSettings() {
    static const QStringList list =
        words({"客户编号", "发货方式", "送货车牌", "收款方式", "送货地址", "联系电话", "手机", "联系人",
               "开单人员", "业务员", "其它", "客户备注"});
    return list;
}

const GridRule* ruleFor(const QString& grid) {
    // Built on the first call. The returned pointers stay valid for the rest of the run.
    static const QList<GridRule> rules = makeRules();
    for (const GridRule& r : rules)
        if (r.grid == grid)
            return &r;
    return nullptr;
}

QStringList interfaceGrids() {
    return words({"shdgrid", "hgrid", "cpgrid", "xggrid", "xzgrid", "spgrid"});
}

QList<ColumnState> ApplyColumnSettings(QList<ColumnState> columns, const GridRule& rule, const Row& settings,
                                       const std::function<QStringList(const QString&)>& dictionary) {
    // The reset makes each run start from the field names. Example: a 单位 column retitled 计量单位 by
    // an earlier run gets 单位 back, so its key matches again and the rename is repeated, not
    // stacked.
    for (int i = 0; i < columns.size(); ++i)
        if (rule.resetColumns < 0 || i < rule.resetColumns)
            columns[i].title = columns[i].field;
    // A list is read once per run of the rule, however many columns take it.
    QHash<QString, QStringList> lists;
    for (ColumnState& c : columns) {
        // Every matching key applies, not only the first. A later key compares against the title
        // an earlier key may have just set.
        for (const ColumnKey& k : rule.keys) {
            if (c.title != k.key)
                continue;
            if (!k.fixedTitle.isEmpty()) {
                c.title = k.fixedTitle;
            } else if (!k.renameFrom.isEmpty()) {
                // A missing or empty setting leaves the title as the reset left it.
                const QString name = settings.has(k.renameFrom) ? settings.text(k.renameFrom) : QString();
                if (!name.isEmpty())
                    c.title = name;
            }
            if (!k.showFrom.isEmpty())
                c.visible =
                    settings.has(k.showFrom) && !settings.isNull(k.showFrom) && settings.boolean(k.showFrom);
            if (!k.listFrom.isEmpty()) {
                // With no dictionary callback, the list is replaced by an empty one.
                if (!lists.contains(k.listFrom))
                    lists.insert(k.listFrom, dictionary ? dictionary(k.listFrom) : QStringList());
                c.pickList = lists.value(k.listFrom);
            }
        }
    }
    return columns;
}

QList<LabelText> CustomerLabels(const Row& settings) {
    struct Label {
        const char* setting;
        const char* label;
        const char* text;
    };
    // Some settings drive two labels: 送货车牌 renames both lshcp and cp. When a setting is empty, the
    // label takes the default text, which may differ from the setting's name. Both 收款方式 labels,
    // for example, default to 付款方式.
    static const Label labels[] = {
        {"客户编号", "kfbh", "客户编号"},  {"发货方式", "fhfs", "发货方式"},
        {"送货车牌", "lshcp", "送货车牌"}, {"送货车牌", "cp", "车牌"},
        {"收款方式", "lskfs", "付款方式"}, {"收款方式", "sskfs", "付款方式"},
        {"送货地址", "lshdz", "送货地址"}, {"联系电话", "llxdh", "电话"},
        {"手机", "lsj", "手机"},           {"联系人", "llxr", "联系人"},
        {"开单人员", "lkdr", "开票方式"},  {"业务员", "lywy", "业务员"},
        {"业务员", "slywy", "业务员"},     {"其它", "lddno", "其它"},
        {"客户备注", "lbz", "备注"},
    };
    QList<LabelText> out;
    for (const Label& l : labels) {
        const QString setting = u(l.setting);
        const QString name = settings.has(setting) ? settings.text(setting) : QString();
        out << LabelText{u(l.label), name.isEmpty() ? u(l.text) : name};
    }
    return out;
}

Row ReadSettings(Db& db) {
    // Only the lowest-id row counts, however many rows setlm holds.
    return db.first(QStringLiteral("SELECT * FROM setlm ORDER BY id") + db.dialect().limit(1));
}

void SaveSettings(Db& db, const QVariantMap& values) {
    // An empty map writes nothing and does not create the row either.
    if (values.isEmpty())
        return;
    const SqlDialect d = db.dialect();
    // Looking up the id and writing the row share one transaction.
    db.transaction([&] {
        const QVariant id = db.scalar(QStringLiteral("SELECT id FROM setlm ORDER BY id") + d.limit(1));
        Params params;
        QStringList columns;
        QStringList marks;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Parameters are named by position (p0, p1, …), so a Chinese column name never has to
            // serve as a parameter name. Example: {"单位s": "件"} becomes an UPDATE of the quoted 单位s
            // column to :p0, with WHERE id = :id.
            const QString p = QStringLiteral("p%1").arg(columns.size());
            columns << d.quoteIdentifier(it.key());
            marks << QLatin1Char(':') + p;
            params.insert(p, it.value());
        }
        // A null id is treated like no row, and the row is inserted.
        if (id.isValid() && !id.isNull()) {
            QStringList sets;
            for (int i = 0; i < columns.size(); ++i)
                sets << columns[i] + QStringLiteral(" = ") + marks[i];
            params.insert(QStringLiteral("id"), id);
            db.exec(QStringLiteral("UPDATE setlm SET ") + sets.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE id = :id"),
                    params);
        } else {
            db.exec(QStringLiteral("INSERT INTO setlm (") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                    params);
        }
    });
}

} // namespace InterfaceSettings
