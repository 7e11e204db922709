#include "data/schema.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QtGlobal>
#include <functional>
#include <tuple>

#include "data/db.h"
#include "data/password_hash.h"

namespace schema {
namespace {

// Column lists: "name type" separated by ';'. Types: auto (key assigned by the database),
// int, dbl, cur (four decimals), bool (defaults to false), dt (date/time), tN (text of N),
// memo, pic. "int=0" gives a default.
struct TableDef {
    const char* name;
    const char* columns;
};

const TableDef kTables[] = {
    {"cust",
     "psid auto; fatherid int=0; 客户编号 t50; 客户名称 t250; 送货地址 t250; 联系人 t50; 联系电话 t200;"
     "手机 t50; 传真 t50; QQ t50; MSN t100; EMAIL t100; 备注 t200; 拼音 t250; 是否打印单价 bool;"
     "上欠金额 dbl; 订单号码 t50; 送货车牌 t50; 开票方式 t50; 发货方式 t50; 收款方式 t50; 业务员 t50;"
     "快递 t50; 快递图片 t250; 选择 bool"},
    {"cp",
     "编号 auto; 选择 bool; 商品编号 t50; 名称 t100; 规格型号 t50; 颜色 t50; 单位 t50; 单位数量 dbl;"
     "进价 dbl; 售价 dbl; 库存 dbl; 折扣 dbl; 含税单价 dbl; 库存下限 dbl; 库存上限 dbl; 产地 t50; 类别 t50;"
     "拼音码 t100; 五笔码 t100; 其它1 t50; 其它2 t50; 其它3 dbl; 供货单位 t100; 生产厂家 t100; 生产产地 t100;"
     "长 dbl; 宽 dbl; 高 dbl; 面积 dbl; 货号 t50; 客户名称 t250; 备注 memo; 商品图标 pic"},
    {"sp",
     "编号 auto; 选择 bool; 商品编号 t50; 名称 t100; 规格型号 t50; 单位 t50; 单位数量 dbl;"
     "进价 dbl; 售价 dbl; 库存 dbl; 折扣 dbl; 含税单价 dbl; 库存下限 dbl; 库存上限 dbl; 产地 t50; 类别 t50;"
     "类别2 t50; 拼音码 t100; 五笔码 t100; 其它1 t50; 其它2 t50; 其它3 dbl; 供货单位 t100; 生产厂家 t100;"
     "生产产地 t100; 货号 t50; 客户名称 t250; 备注 memo; 商品图标 pic"},
    {"khdj", "商品编号 t50; 客户编号 t50; 客户名称 t250; 客户价格 dbl; 备注 t100; rid auto"},
    {"khsp",
     "选择 bool; 商品编号 t50; 名称 t100; 规格型号 t50; 单位 t50; 售价 dbl; 产地 t50; 类别 t50; 备注 t100;"
     "客户名称 t250; rid auto"},
    {"gys",
     "编号 t50; 名称 t100; 地址 t250; 电话 t100; 手机 t50; 传真 t50; EMAIL t100; QQ t50; MSN t100; 拼音 t100;"
     "选择 bool; rid auto"},
    {"gysdj", "商品编号 t50; 供应商编号 t50; 供应商名称 t100; 供应商价格 dbl; 备注 t100; rid auto"},
    {"djno",
     "送货单号 int; 送货单日期 t50; 退货单号 int; 退货单日期 t50; 订单单号 int; 订单日期 t50; 进仓单号 int;"
     "采购单号 int; rid auto"},
    {"zllb", "zid auto; 资料类别 t50"},
    {"ZLMC", "ZID int; 名称 t100; rid auto"},
    {"usertable", "用户 t50; 密码 t250; 职务 t50; 权限 t50; rid auto"},
    {"bktime", "bk_time t50; bk_path t250; rid auto"},
    {"cust_sp",
     "id auto; 客户名称 t250; psid int; 商品编号 t50; 名称 t100; 规格型号 t50; 产地 t50; 类别 t50;"
     "颜色 t50; 单位 t50; 数量 dbl; 售价 dbl; 散数 dbl; 散数单价 cur; 散数单位 t50; 单位数量 dbl; 折扣 dbl;"
     "税率 dbl; 含税单价 dbl; 税额 cur; 金额 dbl; 长 dbl; 宽 dbl; 高 dbl; 面积 dbl; 条码 t50; 货号 t50;"
     "备注 t200; 其它1 t50; 其它2 t50; 其它3 dbl; 订单号码 t50; 采购单号 t50; 订单号 t50; 入库单号 t50"},
    {"shd",
     "psid auto; fatherid int; 送货单号 t50; 日期 t50; 日期2 dt; 客户名称 t250; 客户编号 t50; 送货地址 t250;"
     "联系人 t50; 联系电话 t200; 手机 t50; 传真 t50; 送货车牌 t50; 开票方式 t50; 发货方式 t50; 收款方式 t50;"
     "业务员 t50; 订单号码 t50; 备注 t200; 录入人员 t50; 录入时间 t50; 上欠金额 dbl; 总金额 cur; 本次收款 "
     "dbl;"
     "累计欠款 dbl; 大写金额 t100; 状态 t50; 签回人员 t50; 签回时间 t50; 选择 bool; 快递 t50; 开单人员 t50;"
     "采购单号 t50; 预存金额 cur; 不打印金额 bool; 其它1 t50; 其它2 t50; 其它3 t50"},
    {"shdsp",
     "spid auto; 送货单号 t50; id int; 客户名称 t250; 商品编号 t50; 货号 t50; 名称 t100; 规格型号 t50;"
     "产地 t50; 类别 t50; 单位 t50; 数量 dbl; 售价 dbl; 折扣 dbl; 金额 dbl; 备注 t200; 散数 dbl;"
     "散数单价 cur; 税率 dbl; 含税单价 dbl; 税额 cur; 单位数量 dbl; 散数单位 t50; 订单号码 t50; 其它1 t50;"
     "其它2 t50; 其它3 dbl; 条码 t50; 颜色 t50; 采购单号 t50; 长 dbl; 宽 dbl; 高 dbl; 面积 dbl; 订单号 t50;"
     "入库单号 t50; 选择 bool"},
    {"xzcp",
     "选择 bool; 商品编号 t50; 名称 t100; 规格型号 t50; 颜色 t50; 单位 t50; 产地 t50; 类别 t50; 类别2 t50;"
     "货号 t50; 其它1 t50; 其它2 t50; 拼音码 t100; 五笔码 t100; 售价 dbl; 客户名称 t250; 单位数量 dbl;"
     "其它3 dbl; 长 dbl; 宽 dbl; 高 dbl; 面积 dbl; 备注 memo; rid auto"},
    {"bbmc", "编号 auto; 报表名称 t50; bc pic; 类别 t50"},
    {"销货单位",
     "id auto; 中文名称 t100; 英文名称 t100; 中文简称 t50; 公司地址 t250; 公司电话 t100; 公司传真 t100;"
     "公司网址 t100; 公司邮箱 t100; 手机 t50; 联系人 t50; qq t50; 经营范围 t250; 公司图标 pic;"
     "是否打印标志 bool; 金额公式 int=0; 月天格式 int=0; 自定格式 t50; 是否生成单号 bool; 是否删除 bool;"
     "打印用户名 bool; 不显示单价 bool; 显示列表 bool; 是否显示客户 bool; 是否追加 bool;"
     "是否追加进货商品 bool; 有数量 bool; 小数位数 int=2; 开单人 t50; 送货人 t50; 送货单备注 memo;"
     "备份路径 t250; 更换背景 t250; 默认格式 t50; 直接打印 bool; 显示查询 bool; 显示商品 bool;"
     "是否列表 bool; 是否提示扣库存 bool; 标准主题 t50; 单位名称 t100; 纳税人识别号 t50; 地址电话 t250;"
     "开户行及帐号 t250"},
    {"setlm",
     "id auto; 订单号码 bool; 商品编号 bool; 名称 bool; 规格型号 bool; 单位 bool; 数量 bool; 售价 bool;"
     "散数 bool; 散数单价 bool; 折扣 bool; 税率 bool; 含税单价 bool; 税额 bool; 金额 bool; 产地 bool;"
     "类别 bool; 颜色 bool; 备注 bool; 长 bool; 宽 bool; 高 bool; 面积 bool; 其它1 bool; 其它2 bool;"
     "其它3 bool; 订单号码s t50; 商品编号s t50; 名称s t50; 规格型号s t50; 单位s t50; 数量s t50; 售价s t50;"
     "散数s t50; 散数单价s t50; 折扣s t50; 税率s t50; 含税单价s t50; 税额s t50; 金额s t50; 产地s t50;"
     "类别s t50; 颜色s t50; 备注s t50; 长s t50; 宽s t50; 高s t50; 面积s t50; 其它1s t50; 其它2s t50;"
     "其它3s t50; 客户编号 t50; 发货方式 t50; 送货车牌 t50; 收款方式 t50; 送货地址 t50; 联系电话 t50;"
     "手机 t50; 联系人 t50; 开单人员 t50; 业务员 t50; 其它 t50; 客户备注 t50"},
    {"sk", "日期 dt; 客户名称 t250; 收款金额 dbl; 备注 memo; rid auto"},
    {"thm", "单据编号 t50; 日期 dt; 客户名称 t250; 仓库名称 t50; 工号 t50; 状态 t50; rid auto"},
    {"thd",
     "ID auto; 单据编号 t50; 商品编号 t50; 名称 t50; 规格型号 t50; 类别 t50; 产地 t50; 单位 t10; 数量 dbl;"
     "售价 cur; 折扣 dbl; 金额 dbl; 备注 t100; 送货单号 t50; 货号 t50"},
    {"xdm", "订单号 t50; 订单日期 dt; 送货日期 dt; 客户编号 t50; 客户名称 t250; 业务员 t50; 付款方式 t50;"
            "物料类别 t50; 订单金额 dbl; 备注 t250; 状态 t50; rid auto"},
    {"xdd",
     "ID auto; 订单号 t50; 送货日期 dt; 产品编号 t50; 产品名称 t50; 规格 t50; 颜色 t50; 单位 t50; 件数 dbl;"
     "重量 dbl; 数量 dbl; 单价 dbl; 折扣 dbl; 金额 dbl; 备注 t50; 送货数量 dbl; 剩余数量 dbl; 产品批号 t50;"
     "产地 t50; 类别 t50; 选择 bool"},
    {"cim", "单据编号 t50; 状态 t50; 订单日期 dt; 到货日期 dt; 供应商编号 t50; 供应商名称 t100; 付款方式 t50;"
            "采购员 t50; 订单金额 dbl; 备注 t250; 物料类别 t50; rid auto"},
    {"cid",
     "ID auto; 单据编号 t50; 商品编号 t50; 产品名称 t50; 规格 t50; 颜色 t50; 产地 t50; 类别 t50; 单位 t50;"
     "数量 dbl; 单价 dbl; 折扣 dbl; 金额 dbl; 备注 t50; 重量 dbl; 件数 dbl; 送货数量 dbl; 剩余数量 dbl;"
     "选择 bool; 交货日期 dt"},
    {"cginm", "订单号 t50; 状态 t50; 订单日期 dt; 到货日期 dt; 供应商编号 t50; 供应商名称 t100; 采购员 t50;"
              "付款方式 t50; 物料类别 t50; 订单金额 dbl; 备注 t250; rid auto"},
    {"cgind",
     "ID auto; 订单号 t50; 产品编号 t50; 产品名称 t50; 规格 t50; 颜色 t50; 类别 t50; 产地 t50; 单位 t50;"
     "数量 dbl; 单价 dbl; 折扣 dbl; 金额 dbl; 备注 t50; 件数 dbl; 重量 dbl; 送货数量 dbl; 剩余数量 dbl;"
     "选择 bool; 交货日期 dt; 采购订单号 t50; 色号 t50; 缸号 t50"},
    {"pfm", "idn auto; 编号 t50; 名称 t100; 型号 t50"},
    {"pfd", "编号 auto; idn int; 原料编号 t50; 原料名称 t100; 数量 dbl"},
    {"xzjhcl", "商品编号 t50; 名称 t100; 规格型号 t50; 单位 t50; 进价 dbl; 供应商名称 t100; 备注 t100; 选择 "
               "bool; rid auto"},
    {"djmc", "编号 auto; 单据名称 t50; 横向 int; 纵向 int"},
    {"kdjl",
     "编号 auto; 打印日期 dt; 快递公司 t50; 寄件编码 t50; 寄件公司 t100; 寄件人 t50; 寄件地址 t250;"
     "寄件区号 t20; 寄件电话 t100; 收件编码 t50; 收件公司 t100; 收件人 t50; 收件地址 t250; 收件区号 t20;"
     "收件电话 t100; 备注 t250; 短信 bool; 寄方付 bool; 收方付 bool; 第三方付 bool"},
    // Tables of windows the program does not open; kept so that data clearing finds them.
    {"purm", "单据编号 t50; 日期 dt; 客户名称 t250; 备注 t250; rid auto"},
    {"purd", "ID auto; 单据编号 t50; 商品编号 t50; 名称 t100; 数量 dbl; 单价 dbl; 金额 dbl"},
    {"ddm", "订单号 t50; 日期 dt; 客户名称 t250; 备注 t250; rid auto"},
    {"ddd", "ID auto; 订单号 t50; 商品编号 t50; 名称 t100; 数量 dbl; 单价 dbl; 金额 dbl"},
};

// Indexes for every lookup made by name, code or number. "!" marks a unique index.
const char* const kIndexes[][2] = {
    {"cust", "客户名称"}, {"cust", "fatherid"},  {"cust", "客户编号"},  {"cp", "商品编号"},
    {"cp", "名称"},       {"sp", "商品编号"},    {"sp", "名称"},        {"khdj", "客户名称,商品编号"},
    {"khdj", "商品编号"}, {"gys", "编号"},       {"gys", "名称"},       {"gysdj", "商品编号"},
    {"zllb", "资料类别"}, {"ZLMC", "ZID"},       {"usertable", "用户"}, {"cust_sp", "客户名称"},
    {"cust_sp", "psid"},  {"shd", "!送货单号"},  {"shd", "客户名称"},   {"shd", "日期"},
    {"shd", "状态"},      {"shdsp", "送货单号"}, {"shdsp", "商品编号"}, {"xzcp", "商品编号"},
    {"bbmc", "报表名称"}, {"thm", "单据编号"},   {"thd", "单据编号"},   {"thd", "送货单号"},
    {"xdm", "订单号"},    {"xdd", "订单号"},     {"cim", "单据编号"},   {"cid", "单据编号"},
    {"cid", "商品编号"},  {"cginm", "订单号"},   {"cgind", "订单号"},   {"cgind", "产品编号"},
    {"pfm", "编号"},      {"pfd", "idn"},        {"sk", "客户名称"},    {"djmc", "单据名称"},
};

QString columnType(const SqlDialect& d, const QString& type) {
    if (type == QLatin1String("auto"))
        return d.autoNumber();
    if (type.startsWith(QLatin1String("int")))
        return type.contains(QLatin1Char('='))
                   ? d.integer() + QStringLiteral(" DEFAULT ") + type.section(QLatin1Char('='), 1)
                   : d.integer();
    if (type == QLatin1String("dbl"))
        return d.doubleType();
    if (type == QLatin1String("cur"))
        return d.currency();
    if (type == QLatin1String("bool"))
        return d.yesNo() + QStringLiteral(" DEFAULT ") + d.falseLiteral();
    if (type == QLatin1String("dt"))
        return d.dateTime();
    if (type == QLatin1String("memo"))
        return d.memo();
    if (type == QLatin1String("pic"))
        return d.picture();
    if (type.startsWith(QLatin1Char('t')))
        return d.text(type.mid(1).toInt());
    throw DbError(QStringLiteral("unknown column type ") + type);
}

QString createTableSql(const SqlDialect& d, const TableDef& t) {
    QStringList cols;
    const QStringList parts = QString::fromUtf8(t.columns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString p = part.trimmed();
        const int space = p.indexOf(QLatin1Char(' '));
        const QString name = p.left(space);
        const QString type = p.mid(space + 1).trimmed();
        cols << d.createdName(name) + QLatin1Char(' ') + columnType(d, type);
    }
    return QStringLiteral("CREATE TABLE ") + d.createdName(QString::fromUtf8(t.name)) + QStringLiteral(" (") +
           cols.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// The indexes of one table (every table when table is empty).
void createIndexes(Db& db, const QString& only = {}) {
    const SqlDialect d = db.dialect();
    for (const auto& ix : kIndexes) {
        const QString table = QString::fromUtf8(ix[0]);
        if (!only.isEmpty() && table.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        QString cols = QString::fromUtf8(ix[1]);
        const bool unique = cols.startsWith(QLatin1Char('!'));
        if (unique)
            cols.remove(0, 1);
        QStringList quoted;
        for (const QString& c : cols.split(QLatin1Char(',')))
            quoted << d.createdName(c);
        const QString name = QStringLiteral("ix_") + table + QStringLiteral("_") +
                             cols.replace(QLatin1Char(','), QLatin1Char('_'));
        db.exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                    .arg(unique ? QStringLiteral("UNIQUE ") : QString(), d.createdName(name),
                         d.createdName(table), quoted.join(QStringLiteral(","))));
    }
}

void createTables(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    for (const TableDef& t : kTables)
        db.exec(createTableSql(d, t));
    createIndexes(db);
}

// The first rows a new database needs: the counter row, the settings row, the administrator,
// the dictionary categories and the interface row.
void insertFirstRows(Transaction& tx) {
    Db& db = tx.db();
    db.exec(QStringLiteral("INSERT INTO djno (送货单号, 送货单日期, 退货单号, 退货单日期, 订单单号, "
                           "订单日期, 进仓单号, 采购单号)"
                           " VALUES (1, '', 0, '', 0, '', 0, 0)"));
    db.exec(
        QStringLiteral(
            "INSERT INTO 销货单位 (中文名称, 中文简称, 金额公式, 月天格式, 是否生成单号, 有数量, 是否追加,"
            " 小数位数, 直接打印, 显示查询, 显示商品, 是否列表)"
            " VALUES ('', '', 0, 0, :f, :t, :t, 2, :f, :f, :t, :t)"),
        {{QStringLiteral("t"), true}, {QStringLiteral("f"), false}});
    db.exec(QStringLiteral(
        "INSERT INTO usertable (用户, 密码, 职务, 权限) VALUES ('Admin', NULL, '管理员', '管理')"));
    for (const QString& c : dictionaryCategories())
        db.exec(QStringLiteral("INSERT INTO zllb (资料类别) VALUES (:c)"), {{QStringLiteral("c"), c}});
    // The working list starts with the columns a small firm needs; the rest are switched on
    // in the interface settings.
    db.exec(QStringLiteral("INSERT INTO setlm (商品编号, 名称, 规格型号, 单位, 数量, 售价, 金额, 备注, 售价s)"
                           " VALUES (:t, :t, :t, :t, :t, :t, :t, :t, '单价')"),
            {{QStringLiteral("t"), true}});
}

// Each migration runs in the transaction that also moves the schema's version number.
void migration1(Transaction& tx) {
    createTables(tx);
    insertFirstRows(tx);
}

std::function<void(Db&)>& shippedContent() {
    static std::function<void(Db&)> install;
    return install;
}

// The report formats that come with the program, installed by their subsystem.
void migration2(Transaction& tx) {
    if (shippedContent())
        shippedContent()(tx.db());
}

// The records page searches notes by their date range.
void migration3(Transaction& tx) {
    tx.db().exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"ix_shd_日期2\" ON \"shd\" (\"日期2\")"));
}

// The pick lists of the records page read the distinct values of these columns when it opens.
void migration4(Transaction& tx) {
    Db& db = tx.db();
    for (const char* column : {"业务员", "收款方式", "签回人员"}) {
        const QString c = QString::fromUtf8(column);
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON \"shd\" (%2)")
                    .arg(SqlDialect::quoteIdentifier(QStringLiteral("ix_shd_") + c),
                         SqlDialect::quoteIdentifier(c)));
    }
}

