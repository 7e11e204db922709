/*
 * Builds and runs the database-settings dialog: a radio pair picks the local data file or a
 * server, with the server fields and the 测试连接, 迁移到服务器, 保存 and 取消 buttons below. choice() reads the
 * current boxes into a DatabaseChoice, and the three actions all work from it, so whatever is
 * typed at the moment of the click is what gets tested, saved or migrated. updateEnabled() keeps
 * the widgets in step with the radio selection, the migration right and whether the data file
 * exists. migrate() copies the file to the server under a progress window, then saves the choice
 * and closes the dialog.
 */
#include "app/sjksz_form.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "data/open_database.h"
#include "data/server_migration.h"
#include "platform/data_files.h"
#include "platform/dialogs.h"
#include "platform/task_progress.h"

namespace {

const QString kCaption = QStringLiteral("数据库设置");

} // namespace

SjkszForm::SjkszForm(const QString& dataFolder, const DatabaseChoice& current, bool mayMigrate,
                     QWidget* parent)
    : QDialog(parent), m_dataFolder(dataFolder), m_mayMigrate(mayMigrate), m_options(current.server.options) {
    setObjectName(QStringLiteral("sjkszForm"));
    setWindowTitle(kCaption);
    setModal(true);

    m_file = new QRadioButton(QStringLiteral("本机数据文件(&L)"), this);
    m_file->setObjectName(QStringLiteral("bjsjwj"));
    m_server = new QRadioButton(QStringLiteral("数据库服务器(&R)"), this);
    m_server->setObjectName(QStringLiteral("sjkfwq"));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_file);
    kinds->addButton(m_server);

    // The label shows the data file path built from the data folder, in native separators; it can
    // be selected with the mouse but not edited.
    m_fileLabel = new QLabel(QDir::toNativeSeparators(DataFiles::database(dataFolder)), this);
    m_fileLabel->setObjectName(QStringLiteral("wjlj"));
    m_fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fileLabel->setAccessibleName(QStringLiteral("数据文件位置"));
    m_fileLabel->setStyleSheet(QStringLiteral("color:#555;"));
    m_fileLabel->setWordWrap(true);

    m_host = new QLineEdit(current.server.host, this);
    m_host->setObjectName(QStringLiteral("fwq"));
    m_host->setPlaceholderText(QStringLiteral("服务器名称或地址，空白为本机"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("dk"));
    // The range keeps the port a valid TCP port; QSpinBox clamps a stored port outside 1..65535 to
    // the nearest bound.
    m_port->setRange(1, 65535);
    m_port->setValue(current.server.port);
    m_database = new QLineEdit(current.server.database, this);
    m_database->setObjectName(QStringLiteral("sjk"));
    m_user = new QLineEdit(current.server.user, this);
    m_user->setObjectName(QStringLiteral("yh"));
    m_password = new QLineEdit(current.server.password, this);
    m_password->setObjectName(QStringLiteral("mm"));
    m_password->setEchoMode(QLineEdit::Password);
    // When the incoming address has no password but a stored one exists, the box stays empty and
    // its placeholder notes that a password is already saved.
    if (current.server.password.isEmpty() && !DatabaseSettings::storedPassword(current.server).isEmpty())
        m_password->setPlaceholderText(QStringLiteral("已保存，不修改请留空"));
    for (QLineEdit* e : {m_host, m_database, m_user, m_password})
        e->setMinimumWidth(260);

    auto* form = new QFormLayout;
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("服务器(&H)："), m_host},     {QStringLiteral("端口(&O)："), m_port},
        {QStringLiteral("数据库(&D)："), m_database}, {QStringLiteral("用户(&U)："), m_user},
        {QStringLiteral("密码(&P)："), m_password},
    };
    // Each label gets its box as buddy, so the label's &-mnemonic moves focus to that box.
    for (const auto& [text, box] : rows) {
        auto* label = new QLabel(text, this);
        label->setBuddy(box);
        form->addRow(label, box);
    }
    auto* serverBox = new QGroupBox(this);
    serverBox->setObjectName(QStringLiteral("fwqpan"));
    serverBox->setLayout(form);

    m_test = new QPushButton(QStringLiteral("测试连接(&T)"), this);
    m_test->setObjectName(QStringLiteral("csbtn"));
    m_migrate = new QPushButton(QStringLiteral("迁移到服务器(&M)"), this);
    m_migrate->setObjectName(QStringLiteral("qybtn"));
    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_save->setObjectName(QStringLiteral("bcbtn"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("qxbtn"));
    // autoDefault is off on every button, so Enter pressed in a line edit triggers only 保存, the
    // one default button.
    for (QPushButton* b : {m_test, m_migrate, m_save, cancel}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
    }
    m_save->setDefault(true);
    // The tooltip explains why the button may be disabled, or what migration does when it is
    // allowed.
    if (!m_mayMigrate)
        m_migrate->setToolTip(
            QStringLiteral("只有管理员可以迁移：请先在登录窗口输入有“管理”权限的用户名和密码。"));
    else
        m_migrate->setToolTip(
            QStringLiteral("把本机数据文件中的全部资料复制到上面的服务器数据库，数据文件保持不变。"));

    connect(m_test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_migrate, &QPushButton::clicked, this, [this] { migrate(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only m_file's toggled is connected: in the exclusive group m_file changes state on every
    // switch between the two options, so this one signal catches each change of selection.
    connect(m_file, &QRadioButton::toggled, this, [this] { updateEnabled(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addWidget(m_migrate);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_file);
    auto* fileRow = new QHBoxLayout;
    fileRow->addSpacing(22);
    fileRow->addWidget(m_fileLabel, 1);
    outer->addLayout(fileRow);
    outer->addSpacing(6);
    outer->addWidget(m_server);
    outer->addWidget(serverBox);
    outer->addSpacing(6);
    outer->addLayout(buttons);

    (current.onServer() ? m_server : m_file)->setChecked(true);
    // Checking m_server from the initial unchecked state emits no toggled on m_file, so this call
    // is what sets the enabled states in that case.
    updateEnabled();
}

void SjkszForm::updateEnabled() {
    const bool server = m_server->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_host, m_port, m_database, m_user, m_password, m_test})
        w->setEnabled(server);
    m_fileLabel->setEnabled(!server);
    // The data file's existence is read again on every call, that is, at construction and at each
    // change of selection.
    m_migrate->setEnabled(server && m_mayMigrate && QFile::exists(DataFiles::database(m_dataFolder)));
}

DatabaseChoice SjkszForm::choice() const {
    DatabaseChoice c;
    // The server fields are filled whatever the kind, so a file choice still carries the typed
    // server values.
    c.kind = m_server->isChecked() ? DatabaseChoice::Kind::Server : DatabaseChoice::Kind::File;
    c.server.host = m_host->text().trimmed();
    c.server.port = m_port->value();
    c.server.database = m_database->text().trimmed();
    c.server.user = m_user->text().trimmed();
    // Only the password is left untrimmed, so spaces typed into it are kept.
    c.server.password = m_password->text();
    c.server.options = m_options;
    return c;
}

bool SjkszForm::checkServerFields() {
    // An empty result means the address is complete; any other text is shown as the warning.
    const QString missing = DatabaseSettings::incomplete(choice().server);
    if (missing.isEmpty())
        return true;
    Dialogs::warn(kCaption, missing, this);
    (choice().server.database.isEmpty() ? m_database : m_user)->setFocus();
    return false;
}

bool SjkszForm::testConnection() {
    if (!checkServerFields())
        return false;
    const ServerAddress a = choice().server;
    // The wait cursor covers the blocking test. An empty error string means the connection worked.
    setCursor(Qt::WaitCursor);
    const QString error = testServerConnection(a);
    unsetCursor();
    if (!error.isEmpty()) {
        Dialogs::warn(kCaption, QStringLiteral("连接失败。\n") + error, this);
        return false;
    }
    Dialogs::info(kCaption, QStringLiteral("连接成功：服务器 %1 可以使用。").arg(a.describe()), this);
    return true;
}

bool SjkszForm::save() {
    const DatabaseChoice c = choice();
    // Server fields are checked only for a server choice; a file choice saves whatever the server
    // boxes hold.
    if (c.onServer() && !checkServerFields())
        return false;
    // The choice is written to the ini file in the data folder. The dialog closes only on success,
    // so a failed save leaves it open for another try.
    const QString error = DatabaseSettings::save(DataFiles::iniFile(m_dataFolder), c);
    if (!error.isEmpty()) {
        Dialogs::error(kCaption, QStringLiteral("数据库设置保存不成功：") + error, this);
        return false;
    }
    accept();
    return true;
}

bool SjkszForm::migrate() {
    // These guards repeat the button's enabled state because migrate() is public and can be called
    // directly.
    if (!m_mayMigrate || !m_server->isChecked() || !checkServerFields())
        return false;
    const ServerAddress a = choice().server;
    const QString file = QDir::toNativeSeparators(DataFiles::database(m_dataFolder));
    // The confirmation names both the file and the server; declining returns false before anything
    // is copied.
    if (!Dialogs::ask(kCaption,
                      QStringLiteral("将把数据文件“%1”中的全部资料复制到服务器数据库 %2，"
                                     "服务器数据库中原有的资料将被替换，数据文件保持不变。\n"
                                     "迁移完成后本工作站改用服务器数据库。是否继续？")
                          .arg(file, a.describe()),
                      this))
        return false;
    MigrationResult result;
    {
        TaskProgress progress(QStringLiteral("qyjd"), QStringLiteral("迁移到服务器"),
                              QStringLiteral("正在连接服务器…"), this);
        result =
            MigrateDataFileToServer(DataFiles::database(m_dataFolder), a, [&](const MigrationProgress& p) {
                // The callback returns the progress window's update result to the migration on
                // every step.
                return progress.update(QStringLiteral("正在复制表 %1 …").arg(p.table), p.done, p.total);
            });
        progress.finish();
    }
    if (!result.ok()) {
        Dialogs::error(kCaption, QStringLiteral("迁移不成功，服务器数据库没有改变。\n") + result.error, this);
        return false;
    }
    // m_migrated is set as soon as the copy succeeds, even if saving the settings then fails, so
    // migrated() reports that the data moved rather than that the setting was saved.
    m_migrated = true;
    // The settings are saved from the boxes as save() does, without a second field check, since
    // checkServerFields already passed above.
    const QString error = DatabaseSettings::save(DataFiles::iniFile(m_dataFolder), choice());
    if (!error.isEmpty()) {
        Dialogs::error(kCaption, QStringLiteral("资料已迁移到服务器，但数据库设置保存不成功：") + error,
                       this);
        // On a save failure the dialog stays open even though the data is already on the server.
        return false;
    }
    // result.tables.size() fills %1 and result.rows fills %2.
    Dialogs::info(kCaption,
                  QStringLiteral("迁移完成：%1 个表、%2 行资料已复制到服务器，行数和金额合计核对无误。\n"
                                 "本工作站今后使用服务器数据库，数据文件保持不变。")
                      .arg(result.tables.size())
                      .arg(result.rows),
                  this);
    accept();
    return true;
}
