#pragma once

#include <QStyledItemDelegate>

class DataGridModel;

// Edits grid cells: a column with a pick list through an editable drop-down list, a number
// column through a plain line edit (no spin box that would cut decimals or clamp the range),
// everything else as Qt would. Enter and, when enabled, "(" finish the edit and ask the view to
// move on to the next cell.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    DataGridDelegate(DataGridModel* columns, QObject* parent = nullptr);

    void setEnterMovesNext(bool on) { m_enterMovesNext = on; }
    void setParenMovesNext(bool on) { m_parenMovesNext = on; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Reads a typed number; full-width digits and thousands separators are accepted.
    static bool parseNumber(const QString& text, double* out);
    static bool isParenKey(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isNumeric(const QModelIndex& index) const;
    void writeText(const QString& text, QAbstractItemModel* model, const QModelIndex& index) const;

    DataGridModel* m_columns;
    bool m_enterMovesNext = true;
    bool m_parenMovesNext = false;
};
