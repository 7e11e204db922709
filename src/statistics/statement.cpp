#include "statistics/statement.h"

#include <functional>

#include "data/settings_record.h"
#include "platform/short_date.h"
#include "printing/records_search.h"

namespace statement {
namespace {

QString q(const QString& name) {
    return SqlDialect::quoteIdentifier(name);
}

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// How each result column is taken on either side: a column of the note, of its line, of the
// return or of its line, a fixed value, or empty of a type.
enum class Kind { Text, Number, Money };
struct Source {
    const char* column;
    const char* delivery; // "shd", "shdsp" or an SQL literal
    const char* back;     // "thm", "thd", "-thd" (negated), an SQL literal, or nullptr: empty
    Kind kind;
};

// 日期2 and 单据编号 differ in name between a note and a return; the map below names the return's.
const Source kSources[] = {
    {"送货单号", "shd", "thm", Kind::Text},      {"客户名称", "shd", "thm", Kind::Text},
    {"送货车牌", "shd", nullptr, Kind::Text},    {"月份", nullptr, nullptr, Kind::Text},
    {"日期2", "shd", "thm", Kind::Text},         {"状态", "shd", "'退货'", Kind::Text},
    {"业务员", "shd", nullptr, Kind::Text},      {"id", "shdsp", "0", Kind::Number},
    {"订单号码", "shdsp", nullptr, Kind::Text},  {"商品编号", "shdsp", "thd", Kind::Text},
    {"名称", "shdsp", "thd", Kind::Text},        {"产地", "shdsp", nullptr, Kind::Text},
    {"类别", "shdsp", nullptr, Kind::Text},      {"规格型号", "shdsp", "thd", Kind::Text},
    {"单位", "shdsp", "thd", Kind::Text},        {"数量", "shdsp", "-thd", Kind::Number},
    {"售价", "shdsp", "thd", Kind::Number},      {"散数", "shdsp", nullptr, Kind::Number},
    {"散数单价", "shdsp", nullptr, Kind::Money}, {"折扣", "shdsp", nullptr, Kind::Number},
    {"税率", "shdsp", nullptr, Kind::Number},    {"含税单价", "shdsp", nullptr, Kind::Number},
    {"税额", "shdsp", nullptr, Kind::Money},     {"金额", "shdsp", "-thd", Kind::Number},
    {"备注", "shdsp", nullptr, Kind::Text},      {"其它1", "shdsp", nullptr, Kind::Text},
    {"其它2", "shdsp", nullptr, Kind::Text},     {"其它3", "shdsp", nullptr, Kind::Number},
    {"货号", "shdsp", nullptr, Kind::Text},      {"长", "shdsp", nullptr, Kind::Number},
    {"宽", "shdsp", nullptr, Kind::Number},      {"高", "shdsp", nullptr, Kind::Number},
    {"面积", "shdsp", nullptr, Kind::Number},    {"颜色", "shdsp", nullptr, Kind::Text},
};

QString returnColumn(const QString& column) {
    if (column == QStringLiteral("送货单号"))
        return QStringLiteral("单据编号");
    if (column == QStringLiteral("日期2"))
        return QStringLiteral("日期");
    return column;
}

QString empty(const SqlDialect& d, Kind kind) {
    switch (kind) {
    case Kind::Number:
        return QStringLiteral("CAST(NULL AS ") + d.doubleType() + QLatin1Char(')');
    case Kind::Money:
        return QStringLiteral("CAST(NULL AS ") + d.currency() + QLatin1Char(')');
    case Kind::Text:
        break;
    }
    return QStringLiteral("CAST(NULL AS ") + d.text(250) + QLatin1Char(')');
}

// One side's list of every result column. Both sides give every value the same type, so the
// server combines them without guessing.
QString selectList(const SqlDialect& d, bool deliveries) {
    QStringList out;
    for (const Source& s : kSources) {
        const QString column = u(s.column);
        const char* from = deliveries ? s.delivery : s.back;
        QString expr;
        if (!from) {
            expr = empty(d, s.kind);
        } else {
            const QString source = QString::fromUtf8(from);
            const bool negated = source.startsWith(QLatin1Char('-'));
            const QString table = negated ? source.mid(1) : source;
            if (table == QLatin1String("shd") || table == QLatin1String("shdsp") ||
                table == QLatin1String("thm") || table == QLatin1String("thd")) {
                const QString name = deliveries ? column : returnColumn(column);
                expr = table + QLatin1Char('.') + q(name);
                if (negated)
                    expr = QStringLiteral("-") + expr;
                // A return's price is kept to four places: as a plain number like the note's.
                if (!deliveries && s.kind == Kind::Number && column != QLatin1String("id"))
                    expr = QStringLiteral("CAST(") + expr + QStringLiteral(" AS ") + d.doubleType() +
                           QLatin1Char(')');
            } else {
                expr = table;
            }
        }
        out << expr + QStringLiteral(" AS ") + q(column);
    }
    return out.join(QStringLiteral(", "));
}

// The two sides' conditions on the date column: either end alone limits its side; the day after
// the last day as an open end, so a time of day stored on the last day still counts.
void dateLimits(const Filters& f, const QString& column, QStringList* where, Params* params) {
    const std::optional<QDate> from = ShortDate::parse(f.dateFrom);
    const std::optional<QDate> to = ShortDate::parse(f.dateTo);
    if (from) {
        *where << column + QStringLiteral(" >= :d1");
        params->insert(QStringLiteral("d1"), *from);
    }
    if (to) {
        *where << column + QStringLiteral(" < :d2");
        params->insert(QStringLiteral("d2"), to->addDays(1));
    }
}

void contains(const SqlDialect& d, const QString& value, const QString& column, const QString& param,
              QStringList* where, Params* params) {
    if (value.isEmpty())
        return;
    *where << d.forPatternsOf(value).likeNoCase(column, param);
    params->insert(param, SqlDialect::containsPattern(value));
}

// The two sides with their filters, combined without an order. select gives each side's select
// list (true: the notes' side). everyNote: a note without lines takes part (its line columns
// empty); a sum leaves it out, it adds nothing.
Statement unionOf(const SqlDialect& d, const Filters& f, const std::function<QString(bool)>& select,
                  bool everyNote) {
    const Sides sides = FilteredSides(d, f, everyNote, false);
    // Every row counts, also two equal return lines: UNION ALL, never a distinct union.
    return {QStringLiteral("SELECT ") + select(true) + sides.deliveries +
                QStringLiteral(" UNION ALL SELECT ") + select(false) + sides.returns,
            sides.params};
}

} // namespace

Sides FilteredSides(const SqlDialect& d, const Filters& f, bool everyNote, bool returnsThroughNote) {
    Sides s;
    QStringList delivered = {QStringLiteral("COALESCE(shd.\"状态\", '') <> '已作废'")};
    QStringList returned;
    dateLimits(f, QStringLiteral("shd.\"日期2\""), &delivered, &s.params);
    dateLimits(f, QStringLiteral("thm.\"日期\""), &returned, &s.params);
    if (!f.customer.isEmpty()) {
        if (f.customerExact) {
            delivered << QStringLiteral("shd.\"客户名称\" = :kh");
            returned << QStringLiteral("thm.\"客户名称\" = :kh");
            s.params.insert(QStringLiteral("kh"), f.customer);
        } else {
            contains(d, f.customer, QStringLiteral("shd.\"客户名称\""), QStringLiteral("kh"), &delivered,
                     &s.params);
            contains(d, f.customer, QStringLiteral("thm.\"客户名称\""), QStringLiteral("kh"), &returned,
                     &s.params);
        }
    }
    contains(d, f.product, QStringLiteral("shdsp.\"名称\""), QStringLiteral("hp"), &delivered, &s.params);
    contains(d, f.product, QStringLiteral("thd.\"名称\""), QStringLiteral("hp"), &returned, &s.params);
    contains(d, f.model, QStringLiteral("shdsp.\"规格型号\""), QStringLiteral("gg"), &delivered, &s.params);
    contains(d, f.model, QStringLiteral("thd.\"规格型号\""), QStringLiteral("gg"), &returned, &s.params);
    contains(d, f.plate, QStringLiteral("shd.\"送货车牌\""), QStringLiteral("cp"), &delivered, &s.params);
    contains(d, f.salesman, QStringLiteral("shd.\"业务员\""), QStringLiteral("yw"), &delivered, &s.params);
    if (returnsThroughNote && (!f.plate.isEmpty() || !f.salesman.isEmpty())) {
        // The note the return names carries the plate and the salesman; a return naming no note
        // (or one not stored) belongs to neither.
        QStringList ofNote;
        contains(d, f.plate, QStringLiteral("rn.\"送货车牌\""), QStringLiteral("cp"), &ofNote, &s.params);
        contains(d, f.salesman, QStringLiteral("rn.\"业务员\""), QStringLiteral("yw"), &ofNote, &s.params);
        returned << QStringLiteral(
                        "EXISTS (SELECT 1 FROM shd AS rn WHERE rn.\"送货单号\" = thd.\"送货单号\" AND ") +
                        ofNote.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }

    const auto where = [](const QStringList& conditions) {
        return conditions.isEmpty() ? QString()
                                    : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    };
    s.deliveries = QStringLiteral(" FROM shd ") +
                   (everyNote ? QStringLiteral("LEFT JOIN") : QStringLiteral("INNER JOIN")) +
                   QStringLiteral(" shdsp ON shdsp.\"送货单号\" = shd.\"送货单号\"") + where(delivered);
    s.returns =
        QStringLiteral(" FROM thm INNER JOIN thd ON thd.\"单据编号\" = thm.\"单据编号\"") + where(returned);
    return s;
}

const QStringList& ResultColumns() {
    static const QStringList columns = [] {
        QStringList out;
        for (const Source& s : kSources)
            out << u(s.column);
        return out;
    }();
    return columns;
}

QString InvalidDateBox(const Filters& filters) {
    if (!filters.dateFrom.trimmed().isEmpty() && !ShortDate::parse(filters.dateFrom))
        return QStringLiteral("日期 从");
    if (!filters.dateTo.trimmed().isEmpty() && !ShortDate::parse(filters.dateTo))
        return QStringLiteral("到");
    return {};
}

Statement Query(const SqlDialect& dialect, const Filters& filters) {
    Statement s = unionOf(
        dialect, filters, [&dialect](bool deliveries) { return selectList(dialect, deliveries); }, true);
    s.sql += QStringLiteral(" ORDER BY \"送货单号\", \"id\" NULLS FIRST, \"日期2\", \"客户名称\"");
    return s;
}

QHash<QString, qint64> Sums(Db& db, const Filters& filters) {
    // Each side adds up its own lines; a return's count against the notes'.
    const auto sums = [](bool deliveries) {
        const QString sign = deliveries ? QStringLiteral("shdsp.") : QStringLiteral("-thd.");
        QStringList out;
        for (const char* column : {"数量", "金额"})
            out << QStringLiteral("COALESCE(SUM(CAST(ROUND(") + sign + q(u(column)) +
                       QStringLiteral(" * 10000) AS BIGINT)), 0) AS ") + q(u(column));
        return out.join(QStringLiteral(", "));
    };
    const Statement parts = unionOf(db.dialect(), filters, sums, false);
    const Row r = db.first(QStringLiteral("SELECT SUM(\"数量\"), SUM(\"金额\") FROM (") + parts.sql +
                               QStringLiteral(") AS parts"),
                           parts.params);
    return {{QStringLiteral("数量"), r.record().value(0).toLongLong()},
            {QStringLiteral("金额"), r.record().value(1).toLongLong()}};
}

bool NamesCustomer(Db& db, const QString& name) {
    if (name.isEmpty())
        return false;
    const SqlDialect d = db.dialect();
    for (const char* table : {"cust", "shd", "thm"}) {
        const QVariant found = db.scalar(
            QStringLiteral("SELECT 1 FROM %1 WHERE \"客户名称\" = :n").arg(QString::fromLatin1(table)) +
                d.limit(1),
            {{QStringLiteral("n"), name}});
        if (found.isValid())
            return true;
    }
    return false;
}

Filters Resolved(Db& db, Filters filters) {
    filters.customerExact = NamesCustomer(db, filters.customer);
    return filters;
}

QStringList PickListValues(Db& db, PickList list) {
    switch (list) {
    case PickList::Customers:
        return records::DistinctValues(db, QStringLiteral("客户名称"));
    case PickList::Plates:
        return records::DistinctValues(db, QStringLiteral("送货车牌"));
    case PickList::Salesmen:
        return records::DistinctValues(db, QStringLiteral("业务员"));
    case PickList::Products:
    case PickList::Models:
        break;
    }
    const QString c = q(list == PickList::Products ? QStringLiteral("名称") : QStringLiteral("规格型号"));
    QStringList out;
    for (const Row& r :
         db.rows(QStringLiteral("SELECT DISTINCT ") + c + QStringLiteral(" AS v FROM shdsp WHERE ") + c +
                 QStringLiteral(" IS NOT NULL AND ") + c + QStringLiteral(" <> '' ORDER BY ") + c))
        out << r.text(QStringLiteral("v"));
    return out;
}

QStringList MatchedCustomers(Db& db, const Filters& filters) {
    const Statement rows = unionOf(
        db.dialect(), filters,
        [](bool deliveries) {
            return (deliveries ? QStringLiteral("shd") : QStringLiteral("thm")) +
                   QStringLiteral(".\"客户名称\" AS \"客户名称\"");
        },
        true);
    QStringList out;
    for (const Row& r :
         db.rows(QStringLiteral("SELECT DISTINCT \"客户名称\" FROM (") + rows.sql +
                     QStringLiteral(") AS listed WHERE \"客户名称\" IS NOT NULL ORDER BY \"客户名称\""),
                 rows.params))
        out << r.text(QStringLiteral("客户名称"));
    return out;
}

QHash<QString, QString> PrintObjects(Db& db, const SettingsRecord& seller, const Filters& filters) {
    QHash<QString, QString> out;
    out.insert(QStringLiteral("gsmc"), seller.text(QStringLiteral("中文名称")));
    out.insert(QStringLiteral("gsdz"), QStringLiteral("地址:") + seller.text(QStringLiteral("公司地址")));
    out.insert(QStringLiteral("gsdh"), QStringLiteral("电话:") + seller.text(QStringLiteral("公司电话")) +
                                           QStringLiteral("  传真:") +
                                           seller.text(QStringLiteral("公司传真")));
    // The period as it limits the rows: either end alone is a limit too.
    const QString from = filters.dateFrom.trimmed();
    const QString to = filters.dateTo.trimmed();
    QString period;
    if (!from.isEmpty() && !to.isEmpty())
        period = QStringLiteral("日期从: ") + from + QStringLiteral(" 到: ") + to;
    else if (!from.isEmpty())
        period = QStringLiteral("日期从: ") + from;
    else if (!to.isEmpty())
        period = QStringLiteral("日期到: ") + to;
    out.insert(QStringLiteral("yf"), period);

    const QStringList details = {QStringLiteral("dh"), QStringLiteral("cz"), QStringLiteral("dz")};
    if (filters.customer.isEmpty()) {
        out.insert(QStringLiteral("kfmc"), QString());
        for (const QString& o : details)
            out.insert(o, QString());
        return out;
    }
    // A typed part of a name: the customers it matched, by name.
    const QStringList names =
        filters.customerExact ? QStringList{filters.customer} : MatchedCustomers(db, filters);
    out.insert(QStringLiteral("kfmc"), names.isEmpty() ? filters.customer : names.join(QStringLiteral("、")));
    if (names.size() != 1) {
        for (const QString& o : details)
            out.insert(o, QString());
        return out;
    }
    const Row c = db.first(
        QStringLiteral("SELECT \"联系电话\", \"传真\", \"送货地址\" FROM cust WHERE \"客户名称\" = :n "
                       "ORDER BY psid") +
            db.dialect().limit(1),
        {{QStringLiteral("n"), names.first()}});
    const std::pair<const char*, const char*> fields[] = {
        {"dh", "联系电话"}, {"cz", "传真"}, {"dz", "送货地址"}};
    // A detail the customer lacks prints empty: the template's own text is only a placeholder
    // ("联系电话"), which would read as the customer's number.
    for (const auto& [object, column] : fields)
        out.insert(QString::fromLatin1(object), c.has(u(column)) ? c.text(u(column)) : QString());
    return out;
}

} // namespace statement