// Tables without a key of their own get one: a row is edited and deleted by it. The embedded
// file's hidden row ids change when the file is compacted, and the server has no stable row
// address at all. A file made before is rebuilt table by table, its rows in their old order.
void migration5(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    const QString key = SqlDialect::rowKeyColumn();
    for (const TableDef& t : kTables) {
        const QString table = QString::fromUtf8(t.name);
        const QStringList existing = db.columns(table);
        if (!QString::fromUtf8(t.columns).contains(QStringLiteral("rid auto")) ||
            existing.contains(key, Qt::CaseInsensitive))
            continue;
        if (!db.isSqlite()) {
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(d.createdName(table), d.createdName(key), d.autoNumber()));
            continue;
        }
        const QString fresh = table + QStringLiteral("_trfp_new");
        TableDef def = t;
        const QByteArray freshName = fresh.toUtf8();
        def.name = freshName.constData();
        db.exec(createTableSql(d, def));
        QStringList columns;
        for (const QString& c : existing)
            columns << SqlDialect::quoteIdentifier(c);
        const QString list = columns.join(QStringLiteral(", "));
        db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                    .arg(d.createdName(fresh), list, d.createdName(table)));
        db.exec(QStringLiteral("DROP TABLE ") + d.createdName(table));
        db.exec(
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(d.createdName(fresh), d.createdName(table)));
        createIndexes(db, table);
    }
}

