// Customer orders: with 50,000 orders of 500,000 lines, the order chooser of the delivery entry
// lists a customer's open orders, and the order window's search follows the typing, without a
// visible pause. Each is measured as the user meets it (query, first screen of rows, painted)
// and set beside a plain select of the same rows in the same run ("vs_read").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

#include "data/app_context.h"
#include "data/db.h"
#include "data/open_database.h"
#include "delivery/delivery_entry.h"
#include "delivery/working_list_model.h"
#include "orders/order_chooser.h"
#include "orders/xsdd_form.h"
#include "orders/xzsp_form.h"
#include "platform/datagrid.h"
#include "support/bench_main.h"

namespace {

// 50,000 orders of 10 lines each give the 500,000 lines the benchmarks run on.
constexpr int kOrders = 50000;
constexpr int kLinesPerOrder = 10;
constexpr int kCustomers = 500;

struct Firm {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
};

// Pads to six digits, e.g. 49999 gives "049999", the text the number search types.
QString number(int n) {
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Pads the customer index to three digits, e.g. 7 gives "客户007商行" and 123 gives "客户123商行".
QString customer(int c) {
    return QStringLiteral("客户%1商行").arg(c, 3, 10, QLatin1Char('0'));
}

// Orders of 500 customers; seven in ten are delivered in full, the others in part.
void fillOrders(Db& db) {
    // Every insert runs in one transaction through two statements prepared once and reused for
    // each order and line.
    db.transaction([&] {
        PreparedStatement header = db.prepared(QStringLiteral(
            "INSERT INTO xdm (订单号, 订单日期, 送货日期, 客户编号, 客户名称, 业务员, 付款方式, 状态)"
            " VALUES (?, ?, ?, ?, ?, '张三', '现金', '')"));
        PreparedStatement line = db.prepared(QStringLiteral(
            "INSERT INTO xdd (订单号, 产品编号, 产品名称, 规格, 单位, 数量, 单价, 金额, 送货数量, 剩余数量)"
            " VALUES (?, ?, ?, '标准', '个', ?, 5, ?, ?, ?)"));
        const QDate first(2023, 1, 1);
        for (int o = 1; o <= kOrders; ++o) {
            // 37 and 500 share no factor, so every 500 consecutive orders reach each customer
            // once: each customer gets 100 of the 50,000 orders.
            const int c = (o * 37) % kCustomers;
            // Order dates cycle over 1,000 days from the first day; delivery is always seven days
            // after the order.
            const QDate day = first.addDays(o % 1000);
            header.execInOrder({number(o), day, day.addDays(7), QStringLiteral("K%1").arg(c), customer(c)});
            const bool delivered = o % 10 < 7;
            for (int l = 0; l < kLinesPerOrder; ++l) {
                // Goods indexes stay in 0 to 1999 and are padded to five digits, e.g. 42 gives
                // "P00042".
                const int goods = (o * 7 + l * 13) % 2000;
                const double qty = 10 + l;
                const double sent = delivered ? qty : (l % 2 ? qty : qty / 2);
                line.execInOrder({number(o), QStringLiteral("P%1").arg(goods, 5, 10, QLatin1Char('0')),
                                  QStringLiteral("产品%1").arg(goods), qty, qty * 5, sent, qty - sent});
            }
        }
    });
}

Firm& firm() {
    // Built on the first call and never deleted, so every benchmark in the process reads the same
    // filled database; a failed open stops the program.
    static Firm* f = [] {
        auto* firm = new Firm;
        OpenDatabaseResult r =
            openDatabase(firm->dir.filePath(QStringLiteral("trfp.db")), QStringLiteral("bench"));
        if (!r.db)
            qFatal("%s", qPrintable(r.error));
        firm->db = std::move(r.db);
        fillOrders(*firm->db);
        return firm;
    }();
    return *f;
}

// The customer whose 100 orders the chooser and the customer read use.
const QString kCustomer = customer(123);

// A delivery entry whose working list is set to kCustomer with id 1; the other overrides return
// fixed values or do nothing, so the chooser sees only this customer.
class BenchEntry : public DeliveryEntry {
public:
    explicit BenchEntry(Db& db) : list(db) { list.setCustomer(kCustomer, 1); }
    bool setCurrentCustomer(qint64) override { return true; }
    qint64 currentPsid() const override { return 1; }
    QString currentCustomerName() const override { return kCustomer; }
    // The method is const but must hand out a pointer the caller can change, hence the cast.
    WorkingListModel* workingList() const override { return const_cast<WorkingListModel*>(&list); }
    int currentLine() const override { return -1; }
    void setCurrentLine(int, const QString&) override {}
    bool writeBackWorkingList() override { return true; }
    void refreshTotals() override {}
    double gridTotal() override { return 0; }
    NoteInput gatherNoteInput(bool) override { return {}; }
    bool applySaveResult(const SaveResult&, bool) override { return true; }
    void setPrintHandler(std::function<void()>) override {}
    void onNoteSaved(QObject*, std::function<void(const QString&)>) override {}
    WorkingListModel list;
};

// Runs fn once untimed to warm caches, then returns the mean time of the next times runs (five by
// default).
template <typename Fn> double seconds(Fn fn, int times = 5) {
    fn();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times;
}

// Reads every row through a cursor and adds up the first column's text length, so no row is left
// unread.
qint64 readAll(Db& db, const QString& sql, const Params& params = {}) {
    Cursor q = db.cursor({sql, params});
    qint64 n = 0;
    while (q.next())
        n += q.value(0).toString().size();
    return n;
}

// Plain selects of the rows shown: the customer's orders; every order.
double customerReadSeconds() {
    // A function-local static: measured once on first use, then reused by every benchmark that
    // compares with it.
    static const double s = seconds([] {
        benchmark::DoNotOptimize(
            readAll(*firm().db, QStringLiteral("SELECT * FROM xdm WHERE 客户名称 = :kh ORDER BY 订单号"),
                    {{QStringLiteral("kh"), kCustomer}}));
    });
    return s;
}

double ordersReadSeconds() {
    static const double s = seconds([] {
        benchmark::DoNotOptimize(
            readAll(*firm().db, QStringLiteral("SELECT * FROM xdm ORDER BY 订单号 DESC")));
    });
    return s;
}

void BM_ReadCustomerOrders(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readAll(*firm().db, QStringLiteral("SELECT * FROM xdm WHERE 客户名称 = :kh ORDER BY 订单号"),
                    {{QStringLiteral("kh"), kCustomer}}));
    // The counter shows the reference time from seconds(), not this loop's own time, which the
    // framework reports.
    state.counters["ms"] = customerReadSeconds() * 1000.0;
}
BENCHMARK(BM_ReadCustomerOrders)->Unit(benchmark::kMillisecond);

void BM_ReadAllOrders(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readAll(*firm().db, QStringLiteral("SELECT * FROM xdm ORDER BY 订单号 DESC")));
    state.counters["ms"] = ordersReadSeconds() * 1000.0;
}
BENCHMARK(BM_ReadAllOrders)->Unit(benchmark::kMillisecond);

