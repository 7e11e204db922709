/*
 * Fills a database with a made-up hardware-trade firm for the benchmarks: dictionary entries,
 * goods and materials, a tree of customer groups with customers under them, per-customer prices,
 * working lists, delivery notes with their lines and running debts, and opening ledger entries. A
 * Generator driven by one seeded Rng writes everything through prepared Insert statements. It
 * keeps the goods and customers it made in memory so later steps can copy their fields. Its steps
 * must run in the order run() gives, because prices, lists and notes draw on those goods and
 * customers and the ledger reads the debts the notes leave. The same seed and scale draw the same
 * sequence of values, with dates counted back from today. TemporaryFirm opens such a database and
 * generates into it, and recordsFirmScale gives the large size used for record benchmarks.
 */
#include "support/synthetic_firm.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <tuple>
#include <vector>

#include "data/db.h"
#include "data/numeric.h"
#include "data/open_database.h"
#include "delivery/amount_in_capitals.h"
#include "platform/clock.h"

namespace {

// Own draws on top of the engine, so the firm is the same with every standard library.
class Rng {
public:
    explicit Rng(quint64 seed) : m_engine(seed) {}
    // Uniform in [0, n) as the remainder of one engine output; n of 0 returns 0 without consuming
    // an output.
    quint64 below(quint64 n) { return n == 0 ? 0 : m_engine() % n; }
    // Inclusive at both ends: between(8, 18) draws below(11), giving 0 to 10, then adds 8 for 8 to
    // 18.
    int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<quint64>(hi - lo + 1))); }
    // Keeps the top 53 bits of one output and scales them by 2^-53, giving a double in [0, 1).
    double unit() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }
    // True with probability p; a p of 0 never holds and a p of 1 always holds.
    bool chance(double p) { return unit() < p; }
    // An index skewed toward the front: a few customers take many of the notes.
    int skewed(int n) { return std::min(n - 1, static_cast<int>(unit() * unit() * n)); }
    // The array size comes from the parameter's type, so a braced list such as {3, 5, 8} can be
    // passed directly.
    template <class T, size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }
    // count decimal digits, one draw each, with leading zeros kept.
    QString digits(int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + static_cast<char16_t>(below(10)));
        return s;
    }

private:
    // The standard fixes this engine's output for a given seed, which is why only its raw outputs
    // are used above.
    std::mt19937_64 m_engine;
};

// A word with the initials of its pinyin.
struct Word {
    const char* text;
    // Lower-case ASCII letters, concatenated to build the pinyin search codes of names.
    const char* initials;
};

// UTF-8, since the tables hold Chinese literals.
QString text(const Word& w) {
    return QString::fromUtf8(w.text);
}
// Latin-1 is enough because initials are plain ASCII.
QString initials(const Word& w) {
    return QString::fromLatin1(w.initials);
}

// A city's index also selects its area code in kAreaCodes, so the two arrays must keep the same
// length and order.
const Word kCities[] = {{"佛山", "fs"}, {"广州", "gz"}, {"东莞", "dg"}, {"深圳", "sz"},
                        {"中山", "zs"}, {"珠海", "zh"}, {"江门", "jm"}, {"惠州", "hz"},
                        {"肇庆", "zq"}, {"清远", "qy"}, {"顺德", "sd"}, {"南海", "nh"},
                        {"番禺", "py"}, {"增城", "zc"}, {"从化", "ch"}, {"三水", "ss"}};
// Parallel to kCities, one entry per city; customers() looks it up by the same index.
const char* const kAreaCodes[] = {"0757", "020",  "0769", "0755", "0760", "0756", "0750", "0752",
                                  "0758", "0763", "0757", "0757", "020",  "020",  "020",  "0757"};
// Thirty trade names; with 16 cities and 12 trades they give 5760 distinct customer names before
// branch suffixes start.
const Word kTradeNames[] = {{"明辉", "mh"}, {"永盛", "ys"}, {"华美", "hm"}, {"鑫源", "xy"}, {"安居", "aj"},
                            {"恒达", "hd"}, {"宏发", "hf"}, {"金利", "jl"}, {"兴隆", "xl"}, {"盛世", "ss"},
                            {"福满", "fm"}, {"万家", "wj"}, {"佳和", "jh"}, {"顺通", "st"}, {"昌盛", "cs"},
                            {"利民", "lm"}, {"振华", "zh"}, {"新丰", "xf"}, {"嘉信", "jx"}, {"同创", "tc"},
                            {"富源", "fy"}, {"广源", "gy"}, {"长城", "cc"}, {"东方", "df"}, {"光明", "gm"},
                            {"天成", "tc"}, {"德润", "dr"}, {"荣昌", "rc"}, {"骏达", "jd"}, {"美佳", "mj"}};
const Word kTrades[] = {{"五金建材店", "wjjcd"},    {"装饰工程有限公司", "zsgcyxgs"},
                        {"水电批发部", "sdpfb"},    {"家居广场", "jjgc"},
                        {"建材超市", "jccs"},       {"物业管理有限公司", "wyglyxgs"},
                        {"五金机电商行", "wjjdsh"}, {"电器贸易有限公司", "dqmyyxgs"},
                        {"建筑工程队", "jzgcd"},    {"灯饰店", "dsd"},
                        {"管材经营部", "gcjyb"},    {"装修材料行", "zxclh"}};
// Level-0 groups take these in table order, four per parent, so only the first four appear as
// regions.
const Word kRegions[] = {{"华南区", "hnq"}, {"华东区", "hdq"}, {"华北区", "hbq"}, {"西南区", "xnq"},
                         {"华中区", "hzq"}, {"西北区", "xbq"}, {"东北区", "dbq"}};
const Word kGroupKinds[] = {{"片区", "pq"},       {"批发客户", "pfkh"}, {"工程客户", "gckh"},
                            {"零售客户", "lskh"}, {"大客户", "dkh"},    {"月结客户", "yjkh"}};