// The columns that the searches for a text anywhere in a value read ("contains": the records
// page and the batch window on notes and lines, the goods and raw-material lists, the product
// chooser and the quick entry, the customer list and the customer search, the waybill records). A search ORs
// one like clause per column, so every one of its columns needs an index for the server to use any.
const TableDef kSearchedText[] = {
    {"shd", "日期;送货单号;客户名称;状态;签回人员;送货车牌;送货地址;联系电话;开单人员;业务员;录入人员;备注;"
            "收款方式;发货方式"},
    {"shdsp", "商品编号;名称;规格型号"},
    {"cp", "商品编号;名称;类别;规格型号;单位;拼音码;五笔码"},
    {"sp", "商品编号;名称;类别;规格型号;单位;拼音码;五笔码"},
    {"cust", "客户编号;客户名称;送货地址;联系电话;手机;拼音;QQ;MSN;EMAIL"},
    // The waybill records page searches its text in the senders' and receivers' details.
    {"kdjl", "寄件编码;寄件公司;寄件人;寄件地址;寄件区号;寄件电话;收件编码;收件公司;收件人;收件地址;收件区号;"
             "收件电话;备注"},
};

QString trigramIndexName(const QString& table, const QString& column) {
    return QStringLiteral("trgm_") + table + QLatin1Char('_') + column;
}

