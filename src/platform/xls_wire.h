#pragma once

// What trfp-xls-reader writes to its standard output, read back by Sheets::readSheet. Bytes, not
// lines; every text is UTF-8 with its length in bytes before it, so any byte may appear in it.
//
//   TRFPXLS1\n                          the first bytes, always
//   S<length>:<name>                    one per worksheet, in the order of the workbook
//   A<index>\n                          the worksheet read, zero-based among the S records
//   C<row>,<column>,<length>:<text>     one per cell with text, zero-based row and column
//   E\n                                 the end; nothing may follow
//
// Numbers are plain decimal digits. On success the program exits with 0 after E. When the file
// cannot be read it exits with kXlsReaderRefused and the reason in UTF-8 on standard error; the S
// records written before then still name the worksheets.
//
// The program is called as
//   trfp-xls-reader FILE SHEET [MAXCELLS]
// where an empty SHEET asks for the first worksheet and MAXCELLS stops it after that many cells
// with text.

namespace XlsWire {

inline constexpr char kMagic[] = "TRFPXLS1\n";
inline constexpr int kRefused = 1; // the file was read and refused; the reason is on standard error
inline constexpr int kUsage = 2;   // wrong arguments

} // namespace XlsWire
