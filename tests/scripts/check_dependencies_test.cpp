/*
 * Runs the check-dependencies Python script against small source trees written into temporary
 * folders, then checks its exit code and its report. Each case writes files under src/ and runs
 * the script with --root pointing at the tree. When a rule is broken, the test expects exit 1 and
 * a report line naming the file, the line and the include; otherwise it expects exit 0. The last
 * test runs the script on the program's own tree.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The script path is resolved from the fixtures folder that the build defines, two levels up and
// then into scripts.
const QString kScript = QStringLiteral(TRFP_FIXTURES "/../../scripts/check-dependencies");

struct Outcome {
    int exitCode = -1;
    QString report;
};

// The report is read from the script's standard error, and its standard output is ignored. If the
// script does not finish within a minute, a failure is recorded and the exit code is read as it
// stands.
Outcome runCheck(const QString& root) {
    QProcess p;
    p.start(QStringLiteral("python3"), {kScript, QStringLiteral("--root"), root});
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

void write(const QString& root, const QString& path, const QString& text) {
    // Every file goes under src/ in the root, and that is the prefix the reports are expected to
    // use, as in src/printing/page.cpp:2:.
    const QString full = root + QStringLiteral("/src/") + path;
    // The parent folders are created first, because QFile does not create them.
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // f closes when it goes out of scope, so the text is on disk before the script runs.
    f.write(text.toUtf8());
}

QString includeOf(const QString& header) {
    return QStringLiteral("#include \"%1\"\n").arg(header);
}

} // namespace

// A small tree per case: the headers every case shares, and one file that includes one header.
TEST(CheckDependencies, FlagsIncludesThatPointUpOrIntoAnotherSubsystemsWindows) {
    struct Case {
        const char* file;
        const char* includes;
        bool offends;
    };
    // By what these cases expect, a window is a class that derives from QMainWindow, QWidget or
    // QDialog, or from such a class declared in another header, as Derived does. Notifier derives
    // from QObject, and the only widget in commented.h appears inside a comment, so neither of
    // those counts as a window.
    const Case cases[] = {
        {"printing/page.cpp", "app/main_window.h", true}, // a subsystem reaching the frame
        {"data/schema.cpp", "app/main_window.h", true},
        {"platform/grid.cpp", "delivery/entry_logic.h", true}, // the layers below know no subsystem
        {"data/db.cpp", "masterdata/goods_logic.h", true},
        {"printing/page.cpp", "delivery/entry_window.h", true},     // another subsystem's dialog
        {"masterdata/tree.cpp", "delivery/derived_window.h", true}, // derived from one of its windows
        {"printing/page.cpp", "delivery/entry_logic.h", false},     // another subsystem's logic
        {"printing/page.cpp", "delivery/interface.h", false},     // a QObject and an interface are no window
        {"printing/page.cpp", "delivery/commented.h", false},     // a window named only in a comment
        {"delivery/other.cpp", "delivery/entry_window.h", false}, // its own windows
        {"printing/page.cpp", "platform/grid.h", false},
        {"platform/grid.cpp", "data/db.h", false},
        {"app/main_window.cpp", "printing/records_window.h", false}, // the frame may use anything
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tree, so the one file it writes is the only file that can offend.
        QTemporaryDir dir;
        const QString root = dir.path();
        write(root, QStringLiteral("app/main_window.h"),
              QStringLiteral("class MainWindow : public QMainWindow {};\n"));
        write(root, QStringLiteral("data/db.h"), QStringLiteral("class Db {};\n"));
        write(root, QStringLiteral("platform/grid.h"), QStringLiteral("class Grid : public QWidget {};\n"));
        write(root, QStringLiteral("delivery/entry_logic.h"), QStringLiteral("class Entry {};\n"));
        write(root, QStringLiteral("delivery/entry_window.h"),
              QStringLiteral("class EntryWindow : public QDialog, public Entry {\n    Q_OBJECT\n};\n"));
        write(root, QStringLiteral("delivery/derived_window.h"),
              includeOf(QStringLiteral("delivery/entry_window.h")) +
                  QStringLiteral("class Derived final : public EntryWindow {};\n"));
        write(root, QStringLiteral("delivery/interface.h"),
              QStringLiteral("class Notifier : public QObject, public Entry {};\n"));
        write(root, QStringLiteral("delivery/commented.h"),
              QStringLiteral("// class Old : public QWidget { was here\nstruct Plain {};\n"));
        write(root, QStringLiteral("masterdata/goods_logic.h"), QStringLiteral("struct Goods {};\n"));
        write(root, QStringLiteral("printing/records_window.h"),
              QStringLiteral("class Records : public QWidget {};\n"));
        write(root, QString::fromUtf8(c.file),
              QStringLiteral("// leading line\n") + includeOf(QString::fromUtf8(c.includes)));

        const Outcome out = runCheck(root);
        EXPECT_EQ(out.exitCode, c.offends ? 1 : 0) << c.file << " -> " << c.includes << "\n"
                                                   << out.report.toStdString();
        if (c.offends) {
            // The report names the file, the line and the include.
            EXPECT_TRUE(out.report.contains(QStringLiteral("src/%1:2:").arg(QString::fromUtf8(c.file))))
                << out.report.toStdString();
            EXPECT_TRUE(out.report.contains(QString::fromUtf8(c.includes))) << out.report.toStdString();
        }
    }
}

// SQL runs through Db: a query object anywhere but data/ is reported, the frame included.
TEST(CheckDependencies, FlagsQueriesRunOutsideTheDataFolder) {
    const struct {
        const char* file;
        bool offends;
    } cases[] = {{"printing/page.cpp", true}, {"app/main_window.cpp", true}, {"data/db.cpp", false}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        write(
            dir.path(), QString::fromUtf8(c.file),
            QStringLiteral("#include <QSqlQueryModel>\n#include <QSqlQuery>\n// a QSqlQuery in a comment\n"));
        const Outcome out = runCheck(dir.path());
        EXPECT_EQ(out.exitCode, c.offends ? 1 : 0) << c.file << "\n" << out.report.toStdString();
        if (c.offends) {
            EXPECT_TRUE(out.report.contains(QStringLiteral("src/%1:2:").arg(QString::fromUtf8(c.file))))
                << out.report.toStdString();
            EXPECT_FALSE(out.report.contains(QStringLiteral(":1:"))) << "a list model is no query";
            EXPECT_FALSE(out.report.contains(QStringLiteral(":3:"))) << "a comment runs nothing";
        }
    }
}

// The program itself keeps to the rule.
TEST(CheckDependencies, TheProgramsOwnSourcesPass) {
    // This root is the same one the script path is resolved from, so the check runs over the
    // program's real src tree.
    const Outcome out = runCheck(QStringLiteral(TRFP_FIXTURES "/../.."));
    EXPECT_EQ(out.exitCode, 0) << out.report.toStdString();
}
