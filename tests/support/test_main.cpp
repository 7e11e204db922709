#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "data/password_hash.h"
#include "platform/sheets.h"
#include "printing/report_formats.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Password hashing is slow on purpose; tests do not need the full strength.
    PasswordHash::setRounds(1000);
    // The tests run from their own folder; the .xls reader is built in src/.
    Sheets::setXlsReaderPath(QStringLiteral(TRFP_XLS_READER));
    // Every test database gets the shipped formats, as the program's do.
    formats::InstallShippedFormatsWithEveryDatabase();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
