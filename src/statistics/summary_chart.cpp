#include "statistics/summary_chart.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {

// The series' two axes, made once with the chart: the months along the bottom, the amounts on
// the left.
struct Axes {
    QCategoryAxis* x;
    QValueAxis* y;
};

Axes attachAxes(QChart* c, QBarSeries* series) {
    Axes a{new QCategoryAxis, new QValueAxis};
    a.x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    a.y->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(a.x, Qt::AlignBottom);
    c->addAxis(a.y, Qt::AlignLeft);
    series->attachAxis(a.x);
    series->attachAxis(a.y);
    return a;
}

// A text nobody sees that differs for each n: the axis keeps each label once, and months repeat
// (one row per product and month).
QString invisible(int n) {
    static const QChar marks[] = {QChar(0x200B), QChar(0x200C), QChar(0x200D), QChar(0x2060)};
    QString out;
    do {
        out += marks[n % 4];
        n /= 4;
    } while (n > 0);
    return out;
}

// At most this many month labels under the bars, so each stays readable however many bars.
constexpr int kMostLabels = 24;

// One red bar per entry, in order, at 0, 1, 2 … along the bottom. Each label stands under its bar,
// or, past kMostLabels bars, under a run of bars and names the first one's month.
void drawBars(QBarSeries* series, const Axes& axes, const QList<SummaryChart::Bar>& bars) {
    series->clear();
    auto* set = new QBarSet(QString());
    set->setColor(Qt::red);
    set->setBorderColor(Qt::darkRed);
    double low = 0, high = 0;
    for (const SummaryChart::Bar& b : bars) {
        set->append(b.value);
        low = std::min(low, b.value);
        high = std::max(high, b.value);
    }
    series->append(set);
    series->setBarWidth(0.7);

    const int n = int(bars.size());
    const int run = std::max(1, (n + kMostLabels - 1) / kMostLabels);
    for (const QString& label : axes.x->categoriesLabels())
        axes.x->remove(label);
    axes.x->setStartValue(-0.5);
    for (int i = 0; i < n; i += run)
        axes.x->append(bars[i].label + invisible(i), std::min(i + run, n) - 0.5);
    axes.x->setRange(-0.5, std::max(n, 1) - 0.5);
    axes.x->setLabelsAngle(n / run > 12 ? -90 : 0);
    axes.y->setRange(low, high > low ? high : low + 1);
    axes.y->applyNiceNumbers();
}

// A chart without title or legend holding one bar series.
QChart* newChart(QBarSeries** series) {
    auto* c = new QChart;
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);
    *series = new QBarSeries(c);
    c->addSeries(*series);
    return c;
}

} // namespace

SummaryChart::SummaryChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DBChart1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tmc = new QLabel(this);
    m_tmc->setObjectName(QStringLiteral("tmc"));
    m_tmc->setAlignment(Qt::AlignHCenter);
    QFont big = m_tmc->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_tmc->setFont(big);
    layout->addWidget(m_tmc);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("chartNote"));
    m_note->setAlignment(Qt::AlignHCenter);
    m_note->hide();
    layout->addWidget(m_note);

    QChart* chart = newChart(&m_series);
    const Axes axes = attachAxes(chart, m_series);
    m_x = axes.x;
    m_y = axes.y;
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_view, 1);
    setBars(QString(), {});
}

void SummaryChart::setBars(const QString& label, const QList<Bar>& bars, bool more) {
    m_bars = bars;
    m_tmc->setText(label);
    m_note->setText(more ? QStringLiteral("行数太多，图中只画出前%1行。").arg(bars.size()) : QString());
    m_note->setVisible(more);
    drawBars(m_series, Axes{m_x, m_y}, bars);
}

QString SummaryChart::label() const {
    return m_tmc->text();
}

QString SummaryChart::note() const {
    return m_note->text();
}

QChart* SummaryChart::chart() const {
    return m_view->chart();
}

QImage SummaryChart::picture(QSize size) const {
    // A chart of its own on a scene of its own, laid out at a screen-like width whatever the page
    // (the one on the page may never have been shown), then drawn scaled up to the pixels asked.
    QGraphicsScene scene;
    QBarSeries* series = nullptr;
    QChart* c = newChart(&series);
    c->setBackgroundRoundness(0);
    drawBars(series, attachAxes(c, series), m_bars);
    scene.addItem(c);
    const double scale = size.width() / 1000.0;
    const QSizeF logical(1000, size.height() / scale);
    c->setGeometry(QRectF(QPointF(0, 0), logical));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(image.rect()), QRectF(QPointF(0, 0), logical));
    return image;
}
