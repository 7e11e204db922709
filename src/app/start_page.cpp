/*
 * Paints the start page: a background picture, a link-style button and a grid of sixteen colour
 * tiles. Each tile and the link forward their click as activated() with their control name.
 * TileButton draws itself by hand and enlarges its caption while hovered; LinkButton changes
 * colour and size through a style sheet on enter and leave. StartPage draws either a picture
 * loaded from a file or built-in artwork, and rebuilds the artwork only when the page size
 * changes.
 */
#include "app/start_page.h"

#include <QEnterEvent>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include "platform/artwork.h"

TileButton::TileButton(const QString& name, const QString& caption, const QColor& colour, QWidget* parent)
    : QPushButton(caption, parent), m_colour(colour) {
    setObjectName(name);
    // The fixed 138×80 size, with the tile grid's 152-pixel column step and 96-pixel row step,
    // leaves gaps of 14 and 16 pixels between tiles.
    setFixedSize(138, 80);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPointSize(12);
    f.setBold(true);
    setFont(f);
    setAccessibleName(caption);
}

void TileButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel inset keeps the antialiased 1-pixel border inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // darker(115) divides the brightness by 1.15 while the tile is pressed. The gradient then runs
    // from lighter(125) at the top to darker(110) at the bottom of that base.
    const QColor base = isDown() ? m_colour.darker(115) : m_colour;
    g.setColorAt(0, base.lighter(125));
    g.setColorAt(1, base.darker(110));
    p.setPen(QPen(base.darker(140), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    // A dotted white inner frame marks keyboard focus, because this custom paint draws no style
    // focus rectangle.
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 4, 4);
    }
    p.setPen(m_hover ? QColor(0x00, 0xff, 0xff) : QColor(Qt::white));
    p.setFont(font());
    // The text uses the current font, which enterEvent and leaveEvent switch between 14 and 12
    // points.
    p.drawText(rect(), Qt::AlignCenter, text());
}

// The larger font changes only the painting; the fixed size keeps the tile from growing.
void TileButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    QFont f = font();
    f.setPointSize(14);
    setFont(f);
    update();
    QPushButton::enterEvent(event);
}

void TileButton::leaveEvent(QEvent* event) {
    m_hover = false;
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    update();
    QPushButton::leaveEvent(event);
}

LinkButton::LinkButton(const QString& name, const QString& caption, QWidget* parent) : QToolButton(parent) {
    setObjectName(name);
    setText(caption);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Fixed position and size near the page's top-left corner; the page places its children by
    // coordinates, not by a layout.
    setGeometry(12, 16, 149, 22);
    setLook(QColor(Qt::yellow), 11);
}

// Colour, a transparent background and no border are set in one style sheet, which replaces the
// previous one on each call.
void LinkButton::setLook(const QColor& colour, int points) {
    QFont f = font();
    f.setPointSize(points);
    f.setUnderline(true);
    setFont(f);
    setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }")
                      .arg(colour.name()));
}

void LinkButton::enterEvent(QEnterEvent* event) {
    setLook(QColor(0x00, 0xff, 0xff), 13);
    QToolButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    setLook(QColor(Qt::yellow), 11);
    QToolButton::leaveEvent(event);
}

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("p1"));
    auto* link = new LinkButton(QStringLiteral("LCBTN"), QStringLiteral("软件流程、特点"), this);
    // The link reports LCBTN, the id the launcher table lists as the workflow popup.
    connect(link, &QToolButton::clicked, this, [this] { Q_EMIT activated(QStringLiteral("LCBTN")); });

    struct Tile {
        const char* name;
        const char* caption;
        QRgb colour;
        int x, y;
    };
    static const Tile tiles[] = {
        {"B1", "打印送货单", 0xEFAE56, 76, 64},  {"B2", "客户对账单", 0xFF8080, 228, 64},
        {"B3", "退货", 0xA4C13E, 380, 64},       {"B4", "收款", 0xFF80FF, 532, 64},
        {"B7", "客户", 0x837BDF, 76, 160},       {"B8", "供应商", 0x68C4F0, 228, 160},
        {"B6", "商品资料", 0xB847B3, 380, 160},  {"B5", "采购单(商品)", 0x8000FF, 532, 160},
        {"B9", "用户管理", 0xFF8080, 76, 256},   {"B10", "系统设置", 0xFFB76F, 228, 256},
        {"B11", "界面设置", 0x91B055, 380, 256}, {"B12", "报表设置", 0xFF8040, 532, 256},
        {"B13", "销售订单", 0xB48CE8, 76, 352},  {"B14", "生产BOM", 0xB5930B, 228, 352},
        {"B15", "原材料", 0x0080FF, 380, 352},   {"B16", "采购单(材料)", 0xFF8080, 532, 352},
    };
    for (const Tile& t : tiles) {
        auto* b =
            new TileButton(QString::fromUtf8(t.name), QString::fromUtf8(t.caption), QColor(t.colour), this);
        b->move(t.x, t.y);
        const QString id = b->objectName();
        // id is captured by value, so each tile emits its own name.
        connect(b, &QPushButton::clicked, this, [this, id] { Q_EMIT activated(id); });
    }
}

bool StartPage::setPictureFile(const QString& path) {
    QImageReader reader(path);
    // Auto-transform applies the image's own orientation metadata, such as EXIF rotation.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // An unreadable file leaves m_custom and the page as they were.
    if (image.isNull())
        return false;
    m_custom = QPixmap::fromImage(image);
    update();
    return true;
}

void StartPage::useBuiltinPicture() {
    m_custom = QPixmap();
    update();
}

void StartPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_custom.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The custom picture is stretched over the whole page, ignoring its aspect ratio.
        p.drawPixmap(rect(), m_custom);
        return;
    }
    // The built-in artwork is cached and rebuilt only after a resize.
    if (m_builtin.size() != size())
        m_builtin = Artwork::startBackground(size());
    p.drawPixmap(0, 0, m_builtin);
}
