// The customer statement on a firm of 200,000 notes with about 2,000,000 lines and 20,000 return
// lines: one customer's statement for the last month, and the unfiltered statement, each as the
// window shows it (the query and the first rows in the grid, painted through grab(); the footer
// sums follow from a read in the background) beside the same rows read by plain SQL in the same run
// ("*_PlainSql"). Each query's plan is printed once, so a missing index shows.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <chrono>
#include <cstdio>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "printing/records_search.h"
#include "statistics/statement.h"
#include "statistics/tj_form.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

// Returns of 5 lines each, spread over the customers and the three years, so the statement
// combines both sides.
void addReturns(Db& db, int count) {
    const QList<Row> customers = db.rows(
        QStringLiteral("SELECT DISTINCT 客户名称 FROM shd WHERE 客户名称 IS NOT NULL ORDER BY 客户名称"));
    const QList<Row> goods =
        db.rows(QStringLiteral("SELECT 商品编号, 名称, 规格型号, 单位, 售价 FROM cp ORDER BY 编号"));
    db.transaction([&] {
        PreparedStatement header = db.prepared(
            QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 状态) VALUES (?, ?, ?, ?)"));
        PreparedStatement line =
            db.prepared(QStringLiteral("INSERT INTO thd (单据编号, 商品编号, 名称, 规格型号, 单位, 数量, "
                                       "售价, 金额) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < count; ++i) {
            const QString number = QStringLiteral("TH%1").arg(i, 8, 10, QLatin1Char('0'));
            const QDate day = Clock::today().addDays(-(i * 7 % 1095));
            header.execInOrder({number, day,
                                customers.at(i * 37 % customers.size()).text(QStringLiteral("客户名称")),
                                i % 2 ? QStringLiteral("已审核") : QStringLiteral("未审核")});
            for (int l = 0; l < 5; ++l) {
                const Row& g = goods.at((i * 5 + l) % goods.size());
                const double price = g.num(QStringLiteral("售价"));
                line.execInOrder({number, g.text(QStringLiteral("商品编号")), g.text(QStringLiteral("名称")),
                                  g.text(QStringLiteral("规格型号")), g.text(QStringLiteral("单位")), 2,
                                  price, price * 2});
            }
        }
    });
}

struct StatementFirm {
    TemporaryFirm firm;
    AppContext ctx;
    TjForm* form = nullptr;
    QString customer; // the customer with the most notes
    StatementFirm() : firm(recordsFirmScale(), 4202), ctx(firm.db(), firm.folder()) {
        ctx.settings.load(firm.db());
        ctx.session.userName = QStringLiteral("Admin");
        addReturns(firm.db(), 4000);
        customer =
            firm.db()
                .scalar(QStringLiteral("SELECT 客户名称 FROM shd GROUP BY 客户名称 ORDER BY COUNT(*) DESC, "
                                       "客户名称") +
                        firm.db().dialect().limit(1))
                .toString();
        form = new TjForm(ctx);
        form->resize(1280, 720);
        form->openStatement();
        form->show();
        std::fprintf(stderr, "notes %lld, lines %lld, return lines %lld, customer %s\n",
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong(),
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toLongLong(),
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM thd")).toLongLong(),
                     qPrintable(customer));
    }
};

StatementFirm& firm() {
    static StatementFirm* f = new StatementFirm;
    return *f;
}

// Arg 0: one customer over the last 30 days; arg 1: no filter at all.
statement::Filters filtersFor(int unfiltered) {
    statement::Filters f;
    if (unfiltered)
        return f;
    f.dateFrom = records::ShortDateText(Clock::today().addDays(-30));
    f.dateTo = records::ShortDateText(Clock::today());
    f.customer = firm().customer;
    f.customerExact = true;
    return f;
}

void setBoxes(TjForm& form, const statement::Filters& f) {
    const QSignalBlocker a(form.findChild<QLineEdit*>(QStringLiteral("fedit")));
    const QSignalBlocker b(form.findChild<QLineEdit*>(QStringLiteral("tedit")));
    const QSignalBlocker c(form.findChild<QComboBox*>(QStringLiteral("khedit")));
    form.findChild<QLineEdit*>(QStringLiteral("fedit"))->setText(f.dateFrom);
    form.findChild<QLineEdit*>(QStringLiteral("tedit"))->setText(f.dateTo);
    form.findChild<QComboBox*>(QStringLiteral("khedit"))->setEditText(f.customer);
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

// The window's query run again ("确定 &T") until its first rows are painted: the pause the clerk
// sees. The footer's sums come afterwards from a read in the background; "sums_ms" is how long
// after the query they arrive (not timed as the pause).
void BM_Statement_Window(benchmark::State& state) {
    TjForm& form = *firm().form;
    setBoxes(form, filtersFor(int(state.range(0))));
    qint64 rows = 0;
    double sumsSeconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        form.rerun(false);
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
    state.counters["amount"] = form.grid()->footerValue(QStringLiteral("金额"));
    state.counters["sums_ms"] = 1000 * sumsSeconds / double(state.iterations());
}
BENCHMARK(BM_Statement_Window)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first screen of rows of the same statement by plain SQL: what the window's pause compares
// with.
void BM_Statement_PlainFirstRows(benchmark::State& state) {
    const statement::Filters f = filtersFor(int(state.range(0)));
    Db& db = firm().ctx.db;
    const Statement q = statement::Query(db.dialect(), f);
    for (auto _ : state) {
        Cursor query = db.cursor(q);
        for (int n = 0; n < 256 && query.next(); ++n)
            benchmark::DoNotOptimize(query.value(0));
    }
}
BENCHMARK(BM_Statement_PlainFirstRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every row of the same statement read with every column, and added up.
void BM_Statement_PlainSql(benchmark::State& state) {
    const statement::Filters f = filtersFor(int(state.range(0)));
    const Statement q = statement::Query(firm().ctx.db.dialect(), f);
    printPlan(state.range(0) ? "unfiltered statement" : "one customer, one month", q);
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
            sum += query.value(QStringLiteral("金额")).toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    state.counters["amount"] = sum;
}
BENCHMARK(BM_Statement_PlainSql)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first screen of rows of the same statement by plain SQL, and the sums by plain SQL: the
// least any window showing it could do.
void BM_Statement_PlainFirstRowsAndSums(benchmark::State& state) {
    const statement::Filters f = filtersFor(int(state.range(0)));
    Db& db = firm().ctx.db;
    const Statement q = statement::Query(db.dialect(), f);
    for (auto _ : state) {
        Cursor query = db.cursor(q);
        for (int n = 0; n < 256 && query.next(); ++n)
            benchmark::DoNotOptimize(query.value(0));
        benchmark::DoNotOptimize(statement::Sums(db, f));
    }
}
BENCHMARK(BM_Statement_PlainFirstRowsAndSums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
