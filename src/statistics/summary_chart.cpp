#include "statistics/summary_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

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

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    m_series = new QBarSeries(chart);
    chart->addSeries(m_series);
    m_view = new QChartView(chart, this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_view, 1);
    setBars(QString(), {});
}

namespace {

// One red bar per entry on a chart without title or legend, the months along the bottom.
void drawBars(QChart* c, QBarSeries* series, const QList<SummaryChart::Bar>& bars) {
    series->clear();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    auto* set = new QBarSet(QString());
    set->setColor(Qt::red);
    set->setBorderColor(Qt::darkRed);
    // The category axis keeps each text once; months repeat (one row per product and month), so a
    // repeated one is made distinct by invisible characters and every row keeps its own bar.
    QStringList categories;
    double low = 0, high = 0;
    for (const SummaryChart::Bar& b : bars) {
        QString text = b.label;
        while (categories.contains(text))
            text += QChar(0x200B);
        categories << text;
        set->append(b.value);
        low = std::min(low, b.value);
        high = std::max(high, b.value);
    }
    series->append(set);
    series->setBarWidth(0.7);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    if (categories.size() > 24)
        x->setLabelsAngle(-90);
    auto* y = new QValueAxis;
    y->setRange(low, high > low ? high : low + 1);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

} // namespace

void SummaryChart::setBars(const QString& label, const QList<Bar>& bars) {
    m_bars = bars;
    m_tmc->setText(label);
    drawBars(m_view->chart(), m_series, bars);
}

QString SummaryChart::label() const {
    return m_tmc->text();
}

QChart* SummaryChart::chart() const {
    return m_view->chart();
}

QImage SummaryChart::picture(QSize size) const {
    // A chart of its own on a scene of its own, laid out at a screen-like width whatever the page
    // (the one on the page may never have been shown), then drawn scaled up to the pixels asked.
    QGraphicsScene scene;
    auto* c = new QChart;
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundRoundness(0);
    auto* series = new QBarSeries(c);
    c->addSeries(series);
    drawBars(c, series, m_bars);
    scene.addItem(c);
    const double scale = size.width() / 1200.0;
    const QSizeF logical(1200, size.height() / scale);
    c->setGeometry(QRectF(QPointF(0, 0), logical));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(image.rect()), QRectF(QPointF(0, 0), logical));
    return image;
}
