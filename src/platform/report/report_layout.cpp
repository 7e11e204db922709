#include "platform/report/report_engine.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/report/report_expression.h"

// Report::prepare(): first the bands are placed on pages (band heights are fixed, so where
// everything goes is known before any text is evaluated), then every placement is filled with
// the page count known, so PAGES is right on every page.
namespace report {

namespace {

struct Placement {
    const Band* band = nullptr;
    int page = 0;   // from 0
    double top = 0; // millimetres from the paper's top edge
    int row = -1;   // MasterData: the dataset row
    int line = 0;   // LINE: the master row's number, elsewhere the rows printed so far
};

double bandHeight(const Band* band) {
    if (!band || !std::isfinite(band->heightMm))
        return 0;
    return std::max(0.0, band->heightMm);
}

const Dataset* findDataset(const QHash<QString, Dataset>& datasets, const QString& name, QString* resolved) {
    if (name.isEmpty())
        return nullptr;
    auto it = datasets.constFind(name);
    if (it == datasets.constEnd()) {
        for (it = datasets.constBegin(); it != datasets.constEnd(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                break;
        }
    }
    if (it == datasets.constEnd())
        return nullptr;
    *resolved = it.key();
    return &it.value();
}

PreparedItem preparedItem(const ReportObject& o, const Band& band, int row, const QPointF& origin) {
    PreparedItem item;
    item.kind = o.kind;
    item.name = o.name;
    item.band = band.kind;
    item.row = band.kind == BandKind::MasterData ? row : -1;
    item.rect = o.rect.translated(origin);
    item.style = o.style;
    item.alignment = o.alignment;
    item.wordWrap = o.wordWrap;
    item.frame = o.frame;
    item.printable = o.printable;
    item.picture = o.picture;
    item.keepAspect = o.keepAspect;
    item.barcodeType = o.barcodeType;
    item.barcodeShowText = o.barcodeShowText;
    item.lineWidthMm = o.lineWidthMm;
    item.fillColor = o.fillColor;
    if (o.kind == ObjectKind::Box) {
        // A box is its four sides, drawn with its own line width.
        item.frame.setAll(true);
        item.frame.widthMm = o.lineWidthMm;
    }
    return item;
}

} // namespace

QList<const PreparedItem*> PreparedPage::itemsNamed(const QString& name) const {
    QList<const PreparedItem*> found;
    for (const PreparedItem& item : items) {
        if (item.name == name)
            found.append(&item);
    }
    return found;
}

const PreparedItem* PreparedPage::firstNamed(const QString& name) const {
    for (const PreparedItem& item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

PreparedReport Report::prepare() const {
    m_errors.clear();
    PreparedReport report;
    report.title = m_doc.title;
    report.page = m_doc.page;
    const PageSetup& page = m_doc.page;

    const Band* title = m_doc.findBand(BandKind::ReportTitle);
    const Band* header = m_doc.findBand(BandKind::PageHeader);
    const Band* master = m_doc.findBand(BandKind::MasterData);
    const Band* summary = m_doc.findBand(BandKind::Summary);
    const Band* footer = m_doc.findBand(BandKind::PageFooter);

    QString masterName;
    const Dataset* masterData = master ? findDataset(m_datasets, master->dataset, &masterName) : nullptr;
    if (master && !master->dataset.isEmpty() && !masterData)
        m_errors.append(
            QStringLiteral("%1：没有数据集“%2”").arg(bandKindName(master->kind), master->dataset));
    const int rowCount = masterData ? int(masterData->rows.size()) : 0;

    // Layout: where each band goes.
    const double footerTop = page.heightMm - page.bottomMm - bandHeight(footer);
    QList<Placement> placements;
    int pageIndex = -1;
    double y = 0;
    double bodyStart = 0;
    int lastLine = 0;
    const auto place = [&](const Band* band, int row = -1) {
        placements.append({band, pageIndex, y, row, row >= 0 ? row + 1 : lastLine});
        y += bandHeight(band);
    };
    const auto startPage = [&] {
        ++pageIndex;
        y = page.topMm;
        if (pageIndex == 0 && title)
            place(title);
        if (header)
            place(header);
        bodyStart = y;
    };
    // A band that fits nowhere goes on a page of its own rather than pushing pages forever.
    const auto fits = [&](const Band* band) {
        return y + bandHeight(band) <= footerTop + 1e-6 || y <= bodyStart + 1e-9;
    };

    startPage();
    if (master) {
        for (int row = 0; row < rowCount; ++row) {
            if (!fits(master))
                startPage();
            place(master, row);
            lastLine = row + 1;
        }
    }
    if (summary) {
        if (!fits(summary)) {
            // The totals never stand alone on a page: the last line goes over with them, as long
            // as the page it leaves keeps other lines.
            const qsizetype n = placements.size();
            const auto rowHere = [&](qsizetype i) {
                return i >= 0 && placements[i].band == master && master && placements[i].page == pageIndex;
            };
            if (rowHere(n - 1) && rowHere(n - 2)) {
                const Placement moved = placements.takeLast();
                startPage();
                place(master, moved.row);
            } else {
                startPage();
            }
        }
        place(summary);
    }
    const int pageCount = pageIndex + 1;
    if (footer) {
        for (int p = 0; p < pageCount; ++p)
            placements.append({footer, p, footerTop, -1, lastLine});
    }

    // Filling: every visible object of every placed band, its expressions evaluated.
    for (int p = 0; p < pageCount; ++p)
        report.pages.append(PreparedPage{QSizeF(page.widthMm, page.heightMm), {}});

    TextExpander expander;
    EvalContext context;
    context.datasets = &m_datasets;
    context.functions = &m_functions;
    context.pages = pageCount;
    context.today = Clock::today();

    for (const Placement& placement : placements) {
        const Band& band = *placement.band;
        const bool isMaster = band.kind == BandKind::MasterData;
        context.masterDataset = isMaster ? masterName : QString();
        context.masterRow = isMaster ? placement.row : -1;
        context.page = placement.page + 1;
        context.line = placement.line;
        const QString bandLabel = band.name.isEmpty() ? bandKindName(band.kind) : band.name;
        const QPointF origin(page.leftMm, placement.top);

        QList<PreparedItem>& items = report.pages[placement.page].items;
        for (const ReportObject& object : band.objects) {
            if (!object.visible)
                continue;
            PreparedItem item = preparedItem(object, band, placement.row, origin);
            const QString where = bandLabel + QLatin1Char('.') + object.name;
            if (object.literalText)
                item.text = object.text;
            else if (object.kind == ObjectKind::Text)
                item.text = expander.expand(object.text, object.displayFormat, context, &m_errors, where);
            else if (object.kind == ObjectKind::Barcode)
                item.text = expander.expand(object.text, QString(), context, &m_errors, where);
            items.append(item);
        }
    }
    return report;
}

} // namespace report