const char* const kDistricts[] = {"城区", "新城", "开发区", "工业园", "高新区", "镇中心"};
const char* const kRoads[] = {"人民路",   "中山路", "建设大道", "解放路",
                              "工业大道", "环城路", "滨江路",   "友谊路"};
const char* const kSurnames[] = {"陈", "林", "黄", "王", "李", "张", "刘",
                                 "赵", "周", "吴", "郑", "梁", "何", "罗"};
const char* const kGivenNames[] = {"明", "伟", "芳", "强", "敏", "静", "磊",
                                   "洋", "勇", "军", "杰", "娟", "涛", "超"};

// A product family. makeItem draws one of its four specs and scatters basePrice to set each item's
// list price.
struct Family {
    Word name;
    const char* unit;
    const char* category;
    double basePrice;
    const char* specs[4];
};

// Goods families. Only these are kept in m_products and sold on notes, lists and price lists.
const Family kGoods[] = {
    {{"PPR冷水管", "pprlsg"}, "米", "管材", 4.5, {"20mm×2.3mm", "25mm×2.8mm", "32mm×3.6mm", "40mm×4.5mm"}},
    {{"PPR热水管", "pprrsg"}, "米", "管材", 9.0, {"20mm×3.4mm", "25mm×4.2mm", "32mm×5.4mm", "40mm×6.7mm"}},
    {{"PVC排水管", "pvcpsg"}, "米", "管材", 16.0, {"50mm", "75mm", "110mm", "160mm"}},
    {{"PPR直接", "pprzj"}, "个", "管件", 0.6, {"20mm", "25mm", "32mm", "40mm"}},
    {{"PPR弯头", "pprwt"}, "个", "管件", 0.8, {"20mm 90°", "25mm 90°", "20mm 45°", "32mm 90°"}},
    {{"PPR三通", "pprst"}, "个", "管件", 1.5, {"20mm", "25mm", "32mm", "25×20mm"}},
    {{"铜球阀", "tqf"}, "个", "阀门", 26.0, {"DN15", "DN20", "DN25", "DN32"}},
    {{"角阀", "jf"}, "个", "阀门", 15.0, {"4分 冷水", "4分 热水", "4分 冷热通用", "6分"}},
    {{"不锈钢软管", "bxgrg"}, "条", "管件", 7.5, {"30cm 4分", "50cm 4分", "60cm 4分", "80cm 4分"}},
    {{"生料带", "sld"}, "卷", "辅料", 1.5, {"10m", "20m", "30m", "50m"}},
    {{"电线", "dx"},
     "卷",
     "电工",
     198.0,
     {"BV1.5平方 100米", "BV2.5平方 100米", "BV4平方 100米", "BV6平方 100米"}},
    {{"开关面板", "kgmb"},
     "个",
     "电工",
     9.0,
     {"86型 一开单控", "86型 二开单控", "86型 三开单控", "86型 一开双控"}},
    {{"五孔插座", "wkcz"}, "个", "电工", 10.0, {"86型 10A", "86型 16A", "带USB", "带开关"}},
    {{"LED筒灯", "ledtd"}, "个", "灯具", 13.5, {"3W 开孔75mm", "5W 开孔75mm", "7W 开孔90mm", "9W 开孔100mm"}},
    {{"LED灯管", "leddg"}, "支", "灯具", 15.0, {"T5 0.6米", "T5 1.2米", "T8 0.6米", "T8 1.2米 18W"}},
    {{"防水涂料", "fstl"}, "桶", "涂料", 168.0, {"JS复合型 18kg", "K11 20kg", "聚氨酯 20kg", "丙烯酸 18kg"}},
    {{"乳胶漆", "rjq"}, "桶", "涂料", 320.0, {"5L 白色", "15L 白色", "5L 米黄", "18L 工程白"}},
    {{"瓷砖胶", "czj"}, "包", "辅料", 45.0, {"C1 20kg", "C2 20kg", "C2TE 20kg", "C1 25kg"}},
    {{"膨胀螺丝", "pzls"}, "盒", "五金", 18.0, {"M6×60", "M8×80", "M10×100", "M12×120"}},
    {{"自攻螺丝", "zgls"}, "盒", "五金", 12.0, {"4×25", "4×30", "4×40", "5×50"}},
    {{"合页", "hy"}, "副", "五金", 8.5, {"4寸", "5寸", "子母 4寸", "不锈钢 5寸"}},
    {{"门锁", "ms"}, "套", "五金", 85.0, {"执手锁", "球形锁", "卫生间锁", "指纹锁"}},
    {{"水龙头", "slt"}, "个", "洁具", 58.0, {"单冷", "冷热", "洗衣机用", "厨房抽拉"}},
    {{"地漏", "dl"}, "个", "洁具", 25.0, {"防臭 10cm", "防臭 15cm", "洗衣机专用", "长条 60cm"}},
    {{"石膏板", "sgb"}, "张", "板材", 32.0, {"9.5mm", "12mm", "防水 9.5mm", "防火 12mm"}},
};

// Materials go to the sp table only; no later step refers to them.
const Family kMaterials[] = {
    {{"PPR粒料", "pprll"}, "公斤", "原料", 11.0, {"本色", "白色", "灰色", "绿色"}},
    {{"PVC树脂粉", "pvcszf"}, "公斤", "原料", 7.5, {"SG-5", "SG-3", "SG-8", "糊树脂"}},
    {{"色母", "sm"}, "公斤", "原料", 28.0, {"白", "灰", "绿", "蓝"}},
    {{"铜嵌件", "tqj"}, "个", "配件", 1.8, {"20mm 内丝", "20mm 外丝", "25mm 内丝", "25mm 外丝"}},
    {{"橡胶圈", "xjq"}, "个", "配件", 0.3, {"50mm", "75mm", "110mm", "160mm"}},
    {{"包装纸箱", "bzzx"}, "个", "包材", 3.2, {"小号", "中号", "大号", "加厚大号"}},
    {{"塑料袋", "sld"}, "个", "包材", 0.1, {"20×30", "30×40", "40×60", "50×80"}},
    {{"标签纸", "bqz"}, "卷", "包材", 12.0, {"40×30", "60×40", "80×50", "100×100"}},
    {{"钢带", "gd"}, "公斤", "原料", 6.5, {"0.5mm", "0.8mm", "1.0mm", "1.2mm"}},
    {{"胶水", "js"}, "桶", "辅料", 45.0, {"PVC胶 1kg", "PVC胶 5kg", "万能胶 3kg", "白乳胶 5kg"}},
};

