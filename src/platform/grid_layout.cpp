/*
 * Converts a grid's user-adjustable layout to comma-separated integers in an IniFile section and
 * back. Restoring range-checks every recorded value, copies the accepted ones onto a copy of the
 * designed layout, then renumbers positions so the columns hold distinct places from 0 upward. The
 * copy reaches the caller only when something was accepted.
 */
#include "platform/grid_layout.h"

#include "platform/inifile.h"

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

const QString kDefaultKey = QStringLiteral("(Default)");
// Bounds for row height and row lines; a recorded pair outside them rejects the whole restore.
constexpr int kMinRowHeight = 4;
constexpr int kMaxRowHeight = 500;
constexpr int kMaxRowLines = 50;
constexpr int kMaxDropDownRows = 200;

QString keyOf(const QString& gridName, const QString& name) {
    return gridName + QLatin1Char('.') + name;
}

// Parses exactly `count` comma-separated integers; anything else is damage.
std::optional<std::vector<int>> parseInts(const QString& text, int count) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return std::nullopt;
    std::vector<int> out;
    out.reserve(parts.size());
    // Parts are trimmed; an empty part, as in "1,,2", or one too large for int fails toInt and
    // rejects the whole text.
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        out.push_back(v);
    }
    return out;
}

bool inRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// Only six values are range-checked; the seventh need only be an integer. A position at or beyond
// the current column count rejects the key. Starting from the designed column keeps its field.
std::optional<ColumnLayout> parseColumn(const QString& text, const ColumnLayout& designed, int columnCount) {
    const auto v = parseInts(text, 7);
    if (!v)
        return std::nullopt;
    const auto& n = *v;
    if (!inRange(n[0], 0, columnCount - 1) || !inRange(n[1], 1, kMaxColumnWidth) || !inRange(n[2], 0, 2) ||
        !inRange(n[3], 0, 1) || !inRange(n[4], 0, kMaxDropDownRows) || !inRange(n[5], 0, kMaxColumnWidth))
        return std::nullopt;
    ColumnLayout c = designed;
    c.position = n[0];
    c.width = n[1];
    c.sortMarker = n[2];
    c.visible = n[3] == 1;
    c.dropDownRows = n[4];
    c.dropDownWidth = n[5];
    return c;
}

} // namespace

void saveGridLayout(IniFile& ini, const QString& section, const GridLayout& layout) {
    ini.setValue(section, keyOf(layout.gridName, kDefaultKey),
                 QStringLiteral("%1,%2").arg(layout.rowHeight).arg(layout.rowLines));
    for (const ColumnLayout& c : layout.columns) {
        // A column without a field has no key, so it is never saved or restored.
        if (c.field.isEmpty())
            continue;
        const QString value = QStringLiteral("%1,%2,%3,%4,%5,%6,0")
                                  .arg(c.position)
                                  .arg(c.width)
                                  .arg(c.sortMarker)
                                  .arg(c.visible ? 1 : 0)
                                  .arg(c.dropDownRows)
                                  .arg(c.dropDownWidth);
        ini.setValue(section, keyOf(layout.gridName, c.field), value);
    }
}

bool restoreGridLayout(const IniFile& ini, const QString& section, GridLayout& inOut) {
    if (!ini.hasSection(section))
        return false;

    GridLayout result = inOut;
    bool restored = false;

    const QString defaultKey = keyOf(inOut.gridName, kDefaultKey);
    if (ini.contains(section, defaultKey)) {
        const auto v = parseInts(ini.value(section, defaultKey), 2);
        // Returning here ignores the column keys too.
        if (!v || !inRange((*v)[0], kMinRowHeight, kMaxRowHeight) || !inRange((*v)[1], 1, kMaxRowLines))
            return false;
        result.rowHeight = (*v)[0];
        result.rowLines = (*v)[1];
        restored = true;
    }

    const int count = static_cast<int>(inOut.columns.size());
    // The places the columns hold in the designed layout (ties broken by definition order).
    std::vector<int> byDesign(count);
    std::iota(byDesign.begin(), byDesign.end(), 0);
    std::stable_sort(byDesign.begin(), byDesign.end(), [&inOut](int a, int b) {
        return inOut.columns.at(a).position < inOut.columns.at(b).position;
    });
    // designedPlace[i] is column i's rank by designed position: designed positions 5,0,5 give
    // ranks 1,0,2.
    std::vector<int> designedPlace(count);
    for (int place = 0; place < count; ++place)
        designedPlace[byDesign[place]] = place;

    std::vector<bool> keyed(count, false);
    for (int i = 0; i < count; ++i) {
        const ColumnLayout& designed = inOut.columns.at(i);
        if (designed.field.isEmpty())
            continue;
        const QString key = keyOf(inOut.gridName, designed.field);
        if (!ini.contains(section, key))
            continue;
        // A damaged value leaves this column as designed and out of the reordering.
        if (const auto c = parseColumn(ini.value(section, key), designed, count)) {
            result.columns[i] = *c;
            keyed[i] = true;
            restored = true;
        }
    }

    // Columns with keys share out the places they held by design, in their recorded order;
    // every other column stays where it was designed.
    std::vector<int> keyedColumns;
    std::vector<int> keyedPlaces;
    for (int place = 0; place < count; ++place) {
        if (keyed[byDesign[place]]) {
            keyedColumns.push_back(byDesign[place]);
            keyedPlaces.push_back(place);
        }
    }
    // E.g. A,B,C,D designed at 0..3 with keys only for A (recorded 3) and C (recorded 0): their
    // places are 0 and 2, C sorts before A, so C takes 0 and A takes 2, giving C,B,A,D.
    std::stable_sort(keyedColumns.begin(), keyedColumns.end(), [&result](int a, int b) {
        return result.columns.at(a).position < result.columns.at(b).position;
    });
    // Resetting to the designed ranks first also closes gaps and splits ties in designed
    // positions.
    for (int i = 0; i < count; ++i)
        result.columns[i].position = designedPlace[i];
    for (size_t k = 0; k < keyedColumns.size(); ++k)
        result.columns[keyedColumns[k]].position = keyedPlaces[k];

    if (restored)
        inOut = result;
    return restored;
}
