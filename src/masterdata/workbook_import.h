#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "data/db.h"

// Loading a list (customers, goods, raw materials) from a workbook: the worksheet named like the
// file, every required column present, rows whose key already exists skipped, each new row
// written at once (an error stops the import; rows already written stay).
//
// Cells are copied as text into text columns. A number column gets null for an empty cell and
// the number for a cell that holds one ("12", "3.5", "1,234.5"); any other text there stops the
// import at that row, so that nothing is lost silently. A key cell that is empty matches a
// stored empty (or null) key: the first such row is added, later ones are skipped.
struct ImportColumn {
    QString sheetColumn; // the name in the worksheet's first row
    QString tableColumn; // the column of the table it is written to
};

struct ImportSpec {
    QString table;                  // "cust", "cp" or "sp"
    QString keySheetColumn;         // the sheet column matched against the table ("客户名称", "产品编号")
    QString keyTableColumn;         // its table column ("客户名称", "商品编号")
    QList<ImportColumn> columns;    // all required; text as it is, numbers into number columns
    // Called for every new row before it is written, to add computed columns (the pinyin code);
    // row holds the values by table column name.
    std::function<void(Params& row)> beforeInsert;
};

struct ImportResult {
    bool ok = false;
    int added = 0;
    int skipped = 0;
    bool cancelled = false; // the progress callback stopped the import (ok is false; rows written stay)
    QString detail; // the reason of a failure, for the curious; the user sees ImportErrorText()
};

// The message shown for any import failure (caption "错误提示", error icon).
QString ImportErrorText();

// Progress: called with (rows done, rows in all) after every row; returns false to stop.
using ImportProgress = std::function<bool(int done, int total)>;

// The worksheet read is the one named like the file (the file name without folder and
// extension).
ImportResult ImportWorkbook(Db& db, const QString& path, const ImportSpec& plan, const ImportProgress& progress = {});

// The customer import: the ten columns 客户编号 … 备注 into cust, matched on 客户名称; every new
// row gets its 拼音 from its 客户名称.
ImportSpec CustomerImportSpec();
// The goods import into "cp" or "sp": the twenty-one columns 产品编号 … 生产厂家, matched on the
// goods code (sheet 产品编号, table 商品编号); the sheet's 拼音码 is kept.
ImportSpec GoodsImportSpec(const QString& table);
