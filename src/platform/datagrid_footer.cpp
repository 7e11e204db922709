/*
 * Draws the strip under a grid that shows each column's sum, row count or label. Changes to the
 * rows only mark the figures dirty. A zero-delay timer then works them out in ten-thousandths, in
 * 64-bit integers, either from sums handed in by field or by adding up the source model, first
 * fetching every row a query model holds back. Changes to header sections, scrolling and view
 * geometry only repaint, with each cell placed under its column through the header's section
 * positions. While waiting, or while dirty, no figures show.
 */
#include "platform/datagrid_footer.h"

#include "platform/datagrid_model.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <cmath>
#include <limits>

namespace {

// Larger amounts would not fit ten-thousandths into 64 bits; no real cell holds them.
constexpr double kMaxAbsValue = 9.0e14;
// Pixels kept free at each side of a footer cell's text and above and below it.
constexpr int kPadding = 4;

qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 out = 0;
    // An overflow can only happen when both values have the same sign, so the sign of b tells
    // which limit to return.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

} // namespace

DataGridFooter::DataGridFooter(DataGridModel* model, QTableView* view, QWidget* parent)
    : QWidget(parent), m_model(model), m_view(view), m_label(QStringLiteral("合计")) {
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Row changes only mark the figures dirty; the work is left to the timer, so a burst of
    // signals leads to one computation.
    connect(model, &QAbstractItemModel::dataChanged, this, &DataGridFooter::markDirty);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DataGridFooter::markDirty);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DataGridFooter::markDirty);
    connect(model, &QAbstractItemModel::modelReset, this, &DataGridFooter::markDirty);
    connect(model, &QAbstractItemModel::layoutChanged, this, &DataGridFooter::markDirty);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &DataGridFooter::markDirty);

    // Follow the columns: widths, moves, hiding, scrolling and the view's own size.
    QHeaderView* header = view->horizontalHeader();
    // Column geometry does not change any figure, so these signals only repaint.
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::sectionCountChanged, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::rangeChanged, this, repaint);
    m_viewport = view->viewport();
    view->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

bool DataGridFooter::hasFooterColumns() const {
    for (const DataGridColumn& c : m_model->columns()) {
        if (c.footer != FooterKind::None)
            return true;
    }
    return false;
}

void DataGridFooter::setLabel(const QString& label) {
    m_label = label;
    setAccessibleName(label);
    update();
}

void DataGridFooter::markDirty() {
    m_dirty = true;
    if (m_waiting) {
        update();
        return;
    }
    // During a computation, fetchMore emits rowsInserted; m_computing keeps that from scheduling
    // another pass, and the computation clears m_dirty at its end anyway.
    if (m_pending || m_computing)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        ensureComputed();
        update();
    });
}

void DataGridFooter::setSumSource(SumSource source) {
    m_sumSource = std::move(source);
    markDirty();
}

void DataGridFooter::setWaiting(bool waiting) {
    m_waiting = waiting;
    markDirty();
}

qint64 DataGridFooter::toUnits(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return 0;
    double d = 0;
    if (DataGridModel::isNumberType(value)) {
        d = value.toDouble();
    } else {
        bool ok = false;
        d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0;
    }
    // The 9.0e14 limit times 10000 stays under the qint64 maximum; larger values, like text that
    // does not parse, count as 0.
    if (!std::isfinite(d) || std::fabs(d) > kMaxAbsValue)
        return 0;
    // Rounded to ten-thousandths, so 12.345 becomes 123450 and adding up has no floating-point
    // drift.
    return static_cast<qint64>(std::llround(d * 10000.0));
}

