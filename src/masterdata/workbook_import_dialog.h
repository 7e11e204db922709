#pragma once

#include <QString>

#include "masterdata/workbook_import.h"

class QWidget;

// A workbook import as the user runs it: a progress window (objectName "importProgress") with
// "取消" from the first byte while the file is read and the rows written, then the outcome:
// successText (caption "操作提示") only when every row was read and written, the reason of a
// failure (caption "错误提示"), or that the cancel left nothing imported.
ImportResult RunWorkbookImport(Db& db, const QString& path, const ImportSpec& plan, const QString& title,
                               const QString& successText, QWidget* parent);
