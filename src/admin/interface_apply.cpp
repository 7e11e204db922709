/*
 * Puts the stored interface settings onto live widgets. applyTo handles a single grid.
 * ApplyInterfaceSettings walks a window tree: it first sets the customer-detail label texts, then
 * runs each governed grid's column rule. Each call reads the settings row and uses one
 * DictionaryLists for that call, so the unit and colour dictionaries are queried at most once per
 * call. A DbError stops the run and is shown in an error dialog over the window.
 */
#include "admin/interface_apply.h"

#include <QHash>
#include <QLabel>
#include <QWidget>

#include "admin/interface_settings.h"
#include "data/db.h"
#include "data/dictionaries.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace InterfaceSettings {
namespace {

// The unit and colour lists, each read once however many grids take it.
class DictionaryLists {
public:
    explicit DictionaryLists(Db& db) : m_db(db) {}
    // On the first call for a category (e.g. "单位") this queries the dictionary and stores the
    // result. Later calls on the same object return the stored list without a query.
    QStringList operator()(const QString& category) {
        auto it = m_read.constFind(category);
        if (it == m_read.constEnd())
            it = m_read.insert(category, dictionaries::entries(m_db, category, true));
        return it.value();
    }

private:
    Db& m_db;
    QHash<QString, QStringList> m_read;
};

void applyRule(DictionaryLists& lists, DataGrid* grid, const GridRule& rule, const Row& settings) {
    // Each column starts from its field and current title, with visibility and list left unset.
    // After the rule runs, only the optionals a key actually filled are pushed back to the grid.
    QList<ColumnState> columns;
    for (const QString& field : grid->columnFields())
        columns << ColumnState{field, grid->titleOf(field), std::nullopt, std::nullopt};
    const QList<ColumnState> result = ApplyColumnSettings(
        columns, rule, settings, [&lists](const QString& category) { return lists(category); });
    for (const ColumnState& c : result) {
        grid->setColumnTitle(c.field, c.title);
        // An empty optional means no key decided the column's visibility, so the grid's current
        // setting stays.
        if (c.visible)
            grid->setColumnVisible(c.field, *c.visible);
        if (c.pickList)
            grid->setColumnPickList(c.field, *c.pickList);
    }
}

void showError(const DbError& e, QWidget* parent) {
    Dialogs::error(QStringLiteral("信息"), e.message(), parent);
}

} // namespace

bool isInterfaceGrid(const DataGrid* grid) {
    if (!grid || !interfaceGrids().contains(grid->objectName()))
        return false;
    // Of the two goods windows, the product window's grid is customised; the raw materials'
    // keeps its own titles.
    if (grid->objectName() == QLatin1String("spgrid"))
        return grid->window()->objectName() == QLatin1String("cpForm");
    return true;
}

void applyTo(Db& db, DataGrid* grid, const QString& gridName) {
    if (!grid)
        return;
    // A non-empty gridName runs the rule named there instead of the one matching the grid's
    // objectName.
    const GridRule* rule = ruleFor(gridName.isEmpty() ? grid->objectName() : gridName);
    if (!rule)
        return;
    try {
        DictionaryLists lists(db);
        applyRule(lists, grid, *rule, ReadSettings(db));
    } catch (const DbError& e) {
        showError(e, grid->window());
    }
}

} // namespace InterfaceSettings

void ApplyInterfaceSettings(Db& db, QWidget* root) {
    using namespace InterfaceSettings;
    if (!root)
        return;
    try {
        const Row settings = ReadSettings(db);
        DictionaryLists lists(db);
        for (const LabelText& l : CustomerLabels(settings))
            for (QLabel* label : root->findChildren<QLabel*>(l.label))
                label->setText(l.text);
        for (const QString& name : interfaceGrids()) {
            const GridRule* rule = ruleFor(name);
            // Every name in interfaceGrids has a rule in makeRules, so rule is not null here.
            // findChildren returns every descendant with that name, and isInterfaceGrid then
            // passes over the raw-materials spgrid.
            for (DataGrid* grid : root->findChildren<DataGrid*>(name))
                if (isInterfaceGrid(grid))
                    applyRule(lists, grid, *rule, settings);
        }
    } catch (const DbError& e) {
        showError(e, root);
    }
}
