// The profit list on a firm of 200,000 notes with about 2,000,000 lines and 50,000 return lines
// taken from those notes: the unfiltered list as the window shows it (the query and the first
// rows painted; the footer sums follow from a read in the background), every row of it, and its
// sums, each beside the plain join of the same notes, lines, return lines and material prices in
// the same run ("*_PlainJoin"). Each query's plan is printed once, so a missing index shows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QSqlRecord>
#include <chrono>
#include <cstdio>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "statistics/lr_form.h"
#include "statistics/profit.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

// Every 40th stored line returned, five lines to a return; two returns in three audited.
void addReturns(Db& db) {
    const QList<Row> lines = db.rows(
        QStringLiteral("SELECT 送货单号, 商品编号, 名称, 售价 FROM shdsp WHERE spid % 40 = 0 ORDER BY spid"));
    db.transaction([&] {
        PreparedStatement header = db.prepared(
            QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 状态) VALUES (?, ?, '退货客户', ?)"));
        PreparedStatement line = db.prepared(QStringLiteral(
            "INSERT INTO thd (单据编号, 送货单号, 商品编号, 名称, 数量, 售价, 金额) VALUES (?, ?, "
            "?, ?, ?, ?, ?)"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString number = QStringLiteral("TH%1").arg(i / 5, 8, 10, QLatin1Char('0'));
            if (i % 5 == 0)
                header.execInOrder({number, Clock::today().addDays(-int(i % 1000)),
                                    (i / 5) % 3 ? QStringLiteral("已审核") : QString()});
            const Row& l = lines.at(i);
            const double price = l.num(QStringLiteral("售价"));
            line.execInOrder({number, l.text(QStringLiteral("送货单号")), l.text(QStringLiteral("商品编号")),
                              l.text(QStringLiteral("名称")), 1, price, price});
        }
    });
}

struct ProfitFirm {
    TemporaryFirm firm;
    AppContext ctx;
    LrForm* form = nullptr;
    ProfitFirm() : firm(recordsFirmScale(), 4203), ctx(firm.db(), firm.folder()) {
        ctx.settings.load(firm.db());
        ctx.session.userName = QStringLiteral("Admin");
        addReturns(firm.db());
        form = new LrForm(ctx);
        form->resize(1280, 720);
        form->show();
        std::fprintf(stderr, "notes %lld, lines %lld, return lines %lld\n",
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong(),
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toLongLong(),
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM thd")).toLongLong());
    }
};

ProfitFirm& firm() {
    static ProfitFirm* f = new ProfitFirm;
    return *f;
}

// The same notes, lines, return lines and material prices joined as they are, without summing the
// returns or falling back to the goods' price: the least a profit list could read.
const char* const kPlainFrom =
    " FROM shd LEFT JOIN shdsp ON shdsp.送货单号 = shd.送货单号"
    " LEFT JOIN thd ON thd.送货单号 = shdsp.送货单号 AND thd.商品编号 = shdsp.商品编号"
    " LEFT JOIN sp ON sp.商品编号 = shdsp.商品编号"
    " WHERE shd.状态 IS NOT NULL AND shd.状态 <> '已作废' AND shd.状态 <> '未打印'";

Statement plainJoin() {
    return {QStringLiteral("SELECT shd.日期2, shd.送货单号, shd.客户名称, shd.送货车牌, shd.业务员, shd.状态,"
                           " shdsp.商品编号, shdsp.名称, shdsp.数量, thd.数量 AS 退货数量, shdsp.售价,"
                           " shdsp.折扣, sp.进价, (shdsp.数量 - COALESCE(thd.数量, 0)) * (shdsp.售价 *"
                           " COALESCE(shdsp.折扣 / 100, 1) - sp.进价) AS 利润") +
                QString::fromUtf8(kPlainFrom) +
                QStringLiteral(" ORDER BY shd.送货单号, shdsp.spid, shd.客户名称"),
            {}};
}

void printPlan(const char* what, const Statement& q) {
    static QStringList printed;
    if (printed.contains(QString::fromUtf8(what)) || !firm().ctx.db.isSqlite())
        return;
    printed << QString::fromUtf8(what);
    Cursor query = firm().ctx.db.cursor({QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.params});
    std::fprintf(stderr, "plan of %s:\n", what);
    while (query.next())
        std::fprintf(stderr, "  %s\n", qPrintable(query.value(3).toString()));
}

// Every row of a statement read with every column, 利润 added up.
void readAll(benchmark::State& state, const Statement& q) {
    qint64 rows = 0;
    double sum = 0;
    for (auto _ : state) {
        Cursor query = firm().ctx.db.cursor(q);
        rows = 0;
        sum = 0;
        const int columns = query.columns().count();
        while (query.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(query.value(c));
            sum += query.value(QStringLiteral("利润")).toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    state.counters["profit"] = sum;
}

// "确定 &T" until the first rows are painted: the pause the clerk sees. "sums_ms" is how long
// after the query the footer's sums arrive (not timed as the pause).
void BM_Profit_Window(benchmark::State& state) {
    LrForm& form = *firm().form;
    qint64 rows = 0;
    double sumsSeconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        form.runQuery();
        const QPixmap shot = form.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        rows = form.grid()->rowCount();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        while (form.grid()->footerWaiting())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        sumsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["rows_shown"] = double(rows);
    state.counters["profit"] = form.grid()->footerValue(QStringLiteral("利润"));
    state.counters["sums_ms"] = 1000 * sumsSeconds / double(state.iterations());
}
BENCHMARK(BM_Profit_Window)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first screen of rows of the plain join: what the window's pause compares with.
void BM_Profit_FirstRows_PlainJoin(benchmark::State& state) {
    const Statement q = plainJoin();
    for (auto _ : state) {
        Cursor query = firm().ctx.db.cursor(q);
        for (int n = 0; n < 256 && query.next(); ++n)
            benchmark::DoNotOptimize(query.value(0));
    }
}
BENCHMARK(BM_Profit_FirstRows_PlainJoin)->Unit(benchmark::kMillisecond);

// Every row of the unfiltered list.
void BM_Profit_AllRows(benchmark::State& state) {
    const Statement q = profit::Query(firm().ctx.db.dialect(), profit::Filters());
    printPlan("profit list", q);
    readAll(state, q);
}
BENCHMARK(BM_Profit_AllRows)->Unit(benchmark::kMillisecond);

void BM_Profit_AllRows_PlainJoin(benchmark::State& state) {
    const Statement q = plainJoin();
    printPlan("plain join", q);
    readAll(state, q);
}
BENCHMARK(BM_Profit_AllRows_PlainJoin)->Unit(benchmark::kMillisecond);

// The footer's sums of the unfiltered list.
void BM_Profit_Sums(benchmark::State& state) {
    QHash<QString, qint64> sums;
    for (auto _ : state)
        benchmark::DoNotOptimize(sums = profit::Sums(firm().ctx.db, profit::Filters()));
    state.counters["profit"] = double(sums.value(QStringLiteral("利润"))) / 10000;
}
BENCHMARK(BM_Profit_Sums)->Unit(benchmark::kMillisecond);

void BM_Profit_Sums_PlainJoin(benchmark::State& state) {
    const QString sql = QStringLiteral("SELECT SUM(shdsp.数量), SUM(thd.数量), SUM((shdsp.数量 - "
                                       "COALESCE(thd.数量, 0)) * (shdsp.售价 * COALESCE(shdsp.折扣 / 100, "
                                       "1) - sp.进价))") +
                        QString::fromUtf8(kPlainFrom);
    for (auto _ : state)
        benchmark::DoNotOptimize(firm().ctx.db.first(sql));
}
BENCHMARK(BM_Profit_Sums_PlainJoin)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
