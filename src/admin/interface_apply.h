#pragma once

#include <QString>

class DataGrid;
class Db;
class QWidget;

namespace InterfaceSettings {

// Applies the column rule of a governed grid (named by its objectName unless gridName is
// given) with the stored settings and the unit and colour dictionaries; any other grid is left
// alone. The windows whose grids are customised when their entry opens them (the purchase and
// order lines, the statement) call it before they show. A database error is shown.
void applyTo(Db& db, DataGrid* grid, const QString& gridName = QString());

// Whether a grid is one the whole customisation governs (the notes and line grids, the
// chooser's, and the product window's goods grid).
bool isInterfaceGrid(const DataGrid* grid);

} // namespace InterfaceSettings

// The whole customisation: the customer-detail labels under root take their names, then the
// column rule runs on shdgrid, hgrid, cpgrid, xggrid, xzgrid and spgrid, each wherever it
// exists under root at this moment.
void ApplyInterfaceSettings(Db& db, QWidget* root);