int trigramIndexCount() {
    int n = 0;
    for (const TableDef& t : kSearchedText)
        n += int(QString::fromUtf8(t.columns).split(QLatin1Char(';'), Qt::SkipEmptyParts).size());
    return n;
}

// On the server, a like with a pattern that has a % in front reads every row unless the column
// has a trigram index (pg_trgm, GIN). The extension comes with the server's contrib package and
// may be created by the database's owner; where it cannot be created, the searches still work,
// by reading every row, and the next start tries again. The embedded database has no such index.
void createTrigramIndexes(Db& db) {
    try {
        db.transaction([&] {
            db.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            for (const TableDef& t : kSearchedText) {
                const QString table = QString::fromUtf8(t.name);
                for (const QString& c :
                     QString::fromUtf8(t.columns).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (%3 gin_trgm_ops)")
                                .arg(SqlDialect::quoteIdentifier(trigramIndexName(table, c)),
                                     SqlDialect::quoteIdentifier(table), SqlDialect::quoteIdentifier(c)));
            }
        });
    } catch (const DbError& e) {
        // Only the speed of the searches depends on it: the program goes on without.
        qWarning("服务器数据库不能建立搜索用的三元组索引（pg_trgm），搜索将逐行查找：%s",
                 qUtf8Printable(e.message()));
    }
}

