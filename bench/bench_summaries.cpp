// The eight delivery summaries on a firm of 200,000 notes with about 2,000,000 lines and 50,000
// return lines, unfiltered and for one customer, each read whole beside a plain GROUP BY of the
// same rows in the same run ("*_PlainGroupBy"); and the chart page drawing 120 monthly bars.
#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QSqlRecord>
#include <chrono>
#include <cstdio>

#include "data/db.h"
#include "platform/clock.h"
#include "statistics/summaries.h"
#include "statistics/summary_chart.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"

namespace {

// Returns of 5 lines each, spread over the customers and the three years; every other one names
// a note.
void addReturns(Db& db, int count) {
    const QList<Row> customers = db.rows(
        QStringLiteral("SELECT DISTINCT 客户名称 FROM shd WHERE 客户名称 IS NOT NULL ORDER BY 客户名称"));
    const QList<Row> goods =
        db.rows(QStringLiteral("SELECT 商品编号, 名称, 规格型号, 单位, 售价 FROM cp ORDER BY 编号"));
    // The notes come in number order, at most `count` of them, and are indexed by i %
    // notes.size(), so with fewer notes than returns the same notes are named again.
    const QList<Row> notes =
        db.rows(QStringLiteral("SELECT 送货单号 FROM shd ORDER BY 送货单号") + db.dialect().limit(count));
    db.transaction([&] {
        PreparedStatement header = db.prepared(
            QStringLiteral("INSERT INTO thm (单据编号, 日期, 客户名称, 状态) VALUES (?, ?, ?, ?)"));
        PreparedStatement line = db.prepared(
            QStringLiteral("INSERT INTO thd (单据编号, 送货单号, 商品编号, 名称, 规格型号, 单位, 数量, "
                           "售价, 金额) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Because 7 and 1095 share no factor, each 1095 consecutive returns fall on 1095 different
        // days back from today, so the dates cover three years evenly; i = 3 gives TH00000003,
        // dated 21 days ago, for the customer at 111 % customers.size().
        for (int i = 0; i < count; ++i) {
            const QString number = QStringLiteral("TH%1").arg(i, 8, 10, QLatin1Char('0'));
            const QDate day = Clock::today().addDays(-(i * 7 % 1095));
            // Every return gets the same status, so no filter on status can drop any of them.
            header.execInOrder({number, day,
                                customers.at(i * 37 % customers.size()).text(QStringLiteral("客户名称")),
                                QStringLiteral("已审核")});
            // Odd i names a note and even i leaves 送货单号 null, so half the returns carry a note
            // number and half do not.
            const QVariant note =
                i % 2 ? QVariant(notes.at(i % notes.size()).text(QStringLiteral("送货单号"))) : QVariant();
            // Each return takes five consecutive goods, wrapping at the end of the list: i = 2
            // uses goods 10 to 14. With quantity 2 and amount price × 2, 金额 always equals 数量 × 售价.
            // With 10,000 returns this writes the 50,000 return lines.
            for (int l = 0; l < 5; ++l) {
                const Row& g = goods.at((i * 5 + l) % goods.size());
                const double price = g.num(QStringLiteral("售价"));
                line.execInOrder({number, note, g.text(QStringLiteral("商品编号")),
                                  g.text(QStringLiteral("名称")), g.text(QStringLiteral("规格型号")),
                                  g.text(QStringLiteral("单位")), 2, price, price * 2});
            }
        }
    });
}

// Built once by firm(): the synthetic firm with seed 4203, the added returns, and the customer
// that the one-customer runs filter on.
struct SummariesFirm {
    TemporaryFirm firm;
    QString customer; // the customer with the most notes
    SummariesFirm() : firm(recordsFirmScale(), 4203) {
        addReturns(firm.db(), 10000);
        // Ties in the note count are broken by name, so the same customer is picked on every run
        // from the same seed.
        customer =
            firm.db()
                .scalar(QStringLiteral("SELECT 客户名称 FROM shd GROUP BY 客户名称 ORDER BY COUNT(*) DESC, "
                                       "客户名称") +
                        firm.db().dialect().limit(1))
                .toString();
        std::fprintf(stderr, "notes %lld, lines %lld, return lines %lld, customer %s\n",
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shd")).toLongLong(),
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toLongLong(),
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM thd")).toLongLong(),
                     qPrintable(customer));
    }
};

// The firm is made on the first call and never deleted. Each benchmark calls this before its
// timing loop, so building the firm is not measured.
SummariesFirm& firm() {
    static SummariesFirm* f = new SummariesFirm;
    return *f;
}

// Arg 1: one customer (all dates); 0: no filter at all.
statement::Filters filtersFor(int oneCustomer) {
    // Default Filters means no filter at all. The one-customer case sets only an exact customer
    // and leaves the dates empty.
    statement::Filters f;
    if (oneCustomer) {
        f.customer = firm().customer;
        f.customerExact = true;
    }
    return f;
}

// The same groups by the plainest SQL: each side grouped by its raw columns, no casts, no order.
Statement plainGroupBy(const SqlDialect& d, const summaries::ReportType& t, int oneCustomer) {
    // Builds one grouped SELECT, either for deliveries (shd joined to shdsp) or for returns (thm
    // joined to thd). The keys follow the report type's key, month and product flags.
    const auto sideOf = [&](bool deliveries) {
        const QString head = deliveries ? QStringLiteral("shd.") : QStringLiteral("thm.");
        const QString line = deliveries ? QStringLiteral("shdsp.") : QStringLiteral("thd.");
        QStringList keys;
        switch (t.key) {
        case summaries::Key::Customer:
            keys << head + QStringLiteral("客户名称");
            break;
        // Returns have no plate or salesman column here, so their rows are grouped by the return's
        // 客户名称 instead.
        case summaries::Key::Plate:
            keys << (deliveries ? QStringLiteral("shd.送货车牌") : QStringLiteral("thm.客户名称"));
            break;
        case summaries::Key::Salesman:
            keys << (deliveries ? QStringLiteral("shd.业务员") : QStringLiteral("thm.客户名称"));
            break;
        case summaries::Key::Product:
            keys << line + QStringLiteral("名称");
            break;
        case summaries::Key::None:
            break;
        }
        // The month key comes from the dialect's yearMonth, applied to shd.日期2 for deliveries and
        // to thm.日期 for returns.
        if (t.month)
            keys << d.yearMonth(deliveries ? QStringLiteral("shd.日期2") : QStringLiteral("thm.日期"));
        if (t.product)
            keys << line + QStringLiteral("名称");
        // A return's line counts against the notes'.
        const QString sign = deliveries ? QString() : QStringLiteral("-");
        // For a Customer type with no month or product, the delivery side is SELECT shd.客户名称,
        // SUM(shdsp.数量), SUM(shdsp.金额) … GROUP BY shd.客户名称. The amount sum comes last, which is
        // the column readAll adds up.
        QString sql = QStringLiteral("SELECT ") + keys.join(QStringLiteral(", ")) + QStringLiteral(", SUM(") +
                      sign + line + QStringLiteral("数量), SUM(") + sign + line + QStringLiteral("金额)");
        // The returns side has WHERE 1 = 1 so that the customer condition below can always be
        // appended with AND.
        sql += deliveries
                   ? QStringLiteral(" FROM shd INNER JOIN shdsp ON shdsp.送货单号 = shd.送货单号 WHERE "
                                    "shd.状态 <> '已作废'")
                   : QStringLiteral(" FROM thm INNER JOIN thd ON thd.单据编号 = thm.单据编号 WHERE 1 = 1");
        // Both sides use the same named parameter :kh, which is bound once in s.params.
        if (oneCustomer)
            sql += QStringLiteral(" AND ") + head + QStringLiteral("客户名称 = :kh");
        return sql + QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
    };
    // UNION ALL does not merge the two sides: a key found in both deliveries and returns yields
    // two rows, one with positive sums and one with negated sums.
    Statement s{sideOf(true) + QStringLiteral(" UNION ALL ") + sideOf(false), {}};
    if (oneCustomer)
        s.params.insert(QStringLiteral("kh"), firm().customer);
    return s;
}

// Reads every column of every row so the whole result is fetched, and sums the last column as a
// double (a null value counts as 0). *rows is reset on each call, so after the loop it holds the
// count from the last iteration.
double readAll(Db& db, const Statement& q, qint64* rows) {
    Cursor query = db.cursor(q);
    const int columns = query.columns().count();
    double sum = 0;
    *rows = 0;
    while (query.next()) {
        ++*rows;
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(query.value(c));
        sum += query.value(columns - 1).toDouble();
    }
    return sum;
}

// range(0): the report type's index; range(1): 1 for one customer.
void BM_Summary(benchmark::State& state) {
    // The arguments run from 0 to 7, so Types() must hold at least eight report types.
    const summaries::ReportType& t = summaries::Types().at(int(state.range(0)));
    Db& db = firm().firm.db();
    // The statement is built before the loop, so only running it and reading its rows are timed.
    const Statement q = summaries::Query(db.dialect(), t, filtersFor(int(state.range(1))));
    qint64 rows = 0;
    double amount = 0;
    for (auto _ : state)
        amount = readAll(db, q, &rows);
    // The label is the type's name, so the output rows for different types can be told apart.
    state.SetLabel(t.name.toStdString());
    state.counters["rows"] = double(rows);
    state.counters["amount"] = amount;
}

void BM_Summary_PlainGroupBy(benchmark::State& state) {
    const summaries::ReportType& t = summaries::Types().at(int(state.range(0)));
    Db& db = firm().firm.db();
    // The same type and customer arguments as BM_Summary, so each pair of results can be compared
    // row count against row count and amount against amount.
    const Statement q = plainGroupBy(db.dialect(), t, int(state.range(1)));
    qint64 rows = 0;
    double amount = 0;
    for (auto _ : state)
        amount = readAll(db, q, &rows);
    state.SetLabel(t.name.toStdString());
    state.counters["rows"] = double(rows);
    state.counters["amount"] = amount;
}

// Sixteen argument pairs: each of the eight types both unfiltered (0) and for one customer (1).
// Both summary benchmarks apply this list, so their results line up.
void summaryArgs(benchmark::internal::Benchmark* b) {
    for (int type = 0; type < 8; ++type)
        for (int one = 0; one < 2; ++one)
            b->Args({type, one});
}
BENCHMARK(BM_Summary)->Apply(summaryArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary_PlainGroupBy)->Apply(summaryArgs)->Unit(benchmark::kMillisecond);

// The chart page binding 120 months of bars and painting them: the pause the clerk sees on
// switching to it.
void BM_Chart120Months(benchmark::State& state) {
    // The chart is created and shown once. Showing it lets grab() paint it the way the visible
    // page would.
    SummaryChart chart;
    chart.resize(1280, 640);
    chart.show();
    QList<SummaryChart::Bar> bars;
    // The labels run from 2017-01 to 2026-12. The heights stay between 1000 and 1499: m = 14 gives
    // 518 % 500 = 18, so the height is 1018.
    for (int m = 0; m < 120; ++m)
        bars << SummaryChart::Bar{QDate(2017, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM")),
                                  1000.0 + (m * 37 % 500)};
    for (auto _ : state) {
        // Both binding the bars and painting them fall inside each timed iteration. The pixmap's
        // cacheKey is used so the grab cannot be optimized away.
        chart.setBars(QStringLiteral("送货统计报表(月份)"), bars);
        const QPixmap shot = chart.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_Chart120Months)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
