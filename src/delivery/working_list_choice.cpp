/*
 * Turns goods chosen in a chooser window into lines of a customer's working list, the table
 * cust_sp. WorkingListLineValues maps a goods row to the line's columns. MaterialsToWorkingList
 * either writes these into the opener's current line in the model, or inserts a new row after
 * writing back pending edits. ProductsToWorkingList adds ticked rows as a batch, or writes the
 * single chosen goods into the entry's current line. Both ask before adding goods the list already
 * holds.
 */
#include "delivery/working_list_choice.h"

#include "delivery/delivery_entry.h"
#include "delivery/product_picking.h"
#include "delivery/working_list_model.h"

// 散数单价 and 单位数量 are added only when LooseUnitPrice yields a price, so without one both columns are
// left out of the line.
ChosenColumns WorkingListLineValues(const Row& goods, const ChooserTarget& target) {
    ChosenColumns out;
    auto copy = [&](const char* c) { out.append({QString::fromUtf8(c), goods.value(QString::fromUtf8(c))}); };
    out.append({QStringLiteral("客户名称"), target.customerName});
    out.append({QStringLiteral("psid"), target.psid});
    for (const char* c : {"商品编号", "名称", "类别", "规格型号", "单位", "售价", "产地"})
        copy(c);
    const QVariant perUnit = goods.value(QStringLiteral("单位数量"));
    if (const std::optional<double> loose = LooseUnitPrice(goods.value(QStringLiteral("售价")), perUnit)) {
        out.append({QStringLiteral("散数单价"), *loose});
        out.append({QStringLiteral("单位数量"), perUnit});
    }
    copy("含税单价");
    return out;
}

// Reads at most one row to see whether any line of the customer already carries the code.
bool IsInWorkingList(Db& db, const QString& goodsCode, const QString& customerName) {
    return db
        .first(QStringLiteral("SELECT 商品编号 FROM cust_sp WHERE (商品编号 = :spno) AND (客户名称 = :kf)") +
                   db.dialect().limit(1),
               {{QStringLiteral("spno"), goodsCode}, {QStringLiteral("kf"), customerName}})
        .has(QStringLiteral("商品编号"));
}

QVariant WriteWorkingListLine(Db& db, const Row& goods, const ChooserTarget& target) {
    // Without a customer nothing is written, and an invalid QVariant comes back.
    if (target.customerName.isEmpty())
        return {};
    QVariant key;
    // The insert runs in its own transaction, and key receives the new row's id.
    db.transaction([&] {
        key = InsertChosenColumns(db, QStringLiteral("cust_sp"), WorkingListLineValues(goods, target),
                                  QStringLiteral("id"));
    });
    return key;
}

ChosenColumns MaterialsToWorkingList::map(GoodsKind kind, const Row& goods,
                                          const ChooserTarget& target) const {
    return serves(kind) ? WorkingListLineValues(goods, target) : ChosenColumns();
}

bool MaterialsToWorkingList::take(const GoodsChoice& choice, ChooserMessages& messages) {
    if (!serves(choice.kind))
        return false;
    const Row goods = choice.goods();
    ChooserTarget target = choice.target;
    // A choice without a customer falls back to the entry page's current customer and psid.
    if (target.customerName.isEmpty() && m_entry) {
        target.customerName = m_entry->currentCustomerName();
        target.psid = m_entry->currentPsid();
    }
    if (target.customerName.isEmpty()) {
        messages.warn(QStringLiteral("请先选择客户！"));
        return false;
    }
    const bool sameCustomer = m_entry && m_entry->currentCustomerName() == target.customerName;
    // A psid of 0 is filled in only when the target is the page's current customer, so a line for
    // another customer keeps its own psid.
    if (sameCustomer && target.psid == 0)
        target.psid = m_entry->currentPsid();
    if (IsInWorkingList(m_db, goods.text(QStringLiteral("商品编号")), target.customerName) &&
        !messages.ask(kDuplicateGoodsQuestion))
        return false;

    // The model is written only for the page's current customer and an existing row. Every other
    // case inserts a new line into the database.
    WorkingListModel* lines = sameCustomer ? m_entry->workingList() : nullptr;
    if (lines && target.workingRow >= 0 && target.workingRow < lines->rowCount()) {
        // The opener's current line takes the goods item; the working list is written back
        // with its next write-back.
        for (const auto& [field, value] : WorkingListLineValues(goods, target))
            lines->setData(lines->index(target.workingRow, lines->fieldColumn(field)), value);
        m_entry->refreshTotals();
        return true;
    }
    // A new line: pending line edits go first, so that reading the list again keeps them.
    if (sameCustomer && !m_entry->writeBackWorkingList())
        return false;
    WriteWorkingListLine(m_db, goods, target);
    // Reloading the customer brings in the inserted line. The cursor then goes to the 商品编号 cell of
    // the last row.
    if (sameCustomer && target.psid != 0 && m_entry->setCurrentCustomer(target.psid)) {
        const int last = m_entry->workingList()->rowCount() - 1;
        if (last >= 0)
            m_entry->setCurrentLine(last, QStringLiteral("商品编号"));
    }
    return true;
}

bool ProductsToWorkingList::take(const GoodsChoice& choice, ChooserMessages& messages) {
    WorkingListModel* list = m_entry.workingList();
    if (!list)
        return false;
    // Ticked rows go in as a batch, without the duplicate question. A single chosen row is checked
    // against the list first.
    if (choice.ticked) {
        try {
            AddGoodsToWorkingList(m_db, *list, choice.rows);
        } catch (const DbError& e) {
            messages.error(QStringLiteral("数据保存不成功！\n") + e.message());
            return false;
        }
        messages.info(QStringLiteral("产品已加入!"));
        return true;
    }
    const Row chosen = choice.goods();
    if (InWorkingList(*list, chosen.value(QStringLiteral("商品编号")).toString()) &&
        !messages.ask(kDuplicateGoodsQuestion))
        return false;
    // A negative line means nothing was written, so the current line stays where it was.
    const int line = WriteChosenIntoLine(*list, m_entry.currentLine(), chosen.record());
    if (line >= 0)
        m_entry.setCurrentLine(line, QString());
    return true;
}
