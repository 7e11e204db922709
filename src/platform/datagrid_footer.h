#pragma once

#include <QHash>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class DataGridModel;
class QTableView;

// The strip under a grid that shows each column's sum or row count, lined up with the columns
// as they are resized, moved, hidden and scrolled. Sums are kept in four-decimal fixed point so
// that money adds up exactly; an empty cell counts as 0. Values are worked out again after any
// change of the rows, at most once per pass of the event loop, or at once when asked for.
class DataGridFooter : public QWidget {
    Q_OBJECT

public:
    DataGridFooter(DataGridModel* model, QTableView* view, QWidget* parent = nullptr);

    bool hasFooterColumns() const;
    // Sum or row count of a grid column (0 for a column without a footer).
    double value(int column);
    QString text(int column);
    // Shown under the first column when that column has no footer of its own.
    void setLabel(const QString& label);
    void markDirty();
    // Sums worked out elsewhere (one aggregate statement over the listed rows), by field, in
    // ten-thousandths: the footer then never fetches the rows a query model holds back. Nothing
    // from the source: the footer adds up the rows itself.
    using SumSource = std::function<std::optional<QHash<QString, qint64>>()>;
    void setSumSource(SumSource source);
    // While the sums are being worked out elsewhere (a read in the background), the footer shows
    // no figures and never adds up or fetches the rows itself.
    void setWaiting(bool waiting);
    bool waiting() const { return m_waiting; }

    // Fixed-point helpers: a cell value in ten-thousandths, and such a number as text.
    static qint64 toUnits(const QVariant& value);
    static QString formatUnits(qint64 units, int decimals);
    // Where a column's cell lies in the strip; empty for a hidden column.
    QRect cellRect(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ensureComputed(bool mayFetch = true);
    QString cachedText(int column) const;
    int firstVisibleColumn() const;

    DataGridModel* m_model;
    QTableView* m_view;
    QWidget* m_viewport = nullptr;
    QList<qint64> m_units;
    int m_rows = 0;
    QString m_label;
    bool m_dirty = true;
    bool m_pending = false;
    bool m_computing = false;
    bool m_waiting = false;
    SumSource m_sumSource;
};
