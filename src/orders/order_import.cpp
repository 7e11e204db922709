/*
 * Reads an order's lines from a workbook on a worker thread, then inserts them into xdd in one
 * transaction. prepareLines reads and checks the rows, reporting progress and watching for a
 * cancel through a ReadState of atomics shared with the caller's thread. ImportOrderLines runs it
 * on a QThread and polls every 20 ms to forward progress. It then writes each prepared line under
 * the order number and recomputes xdm.订单金额. Any error or cancel before the commit leaves the
 * order's lines unchanged.
 */
#include "orders/order_import.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <memory>

#include "data/numeric.h"
#include "data/schema.h"
#include "masterdata/goods_choice.h"
#include "purchasing/purchase_documents.h"

namespace {

// Column headings looked up in the sheet.
const QString kQuantity = QStringLiteral("订单数量");
const QString kPrice = QStringLiteral("单价");
const QString kDate = QStringLiteral("送货日期");

// The optional text columns, named alike in the sheet and in xdd.
const QStringList& textColumns() {
    static const QStringList columns = {QStringLiteral("产品编号"), QStringLiteral("产品名称"),
                                        QStringLiteral("规格"), QStringLiteral("单位"),
                                        QStringLiteral("备注")};
    return columns;
}

// What the reading thread hands back: the lines ready to insert, how many rows were skipped, and
// either an error text or the cancel flag. Once an error is set, lines is empty.
struct Prepared {
    QList<ChosenColumns> lines;
    int skipped = 0;
    QString error;
    bool cancelled = false;
};

// Shared by both threads. The reader writes done and total, and either thread may set cancel; the
// atomics let them be read without a lock.
struct ReadState {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
};

// A number cell: empty is none (*ok true), a number is read ("1,234.5" too), anything else *ok false.
std::optional<double> numberCell(const QString& text, bool* ok) {
    QString t = text.trimmed();
    // "1,234.5" becomes "1234.5". parseNumber decides everything else, including that empty means
    // no value.
    t.remove(QLatin1Char(','));
    return parseNumber(t, ok);
}

// Runs on the reading thread: reads the worksheet and turns its rows into order lines.
Prepared prepareLines(const QString& path, const Sheets::Limits& limits, ReadState& state) {
    Prepared out;
    // Returning false once cancel is set asks readSheet to stop.
    const Sheets::ReadProgress onRead = [&state](qint64 done, qint64 total) {
        state.done.store(done, std::memory_order_relaxed);
        state.total.store(total, std::memory_order_relaxed);
        return !state.cancel.load(std::memory_order_relaxed);
    };
    const QString fileName = QFileInfo(path).completeBaseName();
    Sheets::ReadResult read = Sheets::readSheet(path, fileName, limits, onRead);
    // When the file name is not a valid sheet name, a second read tries the shortened name. This
    // happens only if the first read failed without a cancel and the workbook has a sheet of that
    // name, ignoring case.
    const QString shortened = Sheets::validSheetName(fileName);
    if (!read.ok && !read.cancelled && shortened != fileName &&
        read.sheetNames.contains(shortened, Qt::CaseInsensitive))
        read = Sheets::readSheet(path, shortened, limits, onRead);
    // Checking state.cancel too catches a cancel that arrives after readSheet has already
    // returned.
    if (read.cancelled || state.cancel.load()) {
        out.cancelled = true;
        return out;
    }
    if (!read.ok) {
        out.error = read.error;
        return out;
    }
    const Sheets::Table& table = read.table;
    const int quantityAt = table.columnIndex(kQuantity);
    // Only 订单数量 is required; the other lookups may give -1 and are then skipped.
    if (quantityAt < 0) {
        out.error = QStringLiteral("工作表“%1”缺少列：%2").arg(table.sheetName, kQuantity);
        return out;
    }
    const int priceAt = table.columnIndex(kPrice);
    const int dateAt = table.columnIndex(kDate);
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        // Looks at the cancel flag once every 1024 rows rather than on every row.
        if (r % 1024 == 0 && state.cancel.load()) {
            out.cancelled = true;
            return out;
        }
        const QStringList& cells = table.rows.at(r);
        // The message names the record from 1, the column, what is wrong and the cell's text.
        // Clearing the lines means a failure never returns a partial set.
        const auto fail = [&](const QString& column, const QString& what) {
            out.error = QStringLiteral("第%1条记录的“%2”%3：%4")
                            .arg(r + 1)
                            .arg(column, what, cells.value(table.columnIndex(column)));
            out.lines.clear();
        };
        bool ok = true;
        const std::optional<double> quantity = numberCell(cells.at(quantityAt), &ok);
        if (!ok) {
            fail(kQuantity, QStringLiteral("不是数字"));
            return out;
        }
        // An empty, zero or negative quantity ("", "0", "-2") skips the row and only counts it.
        if (!quantity || *quantity <= 0) {
            ++out.skipped;
            continue;
        }
        ChosenColumns line;
        for (const QString& c : textColumns()) {
            const int at = table.columnIndex(c);
            if (at < 0)
                continue;
            const QString& text = cells.at(at);
            const int limit = schema::textColumnLength(QStringLiteral("xdd"), c);
            // A limit of 0 or less means no check. Length is counted in characters via
            // schema::characterCount.
            if (limit > 0 && schema::characterCount(text) > limit) {
                fail(c, QStringLiteral("超过%1个字符").arg(limit));
                return out;
            }
            line.append({c, text});
        }
        if (dateAt >= 0) {
            // Only the first 10 characters are parsed, so a trailing time part is ignored. An
            // empty cell is written as a null date rather than left out.
            const std::optional<QDate> date = purchasing::ParseDocumentDate(cells.at(dateAt).left(10), &ok);
            if (!ok) {
                fail(kDate, QStringLiteral("不是日期"));
                return out;
            }
            line.append({kDate, date ? QVariant(*date) : QVariant(QMetaType(QMetaType::QDate))});
        }
        line.append({QStringLiteral("数量"), *quantity});
        if (priceAt >= 0) {
            const std::optional<double> price = numberCell(cells.at(priceAt), &ok);
            if (!ok) {
                fail(kPrice, QStringLiteral("不是数字"));
                return out;
            }
            if (price) {
                line.append({kPrice, *price});
                // A price with no discount sets 金额; an empty price cell writes neither 单价 nor 金额.
                line.append({QStringLiteral("金额"), purchasing::LineAmount(*quantity, *price, QVariant())});
            }
        }
        out.lines.append(line);
    }
    return out;
}

