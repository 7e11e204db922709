/*
 * Fills a loaded report format for printing a delivery note and commits the printing itself.
 * FillNoteObjects writes seller settings and per-note figures into the template's objects. The
 * Bind functions attach the two datasets the formats read: xhbdbst and sdbst, taken from shd/shdsp
 * for a stored note or from cust/cust_sp for the entry page. PrepareStoredNote chains binding, the
 * customer's price flag, filling and page preparation. PrintNewNote and MarkNotePrinted each run
 * their whole change inside one db.transaction, so a failure writes nothing.
 */
#include "printing/note_printing.h"

#include <QImage>
#include <tuple>

#include "data/db.h"
#include "data/settings_record.h"
#include "delivery/line_arithmetic.h"
#include "platform/report/report_engine.h"
#include "printing/delivery_effects.h"
#include "printing/note_states.h"
#include "printing/report_formats.h"

namespace {

// Only the separator differs by path. For 网址 and "x", EntryPrint gives "网址:x", RecordsPrint gives
// "网址：x" with a full-width colon, and Preview gives "网址: x". The return after the switch also
// covers any value the switch does not name.
QString labelled(PrintPath path, const QString& label, const QString& value) {
    switch (path) {
    case PrintPath::EntryPrint:
        return label + QStringLiteral(":") + value;
    case PrintPath::RecordsPrint:
        return label + QStringLiteral("：") + value;
    case PrintPath::Preview:
        break;
    }
    return label + QStringLiteral(": ") + value;
}

// These two format names are the only ones that get the seller's English name written into ywmc.
bool isOberlin(const QString& name) {
    return name == QStringLiteral("Oberlin科技格式") || name == QStringLiteral("Oberlin科技格式(不打单价)");
}

// A column the row lacks and a null column both give nullopt, so MoneyLabel prints an empty object
// for them rather than "￥0.00".
std::optional<double> optionalNumber(const Row& row, const QString& column) {
    if (!row.has(column) || row.isNull(column))
        return std::nullopt;
    return row.num(column);
}

} // namespace

// Clearing v == 0 only fixes a negative zero. A small negative such as -0.004 still formats as
// "-0.00", which the text check then turns into "0.00".
QString MoneyLabel(std::optional<double> amount) {
    if (!amount)
        return {};
    double v = *amount;
    if (v == 0)
        v = 0; // no "-0.00"
    QString text = QString::number(v, 'f', 2);
    if (text == QStringLiteral("-0.00"))
        text = QStringLiteral("0.00");
    return QStringLiteral("￥") + text;
}