bool trigramIndexesComplete(Db& db) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema()"
                                    " AND indexname LIKE 'trgm!_%' ESCAPE '!'"))
               .toInt() >= trigramIndexCount();
}

void migration6(Transaction& tx) {
    if (!tx.db().isSqlite())
        createTrigramIndexes(tx.db());
}

// Report formats that came with later versions of the program (the return, "退货单") join the
// ones a database already has; a format the firm has is never replaced.
void migration7(Transaction& tx) {
    migration2(tx);
}

// What each customer was delivered, paid and gave back, for the customer accounts. Delivered
// counts the notes that left (neither unprinted nor voided), returned only audited returns;
// the customers are every name found in the customers, the notes, the receipts or the returns,
// so a renamed or deleted customer's debt never drops out.
void migration8(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    for (const char* view : {"zje", "zsk", "thk", "szkh"})
        db.exec(QStringLiteral("DROP VIEW IF EXISTS ") + QString::fromUtf8(view));
    db.exec(QStringLiteral("CREATE VIEW zje AS SELECT 客户名称, %1 AS zje FROM shd"
                           " WHERE 状态 <> '已作废' AND 状态 <> '未打印' GROUP BY 客户名称")
                .arg(d.roundMoney(QStringLiteral("SUM(总金额)"), 2)));
    db.exec(QStringLiteral("CREATE VIEW zsk AS SELECT 客户名称, %1 AS zsk FROM sk GROUP BY 客户名称")
                .arg(d.roundMoney(QStringLiteral("SUM(收款金额)"), 2)));
    db.exec(QStringLiteral("CREATE VIEW thk AS SELECT thm.客户名称 AS 客户名称, %1 AS thk"
                           " FROM thm INNER JOIN thd ON thm.单据编号 = thd.单据编号"
                           " WHERE thm.状态 = '已审核' GROUP BY thm.客户名称")
                .arg(d.roundMoney(QStringLiteral("SUM(thd.金额)"), 2)));
    // Each source gives its names once before they are put together (a firm has a few customers
    // and very many notes and receipts), read from an index where there is one.
    db.exec(QStringLiteral("CREATE VIEW szkh AS"
                           " SELECT 客户名称 FROM cust WHERE 客户名称 IS NOT NULL"
                           " UNION SELECT 客户名称 FROM (SELECT DISTINCT 客户名称 FROM shd) AS s1"
                           " WHERE 客户名称 IS NOT NULL"
                           " UNION SELECT 客户名称 FROM (SELECT DISTINCT 客户名称 FROM sk) AS s2"
                           " WHERE 客户名称 IS NOT NULL"
                           " UNION SELECT 客户名称 FROM (SELECT DISTINCT 客户名称 FROM thm) AS s3"
                           " WHERE 客户名称 IS NOT NULL"));
    // The sums per customer read these indexes alone, in customer order, never the rows.
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"ix_shd_客户_状态_金额\" ON shd (客户名称, 状态, 总金额)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"ix_sk_客户_金额\" ON sk (客户名称, 收款金额)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"ix_thm_客户名称\" ON thm (客户名称)"));
}

// What a delivery can still take from purchases (rk) and from customer orders (dd): one row per
// line with something left to deliver, offering the remaining quantity (数量 − 送货数量) as its
// 数量, so a line partly delivered is never delivered twice. An order line's price is its 单价.
// Order lines gain the columns the order chooser reads (产地, 类别 and its tick).
void migration9(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    const QStringList have = db.columns(QStringLiteral("xdd"));
    for (const auto& [column, type] :
         {std::pair{"产地", "t50"}, std::pair{"类别", "t50"}, std::pair{"选择", "bool"}}) {
        const QString c = QString::fromUtf8(column);
        if (!have.contains(c, Qt::CaseInsensitive))
            db.exec(QStringLiteral("ALTER TABLE xdd ADD COLUMN %1 %2")
                        .arg(d.createdName(c), columnType(d, QString::fromUtf8(type))));
    }
    for (const char* view : {"rk", "dd"})
        db.exec(QStringLiteral("DROP VIEW IF EXISTS ") + QString::fromUtf8(view));
    db.exec(QStringLiteral(
        "CREATE VIEW rk AS SELECT cid.ID AS ID, cid.单据编号 AS 订单号, cid.商品编号 AS 产品编号,"
        " cid.产品名称 AS 名称, cid.规格 AS 规格型号, cid.颜色 AS 颜色, cid.类别 AS 类别, cid.产地 AS 产地,"
        " cid.单位 AS 单位, COALESCE(cid.数量, 0) - COALESCE(cid.送货数量, 0) AS 数量, cid.单价 AS 单价,"
        " cid.选择 AS 选择, cid.备注 AS 备注, cim.供应商名称 AS 供应商名称"
        " FROM cim INNER JOIN cid ON cim.单据编号 = cid.单据编号"
        " WHERE COALESCE(cid.数量, 0) - COALESCE(cid.送货数量, 0) > 0"));
    db.exec(QStringLiteral(
        "CREATE VIEW dd AS SELECT xdd.ID AS ID, xdd.订单号 AS 订单号, xdd.产品编号 AS 产品编号,"
        " xdd.产品名称 AS 产品名称, xdd.规格 AS 规格, xdd.颜色 AS 颜色, xdd.类别 AS 类别, xdd.产地 AS 产地,"
        " xdd.单位 AS 单位, COALESCE(xdd.数量, 0) - COALESCE(xdd.送货数量, 0) AS 数量, xdd.单价 AS 售价,"
        " xdm.客户名称 AS 客户名称, xdd.备注 AS 备注, xdd.选择 AS 选择"
        " FROM xdm INNER JOIN xdd ON xdm.订单号 = xdd.订单号"
        " WHERE COALESCE(xdd.数量, 0) - COALESCE(xdd.送货数量, 0) > 0"));
}