// Brand initials can repeat (two brands give ls), so pinyin codes built from them need not be
// unique.
const Word kBrands[] = {{"联塑", "ls"}, {"日丰", "rf"}, {"伟星", "wx"},       {"公元", "gy"},
                        {"金牛", "jn"}, {"正泰", "zt"}, {"德力西", "dlx"},    {"公牛", "gn"},
                        {"雷士", "ls"}, {"欧普", "op"}, {"东方雨虹", "dfyh"}, {"立邦", "lb"}};
const char* const kColours[] = {"白", "灰", "红", "蓝", "黑", "绿"};
const char* const kOrigins[] = {"广东佛山", "广东广州", "浙江台州", "浙江宁波", "福建泉州", "江苏苏州"};
const char* const kSubCategories[] = {"一类", "二类", "三类"};

// These lists fill both the dictionary table, where their category exists, and the customer and
// note fields.
const char* const kPlates[] = {"粤E·A1234", "粤E·B5678", "粤A·C9012", "粤S·D3456", "粤T·E7890"};
const char* const kInvoiceModes[] = {"不开票", "普通发票", "增值税专用发票"};
const char* const kShippingModes[] = {"送货上门", "客户自提", "物流托运", "快递"};
const char* const kPaymentModes[] = {"现金", "月结", "银行转账", "微信", "支付宝"};
const char* const kSalesmen[] = {"张伟", "李娜", "王强", "刘洋", "陈静"};
const char* const kOperators[] = {"Admin", "张经理", "李会计"};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The check digit of an EAN-13 code over its first twelve digits.
QChar eanCheckDigit(const QString& twelve) {
    // Weights alternate 1 and 3 from the first digit. For 690123456789 the weighted sum is 128, so
    // the check digit is (10 - 8) % 10 = 2; a sum ending in 0 gives 0 through the final % 10.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve.at(i).unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return QChar(u'0' + static_cast<char16_t>((10 - sum % 10) % 10));
}

// Joins the prefix 690, the four-digit maker and the item number zero-padded to make twelve
// digits, then appends the check digit. Maker 4821 and item 7 give 690482100007 plus its check
// digit.
QString barcode(const QString& maker, int item) {
    const QString twelve = QStringLiteral("690") + maker +
                           QStringLiteral("%1").arg(item, 12 - 3 - maker.size(), 10, QLatin1Char('0'));
    return twelve + eanCheckDigit(twelve);
}

// Every price and amount passes through RoundTo at 2 places before it is stored or summed.
double money(double x) {
    return RoundTo(x, 2);
}

// An empty string becomes a null QVariant, so optional text columns store NULL rather than an
// empty text.
QVariant nullable(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// One prepared INSERT, run many times with values in column order.
class Insert {
public:
    // Builds INSERT INTO "table" ("a", "b") VALUES (?, ?) with every identifier quoted and
    // prepares it once. The values given to run() must follow the order of columns.
    Insert(Db& db, const QString& table, const QStringList& columns) {
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << SqlDialect::quoteIdentifier(c);
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("INSERT INTO ") + SqlDialect::quoteIdentifier(table) +
                            QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) +
                            QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                            QStringLiteral(")");
        m_query = db.prepared(sql);
        m_columns = static_cast<int>(columns.size());
    }

    void run(std::initializer_list<QVariant> values) {
        // A wrong count throws DbError before the statement runs, so a value list that drifts from
        // the column list fails at once.
        if (static_cast<int>(values.size()) != m_columns)
            throw DbError(QStringLiteral("synthetic firm: wrong number of values"));
        m_query.execInOrder(values);
    }

    // The id the last run() produced; customers() keeps it as the psid of the new group or
    // customer.
    qint64 lastId() const { return m_query.lastInsertId().toLongLong(); }

private:
    PreparedStatement m_query;
    int m_columns = 0;
};

struct Customer {
    // Row id from the insert; working lists and the final debt UPDATE refer to the customer by it.
    qint64 psid = 0;
    QString code, name, address, contact, phone, mobile, fax, plate, invoice, shipping, payment, salesman;
    std::vector<std::pair<int, double>> prices; // product index, remembered price
    // Running debt, carried from note to note in date order and written to 上欠金额 after all notes.
    double debt = 0;
};

// A good's fields, copied into working lists and note lines. Its index in m_products is what the
// customers' remembered prices point at.
struct Product {
    QString code, name, model, unit, colour, origin, category, article;
    // A unitQuantity of 0 means none and is written as NULL.
    double price = 0, unitQuantity = 0;
};

class Generator {
public:
    // db must outlive the generator; the scale is copied.
    Generator(Db& db, const FirmScale& scale, quint64 seed) : m_db(db), m_scale(scale), m_rng(seed) {}

