#pragma once

#include <QString>
#include <QStringList>

#include "data/server_address.h"

// Which database this workstation works on: the data file in the data folder (the default) or
// a database on a server. The choice and the server's address live in kvjxc.ini, section
// "数据库"; the password lives only in the user's PostgreSQL password file, which the client
// library reads by itself when it connects.
struct DatabaseChoice {
    enum class Kind { File, Server };
    Kind kind = Kind::File;
    ServerAddress server; // kept also while the file is chosen, so switching back is one click

    bool onServer() const { return kind == Kind::Server; }
};

namespace DatabaseSettings {

// The section of kvjxc.ini and its keys.
QString section();
QString fileKindText();   // "本机数据文件"
QString serverKindText(); // "数据库服务器"

// The choice kept in the settings file; the file when nothing (or nothing sensible) is kept.
DatabaseChoice load(const QString& iniPath);
// Writes the choice into the settings file (other sections stay as they are) and, when the
// address carries a password, the password into the password file. Never writes the password
// into the settings file. Empty on success, else the message.
QString save(const QString& iniPath, const DatabaseChoice& choice);

// The choice for this run: the saved one, or the server named by the command line's
// "--server CONNINFO" (serverOption; a null string when the option is not given), which is not
// saved. error is set, and the saved choice kept, when the option's text names no server.
DatabaseChoice forThisRun(const QString& iniPath, const QString& serverOption, QString* error);

// What is missing before a server address can be used ("请输入…"), or empty.
QString incomplete(const ServerAddress& address);

// The user's PostgreSQL password file: $PGPASSFILE, else ~/.pgpass.
QString passwordFilePath();
// Puts address's password into the password file for its host, port, database and user:
// the line for exactly these replaced, every other line kept, the file readable by its owner
// only (the client library ignores a password file others can read). Empty on success.
QString storePassword(const ServerAddress& address);
// The password the file holds for exactly this host, port, database and user (empty if none).
QString storedPassword(const ServerAddress& address);

// One field of a password-file line: ':' and '\' escaped with '\'.
QString escapedPasswordField(const QString& value);
// A line split into its fields, escapes undone.
QStringList passwordLineFields(const QString& line);

} // namespace DatabaseSettings
