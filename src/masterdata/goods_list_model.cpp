/*
 * Checks string edits against the column length the schema defines before they reach the pending
 * rows. A text that is too long is refused and reported through textRefused.
 */
#include "masterdata/goods_list_model.h"

#include "data/schema.h"

bool GoodsListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role == Qt::EditRole && index.isValid() && value.typeId() == QMetaType::QString) {
        const QString field = fields().value(index.column());
        const int limit = schema::textColumnLength(table(), field);
        const qsizetype length = value.toString().size();
        // A limit of 0 or less means no known length, so the text passes. For example, with a
        // limit of 20, a 25-character text is refused and both numbers go into the message.
        if (limit > 0 && length > limit) {
            Q_EMIT textRefused(QStringLiteral("%1不能超过%2个字符（现有%3个），请改短一些。")
                                   .arg(schema::definedColumnName(table(), field))
                                   .arg(limit)
                                   .arg(length));
            return false;
        }
    }
    return PendingRowsModel::setData(index, value, role);
}
