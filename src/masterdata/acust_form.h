#pragma once

#include <QDialog>
#include <QList>
#include <utility>

class Db;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The new-customer dialog "新建客户", opened from the customer tree to add a customer at the
// level of the selected node (mode "s") or below it (mode "x").
class AcustForm : public QDialog {
    Q_OBJECT
public:
    explicit AcustForm(Db& db, QWidget* parent = nullptr);

    // The opener: sets the mode and the parent the new row hangs under (0 = top level), clears
    // the seven edits; the check box keeps its last state.
    void prepare(const QString& mode, qint64 parentPsid);
    QString mode() const;
    qint64 parentPsid() const { return m_parentPsid; }

    // "保存&T": writes the customer and closes the dialog. An empty name does nothing.
    bool save();
    // "拆分资料&T": splits the pasted details into name, mobile and address; saves nothing.
    void splitPasted();

    // The customer the last save wrote (0 when none since prepare).
    qint64 savedPsid() const { return m_savedPsid; }
    QString savedName() const { return m_savedName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addEdit(const QString& name);
    // The seven edits with the column each fills (also their labels).
    QList<std::pair<QString, QLineEdit*>> fields() const;

    Db& m_db;
    QLabel* m_sx;
    QLineEdit* m_khno;
    QLineEdit* m_khmc;
    QLineEdit* m_shdz;
    QLineEdit* m_lxr;
    QLineEdit* m_lxdh;
    QLineEdit* m_sj;
    QLineEdit* m_bz;
    QCheckBox* m_dj;
    QPlainTextEdit* m_kh;
    qint64 m_parentPsid = 0;
    qint64 m_savedPsid = 0;
    QString m_savedName;
};