// Purchases and material receipts: a document number names one document only (see
// makeDocumentNumbersUnique). The purchase lines get the columns their grid shows and keeps. The
// formats of the purchase printouts join a database's own.
void migrationPurchaseNumbers(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    makeDocumentNumbersUnique(tx);
    const QStringList lineColumns = db.columns(QStringLiteral("cid"));
    for (const char* added :
         {"长 dbl", "宽 dbl", "高 dbl", "面积 dbl", "采购订单号 t50", "色号 t50", "缸号 t50"}) {
        const QStringList nameType = QString::fromUtf8(added).split(QLatin1Char(' '));
        if (!lineColumns.contains(nameType.at(0), Qt::CaseInsensitive))
            db.exec(QStringLiteral("ALTER TABLE cid ADD COLUMN %1 %2")
                        .arg(d.createdName(nameType.at(0)), columnType(d, nameType.at(1))));
    }
    migration2(tx);
}

// The courier list of the waybill page is djmc by 编号: an empty one gets the built-in couriers
// in their order, so the list is the same before and after the courier window is first used.
void migrationCouriers(Transaction& tx) {
    Db& db = tx.db();
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM djmc")).toInt() > 0)
        return;
    for (const QString& name : builtInCouriers())
        db.exec(QStringLiteral("INSERT INTO djmc (单据名称, 横向, 纵向) VALUES (:n, 0, 0)"),
                {{QStringLiteral("n"), name}});
}

// Customer orders: an order number names one order only (see makeDocumentNumbersUnique; the
// lines of a number shared by several headers stay with the first of them). Order lines get the
// columns their grid shows; dd also offers the line's 折扣, so that a delivery takes an order line
// at its discounted price. The order format "客户订单" joins a database's own.
void migrationOrders(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    makeDocumentNumbersUnique(tx);
    const QStringList have = db.columns(QStringLiteral("xdd"));
    for (const char* added : {"项次 t50", "产品料号 t50", "长 dbl", "宽 dbl", "高 dbl", "面积 dbl"}) {
        const QStringList nameType = QString::fromUtf8(added).split(QLatin1Char(' '));
        if (!have.contains(nameType.at(0), Qt::CaseInsensitive))
            db.exec(QStringLiteral("ALTER TABLE xdd ADD COLUMN %1 %2")
                        .arg(d.createdName(nameType.at(0)), columnType(d, nameType.at(1))));
    }
    db.exec(QStringLiteral("DROP VIEW IF EXISTS dd"));
    db.exec(QStringLiteral(
        "CREATE VIEW dd AS SELECT xdd.ID AS ID, xdd.订单号 AS 订单号, xdd.产品编号 AS 产品编号,"
        " xdd.产品名称 AS 产品名称, xdd.规格 AS 规格, xdd.颜色 AS 颜色, xdd.类别 AS 类别, xdd.产地 AS 产地,"
        " xdd.单位 AS 单位, COALESCE(xdd.数量, 0) - COALESCE(xdd.送货数量, 0) AS 数量, xdd.单价 AS 售价,"
        " xdd.折扣 AS 折扣, xdm.客户名称 AS 客户名称, xdd.备注 AS 备注, xdd.选择 AS 选择"
        " FROM xdm INNER JOIN xdd ON xdm.订单号 = xdd.订单号"
        " WHERE COALESCE(xdd.数量, 0) - COALESCE(xdd.送货数量, 0) > 0"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"ix_xdm_客户名称\" ON xdm (客户名称)"));
    migration2(tx);
}

// The purchase statements list a period's purchases and receipts by date, supplier and number:
// these indexes give the first rows in that order without sorting every document first.
void migrationPurchaseStatementIndexes(Transaction& tx) {
    Db& db = tx.db();
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"ix_cim_日期_供应商\" ON cim (订单日期, 供应商名称, 单据编号)"));
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"ix_cginm_日期_供应商\" ON cginm (订单日期, 供应商名称, 订单号)"));
}

// Users' passwords are kept only as salted hashes. One still stored as it was typed (a database
// made by hand or by an older version) would otherwise stay readable in the file and in every
// backup until its user logs in again: hash it now, trimmed as the login compares it.
void migrationHashPlainPasswords(Transaction& tx) {
    Db& db = tx.db();
    const QList<Row> rows =
        db.rows(QStringLiteral("SELECT rid, 密码 FROM usertable WHERE 密码 IS NOT NULL ORDER BY rid"));
    for (const Row& r : rows) {
        const QString stored = r.text(QStringLiteral("密码"));
        if (PasswordHash::isHash(stored))
            continue;
        db.exec(QStringLiteral("UPDATE usertable SET 密码 = :p WHERE rid = :rid"),
                {{QStringLiteral("p"), PasswordHash::make(stored.trimmed())},
                 {QStringLiteral("rid"), r.value(QStringLiteral("rid"))}});
    }
}

