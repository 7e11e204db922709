#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/dialogs.h"

// A file dialog starts where the last one ended; a folder that has gone since falls back to the
// user's documents (or home, where there is no documents folder).
TEST(FileDialogFolder, StartsWhereTheLastOneEnded) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QDir(documents).exists() ? documents : QDir::homePath();
    QString gone;
    {
        QTemporaryDir dir;
        Dialogs::rememberFolderOf(QDir(dir.path()).filePath(QStringLiteral("产品资料.xlsx")));
        EXPECT_EQ(Dialogs::lastFolder(), dir.path());
        Dialogs::rememberFolderOf(QString()); // a cancelled dialog changes nothing
        EXPECT_EQ(Dialogs::lastFolder(), dir.path());
        gone = dir.path();
    }
    EXPECT_FALSE(QDir(gone).exists());
    EXPECT_EQ(Dialogs::lastFolder(), fallback);
}
