/*
 * Builds small .xlsx packages for the workbook tests and lets gtest print rows readably.
 * workbookParts assembles the content types, the package and workbook relationships and the
 * workbook XML around one worksheet part. It adds the shared-strings and styles relationships and
 * parts only when their XML is non-empty. writeWorkbook then appends the worksheet bytes, and
 * writeZip stores every part with QuaZip. writeBomb hands writeZip a chunk generator for the
 * worksheet instead, so a very large part is written without ever being held whole. Callers learn
 * of any failure only through the bool result.
 */
#pragma once

// Helpers of the workbook tests: hand-made .xlsx files (the few parts a workbook needs around the
// sheet XML a test gives, zipped with QuaZip) and readable printing of rows.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

// gtest's printer uses this overload when a QStringList comparison fails. Cells are joined by " |
// ", so {"a", "", "b"} prints as [a |  | b] and empty cells stay visible.
inline void PrintTo(const QStringList& cells, std::ostream* os) {
    *os << '[' << cells.join(QStringLiteral(" | ")).toStdString() << ']';
}

// Prints each row on its own indented line inside braces by reusing the row overload; an empty
// list prints as "{" and "}" on two lines.
inline void PrintTo(const QList<QStringList>& rows, std::ostream* os) {
    *os << '{';
    for (const QStringList& row : rows) {
        *os << "\n  ";
        PrintTo(row, os);
    }
    *os << "\n}";
}

namespace sheettest {

using Part = QPair<QString, QByteArray>;

// Writes a zip; a part's bytes may instead come from `stream`, called until it returns an empty
// chunk, for parts too large to hold.
inline bool writeZip(const QString& path, const QList<Part>& parts, const QString& streamedPart = {},
                     const std::function<QByteArray()>& stream = {}) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // add opens one entry and lets fill write its bytes. It closes the entry even when fill fails,
    // and reports success only if fill succeeded and closing left no zip error.
    auto add = [&zip](const QString& name, const std::function<bool(QuaZipFile&)>& fill) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        const bool ok = fill(file);
        file.close();
        // Closing finishes the entry, so the entry's error is read only after close.
        return ok && file.getZipError() == 0;
    };
    // Listed parts go into the archive in list order, and the first one that fails ends the write
    // with false.
    for (const Part& p : parts)
        if (!add(p.first, [&p](QuaZipFile& f) { return f.write(p.second) == p.second.size(); }))
            return false;
    // The streamed part is written only when a name is given, and after all listed parts. The loop
    // ends only at the first empty chunk, so stream must eventually return one.
    if (!streamedPart.isEmpty() && !add(streamedPart, [&stream](QuaZipFile& f) {
            for (QByteArray chunk = stream(); !chunk.isEmpty(); chunk = stream())
                if (f.write(chunk) != chunk.size())
                    return false;
            return true;
        }))
        return false;
    // Closing writes the zip's central directory, so the result also covers that last step.
    zip.close();
    return zip.getZipError() == 0;
}

// sheetData goes in unchanged and must already be valid content of the sheetData element; nothing
// here escapes it.
inline QByteArray worksheet(const QByteArray& sheetData) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

// items become the children of sst exactly as given.
inline QByteArray sharedStrings(const QByteArray& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

// The parts of a workbook with one worksheet (xl/worksheets/sheet1.xml, which the caller adds or
// streams) named sheetName, and optionally shared strings and styles.
inline QList<Part> workbookParts(const QString& sheetName, const QByteArray& sharedStringsXml = {},
                                 const QByteArray& stylesXml = {}) {
    // rId1 always names the worksheet, matching r:id in workbook.xml below. The styles target is
    // an absolute package path, while the others are relative to xl/.
    QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>";
    // rId2 and rId3 are added only together with their parts, so each relationship written names a
    // part that the list below also holds.
    if (!sharedStringsXml.isEmpty())
        rels += "<Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/>";
    if (!stylesXml.isEmpty())
        rels += "<Relationship Id=\"rId3\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"/xl/styles.xml\"/>";
    rels += "</Relationships>";
    // The content types give one default for .xml parts and no per-part overrides. The sheet name
    // is inserted into the attribute as UTF-8 text.
    QList<Part> parts{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"" +
             sheetName.toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
    };
    // Shared strings and styles follow the four fixed parts, under the same non-empty tests as
    // their relationships.
    if (!sharedStringsXml.isEmpty())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStringsXml});
    if (!stylesXml.isEmpty())
        parts.append({QStringLiteral("xl/styles.xml"), stylesXml});
    return parts;
}

// A workbook whose one worksheet is the given sheet XML.
inline bool writeWorkbook(const QString& path, const QString& sheetName, const QByteArray& sheetXml,
                          const QByteArray& sharedStringsXml = {}, const QByteArray& stylesXml = {}) {
    QList<Part> parts = workbookParts(sheetName, sharedStringsXml, stylesXml);
    // The worksheet is appended after every part from workbookParts.
    parts.append({QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml});
    return writeZip(path, parts);
}

// A zip bomb dressed as a workbook: its worksheet unpacks to `megabytes` of blanks, which
// deflate packs about a thousand to one.
inline bool writeBomb(const QString& path, const QString& sheetName, int megabytes) {
    // The generator works in stages. Stage 0 yields the opening tags. Then `left` counts down one
    // chunk of blanks per call. Stage 1 yields the closing tags, and the final empty result ends
    // writeZip's loop. For megabytes = 2 the calls give: opening tags, blanks, blanks, closing
    // tags, empty.
    int left = megabytes;
    int stage = 0;
    // One buffer of 1024 × 1024 spaces is returned for every megabyte, so the memory used does not
    // grow with `megabytes`.
    const QByteArray blanks(1024 * 1024, ' ');
    return writeZip(
        path, workbookParts(sheetName), QStringLiteral("xl/worksheets/sheet1.xml"), [&]() -> QByteArray {
            if (stage == 0) {
                ++stage;
                return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData>";
            }
            // `left` is decremented on every call after stage 0, even once it is exhausted, so it
            // keeps falling below zero; only its sign matters. A zero or negative `megabytes`
            // yields no blanks at all.
            if (left-- > 0)
                return blanks;
            if (stage == 1) {
                ++stage;
                return "</sheetData></worksheet>";
            }
            return {};
        });
}

} // namespace sheettest
