// The records page on a firm of 200,000 notes with about 2,000,000 lines: its first showing
// (pick lists, the 200 newest), opening its list again, a typed search text, a filter change and
// "全部", each beside the same rows read by plain SQL in the same run ("*_PlainSql"). The page's
// cost is the widget's own: the models, the footer sums, the row colours and the painting of
// what the window shows (through grab()). Each query's plan is printed once, so a missing index
// shows.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <cstdio>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "platform/datagrid.h"
#include "printing/records_page.h"
#include "printing/records_search.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

struct RecordsFirm {
    TemporaryFirm firm;
    AppContext ctx;
    RecordsPage* page = nullptr;
    RecordsFirm() : firm(recordsFirmScale(), 4202), ctx(firm.db(), firm.folder()) {
        ctx.settings.load(firm.db());
        ctx.session.userName = QStringLiteral("Admin");
        page = new RecordsPage(ctx);
        page->resize(1280, 720);
        page->show();
        std::fprintf(stderr, "notes %lld, lines %lld\n",
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong(),
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toLongLong());
    }
};

RecordsFirm& firm() {
    static RecordsFirm* f = new RecordsFirm;
    return *f;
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

// Reads every row of the statement and every column, as the grid would.
qint64 plainRead(const Statement& q) {
    Cursor query = firm().ctx.db.cursor(q);
    qint64 rows = 0;
    double sum = 0;
    const int columns = query.columns().count();
    while (query.next()) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(query.value(c));
        sum += query.value(QStringLiteral("总金额")).toDouble();
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

// The page's list as the user sees it: the rows in their colours, the current note's lines and
// the sums, painted.
qint64 pageShows(RecordsPage& page) {
    DataGrid* grid = page.notesGrid();
    benchmark::DoNotOptimize(grid->footerValue(QStringLiteral("总金额")));
    const QPixmap shot = page.grab();
    benchmark::DoNotOptimize(shot.cacheKey());
    return grid->rowCount();
}

records::SearchFilters lastMonth() {
    records::SearchFilters f;
    f.dateFrom = records::ShortDateText(Clock::today().addDays(-30));
    f.dateTo = records::ShortDateText(Clock::today());
    return f;
}

void setSearchBoxes(RecordsPage& page, const records::SearchFilters& f) {
    page.findChild<QLineEdit*>(QStringLiteral("rqedit"))->setText(f.dateFrom);
    page.findChild<QLineEdit*>(QStringLiteral("TqEdit"))->setText(f.dateTo);
    page.findChild<QLineEdit*>(QStringLiteral("ztedit"))->setText(f.state);
    page.findChild<QLineEdit*>(QStringLiteral("locedit"))->setText(f.text);
}

// The first showing of the page: a page made afresh, shown (start-up range, pick lists, the newest
// notes) and painted.
void BM_FirstShow_Page(benchmark::State& state) {
    RecordsFirm& f = firm();
    qint64 rows = 0;
    for (auto _ : state) {
        auto* page = new RecordsPage(f.ctx);
        page->resize(1280, 720);
        page->show();
        rows = pageShows(*page);
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FirstShow_Page)->Unit(benchmark::kMillisecond);

// The same by plain SQL: the pick lists' statements and the newest notes.
void BM_FirstShow_PlainSql(benchmark::State& state) {
    Db& db = firm().ctx.db;
    const Statement q = records::NewestQuery(db.dialect());
    qint64 rows = 0;
    for (auto _ : state) {
        for (const char* column : {"客户名称", "状态", "业务员", "收款方式", "签回人员"})
            benchmark::DoNotOptimize(records::DistinctValues(db, QString::fromUtf8(column)).size());
        rows = plainRead(q);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FirstShow_PlainSql)->Unit(benchmark::kMillisecond);

void BM_OpenNewest_Page(benchmark::State& state) {
    RecordsPage& page = *firm().page;
    qint64 rows = 0;
    for (auto _ : state) {
        page.showNewest();
        rows = pageShows(page);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OpenNewest_Page)->Unit(benchmark::kMillisecond);

void BM_OpenNewest_PlainSql(benchmark::State& state) {
    const Statement q = records::NewestQuery(firm().ctx.db.dialect());
    printPlan("newest", q);
    qint64 rows = 0;
    for (auto _ : state)
        rows = plainRead(q);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OpenNewest_PlainSql)->Unit(benchmark::kMillisecond);

// Arg 0: within the start-up range of 30 days; arg 1: both dates emptied (every note).
records::SearchFilters typedSearch(int everyDate) {
    records::SearchFilters f = everyDate ? records::SearchFilters() : lastMonth();
    f.text = QStringLiteral("明辉");
    return f;
}

void BM_TypedSearch_Page(benchmark::State& state) {
    RecordsPage& page = *firm().page;
    const records::SearchFilters f = typedSearch(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        records::SearchFilters before = f;
        before.text.clear();
        setSearchBoxes(page, before);
        state.ResumeTiming();
        page.findChild<QLineEdit*>(QStringLiteral("locedit"))->setText(f.text); // the measured keystroke
        rows = pageShows(page);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TypedSearch_Page)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TypedSearch_PlainSql(benchmark::State& state) {
    const Statement q = records::SearchQuery(firm().ctx.db.dialect(), typedSearch(int(state.range(0))));
    printPlan(state.range(0) ? "typed search, every date" : "typed search, 30 days", q);
    qint64 rows = 0;
    for (auto _ : state)
        rows = plainRead(q);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TypedSearch_PlainSql)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FilterChange_Page(benchmark::State& state) {
    RecordsPage& page = *firm().page;
    records::SearchFilters f = lastMonth();
    setSearchBoxes(page, f);
    auto* zt = page.findChild<QLineEdit*>(QStringLiteral("ztedit"));
    qint64 rows = 0;
    bool flip = false;
    for (auto _ : state) {
        // Alternating states, so each change lists other rows.
        zt->setText(flip ? QStringLiteral("未打印") : QStringLiteral("已签回"));
        flip = !flip;
        rows = pageShows(page);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FilterChange_Page)->Unit(benchmark::kMillisecond);

void BM_FilterChange_PlainSql(benchmark::State& state) {
    records::SearchFilters a = lastMonth();
    a.state = QStringLiteral("未打印");
    records::SearchFilters b = a;
    b.state = QStringLiteral("已签回");
    const Statement qa = records::SearchQuery(firm().ctx.db.dialect(), a);
    const Statement qb = records::SearchQuery(firm().ctx.db.dialect(), b);
    printPlan("state filter, 30 days", qa);
    qint64 rows = 0;
    bool flip = false;
    for (auto _ : state) {
        rows = plainRead(flip ? qa : qb);
        flip = !flip;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FilterChange_PlainSql)->Unit(benchmark::kMillisecond);

// "全部": every note, the sums of all of them.
void BM_ShowAll_Page(benchmark::State& state) {
    RecordsPage& page = *firm().page;
    qint64 rows = 0;
    for (auto _ : state) {
        page.showAll();
        rows = pageShows(page);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ShowAll_Page)->Unit(benchmark::kMillisecond);

void BM_ShowAll_PlainSql(benchmark::State& state) {
    const Statement q = records::AllQuery();
    printPlan("every note", q);
    qint64 rows = 0;
    for (auto _ : state)
        rows = plainRead(q);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ShowAll_PlainSql)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
