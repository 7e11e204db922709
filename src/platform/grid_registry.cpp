/*
 * Tracks live grids with the IniFile section each was attached under and moves their layouts
 * between them and the settings file. Every call loads the file afresh and saving rewrites it
 * whole, so nothing parsed is kept between calls. QPointer lets a destroyed grid be skipped. The
 * flag set by restoreAfterLogin makes later attaches restore at once.
 */
#include "platform/grid_registry.h"

#include <QHash>

#include "platform/datagrid.h"
#include "platform/inifile.h"

// Section "cp" lists two grids and spgrid two sections; a grid is saved for each slot matching
// both its attach section and its object name.
const QList<GridRegistry::Slot>& GridRegistry::closeSlots() {
    static const QList<Slot> slots = {
        {QStringLiteral("h"), QStringLiteral("hgrid")},
        {QStringLiteral("cp"), QStringLiteral("cpgrid")},
        {QStringLiteral("shd"), QStringLiteral("shdgrid")},
        {QStringLiteral("xg"), QStringLiteral("xggrid")},
        {QStringLiteral("tj"), QStringLiteral("tjgrid")},
        {QStringLiteral("xs"), QStringLiteral("xsddgrid")},
        {QStringLiteral("jh"), QStringLiteral("cgingrid")},
        {QStringLiteral("cp"), QStringLiteral("spgrid")},
        {QStringLiteral("sp"), QStringLiteral("spgrid")},
    };
    return slots;
}

// Lower case, to match the lowered section part of the live keys built in saveAtClose.
QStringList GridRegistry::closeSections() {
    return {QStringLiteral("h"),  QStringLiteral("cp"), QStringLiteral("shd"), QStringLiteral("xg"),
            QStringLiteral("tj"), QStringLiteral("xs"), QStringLiteral("jh"),  QStringLiteral("sp")};
}

GridRegistry::GridRegistry(QString iniPath) : m_iniPath(std::move(iniPath)) {}

void GridRegistry::attach(DataGrid* grid, const QString& section) {
    m_live.append({grid, section});
    // Before login the grid is only recorded; restoreAfterLogin restores it with the rest.
    if (m_restored) {
        IniFile ini(m_iniPath);
        ini.load();
        grid->restoreLayout(ini, section);
        if (m_attachedAfterLogin)
            m_attachedAfterLogin(grid);
    }
}

void GridRegistry::restoreAfterLogin() {
    IniFile ini(m_iniPath);
    ini.load();
    for (const Live& l : std::as_const(m_live))
        if (l.grid)
            l.grid->restoreLayout(ini, l.section);
    m_restored = true;
}

bool GridRegistry::saveAtClose() {
    IniFile ini(m_iniPath);
    ini.load();
    QSet<QString> liveKeys; // "section|grid"
    for (const Live& l : std::as_const(m_live))
        if (l.grid)
            liveKeys.insert(l.section.toLower() + QLatin1Char('|') + l.grid->objectName());

    for (const QString& section : closeSections()) {
        // Keep what grids not opened in this run saved last time.
        QList<std::pair<QString, QString>> kept;
        for (const QString& key : ini.keys(section)) {
            // The grid is the text before the key's first dot, e.g. "hgrid" from
            // "hgrid.(Default)".
            const QString grid = key.section(QLatin1Char('.'), 0, 0);
            if (!liveKeys.contains(section + QLatin1Char('|') + grid))
                kept.append({key, ini.value(section, key)});
        }
        // This drops the live grids' old keys, stale fields included, and moves the section to the
        // file's end; a section with nothing kept or saved disappears.
        ini.eraseSection(section);
        for (const auto& [key, value] : kept)
            ini.setValue(section, key, value);
    }
    for (const Slot& slot : closeSlots()) {
        for (const Live& l : std::as_const(m_live))
            if (l.grid && l.section.compare(slot.section, Qt::CaseInsensitive) == 0 &&
                l.grid->objectName() == slot.gridName)
                l.grid->saveLayout(ini, slot.section);
    }
    return ini.save();
}

bool GridRegistry::saveOne(DataGrid* grid) {
    IniFile ini(m_iniPath);
    ini.load();
    for (const Live& l : std::as_const(m_live)) {
        if (l.grid == grid) {
            // The grid's own keys are replaced; a neighbour in the same section keeps its own.
            const QString prefix = grid->objectName() + QLatin1Char('.');
            // Removing by prefix drops keys of fields the grid no longer has; an unregistered grid
            // changes nothing, though the file is still rewritten.
            for (const QString& key : ini.keys(l.section))
                if (key.startsWith(prefix))
                    ini.removeKey(l.section, key);
            grid->saveLayout(ini, l.section);
        }
    }
    return ini.save();
}
