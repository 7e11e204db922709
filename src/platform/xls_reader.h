#pragma once

// Reading an .xls workbook (Excel 97-2003) with FreeXL. Only trfp-xls-reader calls it: FreeXL is
// not safe on damaged files, so it runs in that short-lived process under resource limits, never
// inside the program. The format it writes is described in xls_wire.h.

#include <QString>
#include <cstdio>

namespace XlsReader {

// Writes the worksheet named sheetName (case ignored; empty: the first one) of the file at path
// to out. Stops with an error after more than maxCells cells with text. Returns true when the
// whole worksheet was written (ending with the E record); false with error set otherwise.
bool write(const QString& path, const QString& sheetName, long long maxCells, std::FILE* out, QString& error);

} // namespace XlsReader