    // Order matters. Prices, lists and notes need m_products and m_customers filled, notes set the
    // debts, and openingLedger reads stock and debt once they are final. Reordering the steps also
    // shifts every later draw, which changes the whole firm for a seed.
    void run() {
        // Taken once, so every date in the firm counts back from the same day even if generation
        // crosses midnight.
        m_today = Clock::today();
        dictionaries();
        goods();
        materials();
        customers();
        prices();
        workingLists();
        notes();
        openingLedger();
    }

private:
    void dictionaries() {
        // Maps each category name in zllb to its zid. A category missing there makes add() skip
        // its whole list without error.
        const QList<Row> categories = m_db.rows(QStringLiteral("SELECT zid, 资料类别 FROM zllb"));
        QHash<QString, qint64> zid;
        for (const Row& r : categories)
            zid.insert(r.text(QStringLiteral("资料类别")), r.integer(QStringLiteral("zid")));
        Insert ins(m_db, QStringLiteral("ZLMC"), {QStringLiteral("ZID"), QStringLiteral("名称")});
        // entries is taken as an array reference so the range-for sees its length.
        auto add = [&](const char* category, const auto& entries) {
            const qint64 id = zid.value(u(category), -1);
            if (id < 0)
                return;
            for (const char* e : entries)
                ins.run({id, u(e)});
        };
        add("送货车牌", kPlates);
        add("开票方式", kInvoiceModes);
        add("发货方式", kShippingModes);
        add("付款方式", kPaymentModes);
        add("业务员", kSalesmen);
        add("操作员", kOperators);
        add("颜色", kColours);
        const char* const units[] = {"个", "米", "卷", "箱", "桶", "包", "支", "盒", "张", "套", "公斤"};
        add("单位", units);
        const char* const stores[] = {"总仓", "二号仓"};
        add("仓库", stores);
        const char* const buyers[] = {"周敏", "吴涛"};
        add("采购员", buyers);
    }

    // Item numbers start at 1 and feed both the barcode and the article number, HH00001 and
    // upward. The list price spreads basePrice from 0.8 to 1.3 times: a base of 4.5 with unit() at
    // 0.5 gives 4.725 before rounding. About 30% of items get a pack size.
    Product makeItem(const Family& f, const Word& brand, int item, const QString& maker) {
        Product p;
        p.code = barcode(maker, item);
        p.name = text(brand) + text(f.name);
        p.model = u(f.specs[m_rng.below(4)]);
        p.unit = u(f.unit);
        p.category = u(f.category);
        p.origin = u(m_rng.pick(kOrigins));
        p.article = QStringLiteral("HH%1").arg(item, 5, 10, QLatin1Char('0'));
        p.price = money(f.basePrice * (0.8 + 0.5 * m_rng.unit()));
        // The braced list becomes a temporary array that pick() indexes, and the value is
        // converted to double within the same expression.
        p.unitQuantity = m_rng.chance(0.3) ? static_cast<double>(m_rng.pick({6, 12, 20, 24, 50})) : 0.0;
        return p;
    }

    void goods() {
        Insert ins(m_db, QStringLiteral("cp"),
                   {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("规格型号"),
                    QStringLiteral("颜色"), QStringLiteral("单位"), QStringLiteral("单位数量"),
                    QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("库存"),
                    QStringLiteral("折扣"), QStringLiteral("库存下限"), QStringLiteral("库存上限"),
                    QStringLiteral("产地"), QStringLiteral("类别"), QStringLiteral("拼音码"),
                    QStringLiteral("货号")});
        // One maker code serves all goods, so their barcodes differ in item number and check
        // digit.
        const QString maker = m_rng.digits(4);
        for (int i = 0; i < m_scale.products; ++i) {
            const Family& f = m_rng.pick(kGoods);
            const Word& brand = m_rng.pick(kBrands);
            Product p = makeItem(f, brand, i + 1, maker);
            p.colour = m_rng.chance(0.6) ? u(m_rng.pick(kColours)) : QString();
            // About 5% of goods have no stock figure (NULL); the rest have 0 to 2000.
            const QVariant stock =
                m_rng.chance(0.05) ? QVariant() : QVariant(static_cast<double>(m_rng.between(0, 2000)));
            // Elements of a braced list are evaluated left to right, so the purchase-price draw in
            // it, at 70% to 85% of list price, always follows the stock draw. The discount and
            // stock limits are fixed.
            ins.run({p.code, p.name, p.model, nullable(p.colour), p.unit,
                     p.unitQuantity > 0 ? QVariant(p.unitQuantity) : QVariant(),
                     money(p.price * (0.7 + 0.15 * m_rng.unit())), p.price, stock, 100.0, 10.0, 5000.0,
                     p.origin, p.category, initials(brand) + initials(f.name), p.article});
            m_products.push_back(p);
        }
    }

    void materials() {
        Insert ins(m_db, QStringLiteral("sp"),
                   {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("规格型号"),
                    QStringLiteral("单位"), QStringLiteral("单位数量"), QStringLiteral("进价"),
                    QStringLiteral("售价"), QStringLiteral("库存"), QStringLiteral("折扣"),
                    QStringLiteral("库存下限"), QStringLiteral("库存上限"), QStringLiteral("产地"),
                    QStringLiteral("类别"), QStringLiteral("类别2"), QStringLiteral("拼音码"),
                    QStringLiteral("货号")});
        // Materials get their own maker code, drawn after all goods.
        const QString maker = m_rng.digits(4);
        for (int i = 0; i < m_scale.materials; ++i) {
            const Family& f = m_rng.pick(kMaterials);
            const Word& brand = m_rng.pick(kBrands);
            const Product p = makeItem(f, brand, i + 1, maker);
            // Purchase price is a flat 80% of list price and stock 0 to 10000. The product is not
            // kept, since nothing later draws on materials.
            ins.run({p.code, p.name, p.model, p.unit,
                     p.unitQuantity > 0 ? QVariant(p.unitQuantity) : QVariant(), money(p.price * 0.8),
                     p.price, static_cast<double>(m_rng.between(0, 10000)), 100.0, 100.0, 50000.0, p.origin,
                     p.category, u(m_rng.pick(kSubCategories)), initials(brand) + initials(f.name),
                     p.article});
        }
    }

