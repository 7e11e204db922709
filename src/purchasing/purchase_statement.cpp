/*
 * Builds the SQL and the printout of the purchase statements for either kind described by a
 * StatementKind. fromWhere is the shared core: it joins the kind's header to its lines by the
 * number column and appends the filter's conditions. Because of that, StatementQuery and
 * StatementSums see the same rows and their parameters stay in step. The kinds are built once by
 * makeKind and kept as function statics, and helper queries fill the drop-downs. HeadingOf and
 * PrepareStatementPrint turn the filter and the fetched rows into a laid-out report.
 */
#include "purchasing/purchase_statement.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <optional>

#include "platform/data_files.h"
#include "platform/report/report_engine.h"
#include "platform/short_date.h"
#include "printing/report_formats.h"

namespace purchasing {

namespace {

// Quotes one identifier by the dialect; h and l prefix it with the table name, which itself stays
// unquoted.
QString q(const QString& name) {
    return SqlDialect::quoteIdentifier(name);
}

// header.column / lines.column, quoted.
QString h(const StatementKind& k, const QString& column) {
    return k.header + QLatin1Char('.') + q(column);
}
QString l(const StatementKind& k, const QString& column) {
    return k.lines + QLatin1Char('.') + q(column);
}

// The line columns after the article's number and name, as the grid shows them.
const QStringList& lineColumns() {
    // Shared by StatementColumns and the select list of StatementQuery, so the grid and the query
    // keep one order.
    static const QStringList c = {QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("数量"),
                                  QStringLiteral("单价"), QStringLiteral("折扣"), QStringLiteral("金额"),
                                  QStringLiteral("备注"), QStringLiteral("类别"), QStringLiteral("产地")};
    return c;
}

// FROM, the join and the conditions the filter sets; the parameters go into *params.
QString fromWhere(const SqlDialect& d, const StatementKind& k, const StatementFilter& f, Params* params) {
    // The LEFT JOIN keeps a header without lines as one row with null line columns, and WHERE
    // (1=1) lets every condition below start with AND.
    QString sql = QStringLiteral(" FROM ") + k.header + QStringLiteral(" LEFT JOIN ") + k.lines +
                  QStringLiteral(" ON ") + h(k, k.numberColumn) + QStringLiteral(" = ") +
                  l(k, k.numberColumn) + QStringLiteral(" WHERE (1=1)");
    const QString date = h(k, QStringLiteral("订单日期"));
    // Either box alone limits its side; the day after the last day as an open end, so a time of
    // day stored on the last day still counts.
    if (const std::optional<QDate> from = ShortDate::parse(f.dateFrom)) {
        sql += QStringLiteral(" AND ") + date + QStringLiteral(" >= :fd");
        params->insert(QStringLiteral("fd"), *from);
    }
    if (const std::optional<QDate> to = ShortDate::parse(f.dateTo)) {
        sql += QStringLiteral(" AND ") + date + QStringLiteral(" < :td");
        params->insert(QStringLiteral("td"), to->addDays(1));
    }
    // A typed % or _ is a character like any other.
    if (!f.supplier.isEmpty()) {
        // forPatternsOf chooses how the LIKE escapes the typed text, and containsPattern wraps it
        // for a match anywhere; the supplier is tested on the header without regard to case.
        sql +=
            QStringLiteral(" AND ") +
            d.forPatternsOf(f.supplier).likeNoCase(h(k, QStringLiteral("供应商名称")), QStringLiteral("gys"));
        params->insert(QStringLiteral("gys"), SqlDialect::containsPattern(f.supplier));
    }
    if (!f.article.isEmpty()) {
        // The article filter tests the line's 产品名称, so a matching document keeps only its matching
        // lines, and a header without lines has null there and drops out.
        sql += QStringLiteral(" AND ") +
               d.forPatternsOf(f.article).likeNoCase(l(k, QStringLiteral("产品名称")), QStringLiteral("hp"));
        params->insert(QStringLiteral("hp"), SqlDialect::containsPattern(f.article));
    }
    return sql;
}

// Every field is picked by the one flag; numberTitle copies numberColumn, and only the goods kind
// opens maximised.
StatementKind makeKind(bool goods) {
    StatementKind k;
    k.windowName = goods ? QStringLiteral("jhdzForm") : QStringLiteral("cldzForm");
    k.caption = goods ? QStringLiteral("进货对账单") : QStringLiteral("材料进货对账单");
    k.header = goods ? QStringLiteral("cim") : QStringLiteral("cginm");
    k.lines = goods ? QStringLiteral("cid") : QStringLiteral("cgind");
    k.numberColumn = goods ? QStringLiteral("单据编号") : QStringLiteral("订单号");
    k.articleColumn = goods ? QStringLiteral("商品编号") : QStringLiteral("产品编号");
    k.numberTitle = k.numberColumn;
    k.articleNumberTitle = goods ? QStringLiteral("商品编号") : QStringLiteral("物料编号");
    k.articleNameTitle = goods ? QStringLiteral("商品名称") : QStringLiteral("物料名称");
    k.articleLabel = goods ? QStringLiteral("产品名称：") : QStringLiteral("物料名称：");
    k.templateFile = goods ? QStringLiteral("jhdzd.fr3") : QStringLiteral("cldzd.fr3");
    k.dataset = goods ? QStringLiteral("jhbdst") : QStringLiteral("cljhbdst");
    k.maximised = goods;
    return k;
}

// Nulls and empty texts are excluded, and the column is aliased v so each row is read by one name
// whatever the column is.
QStringList distinctTexts(Db& db, const QString& table, const QString& column) {
    const QString c = q(column);
    QStringList out;
    for (const Row& r : db.rows(QStringLiteral("SELECT DISTINCT ") + c + QStringLiteral(" AS v FROM ") +
                                table + QStringLiteral(" WHERE ") + c + QStringLiteral(" IS NOT NULL AND ") +
                                c + QStringLiteral(" <> '' ORDER BY ") + c))
        out << r.text(QStringLiteral("v"));
    return out;
}

// Rows as a dataset, dates as days rather than a time stamp.
report::Dataset datasetOf(const QList<Row>& rows) {
    report::Dataset d = formats::DatasetFromRows(rows);
    for (QVariantList& row : d.rows)
        for (QVariant& v : row) {
            // Any date or timestamp value becomes an ISO day text, yyyy-MM-dd, so a timestamp
            // loses its time of day; null values are left as they are.
            if (v.typeId() == QMetaType::QDateTime && !v.isNull())
                v = v.toDateTime().date().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::QDate && !v.isNull())
                v = v.toDate().toString(Qt::ISODate);
        }
    return d;
}

} // namespace

