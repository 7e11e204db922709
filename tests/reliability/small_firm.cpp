/*
 * Fills a fresh database with the firm the reliability tests work on, all inside one transaction.
 * Each customer and each item is inserted into its table, and its opening figure is also passed to
 * ledger::record with the opening source, so the tables and the ledger agree from the start. The
 * bill-of-materials lines are grouped under one pfm header per product, and that header is created
 * the first time its product comes up.
 */
#include "small_firm.h"

#include "data/db.h"
#include "data/ledger.h"

void AddSmallFirm(Db& db) {
    // The inserts run through db, and the ledger entries run through the tx handle of the same
    // transaction.
    db.transaction([&](Transaction& tx) {
        const struct {
            const char* name;
            double debt;
        } customers[] = {{"甲公司", 0}, {"乙公司", 100.5}, {"丙公司", 33.33}, {"丁公司", -20}};
        for (const auto& c : customers) {
            db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES (:n, :d)"),
                    {{QStringLiteral("n"), QString::fromUtf8(c.name)}, {QStringLiteral("d"), c.debt}});
            ledger::record(tx, ledger::Figure::Debt, QString::fromUtf8(c.name), c.debt,
                           ledger::source::opening);
        }
        const struct {
            const char* table;
            const char* code;
            double price, stock;
        } goods[] = {{"cp", "A1", 1.25, 10000}, {"cp", "A2", 2.5, 500.5}, {"cp", "B1", 0.1, 0},
                     {"cp", "C1", 7, -3},       {"sp", "M1", 0.5, 100},   {"sp", "M2", 3.33, 0}};
        for (const auto& g : goods) {
            // The table name is joined into the SQL text because it cannot be bound as a
            // parameter. The code is bound to both 商品编号 and 名称, so each item's name is its code.
            db.exec(QStringLiteral("INSERT INTO ") + QString::fromUtf8(g.table) +
                        QStringLiteral(" (商品编号, 名称, 售价, 库存) VALUES (:c, :c, :p, :s)"),
                    {{QStringLiteral("c"), QString::fromUtf8(g.code)},
                     {QStringLiteral("p"), g.price},
                     {QStringLiteral("s"), g.stock}});
            // The table decides which ledger figure is written: a cp row records GoodsStock, and
            // any other table (here sp) records MaterialStock.
            ledger::record(
                tx, qstrcmp(g.table, "cp") == 0 ? ledger::Figure::GoodsStock : ledger::Figure::MaterialStock,
                QString::fromUtf8(g.code), g.stock, ledger::source::opening);
        }
        // A1 takes two M1 a piece; A2 half an M1 and one M2.
        const struct {
            const char* product;
            const char* material;
            double quantity;
        } boms[] = {{"A1", "M1", 2}, {"A2", "M1", 0.5}, {"A2", "M2", 1}};
        for (const auto& b : boms) {
            const QString product = QString::fromUtf8(b.product);
            // A2 appears twice in boms. On its first line the select returns no value, so a pfm
            // row is inserted and its idn is returned. On the second line the select finds that
            // row, so both of A2's lines share one header.
            QVariant idn = db.scalar(QStringLiteral("SELECT idn FROM pfm WHERE 编号 = :p"),
                                     {{QStringLiteral("p"), product}});
            if (!idn.isValid())
                idn = db.insertReturningKey(QStringLiteral("INSERT INTO pfm (编号, 名称) VALUES (:p, :p)"),
                                            {{QStringLiteral("p"), product}}, QStringLiteral("idn"));
            db.exec(QStringLiteral("INSERT INTO pfd (idn, 原料编号, 原料名称, 数量) VALUES (:i, :m, :m, :q)"),
                    {{QStringLiteral("i"), idn},
                     {QStringLiteral("m"), QString::fromUtf8(b.material)},
                     {QStringLiteral("q"), b.quantity}});
        }
    });
}
