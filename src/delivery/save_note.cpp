#include "delivery/save_note.h"

#include "data/db.h"
#include "data/ledger.h"
#include "data/numeric.h"
#include "data/schema.h"
#include "data/settings_record.h"
#include "delivery/amount_in_capitals.h"
#include "delivery/customer_prices.h"
#include "delivery/line_arithmetic.h"
#include "platform/clock.h"

namespace {

const QString kNumberTaken = QStringLiteral("单号已使用,重新生成,请重按打印!");

// The header columns copied from the entry page's boxes.
const char* const kHeaderColumns[] = {"客户编号", "送货地址", "联系电话", "手机",     "传真",
                                      "联系人",   "备注",     "送货车牌", "开票方式", "发货方式",
                                      "收款方式", "业务员",   "订单号码"};

// The working-list columns a note line keeps. 订单号 and 入库单号 say which order and purchase
// lines the goods were taken from, so printing the stored note later credits the same lines.
const QString kLineColumns =
    QStringLiteral("id, 商品编号, 货号, 名称, 规格型号, 产地, 单位, 数量, 售价, 折扣, 金额, 备注, 散数, "
                   "散数单价, 税率, 含税单价, 税额,"
                   " 单位数量, 散数单位, 订单号码, 其它1, 其它2, 其它3, 客户名称, 类别, 订单号, 入库单号");

QString linesCondition(bool onlyWithQuantity) {
    return onlyWithQuantity ? QStringLiteral(" AND (数量 > 0 OR 数量 < 0)") : QString();
}

struct Boxes {
    double previous = 0, delivered = 0, received = 0, after = 0;
};

// Reads the four debt boxes; an empty box counts as 0 (累计欠款: as computed). A box that is
// not a number yields its label.
std::optional<QString> readBoxes(const NoteInput& in, Boxes& b) {
    const std::pair<const QString*, const char*> boxes[] = {{&in.previousDebt, "上欠金额"},
                                                            {&in.delivered, "本次发货"},
                                                            {&in.received, "本次收款"},
                                                            {&in.debtAfter, "累计欠款"}};
    std::optional<double> values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = true;
        values[i] = parseNumber(*boxes[i].first, &ok);
        if (!ok)
            return QString::fromUtf8(boxes[i].second);
    }
    b.previous = values[0].value_or(0);
    b.delivered = values[1].value_or(0);
    b.received = values[2].value_or(0);
    // An empty 累计欠款 is what the page would have computed.
    b.after = values[3] ? *values[3] : debtAfter(b.previous, b.received, b.delivered);
    return std::nullopt;
}

} // namespace

SaveSettings SaveSettings::fromRecord(const SettingsRecord& settings) {
    SaveSettings s;
    s.numbering = NumberingSettings::fromRecord(settings);
    s.onlyWithQuantity = settings.flag(QStringLiteral("有数量"));
    s.appendProducts = settings.flag(QStringLiteral("是否追加"));
    s.deleteList = settings.flag(QStringLiteral("是否删除"));
    return s;
}

void AppendNewProducts(Db& db, const QString& customerName) {
    // Each unknown code once, with the first line that carries it.
    db.exec(
        QStringLiteral(
            "INSERT INTO cp (商品编号, 名称, 规格型号, 单位, 售价, 类别, 产地, 备注, 客户名称)"
            " SELECT l.商品编号, l.名称, l.规格型号, l.单位, l.售价, l.类别, l.产地, l.备注, :c FROM cust_sp "
            "l"
            " WHERE l.客户名称 = :c AND COALESCE(l.商品编号, '') <> ''"
            " AND l.id = (SELECT MIN(f.id) FROM cust_sp f WHERE f.客户名称 = :c AND f.商品编号 = l.商品编号)"
            " AND NOT EXISTS (SELECT 1 FROM cp WHERE cp.商品编号 = l.商品编号) ORDER BY l.id"),
        {{QStringLiteral("c"), customerName}});
}