// Debts and stock get their ledger (see data/ledger.h): one entry per change of cust.上欠金额,
// cp.库存 and sp.库存. The figures stored so far enter it as one opening entry each.
void migrationLedger(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    // A ledger kept already has its own opening entries.
    if (db.hasTable(QStringLiteral("trfp_ledger")))
        return;
    const TableDef def{"trfp_ledger", "id auto; 时间 dt; 表 t10; 键 t255; 变动 dbl; 来源 t50; 单号 t50"};
    db.exec(createTableSql(d, def));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"ix_trfp_ledger_表_键\" ON trfp_ledger (表, 键)"));
    for (const auto& [table, column, key] :
         {std::tuple{"cust", "上欠金额", "客户名称"}, std::tuple{"cp", "库存", "商品编号"},
          std::tuple{"sp", "库存", "商品编号"}}) {
        db.exec(QStringLiteral("INSERT INTO trfp_ledger (时间, 表, 键, 变动, 来源, 单号)"
                               " SELECT :t, :tab, %1, %2, '期初', '' FROM %3"
                               " WHERE %2 IS NOT NULL AND %2 <> 0 ORDER BY %1")
                    .arg(SqlDialect::quoteIdentifier(QString::fromUtf8(key)),
                         SqlDialect::quoteIdentifier(QString::fromUtf8(column)), QString::fromUtf8(table)),
                {{QStringLiteral("t"), QDateTime::currentDateTime()},
                 {QStringLiteral("tab"), QString::fromUtf8(table)}});
    }
}

const std::function<void(Transaction&)> kMigrations[] = {migration1,
                                                         migration2,
                                                         migration3,
                                                         migration4,
                                                         migration5,
                                                         migration6,
                                                         migration7,
                                                         migration8,
                                                         migration9,
                                                         migrationPurchaseNumbers,
                                                         migrationCouriers,
                                                         migrationOrders,
                                                         migrationPurchaseStatementIndexes,
                                                         migrationHashPlainPasswords,
                                                         migrationLedger};
// The version that has the trigram indexes.
constexpr int kTrigramMigration = 6;

// Serialises the migrations of several workstations starting at once on one server.
constexpr qint64 kMigrationLock = 0x54524650;

// Returns the version the database was at before.
int runMigrations(Db& db) {
    const bool sqlite = db.isSqlite();
    const int version = storedVersion(db);
    if (version > currentVersion())
        throw DbError(newerSchemaMessage(version));
    for (int v = version; v < currentVersion(); ++v) {
        db.transaction([&](Transaction& tx) {
            kMigrations[v](tx);
            if (sqlite) {
                // PRAGMA takes no parameters; the number is ours.
                db.exec(QStringLiteral("PRAGMA user_version = %1").arg(v + 1));
                db.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
            } else {
                db.exec(QStringLiteral("INSERT INTO trfp_schema (version) VALUES (:v)"),
                        {{QStringLiteral("v"), v + 1}});
            }
        });
    }
    return version;
}

} // namespace

void makeDocumentNumbersUnique(Transaction& tx) {
    Db& db = tx.db();
    const SqlDialect d = db.dialect();
    const std::pair<const char*, const char*> headers[] = {
        {"cim", "单据编号"}, {"cginm", "订单号"}, {"xdm", "订单号"}};
    for (const auto& [t, c] : headers) {
        const QString table = SqlDialect::quoteIdentifier(QString::fromUtf8(t));
        const QString column = SqlDialect::quoteIdentifier(QString::fromUtf8(c));
        const QList<Row> shared =
            db.rows(QStringLiteral(
                        "SELECT %1 FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                        .arg(column, table));
        for (const Row& s : shared) {
            const QString number = s.text(QString::fromUtf8(c));
            const QList<Row> rows =
                db.rows(QStringLiteral("SELECT rid FROM %1 WHERE %2 = :no ORDER BY rid").arg(table, column),
                        {{QStringLiteral("no"), number}});
            int suffix = 2;
            for (qsizetype i = 1; i < rows.size(); ++i) {
                QString renamed;
                do
                    renamed = number + QStringLiteral("-%1").arg(suffix++);
                while (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :no").arg(table, column),
                                 {{QStringLiteral("no"), renamed}})
                           .toLongLong() > 0);
                db.exec(QStringLiteral("UPDATE %1 SET %2 = :no WHERE rid = :rid").arg(table, column),
                        {{QStringLiteral("no"), renamed},
                         {QStringLiteral("rid"), rows.at(i).value(QStringLiteral("rid"))}});
            }
        }
        db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                    .arg(d.createdName(QStringLiteral("ux_") + QString::fromUtf8(t) + QLatin1Char('_') +
                                       QString::fromUtf8(c)),
                         table, column));
    }
}

int storedVersion(Db& db) {
    if (db.isSqlite())
        return db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS trfp_schema (version INTEGER NOT NULL)"));
    return db.scalar(QStringLiteral("SELECT MAX(version) FROM trfp_schema")).toInt();
}

QStringList builtInCouriers() {
    return {QStringLiteral("顺丰"),     QStringLiteral("中通"),     QStringLiteral("圆通"),
            QStringLiteral("申通"),     QStringLiteral("韵达"),     QStringLiteral("天天"),
            QStringLiteral("宅急送"),   QStringLiteral("速尔"),     QStringLiteral("如风达"),
            QStringLiteral("全峰"),     QStringLiteral("德邦"),     QStringLiteral("百世汇通"),
            QStringLiteral("国通快递"), QStringLiteral("全一快递"), QStringLiteral("全晨快递"),
            QStringLiteral("民航快递"), QStringLiteral("快捷快递"), QStringLiteral("民邦速递"),
            QStringLiteral("跨越速递"), QStringLiteral("增益速递"), QStringLiteral("运通中港"),
            QStringLiteral("TNT"),      QStringLiteral("EMS"),      QStringLiteral("DHL"),
            QStringLiteral("FedEx"),    QStringLiteral("UPS"),      QStringLiteral("新邦物流"),
            QStringLiteral("信丰物流"), QStringLiteral("优速物流"), QStringLiteral("圣安物流"),
            QStringLiteral("盛辉物流"), QStringLiteral("万象物流"), QStringLiteral("远成物流"),
            QStringLiteral("中铁物流")};
}

