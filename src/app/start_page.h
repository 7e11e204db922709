#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

// A start-page tile: a gradient in its own colour with a white caption that turns cyan and
// larger while the mouse is over it.
class TileButton : public QPushButton {
    Q_OBJECT
public:
    TileButton(const QString& name, const QString& caption, const QColor& colour, QWidget* parent);
    QColor colour() const { return m_colour; }
    bool hovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_colour;
    bool m_hover = false;
};

// The link-style button that opens the workflow menu: yellow and underlined, cyan on hover.
class LinkButton : public QToolButton {
    Q_OBJECT
public:
    LinkButton(const QString& name, const QString& caption, QWidget* parent);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setLook(const QColor& colour, int points);
};

// The start page "软件功能": a picture over the whole page, the workflow link and sixteen tiles.
class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent = nullptr);

    // Replaces the built-in picture; false (picture unchanged) when the file cannot be read.
    bool setPictureFile(const QString& path);
    void useBuiltinPicture();
    bool hasCustomPicture() const { return !m_custom.isNull(); }

Q_SIGNALS:
    // A tile or the workflow link was pressed; the id is the control's name.
    void activated(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_custom;
    QPixmap m_builtin;
};
