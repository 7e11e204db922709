#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

struct AppContext;
class DataGrid;
class DictionaryEditor;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class WindowHost;

// What the settings window asks of the main window.
struct SettingsFrame {
    // Draws the next delivery number and shows it on the entry page.
    std::function<void()> showNextNumber;
    // Hides or shows the customer tree and the customer panel as the settings say.
    std::function<void()> applyPanels;
    // Loads the start-page picture the settings name; false when it cannot be read (the picture
    // shown stays).
    std::function<bool()> applyBackground;
};

// The settings window xhdwform "系统设置": the settings record (the one row of 销货单位) held in
// the shared context, the counter correction, the backup folder, the start-page picture, the
// company logo, and the dictionary editor. Edits change the record in memory; "确定&T" writes
// it, and closing otherwise asks first. The manual numbering takes effect at the next start.
class XhdwForm : public QDialog {
    Q_OBJECT
public:
    XhdwForm(AppContext& ctx, WindowHost& host, SettingsFrame frame, QWidget* parent = nullptr);

    // The buttons "备份/恢复" and "系统初始化" run these; each button is disabled while its
    // action is empty.
    void setBackupRestoreAction(std::function<void()> action);
    void setInitialiseAction(std::function<void()> action);

    // Fills the boxes from the settings record and reads the dictionaries again; before showing.
    void prepare();
    // prepare(), then shows the window maximised and modal.
    void openWindow();

    // Whether this window's columns of the settings record have changes not written yet.
    bool hasUnsavedSettings() const;
    DictionaryEditor* dictionaries() const { return m_dictionaries; }

    // The buttons' work, also for tests.
    void addLogo();
    void removeLogo();
    void chooseBackground();
    void chooseBackupFolder();
    void correctCounter();
    void checkData();      // 数据检查: reads the data, lists what is wrong, changes nothing
    void confirm();        // 确定&T
    bool saveDictionary(); // 保存&S; false (message shown) when the write failed
    void addEntry();
    void editEntry();
    void deleteEntry();

    void reject() override;

private:
    QWidget* buildCompany();
    QWidget* buildNumbering();
    QWidget* buildFunctions();
    QWidget* buildDictionaries();
    QLineEdit* textBox(const QString& column);
    QCheckBox* checkBox(const QString& column, const QString& caption);
    void fill();
    void showLogo();
    void applyManualNumbering();
    void showCategory(int category);
    int currentCategory() const;
    // Unsaved settings and dictionary entries are asked about; false to stay open.
    bool settleDictionary();
    bool writeSettings();

    AppContext& m_ctx;
    WindowHost& m_host;
    SettingsFrame m_frame;
    bool m_filling = false;
    QHash<QString, QLineEdit*> m_texts;
    QHash<QString, QCheckBox*> m_checks;
    QStringList m_columns; // every column this window edits
    QLabel* m_logo = nullptr;
    QButtonGroup* m_rule = nullptr;
    QGroupBox* m_ruleGroup = nullptr;
    QButtonGroup* m_formula = nullptr;
    QSpinBox* m_decimals = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QLineEdit* m_eno = nullptr;
    QPushButton* m_backupRestore = nullptr;
    QPushButton* m_initialise = nullptr;
    QPushButton* m_check = nullptr;
    std::function<void()> m_backupRestoreAction;
    std::function<void()> m_initialiseAction;
    DictionaryEditor* m_dictionaries = nullptr;
    DataGrid* m_categories = nullptr;
    DataGrid* m_entries = nullptr;
    class QStandardItemModel* m_categoryModel = nullptr;
    int m_shownCategory = -1;
};
