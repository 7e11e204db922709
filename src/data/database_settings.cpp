/*
 * Keeps the workstation's database choice in the settings file and the server password in the
 * PostgreSQL password file. load reads the section and falls back to the data file when the server
 * entry is incomplete. save checks the address, stores any password first and only then rewrites
 * the section. forThisRun lets a command-line connection string replace the loaded choice without
 * saving it. storePassword and storedPassword parse and match lines the same way, so a line
 * written by one is found by the other, and writeOwnerOnly swaps in the whole password file with
 * one rename.
 */
#include "data/database_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/inifile.h"

namespace DatabaseSettings {
namespace {

const QString kKind = QStringLiteral("类型");
const QString kHost = QStringLiteral("服务器");
const QString kPort = QStringLiteral("端口");
const QString kDatabase = QStringLiteral("数据库");
const QString kUser = QStringLiteral("用户");

// The host as the client library matches it in the password file: no host means the local
// server, which the file names "localhost".
QString passwordFileHost(const ServerAddress& a) {
    return a.host.isEmpty() ? QStringLiteral("localhost") : a.host;
}

// These four texts are compared as strings, so the port matches only in plain decimal: 5432
// matches "5432" but not "05432".
QStringList keyFields(const ServerAddress& a) {
    return {passwordFileHost(a), QString::number(a.port), a.database, a.user};
}

// A line counts only with exactly five fields after unescaping; any other line is treated as
// someone else's and left alone.
bool matches(const QStringList& fields, const QStringList& key) {
    return fields.size() == 5 && fields.mid(0, 4) == key;
}

// Gives text such as "无法写入密码文件“…”：Permission denied", with the system's text read in the local
// encoding.
QString systemError(const QString& what, int code) {
    return QStringLiteral("%1：%2").arg(what, QString::fromLocal8Bit(std::strerror(code)));
}

// Writes the whole file through a temporary file made owner-only from its first byte, then
// puts it in place of the old one.
QString writeOwnerOnly(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(folder));
    const QByteArray target = QFile::encodeName(path);
    // The temporary name is fixed beside the target, so a leftover from an earlier run is removed
    // first; otherwise O_EXCL would refuse to create it.
    const QByteArray temp = target + ".tmp-trfp";
    ::unlink(temp.constData());
    // O_EXCL with mode 0600 makes the new file owner-only from the start, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return systemError(QStringLiteral("无法写入密码文件“%1”").arg(path), errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // A write interrupted before it wrote anything is tried again; a short write adds to
        // written and loops for the rest.
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 is handled as a failure too, so the loop cannot spin without progress.
        if (n <= 0) {
            const int code = errno;
            ::close(fd);
            ::unlink(temp.constData());
            return systemError(QStringLiteral("无法写入密码文件“%1”").arg(path), code);
        }
        written += n;
    }
    // The umask cannot widen it, but a file left from an earlier attempt could have been wider.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::fsync(fd) == 0;
    // errno is saved before close, which could overwrite it.
    const int code = errno;
    ::close(fd);
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        // When chmod and fsync succeeded, the failure came from rename, so its errno is current;
        // otherwise the saved code is reported.
        const int failure = ok ? errno : code;
        ::unlink(temp.constData());
        return systemError(QStringLiteral("无法写入密码文件“%1”").arg(path), failure);
    }
    return {};
}

} // namespace

QString section() {
    return QStringLiteral("数据库");
}
QString fileKindText() {
    return QStringLiteral("本机数据文件");
}
QString serverKindText() {
    return QStringLiteral("数据库服务器");
}

DatabaseChoice load(const QString& iniPath) {
    IniFile ini(iniPath);
    DatabaseChoice c;
    if (!ini.load())
        return c;
    c.server.host = ini.value(section(), kHost).trimmed();
    const int port = ini.value(section(), kPort).trimmed().toInt();
    // A missing or non-numeric port reads as 0 and gets 5432; "70000" also falls back to 5432.
    c.server.port = port > 0 && port < 65536 ? port : 5432;
    c.server.database = ini.value(section(), kDatabase).trimmed();
    c.server.user = ini.value(section(), kUser).trimmed();
    // A server chosen without an address to go to is no choice at all.
    if (ini.value(section(), kKind).trimmed() == serverKindText() && incomplete(c.server).isEmpty())
        c.kind = DatabaseChoice::Kind::Server;
    return c;
}