    // Groups in groupDepth levels (a few regions, each split further), customers as leaves
    // under the deepest groups. The groups stay below a fifth of the nodes.
    void customers() {
        // Groups and customers share the cust table and this one insert. Group rows leave
        // everything but parent, name and pinyin null.
        Insert ins(m_db, QStringLiteral("cust"),
                   {QStringLiteral("fatherid"), QStringLiteral("客户编号"), QStringLiteral("客户名称"),
                    QStringLiteral("送货地址"), QStringLiteral("联系人"), QStringLiteral("联系电话"),
                    QStringLiteral("手机"), QStringLiteral("传真"), QStringLiteral("拼音"),
                    QStringLiteral("是否打印单价"), QStringLiteral("上欠金额"), QStringLiteral("送货车牌"),
                    QStringLiteral("开票方式"), QStringLiteral("发货方式"), QStringLiteral("收款方式"),
                    QStringLiteral("业务员")});
        // Parent 0 stands for the top of the tree. After the loop, parents holds the deepest level
        // built, and customers are hung under it.
        std::vector<qint64> parents{0};
        int groups = 0;
        for (int level = 0; level < m_scale.groupDepth; ++level) {
            const int perParent = level == 0 ? 4 : 3;
            // A level is built only if the groups stay within a fifth of the customers. With 5000
            // customers the limit is 1000: levels add 4, 12, 36, 108 and 324 groups, 484 in all,
            // and the next would reach 1456, so building stops there, or sooner when groupDepth is
            // smaller. Below 20 customers the limit is under 4, so no group is made.
            if (groups + static_cast<int>(parents.size()) * perParent > m_scale.customers / 5)
                break;
            std::vector<qint64> next;
            for (qint64 parent : parents) {
                for (int k = 0; k < perParent; ++k) {
                    // Level 0 names the regions in table order. Deeper groups join a random city
                    // and a random group kind, so group names may repeat.
                    const Word& w = level == 0 ? kRegions[static_cast<size_t>(k) % std::size(kRegions)]
                                               : m_rng.pick(kGroupKinds);
                    const Word& city = m_rng.pick(kCities);
                    const QString name = level == 0 ? text(w) : text(city) + text(w);
                    const QString pinyin = level == 0 ? initials(w) : initials(city) + initials(w);
                    ins.run({parent, QVariant(), name, QVariant(), QVariant(), QVariant(), QVariant(),
                             QVariant(), pinyin, false, QVariant(), QVariant(), QVariant(), QVariant(),
                             QVariant(), QVariant()});
                    // The new group's id becomes a parent for the next level.
                    next.push_back(ins.lastId());
                    ++groups;
                }
            }
            parents = std::move(next);
        }

        // Names are trade name + city + trade, each combination once, then branch shops.
        const int combinations =
            static_cast<int>(std::size(kTradeNames) * std::size(kCities) * std::size(kTrades));
        // order is a permutation of all 16 × 30 × 12 = 5760 name combinations, so customers get
        // distinct names in random order.
        std::vector<int> order(static_cast<size_t>(combinations));
        for (int i = 0; i < combinations; ++i)
            order[static_cast<size_t>(i)] = i;
        // Fisher-Yates from the back: position i swaps with a draw from 0 to i, which keeps every
        // permutation equally likely.
        for (int i = combinations - 1; i > 0; --i)
            std::swap(order[static_cast<size_t>(i)], order[m_rng.below(static_cast<quint64>(i + 1))]);

        // Groups count toward scale.customers, so only the remainder become customers. When groups
        // already reach the total, no customer is made.
        const int leaves = std::max(0, m_scale.customers - groups);
        for (int i = 0; i < leaves; ++i) {
            // Decoding takes city = combo % 16, trade name = combo / 16 % 30 and trade = combo /
            // 480. Combo 1000 gives city 8 (肇庆), trade name 2 (华美) and trade 2 (水电批发部), so the
            // customer is named 肇庆华美水电批发部.
            const int combo = order[static_cast<size_t>(i % combinations)];
            const int cityIndex = combo % static_cast<int>(std::size(kCities));
            const Word& city = kCities[cityIndex];
            const Word& tradeName =
                kTradeNames[static_cast<size_t>(combo) / std::size(kCities) % std::size(kTradeNames)];
            const Word& trade =
                kTrades[static_cast<size_t>(combo) / std::size(kCities) / std::size(kTradeNames)];
            Customer c;
            // Codes run KH00001 upward in creation order, matching the customer's position in
            // m_customers.
            c.code = QStringLiteral("KH%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            c.name = text(city) + text(tradeName) + text(trade);
            QString pinyin = initials(city) + initials(tradeName) + initials(trade);
            // Past the 5760th customer the shuffled order repeats with a branch suffix. Index 5760
            // reuses the first combination with 2分店, since 5760 / 5760 + 1 = 2.
            if (i >= combinations) {
                c.name += QStringLiteral("%1分店").arg(i / combinations + 1);
                pinyin += QStringLiteral("%1fd").arg(i / combinations + 1);
            }
            // One draw per statement: the operands of + are evaluated in no fixed order.
            c.address = text(city);
            c.address += u(m_rng.pick(kDistricts));
            c.address += u(m_rng.pick(kRoads));
            c.address += QStringLiteral("%1号").arg(m_rng.between(1, 399));
            c.contact = u(m_rng.pick(kSurnames));
            c.contact += u(m_rng.pick(kGivenNames));
            if (m_rng.chance(0.5))
                c.contact += u(m_rng.pick(kGivenNames));
            // Same index as the city, so the phone matches the customer's city.
            const QString area = QString::fromLatin1(kAreaCodes[cityIndex]);
            // After a three-digit area code the local part is 8 plus seven digits, and after a
            // four-digit one 8 plus six: 020-8 then seven digits, 0757-8 then six.
            c.phone = area + QStringLiteral("-8") + m_rng.digits(area.size() == 3 ? 7 : 6);
            // 1, then 3, 5 or 8, then nine more digits: eleven in all.
            c.mobile = QStringLiteral("1") + QString::number(m_rng.pick({3, 5, 8}));
            c.mobile += m_rng.digits(9);
            c.fax = m_rng.chance(0.3) ? area + QStringLiteral("-8") + m_rng.digits(area.size() == 3 ? 7 : 6)
                                      : QString();
            c.plate = u(m_rng.pick(kPlates));
            c.invoice = u(m_rng.pick(kInvoiceModes));
            c.shipping = u(m_rng.pick(kShippingModes));
            c.payment = u(m_rng.pick(kPaymentModes));
            c.salesman = u(m_rng.pick(kSalesmen));
            // A random group of the deepest level, or 0 when no group was made.
            const qint64 parent = parents[m_rng.below(parents.size())];
            // 上欠金额 starts at 0 and notes() writes the final debt afterwards. About 5% of customers
            // have 是否打印单价 set.
            ins.run({parent, c.code, c.name, c.address, c.contact, c.phone, c.mobile, nullable(c.fax), pinyin,
                     m_rng.chance(0.05), 0.0, c.plate, c.invoice, c.shipping, c.payment, c.salesman});
            c.psid = ins.lastId();
            m_customers.push_back(std::move(c));
        }
    }

    void prices() {
        // Without goods no price list is written.
        if (m_products.empty())
            return;
        Insert ins(m_db, QStringLiteral("khdj"),
                   {QStringLiteral("商品编号"), QStringLiteral("客户编号"), QStringLiteral("客户名称"),
                    QStringLiteral("客户价格")});
        // Capped at the number of goods so each customer can always reach its quota of distinct
        // goods.
        const int perCustomer = std::min<int>(m_scale.pricesPerCustomer, static_cast<int>(m_products.size()));
        for (Customer& c : m_customers) {
            // A good this customer has already priced is redrawn, so draws grow as the quota nears
            // the number of goods.
            while (static_cast<int>(c.prices.size()) < perCustomer) {
                const int p = static_cast<int>(m_rng.below(m_products.size()));
                if (std::any_of(c.prices.begin(), c.prices.end(),
                                [p](const auto& e) { return e.first == p; }))
                    continue;
                // Remembered prices are 85% to 100% of list price: a good at 20.00 with unit() at
                // 0.4 gets 20 × 0.91 = 18.20.
                const double price =
                    money(m_products[static_cast<size_t>(p)].price * (0.85 + 0.15 * m_rng.unit()));
                c.prices.emplace_back(p, price);
                ins.run({m_products[static_cast<size_t>(p)].code, c.code, c.name, price});
            }
        }
    }

    // The price a customer gets for a product: the remembered one when there is one.
    std::pair<int, double> pickLine(const Customer& c) {
        // When the customer has remembered prices, one of them is reused 60% of the time;
        // otherwise a random good comes at list price. This needs at least one good, and every
        // caller checks for that first.
        if (!c.prices.empty() && m_rng.chance(0.6))
            return c.prices[m_rng.below(c.prices.size())];
        const int p = static_cast<int>(m_rng.below(m_products.size()));
        return {p, m_products[static_cast<size_t>(p)].price};
    }

    void workingLists() {
        // Without goods no list is written. pickLine would have nothing to draw from.
        if (m_products.empty())
            return;
        Insert ins(m_db, QStringLiteral("cust_sp"),
                   {QStringLiteral("客户名称"), QStringLiteral("psid"), QStringLiteral("商品编号"),
                    QStringLiteral("名称"), QStringLiteral("规格型号"), QStringLiteral("产地"),
                    QStringLiteral("类别"), QStringLiteral("颜色"), QStringLiteral("单位"),
                    QStringLiteral("数量"), QStringLiteral("售价"), QStringLiteral("单位数量"),
                    QStringLiteral("金额"), QStringLiteral("货号")});
        for (const Customer& c : m_customers) {
            // Only customers chosen with probability workingListShare get a list. Each list has
            // workingLines lines from pickLine, so a good may appear twice in one list.
            if (!m_rng.chance(m_scale.workingListShare))
                continue;
            // Most lists wait for the next note with their quantities blanked.
            const bool inProgress = m_rng.chance(0.2);
            for (int i = 0; i < m_scale.workingLines; ++i) {
                const auto [index, price] = pickLine(c);
                const Product& p = m_products[static_cast<size_t>(index)];
                // An in-progress list carries quantities of 1 to 100 with their amounts; the
                // others leave both null.
                const QVariant quantity =
                    inProgress ? QVariant(static_cast<double>(m_rng.between(1, 100))) : QVariant();
                const QVariant amount =
                    inProgress ? QVariant(money(quantity.toDouble() * price)) : QVariant();
                ins.run({c.name, c.psid, p.code, p.name, p.model, p.origin, p.category, nullable(p.colour),
                         p.unit, quantity, price, p.unitQuantity > 0 ? QVariant(p.unitQuantity) : QVariant(),
                         amount, p.article});
            }
        }
    }

    // One draw per call whatever the age. Under 7 days, half are 未打印 and half 已打印. Under 60 days:
    // 40% 已签回, 40% 已打印, 17% 已收款, 3% 已作废. Older: 70% 已收款, 15% 已签回, 10% 已过账, 3% 已作废, 2% 外发单.
    QString stateFor(int ageDays) {
        const double r = m_rng.unit();
        if (ageDays < 7)
            return r < 0.5 ? u("未打印") : u("已打印");
        if (ageDays < 60)
            return r < 0.4 ? u("已签回") : r < 0.8 ? u("已打印") : r < 0.97 ? u("已收款") : u("已作废");
        return r < 0.7    ? u("已收款")
               : r < 0.85 ? u("已签回")
               : r < 0.95 ? u("已过账")
               : r < 0.98 ? u("已作废")
                          : u("外发单");
    }

    void notes() {
        // With nothing to write, the counter still gets set, to sequence 1 with an empty month.
        if (m_customers.empty() || m_products.empty() || m_scale.notes <= 0) {
            setCounter(QString(), 0);
            return;
        }
        // Header and line inserts are prepared once and reused for every note.
        Insert header(m_db, QStringLiteral("shd"),
                      {QStringLiteral("送货单号"), QStringLiteral("日期"),     QStringLiteral("日期2"),
                       QStringLiteral("客户名称"), QStringLiteral("客户编号"), QStringLiteral("送货地址"),
                       QStringLiteral("联系人"),   QStringLiteral("联系电话"), QStringLiteral("手机"),
                       QStringLiteral("传真"),     QStringLiteral("送货车牌"), QStringLiteral("开票方式"),
                       QStringLiteral("发货方式"), QStringLiteral("收款方式"), QStringLiteral("业务员"),
                       QStringLiteral("订单号码"), QStringLiteral("备注"),     QStringLiteral("录入人员"),
                       QStringLiteral("录入时间"), QStringLiteral("上欠金额"), QStringLiteral("总金额"),
                       QStringLiteral("本次收款"), QStringLiteral("累计欠款"), QStringLiteral("大写金额"),
                       QStringLiteral("状态"),     QStringLiteral("签回人员"), QStringLiteral("签回时间"),
                       QStringLiteral("选择")});
        Insert line(m_db, QStringLiteral("shdsp"),
                    {QStringLiteral("送货单号"), QStringLiteral("id"), QStringLiteral("客户名称"),
                     QStringLiteral("商品编号"), QStringLiteral("货号"), QStringLiteral("名称"),
                     QStringLiteral("规格型号"), QStringLiteral("产地"), QStringLiteral("类别"),
                     QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("售价"),
                     QStringLiteral("折扣"), QStringLiteral("金额"), QStringLiteral("单位数量")});

        // Days of the notes, oldest first, over the chosen years up to today.
        const int span = std::max(1, m_scale.years) * 365;
        // Ages are days before today, from 0 to span - 1. Three years give 0 to 1094, and years of
        // 0 or less count as one year.
        std::vector<int> ages(static_cast<size_t>(m_scale.notes));
        for (int& a : ages)
            a = static_cast<int>(m_rng.below(static_cast<quint64>(span)));
        // Largest age first makes notes run oldest first. Numbers then rise with date within each
        // month, and each customer's debt builds up in date order.
        std::sort(ages.begin(), ages.end(), std::greater<int>());

        QString month;
        qint64 sequence = 0;
        qint64 lineId = 0;
        for (int age : ages) {
            const QDate day = m_today.addDays(-age);
            const QString key = day.toString(QStringLiteral("yyyyMM"));
            // A new yyyyMM key restarts the sequence at 1, so each number is the month followed by
            // its padded sequence within that month.
            if (key != month) {
                month = key;
                sequence = 0;
            }
            ++sequence;
            const QString number = month + Pad(sequence);
            // skewed() favours the front of m_customers, so a few early customers take many of the
            // notes.
            Customer& c =
                m_customers[static_cast<size_t>(m_rng.skewed(static_cast<int>(m_customers.size())))];
            // Times fall between 08:00 and 18:59.
            const int hour = m_rng.between(8, 18);
            const int minute = m_rng.between(0, 59);
            const QDateTime at(day, QTime(hour, minute, m_rng.between(0, 59)));

            Money total;
            // The line count runs from 1 to 2 × linesPerNote - 1 and averages linesPerNote. With
            // 10, below(19) gives 0 to 18, so 1 to 19 lines; a linesPerNote of 0 or less yields
            // one line.
            const int lines = 1 + static_cast<int>(m_rng.below(
                                      static_cast<quint64>(std::max(1, 2 * m_scale.linesPerNote - 1))));
            for (int i = 0; i < lines; ++i) {
                const auto [index, price] = pickLine(c);
                const Product& p = m_products[static_cast<size_t>(index)];
                // One line in ten has a half quantity from 1.5 to 40.5, the rest whole numbers
                // from 1 to 200.
                const double quantity =
                    m_rng.chance(0.1) ? m_rng.between(1, 40) + 0.5 : m_rng.between(1, 200);
                // The amount is rounded before it joins the total, so the total is built from the
                // same rounded amounts the lines store.
                const double amount = money(quantity * price);
                total += Money::fromDouble(amount);
                // lineId runs on across all notes, giving every line a distinct id.
                line.run({number, ++lineId, c.name, p.code, p.article, p.name, p.model, p.origin, p.category,
                          p.unit, quantity, price, QVariant(), amount,
                          p.unitQuantity > 0 ? QVariant(p.unitQuantity) : QVariant()});
            }

            // The state depends only on the note's age, not on what was paid.
            const QString state = stateFor(age);
            const double before = c.debt;
            // The carried debt plus this note.
            const double owed = before + total.toDouble();
            // 35% of notes pay everything owed. Of the rest, 30% (19.5% overall) pay a random
            // part, and the others pay nothing. Before 100 and total 50 give owed 150, and a full
            // payment leaves 0.
            double received = 0;
            // Many customers settle with the note, some pay part of what they owe.
            if (m_rng.chance(0.35))
                received = money(owed);
            else if (m_rng.chance(0.3))
                received = money(owed * m_rng.unit());
            // The 累计欠款 the header shows.
            const double after = money(owed - received);
            // A voided note no longer counts toward the debt.
            c.debt = state == u("已作废") ? money(after - total.toDouble()) : after;
            // Signed-back states get signer Admin and a sign time one to five days after the note.
            const bool signedBack = state == u("已签回") || state == u("已收款") || state == u("已过账");
            // Drawn for every note, signed back or not, so the draw sequence does not depend on
            // the state.
            const QString signedAt = Clock::shortDateTime(at.addDays(m_rng.between(1, 5)));
            // Values follow the header column list. 日期 holds the date as text, 日期2 the full time,
            // and 大写金额 the total in capitals. The optional order number, the remark and the
            // operator are drawn here in list order.
            header.run({number,
                        day.toString(QStringLiteral("yyyy年MM月dd日")),
                        at,
                        c.name,
                        c.code,
                        c.address,
                        c.contact,
                        c.phone,
                        c.mobile,
                        nullable(c.fax),
                        c.plate,
                        c.invoice,
                        c.shipping,
                        c.payment,
                        c.salesman,
                        m_rng.chance(0.15) ? QVariant(QStringLiteral("PO") + m_rng.digits(6)) : QVariant(),
                        m_rng.chance(0.05) ? QVariant(u("下午送货前电话联系")) : QVariant(),
                        u(m_rng.pick(kOperators)),
                        Clock::shortDateTime(at),
                        before,
                        total.toDouble(),
                        received,
                        after,
                        SignedAmountInCapitals(total.toDouble()),
                        state,
                        signedBack ? QVariant(u("Admin")) : QVariant(),
                        signedBack ? QVariant(signedAt) : QVariant(),
                        false});
        }

        // Customers were inserted with a debt of 0, so only nonzero debts need updating.
        PreparedStatement debt = m_db.prepared(QStringLiteral("UPDATE cust SET 上欠金额 = ? WHERE psid = ?"));
        for (const Customer& c : m_customers) {
            if (c.debt == 0)
                continue;
            debt.execInOrder({c.debt, c.psid});
        }

        // The counter continues after the last note of the current month.
        const QString current = m_today.toString(QStringLiteral("yyyyMM"));
        // month holds the newest note's month, because the ages were sorted. If that month is the
        // current one, numbering continues after its last sequence; otherwise it restarts at 1.
        setCounter(current, month == current ? sequence : 0);
    }

    // Every debt and stock figure enters the ledger as one opening entry, as the program's own
    // upgrade enters the figures of an older database, so that the firm passes the consistency
    // check.
    void openingLedger() {
        // Without a trfp_ledger table nothing is entered.
        if (!m_db.hasTable(QStringLiteral("trfp_ledger")))
            return;
        // Each tuple names a table, its figure column and the key the entry carries: customer
        // debts by customer name, and stock of goods and of materials by product code.
        for (const auto& [table, column, key] :
             {std::tuple{"cust", "上欠金额", "客户名称"}, std::tuple{"cp", "库存", "商品编号"},
              std::tuple{"sp", "库存", "商品编号"}}) {
            // One INSERT ... SELECT per table makes an entry for each row whose figure is non-null
            // and nonzero. Entries are stamped at today's midnight with source 期初 and an empty
            // note number, and inserted in key order. Group rows of cust have a null debt and get
            // none.
            m_db.exec(QStringLiteral("INSERT INTO trfp_ledger (时间, 表, 键, 变动, 来源, 单号)"
                                     " SELECT :t, :tab, %1, %2, '期初', '' FROM %3"
                                     " WHERE %2 IS NOT NULL AND %2 <> 0 ORDER BY %1")
                          .arg(SqlDialect::quoteIdentifier(QString::fromUtf8(key)),
                               SqlDialect::quoteIdentifier(QString::fromUtf8(column)),
                               QString::fromUtf8(table)),
                      {{QStringLiteral("t"), QDateTime(m_today, QTime(0, 0))},
                       {QStringLiteral("tab"), QString::fromUtf8(table)}});
        }
    }

    // The statement has no WHERE, so every row of djno gets the next sequence, lastSequence + 1,
    // and the month.
    void setCounter(const QString& month, qint64 lastSequence) {
        m_db.exec(QStringLiteral("UPDATE djno SET 送货单号 = :c, 送货单日期 = :k"),
                  {{QStringLiteral("c"), lastSequence + 1}, {QStringLiteral("k"), month}});
    }

    Db& m_db;
    // A copy, so the caller's scale need not outlive the generator.
    FirmScale m_scale;
    // The one source of randomness; every step takes its draws from it in turn.
    Rng m_rng;
    QDate m_today;
    // Goods only, at the positions that customers' remembered prices refer to.
    std::vector<Product> m_products;
    // Customers only, in creation order; groups are not kept.
    std::vector<Customer> m_customers;
};

} // namespace

