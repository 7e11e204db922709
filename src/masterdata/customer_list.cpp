#include "masterdata/customer_list.h"

#include <QSqlError>

#include "masterdata/pinyin.h"

namespace {

const QString kName = QStringLiteral("客户名称");
const QString kPinyin = QStringLiteral("拼音");

QString contains(const QString& text) {
    return SqlDialect::containsPattern(text);
}

} // namespace

Statement CustomerListStatement(const SqlDialect& d, const QString& text) {
    const QString order = QStringLiteral(" ORDER BY 客户编号, psid");
    if (text.isEmpty())
        return {QStringLiteral("SELECT * FROM cust") + order, {}};
    struct Column {
        const char* name;
        const char* param;
    };
    static const Column kColumns[] = {{"客户编号", "bh"}, {"客户名称", "mc"}, {"送货地址", "dz"},
                                      {"联系电话", "dh"}, {"手机", "sj"},     {"QQ", "qqq"},
                                      {"MSN", "ms"},      {"EMAIL", "em"}};
    QStringList conditions;
    Params params;
    for (const Column& c : kColumns) {
        const QString param = QString::fromLatin1(c.param);
        conditions << QLatin1Char('(') + d.likeNoCase(QString::fromUtf8(c.name), param) + QLatin1Char(')');
        params.insert(param, contains(text));
    }
    return {QStringLiteral("SELECT * FROM cust WHERE ") + conditions.join(QStringLiteral(" OR ")) + order,
            params};
}

CustomerListModel::CustomerListModel(Db& db, QObject* parent)
    : BatchTableModel(db, QStringLiteral("cust"), QStringLiteral("psid"), parent) {
    const Statement s = CustomerListStatement(db.dialect(), QString());
    setStatement(s.sql, s.params);
}

bool CustomerListModel::search(const QString& text) {
    m_search = text;
    const Statement s = CustomerListStatement(db().dialect(), text);
    setStatement(s.sql, s.params);
    return select();
}

bool CustomerListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid())
        return BatchTableModel::setData(index, value, role);
    if (value.typeId() == QMetaType::QString) {
        const QString refusal = CustomerTextRefusal(record().fieldName(index.column()), value.toString());
        if (!refusal.isEmpty()) {
            Q_EMIT textRefused(refusal);
            return false;
        }
    }
    const QVariant before = data(index, Qt::EditRole);
    const bool unchanged =
        before == value && before.isNull() == value.isNull() && !isInsertedRow(index.row());
    if (!BatchTableModel::setData(index, value, role))
        return false;
    const int pinyinColumn = fieldIndex(kPinyin);
    if (unchanged || index.column() == pinyinColumn || pinyinColumn < 0)
        return true;
    // The row as posted shows the code it will be written with.
    const QVariant name = data(this->index(index.row(), fieldIndex(kName)), Qt::EditRole);
    if (name.isNull())
        return true;
    const QModelIndex pinyin = this->index(index.row(), pinyinColumn);
    const QString code = PinyinCode(name.toString());
    const QVariant current = data(pinyin, Qt::EditRole);
    if (current.isNull() || current.toString() != code)
        BatchTableModel::setData(pinyin, code, Qt::EditRole);
    return true;
}

void CustomerListModel::withPinyin(QSqlRecord& record) const {
    const int name = record.indexOf(kName);
    const int pinyin = record.indexOf(kPinyin);
    if (name < 0 || pinyin < 0 || record.isNull(name))
        return;
    record.setValue(pinyin, PinyinCode(record.value(name).toString()));
    record.setGenerated(pinyin, true);
}

bool CustomerListModel::insertRowIntoTable(const QSqlRecord& values) {
    QSqlRecord record = values;
    withPinyin(record);
    return BatchTableModel::insertRowIntoTable(record);
}

bool CustomerListModel::updateRowInTable(int row, const QSqlRecord& values) {
    QSqlRecord record = values;
    withPinyin(record);
    return BatchTableModel::updateRowInTable(row, record);
}

