#include "printing/note_states.h"

#include <QHash>

#include "data/db.h"
#include "data/numeric.h"
#include "delivery/amount_in_capitals.h"
#include "printing/delivery_effects.h"

namespace notes {

namespace {

const QString kRefusalUnprinted = QStringLiteral("管理权限才能将送货单改为未打印状态,!");
const QString kRefusalPrinted = QStringLiteral("管理权限才能将送货单改为已打印状态,!");
const QString kRefusalPaid = QStringLiteral("管理或财务权限才能将送货单改为已收款状态,!");
const QString kRefusalVoid = QStringLiteral("管理权限才能将送货单改为已作废状态,!");

Params byNumber(const QString& number) {
    return {{QStringLiteral("no"), number}};
}

} // namespace

QString StateOf(Db& db, const QString& number) {
    return db.scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :no"), byNumber(number))
        .toString();
}

bool EffectsApplied(const QString& state) {
    return state == kPrinted || state == kSigned || state == kPaid || state == kPosted || state == kSentOut;
}

QColor StateColor(const QString& state) {
    static const QHash<QString, QColor> colours = {
        {kUnprinted, QColor(0xFD, 0xD0, 0xD9)}, {kPrinted, QColor(0xA6, 0xCA, 0xF0)},
        {kSigned, QColor(0xD2, 0x82, 0xD2)},    {kPaid, QColor(0xFB, 0xD9, 0x51)},
        {kPosted, QColor(0xC0, 0xDC, 0xC0)},    {kVoid, QColor(0x80, 0x80, 0x80)},
        {kSentOut, QColor(0x4B, 0x98, 0x98)}};
    return colours.value(state);
}

double DebtContribution(const QString& state, double total, double received) {
    if (state == kPaid || state == kVoid)
        return 0;
    return total - received;
}

void MoveCustomerDebt(Db& db, const QString& customerName, double delta) {
    if (delta == 0)
        return;
    // Read, add and round here, so that sums of money never collect binary leftovers.
    const auto moved = [delta](const Row& r, const QString& column) {
        return RoundTo(static_cast<long double>(r.num(column)) + delta, 4);
    };
    db.transaction([&] {
        const Params byName{{QStringLiteral("c"), customerName}};
        for (const Row& c :
             db.rows(QStringLiteral("SELECT psid, 上欠金额 FROM cust WHERE 客户名称 = :c"), byName))
            db.exec(QStringLiteral("UPDATE cust SET 上欠金额 = :d WHERE psid = :p"),
                    {{QStringLiteral("d"), moved(c, QStringLiteral("上欠金额"))},
                     {QStringLiteral("p"), c.value(QStringLiteral("psid"))}});
        const QList<Row> latest = db.rows(
            QStringLiteral("SELECT 送货单号, 累计欠款 FROM shd WHERE 客户名称 = :c ORDER BY 送货单号 DESC") +
                db.dialect().limit(1),
            byName);
        if (!latest.isEmpty())
            db.exec(QStringLiteral("UPDATE shd SET 累计欠款 = :d WHERE 送货单号 = :no"),
                    {{QStringLiteral("d"), moved(latest.first(), QStringLiteral("累计欠款"))},
                     {QStringLiteral("no"), latest.first().value(QStringLiteral("送货单号"))}});
    });
}

StateChangeResult ChangeNoteState(Db& db, const QString& number, const QString& newState,
                                  const QString& userName, const QDateTime& now) {
    StateChangeResult r;
    db.transaction([&] {
        const QList<Row> rows =
            db.rows(QStringLiteral("SELECT 状态, 客户名称, 总金额, 本次收款 FROM shd WHERE 送货单号 = :no"),
                    byNumber(number));
        if (rows.isEmpty())
            return;
        r.found = true;
        const Row& note = rows.first();
        const QString old = note.text(QStringLiteral("状态"));
        r.previousState = old;
        const QString customer = note.text(QStringLiteral("客户名称"));
        const double total = note.num(QStringLiteral("总金额"));
        const double received = note.num(QStringLiteral("本次收款"));

        // Stock and the other delivery effects follow the state.
        const bool wasApplied = EffectsApplied(old);
        const bool nowApplied = EffectsApplied(newState);
        if (!wasApplied && nowApplied) {
            ApplyDeliveryEffects(db, number, EffectDirection::Apply);
            r.effectsApplied = true;
        } else if (wasApplied && !nowApplied) {
            ApplyDeliveryEffects(db, number, EffectDirection::Reverse);
            r.effectsReversed = true;
        }

        // The receipt of a paid note: booked when it becomes paid, removed when it stops being so.
        if (newState == kPaid && old != kPaid) {
            db.exec(
                QStringLiteral("INSERT INTO sk (日期, 客户名称, 收款金额, 备注) VALUES (:d, :c, :t, :no)"),
                {{QStringLiteral("d"), now.date()},
                 {QStringLiteral("c"), customer},
                 {QStringLiteral("t"), total},
                 {QStringLiteral("no"), number}});
            r.receiptBooked = true;
        } else if (old == kPaid && newState != kPaid) {
            // The receipt table has no key of its own: the row is found by its hidden row key.
            const QString rowKey = db.dialect().rowId();
            const Params receipt{{QStringLiteral("c"), customer}, {QStringLiteral("no"), number}};
            const QList<Row> booked =
                db.rows(QStringLiteral("SELECT ") + rowKey +
                            QStringLiteral(" AS k FROM sk WHERE 客户名称 = :c AND 备注 = :no") +
                            db.dialect().limit(1),
                        receipt);
            if (!booked.isEmpty()) {
                db.exec(QStringLiteral("DELETE FROM sk WHERE ") + rowKey + QStringLiteral(" = :k"),
                        {{QStringLiteral("k"), booked.first().value(QStringLiteral("k"))}});
                r.receiptRemoved = true;
            }
        }

        db.exec(QStringLiteral("UPDATE shd SET 状态 = :s WHERE 送货单号 = :no"),
                {{QStringLiteral("s"), newState}, {QStringLiteral("no"), number}});
        if (newState == kSigned)
            db.exec(QStringLiteral("UPDATE shd SET 签回人员 = :u, 签回时间 = :t WHERE 送货单号 = :no"),
                    {{QStringLiteral("u"), userName},
                     {QStringLiteral("t"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                     {QStringLiteral("no"), number}});

        r.debtMoved = RoundTo(static_cast<long double>(DebtContribution(newState, total, received)) -
                                  DebtContribution(old, total, received),
                              4);
        MoveCustomerDebt(db, customer, r.debtMoved);
        // A paid note owes nothing any more.
        if (newState == kPaid && old != kPaid)
            db.exec(QStringLiteral("UPDATE shd SET 累计欠款 = 0 WHERE 送货单号 = :no"), byNumber(number));
    });
    return r;
}

QString RefusalFor(const QString& right, const QString& newState) {
    const bool admin = right == QStringLiteral("管理");
    if (newState == kUnprinted)
        return admin ? QString() : kRefusalUnprinted;
    if (newState == kPrinted)
        return admin ? QString() : kRefusalPrinted;
    if (newState == kPaid)
        return admin || right == QStringLiteral("财务") ? QString() : kRefusalPaid;
    if (newState == kVoid)
        return admin ? QString() : kRefusalVoid;
    return {};
}

DeleteOutcome DeleteNote(Db& db, const QString& number) {
    DeleteOutcome outcome = DeleteOutcome::Missing;
    db.transaction([&] {
        const QList<Row> rows =
            db.rows(QStringLiteral("SELECT 状态, 客户名称, 总金额, 本次收款 FROM shd WHERE 送货单号 = :no"),
                    byNumber(number));
        if (rows.isEmpty())
            return;
        const Row& note = rows.first();
        const QString state = note.text(QStringLiteral("状态"));
        if (state != kUnprinted) {
            outcome = DeleteOutcome::NotUnprinted;
            return;
        }
        db.exec(QStringLiteral("DELETE FROM shdsp WHERE 送货单号 = :no"), byNumber(number));
        db.exec(QStringLiteral("DELETE FROM shd WHERE 送货单号 = :no"), byNumber(number));
        MoveCustomerDebt(db, note.text(QStringLiteral("客户名称")),
                         -DebtContribution(state, note.num(QStringLiteral("总金额")),
                                           note.num(QStringLiteral("本次收款"))));
        outcome = DeleteOutcome::Deleted;
    });
    return outcome;
}

double RecomputeNoteTotal(Db& db, const QString& number) {
    double total = 0;
    db.transaction([&] {
        const QList<Row> rows = db.rows(
            QStringLiteral("SELECT 状态, 客户名称, 总金额, 本次收款, 上欠金额 FROM shd WHERE 送货单号 = :no"),
            byNumber(number));
        if (rows.isEmpty())
            return;
        const Row& note = rows.first();
        Money sum;
        for (const Row& line :
             db.rows(QStringLiteral("SELECT 金额 FROM shdsp WHERE 送货单号 = :no"), byNumber(number)))
            sum += Money::fromDouble(line.num(QStringLiteral("金额")));
        total = RoundTo(static_cast<long double>(sum.toDouble()), 2);
        const QString state = note.text(QStringLiteral("状态"));
        const double received = note.num(QStringLiteral("本次收款"));
        const double delta = DebtContribution(state, total, received) -
                             DebtContribution(state, note.num(QStringLiteral("总金额")), received);
        MoveCustomerDebt(db, note.text(QStringLiteral("客户名称")), delta);
        const double after =
            RoundTo(static_cast<long double>(note.num(QStringLiteral("上欠金额"))) + total - received, 4);
        db.exec(
            QStringLiteral("UPDATE shd SET 总金额 = :t, 累计欠款 = :a, 大写金额 = :c WHERE 送货单号 = :no"),
            {{QStringLiteral("t"), total},
             {QStringLiteral("a"), after},
             {QStringLiteral("c"), SignedAmountInCapitals(sum.toDouble())},
             {QStringLiteral("no"), number}});
    });
    return total;
}

} // namespace notes