// Runs the whole generation inside one db.transaction call, with a fresh Generator seeded by seed.
void generateSyntheticFirm(Db& db, const FirmScale& scale, quint64 seed) {
    db.transaction([&] { Generator(db, scale, seed).run(); });
}

// Opens trfp.db inside m_dir through the program's usual opening path, then generates the firm
// into it. A failed open ends the program with the error through qFatal.
TemporaryFirm::TemporaryFirm(const FirmScale& scale, quint64 seed) {
    OpenDatabaseResult r =
        openDatabase(m_dir.filePath(QStringLiteral("trfp.db")), QStringLiteral("bench_firm"));
    if (!r.db)
        qFatal("%s", qPrintable(r.error));
    m_db = std::move(r.db);
    generateSyntheticFirm(*m_db, scale, seed);
}

TemporaryFirm::~TemporaryFirm() {
    // Closes the database through closeDatabase.
    closeDatabase(m_db);
}

// A large firm for record benchmarks: 5000 customers, 2000 goods and three years of notes.
// TRFP_BENCH_NOTES sets the note count. qEnvironmentVariableIntValue gives 0 when the variable is
// unset or not a number, which falls back to 200000. The other fields keep FirmScale's defaults.
FirmScale recordsFirmScale() {
    FirmScale s;
    s.customers = 5000;
    s.products = 2000;
    const int notes = qEnvironmentVariableIntValue("TRFP_BENCH_NOTES");
    s.notes = notes > 0 ? notes : 200000;
    s.linesPerNote = 10; // 1 … 19 lines, about 2,000,000 in all
    s.years = 3;
    return s;
}
