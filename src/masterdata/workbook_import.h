#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/db.h"
#include "platform/sheets.h"

// Loading a list (customers, goods, raw materials) from a workbook: the worksheet named like the
// file, every required column present, rows whose key already exists skipped.
//
// The file is read on a worker thread while the calling thread keeps reporting progress, so a
// window stays answering and can cancel from the first byte; the rows are then written on the
// calling thread (the owner of the database connection) inside one transaction. Cancelling at
// any point leaves nothing imported; a database failure leaves nothing imported either.
//
// Cells are copied as text into text columns. A number column gets null for an empty cell and
// the number for a cell that holds one ("12", "3.5", "1,234.5"); any other text there stops the
// import at that row, so that nothing is lost silently: the rows before it are kept. A key cell
// that is empty matches a stored empty (or null) key: the first such row is added, later ones
// are skipped.
struct ImportColumn {
    QString sheetColumn;     // the name in the worksheet's first row
    QString tableColumn;     // the column of the table it is written to
    QStringList otherTitles; // also accepted: the titles the program's own exports give the column
};

struct ImportSpec {
    QString table;          // "cust", "cp" or "sp"
    QString keySheetColumn; // the sheet column matched against the table ("客户名称", "产品编号")
    QString keyTableColumn; // its table column ("客户名称", "商品编号")
    QList<ImportColumn> columns; // all required; text as it is, numbers into number columns
    // Called for every new row before it is written, to add computed columns (the pinyin code);
    // row holds the values by table column name.
    std::function<void(Params& row)> beforeInsert;
};

struct ImportResult {
    bool ok = false; // every row was read and added or skipped
    int added = 0;   // rows that stay in the table
    int skipped = 0;
    bool cancelled = false;      // the progress callback stopped the import: nothing was added
    bool databaseFailed = false; // the database refused a write: nothing was added
    QString detail;              // the reason of a failure, in words for the user
    QString fileName;            // the workbook's name without its folder, for the messages
};

// The message shown for any import failure (caption "错误提示", error icon), without its reason.
QString ImportErrorText();
// The message for a failed import, naming its reason: the file's fault ("无效的数据文件," with
// the file's name, what is wrong and how many rows before the fault were kept) or the database's.
QString ImportFailureText(const ImportResult& result);
// The message for a cancelled import (caption "操作提示").
QString ImportCancelledText();

enum class ImportStage {
    Reading, // done and total in bytes or characters of the file; total 0 while unknown
    Writing, // done and total in worksheet rows
};
// Called on the calling thread: while the file is read, at least every few dozen milliseconds;
// while writing, after every row. Returns false to cancel.
using ImportProgress = std::function<bool(ImportStage stage, qint64 done, qint64 total)>;

// The worksheet read is the one named like the file (the file name without folder and
// extension), or named as a spreadsheet program must shorten that name.
ImportResult ImportWorkbook(Db& db, const QString& path, const ImportSpec& plan,
                            const ImportProgress& progress = {}, const Sheets::Limits& limits = {});

// The customer import: the ten columns 客户编号 … 备注 into cust, matched on 客户名称; every new
// row gets its 拼音 from its 客户名称. Also accepts the customer window's export (地址 for
// 送货地址).
ImportSpec CustomerImportSpec();
// The goods import into "cp" or "sp": the twenty-one columns 产品编号 … 生产厂家, matched on the
// goods code (sheet 产品编号, table 商品编号); the sheet's 拼音码 is kept. Also accepts the goods
// windows' exports (商品编号/条码 or 材料编号/条码, 名称, 折扣).
ImportSpec GoodsImportSpec(const QString& table);
