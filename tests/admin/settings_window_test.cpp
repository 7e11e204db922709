/*
 * Tests the settings window xhdwform against a temporary database, with a fake frame standing in
 * for the main window. FakeFrame records the windows registered with it and the page it is asked
 * to show, counts each call to a SettingsFrame hook, and offers a single entry page, p2. The
 * fixture loads the settings record, then installs, builds and prepares the form, and
 * ScriptedDialogs scripts every message and file choice. Each test sets boxes and clicks buttons
 * by object name, then checks the stored 销货单位 row, the djno counter, the messages shown and the
 * frame's counters.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "admin/dictionary_editor.h"
#include "admin/settings_windows.h"
#include "data/app_context.h"
#include "data/db.h"
#include "data/dictionaries.h"
#include "delivery/numbering.h"
#include "platform/datagrid.h"
#include "platform/window_host.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// Turns the UTF-8 source literals, including the Chinese object names and texts, into QString.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The frame as the settings window sees it: a plain widget with an entry page, recording what
// it is asked to do.
class FakeFrame : public WindowHost {
public:
    // p2 is a child of the host widget; declared after m_widget, m_p2 is destroyed first and
    // leaves its parent, so the parent never deletes a member object.
    FakeFrame() {
        m_p2.setObjectName(QStringLiteral("p2"));
        m_p2.setParent(&m_widget);
    }
    QWidget* hostWidget() override { return &m_widget; }
    // The open functions are kept by name so a test can check what was registered.
    void registerWindow(const QString& name, std::function<void()> open) override {
        opened.insert(name, open);
    }
    QWidget* page(const QString& name) const override {
        // Only p2 exists; the const_cast is needed because the override is const but hands out a
        // mutable widget.
        return name == QLatin1String("p2") ? const_cast<QWidget*>(&m_p2) : nullptr;
    }
    void showPage(const QString& name) override { shownPage = name; }
    DataGrid* grid(const QString&) const override { return nullptr; }
    GridRegistry* grids() const override { return nullptr; }

    // Each hook only counts its calls; applyBackground reports backgroundReadable, so a test can
    // make the picture fail to load.
    SettingsFrame hooks() {
        return {.showNextNumber = [this] { ++numbersShown; },
                .applyPanels = [this] { ++panelsApplied; },
                .applyBackground =
                    [this] {
                        ++backgroundsApplied;
                        return backgroundReadable;
                    }};
    }

    QHash<QString, std::function<void()>> opened;
    QString shownPage;
    int numbersShown = 0;
    int panelsApplied = 0;
    int backgroundsApplied = 0;
    bool backgroundReadable = true;

private:
    QWidget m_widget;
    QWidget m_p2;
};

class SettingsWindow : public ::testing::Test {
protected:
    // Settings are loaded from the database before the windows are installed and the form is
    // built, so both see the stored record; prepare readies the form before each test's first
    // action.
    void SetUp() override {
        ctx.settings.load(db());
        installSettingsWindows(frame, ctx, frame.hooks());
        form = settingsWindow(frame, ctx, frame.hooks());
        form->prepare();
    }

    Db& db() { return t.db(); }
    // EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT macros only work in functions
    // returning void; a missing child is reported and null is returned.
    template <typename W> W* find(const QString& name) {
        W* w = form->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void click(const char* name) { find<QPushButton>(u(name))->click(); }
    // Reads one column of 销货单位 straight from the database, bypassing ctx.settings, to show what
    // the confirm button actually wrote.
    QVariant storedSetting(const char* column) {
        return db().scalar(QStringLiteral("SELECT ") + u(column) + QStringLiteral(" FROM 销货单位"));
    }
    // The messages shown, file dialogs left out.
    QStringList told() {
        QStringList out;
        for (const Dialogs::Message& m : dialogs.messages())
            if (!m.question)
                out << m.text;
        return out;
    }
    qint64 counter() { return db().scalar(QStringLiteral("SELECT 送货单号 FROM djno")).toLongLong(); }
    // Saves a small solid blue image in the given format into the temporary folder and returns its
    // path.
    QString picture(const char* name, const char* format) {
        QImage img(24, 16, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString path = QDir(files.path()).filePath(u(name));
        EXPECT_TRUE(img.save(path, format));
        return path;
    }

    TempDb t;
    QTemporaryDir files;
    // ctx is declared after t, so the database exists by the time ctx takes it.
    AppContext ctx{t.db(), t.folder()};
    ScriptedDialogs dialogs;
    FakeFrame frame;
    XhdwForm* form = nullptr;
};

} // namespace

TEST_F(SettingsWindow, IsRegisteredUnderItsName) {
    EXPECT_TRUE(frame.opened.contains(QStringLiteral("xhdwform")));
    EXPECT_EQ(form->objectName(), QStringLiteral("xhdwform"));
    EXPECT_EQ(form->windowTitle(), u("系统设置"));
    // Backup and initialisation belong to their own windows: disabled until the frame hands
    // their actions over.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("bkhfButton"))->isEnabled());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("cshButton"))->isEnabled());
    int initialised = 0;
    // Handing over an action enables cshButton; the action edits the row and reloads ctx.settings,
    // so the test can see whether the form refreshes from the record.
    form->setInitialiseAction([&] {
        ++initialised;
        db().exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '新公司'"));
        ctx.settings.load(db());
    });
    ASSERT_TRUE(find<QPushButton>(QStringLiteral("cshButton"))->isEnabled());
    click("cshButton");
    EXPECT_EQ(initialised, 1);
    // The boxes show the record as the initialisation left it.
    EXPECT_EQ(find<QLineEdit>(u("中文名称"))->text(), u("新公司"));
}

TEST_F(SettingsWindow, TheCounterTakesAWholeNumberFromOneOn) {
    db().exec(QStringLiteral("UPDATE djno SET 送货单号 = 7"));
    ctx.settings.setValue(u("月天格式"), 3); // 分月累加: no new period resets the counter
    // Empty text, letters, zero, a negative number, a fraction and a very large number are each
    // refused: one warning, the counter stays 7, no page is shown and showNextNumber never runs.
    for (const char* bad : {"", "abc", "0", "-5", "12.5", "1000000000"}) {
        dialogs.clear();
        find<QLineEdit>(QStringLiteral("eno"))->setText(u(bad));
        click("xgButton");
        ASSERT_EQ(dialogs.messages().size(), 1) << bad;
        EXPECT_EQ(dialogs.messages().first().icon, Dialogs::Icon::Warning) << bad;
        EXPECT_EQ(counter(), 7) << bad;
        EXPECT_TRUE(frame.shownPage.isEmpty()) << bad;
        EXPECT_EQ(frame.numbersShown, 0) << bad;
    }

    dialogs.clear();
    // A valid number is written to djno, after which the frame shows p2 and the next number once.
    find<QLineEdit>(QStringLiteral("eno"))->setText(QStringLiteral("25"));
    click("xgButton");
    EXPECT_EQ(counter(), 25);
    EXPECT_EQ(frame.shownPage, QStringLiteral("p2"));
    EXPECT_EQ(frame.numbersShown, 1);
    EXPECT_EQ(dialogs.lastText(), u("送货单号已修改!"));
}

TEST_F(SettingsWindow, ConfirmWritesTheRowAndAppliesItToTheFrame) {
    // The change counts as unsaved at once but reaches the database only on confirm.
    find<QCheckBox>(u("显示列表"))->click();
    find<QLineEdit>(u("中文名称"))->setText(u("华南五金"));
    EXPECT_TRUE(form->hasUnsavedSettings());
    EXPECT_FALSE(storedSetting("显示列表").toBool());
    // The form is shown first so the test can check that confirming hides it.
    form->show();

    click("okButton");
    EXPECT_TRUE(storedSetting("显示列表").toBool());
    EXPECT_EQ(storedSetting("中文名称").toString(), u("华南五金"));
    EXPECT_EQ(frame.panelsApplied, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // An empty 更换背景 keeps whatever picture the start page shows.
    EXPECT_EQ(frame.backgroundsApplied, 0);
}

TEST_F(SettingsWindow, ABackgroundThatCannotBeReadIsToldAndTheOldPictureStays) {
    dialogs.chooseNext(QString()); // cancelled: nothing changes
    click("bjButton");
    EXPECT_FALSE(form->hasUnsavedSettings());

    // A file that does not exist is still recorded as the new background; the failure shows only
    // when it is applied.
    dialogs.chooseNext(QDir(files.path()).filePath(QStringLiteral("missing.png")));
    click("bjButton");
    EXPECT_TRUE(ctx.settings.text(u("更换背景")).endsWith(QStringLiteral("missing.png")));
    // With the frame reporting the picture unreadable, confirming applies it once and tells one
    // message naming the file.
    frame.backgroundReadable = false;
    dialogs.clear();
    click("okButton");
    EXPECT_EQ(frame.backgroundsApplied, 1);
    ASSERT_EQ(told().size(), 1);
    EXPECT_TRUE(told().first().contains(QStringLiteral("missing.png")));
}

TEST_F(SettingsWindow, TheBackupFolderComesFromTheFolderDialog) {
    dialogs.chooseNext(QString());
    click("bkpathButton");
    EXPECT_FALSE(form->hasUnsavedSettings());
    dialogs.chooseNext(files.path());
    click("bkpathButton");
    click("okButton");
    // The stored folder may use native separators, so it is normalised before comparing.
    EXPECT_EQ(QDir::fromNativeSeparators(storedSetting("备份路径").toString()), files.path());
}

TEST_F(SettingsWindow, ALogoMustBeAPicture) {
    const QString png = picture("标志.png", "PNG");
    QFile bytes(png);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // The PNG's bytes are kept to check that a later refused choice leaves the stored logo
    // unchanged.
    const QByteArray logo = bytes.readAll();
    dialogs.chooseNext(png);
    click("jrbz");
    EXPECT_FALSE(find<QLabel>(QStringLiteral("bzImage"))->pixmap().isNull());

    // Not a picture, or a format the logo does not take: told, and the logo stays.
    QFile text(QDir(files.path()).filePath(QStringLiteral("假图片.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // A text file named .png, a PPM picture and a missing file are each told once and leave the
    // logo as the PNG's bytes.
    for (const QString& path : {text.fileName(), picture("标志.ppm", "PPM"),
                                QDir(files.path()).filePath(QStringLiteral("没有.png"))}) {
        dialogs.clear();
        dialogs.chooseNext(path);
        click("jrbz");
        EXPECT_EQ(told().size(), 1) << path.toStdString();
        EXPECT_EQ(ctx.settings.value(u("公司图标")).toByteArray(), logo) << path.toStdString();
    }
    dialogs.clear();
    click("okButton");
    EXPECT_EQ(storedSetting("公司图标").toByteArray(), logo);

    // After a fresh prepare, scbz clears the logo and confirming stores NULL.
    form->prepare();
    click("scbz");
    EXPECT_TRUE(find<QLabel>(QStringLiteral("bzImage"))->pixmap().isNull());
    click("okButton");
    EXPECT_TRUE(storedSetting("公司图标").isNull());
}

TEST_F(SettingsWindow, ClosingWithChangesAsksFirst) {
    struct Case {
        bool yes;
        const char* stored;
    };
    // No leaves the stored name empty and Yes stores the change; either way the form closes after
    // one question and the record is left clean.
    for (const Case c : {Case{false, ""}, Case{true, "改过的名字"}}) {
        form->prepare();
        form->show();
        find<QLineEdit>(u("中文名称"))->setText(u("改过的名字"));
        dialogs.clear();
        dialogs.answerNext(c.yes);
        form->reject();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.lastText(), u("您修改了这笔记录,要保存吗?"));
        EXPECT_EQ(dialogs.messages().first().caption, u("信息"));
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(storedSetting("中文名称").toString(), u(c.stored)) << c.yes;
        // No drops the change, so the close sequence does not write it later either.
        EXPECT_EQ(ctx.settings.text(u("中文名称")), u(c.stored)) << c.yes;
        EXPECT_FALSE(ctx.settings.isDirty());
    }

    // Nothing changed (or changed and put back): no question.
    form->prepare();
    form->show();
    find<QLineEdit>(u("中文名称"))->setText(u("临时"));
    // After the Yes round the stored name is 改过的名字, so typing another name and then that one again
    // leaves the record as stored.
    find<QLineEdit>(u("中文名称"))->setText(u("改过的名字"));
    dialogs.clear();
    form->reject();
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(SettingsWindow, ManualNumberingIsWrittenByConfirmAndTakesEffectAtTheNextStart) {
    auto* manual = find<QCheckBox>(u("是否生成单号"));
    auto* rule = find<QGroupBox>(u("月天格式"));
    ASSERT_TRUE(rule->isEnabled());
    // Manual numbering disables both the rule group and the custom format box.
    manual->click();
    EXPECT_FALSE(rule->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(u("自定格式"))->isEnabled());
    EXPECT_FALSE(storedSetting("是否生成单号").toBool());

    click("okButton");
    EXPECT_TRUE(storedSetting("是否生成单号").toBool());
    // This run keeps numbering automatically; the next start reads the new mode.
    EXPECT_FALSE(NumberingSettings::fromRecord(ctx.settings).manual);
    // A record loaded fresh from the database stands in for the next start.
    SettingsRecord next;
    next.load(db());
    EXPECT_TRUE(NumberingSettings::fromRecord(next).manual);

    // Preparing again shows the stored manual mode, with the rule still disabled.
    form->prepare();
    EXPECT_TRUE(manual->isChecked());
    EXPECT_FALSE(rule->isEnabled());
}

TEST_F(SettingsWindow, DictionaryEntriesPendingAcrossCategoriesAreAskedAboutOnClosing) {
    auto* categories = find<DataGrid>(QStringLiteral("DBGridEh2"));
    auto* entries = find<DataGrid>(QStringLiteral("DBGridEh3"));
    ASSERT_GT(categories->rowCount(), 1);
    EXPECT_EQ(categories->titleOf(u("资料类别")), u("项目"));
    EXPECT_TRUE(categories->isReadOnly());
    form->show();

    // BitBtn8 adds an entry row to the selected category; switching to another category and back
    // shows the pending entry still there.
    categories->setCurrentSourceRow(0);
    const QString first = categories->value(0, u("资料类别")).toString();
    click("BitBtn8");
    ASSERT_EQ(entries->rowCount(), 1);
    entries->setValue(0, u("名称"), u("甲"));
    categories->setCurrentSourceRow(1);
    EXPECT_EQ(entries->rowCount(), 0);
    categories->setCurrentSourceRow(0);
    ASSERT_EQ(entries->rowCount(), 1);
    EXPECT_EQ(entries->value(0, u("名称")).toString(), u("甲"));

    // Closing: the question, and No drops the entry.
    dialogs.answerNext(false);
    form->reject();
    EXPECT_EQ(dialogs.messages().size(), 1);
    // No drops the pending entry, so nothing is stored for the first category.
    EXPECT_TRUE(dictionaries::entries(db(), first).isEmpty());

    form->prepare();
    form->show();
    categories->setCurrentSourceRow(0);
    EXPECT_EQ(entries->rowCount(), 0);
    // After the fresh prepare the first category is empty again, so the new row is row 0.
    click("BitBtn8");
    entries->setValue(0, u("名称"), u("乙"));
    dialogs.clear();
    dialogs.answerNext(true);
    form->reject();
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dictionaries::entries(db(), first), QStringList{u("乙")});
}

TEST_F(SettingsWindow, FitsASmallScreen) {
    // A 现金 entry under 付款方式 gives the entries grid content when that category is selected.
    db().exec(QStringLiteral(
        "INSERT INTO ZLMC (ZID, 名称) SELECT zid, '现金' FROM zllb WHERE 资料类别 = '付款方式'"));
    form->prepare();
    form->resize(1366, 705);
    form->show();
    auto* categories = find<DataGrid>(QStringLiteral("DBGridEh2"));
    for (int i = 0; i < categories->rowCount(); ++i) {
        if (categories->value(i, u("资料类别")) == u("付款方式"))
            categories->setCurrentSourceRow(i);
    }
    EXPECT_LE(form->minimumSizeHint().width(), 1366);
    EXPECT_LE(form->minimumSizeHint().height(), 705);
    // When TRFP_SHOT_DIR is set, a picture of the window is saved there for inspection.
    const QByteArray out = qgetenv("TRFP_SHOT_DIR");
    if (!out.isEmpty()) {
        EXPECT_TRUE(form->grab().save(QString::fromUtf8(out) + QStringLiteral("/xhdwform.png")));
    }
}

// 数据检查 lists what is wrong and changes nothing; a sound database is told so.
TEST_F(SettingsWindow, TheDataCheckListsWhatIsWrongAndChangesNothing) {
    // On a sound database the check tells one message, with the caption 数据检查.
    click("sjjcButton");
    EXPECT_EQ(told(), QStringList{u("未发现问题。")});
    EXPECT_EQ(dialogs.messages().last().caption, u("数据检查"));

    // A header whose total has no detail lines and a detail line with no header are two separate
    // problems.
    db().exec(QStringLiteral("INSERT INTO shd (送货单号, 总金额) VALUES ('2026120001', 5)"));
    db().exec(QStringLiteral("INSERT INTO shdsp (送货单号, 金额) VALUES ('2026120009', 1)"));
    dialogs.clear();
    QString title, listed;
    // The problem list opens as a modal dialog; the hook checks its name, reads its title and
    // text, optionally saves a picture, and closes it as accepted.
    dialogs.onModal([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("sjjcForm"));
        title = d->windowTitle();
        listed = d->findChild<QPlainTextEdit*>(QStringLiteral("problemList"))->toPlainText();
        const QByteArray out = qgetenv("TRFP_SHOT_DIR");
        if (!out.isEmpty()) {
            d->show();
            EXPECT_TRUE(d->grab().save(QString::fromUtf8(out) + QStringLiteral("/sjjcForm.png")));
        }
        return int(QDialog::Accepted);
    });
    click("sjjcButton");
    // When problems are listed, no plain message is told.
    EXPECT_TRUE(told().isEmpty());
    EXPECT_EQ(title, u("数据检查"));
    EXPECT_TRUE(listed.contains(u("送货单号 2026120009：1 行"))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(u("送货单号 2026120001：总金额 5.00，明细金额合计 0.00")))
        << listed.toStdString();
    // Both rows are still as inserted, so the check changed nothing.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM shdsp")).toInt(), 1);
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT 总金额 FROM shd")).toDouble(), 5);
}