QString DataGridFooter::formatUnits(qint64 units, int decimals) {
    const bool negative = units < 0;
    // Magnitude without overflow for the most negative value.
    quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    // Example with 123456 units (12.3456) and 2 decimals: step is 100, 1234 plus a remainder of 56
    // (at least 50) gives 1235, so 123500. That is whole 12 and frac "35", giving "12.35". With -1
    // decimals, 123450 gives "12.345".
    int shown = decimals < 0 ? 4 : std::min(decimals, 4);
    if (shown < 4) {
        quint64 step = 1;
        for (int i = shown; i < 4; ++i)
            step *= 10;
        magnitude = (magnitude / step + (magnitude % step >= step / 2 ? 1 : 0)) * step; // half away from zero
    }
    const quint64 whole = magnitude / 10000;
    QString frac = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0')).left(shown);
    if (decimals < 0) {
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    } else if (decimals > 4) {
        frac += QString(decimals - 4, QLatin1Char('0'));
    }
    QString text = QString::number(whole);
    if (!frac.isEmpty())
        text += QLatin1Char('.') + frac;
    // A negative amount that rounds to zero, such as -40 units at 2 decimals, shows as "0.00"
    // without a sign.
    if (negative && magnitude != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

void DataGridFooter::ensureComputed(bool mayFetch) {
    if (!m_dirty || m_computing || m_waiting)
        return;
    const std::optional<QHash<QString, qint64>> given = m_sumSource ? m_sumSource() : std::nullopt;
    // Handed-in sums mean no fetching; Count then uses only the rows already loaded.
    const bool mustFetch = !given && hasFooterColumns() && m_model->canFetchMore({});
    // From paint, which passes false, a computation that would fetch is left dirty.
    if (mustFetch && !mayFetch)
        return;
    m_computing = true;
    const int columns = m_model->columnCount();
    if (mustFetch) {
        // A query model hands out its rows in batches; a sum needs them all.
        while (m_model->canFetchMore({})) {
            const int before = m_model->rowCount();
            m_model->fetchMore({});
            // A fetch that adds no rows ends the loop, so a model that keeps reporting more cannot
            // spin forever.
            if (m_model->rowCount() == before)
                break;
        }
    }
    m_rows = m_model->rowCount();
    m_units = QList<qint64>(columns, 0);
    const QAbstractItemModel* source = m_model->sourceModel();
    for (int c = 0; c < columns; ++c) {
        // Handed-in sums fill only Sum columns; a field missing from the hash gives 0.
        if (given) {
            if (m_model->columnAt(c).footer == FooterKind::Sum)
                m_units[c] = given->value(m_model->columnAt(c).field);
            continue;
        }
        const int sc = m_model->sourceColumn(c);
        // Columns whose field the source model lacks have no source column and keep 0.
        if (m_model->columnAt(c).footer != FooterKind::Sum || sc < 0)
            continue;
        qint64 sum = 0;
        for (int r = 0; r < m_rows; ++r)
            sum = saturatingAdd(sum, toUnits(source->index(r, sc).data(Qt::EditRole)));
        m_units[c] = sum;
    }
    m_dirty = false;
    m_computing = false;

    QStringList description;
    for (int c = 0; c < columns; ++c) {
        if (m_model->columnAt(c).footer != FooterKind::None)
            description << m_model->columnAt(c).shownTitle() + QLatin1Char(' ') + cachedText(c);
    }
    // The description is built after m_dirty is cleared, so cachedText gives the new figures.
    setAccessibleDescription(description.join(QStringLiteral("，")));
}

double DataGridFooter::value(int column) {
    ensureComputed();
    if (column < 0 || column >= m_model->columnCount())
        return 0;
    switch (m_model->columnAt(column).footer) {
    case FooterKind::Sum:
        return column < m_units.size() ? double(m_units.at(column)) / 10000.0 : 0.0;
    case FooterKind::Count:
        // Count is the number of rows loaded at the last computation.
        return m_rows;
    case FooterKind::None:
        break;
    }
    return 0;
}

QString DataGridFooter::text(int column) {
    ensureComputed();
    // While waiting, or while a fetch is still due, the text is empty rather than stale.
    return m_dirty ? QString() : cachedText(column);
}

QString DataGridFooter::cachedText(int column) const {
    if (column < 0 || column >= m_model->columnCount())
        return {};
    const DataGridColumn& c = m_model->columnAt(column);
    switch (c.footer) {
    case FooterKind::Sum:
        return formatUnits(column < m_units.size() ? m_units.at(column) : 0, c.decimals);
    case FooterKind::Count:
        return QString::number(m_rows);
    case FooterKind::None:
        break;
    }
    return {};
}

QSize DataGridFooter::sizeHint() const {
    // The height is at least 24 pixels, or the font height plus padding above and below.
    return QSize(100, std::max(24, fontMetrics().height() + 2 * kPadding));
}

int DataGridFooter::firstVisibleColumn() const {
    const QHeaderView* header = m_view->horizontalHeader();
    // The header is walked in visual order, and the logical index of the first shown section is
    // returned.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

QRect DataGridFooter::cellRect(int column) const {
    const QHeaderView* header = m_view->horizontalHeader();
    if (header->isSectionHidden(column))
        return {};
    const QWidget* viewport = m_view->viewport();
    // x0 is the viewport's left edge in footer coordinates, so cells line up with the columns past
    // the vertical header; sectionViewportPosition already takes off the horizontal scroll.
    const int x0 = mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x();
    return QRect(x0 + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
}

void DataGridFooter::paintEvent(QPaintEvent*) {
    // Summing here is fine; fetching more rows while painting is not, so that waits for the timer.
    ensureComputed(false);
    // When paint could not compute because a fetch is needed, it schedules the timer, which may
    // fetch.
    if (m_dirty && !m_waiting)
        markDirty();
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const QColor line = palette().mid().color();
    p.setPen(line);
    p.drawLine(0, 0, width() - 1, 0);

    const QWidget* viewport = m_view->viewport();
    const int x0 = mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x();
    // Clipping to the viewport keeps cells scrolled off to the left from drawing under the row
    // header.
    p.setClipRect(QRect(x0, 0, viewport->width(), height()));

    const int first = firstVisibleColumn();
    bool ownLabel = false;
    for (int c = 0; c < m_model->columnCount(); ++c)
        // A label under a hidden column shows nowhere: the first column takes the grid's then.
        ownLabel = ownLabel || (m_model->columnAt(c).visible && !m_model->columnAt(c).footerLabel.isEmpty());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QRect cell = cellRect(c);
        if (cell.isEmpty())
            continue;
        p.setPen(line);
        p.drawLine(cell.right(), 1, cell.right(), height() - 1);
        const DataGridColumn& def = m_model->columnAt(c);
        QString shown;
        // Figures align right unless the column sets a horizontal alignment; footer labels always
        // align right.
        Qt::Alignment align = Qt::AlignRight;
        if (def.footer != FooterKind::None) {
            shown = m_dirty ? QString() : cachedText(c);
            if (def.alignment & Qt::AlignHorizontal_Mask)
                align = def.alignment & Qt::AlignHorizontal_Mask;
        } else if (!def.footerLabel.isEmpty()) {
            shown = def.footerLabel;
            align = Qt::AlignRight;
        } else if (c == first && hasFooterColumns() && !ownLabel) {
            shown = m_label;
            align = Qt::AlignHCenter;
        }
        if (shown.isEmpty())
            continue;
        const QRect textRect = cell.adjusted(kPadding, 0, -kPadding - 1, 0);
        p.setPen(palette().buttonText().color());
        p.drawText(textRect, int(align | Qt::AlignVCenter),
                   fontMetrics().elidedText(shown, Qt::ElideRight, textRect.width()));
    }
}

bool DataGridFooter::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_view || watched == m_viewport) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
         event->type() == QEvent::LayoutRequest))
        update();
    return QWidget::eventFilter(watched, event);
}

bool DataGridFooter::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int c = 0; c < m_model->columnCount(); ++c) {
            // Hidden columns have an empty rect, so they get no tooltip.
            if (m_model->columnAt(c).footer != FooterKind::None && cellRect(c).contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   m_model->columnAt(c).shownTitle() + QStringLiteral("：") + text(c), this);
                return true;
            }
        }
        // Off a footer cell, any shown tooltip is hidden and the event is still taken as handled.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
