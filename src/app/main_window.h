#pragma once

#include <QMainWindow>
#include <functional>

struct AppContext;
class GridRegistry;
class QLabel;
class QTimer;

// The main window Form1: the frame that the pages, toolbar and start page hang in.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& ctx, GridRegistry& grids, QWidget* parent = nullptr);

    // The steps that follow a successful login (status panes, caption, layouts).
    void afterLogin();
    // The close sequence run when the window closes; set by the application.
    void setCloseSequence(std::function<void()> fn) { m_closeSequence = std::move(fn); }

    QString mode() const;   // the hidden label tlb
    QString pzt() const;    // the hidden label pzt

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateClock();

    AppContext& m_ctx;
    GridRegistry& m_grids;
    QLabel* m_tlb;
    QLabel* m_pzt;
    QLabel* m_czyh;
    QLabel* m_clock;
    QLabel* m_wk;
    QTimer* m_timer;
    std::function<void()> m_closeSequence;
    bool m_closed = false;
};

// The weekday as the status bar shows it ("星期天" … "星期六").
QString weekdayText(int dayOfWeek);
