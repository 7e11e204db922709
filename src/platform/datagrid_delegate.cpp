/*
 * Turns the grid's cells into editors and writes typed text back to the model. createEditor picks
 * the editor from the column's design in DataGridModel: a drop-down when there is a pick list, a
 * right-aligned line edit for numbers, Qt's default otherwise. setEditorData fills it, and
 * setModelData sends combo and number text through writeText, which parses it and keeps whole
 * numbers whole. eventFilter, installed on each editor by the view, intercepts Enter and "(" to
 * commit and ask for the next cell.
 */
#include "platform/datagrid_delegate.h"

#include "platform/datagrid_model.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

DataGridDelegate::DataGridDelegate(DataGridModel* columns, QObject* parent)
    : QStyledItemDelegate(parent), m_columns(columns) {}

bool DataGridDelegate::isParenKey(const QKeyEvent* event) {
    // The full-width bracket is what a Chinese keyboard layout gives for the same key.
    return event->key() == Qt::Key_ParenLeft || event->text() == QStringLiteral("(") ||
           event->text() == QStringLiteral("（");
}

bool DataGridDelegate::parseNumber(const QString& text, double* out) {
    QString t;
    t.reserve(text.size());
    // Text is trimmed, then full-width forms are mapped to ASCII and commas are dropped wherever
    // they stand: "1,234.5" reads as 1234.5, and "1,2,3" as 123.
    for (QChar ch : text.trimmed()) {
        const char16_t u = ch.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            t += QChar(u - 0xFF10 + '0');
        else if (u == 0xFF0E || u == 0x3002)
            t += QLatin1Char('.');
        else if (u == ',' || u == 0xFF0C)
            continue; // thousands separators
        else if (u == 0xFF0D)
            t += QLatin1Char('-');
        else
            t += ch;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    // Text that does not convert fails, as do infinity and NaN, so no such value reaches a cell.
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

bool DataGridDelegate::isNumeric(const QModelIndex& index) const {
    // A cell counts as numeric if its column is designed numeric or its current value has a number
    // type.
    return m_columns->isNumericColumn(index.column()) ||
           DataGridModel::isNumberType(index.data(Qt::EditRole));
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const DataGridColumn& column = m_columns->columnAt(index.column());
    if (!column.pickList.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // NoInsert keeps typed text out of the list, so the pick list stays as designed.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        combo->addItems(column.pickList);
        if (column.dropDownRows > 0)
            combo->setMaxVisibleItems(column.dropDownRows);
        if (column.dropDownWidth > 0)
            combo->view()->setMinimumWidth(column.dropDownWidth);
        return combo;
    }
    if (isNumeric(index)) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

namespace {

// The text box of an editor: the editor itself, what it hands its focus to, or a box inside it.
QLineEdit* textBoxOf(QWidget* editor) {
    QWidget* w = editor;
    // Focus proxies are followed to the widget that actually takes the keys.
    while (w->focusProxy())
        w = w->focusProxy();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return editor->findChild<QLineEdit*>();
}

} // namespace

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    QString text;
    if (DataGridModel::isNumberType(value))
        text = DataGridModel::formatNumber(value.toDouble(), -1);
    else if (!value.isNull())
        text = value.toString();
    QLineEdit* box = textBoxOf(editor);
    // The cell's value refreshed while the user types in it: the typing stays as it is.
    if (box && box->isModified())
        return;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setEditText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && isNumeric(index))
        edit->setText(text);
    else
        QStyledItemDelegate::setEditorData(editor, index);
    // As in a spreadsheet: what is typed into a cell replaces its value.
    if (box)
        box->selectAll();
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A combo's text also goes through writeText, so a numeric column with a pick list still
        // stores a number.
        writeText(combo->currentText(), model, index);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && isNumeric(index)) {
        writeText(edit->text(), model, index);
        return;
    }
    // Text columns edited in Qt's default editor are stored the way Qt stores them.
    QStyledItemDelegate::setModelData(editor, model, index);
}

void DataGridDelegate::writeText(const QString& text, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    if (!isNumeric(index)) {
        model->setData(index, text, Qt::EditRole);
        return;
    }
    if (text.trimmed().isEmpty()) {
        // A cleared number cell becomes null rather than 0 or an empty string.
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    double d = 0;
    if (!parseNumber(text, &d))
        return; // not a number: the cell keeps what it had
    // The cell's current type decides the stored type: "12.0" typed into an Int cell is stored as
    // the integer 12, while "12.5" is stored as a double.
    const int type = index.data(Qt::EditRole).metaType().id();
    const bool integral = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                          type == QMetaType::ULongLong;
    // The limit is below 2^53, so a double in this range holds the integer exactly before the
    // cast.
    if (integral && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        model->setData(index, static_cast<qlonglong>(d), Qt::EditRole);
    else
        model->setData(index, d, Qt::EditRole);
}

bool DataGridDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ignoring the keypad modifier lets the keypad Enter count; any other modifier, such as
        // Shift, lets the key through to the editor.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter =
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
        if ((enter && m_enterMovesNext) || (m_parenMovesNext && isParenKey(key))) {
            // The text is committed before the editor closes, and EditNextItem asks the view to
            // move on; returning true keeps the key from the editor, so "(" is never typed.
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
