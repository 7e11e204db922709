/*
 * Tests the barcode label window TmForm, opened directly with a goods record or from GoodsForm's
 * 打印条码 button. TmFormTest seeds two products in cp and two materials in sp, then loads settings
 * into an AppContext. ScriptedDialogs scripts the nested modal dialogs: first the label window,
 * then the ReportPreview it opens, whose prepared pages reveal which codes were printed. The label
 * template lives in the test's data folder. One test breaks it by hand, and another saves it
 * through ReportDesigner before PrepareLabels renders it again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/app_context.h"
#include "goods_fixture.h"
#include "masterdata/goods_form.h"
#include "masterdata/labels.h"
#include "masterdata/tm_form.h"
#include "platform/data_files.h"
#include "platform/datagrid.h"
#include "platform/report/report_designer.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_preview.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

// Short helper for the UTF-8 literals used throughout.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

class TmFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        addGoods(db(), u("cp"), {u("A01"), u("不锈钢螺丝"), 1.5});
        addGoods(db(), u("cp"), {u("B02"), u("铜螺母"), 0.8});
        addGoods(db(), u("sp"), {u("CL800"), u("铝型材"), 3.0});
        addGoods(db(), u("sp"), {u("CL900"), u("铜板"), 9.0});
        ctx = std::make_unique<AppContext>(db(), t.folder());
        // Settings are loaded from the seeded database before any form is opened.
        ctx->settings.load(db());
    }

    GoodsForm& open(GoodsKind kind) {
        // Replacing the unique_ptr destroys any earlier form, so only one GoodsForm is alive;
        // prepareManagement runs before show.
        form = std::make_unique<GoodsForm>(*ctx, kind);
        form->prepareManagement();
        form->show();
        return *form;
    }
    int rowOf(const QString& code) {
        // Scans the grid for the row whose 商品编号 equals code, returning -1 when none does.
        for (int r = 0; r < form->grid()->rowCount(); ++r)
            if (form->grid()->value(r, u("商品编号")).toString() == code)
                return r;
        return -1;
    }

    // Presses "&B打印条码" on the goods window; in the label window types the count and presses
    // "打印条码&P". Returns the codes on the barcodes of the sheet previewed (none when no
    // preview showed).
    QStringList printFromGoodsWindow(const QString& count) {
        QStringList codes;
        bool sawLabels = false;
        // One hook serves both modals. For the preview it collects barcode texts and accepts. For
        // the label window it types the count, presses print and then rejects to get back to the
        // goods window. Any other dialog is rejected.
        dialogs.onModal([&](QDialog* d) {
            if (auto* preview = qobject_cast<ReportPreview*>(d)) {
                for (const report::PreparedPage& page : preview->pages().pages)
                    for (const report::PreparedItem& item : page.items)
                        if (item.kind == report::ObjectKind::Barcode)
                            codes << item.text;
                return int(QDialog::Accepted);
            }
            auto* labels = qobject_cast<TmForm*>(d);
            if (!labels)
                return int(QDialog::Rejected);
            sawLabels = true;
            labels->findChild<QLineEdit*>(u("fsedit"))->setText(count);
            labels->findChild<QPushButton*>(u("BitBtn1"))->click();
            return int(QDialog::Rejected);
        });
        form->findChild<QPushButton*>(u("tmbtn"))->click();
        EXPECT_TRUE(sawLabels);
        return codes;
    }

    Db& db() { return t.db(); }

    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<GoodsForm> form;
};

} // namespace

TEST_F(TmFormTest, TheWindowHasItsControlsAndRedNote) {
    // goodsRow supplies the record of a cp row; which row it is does not matter for these layout
    // checks.
    TmForm w(*ctx, goodsRow(db(), u("cp"), 1).record());
    EXPECT_EQ(w.objectName(), u("tmForm"));
    EXPECT_EQ(w.windowTitle(), u("打印条码"));
    EXPECT_NE(w.findChild<QLineEdit*>(u("fsedit")), nullptr);
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"BitBtn1", "打印条码&P"}, {"BitBtn3", "条码设置&S"}, {"BitBtn2", "关闭 Esc"}};
    for (const auto& b : buttons)
        EXPECT_EQ(w.findChild<QPushButton*>(u(b.name))->text(), u(b.caption));
    bool note = false, caption = false;
    // Every label is scanned: the note must be present and styled red, and the count caption must
    // be present.
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        if (l->text() == u("先选择要打印的商品，每页最多打印 60 个条码,\n根据需要输入 1~60 数字打印条码。")) {
            note = true;
            EXPECT_TRUE(l->styleSheet().contains(u("red")));
        }
        caption = caption || l->text() == u("打印条码数量：");
    }
    EXPECT_TRUE(note);
    EXPECT_TRUE(caption);

    w.show();
    const QByteArray shots = qgetenv("TRFP_SHOTS");
    if (!shots.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(u("tmForm.png")));
}

// From the product window and from the raw-material window the sheet shows the row current
// there; a count of 61 prints a full sheet; without a current row the window does not open.
TEST_F(TmFormTest, TheSheetShowsTheRowCurrentInTheOpeningWindow) {
    open(GoodsKind::Products);
    form->grid()->setCurrentSourceRow(rowOf(u("B02")));
    EXPECT_EQ(printFromGoodsWindow(u("3")), QStringList(3, u("B02")));
    // 61 is over the limit of 60 per sheet, and the preview holds exactly 60 barcodes.
    EXPECT_EQ(printFromGoodsWindow(u("61")), QStringList(60, u("B02")));

    open(GoodsKind::Materials);
    form->grid()->setCurrentSourceRow(rowOf(u("CL900")));
    EXPECT_EQ(printFromGoodsWindow(u("1")), QStringList{u("CL900")});

    // With sp emptied the materials window has no current row, so the button shows a message and
    // opens no modal.
    db().exec(u("DELETE FROM sp"));
    open(GoodsKind::Materials);
    dialogs.clear();
    bool opened = false;
    dialogs.onModal([&](QDialog*) {
        opened = true;
        return int(QDialog::Rejected);
    });
    form->findChild<QPushButton*>(u("tmbtn"))->click();
    EXPECT_FALSE(opened);
    EXPECT_EQ(dialogs.lastText(), u("请先选择商品"));
}

// A count the window cannot use stops with a message and no preview; so does a template that
// lacks a cell.
TEST_F(TmFormTest, ABadCountOrTemplateStopsWithAMessage) {
    TmForm w(*ctx, goodsRow(db(), u("cp"), 1).record());
    w.show();
    bool previewed = false;
    dialogs.onModal([&](QDialog*) {
        previewed = true;
        return int(QDialog::Rejected);
    });
    // Empty, negative and non-numeric counts each give exactly one message captioned 信息 and no
    // preview.
    for (const char* typed : {"", "-1", "abc"}) {
        dialogs.clear();
        w.countEdit()->setText(u(typed));
        w.findChild<QPushButton*>(u("BitBtn1"))->click();
        ASSERT_EQ(dialogs.messages().size(), 1) << typed;
        EXPECT_EQ(dialogs.messages().first().caption, u("信息"));
        EXPECT_FALSE(previewed) << typed;
    }
    w.countEdit()->clear();
    w.findChild<QPushButton*>(u("BitBtn1"))->click();
    EXPECT_EQ(dialogs.lastText(), u("请先输入打印条码数量!"));

    // The shipped template with cell 37 renamed away.
    QString error;
    // The path of the label template in the test folder. Renaming mc37 and saving leaves the
    // template without a cell the sheet needs.
    const QString path = DataFiles::shippedFile(t.folder(), labels::kTemplateFile, &error);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    f.close();
    xml.replace("name=\"mc37\"", "name=\"mcx\"");
    ASSERT_EQ(labels::SaveTemplate(path, xml), QString());
    dialogs.clear();
    w.countEdit()->setText(u("2"));
    w.findChild<QPushButton*>(u("BitBtn1"))->click();
    // The message names both the template file and the missing cell.
    EXPECT_TRUE(dialogs.lastText().contains(u("sptm.fr3")) && dialogs.lastText().contains(u("mc37")))
        << dialogs.lastText().toStdString();
    EXPECT_FALSE(previewed);
}

// "条码设置&S" opens the designer on the file of the data folder and saves back into it; the
// next sheet prints as designed.
TEST_F(TmFormTest, TheDesignerSavesBackIntoTheTemplateFile) {
    TmForm w(*ctx, goodsRow(db(), u("cp"), 1).record());
    // The designer edits the sj1 object and saves through its saveButton action, after which it
    // reports no unsaved changes.
    dialogs.onModal([](QDialog* d) {
        auto* designer = qobject_cast<ReportDesigner*>(d);
        if (!designer)
            return int(QDialog::Rejected);
        const QByteArray shots = qgetenv("TRFP_SHOTS");
        if (!shots.isEmpty()) {
            designer->resize(1200, 800);
            designer->show();
            designer->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(u("ReportDesigner-sptm.png")));
        }
        designer->document().findObject(u("sj1"))->text = u("零售价:");
        designer->findChild<QAction*>(u("saveButton"))->trigger();
        EXPECT_FALSE(designer->isModified());
        return int(QDialog::Accepted);
    });
    w.findChild<QPushButton*>(u("BitBtn3"))->click();
    report::PreparedReport pages;
    // PrepareLabels renders one label from the same folder. The edited sj1 text on the first page
    // shows that the save went into the file used for printing.
    ASSERT_EQ(labels::PrepareLabels(t.folder(), goodsRow(db(), u("cp"), 1).record(), 1, &pages, nullptr),
              QString());
    EXPECT_EQ(pages.pages.first().firstNamed(u("sj1"))->text, u("零售价:"));
}
