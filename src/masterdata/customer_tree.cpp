/*
 * Reads the cust table into an in-memory customer tree and carries out the edits on that table:
 * add, rename, move to the top level, delete and reparent. load runs one query and hands the rows
 * to build, which links children to parents by fatherid; deepestFirst and inTreeOrder then walk
 * the result through indexes into m_nodes. Each write runs inside db.transaction, and a refusal
 * returns its outcome before anything is written. Text too long for its column throws DbError
 * before any transaction starts. Rename and delete open ledger debt snapshots before changing cust
 * and record them afterwards.
 */
#include "masterdata/customer_tree.h"
#include "data/ledger.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>
#include <utility>

#include "data/db.h"
#include "data/schema.h"
#include "masterdata/pinyin.h"

CustomerTree CustomerTree::load(Db& db) {
    // One statement for the whole tree; a query per node makes 5,000 customers crawl. Siblings
    // stand in the order the customers were made (the server returns rows in no set order).
    Cursor q = db.cursor({QStringLiteral("SELECT psid, fatherid, 客户名称 FROM cust ORDER BY psid"), {}});
    // Rows are kept in psid order, and build keeps that order, so every children list and the root
    // list follow it too.
    QList<CustomerNode> rows;
    while (q.next()) {
        CustomerNode n;
        n.psid = q.value(0).toLongLong();
        n.fatherid = q.value(1).toLongLong(); // null reads 0: top level
        n.name = q.value(2).toString();
        rows.append(std::move(n));
    }
    return build(std::move(rows));
}

// Runs in two passes: the first groups row indexes by fatherid, the second hands each node the
// group keyed by its own psid.
CustomerTree CustomerTree::build(QList<CustomerNode> rows) {
    CustomerTree t;
    t.m_nodes = std::move(rows);
    // Maps a fatherid to the indexes of the rows naming it. For example, rows [psid 1 father 0,
    // psid 2 father 1, psid 3 father 1] give {0: [0], 1: [1, 2]}.
    QHash<qint64, QList<int>> childrenOf;
    childrenOf.reserve(t.m_nodes.size());
    for (int i = 0; i < t.m_nodes.size(); ++i) {
        CustomerNode& n = t.m_nodes[i];
        n.children.clear();
        if (n.psid != n.fatherid) // a row that is its own parent would never end
            childrenOf[n.fatherid].append(i);
    }
    for (CustomerNode& n : t.m_nodes)
        n.children = childrenOf.value(n.psid);
    // Only rows whose fatherid is 0 are roots. A two-row cycle such as 5→6→5 links the rows only
    // to each other, so no walk from a root reaches them.
    t.m_roots = childrenOf.value(0);
    return t;
}

// The descent ends because every node reachable from a root has a chain of fathers that ends at 0,
// so no cycle lies on the way down.
int CustomerTree::deepestFirst() const {
    if (m_roots.isEmpty())
        return -1;
    int at = m_roots.first();
    while (!m_nodes.at(at).children.isEmpty())
        at = m_nodes.at(at).children.first();
    return at;
}

QList<int> CustomerTree::inTreeOrder() const {
    QList<int> out;
    out.reserve(m_nodes.size());
    // The roots are pushed in reverse so that takeLast pops the first root first; children are
    // pushed in reverse for the same reason. Roots A, B with A's children C, D give A, C, D, B, a
    // pre-order walk without recursion.
    QList<int> stack(m_roots.crbegin(), m_roots.crend());
    while (!stack.isEmpty()) {
        const int i = stack.takeLast();
        out.append(i);
        const QList<int>& kids = m_nodes.at(i).children;
        for (auto it = kids.crbegin(); it != kids.crend(); ++it)
            stack.append(*it);
    }
    return out;
}

QString CustomerNameFromInput(const QString& text) {
    return text.trimmed();
}

QString CustomerTextRefusal(const QString& column, const QString& text) {
    return schema::textRefusal(QStringLiteral("cust"), column, text);
}

// Fields are checked in the listed order and the first refusal wins. If both the code and the name
// are too long, only 客户编号 is reported.
QString CheckNewCustomer(const NewCustomer& c, QString* column) {
    const std::pair<const char*, const QString*> fields[] = {
        {"客户编号", &c.code},  {"客户名称", &c.name}, {"送货地址", &c.address}, {"联系人", &c.contact},
        {"联系电话", &c.phone}, {"手机", &c.mobile},   {"备注", &c.remark},
    };
    for (const auto& [name, value] : fields) {
        const QString refusal = CustomerTextRefusal(QString::fromUtf8(name), *value);
        if (refusal.isEmpty())
            continue;
        if (column)
            *column = QString::fromUtf8(name);
        return refusal;
    }
    return {};
}