int currentVersion() {
    return static_cast<int>(std::size(kMigrations));
}

void setShippedContent(std::function<void(Db&)> install) {
    shippedContent() = std::move(install);
}

QStringList tableNames() {
    QStringList out;
    for (const TableDef& t : kTables)
        out << QString::fromUtf8(t.name);
    return out;
}

namespace {

// The name and type of a column as the table definition writes them ("QQ", "t50"); empty when
// the table lacks it. Names are compared without letter case, as the databases compare them.
// Text columns later migrations added to tables above, as they were added: the limits of what
// may be written into them are known like those of the rest.
const TableDef kAddedTextColumns[] = {
    {"xdd", "项次 t50; 产品料号 t50"},
    {"cid", "采购订单号 t50; 色号 t50; 缸号 t50"},
};

// Table → column → (name as defined, type), both keys in lower case; the first definition of a
// table and of a column counts. Built once: every list write checks its texts against it.
using ColumnDefs = QHash<QString, QHash<QString, std::pair<QString, QString>>>;

ColumnDefs columnDefs(const TableDef* begin, const TableDef* end, bool firstOfEachTable) {
    ColumnDefs defs;
    QSet<QString> seen;
    for (const TableDef* t = begin; t != end; ++t) {
        const QString table = QString::fromUtf8(t->name).toLower();
        if (firstOfEachTable && seen.contains(table))
            continue;
        seen.insert(table);
        QHash<QString, std::pair<QString, QString>>& columns = defs[table];
        for (const QString& part :
             QString::fromUtf8(t->columns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList nameType = part.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (nameType.size() == 2 && !columns.contains(nameType.at(0).toLower()))
                columns.insert(nameType.at(0).toLower(), {nameType.at(0), nameType.at(1)});
        }
    }
    return defs;
}

// Columns added by later migrations are looked up before the tables' first definitions.
std::pair<QString, QString> definedColumn(const QString& table, const QString& column) {
    static const ColumnDefs added =
        columnDefs(std::begin(kAddedTextColumns), std::end(kAddedTextColumns), false);
    static const ColumnDefs tables = columnDefs(std::begin(kTables), std::end(kTables), true);
    const QString t = table.toLower();
    const QString c = column.toLower();
    if (const auto it = added.constFind(t); it != added.cend() && it->contains(c))
        return it->value(c);
    return tables.value(t).value(c);
}

} // namespace

int textColumnLength(const QString& table, const QString& column) {
    const QString type = definedColumn(table, column).second;
    bool ok = false;
    const int n = type.startsWith(QLatin1Char('t')) ? type.mid(1).toInt(&ok) : 0;
    return ok ? n : 0;
}

QString definedColumnName(const QString& table, const QString& column) {
    const QString name = definedColumn(table, column).first;
    return name.isEmpty() ? column : name;
}

qsizetype characterCount(const QString& text) {
    // A character outside the basic plane (an emoji) is two UTF-16 units but one character, as
    // the server counts the length of a varchar.
    qsizetype n = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

QString leftCharacters(const QString& text, qsizetype count) {
    qsizetype units = 0;
    for (qsizetype n = 0; units < text.size() && n < count; ++n)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}

QString textRefusal(const QString& table, const QString& column, const QString& text) {
    // The server's text cannot hold the character 0 at all, and the file would keep what the
    // server refuses: refused alike on both.
    if (text.contains(QChar(u'\0')))
        return QStringLiteral("%1含有无法保存的空字符（\\0），请删除后再保存。")
            .arg(definedColumnName(table, column));
    const int limit = textColumnLength(table, column);
    const qsizetype count = characterCount(text);
    if (limit <= 0 || count <= limit)
        return {};
    return QStringLiteral("%1不能超过%2个字符（现有%3个），请改短一些。")
        .arg(definedColumnName(table, column))
        .arg(limit)
        .arg(count);
}

void checkTexts(const QString& table, const QVariantMap& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            continue;
        if (const QString refusal = textRefusal(table, it.key(), it.value().toString()); !refusal.isEmpty())
            throw DbError(refusal, textRefusedCode());
    }
}

QStringList dictionaryCategories() {
    return {QStringLiteral("送货车牌"), QStringLiteral("开票方式"), QStringLiteral("发货方式"),
            QStringLiteral("付款方式"), QStringLiteral("业务员"),   QStringLiteral("单位"),
            QStringLiteral("颜色"),     QStringLiteral("仓库"),     QStringLiteral("采购员"),
            QStringLiteral("操作员")};
}

QString newerSchemaMessage(int version) {
    return QStringLiteral("该数据库由更新版本的软件创建（版本 %1），请使用新版本软件打开。").arg(version);
}

MigrationLock::MigrationLock(Db& db) {
    if (db.isSqlite())
        return;
    db.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kMigrationLock));
    m_db = &db;
}

MigrationLock::~MigrationLock() {
    if (!m_db)
        return;
    try {
        m_db->exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kMigrationLock));
    } catch (const DbError&) {
        // The session is gone, and its lock with it.
    }
}

void migrate(Db& db) {
    // On the server the lock is held by the session, outside any transaction: the second
    // workstation waits here and then finds the schema up to date.
    MigrationLock lock(db);
    const int before = runMigrations(db);
    // A server that could not make them at an earlier start (no contrib package, no right to
    // create the extension) may have been mended since.
    if (!db.isSqlite() && before >= kTrigramMigration && !trigramIndexesComplete(db))
        createTrigramIndexes(db);
}

} // namespace schema
