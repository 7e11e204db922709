/*
 * Builds a scratch database and application context for the records-page tests, with the clock
 * held at 2026-03-10 09:00 so stamped times come out the same on every run. The constructor seeds
 * three users with different rights, three customers and two products, then loads the settings and
 * logs in. Tests add notes with note() and their lines with line(), and read results back through
 * listed() and state(). The destructor releases the fixed clock.
 */
#pragma once

#include <QDateTime>
#include <QSqlQueryModel>
#include <QStringList>

#include "data/app_context.h"
#include "data/db.h"
#include "platform/clock.h"
#include "printing/records_page.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

// A firm with notes in every state, on a fixed day (2026-03-10), and the records page on it.
class RecordsFixture {
public:
    RecordsFixture() : ctx(t.db(), t.folder()) {
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        Db& db = t.db();
        db.exec(QStringLiteral("INSERT INTO usertable (用户, 权限) VALUES ('财务甲', '财务'), ('操作乙', "
                               "'操作'), ('无权丙', NULL)"));
        // The doubled quote is SQL's escape, so one customer name holds an apostrophe.
        db.exec(QStringLiteral("INSERT INTO cust (客户名称, 上欠金额) VALUES ('甲公司', 500), ('乙商行', 0), "
                               "('O''Brien五金', 0)"));
        db.exec(QStringLiteral("INSERT INTO cp (商品编号, 名称, 规格型号, 库存) VALUES ('A1', '螺丝', 'M6', "
                               "100), ('B2', '支架', '大号', 50)"));
        ctx.settings.load(db);
        login(QStringLiteral("Admin"));
    }
    ~RecordsFixture() { Clock::clearFixed(); }

    void login(const QString& user) {
        ctx.session.userName = user;
        ctx.session.user = t.db().first(QStringLiteral("SELECT * FROM usertable WHERE 用户 = :u"),
                                        {{QStringLiteral("u"), user}});
    }

    // A note with the given state and day; lines are added by line().
    void note(const QString& number, const QString& customer, const QString& state, const QString& day,
              double total = 0, const QString& extra = QString()) {
        // Only the first ten characters are parsed, so a day with a time still yields its date; 日期
        // gets that date written out (2026-03-09 becomes 2026年03月09日), while 日期2 keeps the text as
        // given.
        const QDate d = QDate::fromString(day.left(10), Qt::ISODate);
        // The total fills both 总金额 and 累计欠款, with nothing received now and nothing owed before.
        // extra is split on '|' into salesman, payment way and signer, so 张三|现金|李四 fills all three
        // and an empty extra leaves them empty.
        t.db().exec(QStringLiteral("INSERT INTO shd (送货单号, 客户名称, 状态, 日期, 日期2, 总金额, "
                                   "本次收款, 上欠金额, 累计欠款, 业务员,"
                                   " 收款方式, 签回人员, 录入人员) VALUES (:n, :c, :s, :d, :d2, :t, 0, 0, "
                                   ":t, :yw, :sk, :qh, 'Admin')"),
                    {{QStringLiteral("n"), number},
                     {QStringLiteral("c"), customer},
                     {QStringLiteral("s"), state},
                     {QStringLiteral("d"), d.toString(QStringLiteral("yyyy年MM月dd日"))},
                     {QStringLiteral("d2"), day},
                     {QStringLiteral("t"), total},
                     {QStringLiteral("yw"), extra.section(QLatin1Char('|'), 0, 0)},
                     {QStringLiteral("sk"), extra.section(QLatin1Char('|'), 1, 1)},
                     {QStringLiteral("qh"), extra.section(QLatin1Char('|'), 2, 2)}});
    }
    // Name and spec are copied from the product row, so a code with no product inserts nothing.
    // The price is amount over quantity (20 for 2 gives 10), and it is 0 when the quantity is 0 so
    // nothing is divided by zero. No customer is written on the line.
    void line(const QString& number, const QString& code, double quantity, double amount) {
        t.db().exec(
            QStringLiteral("INSERT INTO shdsp (送货单号, 商品编号, 名称, 规格型号, 数量, 售价, 金额)"
                           " SELECT :n, 商品编号, 名称, 规格型号, :q, :p, :a FROM cp WHERE 商品编号 = :c"),
            {{QStringLiteral("n"), number},
             {QStringLiteral("c"), code},
             {QStringLiteral("q"), quantity},
             {QStringLiteral("p"), quantity == 0 ? 0 : amount / quantity},
             {QStringLiteral("a"), amount}});
    }

    // QSqlQueryModel fetches rows in batches, so every pending batch is pulled before the note
    // numbers are read in model order.
    QStringList listed(RecordsPage& page) {
        QStringList out;
        QSqlQueryModel* m = page.notesModel();
        while (m->canFetchMore())
            m->fetchMore();
        const int c = m->record().indexOf(QStringLiteral("送货单号"));
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString();
        return out;
    }
    QString state(const QString& number) {
        return t.db()
            .scalar(QStringLiteral("SELECT 状态 FROM shd WHERE 送货单号 = :n"),
                    {{QStringLiteral("n"), number}})
            .toString();
    }

    // Declared before ctx because ctx is built from t.db() and t.folder(), and members are
    // initialised in declaration order.
    TempDb t;
    AppContext ctx;
    ScriptedDialogs dialogs;
};