// Validation throws before the transaction opens, so a refused customer never touches the
// database. The pinyin code is derived from the name, and 选择 always starts false.
qint64 AddCustomer(Db& db, qint64 parentPsid, const NewCustomer& c) {
    if (const QString refusal = CheckNewCustomer(c); !refusal.isEmpty())
        throw DbError(refusal);
    qint64 psid = 0;
    db.transaction([&] {
        const QVariant id = db.insertReturningKey(
            QStringLiteral("INSERT INTO cust (fatherid, 客户名称, 拼音, 客户编号, 送货地址, "
                           "联系人, 联系电话, 手机, 备注, 是否打印单价, 选择) "
                           "VALUES (:fid, :mc, :py, :bh, :dz, :lxr, :dh, :sj, :bz, :dj, :xz)"),
            {{QStringLiteral("fid"), parentPsid},
             {QStringLiteral("mc"), c.name},
             {QStringLiteral("py"), PinyinCode(c.name)},
             {QStringLiteral("bh"), c.code},
             {QStringLiteral("dz"), c.address},
             {QStringLiteral("lxr"), c.contact},
             {QStringLiteral("dh"), c.phone},
             {QStringLiteral("sj"), c.mobile},
             {QStringLiteral("bz"), c.remark},
             {QStringLiteral("dj"), c.noPrices},
             {QStringLiteral("xz"), false}},
            QStringLiteral("psid"));
        psid = id.toLongLong();
    });
    return psid;
}

void RenameCustomer(Db& db, qint64 psid, const QString& newName) {
    if (const QString refusal = CustomerTextRefusal(QStringLiteral("客户名称"), newName); !refusal.isEmpty())
        throw DbError(refusal);
    db.transaction([&](Transaction& tx) {
        // The row is held until the rename is stored: a note saved meanwhile for the old name
        // waits for it (see SaveNote), and so does another rename of the same row.
        const Row row =
            db.first(QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = :id") + db.dialect().forUpdate(),
                     {{QStringLiteral("id"), psid}});
        // An unknown psid leaves the transaction without any change.
        if (!row.has(QStringLiteral("客户名称")))
            return;
        const QString oldName = row.text(QStringLiteral("客户名称"));
        // The debt goes with the name: out of the old one, into the new.
        ledger::Snapshot from(tx, ledger::Figure::Debt, row.value(QStringLiteral("客户名称")));
        ledger::Snapshot to(tx, ledger::Figure::Debt, newName);
        db.exec(QStringLiteral("UPDATE cust SET 客户名称 = :mc, 拼音 = :py WHERE psid = :id"),
                {{QStringLiteral("mc"), newName},
                 {QStringLiteral("py"), PinyinCode(newName)},
                 {QStringLiteral("id"), psid}});
        from.record(tx, ledger::source::typed);
        to.record(tx, ledger::source::typed);
        // Uses oldName as read under the row lock. Rows already carrying this psid take the new
        // name, and name-only rows under the old name also gain the psid, so after this they are
        // matched by psid alone.
        db.exec(QStringLiteral("UPDATE cust_sp SET 客户名称 = :mc, psid = :id "
                               "WHERE psid = :id OR ((psid IS NULL OR psid = 0) AND 客户名称 = :old)"),
                {{QStringLiteral("mc"), newName},
                 {QStringLiteral("id"), psid},
                 {QStringLiteral("old"), oldName}});
    });
}

// Only this row's fatherid changes. Its descendants still point at it, so the subtree moves with
// it. An unknown psid updates nothing and reports nothing.
void MoveCustomerOut(Db& db, qint64 psid) {
    db.transaction([&] {
        db.exec(QStringLiteral("UPDATE cust SET fatherid = 0 WHERE psid = :id"),
                {{QStringLiteral("id"), psid}});
    });
}

