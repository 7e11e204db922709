/*
 * Fills a new database with a demonstration firm inside one Db::transaction: the seller row, two
 * top-level customer groups with three customers each, twenty products and dictionary entries.
 * Ledger snapshots of customer debt and goods stock are taken before the first write and recorded
 * after the last, so the stock the products arrive with enters the ledger as opening moves. A
 * throw anywhere rolls all of it back. A transient server failure runs the whole lambda again,
 * which does no harm because it keeps nothing outside the database.
 */
#include "data/demo_data.h"

#include "data/db.h"
#include "data/dictionaries.h"
#include "data/ledger.h"

namespace {

// Each name comes with its search code as the customer and goods windows write it (initials of
// the first-level characters, a blank for the others, Latin letters kept).
struct DemoCustomer {
    const char* code;
    const char* name;
    const char* pinyin;
    const char* address;
    const char* contact;
    const char* phone;
    const char* mobile;
};

struct DemoProduct {
    const char* code;
    const char* name;
    const char* pinyin;
    const char* model;
    const char* unit;
    const char* colour;
    double cost;
    double price;
    double stock;
    const char* category;
};

// Customers of the first group. Each is stored with fatherid set to that group's psid, so the
// group row is their parent.
const DemoCustomer kGroupA[] = {
    {"KH001", "明辉五金建材店", "mhwjjcd", "佛山市南海区桂城街道南海大道88号", "陈明辉", "0757-86201234",
     "13802345678"},
    {"KH002", "永盛装饰工程有限公司", "yszsgcyxgs", "广州市天河区黄埔大道西120号", "林永盛", "020-38765432",
     "13922223333"},
    {"KH003", "华美家居广场", "hmjjgc", "东莞市南城区鸿福路66号", "黄美玲", "0769-22334455", "13711112222"},
};

// The leading blank in " ysdpfb" is kept as written: under the search-code rule above, the name's
// first character gets a blank.
const DemoCustomer kGroupB[] = {
    {"KH101", "鑫源水电批发部", " ysdpfb", "深圳市宝安区西乡街道宝源路18号", "王鑫", "0755-27654321",
     "13612345678"},
    {"KH102", "安居建材超市", "ajjccs", "中山市东区中山四路35号", "刘安", "0760-88997766", "13560001111"},
    {"KH103", "恒达物业管理有限公司", "hdwyglyxgs", "珠海市香洲区人民东路200号", "赵恒达", "0756-2123456",
     "13380002222"},
};

// Products are keyed by 商品编号, the same key the stock snapshot reads them by. The two products
// named 电线 stay apart in the ledger because their codes differ.
const DemoProduct kProducts[] = {
    {"6901234500011", "PPR冷水管", "PPRlsg", "20mm×2.3mm", "米", "白", 3.2, 4.5, 500, "管材"},
    {"6901234500028", "PPR热水管", "PPRrsg", "25mm×4.2mm", "米", "白", 6.8, 9.0, 400, "管材"},
    {"6901234500035", "PVC排水管", "PVCpsg", "110mm×3.2mm", "米", "灰", 12.5, 16.0, 200, "管材"},
    {"6901234500042", "PPR直接", "PPRzj", "20mm", "个", "白", 0.35, 0.6, 2000, "管件"},
    {"6901234500059", "PPR弯头", "PPRwt", "20mm 90°", "个", "白", 0.45, 0.8, 1800, "管件"},
    {"6901234500066", "PPR三通", "PPRst", "25mm", "个", "白", 0.9, 1.5, 1200, "管件"},
    {"6901234500073", "铜球阀", "tqf", "DN20", "个", "", 18.0, 26.0, 150, "阀门"},
    {"6901234500080", "角阀", "jf", "4分 冷热通用", "个", "", 9.5, 15.0, 300, "阀门"},
    {"6901234500097", "不锈钢软管", "bxgrg", "50cm 4分", "条", "", 4.2, 7.5, 600, "管件"},
    {"6901234500103", "生料带", "sld", "20m", "卷", "白", 0.8, 1.5, 1000, "辅料"},
    {"6901234500110", "电线", "dx", "BV2.5平方 100米", "卷", "红", 165.0, 198.0, 80, "电工"},
    {"6901234500127", "电线", "dx", "BV4平方 100米", "卷", "蓝", 260.0, 310.0, 60, "电工"},
    {"6901234500134", "开关面板", "kgmb", "86型 一开单控", "个", "白", 5.5, 9.0, 500, "电工"},
    {"6901234500141", "五孔插座", "wkcz", "86型 10A", "个", "白", 6.2, 10.0, 500, "电工"},
    {"6901234500158", "LED筒灯", "LEDtd", "5W 开孔75mm", "个", "白", 8.0, 13.5, 400, "灯具"},
    {"6901234500165", "LED灯管", "LEDdg", "T8 1.2米 18W", "支", "白", 9.0, 15.0, 300, "灯具"},
    {"6901234500172", "防水涂料", "fstl", "JS复合型 18kg", "桶", "灰", 128.0, 168.0, 40, "涂料"},
    {"6901234500189", "瓷砖胶", "czj", "C1 20kg", "包", "灰", 32.0, 45.0, 100, "辅料"},
    {"6901234500196", "膨胀螺丝", "pzls", "M8×80", "盒", "", 12.0, 18.0, 120, "五金"},
    {"6901234500202", "玻璃胶", "blj", "中性 300ml", "支", "黑", 6.5, 11.0, 240, "辅料"},
};

// Inserts one customer under the group whose psid is parent. 上欠金额 is fixed at 0, so the debt
// snapshot sees no change for the customer and writes no ledger entry.
void insertCustomer(Db& db, qint64 parent, const DemoCustomer& c) {
    db.exec(QStringLiteral(
                "INSERT INTO cust (fatherid, 客户编号, 客户名称, 拼音, 送货地址, 联系人, 联系电话, 手机,"
                " 上欠金额) VALUES (:f, :code, :name, :py, :addr, :contact, :phone, :mobile, 0)"),
            {{QStringLiteral("f"), parent},
             {QStringLiteral("code"), QString::fromUtf8(c.code)},
             {QStringLiteral("name"), QString::fromUtf8(c.name)},
             {QStringLiteral("py"), QString::fromUtf8(c.pinyin)},
             {QStringLiteral("addr"), QString::fromUtf8(c.address)},
             {QStringLiteral("contact"), QString::fromUtf8(c.contact)},
             {QStringLiteral("phone"), QString::fromUtf8(c.phone)},
             {QStringLiteral("mobile"), QString::fromUtf8(c.mobile)}});
}

qint64 insertGroup(Db& db, const QString& name, const QString& pinyin) {
    db.exec(QStringLiteral("INSERT INTO cust (fatherid, 客户名称, 拼音) VALUES (0, :n, :py)"),
            {{QStringLiteral("n"), name}, {QStringLiteral("py"), pinyin}});
    // The new group's key is read back as the largest psid in cust. The customers inserted next
    // point their fatherid at that key.
    return db.scalar(QStringLiteral("SELECT MAX(psid) FROM cust")).toLongLong();
}

} // namespace

