// Four workstations at once on one database (the data file, or the server in the server pass):
// each saves and prints new notes for customers and goods the others use too, prints stored
// notes from the records and changes and deletes notes. Afterwards no number is used twice,
// nothing failed, every customer's debt is its opening debt plus what its notes add, and every
// stock is its opening stock minus what the delivered notes took.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <cmath>
#include <iostream>
#include <memory>

#include "printing/delivery_effects.h"
#include "printing/note_states.h"
#include "support/temp_db.h"

namespace {

// Notes each workstation stores. The full run is 500; TRFP_CONCURRENT_NOTES sets another size.
int notesPerWorkstation() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TRFP_CONCURRENT_NOTES", &ok);
    return ok && n > 0 ? n : 500;
}

struct Opening {
    const char* name;
    QVariant value; // null: the column starts empty
};

} // namespace

TEST(ConcurrentSaving, FourWorkstationsKeepNumbersDebtsAndStockRight) {
    TempDb t;
    Db& db = t.db();
    const Opening customers[] = {
        {"甲公司", 0.0}, {"乙公司", 100.5}, {"丙公司", 33.33}, {"丁公司", QVariant()}, {"戊公司", -20.0}};
    const struct {
        const char* code;
        double price;
        QVariant stock;
    } goods[] = {{"A1", 1.25, 10000.0}, {"A2", 2.5, 500.5}, {"B1", 0.1, QVariant()},
                 {"B2", 3.33, 0.0},     {"C1", 7.0, -3.0},  {"C2", 0.05, 12345.678}};
    for (const Opening& c : customers)
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES (:n, :d)"),
                {{QStringLiteral("n"), QString::fromUtf8(c.name)},
                 {QStringLiteral("d"), c.value.isNull() ? QVariant(QMetaType(QMetaType::Double)) : c.value}});
    for (const auto& g : goods)
        db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 售价, 库存) VALUES (:c, :c, :p, :s)"),
                {{QStringLiteral("c"), QString::fromUtf8(g.code)},
                 {QStringLiteral("p"), g.price},
                 {QStringLiteral("s"), g.stock.isNull() ? QVariant(QMetaType(QMetaType::Double)) : g.stock}});

    const QString database = TempDb::onServer() ? t.address().connInfo() : t.path();
    const int perWorkstation = notesPerWorkstation();
    constexpr int kWorkstations = 4;
    std::unique_ptr<QProcess> workers[kWorkstations];
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kWorkstations; ++i) {
        workers[i] = std::make_unique<QProcess>();
        workers[i]->setProcessChannelMode(QProcess::SeparateChannels);
        workers[i]->start(
            QStringLiteral(TRFP_SAVE_WORKER),
            {QStringLiteral("--mixed"), database, QString::number(i + 1), QString::number(perWorkstation)});
    }
    QStringList stored, deleted;
    for (auto& w : workers) {
        ASSERT_TRUE(w->waitForFinished(30 * 60 * 1000));
        const QString errors = QString::fromUtf8(w->readAllStandardError());
        EXPECT_EQ(w->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(w->exitCode(), 0) << errors.toStdString();
        std::cout << "workstation: " << errors.trimmed().toStdString() << '\n';
        for (const QString& line :
             QString::fromUtf8(w->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            (line.startsWith(QLatin1Char('+')) ? stored : deleted) << line.mid(1);
    }
    std::cout << kWorkstations << " x " << perWorkstation << " notes on "
              << (TempDb::onServer() ? "the server" : "the file") << ": " << clock.elapsed() << " ms\n";

    // Every note got a number of its own.
    EXPECT_EQ(stored.size(), kWorkstations * perWorkstation);
    const QSet<QString> storedSet(stored.begin(), stored.end());
    EXPECT_EQ(storedSet.size(), stored.size());
    const QSet<QString> deletedSet(deleted.begin(), deleted.end());
    EXPECT_EQ(deletedSet.size(), deleted.size());
    EXPECT_TRUE(storedSet.contains(deletedSet));
    QSet<QString> inDatabase;
    for (const Row& r : db.rows(QStringLiteral("SELECT 送货单号 FROM shd")))
        inDatabase.insert(r.text(QStringLiteral("送货单号")));
    EXPECT_EQ(inDatabase, storedSet - deletedSet);

    // The debts: the opening debt plus every note's part, by the note's state as it ended.
    QHash<QString, double> debt;
    for (const Opening& c : customers)
        debt[QString::fromUtf8(c.name)] = c.value.toDouble();
    for (const Row& n : db.rows(QStringLiteral("SELECT 客户名称, 状态, 总金额, 本次收款 FROM shd")))
        debt[n.text(QStringLiteral("客户名称"))] +=
            notes::DebtContribution(n.text(QStringLiteral("状态")), n.num(QStringLiteral("总金额")),
                                    n.num(QStringLiteral("本次收款")));
    for (const Opening& c : customers) {
        const QString name = QString::fromUtf8(c.name);
        const double stored = db.scalar(QStringLiteral("SELECT 上欠金额 FROM cust WHERE 客户名称 = :n"),
                                        {{QStringLiteral("n"), name}})
                                  .toDouble();
        EXPECT_NEAR(stored, debt.value(name), 1e-6) << c.name;
    }

    // The stock: the opening stock minus the lines of every note whose effects are applied.
    QHash<QString, double> stock;
    for (const auto& g : goods)
        stock[QString::fromUtf8(g.code)] = g.stock.toDouble();
    for (const Row& l : db.rows(QStringLiteral("SELECT h.状态, l.商品编号, l.数量, l.散数, l.单位数量"
                                               " FROM shdsp l JOIN shd h ON h.送货单号 = l.送货单号"))) {
        if (!notes::EffectsApplied(l.text(QStringLiteral("状态"))))
            continue;
        stock[l.text(QStringLiteral("商品编号"))] -=
            LineQuantity(l.value(QStringLiteral("数量")), l.value(QStringLiteral("散数")),
                         l.value(QStringLiteral("单位数量")))
                .value_or(0);
    }
    for (const auto& g : goods) {
        const QString code = QString::fromUtf8(g.code);
        const double stored = db.scalar(QStringLiteral("SELECT 库存 FROM cp WHERE 商品编号 = :c"),
                                        {{QStringLiteral("c"), code}})
                                  .toDouble();
        EXPECT_NEAR(stored, stock.value(code), 1e-6) << g.code;
    }
    // No line of a note is left without its header.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp l WHERE NOT EXISTS"
                                       " (SELECT 1 FROM shd h WHERE h.送货单号 = l.送货单号)"))
                  .toInt(),
              0);
}
