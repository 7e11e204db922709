/*
 * Builds a page of fifteen picture-and-caption pairs from a fixed table, each a ClickableLabel,
 * and re-emits any click or activation key on one as activated with that label's object name.
 * ClickableLabel emits clicked only while active; the last entry's picture is inactive, so only
 * its caption acts. The background pixmap is cached and rebuilt when the page's size changes.
 */
#include "statistics/statistics_page.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/artwork.h"

ClickableLabel::ClickableLabel(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only while the pointer is still inside the label, so pressing and dragging
    // off cancels the click; the base handler runs either way.
    if (m_active && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    if (m_active &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        // Activation keys stop here and never reach QLabel.
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

StatisticsPage::StatisticsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("p4"));
    struct Entry {
        const char* image;
        const char* label;
        const char* caption;
        int x, y;
        bool imageActs;
    };
    static const Entry entries[] = {
        {"Image3", "Label24", "客户对账单", 40, 39, true},
        {"Image4", "Label25", "送货汇总表(客户)", 216, 39, true},
        {"Image5", "Label22", "送货汇总表\n(客户/月份)", 416, 39, true},
        {"Image6", "Label27", "送货汇总表(车牌)", 584, 39, true},
        {"Image2", "Label26", "送货汇总表\n(车牌/月份)", 40, 144, true},
        {"Image7", "Label28", "送货汇总表\n(业务员)", 216, 144, true},
        {"Image8", "Label29", "送货汇总表\n(业务员/月份)", 416, 144, true},
        {"Image9", "Label32", "送货汇总表(月份)", 584, 144, true},
        {"Image12", "Label36", "送货汇总表\n(产品)", 40, 256, true},
        {"Image10", "Label34", "库存报警查询", 216, 256, true},
        {"Image11", "Label35", "利润统计", 416, 256, true},
        {"Image16", "Label33", "客户账款统计", 584, 256, true},
        {"Image1", "Label40", "销售退货对账单", 40, 376, true},
        {"sjm", "sjl", "商品进货对账单", 216, 376, true},
        {"cjm", "cjl", "材料进货对账单", 392, 376, false},
    };
    // Counts up once per entry, so the pictures take chart artwork 0 through 14 in table order.
    int variant = 0;
    for (const Entry& e : entries) {
        auto* picture = new ClickableLabel(QString::fromUtf8(e.image), this);
        picture->setPixmap(Artwork::chartPicture(variant++));
        picture->setGeometry(e.x, e.y, 61, 57);
        picture->setActive(e.imageActs);
        if (!e.imageActs)
            picture->setCursor(Qt::ArrowCursor);
        auto* label = new ClickableLabel(QString::fromUtf8(e.label), this);
        label->setText(QString::fromUtf8(e.caption));
        // The caption sits 66 pixels right of its 61-wide picture and 4 lower, e.g. (106, 43) for
        // the first entry.
        label->setGeometry(e.x + 66, e.y + 4, 110, 50);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont f = label->font();
        f.setPointSize(10);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color:#1d3f72;"));
        // The caption without its line breaks, e.g. "送货汇总表(客户/月份)", names both controls for
        // accessibility.
        label->setAccessibleName(label->text().replace(QLatin1Char('\n'), QString()));
        picture->setAccessibleName(label->accessibleName());
        const QString id = label->objectName();
        // A picture and its caption emit different names, e.g. "Image3" and "Label24", so a
        // receiver must accept either.
        connect(label, &ClickableLabel::clicked, this, [this, id] { Q_EMIT activated(id); });
        const QString pictureId = picture->objectName();
        connect(picture, &ClickableLabel::clicked, this, [this, pictureId] { Q_EMIT activated(pictureId); });
    }
}

void StatisticsPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Rebuilt only on a size change; repaints at the same size reuse the cached pixmap.
    if (m_background.size() != size())
        m_background = Artwork::statisticsBackground(size());
    p.drawPixmap(0, 0, m_background);
}
