/*
 * Tests printing with PDF output forced and the clock fixed. A report is written into the 打印输出
 * folder under the data folder, with a file name built from its title and the time. A failure
 * comes back with a message that says why. SetUp and TearDown switch both settings on and off
 * around each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/clock.h"
#include "platform/printing.h"
#include "report_fixture.h"

namespace {

class PrintingToPdf : public ::testing::Test {
protected:
    void SetUp() override {
        Printing::setForcePdf(true);
        // With the clock fixed, the time part of the file name is known in advance: 2010-12-24
        // 10:30:05 gives 20101224_103005.
        Clock::setFixed(QDateTime(QDate(2010, 12, 24), QTime(10, 30, 5)));
    }
    void TearDown() override {
        Printing::setForcePdf(false);
        Clock::clearFixed();
    }
    QTemporaryDir data;
};

TEST_F(PrintingToPdf, WritesIntoThePrintFolderAndSaysWhere) {
    const Printing::Outcome out =
        Printing::printReport(fixture::twoPageNote(), data.path(), QStringLiteral("送货单 2010/12:24*"));
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_TRUE(out.toPdf);
    // Each of /, : and * in the title becomes _. So "送货单 2010/12:24*" turns into "送货单
    // 2010_12_24_", and then an _ and the time stamp follow.
    const QString expected =
        QDir(data.path()).filePath(QStringLiteral("打印输出/送货单 2010_12_24__20101224_103005.pdf"));
    EXPECT_EQ(out.pdfPath, expected);
    EXPECT_EQ(out.message, QStringLiteral("本机没有安装打印机，已打印到文件：\n") + QDir::toNativeSeparators(expected));
    EXPECT_TRUE(fixture::pdfText(out.pdfPath).contains(QStringLiteral("壹佰零壹圆伍角整")));
    EXPECT_FALSE(fixture::pdfText(out.pdfPath).contains(QStringLiteral("仅预览提示")));

    // The same job within the same second gets a file of its own.
    const Printing::Outcome again =
        Printing::printReport(fixture::twoPageNote(), data.path(), QStringLiteral("送货单 2010/12:24*"));
    ASSERT_TRUE(again.ok);
    // With the clock fixed, both calls get the same stamp, so the second call has to choose
    // another name, and both files must still exist.
    EXPECT_NE(again.pdfPath, out.pdfPath);
    EXPECT_TRUE(QFileInfo::exists(out.pdfPath));
    EXPECT_TRUE(QFileInfo::exists(again.pdfPath));
}

TEST_F(PrintingToPdf, FailuresSayWhy) {
    // A default PreparedReport has nothing to print. The test only requires that the result fails
    // and that its message is not empty.
    const Printing::Outcome empty = Printing::printReport(report::PreparedReport(), data.path(), QStringLiteral("空"));
    EXPECT_FALSE(empty.ok);
    EXPECT_FALSE(empty.message.isEmpty());

    // The data folder is a file: the print folder cannot be made.
    const QString notAFolder = QDir(data.path()).filePath(QStringLiteral("文件"));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const Printing::Outcome blocked = Printing::printReport(fixture::twoPageNote(), notAFolder, QStringLiteral("送货单"));
    EXPECT_FALSE(blocked.ok);
    EXPECT_TRUE(blocked.message.contains(QStringLiteral("打印输出"))) << blocked.message.toStdString();
}

} // namespace
