#pragma once

#include <QDialog>

#include "data/database_settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The dialog "数据库设置": this workstation works on the data file or on a database server.
// 测试连接 tries the server as typed, 保存 writes the choice (the password into the user's
// password file), 迁移到服务器 moves the data file's firm onto the server and then saves.
class SjkszForm : public QDialog {
    Q_OBJECT
public:
    // dataFolder holds the data file and kvjxc.ini. mayMigrate: the person at the keyboard has
    // shown to be an administrator (right "管理"); otherwise 迁移到服务器 stays disabled.
    SjkszForm(const QString& dataFolder, const DatabaseChoice& current, bool mayMigrate,
              QWidget* parent = nullptr);

    // The choice as the boxes hold it (with the password typed, if any).
    DatabaseChoice choice() const;
    // Whether the dialog ended by a migration (the choice then is the server it moved to).
    bool migrated() const { return m_migrated; }

    // Buttons' actions, also for tests; each returns whether it succeeded.
    bool testConnection();
    bool save();
    bool migrate();

private:
    void updateEnabled();
    bool checkServerFields();

    QString m_dataFolder;
    bool m_mayMigrate;
    bool m_migrated = false;
    QRadioButton* m_file;
    QRadioButton* m_server;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLabel* m_fileLabel;
    QPushButton* m_test;
    QPushButton* m_save;
    QPushButton* m_migrate;
    QString m_options; // the address's further settings, kept as they came
};