void FillNoteObjects(report::Report& r, const SettingsRecord& seller, const FillOptions& o,
                     const NoteFigures& note) {
    // Reads a seller text column by its UTF-8 name.
    const auto s = [&](const char* column) { return seller.text(QString::fromUtf8(column)); };
    const bool logo = seller.flag(QStringLiteral("是否打印标志"));
    r.setVisible(QStringLiteral("gsbz"), logo);
    r.setPrintable(QStringLiteral("gsbz"), logo);
    r.setText(QStringLiteral("kdr"), seller.flag(QStringLiteral("打印用户名")) ? o.userName : s("开单人"));
    r.setText(QStringLiteral("shr"), s("送货人"));
    r.setText(QStringLiteral("shdbz"), s("送货单备注"));
    // memo22's format changes only when 小数位数 is non-null, parses as an integer and lies in 1..8;
    // otherwise the template's own format stays. For example, 3 gives "%2.3n".
    const QVariant decimals = seller.value(QStringLiteral("小数位数"));
    bool ok = false;
    const int n = decimals.toInt(&ok);
    if (!decimals.isNull() && ok && n >= 1 && n <= 8)
        r.setDisplayFormat(QStringLiteral("memo22"), QStringLiteral("%2.%1n").arg(n));
    // Blanks the price and amount objects, including m1..m8. bcje is blanked separately below,
    // because 本次发货 carries the total.
    if (o.blankPrices) {
        for (const char* name : {"dj", "je", "zje", "dxje", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"})
            r.setText(QString::fromUtf8(name), QString());
    }
    // yyyy年mm月dd日: the year's last two digits, the month and the day.
    r.setText(QStringLiteral("yy"), note.dateText.mid(2, 2));
    // These offsets assume the fixed yyyy年mm月dd日 layout. For "2026年03月05日", mid(5,2) is "03" and
    // mid(8,2) is "05"; a shorter text yields short or empty pieces.
    r.setText(QStringLiteral("mm"), note.dateText.mid(5, 2));
    r.setText(QStringLiteral("dd"), note.dateText.mid(8, 2));
    r.setText(QStringLiteral("gsmc"), s("中文名称"));
    if (isOberlin(o.formatName))
        r.setText(QStringLiteral("ywmc"), s("英文名称"));
    r.setText(QStringLiteral("gsdz"), s("公司地址"));
    r.setText(QStringLiteral("dhcz"), QStringLiteral("电话: ") + s("公司电话"));
    r.setText(QStringLiteral("cz"), QStringLiteral("传真: ") + s("公司传真"));
    // The image is set only when 公司图标 is non-null. Whether the logo shows still follows 是否打印标志,
    // set above.
    const QVariant picture = seller.value(QStringLiteral("公司图标"));
    if (!picture.isNull())
        r.setPicture(QStringLiteral("gsbz"), QImage::fromData(picture.toByteArray()));
    r.setText(QStringLiteral("wz"), labelled(o.path, QStringLiteral("网址"), s("公司网址")));
    r.setText(QStringLiteral("yx"), labelled(o.path, QStringLiteral("邮箱"), s("公司邮箱")));
    r.setText(QStringLiteral("sj"), s("手机"));
    r.setText(QStringLiteral("lxr"), s("联系人"));
    r.setText(QStringLiteral("qq"), labelled(o.path, QStringLiteral("QQ"), s("qq")));

    r.setText(QStringLiteral("shrq"), note.dateText);
    r.setText(QStringLiteral("shdno"), note.number);
    r.setText(QStringLiteral("xje"), MoneyLabel(note.total));
    // Only the Castell format gets a barcode of the note number.
    if (o.formatName == QStringLiteral("Castell塑胶格式"))
        r.setBarcodeText(QStringLiteral("shdbc"), note.number);
    r.setText(QStringLiteral("sqje"), MoneyLabel(note.previousDebt));
    // 本次发货 is the note's total: printed, it would reveal what the blanked prices hide.
    r.setText(QStringLiteral("bcje"), o.blankPrices ? QString() : MoneyLabel(note.delivered));
    r.setText(QStringLiteral("bcsk"), MoneyLabel(note.received));
    r.setText(QStringLiteral("ljqk"), MoneyLabel(note.debtAfter));
}

// When several customers share the name, the first by psid decides. An unknown customer gives
// false, so prices are printed.
bool BlankPricesFor(Db& db, const QString& customerName) {
    const QList<Row> rows =
        db.rows(QStringLiteral("SELECT 是否打印单价 FROM cust WHERE 客户名称 = :c ORDER BY psid"),
                {{QStringLiteral("c"), customerName}});
    return !rows.isEmpty() && rows.first().boolean(QStringLiteral("是否打印单价"));
}

// With no header row this returns false before either dataset is set. figures is filled only when
// given, and delivered is read from 总金额, so 本次发货 prints the note's total.
bool BindStoredNote(Db& db, const QString& number, report::Report& report, NoteFigures* figures) {
    const QList<Row> head =
        db.rows(QStringLiteral("SELECT * FROM shd WHERE 送货单号 = :no"), {{QStringLiteral("no"), number}});
    if (head.isEmpty())
        return false;
    const QList<Row> lines = db.rows(QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :no ORDER BY spid"),
                                     {{QStringLiteral("no"), number}});
    report.setDataset(QStringLiteral("xhbdbst"), formats::DatasetFromRows(head));
    report.setDataset(QStringLiteral("sdbst"), formats::DatasetFromRows(lines));
    if (figures) {
        const Row& h = head.first();
        figures->dateText = h.text(QStringLiteral("日期"));
        figures->number = h.text(QStringLiteral("送货单号"));
        figures->customerName = h.text(QStringLiteral("客户名称"));
        figures->total = h.num(QStringLiteral("总金额"));
        figures->previousDebt = optionalNumber(h, QStringLiteral("上欠金额"));
        figures->delivered = optionalNumber(h, QStringLiteral("总金额"));
        figures->received = optionalNumber(h, QStringLiteral("本次收款"));
        figures->debtAfter = optionalNumber(h, QStringLiteral("累计欠款"));
    }
    return true;
}

// onlyWithQuantity keeps positive and negative quantities and drops zero. A null 数量 fails both
// comparisons, so it is dropped as well.
void BindWorkingList(Db& db, qint64 customerPsid, const QString& customerName, bool onlyWithQuantity,
                     report::Report& report) {
    const QList<Row> customer =
        db.rows(QStringLiteral("SELECT * FROM cust WHERE psid = :p"), {{QStringLiteral("p"), customerPsid}});
    const QList<Row> lines =
        db.rows(QStringLiteral("SELECT * FROM cust_sp WHERE 客户名称 = :c") +
                    (onlyWithQuantity ? QStringLiteral(" AND (数量 > 0 OR 数量 < 0)") : QString()) +
                    QStringLiteral(" ORDER BY id"),
                {{QStringLiteral("c"), customerName}});
    report.setDataset(QStringLiteral("xhbdbst"), formats::DatasetFromRows(customer));
    report.setDataset(QStringLiteral("sdbst"), formats::DatasetFromRows(lines));
}

// All four boxes are parsed even after one fails, so every valid figure is still set. The label
// returned is the first failure in the order 上欠金额, 本次发货, 本次收款, 累计欠款. figures->number is left as it
// was.
QString EntryFigures(const NoteInput& in, double total, NoteFigures* figures) {
    figures->dateText = in.dateText;
    figures->customerName = in.customerName;
    figures->total = total;
    const std::tuple<const QString*, std::optional<double>*, const char*> boxes[] = {
        {&in.previousDebt, &figures->previousDebt, "上欠金额"},
        {&in.delivered, &figures->delivered, "本次发货"},
        {&in.received, &figures->received, "本次收款"},
        {&in.debtAfter, &figures->debtAfter, "累计欠款"}};
    QString bad;
    for (const auto& [text, value, label] : boxes) {
        bool ok = true;
        *value = parseNumber(*text, &ok);
        if (!ok && bad.isEmpty())
            bad = QString::fromUtf8(label);
    }
    return bad;
}

// options is taken by value, so overwriting blankPrices with the note customer's flag never
// reaches the caller. pages is only assigned when the note exists.
bool PrepareStoredNote(Db& db, const SettingsRecord& seller, report::Report& report, const QString& number,
                       FillOptions options, report::PreparedReport* pages) {
    NoteFigures figures;
    if (!BindStoredNote(db, number, report, &figures))
        return false;
    options.blankPrices = BlankPricesFor(db, figures.customerName);
    FillNoteObjects(report, seller, options, figures);
    *pages = report.prepare();
    return true;
}

// Sets printing on this copy of the input, so SaveNote stores the note as printed.
SaveResult PrintNewNote(Db& db, NoteInput input, const SaveSettings& settings, const StoredNoteLayout& layOut,
                        const QDateTime& now) {
    input.printing = true;
    SaveResult r;
    try {
        // The delivery effects and layOut run only after a successful save, inside the same
        // transaction. A DbError from either one rolls the saved note back too.
        db.transaction([&] {
            r = SaveNote(db, input, settings, now);
            if (!r.ok())
                return; // refused or failed: the save wrote nothing of the note
            ApplyDeliveryEffects(db, r.storedNumber);
            if (layOut)
                layOut(r.storedNumber);
        });
    } catch (const DbError& e) {
        // An error that db.belongsToEnclosing claims is rethrown to the outer transaction. Any
        // other DbError becomes a Failed result carrying the database message. Exceptions of other
        // types propagate unchanged.
        if (db.belongsToEnclosing(e))
            throw;
        r = SaveResult();
        r.outcome = SaveResult::Outcome::Failed;
        r.message = QStringLiteral("送货单打印不成功，没有写入任何资料：\n") + e.message();
    }
    return r;
}

// "Newest" means the highest psid, limited to one row through the dialect's own syntax.
QString NewestNoteNumber(Db& db) {
    return db.scalar(QStringLiteral("SELECT 送货单号 FROM shd ORDER BY psid DESC") + db.dialect().limit(1))
        .toString();
}

bool MarkNotePrinted(Db& db, const QString& number) {
    bool changed = false;
    // changed is reset at the start of the body, so each run of the body starts from false. It
    // becomes true only after the state change has run.
    db.transaction([&] {
        changed = false;
        // Read under the lock: another workstation may have changed the note meanwhile.
        if (notes::LockNote(db, number) != notes::kUnprinted)
            return;
        // The same change as choosing 已打印 in the records: the delivery effects are applied.
        notes::ChangeNoteState(db, number, notes::kPrinted, QString());
        changed = true;
    });
    return changed;
}