// Opening the chooser for the customer: the open orders, the first one's lines, painted.
void BM_ChooserOpen(benchmark::State& state) {
    Firm& f = firm();
    BenchEntry entry(*f.db);
    XzspForm form(*f.db, entry);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Showing the chooser and handling events is the timed span; hiding afterwards makes each
        // iteration show it again.
        form.show();
        QApplication::processEvents();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        form.hide();
    }
    const double s = total / double(state.iterations());
    state.counters["ms"] = s * 1000.0;
    state.counters["vs_read"] = s / customerReadSeconds();
    // Reports the rows the chooser lists and skips when its line list is empty.
    state.counters["orders"] = form.orders()->rowCount();
    if (form.lines()->rowCount() == 0)
        state.SkipWithError("the chooser shows no lines");
}
BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMillisecond);

const char* const kTypings[] = {
    "客户123",  // a customer: a hundred matches
    "049999",   // a number: one match
    "无此订单", // nothing: every order looked at
};

// The order window's search as one types, each keystroke's list painted.
void BM_OrderSearch(benchmark::State& state) {
    // The benchmark's range argument, 0 to 2, picks the typing.
    const QString text = QString::fromUtf8(kTypings[state.range(0)]);
    Firm& f = firm();
    AppContext ctx(*f.db, f.dir.path());
    XsddForm form(ctx, {});
    form.show();
    form.toggleBrowse();
    QApplication::processEvents();
    // Finds the search box by its object name "lcd".
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("lcd"));
    QStringList keys;
    for (int i = 1; i <= text.size(); ++i)
        keys << text.left(i);
    double total = 0;
    for (auto _ : state) {
        // Emptying the box and handling events happen before the clock starts, so each pass types
        // from an empty box.
        edit->clear();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        for (const QString& k : keys) {
            edit->setText(k);
            QApplication::processEvents();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Time per keystroke: e.g. "049999" is six keystrokes, so a pass's time is divided by six.
    const double perKey = total / double(state.iterations()) / keys.size();
    state.counters["ms_per_key"] = perKey * 1000.0;
    // Compared with a plain read of every order.
    state.counters["vs_read"] = perKey / ordersReadSeconds();
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_OrderSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
