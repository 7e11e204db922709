/*
 * Stores sixteen notes, two in each of eight states, each with two lines, and opens a records page
 * on them with 显示查询 set. It always checks the row count and that choosing a note fills the lines
 * grid. It saves a picture only when TRFP_SHOTS names a folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "platform/datagrid.h"
#include "records_fixture.h"

namespace {

// With TRFP_SHOTS=<folder>: the page with a note in every state, for a look at the colours.
TEST(RecordsShotTest, EveryStateColoured) {
    RecordsFixture f;
    const char* states[] = {"未打印", "已打印", "已签回", "已收款", "已过账", "已作废", "外发单", "其它"};
    int n = 0;
    for (const char* s : states) {
        for (int k = 0; k < 2; ++k) {
            // Numbers run from 2026030001 to 2026030016. The day is n/2+1, so n=1 gives 03-01, n=2
            // and n=3 give 03-02, and n=16 gives 03-09.
            const QString number = QStringLiteral("202603%1").arg(++n, 4, 10, QLatin1Char('0'));
            f.note(number,
                   k ? QStringLiteral("佛山明辉五金建材店") : QStringLiteral("广州永盛装饰工程有限公司"),
                   QString::fromUtf8(s), QStringLiteral("2026-03-%1").arg(n / 2 + 1, 2, 10, QLatin1Char('0')),
                   100.5 * n, QStringLiteral("张三|现金|李四"));
            f.line(number, QStringLiteral("A1"), n, 2.5 * n);
            f.line(number, QStringLiteral("B2"), 1, 12.8);
        }
    }
    f.ctx.settings.setValue(QStringLiteral("显示查询"), true);
    RecordsPage page(f.ctx);
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    ASSERT_EQ(page.notesGrid()->rowCount(), 16);
    // With n=3 this is the first note of state 已打印.
    page.selectNumber(QStringLiteral("2026030003"));
    QApplication::processEvents();
    EXPECT_GT(page.linesGrid()->rowCount(), 0);
    // Without the variable the test ends here, after its checks have already run.
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(
        page.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("records_page.png"))));
}

} // namespace
