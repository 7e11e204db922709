#pragma once

#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <functional>

// The goods-code cells carry a small "…" button that opens a goods chooser for their line (the
// record editor's products, a return's raw materials).
// Enter in the cell's editor moves on like everywhere else in the grid.
class GoodsCodeDelegate : public QStyledItemDelegate {
public:
    // shown: whether the button is drawn now (the lines are editable); pressed: the view row.
    GoodsCodeDelegate(std::function<bool()> shown, std::function<void(int viewRow)> pressed, QObject* parent);

    static QRect buttonRect(const QRect& cell);
    // Where the code is written while the button is shown: the cell left of the button.
    static QRect textRect(const QRect& cell);
    // A width that shows a 13-digit barcode whole beside the button.
    static int fittingWidth(const QFontMetrics& metrics);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_shown;
    std::function<void(int)> m_pressed;
};
