#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/db.h"

namespace report {
struct PreparedReport;
} // namespace report

// The purchase statements: the lines of the goods purchases (cim/cid) or of the material
// receipts (cginm/cgind) over a period, for one supplier and one article, one row per line (a
// document without lines as one row with empty line columns), documents of every state. The two
// are one statement over different tables; what differs is a StatementKind.
namespace purchasing {

struct StatementKind {
    QString windowName;    // jhdzForm / cldzForm
    QString caption;       // 进货对账单 / 材料进货对账单
    QString header;        // cim / cginm
    QString lines;         // cid / cgind
    QString numberColumn;  // 单据编号 / 订单号: the document's number, on header and lines
    QString articleColumn; // 商品编号 / 产品编号: the article's number on a line
    QString numberTitle;   // the grid's titles of the two
    QString articleNumberTitle;
    QString articleNameTitle; // 商品名称 / 物料名称
    QString articleLabel;     // 产品名称： / 物料名称：
    QString templateFile;     // jhdzd.fr3 / cldzd.fr3 in the data folder
    QString dataset;          // jhbdst / cljhbdst: the rows as the template reads them
    bool maximised = false;   // the goods statement opens maximised, the material one centred
};
const StatementKind& GoodsStatement();
const StatementKind& MaterialStatement();

// The title of both statements' exports.
inline const QString kStatementTitle = QStringLiteral("进货对账表");

// What the filter boxes hold; each applies only when it holds text.
struct StatementFilter {
    QString dateFrom; // fedit: from that day on
    QString dateTo;   // tedit: up to and including that day
    QString supplier; // gyedit: 供应商名称 contains
    QString article;  // hpedit: 产品名称 of the line contains
};

// The caption of a date box whose text is not a date ("日期 从：", "到："), else empty.
QString InvalidDateBox(const StatementFilter& filter);

// The statement's columns, in the grid's order: 订单日期, the number, 供应商名称, the article's
// number, 产品名称, 规格, 单位, 数量, 单价, 折扣, 金额, 备注, 类别, 产地.
QStringList StatementColumns(const StatementKind& kind);

// The rows, by date, supplier and number, a document's lines in the order they were entered.
// The date shows as the day. Check InvalidDateBox first: a box that is no date is left out here.
Statement StatementQuery(const SqlDialect& dialect, const StatementKind& kind, const StatementFilter& filter);

// The sums of 数量 and 金额 over the rows of StatementQuery, in ten-thousandths, by one aggregate
// statement (the footer without reading the rows).
QHash<QString, qint64> StatementSums(Db& db, const StatementKind& kind, const StatementFilter& filter);

// The drop-downs: the suppliers' names (gys) and the article names of the kind's lines; distinct,
// non-empty, sorted.
QStringList SupplierNames(Db& db);
QStringList ArticleNames(Db& db, const StatementKind& kind);

// What the printout says above its rows.
struct StatementHeading {
    QString seller;   // gsmc
    QString supplier; // gysmc: "供应商: " and the supplier filter
    QString period;   // rqfw: "日期: " and the dates
};
StatementHeading HeadingOf(const QString& seller, const StatementFilter& filter);

// Lays the rows out on the kind's template file of the data folder (put there when missing) as
// its dataset, with title, rows and totals. Returns an empty text, or the message naming the
// file that is missing or does not read.
QString PrepareStatementPrint(const QString& dataFolder, const StatementKind& kind, const QList<Row>& rows,
                              const StatementHeading& heading, report::PreparedReport* pages);

} // namespace purchasing
