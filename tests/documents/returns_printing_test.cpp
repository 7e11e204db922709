#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "documents/returns.h"
#include "documents/returns_fixture.h"
#include "documents/returns_printing.h"
#include "platform/printing.h"
#include "platform/report/prepared_fixture.h"
#include "platform/report/prepared_report.h"
#include "platform/report/report_output.h"
#include "support/temp_db.h"

using namespace returns;
using namespace returnstest;

namespace {

// Prints to a PDF in the data folder (as on a machine without a printer) and reads its text.
QString printedText(const report::PreparedReport& pages, const QString& folder, const QString& job) {
    Printing::setForcePdf(true);
    const Printing::Outcome out = Printing::printReport(pages, folder, job);
    Printing::setForcePdf(false);
    EXPECT_TRUE(out.ok && out.toPdf) << out.message.toStdString();
    // With TRFP_SHOTS=<folder>: the first page as a picture, for a look at it.
    const QByteArray dir = qgetenv("TRFP_SHOTS");
    if (!dir.isEmpty() && !pages.pages.isEmpty())
        report::pageImage(pages.pages.first(), 4, report::OutputPurpose::Print)
            .save(
                QDir(QString::fromLocal8Bit(dir)).filePath(job.section(QLatin1Char(' '), 0, 0) + u(".png")));
    return fixture::pdfText(out.pdfPath);
}

} // namespace

TEST(ReturnPrinting, AReturnPrintsThroughTheShippedFormat) {
    TempDb t;
    addReturn(t.db(), u("TH2026120003"), kToday, u("华美"), QString(),
              {{u("M1"), 3, 10, {}}, {u("P7"), 2, 1.5, u("N1")}});
    t.db().exec(u("UPDATE thm SET 仓库名称 = '一号仓', 工号 = '张三'"));
    report::PreparedReport pages;
    ASSERT_EQ(PrepareReturnNote(t.db(), u("TH2026120003"), u("顺达贸易"), &pages), QString());
    const QString text = printedText(pages, t.folder(), u("退货单 TH2026120003"));
    for (const char* expected : {"顺达贸易", "退货单", "TH2026120003", "华美", "一号仓", "张三", "2026-12-13",
                                 "M1名", "P7名", "33.00", "叁拾叁圆整"})
        EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();

    // Without the format, or for a return never saved, the user is told.
    EXPECT_FALSE(PrepareReturnNote(t.db(), u("TH2026129999"), {}, &pages).isEmpty());
    t.db().exec(u("DELETE FROM bbmc WHERE 报表名称 = '退货单'"));
    EXPECT_TRUE(PrepareReturnNote(t.db(), u("TH2026120003"), {}, &pages).contains(u("退货单")));
}

TEST(ReturnPrinting, TheStatementFileIsPutInTheDataFolderAndHoldsRowsAndTotals) {
    TempDb t;
    addReturn(t.db(), u("TH2026120001"), kToday, u("华美"), QString(),
              {{u("B"), 2, 3, {}}, {u("B"), 2, 3, {}}});
    addReturn(t.db(), u("TH2026120002"), kToday, u("华美五金"), QString(), {{u("C"), 1, 4.5, {}}});
    const QList<Row> rows = t.db().rows(ReturnStatement(t.db().dialect(), {}));
    const QString folder = QDir(t.folder()).filePath(u("数据"));
    report::PreparedReport pages;
    ASSERT_EQ(PrepareReturnStatement(folder, rows, {u("顺达贸易"), u("全部"), u("2026/12/1 到 2026/12/31")},
                                     &pages),
              QString());
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(u("thdzd.fr3"))));
    const QString text = printedText(pages, t.folder(), u("退货对账单"));
    for (const char* expected : {"退货对账单", "顺达贸易", "2026/12/1 到 2026/12/31", "TH2026120001",
                                 "TH2026120002", "华美五金", "共3行", "16.50"})
        EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(text.count(u("B名")), 2); // equal lines stay two

    // A file the firm changed is kept; one that does not read is named in the message.
    QFile broken(QDir(folder).filePath(u("thdzd.fr3")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a template");
    broken.close();
    const QString message = PrepareReturnStatement(folder, rows, {}, &pages);
    EXPECT_TRUE(message.contains(u("thdzd.fr3"))) << message.toStdString();

    // A data folder where the file cannot be put: the message names it too.
    const QString blocked = QDir(folder).filePath(u("thdzd.fr3/子目录"));
    const QString missing = PrepareReturnStatement(blocked, rows, {}, &pages);
    EXPECT_TRUE(missing.contains(u("thdzd.fr3"))) << missing.toStdString();
}
