/*
 * Builds the SQL for the customer window's list and for the chooser, and implements
 * CustomerListModel's search, its pinyin upkeep and its deletion checks. A deletion is checked
 * twice. markDeleted() runs DeleteCustomer inside a transaction it always undoes. deleteStored()
 * runs it for real inside the batch's transaction and throws its refusal, which fails the batch.
 * The chooser's ticks are set and cleared with single UPDATE statements, and
 * AddPricesForTickedCustomers copies the ticked customers into khdj.
 */
#include "masterdata/customer_list.h"

#include "masterdata/pinyin.h"

namespace {

const QString kName = QStringLiteral("客户名称");
const QString kPinyin = QStringLiteral("拼音");

QString contains(const QString& text) {
    return SqlDialect::containsPattern(text);
}

} // namespace

// An empty text gives only the ordering, so every customer is listed. Otherwise each column gets
// its own case-insensitive contains test and named parameter, all holding the same pattern, joined
// by OR. The text is not trimmed, so "ab" gives eight conditions, bh through em, while " ab" keeps
// its leading space in every pattern.
Statement CustomerListFilter(const SqlDialect& d, const QString& text) {
    const QString order = QStringLiteral("ORDER BY 客户编号 NULLS FIRST, psid");
    if (text.isEmpty())
        return {order, {}};
    struct Column {
        const char* name;
        const char* param;
    };
    static const Column kColumns[] = {{"客户编号", "bh"}, {"客户名称", "mc"}, {"送货地址", "dz"},
                                      {"联系电话", "dh"}, {"手机", "sj"},     {"QQ", "qqq"},
                                      {"MSN", "ms"},      {"EMAIL", "em"}};
    QStringList conditions;
    Params params;
    const SqlDialect like = d.forPatternsOf(text);
    const QString pattern = contains(text);
    for (const Column& c : kColumns) {
        const QString param = QString::fromLatin1(c.param);
        conditions << QLatin1Char('(') + like.likeNoCase(QString::fromUtf8(c.name), param) + QLatin1Char(')');
        params.insert(param, pattern);
    }
    return {QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(' ') + order,
            params};
}

Statement CustomerListStatement(const SqlDialect& d, const QString& text) {
    const Statement f = CustomerListFilter(d, text);
    // Prefixes the filter with a select of every cust column. The parameters pass through
    // unchanged.
    return {QStringLiteral("SELECT * FROM cust ") + f.sql, f.params};
}

CustomerListModel::CustomerListModel(Db& db, QObject* parent) : PendingRowsModel(db, parent) {
    setTable(QStringLiteral("cust"), QStringLiteral("psid"));
    // A deleted customer stays in sight, greyed, until the list is saved.
    setKeepDeletedRows(true);
    setRefusesLongTexts(true);
    // A search runs at every keystroke over thousands of customers: a screenful or two first.
    setFirstBatch(64);
    // Every row written carries the code of its name.
    setBeforeWrite([this](int row) { withPinyin(row); });
}

bool CustomerListModel::search(const QString& text) {
    // The text is kept for searchText() before the read, even when the read then fails.
    m_search = text;
    return showFilter(CustomerListFilter(db().dialect(), text));
}

// Editing any column but 拼音 recodes it from the name at once. A change to 拼音 itself stays as
// typed, though the before-write hook codes it again when the row is saved.
void CustomerListModel::cellEdited(int row, const QString& field, const QVariant&) {
    // The row as posted shows the code it will be written with.
    if (field != kPinyin)
        withPinyin(row);
}

void CustomerListModel::withPinyin(int row) {
    const QVariant name = value(row, kName);
    // Skipped when the table has no 拼音 column or the name is null. An empty but non-null name is
    // still coded.
    if (fieldIndex(kPinyin) < 0 || name.isNull())
        return;
    put(row, kPinyin, PinyinCode(name.toString()));
}

