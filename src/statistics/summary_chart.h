#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class QBarSeries;
class QLabel;

// The chart page of the statistics window: the label tmc naming the report on show above one
// red bar series on a chart without title, one bar per result row.
class SummaryChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label; // the row's month, "yyyy-mm"
        double value;  // the row's amount
    };

    explicit SummaryChart(QWidget* parent = nullptr);

    // Shows these bars in this order under the label text.
    void setBars(const QString& label, const QList<Bar>& bars);
    QString label() const;
    QList<Bar> bars() const { return m_bars; }
    QChart* chart() const;
    // The chart drawn at size pixels (for print), white around.
    QImage picture(QSize size) const;

private:
    QLabel* m_tmc = nullptr;
    QChartView* m_view = nullptr;
    QBarSeries* m_series = nullptr;
    QList<Bar> m_bars;
};