int LinesToSave(Db& db, const QString& customerName, bool onlyWithQuantity) {
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = :c") +
                    linesCondition(onlyWithQuantity),
                {{QStringLiteral("c"), customerName}})
        .toInt();
}

namespace {
// The customer's lines were there before the transaction and are gone inside it.
struct LinesGone {};
} // namespace

SaveResult SaveNote(Db& db, const NoteInput& in, const SaveSettings& settings, const QDateTime& now) {
    SaveResult r;
    if (in.shownNumber.trimmed().isEmpty()) {
        r.outcome = SaveResult::Outcome::EmptyNumber;
        r.message = QStringLiteral("送货单号不能为空！");
        return r;
    }
    Boxes boxes;
    if (const std::optional<QString> bad = readBoxes(in, boxes)) {
        r.outcome = SaveResult::Outcome::BadNumberBox;
        r.message = QStringLiteral("“%1”不是有效的数字，请改正后再保存。").arg(*bad);
        return r;
    }
    const QString cond = linesCondition(settings.onlyWithQuantity);
    const Params byName{{QStringLiteral("c"), in.customerName}};
    try {
        if (LinesToSave(db, in.customerName, settings.onlyWithQuantity) == 0) {
            r.outcome = SaveResult::Outcome::NothingToSave;
            r.message = QStringLiteral("送货产品或数量不能为空!");
            return r;
        }
        db.transaction([&](Transaction& tx) {
            const NumberCheck check = NumberToStore(db, in.shownNumber, settings.numbering, now.date());
            if (!check.isFree()) {
                // The refusal keeps its counter step; nothing else has been written.
                r.outcome = check.outcome == NumberCheck::Outcome::Empty ? SaveResult::Outcome::EmptyNumber
                                                                         : SaveResult::Outcome::NumberTaken;
                r.message = check.message;
                r.next = check.fresh;
                return;
            }
            const QString number = check.number;
            // The customer's rows are locked before its lines are read and stay locked until the
            // note is stored, so a state change, another note of this customer or a rename on
            // another workstation waits and then builds on this note's figures (or this note
            // waits for them and reads the lines as they left them).
            const QList<Row> customers =
                db.rows(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = :c ORDER BY psid") +
                            db.dialect().forUpdate(),
                        byName);
            // Gone meanwhile (the customer renamed, or the note saved on another workstation):
            // nothing is written.
            if (LinesToSave(db, in.customerName, settings.onlyWithQuantity) == 0)
                throw LinesGone{};
            if (settings.appendProducts)
                AppendNewProducts(db, in.customerName);

            Money total;
            for (const Row& line :
                 db.rows(QStringLiteral("SELECT 金额 FROM cust_sp WHERE 客户名称 = :c") + cond, byName))
                total += Money::fromDouble(line.num(QStringLiteral("金额")));

            // The debt as it stands now, plus this note's change.
            const double current =
                customers.isEmpty() ? 0.0 : customers.first().num(QStringLiteral("上欠金额"));
            const double typedOver = boxes.after - debtAfter(boxes.previous, boxes.received, boxes.delivered);
            const double after = RoundTo(
                static_cast<long double>(debtAfter(current, boxes.received, total.toDouble())) + typedOver,
                4);
            const QString shownCapitals = SignedAmountInCapitals(boxes.delivered);
            const QString capitals =
                in.capitals == shownCapitals ? SignedAmountInCapitals(total.toDouble()) : in.capitals;

            Params h{
                {QStringLiteral("no"), number},
                {QStringLiteral("c"), in.customerName},
                {QStringLiteral("user"), in.userName},
                {QStringLiteral("at"), Clock::shortDateTime(now)},
                {QStringLiteral("d2"), in.date},
                {QStringLiteral("d"), in.dateText},
                {QStringLiteral("before"), current},
                {QStringLiteral("received"), boxes.received},
                {QStringLiteral("total"), total.toDouble()},
                {QStringLiteral("after"), after},
                {QStringLiteral("state"), in.printing ? QStringLiteral("已打印") : QStringLiteral("未打印")},
                {QStringLiteral("caps"), capitals}};
            QString cols = QStringLiteral("送货单号, 客户名称, 录入人员, 录入时间, 日期2, 日期, 上欠金额, "
                                          "本次收款, 总金额, 累计欠款, 状态, 大写金额");
            QString vals = QStringLiteral(
                ":no, :c, :user, :at, :d2, :d, :before, :received, :total, :after, :state, :caps");
            int i = 0;
            for (const char* column : kHeaderColumns) {
                const QString col = QString::fromUtf8(column);
                const QString p = QStringLiteral("h%1").arg(i++);
                cols += QStringLiteral(", ") + col;
                vals += QStringLiteral(", :") + p;
                h.insert(p, in.header.value(col));
            }
            QVariantMap texts{{QStringLiteral("送货单号"), number},
                              {QStringLiteral("客户名称"), in.customerName},
                              {QStringLiteral("录入人员"), in.userName},
                              {QStringLiteral("日期"), in.dateText},
                              {QStringLiteral("大写金额"), capitals}};
            for (const char* column : kHeaderColumns)
                texts.insert(QString::fromUtf8(column), in.header.value(QString::fromUtf8(column)));
            schema::checkTexts(QStringLiteral("shd"), texts);
            db.exec(QStringLiteral("INSERT INTO shd (") + cols + QStringLiteral(") VALUES (") + vals +
                        QStringLiteral(")"),
                    h);
            db.exec(QStringLiteral("INSERT INTO shdsp (") + kLineColumns +
                        QStringLiteral(", 送货单号) SELECT ") + kLineColumns +
                        QStringLiteral(", :no FROM cust_sp WHERE 客户名称 = :c") + cond +
                        QStringLiteral(" ORDER BY id"),
                    {{QStringLiteral("no"), number}, {QStringLiteral("c"), in.customerName}});

            RememberPrices(tx, in.customerName, in.header.value(QStringLiteral("客户编号")));
            r.next = NumberAfterSave(db, settings.numbering, now.date());

            // Moved by the change rather than overwritten: every row of that name keeps what it
            // held plus this note's part.
            ledger::Snapshot debt(tx, ledger::Figure::Debt, in.customerName);
            db.exec(QStringLiteral("UPDATE cust SET 上欠金额 = ") +
                        db.dialect().roundMoney(QStringLiteral("COALESCE(上欠金额, 0) + :d"), 4) +
                        QStringLiteral(" WHERE 客户名称 = :c"),
                    {{QStringLiteral("d"), after - current}, {QStringLiteral("c"), in.customerName}});
            debt.record(tx, ledger::source::note, number);
            db.exec(QStringLiteral("UPDATE cust_sp SET 数量 = NULL, 散数 = NULL, 税额 = NULL, 金额 = NULL "
                                   "WHERE 客户名称 = :c"),
                    byName);
            if (settings.deleteList)
                db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"), byName);

            r.outcome = SaveResult::Outcome::Saved;
            r.storedNumber = number;
            r.message = QStringLiteral("送货单已经保存!");
        });
    } catch (const LinesGone&) {
        r = SaveResult();
        r.outcome = SaveResult::Outcome::NothingToSave;
        r.message = QStringLiteral("送货产品或数量不能为空!");
        return r;
    } catch (const DbError& e) {
        if (db.belongsToEnclosing(e))
            throw;
        if (e.isUniqueClash()) {
            // Another workstation stored the number between the check and the write.
            r = SaveResult();
            r.outcome = SaveResult::Outcome::NumberTaken;
            r.message = kNumberTaken;
            try {
                r.next = AdvanceCounter(db, settings.numbering, now.date());
            } catch (const DbError&) {
            }
            return r;
        }
        r = SaveResult();
        r.outcome = SaveResult::Outcome::Failed;
        r.message = QStringLiteral("送货单保存不成功，没有写入任何资料：\n") + e.message();
    }
    return r;
}
