#include "support/server_login.h"

#include <QFile>
#include <QUuid>

#include "data/db.h"

PasswordRole::PasswordRole(Db& admin, const QString& password)
    : m_admin(admin), m_name(QStringLiteral("pw_") + QUuid::createUuid().toString(QUuid::Id128).left(16)) {
    QString quoted = password;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // CREATE ROLE takes no bound values; the name is ours and the password a test's own.
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_name, quoted));
    if (admin.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'pw_login'")).toInt() > 0)
        admin.exec(QStringLiteral("GRANT pw_login TO %1").arg(m_name));
}

PasswordRole::~PasswordRole() {
    try {
        m_admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    } catch (const DbError&) {
        // The cluster is thrown away after the run anyway.
    }
}

PasswordFileScope::PasswordFileScope(const QString& path)
    : m_saved(qgetenv("PGPASSFILE")), m_had(qEnvironmentVariableIsSet("PGPASSFILE")) {
    qputenv("PGPASSFILE", QFile::encodeName(path));
}

PasswordFileScope::~PasswordFileScope() {
    if (m_had)
        qputenv("PGPASSFILE", m_saved);
    else
        qunsetenv("PGPASSFILE");
}
