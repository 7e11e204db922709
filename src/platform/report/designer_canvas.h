#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "platform/report/designer_editor.h"

// The design surface: the page at a zoom with its bands and objects. Click selects, dragging moves
// or (by a handle) resizes, the lower edge of a band drags its height; arrow keys move the
// selection by 0.5 mm, Shift + arrows resize it by 0.1 mm, Delete removes it.
class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    DesignerCanvas(report::DesignEditor* editor, QWidget* parent = nullptr);

    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    double pixelsPerMm() const;

    QString selectedObject() const { return m_object; }
    int selectedBand() const { return m_band; }
    // Selecting an object also selects its band; an empty name leaves only the band selected.
    void selectObject(const QString& name);
    void selectBand(int band);
    // After the document changed elsewhere: size and repaint.
    void refresh();

    QPointF toPixels(QPointF design) const;
    QPointF toDesign(QPointF pixels) const;
    QRectF pixelRect(const QString& object) const;
    // The pixel y of the band's lower edge (the handle for its height).
    double bandBottomPixels(int band) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged();
    void edited(); // the document changed here

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };
    // Handles 0..7 clockwise from the top-left corner; -1 none.
    int handleAt(QPointF pixels) const;
    int bandEdgeAt(QPointF pixels) const;
    QList<QRectF> handleRects(const QRectF& pixelRect) const;
    void paintBand(QPainter& p, const report::BandSlot& slot);
    void paintObject(QPainter& p, const report::ReportObject& object, const QRectF& r);
    void updateCursor(QPointF pixels);

    report::DesignEditor* m_editor;
    double m_zoom = 1.0;
    QString m_object;
    int m_band = -1;
    Drag m_drag = Drag::None;
    int m_handle = -1;
    int m_dragBand = -1;
    QPointF m_pressPixels;
    QRectF m_startRect; // design rectangle at the press
    bool m_dragChanged = false;
};
