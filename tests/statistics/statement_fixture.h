/*
 * Seeds a temporary database with one small firm's delivery notes, their lines, return bills,
 * return lines and customer records, so statement tests share fixed data. The constructor calls
 * the four insert helpers in a fixed order, then adds two customer rows directly. Each helper runs
 * one parameterized INSERT through the TempDb member, which owns the database. Tests reach that
 * database through db().
 */
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include "data/db.h"
#include "support/temp_db.h"

// A small firm's deliveries and returns in March and April 2026:
//   N1 华美      03-05 已打印 粤A1 张三  1: 螺丝 M3 10 × 2 = 20   2: 螺母 M4 5 × 3 = 15
//   N2 华美      03-20 未打印             1: 螺丝 M3 4 × 2 = 8
//   N3 华美      03-10 已作废             1: 螺丝 M3 100 × 2 = 200
//   N4 华美五金  03-12 已签回             (no lines)
//   N5 远方      04-02 已收款 粤B2 李四  1: 垫片 φ5 7 × 1 = 7
//   TH1 华美        03-15 已审核  螺丝 M3 2 × 2 = 4, the same line twice
//   TH2 只退货客户  03-18 未审核  螺母 M4 1 × 3 = 3
// Net of everything but the voided note: 数量 21, 金额 39.
class StatementFirm {
public:
    // Notes go in before their lines and bills before their return lines, so each insert that
    // names a number refers to a row that already exists.
    StatementFirm() {
        Db& db = t.db();
        note("N1", "华美", QDate(2026, 3, 5), "已打印", "粤A1", "张三");
        line("N1", 1, "螺丝", "M3", 10, 2, 20);
        line("N1", 2, "螺母", "M4", 5, 3, 15);
        note("N2", "华美", QDate(2026, 3, 20), "未打印", nullptr, nullptr);
        line("N2", 1, "螺丝", "M3", 4, 2, 8);
        note("N3", "华美", QDate(2026, 3, 10), "已作废", nullptr, nullptr);
        line("N3", 1, "螺丝", "M3", 100, 2, 200);
        note("N4", "华美五金", QDate(2026, 3, 12), "已签回", nullptr, nullptr);
        note("N5", "远方", QDate(2026, 4, 2), "已收款", "粤B2", "李四");
        line("N5", 1, "垫片", "φ5", 7, 1, 7);
        returned("TH1", "华美", QDate(2026, 3, 15), "已审核");
        // This line and the next are identical on purpose. No column tells them apart, so a query
        // that dropped duplicate rows would list only one and count 2 instead of 4.
        returnLine("TH1", "螺丝", "M3", 2, 2, 4);
        returnLine("TH1", "螺丝", "M3", 2, 2, 4);
        returned("TH2", "只退货客户", QDate(2026, 3, 18), "未审核");
        returnLine("TH2", "螺母", "M4", 1, 3, 3);
        // 华美 gets a phone and an address for the printed objects. 只在客户资料 appears only here, never
        // on a note or a return.
        db.exec(QStringLiteral(
            "INSERT INTO cust (客户名称, 联系电话, 送货地址) VALUES ('华美', '0755-1234', '深圳南山')"));
        db.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('只在客户资料')"));
    }

    Db& db() { return t.db(); }

    TempDb t;

    // A null pointer becomes a null QVariant, so the column is stored as NULL rather than as an
    // empty string.
    static QVariant text(const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

    // The date is written twice: as a QDate into 日期2 and as text into 日期, for example 2026年03月05日
    // for 5 March.
    void note(const char* number, const char* customer, QDate date, const char* state, const char* plate,
              const char* salesman) {
        t.db().exec(
            QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 日期2, 日期, 状态, 送货车牌, 业务员) "
                           "VALUES (:n, :c, :d, :dt, :s, :p, :y)"),
            {{QStringLiteral("n"), text(number)},
             {QStringLiteral("c"), text(customer)},
             {QStringLiteral("d"), date},
             {QStringLiteral("dt"), date.toString(QStringLiteral("yyyy年MM月dd日"))},
             {QStringLiteral("s"), text(state)},
             {QStringLiteral("p"), text(plate)},
             {QStringLiteral("y"), text(salesman)}});
    }
    // The product code is derived from the name, for example 螺丝 becomes C-螺丝. The unit is always
    // 个.
    void line(const char* number, int id, const char* name, const char* model, double quantity, double price,
              double amount) {
        t.db().exec(QStringLiteral(
                        "INSERT INTO shdsp (送货单号, id, 商品编号, 名称, 规格型号, 单位, 数量, 售价, 金额) "
                        "VALUES (:n, :i, :code, :m, :g, '个', :q, :p, :a)"),
                    {{QStringLiteral("n"), text(number)},
                     {QStringLiteral("i"), id},
                     {QStringLiteral("code"), QStringLiteral("C-") + text(name).toString()},
                     {QStringLiteral("m"), text(name)},
                     {QStringLiteral("g"), text(model)},
                     {QStringLiteral("q"), quantity},
                     {QStringLiteral("p"), price},
                     {QStringLiteral("a"), amount}});
    }
    // Return bills have no plate or salesman column, so filters on those fields can never match a
    // return.
    void returned(const char* number, const char* customer, QDate date, const char* state) {
        t.db().exec(
            QStringLiteral("INSERT INTO thm (单据编号, 客户名称, 日期, 状态) VALUES (:n, :c, :d, :s)"),
            {{QStringLiteral("n"), text(number)},
             {QStringLiteral("c"), text(customer)},
             {QStringLiteral("d"), date},
             {QStringLiteral("s"), text(state)}});
    }
    // Return lines carry no note number. They link to their bill only through 单据编号.
    void returnLine(const char* number, const char* name, const char* model, double quantity, double price,
                    double amount) {
        t.db().exec(
            QStringLiteral("INSERT INTO thd (单据编号, 商品编号, 名称, 规格型号, 单位, 数量, 售价, 金额) "
                           "VALUES (:n, :code, :m, :g, '个', :q, :p, :a)"),
            {{QStringLiteral("n"), text(number)},
             {QStringLiteral("code"), QStringLiteral("C-") + text(name).toString()},
             {QStringLiteral("m"), text(name)},
             {QStringLiteral("g"), text(model)},
             {QStringLiteral("q"), quantity},
             {QStringLiteral("p"), price},
             {QStringLiteral("a"), amount}});
    }
};
