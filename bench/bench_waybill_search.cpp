// The waybill records page on 100,000 printed waybills (TRFP_BENCH_WAYBILLS changes it): a search
// text typed key by key, each keystroke until the page has painted its list, beside a plain
// select of the same rows read whole by SQL in the same run ("*_PlainSql"), and beside the first
// screen of those rows read by plain SQL ("*_PlainFirstScreen").
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPixmap>
#include <QRandomGenerator>
#include <cstdio>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/datagrid.h"
#include "support/bench_main.h"
#include "support/synthetic_firm.h"
#include "waybills/waybill_records.h"
#include "waybills/waybill_records_page.h"

namespace {

int waybillCount() {
    const int n = qEnvironmentVariableIntValue("TRFP_BENCH_WAYBILLS");
    return n > 0 ? n : 100000;
}

FirmScale smallFirm() {
    FirmScale s;
    s.customers = 200;
    s.products = 50;
    s.materials = 10;
    s.notes = 100;
    return s;
}

QString digits(QRandomGenerator& r, int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + int(r.bounded(10)));
    return s;
}

// Waybills as a firm prints them: a few senders, many receivers across the country, mobile
// numbers, now and then a remark; one in three paid by the sender, one in three by the receiver.
void addWaybills(Db& db, int count) {
    static const char* const cities[] = {"广州", "深圳", "东莞", "佛山", "上海",
                                         "北京", "杭州", "成都", "武汉", "长沙"};
    static const char* const couriers[] = {"顺丰", "中通", "圆通", "申通", "韵达", "EMS"};
    QRandomGenerator r(2126);
    db.transaction([&] {
        PreparedStatement insert = db.prepared(QStringLiteral(
            "INSERT INTO kdjl (打印日期, 快递公司, 寄件公司, 寄件人, 寄件地址, 寄件电话, 收件公司, 收件人, "
            "收件地址,"
            " 收件区号, 收件电话, 备注, 寄方付, 收方付) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate start(2024, 1, 1);
        for (int i = 0; i < count; ++i) {
            const QString city = QString::fromUtf8(cities[r.bounded(10)]);
            const int pays = int(r.bounded(3));
            insert.execInOrder(
                {QVariant(start.addDays(i * 1000 / count).startOfDay()),
                 QString::fromUtf8(couriers[r.bounded(6)]), QStringLiteral("深圳市某某电子有限公司"),
                 QStringLiteral("王小姐"), QStringLiteral("深圳市宝安区工业路%1号").arg(r.bounded(99)),
                 QStringLiteral("0755-2%1").arg(digits(r, 7)),
                 QStringLiteral("%1%2贸易有限公司").arg(city).arg(r.bounded(5000)),
                 QStringLiteral("客户%1").arg(r.bounded(3000)),
                 QStringLiteral("%1市某区某路%2号").arg(city).arg(r.bounded(999)),
                 QStringLiteral("0%1").arg(digits(r, 3)), QStringLiteral("1%1").arg(digits(r, 10)),
                 r.bounded(10) == 0 ? QVariant(QStringLiteral("易碎，轻放")) : QVariant(QString()), pays == 0,
                 pays == 1});
        }
    });
}

struct WaybillFirm {
    TemporaryFirm firm;
    AppContext ctx;
    WaybillRecordsPage* page = nullptr;
    WaybillFirm() : firm(smallFirm(), 2126), ctx(firm.db(), firm.folder()) {
        ctx.settings.load(firm.db());
        ctx.session.userName = QStringLiteral("Admin");
        addWaybills(firm.db(), waybillCount());
        page = new WaybillRecordsPage(ctx);
        page->resize(1280, 720);
        page->show();
        page->showNewest();
        std::fprintf(stderr, "waybills %lld\n",
                     firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM kdjl")).toLongLong());
    }
};

WaybillFirm& firm() {
    static WaybillFirm* f = new WaybillFirm;
    return *f;
}

qint64 plainRead(const Statement& q) {
    Cursor query = firm().ctx.db.cursor(q);
    qint64 rows = 0;
    const int columns = query.columns().count();
    while (query.next()) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(query.value(c));
    }
    return rows;
}

// What is typed, key by key: arg 0 a frequent text ("138", in most mobile numbers), arg 1 a rare
// one (a company number), arg 2 one that matches nothing (every row is read).
QString typed(int which) {
    switch (which) {
    case 0:
        return QStringLiteral("138");
    case 1:
        return QStringLiteral("广州4321");
    default:
        return QStringLiteral("没有这个");
    }
}

void BM_Keystroke_Page(benchmark::State& state) {
    WaybillRecordsPage& page = *firm().page;
    auto* edit = page.findChild<QLineEdit*>(QStringLiteral("cedit"));
    const QString text = typed(int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit->setText(text.left(text.size() - 1));
        state.ResumeTiming();
        edit->setText(text); // the measured keystroke: the search runs and the list is painted
        const QPixmap shot = page.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
        rows = page.grid()->rowCount();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Keystroke_Page)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Keystroke_PlainSql(benchmark::State& state) {
    const Statement q = waybill::SearchRecords(firm().ctx.db.dialect(), typed(int(state.range(0))), {});
    qint64 rows = 0;
    for (auto _ : state)
        rows = plainRead(q);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Keystroke_PlainSql)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Keystroke_PlainFirstScreen(benchmark::State& state) {
    Db& db = firm().ctx.db;
    const Statement q =
        waybill::RecordRows(db.dialect(), waybill::SearchQuery(db.dialect(), typed(int(state.range(0))), {}),
                            0, waybill::RecordListModel::kBatch);
    qint64 rows = 0;
    for (auto _ : state)
        rows = plainRead(q);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_Keystroke_PlainFirstScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
