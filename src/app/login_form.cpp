/*
 * Runs the modal login dialog. The user types or picks a name and types a password, then chooses a
 * mode from the delivery menu or the express button, and login() checks the pair with CheckUser
 * and stores the result in m_session before accepting. The database pointer decides which buttons
 * work: both constructors and setDatabase enable or disable the two login buttons from it, and
 * reloadUsers refills the name list from it on each show and each setDatabase. Only a successful
 * login or the quit button ends the dialog, because reject() itself is overridden to do nothing.
 */
#include "app/login_form.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/app_info.h"
#include "app/user_check.h"
#include "platform/dialogs.h"

// Delegates to the pointer constructor, so a dialog made from a reference starts with both login
// buttons enabled.
LoginForm::LoginForm(Db& db, QWidget* parent) : LoginForm(&db, parent) {}

LoginForm::LoginForm(Db* db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("loginForm"));
    setWindowTitle(QStringLiteral("登录"));
    // Minimise and maximise, but no close box: the dialog ends by logging in or "&X 退出".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    setModal(true);

    auto* title = new QLabel(AppInfo::productName(), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 6);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color:#1f4e8c; padding:12px;"));

    m_uid = new QComboBox(this);
    m_uid->setObjectName(QStringLiteral("UID"));
    m_uid->setEditable(true);
    // Typing a name never adds it to the list, which holds only the names reloadUsers reads from
    // the database.
    m_uid->setInsertPolicy(QComboBox::NoInsert);
    m_uid->setMinimumWidth(220);
    auto* userLabel = new QLabel(QStringLiteral("用户名(&U)："), this);
    // The buddy makes the &U mnemonic move focus into the name box; the password label does the
    // same for its box.
    userLabel->setBuddy(m_uid);

    m_pass = new QLineEdit(this);
    m_pass->setObjectName(QStringLiteral("upass"));
    m_pass->setEchoMode(QLineEdit::Password);
    auto* passLabel = new QLabel(QStringLiteral("密　码(&P)："), this);
    passLabel->setBuddy(m_pass);

    auto* hint = new QLabel(QStringLiteral("初始无密码，登录后在用户管理设置"), this);
    hint->setObjectName(QStringLiteral("Label3"));
    hint->setStyleSheet(QStringLiteral("color:#b00000;"));

    m_pzyb = new QMenu(this);
    m_pzyb->setObjectName(QStringLiteral("pzyb"));
    // Each entry pairs the menu text with the mode string that login() stores in the session.
    const std::pair<QString, QString> entries[] = {
        {QStringLiteral("送货单 专业版"), AppInfo::modePro()},
        {QStringLiteral("送货单 进销存版"), AppInfo::modeJxc()},
        {QStringLiteral("送货单 生产BOM版"), AppInfo::modeBom()},
    };
    for (const auto& [text, mode] : entries) {
        QAction* a = m_pzyb->addAction(text);
        // The mode is copied and captured by value, so each action keeps its own mode after the
        // loop ends.
        const QString m = mode;
        connect(a, &QAction::triggered, this, [this, m] { login(m); });
    }

    m_deliveryButton = new QPushButton(QStringLiteral("送货单登录"), this);
    m_deliveryButton->setObjectName(QStringLiteral("BitBtn4"));
    // The menu opens at the mouse pointer, not at the button; Enter in the password box opens it
    // below the button instead.
    connect(m_deliveryButton, &QPushButton::clicked, this, [this] { m_pzyb->popup(QCursor::pos()); });

    auto* express = new QPushButton(QStringLiteral("快递单登录"), this);
    express->setObjectName(QStringLiteral("BitBtn1"));
    connect(express, &QPushButton::clicked, this, [this] { login(AppInfo::modeExpress()); });
    m_expressButton = express;

    m_settingsButton = new QPushButton(QStringLiteral("数据库设置(&D)"), this);
    m_settingsButton->setObjectName(QStringLiteral("sjkszbtn"));
    // Stays disabled until setDatabaseSettingsHandler supplies a handler; the lambda checks the
    // handler again, so an empty one does nothing.
    m_settingsButton->setEnabled(false);
    connect(m_settingsButton, &QPushButton::clicked, this, [this] {
        if (m_settingsHandler)
            m_settingsHandler();
    });

    auto* quit = new QPushButton(QStringLiteral("&X 退出"), this);
    quit->setObjectName(QStringLiteral("BitBtn2"));
    connect(quit, &QPushButton::clicked, this, [this] {
        // QDialog::reject is called directly because this class's reject() ignores every call;
        // exitChosen() then tells the caller the dialog was quit rather than logged in.
        m_exit = true;
        QDialog::reject();
    });
    // With auto-default off, Enter in the name or password box is not taken by a focused button
    // and reaches eventFilter instead.
    for (QPushButton* b : {m_deliveryButton, express, m_settingsButton, quit}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(32);
    }

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(AppInfo::productName(), status), 2);
    status->addWidget(new QLabel(AppInfo::makerContact(), status), 2);
    status->addWidget(new QLabel(QStringLiteral("初始密码为空"), status), 1);

    auto* form = new QGridLayout;
    form->addWidget(userLabel, 0, 0);
    form->addWidget(m_uid, 0, 1);
    form->addWidget(passLabel, 1, 0);
    form->addWidget(m_pass, 1, 1);
    form->addWidget(hint, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_deliveryButton);
    buttons->addWidget(express);
    buttons->addWidget(m_settingsButton);
    buttons->addWidget(quit);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(title);
    outer->addLayout(form);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    outer->addWidget(status);

    // The filter goes on the editable combo box and also on its inner line edit, which is where
    // typed keys arrive.
    m_uid->installEventFilter(this);
    m_uid->lineEdit()->installEventFilter(this);
    m_pass->installEventFilter(this);
    // Default name; reloadUsers keeps whatever text is in the box when it refills the list.
    m_uid->setEditText(QStringLiteral("Admin"));
    // Without a database neither login button can be pressed; setDatabase keeps both in step with
    // the pointer.
    m_deliveryButton->setEnabled(m_db != nullptr);
    m_expressButton->setEnabled(m_db != nullptr);
}

