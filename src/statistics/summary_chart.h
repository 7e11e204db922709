#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class QBarSeries;
class QCategoryAxis;
class QValueAxis;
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

    // The most bars a chart draws: ten years of a dozen products; past that no bar can be read,
    // and the chart would take long to lay out.
    static constexpr int kMostBars = 2000;

    // Shows these bars in this order under the label text. more: the result had rows beyond
    // these, which a note under the label says.
    void setBars(const QString& label, const QList<Bar>& bars, bool more = false);
    QString note() const;
    QString label() const;
    QList<Bar> bars() const { return m_bars; }
    QChart* chart() const;
    // The chart drawn at size pixels (for print), white around.
    QImage picture(QSize size) const;

private:
    QLabel* m_tmc = nullptr;
    QLabel* m_note = nullptr;
    QChartView* m_view = nullptr;
    QBarSeries* m_series = nullptr;
    QCategoryAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    QList<Bar> m_bars;
};
