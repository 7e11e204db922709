/*
 * Runs ImportWorkbook under a progress window whose text follows the import's stage, turns a
 * DbError thrown out of the import into a failed result, and then shows one message for the
 * outcome.
 */
#include "masterdata/workbook_import_dialog.h"

#include "platform/dialogs.h"
#include "platform/task_progress.h"

ImportResult RunWorkbookImport(Db& db, const QString& path, const ImportSpec& plan, const QString& title,
                               const QString& successText, QWidget* parent) {
    ImportResult result;
    {
        TaskProgress progress(QStringLiteral("importProgress"), title, QStringLiteral("正在读取文件……"),
                              parent);
        try {
            result =
                ImportWorkbook(db, path, plan, [&progress](ImportStage stage, qint64 done, qint64 total) {
                    // When no update is due, the callback returns true so the import goes on
                    // without redrawing; only update's answer can cancel it.
                    if (!progress.due())
                        return true;
                    if (stage == ImportStage::Reading)
                        return progress.update(QStringLiteral("正在读取文件……"), done, total);
                    return progress.update(QStringLiteral("正在导入：%1 / %2").arg(done).arg(total), done,
                                           total);
                });
        } catch (const DbError& e) {
            // The partial result is discarded, so added and skipped read zero and only
            // databaseFailed and detail describe the failure.
            result = ImportResult();
            result.databaseFailed = true;
            result.detail = e.message();
        }
        // The progress window is finished inside this block, before any message box opens over it.
        progress.finish();
    }
    // Cancelled is checked before ok so that a cancel gets its own notice and not the failure
    // text.
    if (result.cancelled)
        Dialogs::info(QStringLiteral("操作提示"), ImportCancelledText(), parent);
    else if (result.ok)
        Dialogs::info(QStringLiteral("操作提示"), successText, parent);
    else
        Dialogs::error(QStringLiteral("错误提示"), ImportFailureText(result), parent);
    return result;
}
