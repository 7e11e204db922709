#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "data/db.h"

// Loading a list (customers, goods, raw materials) from a workbook: the worksheet named like the
// file, every required column present, rows whose key already exists skipped, each new row
// written at once (an error stops the import; rows already written stay).
struct ImportColumn {
    QString sheetColumn; // the name in the worksheet's first row
    QString tableColumn; // the column of the table it is written to
};

struct ImportSpec {
    QString table;                  // "cust", "cp" or "sp"
    QString keySheetColumn;         // the sheet column matched against the table ("客户名称", "产品编号")
    QString keyTableColumn;         // its table column ("客户名称", "商品编号")
    QList<ImportColumn> columns;    // all required, copied as text
    // Called for every new row before it is written, to add computed columns (the pinyin code).
    std::function<void(Params& row)> beforeInsert;
};

struct ImportResult {
    bool ok = false;
    int added = 0;
    int skipped = 0;
    QString detail; // the reason of a failure, for the curious; the user sees ImportErrorText()
};

// The message shown for any import failure (caption "错误提示", error icon).
QString ImportErrorText();

// Progress: called with (rows done, rows in all) after every row; returns false to stop.
using ImportProgress = std::function<bool(int done, int total)>;

// The worksheet read is the one named like the file (the file name without folder and
// extension).
ImportResult ImportWorkbook(Db& db, const QString& path, const ImportSpec& spec, const ImportProgress& progress = {});