// Built on the first call; every later call returns the same object.
const StatementKind& GoodsStatement() {
    static const StatementKind k = makeKind(true);
    return k;
}

const StatementKind& MaterialStatement() {
    static const StatementKind k = makeKind(false);
    return k;
}

QString InvalidDateBox(const StatementFilter& filter) {
    // The from box is checked first, so when both boxes are wrong only its caption comes back; a
    // box holding only blanks counts as empty, not wrong.
    if (!filter.dateFrom.trimmed().isEmpty() && !ShortDate::parse(filter.dateFrom))
        return QStringLiteral("日期 从：");
    if (!filter.dateTo.trimmed().isEmpty() && !ShortDate::parse(filter.dateTo))
        return QStringLiteral("到：");
    return {};
}

QStringList StatementColumns(const StatementKind& kind) {
    return QStringList{QStringLiteral("订单日期"), kind.numberColumn, QStringLiteral("供应商名称"),
                       kind.articleColumn, QStringLiteral("产品名称")} +
           lineColumns();
}

Statement StatementQuery(const SqlDialect& dialect, const StatementKind& kind,
                         const StatementFilter& filter) {
    Statement s;
    // The aliases give each column the name StatementColumns lists, so a row is read by those
    // names; 订单日期 goes through dialect.day, and the article number comes from the line under the
    // kind's articleColumn.
    QStringList select = {
        dialect.day(h(kind, QStringLiteral("订单日期"))) + QStringLiteral(" AS ") +
            q(QStringLiteral("订单日期")),
        h(kind, kind.numberColumn) + QStringLiteral(" AS ") + q(kind.numberColumn),
        h(kind, QStringLiteral("供应商名称")) + QStringLiteral(" AS ") + q(QStringLiteral("供应商名称")),
        l(kind, kind.articleColumn) + QStringLiteral(" AS ") + q(kind.articleColumn),
        l(kind, QStringLiteral("产品名称")) + QStringLiteral(" AS ") + q(QStringLiteral("产品名称"))};
    for (const QString& c : lineColumns())
        select << l(kind, c) + QStringLiteral(" AS ") + q(c);
    // Sorted by date, then by supplier with empty suppliers first, then by document, then by the
    // line's ID, so a document's lines follow in ID order.
    s.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
            fromWhere(dialect, kind, filter, &s.params) + QStringLiteral(" ORDER BY ") +
            h(kind, QStringLiteral("订单日期")) + QStringLiteral(", ") +
            h(kind, QStringLiteral("供应商名称")) + QStringLiteral(" NULLS FIRST, ") +
            h(kind, kind.numberColumn) + QStringLiteral(", ") + l(kind, QStringLiteral("ID")) +
            QStringLiteral(" NULLS FIRST");
    return s;
}

