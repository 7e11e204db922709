#pragma once

#include <QWidget>

class DataGrid;
class Db;
class PendingRowsModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The user window "增加用户、设置权限、密码": the users with their passwords, positions and
// rights. The boxes show and change the current row of the list; "&S保存" writes every change
// at once. The logged-in user's own right is read at login and does not follow the edits here.
class EpassForm : public QWidget {
    Q_OBJECT
public:
    explicit EpassForm(Db& db, QWidget* parent = nullptr);

    // The position and right boxes, their labels and the add and delete buttons are there
    // for a user whose right is "管理" only.
    void applyRight(const QString& right);

    // The buttons' actions.
    void addUser();       // &A增加
    void editCurrent();   // &E修改
    bool save();          // &S保存; true when everything is written
    void deleteCurrent(); // &D删除
    void reload();        // what showing the window does

    PendingRowsModel* model() const { return m_model; }
    DataGrid* grid() const { return m_grid; }
    bool hasUnsavedChanges();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* button(const char* name, const char* text);
    // Writes what the boxes hold into the current row (the password only when typed).
    void commitBoxes();
    // Fills the boxes from a row of the list.
    void showRow(int row);
    // Makes a row current in the grid and the boxes (the first when there is no such row).
    void selectRow(int row);

    Db& m_db;
    PendingRowsModel* m_model = nullptr;
    DataGrid* m_grid = nullptr;
    QLineEdit* m_uedit = nullptr;
    QLineEdit* m_passedit = nullptr;
    QLineEdit* m_zwedit = nullptr;
    QComboBox* m_qxedit = nullptr;
    QLabel* m_zwlabel = nullptr;
    QLabel* m_qxlabel = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    int m_row = -1;               // the row the boxes show
    bool m_passwordTyped = false; // the password box was typed in since the row was shown
};
