#pragma once

#include <QList>
#include <QString>

#include "data/db.h"

namespace report {
struct PreparedReport;
} // namespace report

// Printing returns: a return through the report format "退货单" (category 其它) stored with the
// formats, the return statement through the template file thdzd.fr3 of the data folder.
namespace returns {

inline const QString kReturnFormat = QStringLiteral("退货单");
inline const QString kStatementFile = QStringLiteral("thdzd.fr3");

// Lays a stored return out on the format "退货单": its header as the dataset thmdbt, its lines
// as thddbt, the seller's name in gsmc. Returns an empty text, or what to tell the user (no such
// format, an empty or unreadable one, no such return).
QString PrepareReturnNote(Db& db, const QString& number, const QString& seller,
                          report::PreparedReport* pages);

// What the statement's printout says above its rows.
struct StatementHeading {
    QString seller;   // gsmc
    QString customer; // khmc: "客户:" and the customer filter
    QString period;   // rqfw: "日期:" and the dates
};
// Lays the statement's rows out on thdzd.fr3 of the data folder (put there when missing) as the
// dataset thbdst, with the title, the rows and their totals. Returns an empty text, or the
// message naming the file that is missing or does not read.
QString PrepareReturnStatement(const QString& dataFolder, const QList<Row>& rows,
                               const StatementHeading& heading, report::PreparedReport* pages);

} // namespace returns
