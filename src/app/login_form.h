#pragma once

#include <QDialog>
#include <functional>

#include "data/session.h"

class Db;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

// The login dialog "登录": user name, password and the choice of operating mode.
class LoginForm : public QDialog {
    Q_OBJECT
public:
    explicit LoginForm(Db& db, QWidget* parent = nullptr);
    // Without a database (the chosen server could not be reached): no login until the button
    // "数据库设置" has led to one (setDatabase).
    explicit LoginForm(Db* db, QWidget* parent = nullptr);

    // The database users log in to; null disables logging in.
    void setDatabase(Db* db);
    Db* database() const { return m_db; }
    // What "数据库设置" does; without it the button is disabled.
    void setDatabaseSettingsHandler(std::function<void()> handler);
    // Whether the name and password typed belong to an administrator (right "管理"): the check
    // that lets the database settings move the firm onto a server before anyone has logged in.
    bool administratorTyped() const;

    // Checks the user and, when the check passes, logs in with the mode and accepts the dialog.
    // Returns whether the login succeeded.
    bool login(const QString& mode);
    // True when the dialog ended through "&X 退出".
    bool exitChosen() const { return m_exit; }
    const Session& session() const { return m_session; }

    QComboBox* userBox() const { return m_uid; }
    QLineEdit* passwordBox() const { return m_pass; }
    QMenu* deliveryMenu() const { return m_pzyb; }
    QPushButton* databaseSettingsButton() const { return m_settingsButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Esc does not leave the dialog; only "&X 退出" does
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadUsers();

    Db* m_db;
    QComboBox* m_uid;
    QLineEdit* m_pass;
    QMenu* m_pzyb;
    QPushButton* m_deliveryButton;
    QPushButton* m_expressButton;
    QPushButton* m_settingsButton;
    std::function<void()> m_settingsHandler;
    Session m_session;
    bool m_exit = false;
};
