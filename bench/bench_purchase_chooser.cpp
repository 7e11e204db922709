// The purchased-goods chooser of the delivery entry lists the purchases that still have
// something to deliver, and searches them as one types. With 50,000 purchases of 500,000 lines
// the list must open and follow the typing without a visible pause. Each opening and each
// keystroke is measured as the user meets it (query, first screen of rows, lines of the current
// purchase, paint) and set beside a reference read in the same run: every purchase header read
// once ("vs_read").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

#include "data/db.h"
#include "data/open_database.h"
#include "delivery/delivery_entry.h"
#include "delivery/working_list_model.h"
#include "platform/datagrid.h"
#include "purchasing/purchased_goods_chooser.h"
#include "purchasing/xzrk_form.h"
#include "support/bench_main.h"

namespace {

constexpr int kPurchases = 50000;
constexpr int kLinesPerPurchase = 10;

struct Firm {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
};

QString number(int n) {
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Purchases from 200 suppliers; three in ten are delivered in full, the others in part.
void fillPurchases(Db& db) {
    static const char* const kPlaces[] = {"佛山", "广州", "东莞", "深圳", "中山", "江门", "惠州", "肇庆"};
    static const char* const kTrades[] = {"五金", "塑料", "纸品", "电子", "灯饰", "陶瓷", "家具", "布料"};
    db.transaction([&] {
        PreparedStatement header = db.prepared(
            QStringLiteral("INSERT INTO cim (单据编号, 订单日期, 供应商编号, 供应商名称, 采购员, 状态)"
                           " VALUES (?, ?, ?, ?, '张三', '已审核')"));
        PreparedStatement line = db.prepared(QStringLiteral(
            "INSERT INTO cid (单据编号, 商品编号, 产品名称, 规格, 单位, 数量, 单价, 金额, 送货数量, 剩余数量)"
            " VALUES (?, ?, ?, '标准', '个', ?, 5, ?, ?, ?)"));
        const QDate first(2023, 1, 1);
        for (int p = 1; p <= kPurchases; ++p) {
            const int s = (p * 37) % 200;
            const QString supplier = QString::fromUtf8(kPlaces[s % 8]) +
                                     QString::fromUtf8(kTrades[(s / 8) % 8]) + QStringLiteral("厂%1").arg(s);
            header.execInOrder({number(p), first.addDays(p % 1000),
                                QStringLiteral("G%1").arg(s, 3, 10, QLatin1Char('0')), supplier});
            const bool delivered = p % 10 < 3;
            for (int l = 0; l < kLinesPerPurchase; ++l) {
                const int goods = (p * 7 + l * 13) % 2000;
                const double qty = 10 + l;
                const double sent = delivered ? qty : (l % 2 ? qty : qty / 2);
                line.execInOrder({number(p), QStringLiteral("P%1").arg(goods, 5, 10, QLatin1Char('0')),
                                  QStringLiteral("产品%1").arg(goods), qty, qty * 5, sent, qty - sent});
            }
        }
    });
}

Firm& firm() {
    static Firm* f = [] {
        auto* firm = new Firm;
        OpenDatabaseResult r =
            openDatabase(firm->dir.filePath(QStringLiteral("trfp.db")), QStringLiteral("bench"));
        if (!r.db)
            qFatal("%s", qPrintable(r.error));
        firm->db = std::move(r.db);
        fillPurchases(*firm->db);
        return firm;
    }();
    return *f;
}

// The entry page as the chooser sees it; the benchmarks never confirm.
class BenchEntry : public DeliveryEntry {
public:
    explicit BenchEntry(Db& db) : list(db) {}
    bool setCurrentCustomer(qint64) override { return true; }
    qint64 currentPsid() const override { return 0; }
    QString currentCustomerName() const override { return {}; }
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

// What the user types, one keystroke after the other.
const char* const kTypings[] = {
    "佛山五金",   // a supplier: many matches
    "049999",     // a number far down: one match
    "无此供应商", // nothing: every purchase looked at
};

QStringList keystrokes(const QString& text) {
    QStringList out;
    for (int i = 1; i <= text.size(); ++i)
        out << text.left(i);
    return out;
}

// Reference: every purchase header read once, forward only.
qint64 readHeaders(Db& db) {
    Cursor q = db.cursor({QStringLiteral("SELECT * FROM cim ORDER BY 单据编号"), {}});
    qint64 n = 0;
    while (q.next())
        n += q.value(1).toString().size();
    return n;
}

double g_readSeconds = 0;

double readSeconds() {
    if (g_readSeconds <= 0) {
        Db& db = *firm().db;
        readHeaders(db);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i)
            benchmark::DoNotOptimize(readHeaders(db));
        g_readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 5;
    }
    return g_readSeconds;
}

void BM_ReadHeaders(benchmark::State& state) {
    Db& db = *firm().db;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readHeaders(db));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_readSeconds = total / double(state.iterations());
    state.counters["ms"] = g_readSeconds * 1000.0;
    state.counters["purchases"] = kPurchases;
}
BENCHMARK(BM_ReadHeaders)->Unit(benchmark::kMillisecond);

// Opening the chooser: the list of purchases with something left, the first one's lines, painted.
void BM_ChooserOpen(benchmark::State& state) {
    Firm& f = firm();
    BenchEntry entry(*f.db);
    XzrkForm form(*f.db, entry);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        form.show();
        QApplication::processEvents();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        form.hide();
    }
    const double seconds = total / double(state.iterations());
    state.counters["ms"] = seconds * 1000.0;
    state.counters["vs_read"] = seconds / readSeconds();
    state.counters["rows_read"] = form.purchases()->rowCount();
    if (form.lines()->rowCount() == 0)
        state.SkipWithError("the chooser shows no lines");
}
BENCHMARK(BM_ChooserOpen)->Unit(benchmark::kMillisecond);

// A search as one types, each keystroke's list and lines painted.
void BM_ChooserSearch(benchmark::State& state) {
    const QString text = QString::fromUtf8(kTypings[state.range(0)]);
    Firm& f = firm();
    BenchEntry entry(*f.db);
    XzrkForm form(*f.db, entry);
    form.show();
    QApplication::processEvents();
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("ledit"));
    const QStringList keys = keystrokes(text);
    double total = 0;
    for (auto _ : state) {
        edit->clear();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        for (const QString& k : keys) {
            edit->setText(k);
            QApplication::processEvents();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perKey = total / double(state.iterations()) / keys.size();
    state.counters["ms_per_key"] = perKey * 1000.0;
    state.counters["vs_read"] = perKey / readSeconds();
    state.counters["rows_read"] = form.purchases()->rowCount();
    state.SetLabel(text.toStdString());
}
BENCHMARK(BM_ChooserSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