void CustomerListModel::deleteStored(Transaction& tx, const QVariant& key) {
    // The tree's rules once more: a working list may have been started meanwhile. The
    // customer's prices go here, inside the batch's transaction.
    const DeleteOutcome outcome = DeleteCustomer(tx.db(), key.toLongLong());
    const QString refusal = deleteRefusalText(outcome);
    if (!refusal.isEmpty())
        throw DbError(refusal); // deleted, or already gone, otherwise
}

DeleteOutcome CustomerListModel::markDeleted(int row) {
    // Out-of-range rows report Missing, and rows already marked report Deleted.
    if (row < 0 || row >= rowCount())
        return DeleteOutcome::Missing;
    if (isDeleted(row))
        return DeleteOutcome::Deleted;
    // A row not yet written is removed at once without asking the database.
    if (isNew(row)) {
        deleteRow(row);
        return DeleteOutcome::Deleted;
    }
    const DeleteOutcome outcome = CheckCustomerDeletion(db(), key(row).toLongLong());
    if (!deleteRefusalText(outcome).isEmpty())
        return outcome;
    deleteRow(row);
    return DeleteOutcome::Deleted;
}

DeleteOutcome CheckCustomerDeletion(Db& db, qint64 psid) {
    // The tree's own rules, run and undone, so the two places can never disagree.
    struct Undo {};
    DeleteOutcome outcome = DeleteOutcome::Missing;
    try {
        // The outcome is set before the throw. Throwing Undo out of the transaction body undoes
        // whatever DeleteCustomer did, and only Undo is caught, so a DbError still reaches the
        // caller.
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

Statement CustomerChooserFilter(const SqlDialect& d, const QString& text) {
    // Unlike the list filter, the text is trimmed and only the code and the name are searched,
    // with both parameters holding the same pattern.
    const QString t = text.trimmed();
    const QString order = QStringLiteral("ORDER BY 客户编号 NULLS FIRST, psid");
    if (t.isEmpty())
        return {order, {}};
    return {QStringLiteral("WHERE (") + d.likeNoCase(QStringLiteral("客户编号"), QStringLiteral("bh")) +
                QStringLiteral(") OR (") + d.likeNoCase(kName, QStringLiteral("mc")) + QStringLiteral(") ") +
                order,
            {{QStringLiteral("bh"), contains(t)}, {QStringLiteral("mc"), contains(t)}}};
}

Statement CustomerChooserStatement(const SqlDialect& d, const QString& text) {
    const Statement f = CustomerChooserFilter(d, text);
    return {QStringLiteral("SELECT psid, 选择, 客户编号, 客户名称 FROM cust ") + f.sql, f.params};
}

int TickCustomers(Db& db, const QString& text) {
    const QString t = text.trimmed();
    const SqlDialect d = db.dialect();
    // An empty trimmed text ticks every customer. Otherwise the WHERE uses the same code-or-name
    // test as the chooser's filter.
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
    // Only rows ticked true are updated, so the returned count is the number of ticks cleared.
    return db.exec(QStringLiteral("UPDATE cust SET 选择 = :f WHERE 选择 = :t"),
                   {{QStringLiteral("f"), false}, {QStringLiteral("t"), true}});
}

int AddPricesForTickedCustomers(Db& db, const QString& goodsCode) {
    int added = 0;
    // The insert and the clearing of the ticks share one transaction. Existing khdj rows are not
    // checked, so a customer may get a second price row for the same item.
    db.transaction([&] {
        added = db.exec(QStringLiteral("INSERT INTO khdj (商品编号, 客户编号, 客户名称) "
                                       "SELECT :spno, 客户编号, 客户名称 FROM cust WHERE 选择 = :t "
                                       "ORDER BY 客户编号 NULLS FIRST, psid"),
                        {{QStringLiteral("spno"), goodsCode}, {QStringLiteral("t"), true}});
        ClearCustomerTicks(db);
    });
    return added;
}