// Uses the Transaction& form of transaction because the snapshots and dictionaries::addEntry take
// the guard.
void fillDemoFirm(Db& db) {
    db.transaction([&](Transaction& tx) {
        // Both snapshots must exist before the first write. Each reads its figures as the "before"
        // state, locking the rows on the server, and notes the newest ledger id; record() later
        // measures the change against these.
        ledger::Snapshot debts(tx, ledger::Figure::Debt);
        ledger::Snapshot stock(tx, ledger::Figure::GoodsStock);
        // There is no WHERE, so every row of 销货单位 takes these values. :c is bound once and fills
        // both 联系人 and 开单人.
        db.exec(QStringLiteral(
                    "UPDATE 销货单位 SET 中文名称 = :n, 中文简称 = :s, 英文名称 = :e, 公司地址 = :a,"
                    " 公司电话 = :t, 公司传真 = :fax, 手机 = :m, 联系人 = :c, 开单人 = :c, 送货人 = :d,"
                    " 送货单备注 = :note"),
                {{QStringLiteral("n"), QStringLiteral("顺达水电建材有限公司")},
                 {QStringLiteral("s"), QStringLiteral("顺达建材")},
                 {QStringLiteral("e"), QStringLiteral("Shunda Building Materials Co., Ltd.")},
                 {QStringLiteral("a"), QStringLiteral("佛山市禅城区季华五路28号")},
                 {QStringLiteral("t"), QStringLiteral("0757-83001234")},
                 {QStringLiteral("fax"), QStringLiteral("0757-83001235")},
                 {QStringLiteral("m"), QStringLiteral("13800138000")},
                 {QStringLiteral("c"), QStringLiteral("张经理")},
                 {QStringLiteral("d"), QStringLiteral("李师傅")},
                 {QStringLiteral("note"), QStringLiteral("货物当面点清，如有质量问题请于七日内联系。")}});

        const qint64 a = insertGroup(db, QStringLiteral("佛山广州客户"), QStringLiteral("fsgzkh"));
        for (const DemoCustomer& c : kGroupA)
            insertCustomer(db, a, c);
        const qint64 b = insertGroup(db, QStringLiteral("深圳及其它客户"), QStringLiteral("s jqtkh"));
        for (const DemoCustomer& c : kGroupB)
            insertCustomer(db, b, c);

        // Every product gets its stock from its table row. 折扣 100 and 产地 '广东' are literals in the
        // SQL, the same for every product.
        for (const DemoProduct& p : kProducts) {
            db.exec(
                QStringLiteral(
                    "INSERT INTO cp (商品编号, 名称, 拼音码, 规格型号, 单位, 颜色, 进价, 售价, 库存, 折扣,"
                    " 类别, 产地) VALUES (:code, :name, :py, :model, :unit, :colour, :cost, :price,"
                    " :stock, 100, :cat, '广东')"),
                {{QStringLiteral("code"), QString::fromUtf8(p.code)},
                 {QStringLiteral("name"), QString::fromUtf8(p.name)},
                 {QStringLiteral("py"), QString::fromUtf8(p.pinyin)},
                 {QStringLiteral("model"), QString::fromUtf8(p.model)},
                 {QStringLiteral("unit"), QString::fromUtf8(p.unit)},
                 {QStringLiteral("colour"), QString::fromUtf8(p.colour)},
                 {QStringLiteral("cost"), p.cost},
                 {QStringLiteral("price"), p.price},
                 {QStringLiteral("stock"), p.stock},
                 {QStringLiteral("cat"), QString::fromUtf8(p.category)}});
        }

        const std::pair<const char*, const char*> entries[] = {
            {"送货车牌", "粤E·A1234"},
            {"送货车牌", "粤E·B5678"},
            {"送货车牌", "粤A·C9012"},
            {"开票方式", "不开票"},
            {"开票方式", "普通发票"},
            {"开票方式", "增值税专用发票"},
            {"发货方式", "送货上门"},
            {"发货方式", "客户自提"},
            {"发货方式", "物流托运"},
            {"付款方式", "现金"},
            {"付款方式", "月结"},
            {"付款方式", "银行转账"},
            {"付款方式", "微信"},
            {"业务员", "张伟"},
            {"业务员", "李娜"},
            {"业务员", "王强"},
            {"单位", "个"},
            {"单位", "米"},
            {"单位", "卷"},
            {"单位", "箱"},
            {"单位", "桶"},
            {"单位", "包"},
            {"单位", "支"},
            {"单位", "盒"},
            {"颜色", "白"},
            {"颜色", "灰"},
            {"颜色", "红"},
            {"颜色", "蓝"},
            {"颜色", "黑"},
            {"仓库", "总仓"},
            {"采购员", "周敏"},
            {"操作员", "张经理"},
        };
        // The first entry of a category creates its zllb row and the later ones find it. For
        // example, 送货车牌 ends with one category row and three ZLMC rows under the same zid.
        for (const auto& [category, entry] : entries)
            dictionaries::addEntry(tx, QString::fromUtf8(category), QString::fromUtf8(entry));
        // Compares each figure now with the snapshot and enters the difference as an opening move.
        // Example: product 6901234500011 read as absent (0) before and 500 now, so +500 is entered
        // under its code. Customers and groups read 0 both times and get no entry.
        debts.record(tx, ledger::source::opening);
        stock.record(tx, ledger::source::opening);
    });
}