bool CustomerListModel::deleteRowFromTable(int row) {
    const qint64 psid = primaryValues(row).value(keyField()).toLongLong();
    DeleteOutcome outcome;
    try {
        // The tree's rules once more: a working list may have been started meanwhile. The
        // customer's prices go here, inside the batch's transaction.
        outcome = DeleteCustomer(db(), psid);
    } catch (const DbError& e) {
        setLastError(QSqlError(QString(), e.message(), QSqlError::StatementError));
        return false;
    }
    const QString refusal = deleteRefusalText(outcome);
    if (!refusal.isEmpty()) {
        setLastError(QSqlError(QString(), refusal, QSqlError::StatementError));
        return false;
    }
    return true; // deleted, or already gone
}

DeleteOutcome CustomerListModel::markDeleted(int row) {
    if (row < 0 || row >= rowCount())
        return DeleteOutcome::Missing;
    if (isMarkedDeleted(row))
        return DeleteOutcome::Deleted;
    if (isInsertedRow(row)) {
        removeRows(row, 1);
        return DeleteOutcome::Deleted;
    }
    const qint64 psid = primaryValues(row).value(keyField()).toLongLong();
    const DeleteOutcome outcome = CheckCustomerDeletion(db(), psid);
    if (!deleteRefusalText(outcome).isEmpty())
        return outcome;
    removeRows(row, 1);
    return DeleteOutcome::Deleted;
}

DeleteOutcome CheckCustomerDeletion(Db& db, qint64 psid) {
    // The tree's own rules, run and undone, so the two places can never disagree.
    struct Undo {};
    DeleteOutcome outcome = DeleteOutcome::Missing;
    try {
        db.transaction([&] {
            outcome = DeleteCustomer(db, psid);
            throw Undo{};
        });
    } catch (const Undo&) {
    }
    return outcome;
}

ImportResult ImportCustomers(Db& db, const QString& path, const ImportProgress& progress) {
    return ImportWorkbook(db, path, CustomerImportSpec(), progress);
}

Statement CustomerChooserStatement(const SqlDialect& d, const QString& text) {
    const QString t = text.trimmed();
    const QString select = QStringLiteral("SELECT psid, 选择, 客户编号, 客户名称 FROM cust");
    const QString order = QStringLiteral(" ORDER BY 客户编号, psid");
    if (t.isEmpty())
        return {select + order, {}};
    return {select + QStringLiteral(" WHERE (") +
                d.likeNoCase(QStringLiteral("客户编号"), QStringLiteral("bh")) + QStringLiteral(") OR (") +
                d.likeNoCase(kName, QStringLiteral("mc")) + QLatin1Char(')') + order,
            {{QStringLiteral("bh"), contains(t)}, {QStringLiteral("mc"), contains(t)}}};
}

int TickCustomers(Db& db, const QString& text) {
    const QString t = text.trimmed();
    const SqlDialect d = db.dialect();
    if (t.isEmpty())
        return db.exec(QStringLiteral("UPDATE cust SET 选择 = :t"), {{QStringLiteral("t"), true}});
    return db.exec(QStringLiteral("UPDATE cust SET 选择 = :t WHERE (") +
                       d.likeNoCase(QStringLiteral("客户编号"), QStringLiteral("bh")) +
                       QStringLiteral(") OR (") + d.likeNoCase(kName, QStringLiteral("mc")) +
                       QLatin1Char(')'),
                   {{QStringLiteral("t"), true},
                    {QStringLiteral("bh"), contains(t)},
                    {QStringLiteral("mc"), contains(t)}});
}

int ClearCustomerTicks(Db& db) {
    return db.exec(QStringLiteral("UPDATE cust SET 选择 = :f WHERE 选择 = :t"),
                   {{QStringLiteral("f"), false}, {QStringLiteral("t"), true}});
}

int AddPricesForTickedCustomers(Db& db, const QString& goodsCode) {
    int added = 0;
    db.transaction([&] {
        added = db.exec(QStringLiteral("INSERT INTO khdj (商品编号, 客户编号, 客户名称) "
                                       "SELECT :spno, 客户编号, 客户名称 FROM cust WHERE 选择 = :t "
                                       "ORDER BY 客户编号, psid"),
                        {{QStringLiteral("spno"), goodsCode}, {QStringLiteral("t"), true}});
        ClearCustomerTicks(db);
    });
    return added;
}
