#include "printing/records_lines.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

#include "data/db.h"
#include "masterdata/batch_table_model.h"
#include "printing/note_states.h"

namespace records {

namespace {

bool isNumberColumn(const QSqlRecord& rec, int column) {
    const int t = rec.field(column).metaType().id();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float;
}

QVariant nullNumber() {
    return QVariant(QMetaType(QMetaType::Double));
}

QVariant var(const std::optional<double>& v) {
    return v ? QVariant(*v) : nullNumber();
}

// What a product gives a line, whether chosen or named by a typed code.
const QStringList kGoodsColumns = {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("类别"),
                                   QStringLiteral("规格型号"), QStringLiteral("单位"), QStringLiteral("售价"),
                                   QStringLiteral("产地")};

} // namespace

NoteLineTable::NoteLineTable(Db& db, QObject* parent)
    : BatchTableModel(db, QStringLiteral("shdsp"), QStringLiteral("spid"), parent) {
    connect(this, &QSqlTableModel::primeInsert, this, [this](int, QSqlRecord& record) {
        record.setValue(QStringLiteral("送货单号"), m_number);
        record.setGenerated(QStringLiteral("送货单号"), true);
        record.setValue(QStringLiteral("客户名称"), m_customer);
        record.setGenerated(QStringLiteral("客户名称"), true);
    });
}

void NoteLineTable::setNote(const QString& number, const QString& customer) {
    m_number = number;
    m_customer = customer;
    setStatement(QStringLiteral("SELECT * FROM shdsp WHERE 送货单号 = :n ORDER BY spid"),
                 {{QStringLiteral("n"), number}});
    select();
}

LineValues NoteLineTable::lineValues(int row) const {
    return ReadLine([&](const QString& f) { return data(index(row, fieldIndex(f))); });
}

void NoteLineTable::put(int row, const QString& field, const QVariant& value) {
    const QModelIndex i = index(row, fieldIndex(field));
    const QVariant current = data(i);
    if (current.isNull() == value.isNull() && current == value)
        return;
    QSqlTableModel::setData(i, value, Qt::EditRole);
}

void NoteLineTable::recompute(int row, LineTrigger trigger) {
    if (m_formula == AmountFormula::None || trigger == LineTrigger::None)
        return;
    LineValues line = lineValues(row);
    switch (trigger) {
    case LineTrigger::Compute:
        ComputeLine(line, m_formula);
        break;
    case LineTrigger::TaxRate:
        TaxRateChanged(line, m_formula);
        break;
    case LineTrigger::TaxPrice:
        TaxPriceChanged(line, m_formula);
        break;
    case LineTrigger::None:
        break;
    }
    using namespace LineFields;
    put(row, price, var(line.price));
    put(row, tax, var(line.tax));
    put(row, amount, var(line.amount));
    put(row, area, var(line.area));
}

bool NoteLineTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid())
        return QSqlTableModel::setData(index, value, role);
    QVariant stored = value;
    if (isNumberColumn(record(), index.column())) {
        if (!value.isValid() || value.isNull() ||
            (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
            stored = nullNumber();
        } else if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const std::optional<double> d = parseNumber(value.toString(), &ok);
            if (!ok)
                return false;
            stored = var(d);
        }
    }
    const QVariant before = data(index);
    if (before == stored && before.isNull() == stored.isNull())
        return true;
    if (!QSqlTableModel::setData(index, stored, role))
        return false;
    if (m_computing)
        return true;
    m_computing = true;
    const QString field = record().fieldName(index.column());
    if (field == QStringLiteral("商品编号") && !stored.toString().trimmed().isEmpty()) {
        // A typed code of a known product brings the product, as choosing it would.
        std::optional<Row> goods;
        try {
            goods = GoodsForLine(db(), stored.toString().trimmed(), m_customer);
        } catch (const DbError&) {
            goods.reset();
        }
        if (goods) {
            writeGoods(index.row(), *goods);
            put(index.row(), QStringLiteral("商品编号"), stored);
        }
    } else {
        recompute(index.row(), triggerOf(field));
    }
    m_computing = false;
    return true;
}

int NoteLineTable::appendLine() {
    const int row = rowCount();
    return insertRows(row, 1) ? row : -1;
}

void NoteLineTable::writeGoods(int row, const Row& goods) {
    const bool computing = m_computing;
    m_computing = true;
    for (const QString& c : kGoodsColumns)
        put(row, c, goods.has(c) ? goods.value(c) : QVariant());
    put(row, QStringLiteral("送货单号"), m_number);
    if (data(index(row, fieldIndex(QStringLiteral("客户名称")))).toString().isEmpty())
        put(row, QStringLiteral("客户名称"), m_customer);
    recompute(row, LineTrigger::Compute);
    m_computing = computing;
}

int NoteLineTable::addGoods(const QList<Row>& goods) {
    int first = -1;
    for (const Row& g : goods) {
        const int row = appendLine();
        if (row < 0)
            break;
        if (first < 0)
            first = row;
        writeGoods(row, g);
    }
    return first;
}

bool NoteLineTable::hasGoods(const QString& code) const {
    const int c = fieldIndex(QStringLiteral("商品编号"));
    for (int r = 0; r < rowCount(); ++r)
        if (data(index(r, c)).toString() == code)
            return true;
    return false;
}

std::optional<Row> GoodsForLine(Db& db, const QString& code, const QString& customer) {
    Row goods =
        db.first(QStringLiteral("SELECT * FROM cp WHERE 商品编号 = :c ORDER BY 编号") + db.dialect().limit(1),
                 {{QStringLiteral("c"), code}});
    if (!goods.has(QStringLiteral("商品编号")))
        return std::nullopt;
    const QVariant remembered =
        db.scalar(QStringLiteral("SELECT 客户价格 FROM khdj WHERE 客户名称 = :k AND 商品编号 = :c"),
                  {{QStringLiteral("k"), customer}, {QStringLiteral("c"), code}});
    QSqlRecord rec = goods.record();
    if (remembered.isValid() && !remembered.isNull())
        rec.setValue(QStringLiteral("售价"), remembered);
    return Row(rec);
}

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
