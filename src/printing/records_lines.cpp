#include "printing/records_lines.h"

#include <QStringList>

#include "data/db.h"
#include "masterdata/batch_table_model.h"
#include "printing/note_states.h"

namespace records {

const QStringList& CopiedLineColumns() {
    static const QStringList columns = {
        QStringLiteral("商品编号"), QStringLiteral("名称"),     QStringLiteral("规格型号"), QStringLiteral("产地"),
        QStringLiteral("单位"),     QStringLiteral("数量"),     QStringLiteral("售价"),     QStringLiteral("金额"),
        QStringLiteral("备注"),     QStringLiteral("类别"),     QStringLiteral("折扣"),     QStringLiteral("条码"),
        QStringLiteral("散数"),     QStringLiteral("散数单价"), QStringLiteral("其它1"),    QStringLiteral("其它2"),
        QStringLiteral("其它3"),    QStringLiteral("税率"),     QStringLiteral("含税单价"), QStringLiteral("税额"),
        QStringLiteral("单位数量"), QStringLiteral("散数单位"), QStringLiteral("订单号码")};
    return columns;
}

int CopyNoteToWorkingList(Db& db, const QString& number, const QString& customerName, qint64 customerPsid) {
    QStringList cols;
    for (const QString& c : CopiedLineColumns())
        cols << QStringLiteral("\"") + c + QStringLiteral("\"");
    const QString list = cols.join(QStringLiteral(", "));
    int copied = 0;
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM cust_sp WHERE 客户名称 = :c"), {{QStringLiteral("c"), customerName}});
        copied = db.exec(QStringLiteral("INSERT INTO cust_sp (") + list + QStringLiteral(", 客户名称, psid) SELECT ") + list +
                             QStringLiteral(", :c, :p FROM shdsp WHERE 送货单号 = :n ORDER BY spid"),
                         {{QStringLiteral("c"), customerName},
                          {QStringLiteral("p"), customerPsid},
                          {QStringLiteral("n"), number}});
    });
    return copied;
}

QString SaveCorrectedLines(Db& db, BatchTableModel& lines, const QString& number) {
    QString failure;
    bool written = false;
    try {
        db.transaction([&] {
            failure = lines.writeBack();
            if (!failure.isEmpty())
                throw DbError(failure);
            written = true;
            notes::RecomputeNoteTotal(db, number);
        });
    } catch (const DbError& e) {
        // The lines were written inside the rolled-back transaction: the model no longer knows
        // them as pending, so it shows the stored lines again.
        if (written)
            lines.select();
        return e.message().isEmpty() ? QStringLiteral("数据保存不成功！") : e.message();
    }
    return {};
}

} // namespace records