// Thrown from inside the transaction so that a cancel during writing rolls everything back.
struct Cancelled {};

constexpr int kReadPollMs = 20;

} // namespace

ImportResult ImportOrderLines(Db& db, const QString& path, const QString& orderNumber,
                              const ImportProgress& progress, const Sheets::Limits& limits) {
    ImportResult result;
    result.fileName = QFileInfo(path).fileName();
    // An early cancel from progress returns before the thread is even created.
    if (progress && !progress(ImportStage::Reading, 0, 0)) {
        result.cancelled = true;
        return result;
    }
    ReadState state;
    Prepared prepared;
    {
        // A thread of Qt's own: the reader of .xls files runs a process, which wants one.
        std::unique_ptr<QThread> reader(QThread::create([&] {
            try {
                prepared = prepareLines(path, limits, state);
            } catch (const std::bad_alloc&) {
                prepared = Prepared();
                prepared.error = QStringLiteral("内存不足，无法读入文件");
            }
        }));
        reader->start();
        // Its destructor sets cancel and joins the thread, so the reader is finished before state
        // and prepared go out of scope, even when progress throws.
        struct StopReader {
            ReadState& state;
            QThread& thread;
            ~StopReader() {
                state.cancel.store(true);
                thread.wait();
            }
        } stop{state, *reader};
        // wait returns true once the thread has finished; each 20 ms timeout forwards progress.
        // Once progress says no, cancel is set and progress is not asked again.
        while (!reader->wait(QDeadlineTimer(kReadPollMs))) {
            if (progress && !state.cancel.load() &&
                !progress(ImportStage::Reading, state.done.load(), state.total.load()))
                state.cancel.store(true);
        }
        // A cancel from the callback counts even if the reader had already finished every row.
        if (state.cancel.load())
            prepared.cancelled = true;
    }
    if (prepared.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (!prepared.error.isEmpty()) {
        result.detail = prepared.error;
        return result;
    }
    const qsizetype total = prepared.lines.size();
    // Stays -1 when the failure happens before the loop starts.
    qsizetype at = -1;
    try {
        db.transaction([&] {
            for (at = 0; at < total; ++at) {
                ChosenColumns line = prepared.lines.at(at);
                line.prepend({QStringLiteral("订单号"), orderNumber});
                InsertChosenColumns(db, QStringLiteral("xdd"), line, QStringLiteral("ID"));
                if (progress && !progress(ImportStage::Writing, at + 1, total))
                    throw Cancelled{};
            }
            // The total is the rounded sum of all the order's lines, including those that were
            // there before the import.
            db.exec(
                QStringLiteral(
                    "UPDATE xdm SET 订单金额 = (SELECT %1 FROM xdd WHERE 订单号 = :no) WHERE 订单号 = :no")
                    .arg(db.dialect().roundMoney(QStringLiteral("SUM(金额)"), 4)),
                {{QStringLiteral("no"), orderNumber}});
        });
    } catch (const Cancelled&) {
        result.cancelled = true;
        return result;
    } catch (const DbError& e) {
        result.databaseFailed = true;
        // Inside the loop's range the error names record at+1. Otherwise (at is -1, or equals
        // total during the xdm update or the commit) the bare message is shown.
        result.detail = at < 0 || at >= total
                            ? e.message()
                            : QStringLiteral("第%1条记录无法写入：%2").arg(at + 1).arg(e.message());
        return result;
    }
    result.added = int(total);
    result.skipped = prepared.skipped;
    result.ok = true;
    return result;
}