void LoginForm::setDatabase(Db* db) {
    m_db = db;
    m_deliveryButton->setEnabled(db != nullptr);
    m_expressButton->setEnabled(db != nullptr);
    reloadUsers(); // the users of the database now in use
}

void LoginForm::setDatabaseSettingsHandler(std::function<void()> handler) {
    m_settingsHandler = std::move(handler);
    // An empty std::function disables the button, so passing an empty handler turns it off again.
    m_settingsButton->setEnabled(static_cast<bool>(m_settingsHandler));
}

// Runs the same CheckUser as login() but only reads the result. It returns true only when the
// check passes and the user's 权限 field, trimmed, equals 管理 exactly. A missing database or a
// DbError gives false with no message, unlike login().
bool LoginForm::administratorTyped() const {
    if (!m_db)
        return false;
    try {
        const UserCheckResult r = CheckUser(*m_db, m_uid->currentText(), m_pass->text());
        return r.ok() && r.user.text(QStringLiteral("权限")).trimmed() == QStringLiteral("管理");
    } catch (const DbError&) {
        return false;
    }
}

void LoginForm::reloadUsers() {
    // clear() empties the edit text as well as the list, so the typed name is saved first; when
    // nothing was typed, "Admin" comes back.
    const QString current = m_uid->currentText();
    m_uid->clear();
    if (!m_db) {
        m_uid->setEditText(current.isEmpty() ? QStringLiteral("Admin") : current);
        return;
    }
    try {
        // On a DbError the list stays empty after the message, and the saved name is still put
        // back below.
        m_uid->addItems(UserNames(*m_db));
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
    m_uid->setEditText(current.isEmpty() ? QStringLiteral("Admin") : current);
}

void LoginForm::showEvent(QShowEvent* event) {
    // Each showing reads the current user list; focus goes to the password box after the base
    // handler, since the name is normally already filled in.
    reloadUsers();
    QDialog::showEvent(event);
    m_pass->setFocus();
}

void LoginForm::reject() {
    // Escape and the window manager's close request are ignored.
}

bool LoginForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_pass) {
                // Enter in the password box offers the delivery login menu below its button.
                m_pzyb->popup(m_deliveryButton->mapToGlobal(QPoint(0, m_deliveryButton->height())));
                // The first mode is made active, so a second Enter picks it from the menu.
                if (!m_pzyb->actions().isEmpty())
                    m_pzyb->setActiveAction(m_pzyb->actions().first());
                // Returning true consumes the key, so the dialog never treats this Enter as its
                // own.
                return true;
            }
            // Enter in the name box moves to the password box with its text selected, ready to be
            // typed over.
            if (watched == m_uid || watched == m_uid->lineEdit()) {
                m_pass->setFocus();
                m_pass->selectAll();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Without a database it returns false and shows nothing. A DbError shows an error message. A
// failed check focuses the field r.focus names (the name box, otherwise the password box) and
// shows r.message. Only a passing check fills m_session and accepts.
bool LoginForm::login(const QString& mode) {
    if (!m_db)
        return false;
    UserCheckResult r;
    try {
        r = CheckUser(*m_db, m_uid->currentText(), m_pass->text());
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
        return false;
    }
    if (!r.ok()) {
        if (r.focus == UserCheckResult::Focus::User)
            m_uid->setFocus();
        else
            m_pass->setFocus();
        Dialogs::warn(QStringLiteral("信息"), r.message, this);
        return false;
    }
    // The stored name is the text as typed, not a field of the user record.
    m_session.userName = m_uid->currentText();
    m_session.user = r.user;
    m_session.mode = mode;
    // "dl" is the just-logged-in marker: MainWindow::formActivate brings the home page forward
    // while its pzt holds this value.
    m_session.pzt = QStringLiteral("dl");
    accept();
    return true;
}