// The checks run in a fixed order (sub-customers, working list, notes, debt), and the first that
// applies is the outcome reported; nothing is deleted unless all of them pass.
DeleteOutcome DeleteCustomer(Db& db, qint64 psid) {
    DeleteOutcome outcome = DeleteOutcome::Deleted;
    db.transaction([&](Transaction& tx) {
        const Row row = db.first(QStringLiteral("SELECT 客户名称, 上欠金额 FROM cust WHERE psid = :id"),
                                 {{QStringLiteral("id"), psid}});
        if (!row.has(QStringLiteral("客户名称"))) {
            outcome = DeleteOutcome::Missing;
            return;
        }
        const QString name = row.text(QStringLiteral("客户名称"));
        // psid <> id leaves out a row that is its own parent, just as build does not count it as a
        // child.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE fatherid = :id AND psid <> :id"),
                      {{QStringLiteral("id"), psid}})
                .toLongLong() > 0) {
            outcome = DeleteOutcome::HasSubCustomers;
            return;
        }
        // Rows written before every row carried its psid belong to the customer by name.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust_sp "
                                     "WHERE psid = :id OR ((psid IS NULL OR psid = 0) AND 客户名称 = :mc)"),
                      {{QStringLiteral("id"), psid}, {QStringLiteral("mc"), name}})
                .toLongLong() > 0) {
            outcome = DeleteOutcome::HasWorkingList;
            return;
        }
        const bool nameShared =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = :mc AND psid <> :id"),
                      {{QStringLiteral("mc"), name}, {QStringLiteral("id"), psid}})
                .toLongLong() > 0;
        // Notes are tied to the customer by name only: deleting the last customer of that name
        // would leave them without one.
        if (!nameShared && db.scalar(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 客户名称 = :mc"),
                                     {{QStringLiteral("mc"), name}})
                                   .toLongLong() > 0) {
            outcome = DeleteOutcome::HasNotes;
            return;
        }
        // The debt lives only on this row. Less than a ten-thousandth is rounding left over.
        if (std::fabs(row.num(QStringLiteral("上欠金额"))) >= 0.00005) {
            outcome = DeleteOutcome::HasDebt;
            return;
        }
        // Prices stored under the name are kept while another customer still bears that name.
        if (!nameShared)
            db.exec(QStringLiteral("DELETE FROM khdj WHERE 客户名称 = :mc"), {{QStringLiteral("mc"), name}});
        // The snapshot is opened before the row is deleted and recorded after the delete.
        ledger::Snapshot debt(tx, ledger::Figure::Debt, row.value(QStringLiteral("客户名称")));
        db.exec(QStringLiteral("DELETE FROM cust WHERE psid = :id"), {{QStringLiteral("id"), psid}});
        debt.record(tx, ledger::source::typed);
    });
    return outcome;
}

// Deleted and Missing both give empty text, so a caller that checks only the text treats a
// customer already gone as deleted.
QString deleteRefusalText(DeleteOutcome outcome) {
    switch (outcome) {
    case DeleteOutcome::HasSubCustomers:
        return QStringLiteral("该客户下有下级客户,不能删除该客户");
    case DeleteOutcome::HasWorkingList:
        return QStringLiteral("该客户下有商品资料,不能删除该客户");
    case DeleteOutcome::HasNotes:
        return QStringLiteral("该客户已有送货单记录,不能删除该客户");
    case DeleteOutcome::HasDebt:
        return QStringLiteral("该客户的上欠金额不为0,不能删除该客户");
    case DeleteOutcome::Deleted:
    case DeleteOutcome::Missing:
        break;
    }
    return {};
}

MoveOutcome ReparentCustomer(Db& db, qint64 psid, qint64 targetPsid) {
    // Checked before any query, so moving a node onto itself costs no database round trip.
    if (psid == targetPsid)
        return MoveOutcome::OntoItself;
    MoveOutcome outcome = MoveOutcome::Moved;
    db.transaction([&] {
        // Returns nullopt only when no row has that psid.
        const auto fatherOf = [&db](qint64 id) -> std::optional<qint64> {
            const Row r = db.first(QStringLiteral("SELECT fatherid FROM cust WHERE psid = :id"),
                                   {{QStringLiteral("id"), id}});
            if (!r.has(QStringLiteral("fatherid")))
                return std::nullopt;
            return r.integer(QStringLiteral("fatherid"));
        };
        if (!fatherOf(psid)) {
            outcome = MoveOutcome::Missing;
            return;
        }
        // Walk up from the target: meeting the moved customer means the target lies below it.
        QSet<qint64> seen;
        qint64 at = targetPsid;
        // The walk stops at the top level (0) or on a psid seen before, so a cycle left by older
        // data cannot make it loop. For example, moving 2 onto 7, where 7's father is 5 and 5's
        // father is 2, visits 7, 5, 2 and refuses.
        while (at != 0 && !seen.contains(at)) {
            if (at == psid) {
                outcome = MoveOutcome::OntoDescendant;
                return;
            }
            seen.insert(at);
            const std::optional<qint64> up = fatherOf(at);
            // A missing target is refused. A missing ancestor higher up only ends the walk, and
            // the move still goes ahead.
            if (!up) {
                if (at == targetPsid) {
                    outcome = MoveOutcome::Missing;
                    return;
                }
                break;
            }
            at = *up;
        }
        db.exec(QStringLiteral("UPDATE cust SET fatherid = :fid WHERE psid = :id"),
                {{QStringLiteral("fid"), targetPsid}, {QStringLiteral("id"), psid}});
    });
    return outcome;
}