QHash<QString, qint64> StatementSums(Db& db, const StatementKind& kind, const StatementFilter& filter) {
    Params params;
    // Each 数量 and 金额 is scaled by 10000 and rounded to an integer before summing, so the totals
    // add exactly; for example, 1.23456 counts as 12346 and 2.5 as 25000. COALESCE gives 0 when no
    // row matches, and fromWhere fills this call's own params with the same conditions
    // StatementQuery uses.
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(") + l(kind, QStringLiteral("数量")) +
                        QStringLiteral(" * 10000) AS BIGINT)), 0) AS q, COALESCE(SUM(CAST(ROUND(") +
                        l(kind, QStringLiteral("金额")) + QStringLiteral(" * 10000) AS BIGINT)), 0) AS a") +
                        fromWhere(db.dialect(), kind, filter, &params);
    const Row r = db.first(sql, params);
    // The keys are the column names 数量 and 金额, and the values are still in ten-thousandths.
    return {{QStringLiteral("数量"), r.value(QStringLiteral("q")).toLongLong()},
            {QStringLiteral("金额"), r.value(QStringLiteral("a")).toLongLong()}};
}

QStringList SupplierNames(Db& db) {
    return distinctTexts(db, QStringLiteral("gys"), QStringLiteral("名称"));
}

QStringList ArticleNames(Db& db, const StatementKind& kind) {
    // Names come from the kind's own lines table, so each kind's drop-down lists only the names
    // entered on its documents.
    return distinctTexts(db, kind.lines, QStringLiteral("产品名称"));
}

StatementHeading HeadingOf(const QString& seller, const StatementFilter& filter) {
    StatementHeading heading;
    heading.seller = seller;
    heading.supplier = filter.supplier.isEmpty() ? QStringLiteral("全部") : filter.supplier;
    const QString from = filter.dateFrom.trimmed();
    const QString to = filter.dateTo.trimmed();
    // A period is printed when either date box holds text; an empty side is left blank around 到.
    if (!from.isEmpty() || !to.isEmpty())
        heading.period = from + QStringLiteral(" 到 ") + to;
    else
        heading.period = QStringLiteral("全部");
    return heading;
}

QString PrepareStatementPrint(const QString& dataFolder, const StatementKind& kind, const QList<Row>& rows,
                              const StatementHeading& heading, report::PreparedReport* pages) {
    QString error;
    // shippedFile gives the template's path in the data folder, or an empty path with its reason
    // in error, which is returned as it is.
    const QString path = DataFiles::shippedFile(dataFolder, kind.templateFile, &error);
    if (path.isEmpty())
        return error;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取模板文件：%1").arg(path);
    report::Report r;
    QString why;
    // The engine's reason follows the path in parentheses.
    if (!r.loadFromBytes(f.readAll(), &why))
        return QStringLiteral("模板文件无法读取：%1（%2）").arg(path, why);
    formats::RegisterLtu(r);
    r.setDataset(kind.dataset, datasetOf(rows));
    // Without a seller, gsmc keeps whatever the template holds.
    if (!heading.seller.isEmpty())
        r.setText(QStringLiteral("gsmc"), heading.seller);
    r.setText(QStringLiteral("gysmc"), QStringLiteral("供应商: ") + heading.supplier);
    r.setText(QStringLiteral("rqfw"), QStringLiteral("日期: ") + heading.period);
    *pages = r.prepare();
    // The title is set on the prepared pages after prepare.
    pages->title = kind.caption;
    return {};
}

} // namespace purchasing
