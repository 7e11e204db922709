#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "data/db.h"
#include "delivery/line_table_model.h"

// The lines of a stored note as the records page uses them: copied into a customer's working
// list as the start of a new note, and corrected while the note is still unprinted.
namespace records {

// The line columns a copied note brings into the working list (cust_sp).
const QStringList& CopiedLineColumns();

// Replaces the working list (cust_sp) of the customer with the lines of the note, in line
// order, in one transaction. The customer need not be the note's. Returns the number of lines
// copied. Throws DbError; nothing is changed then.
int CopyNoteToWorkingList(Db& db, const QString& number, const QString& customerName, qint64 customerPsid);

// The lines of one stored note (shdsp) as the records page corrects them, held in memory and
// written back in one batch; typed numbers recompute their line as on the entry page, and a typed
// goods code that names a product brings the product's columns at the customer's remembered price.
class NoteLineTable : public LineTableModel {
    Q_OBJECT
public:
    explicit NoteLineTable(Db& db, QObject* parent = nullptr);

    // Shows the lines of a note; new lines carry its number and customer.
    void setNote(const QString& number, const QString& customer);
    QString number() const { return m_number; }
    QString customer() const { return m_customer; }

    // Appends an empty line of the note; its row, or -1.
    int appendLine();
    // Appends one computed line per product (rows of the chooser's table or of cp); the first new
    // row, or -1 when there was none.
    int addGoods(const QList<Row>& goods);
    // Writes a product into a line: 商品编号, 名称, 类别, 规格型号, 单位, 售价, 产地; recomputes it.
    void writeGoods(int row, const Row& goods);
    bool hasGoods(const QString& code) const;

protected:
    void primeRow(int row) override;
    void cellEdited(int row, const QString& field, const QVariant& stored) override;

private:
    QString m_number;
    QString m_customer;
};

// The product with this code, its 售价 replaced by the customer's remembered price when there is
// one; nothing when no product has the code.
std::optional<Row> GoodsForLine(Db& db, const QString& code, const QString& customer);

// Writes the corrected lines of a note held in the model (a shdsp model) and recomputes the
// note's total, capitals, 累计欠款 and the customer's debt, in one transaction. Returns an empty
// text on success, else the reason; the model keeps its pending rows then.
QString SaveCorrectedLines(Db& db, NoteLineTable& lines, const QString& number);

} // namespace records