QString save(const QString& iniPath, const DatabaseChoice& choice) {
    if (choice.onServer()) {
        const QString missing = incomplete(choice.server);
        if (!missing.isEmpty())
            return missing;
    }
    // The password first: a password that cannot be kept leaves the old choice in force.
    if (choice.onServer() && !choice.server.password.isEmpty()) {
        // An empty password leaves the password file untouched, so a password already stored stays
        // in use.
        const QString error = storePassword(choice.server);
        if (!error.isEmpty())
            return error;
    }
    IniFile ini(iniPath);
    // The file is loaded before any value is set, so keys and sections that are not written here
    // keep their contents.
    if (!ini.load())
        return QStringLiteral("无法读取设置文件“%1”。").arg(QDir::toNativeSeparators(iniPath));
    ini.setValue(section(), kKind, choice.onServer() ? serverKindText() : fileKindText());
    ini.setValue(section(), kHost, choice.server.host);
    ini.setValue(section(), kPort, QString::number(choice.server.port));
    ini.setValue(section(), kDatabase, choice.server.database);
    ini.setValue(section(), kUser, choice.server.user);
    if (!ini.save())
        return QStringLiteral("无法写入设置文件“%1”。").arg(QDir::toNativeSeparators(iniPath));
    return {};
}

DatabaseChoice forThisRun(const QString& iniPath, const QString& serverOption, QString* error) {
    DatabaseChoice c = load(iniPath);
    // Only an absent option is null; a given but empty one goes on and gets the "请写明服务器和数据库"
    // message.
    if (serverOption.isNull())
        return c;
    const ServerAddress a = ServerAddress::fromConnInfo(serverOption);
    const QString missing = a.isEmpty() ? QStringLiteral("请写明服务器和数据库。") : incomplete(a);
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("命令行参数 --server 无法使用：%1").arg(missing);
        return c;
    }
    c.kind = DatabaseChoice::Kind::Server;
    c.server = a;
    return c;
}

QString incomplete(const ServerAddress& a) {
    // Only the first missing item is reported, checked in the order database, user, port.
    if (a.database.trimmed().isEmpty())
        return QStringLiteral("请输入数据库名称。");
    if (a.user.trimmed().isEmpty())
        return QStringLiteral("请输入数据库用户名。");
    if (a.port <= 0 || a.port > 65535)
        return QStringLiteral("端口应为 1 至 65535 之间的数字。");
    return {};
}

QString passwordFilePath() {
    // A PGPASSFILE set to an empty value counts as unset and falls back to the home folder.
    const QString set = qEnvironmentVariable("PGPASSFILE");
    if (!set.isEmpty())
        return set;
    return QDir::home().filePath(QStringLiteral(".pgpass"));
}

QString escapedPasswordField(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        // For example "a:b\c" becomes "a\:b\\c".
        if (ch == QLatin1Char(':') || ch == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

QStringList passwordLineFields(const QString& line) {
    // Starting with one empty field means a line with four unescaped colons yields five fields:
    // "h:5432:db:u:p\:w" gives h, 5432, db, u, "p:w". A lone backslash at the end is kept as
    // itself.
    QStringList fields{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < line.size())
            fields.last() += line.at(++i);
        else if (ch == QLatin1Char(':'))
            fields.append(QString());
        else
            fields.last() += ch;
    }
    return fields;
}

QString storePassword(const ServerAddress& address) {
    const QString path = passwordFilePath();
    QStringList lines;
    QFile f(path);
    // A missing file is not an error; the new line becomes its only content.
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取密码文件“%1”：%2").arg(path, f.errorString());
        lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        f.close();
        // The final newline would leave an empty last item, and keeping it would add a blank line
        // on every save.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QStringList key = keyFields(address);
    QStringList fields = key;
    fields << address.password;
    // One line per server: a line break would end the entry and start another.
    for (const QString& field : std::as_const(fields))
        if (field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')))
            return QStringLiteral("密码及服务器设置中不能有换行。");
    QStringList escaped;
    for (const QString& field : fields)
        escaped << escapedPasswordField(field);
    const QString mine = escaped.join(QLatin1Char(':'));

    bool replaced = false;
    QStringList out;
    for (const QString& line : std::as_const(lines)) {
        // Comment lines are copied as they are, even when their text looks like this server's
        // entry.
        const bool comment = line.trimmed().startsWith(QLatin1Char('#'));
        if (!comment && matches(passwordLineFields(line), key)) {
            if (!replaced)
                out << mine;
            replaced = true; // a second line for the same server is dropped
        } else {
            out << line;
        }
    }
    // With no match, the entry is appended after every kept line.
    if (!replaced)
        out << mine;
    return writeOwnerOnly(path, (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QString storedPassword(const ServerAddress& address) {
    QFile f(passwordFilePath());
    // An absent or unreadable file gives an empty password, the same answer as no entry.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList key = keyFields(address);
    // The first matching line wins, which is the line storePassword rewrites in place.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = passwordLineFields(line);
        if (matches(fields, key))
            return fields.at(4);
    }
    return {};
}

} // namespace DatabaseSettings
