#include "app/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "app/app_context.h"
#include "app/app_info.h"
#include "app/grid_registry.h"
#include "platform/clock.h"

QString weekdayText(int dayOfWeek) {
    static const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QString::fromUtf8(names[dayOfWeek - 1]);
}

MainWindow::MainWindow(AppContext& ctx, GridRegistry& grids, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_grids(grids) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(AppInfo::captionForMode(AppInfo::modePro()));
    resize(1200, 800);

    m_tlb = new QLabel(this);
    m_tlb->setObjectName(QStringLiteral("tlb"));
    m_tlb->hide();
    m_pzt = new QLabel(this);
    m_pzt->setObjectName(QStringLiteral("pzt"));
    m_pzt->hide();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainpanel"));
    setCentralWidget(central);

    m_czyh = new QLabel(this);
    m_czyh->setObjectName(QStringLiteral("czyh"));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("clock"));
    m_wk = new QLabel(this);
    m_wk->setObjectName(QStringLiteral("wk"));
    statusBar()->addWidget(m_czyh, 3);
    statusBar()->addPermanentWidget(m_clock);
    statusBar()->addPermanentWidget(m_wk);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &MainWindow::updateClock);
    m_timer->start(1000);
    updateClock();
}

QString MainWindow::mode() const { return m_tlb->text(); }
QString MainWindow::pzt() const { return m_pzt->text(); }

void MainWindow::updateClock() {
    m_clock->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void MainWindow::afterLogin() {
    const Session& s = m_ctx.session;
    m_tlb->setText(s.mode);
    m_pzt->setText(s.pzt);
    setWindowTitle(AppInfo::captionForMode(s.mode));
    m_wk->setText(weekdayText(Clock::today().dayOfWeek()));
    QString user = QStringLiteral("当前用户:") + s.userName;
    if (!s.user.isNull(QStringLiteral("权限")))
        user += QStringLiteral("   权限:") + s.right();
    m_czyh->setText(user);
    m_grids.restoreAfterLogin();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_closed && m_closeSequence) {
        m_closed = true;
        m_closeSequence();
    }
    event->accept();
}
