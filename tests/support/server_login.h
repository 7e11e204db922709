#pragma once

#include <QByteArray>
#include <QString>

class Db;

// A login role on the test server that must give its password (the cluster asks it of roles
// named pw_* and of the members of pw_login); dropped with the object.
class PasswordRole {
public:
    // admin: a connection of a superuser to the test server.
    PasswordRole(Db& admin, const QString& password);
    ~PasswordRole();
    PasswordRole(const PasswordRole&) = delete;
    PasswordRole& operator=(const PasswordRole&) = delete;

    const QString& name() const { return m_name; }

private:
    Db& m_admin;
    QString m_name;
};

// Points the client library's password file (PGPASSFILE) at path for the life of the object.
class PasswordFileScope {
public:
    explicit PasswordFileScope(const QString& path);
    ~PasswordFileScope();
    PasswordFileScope(const PasswordFileScope&) = delete;
    PasswordFileScope& operator=(const PasswordFileScope&) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};
