// Reading .xls workbooks: trfp-xls-reader reads the file in a process of its own and writes the
// cells to its standard output (format in xls_wire.h); here that output is bounded, checked and
// turned into a Table under the same limits as every other workbook. A crash, a hang, an error
// exit or output that does not follow the format all give an error text.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include "platform/sheets.h"
#include "platform/sheets_internal.h"
#include "platform/xls_wire.h"

namespace Sheets {
namespace {

QMutex settingsMutex;
QString readerPath; // empty: beside this program
int readerTimeoutMs = 30'000;

QString currentReaderPath() {
    QMutexLocker lock(&settingsMutex);
    if (!readerPath.isEmpty())
        return readerPath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/trfp-xls-reader");
}

int currentTimeout() {
    QMutexLocker lock(&settingsMutex);
    return readerTimeoutMs;
}

constexpr qint64 kMaxErrorBytes = 64 * 1024;

// Walks the reader's output. Every method returns false on bytes that break the format.
class WireParser {
public:
    explicit WireParser(const QByteArray& bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    char peek() const { return m_bytes.at(m_pos); }
    bool expect(char c) {
        if (atEnd() || m_bytes.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }
    bool expect(const char* text) {
        const QByteArrayView want(text);
        if (m_bytes.mid(m_pos, want.size()) != want)
            return false;
        m_pos += want.size();
        return true;
    }
    // Decimal digits up to the terminator, no larger than max.
    bool number(qint64 max, char terminator, qint64& value) {
        value = 0;
        const qsizetype start = m_pos;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
            if (value > max)
                return false;
            ++m_pos;
        }
        return m_pos > start && expect(terminator);
    }
    // <length>:<UTF-8 bytes>
    bool text(QString& out) {
        qint64 length = 0;
        if (!number(m_bytes.size() - m_pos, ':', length) || length > m_bytes.size() - m_pos)
            return false;
        out = QString::fromUtf8(m_bytes.constData() + m_pos, length);
        m_pos += length;
        return true;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

struct Parsed {
    QStringList names;
    qint64 sheet = -1;
    bool complete = false; // the E record came and nothing after it
    QString error;         // malformed output, or a cell the limits refuse
};

// Reads the records in order and stops at the first one that breaks the format or the limits;
// the worksheet names read until then are kept for the error report.
Parsed parse(const QByteArray& bytes, detail::TableBuilder& builder) {
    Parsed p;
    WireParser in(bytes);
    const QString malformed = QStringLiteral("读取.xls的程序输出有误");
    if (!in.expect(XlsWire::kMagic)) {
        p.error = malformed;
        return p;
    }
    while (!in.atEnd()) {
        const char tag = in.peek();
        in.expect(tag);
        bool ok = false;
        if (tag == 'S' && p.sheet < 0 && p.names.size() < 0xFFFF) {
            QString name;
            ok = in.text(name);
            if (ok)
                p.names.append(name);
        } else if (tag == 'A' && p.sheet < 0) {
            ok = in.number(p.names.size() - 1, '\n', p.sheet);
        } else if (tag == 'C' && p.sheet >= 0) {
            qint64 row = 0, column = 0;
            QString text;
            ok = in.number(detail::kSheetRows - 1, ',', row) &&
                 in.number(detail::kSheetColumns - 1, ',', column) && in.text(text);
            if (ok && !builder.set(row, column, text)) {
                p.error = builder.error();
                return p;
            }
        } else if (tag == 'E' && p.sheet >= 0) {
            ok = in.expect('\n') && in.atEnd();
            p.complete = ok;
        }
        if (!ok) {
            p.error = malformed;
            return p;
        }
    }
    return p;
}

ReadResult failure(const QString& error, const QStringList& names = {}) {
    ReadResult r;
    r.error = error;
    r.sheetNames = names;
    return r;
}

} // namespace

void setXlsReaderPath(const QString& path) {
    QMutexLocker lock(&settingsMutex);
    readerPath = path;
}

namespace detail {

void setXlsReaderTimeout(int milliseconds) {
    QMutexLocker lock(&settingsMutex);
    readerTimeoutMs = milliseconds;
}

ReadResult readXls(const QString& path, const QString& sheetName, const Limits& limits,
                   const ReadProgress& progress) {
    const QString program = currentReaderPath();
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({path, sheetName, QString::number(limits.maxCells)});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(10'000))
        return failure(QStringLiteral("无法启动读取.xls的程序%1：%2").arg(program, reader.errorString()));

    // The output of a worksheet within the limits takes no more than the limit for unpacked
    // workbooks; a reader that writes more, or takes too long, is stopped.
    const qint64 maxOutput = limits.maxUnpackedBytes + qint64(sizeof(XlsWire::kMagic));
    const QDeadlineTimer deadline(currentTimeout());
    QByteArray out, err;
    QString stopped;
    for (;;) {
        out += reader.readAllStandardOutput();
        err += reader.readAllStandardError();
        if (out.size() > maxOutput) {
            stopped = QStringLiteral("工作簿解开后超过%1，已拒绝").arg(sizeText(limits.maxUnpackedBytes));
            break;
        }
        if (err.size() > kMaxErrorBytes) {
            stopped = QStringLiteral("读取.xls的程序输出有误");
            break;
        }
        if (reader.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            stopped = QStringLiteral("读取.xls超时，已停止");
            break;
        }
        // The reader tells nothing of how far it is: the progress only learns that it goes on.
        if (progress && !progress(0, 0)) {
            stopped = cancelledText();
            break;
        }
        reader.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
    if (!stopped.isEmpty()) {
        reader.kill();
        reader.waitForFinished(5'000);
        ReadResult r = failure(stopped);
        r.cancelled = stopped == cancelledText();
        return r;
    }

    TableBuilder builder(limits);
    const Parsed parsed = parse(out, builder);
    if (reader.exitStatus() != QProcess::NormalExit)
        return failure(QStringLiteral("读取.xls的程序异常中止，文件可能已损坏"), parsed.names);
    if (reader.exitCode() == XlsWire::kRefused) {
        QString why = QString::fromUtf8(err).trimmed().left(500);
        if (why.isEmpty())
            why = QStringLiteral("不是有效的Excel 97-2003工作簿");
        return failure(why, parsed.names);
    }
    if (reader.exitCode() != 0)
        return failure(QStringLiteral("读取.xls的程序出错（代码 %1）").arg(reader.exitCode()), parsed.names);
    if (!parsed.error.isEmpty())
        return failure(parsed.error, parsed.names);
    if (!parsed.complete)
        return failure(QStringLiteral("读取.xls的程序输出不完整"), parsed.names);

    ReadResult result;
    result.sheetNames = parsed.names;
    result.table.sheetName = parsed.names.at(parsed.sheet);
    if (!builder.finish(result.table))
        return failure(builder.error(), parsed.names);
    result.ok = true;
    return result;
}

} // namespace detail
} // namespace Sheets
