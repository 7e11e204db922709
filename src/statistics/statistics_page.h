#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

// A picture or caption on the statistics page that acts when clicked.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& name, QWidget* parent);
    void setActive(bool active) { m_active = active; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_active = true;
};

// The page "统计报表": statements, summaries, stock and profit entries, each a picture with a
// caption to its right; both run the entry's action.
class StatisticsPage : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPage(QWidget* parent = nullptr);

Q_SIGNALS:
    void activated(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
};
