// The purchase statement and the stock alerts on a firm of 100,000 raw materials and 500,000
// goods purchase lines (50,000 purchases of 10 lines, 20 suppliers, three years): the statement
// for one supplier and the last month and the unfiltered one, and each alert list, as the window
// shows them beside the same rows read by plain SQL in the same run ("*_PlainFirstRows"): the
// window's time is its query until the first rows are in its grid's model (the grid fetches the
// rest as it scrolls); painting them (grab(), "paint_ms") and the statement's footer sums, read
// by one aggregate statement in the background ("sums_ms"), are reported beside it. Each query's
// plan is printed once, so a missing index shows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QSqlQueryModel>
#include <chrono>
#include <cstdio>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "printing/records_search.h"
#include "purchasing/jhdz_form.h"
#include "purchasing/kcbj_form.h"
#include "purchasing/purchase_statement.h"
#include "purchasing/stock_alerts.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

using namespace purchasing;

namespace {

constexpr int kPurchases = 50000;
constexpr int kLinesPerPurchase = 10;
constexpr int kSuppliers = 20;

FirmScale purchaseScale() {
    FirmScale s;
    s.customers = 200;
    s.products = 500;
    s.materials = 100000;
    s.notes = 200;
    return s;
}

QString supplierName(int i) {
    return QStringLiteral("供应商%1五金").arg(i, 2, 10, QLatin1Char('0'));
}

void addPurchases(Db& db) {
    const QList<Row> goods =
        db.rows(QStringLiteral("SELECT 商品编号, 名称, 规格型号, 单位, 进价 FROM cp ORDER BY 编号"));
    db.transaction([&] {
        PreparedStatement header = db.prepared(
            QStringLiteral("INSERT INTO cim (单据编号, 状态, 订单日期, 供应商名称) VALUES (?, ?, ?, ?)"));
        PreparedStatement line = db.prepared(QStringLiteral(
            "INSERT INTO cid (单据编号, 商品编号, 产品名称, 规格, 单位, 数量, 单价, 金额) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kPurchases; ++i) {
            const QString number = QStringLiteral("CG%1").arg(i, 8, 10, QLatin1Char('0'));
            const QDateTime day(Clock::today().addDays(-(i * 7 % 1095)), QTime(9 + i % 8, 0));
            header.execInOrder({number, i % 3 ? QStringLiteral("已审核") : QStringLiteral("未审核"), day,
                                supplierName(i * 7 % kSuppliers)});
            for (int l = 0; l < kLinesPerPurchase; ++l) {
                const Row& g = goods.at((i * kLinesPerPurchase + l) % goods.size());
                const double price = g.num(QStringLiteral("进价"));
                line.execInOrder({number, g.text(QStringLiteral("商品编号")), g.text(QStringLiteral("名称")),
                                  g.text(QStringLiteral("规格型号")), g.text(QStringLiteral("单位")), 3,
                                  price, price * 3});
            }
        }
        // Every other material with an upper limit its stock may pass.
        db.exec(QStringLiteral("UPDATE sp SET 库存上限 = 9000 WHERE 编号 % 2 = 0"));
    });
}

struct PurchaseFirm {
    TemporaryFirm firm;
    AppContext ctx;
    JhdzForm* statement = nullptr;
    KcbjForm* alerts = nullptr;
    PurchaseFirm() : firm(purchaseScale(), 7301), ctx(firm.db(), firm.folder()) {
        ctx.settings.load(firm.db());
        ctx.session.userName = QStringLiteral("Admin");
        addPurchases(firm.db());
        statement = new JhdzForm(ctx, GoodsStatement());
        statement->setWindowState(Qt::WindowNoState);
        statement->resize(1280, 720);
        statement->show();
        alerts = new KcbjForm(ctx);
        alerts->resize(1280, 720);
        alerts->show();
        std::fprintf(
            stderr, "materials %lld, purchase lines %lld, below %lld, above %lld\n",
            firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sp")).toLongLong(),
            firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM cid")).toLongLong(),
            firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sp WHERE 库存 < 库存下限")).toLongLong(),
            firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sp WHERE 库存 > 库存上限")).toLongLong());
    }
};

PurchaseFirm& firm() {
    static PurchaseFirm* f = new PurchaseFirm;
    return *f;
}

// Arg 0: one supplier over the last 30 days; arg 1: no filter at all.
StatementFilter filterFor(int unfiltered) {
    if (unfiltered)
        return {};
    return {records::ShortDateText(Clock::today().addDays(-30)),
            records::ShortDateText(Clock::today()),
            supplierName(7),
            {}};
}

void setBoxes(JhdzForm& form, const StatementFilter& f) {
    form.findChild<QLineEdit*>(QStringLiteral("fedit"))->setText(f.dateFrom);
    form.findChild<QLineEdit*>(QStringLiteral("tedit"))->setText(f.dateTo);
    form.findChild<QLineEdit*>(QStringLiteral("gyedit"))->setText(f.supplier);
}

void printPlan(const char* what, const Statement& q) {
    static QStringList printed;
    if (printed.contains(QString::fromUtf8(what)))
        return;
    printed << QString::fromUtf8(what);
    Cursor query = firm().ctx.db.cursor({QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.params});
    std::fprintf(stderr, "plan of %s:\n", what);
    while (query.next())
        std::fprintf(stderr, "  %s\n", qPrintable(query.value(3).toString()));
}

// The first screen of rows by plain SQL.
void readFirstRows(const Statement& q) {
    Cursor query = firm().ctx.db.cursor(q);
    for (int n = 0; n < 256 && query.next(); ++n)
        benchmark::DoNotOptimize(query.value(0));
}

// 确定 &T until the first rows are in the grid's model. "sums_ms" is how long after the query
// the footer's sums arrive.
void BM_PurchaseStatement_Window(benchmark::State& state) {
    JhdzForm& form = *firm().statement;
    setBoxes(form, filterFor(int(state.range(0))));
    qint64 rows = 0;
    double sumsSeconds = 0;
    double paintSeconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        form.run();
        rows = form.grid()->rowCount();
        const auto queried = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(queried - started).count());
        const QPixmap shot = form.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - queried).count();
        while (form.grid()->footerWaiting())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        sumsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["rows_shown"] = double(rows);
    state.counters["amount"] = form.grid()->footerValue(QStringLiteral("金额"));
    state.counters["sums_ms"] = 1000 * sumsSeconds / double(state.iterations());
    state.counters["paint_ms"] = 1000 * paintSeconds / double(state.iterations());
}
BENCHMARK(BM_PurchaseStatement_Window)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PurchaseStatement_PlainFirstRows(benchmark::State& state) {
    const Statement q =
        StatementQuery(firm().ctx.db.dialect(), GoodsStatement(), filterFor(int(state.range(0))));
    printPlan(state.range(0) ? "unfiltered statement" : "one supplier, one month", q);
    for (auto _ : state)
        readFirstRows(q);
}
BENCHMARK(BM_PurchaseStatement_PlainFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same statement into a bare list model (its first rows, no grid): what the window adds to
// the plain select is the grid's reaction to the new rows.
void BM_PurchaseStatement_PlainModel(benchmark::State& state) {
    const Statement q =
        StatementQuery(firm().ctx.db.dialect(), GoodsStatement(), filterFor(int(state.range(0))));
    QSqlQueryModel model;
    for (auto _ : state) {
        firm().ctx.db.fill(model, q);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_PurchaseStatement_PlainModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The footer's one aggregate statement alone.
void BM_PurchaseStatement_Sums(benchmark::State& state) {
    const StatementFilter f = filterFor(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StatementSums(firm().ctx.db, GoodsStatement(), f));
}
BENCHMARK(BM_PurchaseStatement_Sums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: below the lower limit; arg 1: above the upper limit.
void BM_StockAlerts_Window(benchmark::State& state) {
    KcbjForm& form = *firm().alerts;
    const AlertList list = state.range(0) ? AlertList::AboveUpper : AlertList::BelowLower;
    qint64 rows = 0;
    double paintSeconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        form.showList(list);
        rows = form.grid()->rowCount();
        const auto queried = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(queried - started).count());
        const QPixmap shot = form.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - queried).count();
    }
    state.counters["rows_shown"] = double(rows);
    state.counters["paint_ms"] = 1000 * paintSeconds / double(state.iterations());
}
BENCHMARK(BM_StockAlerts_Window)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StockAlerts_PlainFirstRows(benchmark::State& state) {
    const Statement q = AlertQuery(state.range(0) ? AlertList::AboveUpper : AlertList::BelowLower);
    printPlan(state.range(0) ? "above the upper limit" : "below the lower limit", q);
    for (auto _ : state)
        readFirstRows(q);
}
BENCHMARK(BM_StockAlerts_PlainFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
