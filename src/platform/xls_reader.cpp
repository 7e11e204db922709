/*
 * Opens an .xls workbook with FreeXL and streams one worksheet as the records of xls_wire.h.
 * Writer turns each step into bytes and remembers any short write, which finish() reports after
 * flushing. write() emits, in order, the magic, every worksheet name, the chosen index, one record
 * per cell with text, and the end marker. Any failure along the way sets error and returns false
 * after flushing what was already written.
 */
#include "platform/xls_reader.h"

#include <QFile>
#include <QStringList>

#include <freexl.h>

#include "platform/sheets_internal.h"
#include "platform/xls_wire.h"

namespace XlsReader {
namespace {

QString freexlError(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("文件结构异常，已拒绝");
    default:
        return QStringLiteral("不是有效的Excel 97-2003工作簿（错误 %1）").arg(code);
    }
}

class Writer {
public:
    explicit Writer(std::FILE* out) : m_out(out) {}
    // A short write marks the whole output as failed; later writes still run, and finish() reports
    // the failure.
    void raw(const QByteArray& bytes) {
        if (!bytes.isEmpty() &&
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out) != size_t(bytes.size()))
            m_failed = true;
    }
    void text(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        // The length in UTF-8 bytes comes first, so the text may hold any byte: "ab" is written as
        // 2:ab.
        raw(QByteArray::number(utf8.size()) + ':' + utf8);
    }
    bool finish() { return std::fflush(m_out) == 0 && !m_failed; }

private:
    std::FILE* m_out;
    bool m_failed = false;
};

} // namespace

bool write(const QString& path, const QString& sheetName, long long maxCells, std::FILE* out,
           QString& error) {
    Writer w(out);
    w.raw(XlsWire::kMagic);
    // Flushes the records already written, so the reader still gets the S records ahead of the
    // error.
    auto fail = [&](const QString& why) {
        w.finish();
        error = why;
        return false;
    };

    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    // FreeXL wants its handle closed even when opening failed.
    struct Closer {
        const void* h;
        ~Closer() {
            if (h)
                freexl_close(h);
        }
    } closer{handle};
    if (opened != FREEXL_OK)
        return fail(freexlError(opened));

    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK)
        return fail(QStringLiteral("工作簿已损坏，无法读取"));
    // A password-protected workbook gets its own message, apart from a damaged one.
    if (info == FREEXL_BIFF_OBFUSCATED)
        return fail(QStringLiteral("工作簿有密码保护，无法读取"));
    // A workbook FreeXL gave up on while opening says neither plain nor protected.
    if (info != FREEXL_BIFF_PLAIN)
        return fail(QStringLiteral("工作簿已损坏，无法读取"));
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK)
        return fail(QStringLiteral("无法读取工作表目录"));

    QStringList names;
    // Sheet indexes go to FreeXL as unsigned short, so at most 0xFFFF names are read.
    for (unsigned int i = 0; i < info && i < 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            return fail(QStringLiteral("无法读取工作表名称"));
        names.append(QString::fromUtf8(name));
    }
    // Names go out before the sheet is chosen, so they are present even when no sheet matches.
    for (const QString& name : names) {
        w.raw("S");
        w.text(name);
    }
    qsizetype index = -1;
    // The first name that matches, ignoring case, wins; an empty sheetName picks index 0.
    for (qsizetype i = 0; i < names.size() && index < 0; ++i)
        if (sheetName.isEmpty() || names.at(i).compare(sheetName, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return fail(sheetName.isEmpty() ? QStringLiteral("工作簿中没有工作表")
                                        : QStringLiteral("工作簿中没有名为“%1”的工作表").arg(sheetName));
    if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(index)) != FREEXL_OK)
        return fail(QStringLiteral("无法打开工作表“%1”").arg(names.at(index)));
    w.raw("A" + QByteArray::number(index) + '\n');

    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return fail(QStringLiteral("无法读取工作表大小"));

    long long cells = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                return fail(QStringLiteral("无法读取单元格（第%1行第%2列）").arg(r + 1).arg(c + 1));
            QString text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = Sheets::detail::numberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // For these types the value is read as text; a null pointer gives an empty text.
                text = cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
                break;
            default:
                break;
            }
            // Empty texts write nothing and do not count toward maxCells; this includes cell types
            // with no case above.
            if (text.isEmpty())
                continue;
            // The count rises before the check: with maxCells 2, the third cell with text fails.
            if (++cells > maxCells)
                return fail(QStringLiteral("工作表超过%1个单元格").arg(maxCells));
            // Row 3, column 1 with text "ab" is written as C3,1,2:ab.
            w.raw("C" + QByteArray::number(r) + ',' + QByteArray::number(c) + ',');
            w.text(text);
        }
    }
    w.raw("E\n");
    if (!w.finish()) {
        error = QStringLiteral("无法写出读到的工作表");
        return false;
    }
    return true;
}

} // namespace XlsReader
