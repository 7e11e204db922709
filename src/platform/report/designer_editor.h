#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/report/report_document.h"

namespace report {

// Where a band lies on the design surface. The surface stacks the bands in layout order, each
// below a caption strip; its coordinates are millimetres from the top-left corner of the printable
// area (x as in the objects, y running down through captions and bands).
struct BandSlot {
    int band = -1;         // index into ReportDocument::bands
    double captionTop = 0; // top of the caption strip
    double top = 0;        // top of the band's own area (objects' y = 0)
    double height = 0;
};

// The editing operations of the designer, on a document, without any painting: the canvas and
// the properties panel call these, and tests drive them directly. Objects are addressed by their
// name, which is unique in the document.
class DesignEditor {
public:
    static constexpr double kGrid = 0.5;     // snap step for dragging
    static constexpr double kNudge = 0.5;    // arrow keys
    static constexpr double kFineStep = 0.1; // Shift + arrow keys resize
    static constexpr double kMinBandHeight = 1.0;
    static constexpr double kMinObjectSize = 0.5; // lines may be 0 in one direction

    explicit DesignEditor(ReportDocument* document) : m_doc(document) {}
    ReportDocument& document() { return *m_doc; }
    const ReportDocument& document() const { return *m_doc; }

    // The caption strip above each band (the canvas keeps it a fixed number of pixels high).
    void setCaptionHeight(double mm) { m_captionMm = mm; }
    double captionHeight() const { return m_captionMm; }

    // Band indexes in layout order: title, page header, master data, summary, page footer (bands
    // of the same kind keep their order in the document).
    QList<int> bandOrder() const;
    QList<BandSlot> bandSlots() const;
    BandSlot slot(int band) const;
    double totalHeight() const;
    // The band whose slot (caption or area) holds the design y; above all bands the first, below
    // them the last; -1 when there is no band.
    int bandAt(double y) const;
    // The band to put new objects into when none is chosen: the master band, else the first.
    int defaultBand() const;

    struct Location {
        int band = -1;
        int index = -1;
        bool valid() const { return band >= 0; }
    };
    Location locate(const QString& name) const;
    ReportObject* object(const QString& name);
    const ReportObject* object(const QString& name) const;
    int bandOf(const QString& name) const { return locate(name).band; }
    QRectF designRect(const QString& name) const;
    // The topmost object whose rectangle (grown by tolerance mm, so thin lines can be hit) holds
    // the design point; empty when none.
    QString objectAt(QPointF design, double tolerance = 0) const;

    // "文本1", "文本2", …: the first name of the kind not used in the document.
    QString uniqueName(ObjectKind kind) const;
    static QSizeF defaultSize(ObjectKind kind);
    // Inserts a new object of that kind at the first free spot of the band (top to bottom, left to
    // right); when the band is full it goes below the lowest object and the band grows. Returns
    // the new object's name. A document without bands gets a master band first.
    QString insert(ObjectKind kind, int band);
    bool remove(const QString& name);
    // Empty text when renamed (or unchanged), else why not, for the user.
    QString rename(const QString& name, const QString& newName);

    // Puts the object's top-left corner at a design point; when the point lies in another band,
    // the object moves into that band. Coordinates stay non-negative within the band.
    void moveTo(const QString& name, QPointF designTopLeft, bool snap = true);
    // Moves within the object's own band (arrow keys).
    void moveBy(const QString& name, double dx, double dy);
    // Sets the rectangle relative to the object's band (resizing, the properties' X/Y/宽/高).
    void setRect(const QString& name, const QRectF& bandRect, bool snap = false);
    void resizeBy(const QString& name, double dw, double dh);
    void setBandHeight(int band, double heightMm, bool snap = true);

    static double snap(double value, double step = kGrid);

private:
    QRectF normalized(const ReportObject& object, QRectF rect) const;
    QPointF freeSpot(const Band& band, QSizeF size, bool* fits) const;

    ReportDocument* m_doc;
    double m_captionMm = 5;
};

// Paper sizes of the page setup, as the paper is held upright.
struct PaperSize {
    QString name;
    QSizeF sizeMm; // invalid: custom
};
QList<PaperSize> standardPapers();
// The page with that paper: width and height as the paper is used (swapped when landscape).
PageSetup withPaper(PageSetup page, QSizeF uprightMm, bool landscape);
// Turning the page swaps its width and height; the same orientation changes nothing.
PageSetup withOrientation(PageSetup page, bool landscape);
// The index in standardPapers() that the page uses; the custom entry when none matches.
int paperIndexOf(const PageSetup& page);

} // namespace report
