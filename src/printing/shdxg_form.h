#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include "delivery/product_chooser.h"

struct AppContext;
class DataGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class ProductChooser;

namespace editing {
class NoteLinesModel;
struct HeaderInput;
} // namespace editing

// "送货单记录修改": corrects one stored note that has not been printed yet — its header and its
// lines. Opened with loadNote() by the records page and shown modally. The header starts locked
// ("修改 &E" unlocks it); the lines are editable at once unless the note is printed or later.
// "保存 &S" writes header and lines in one go and moves the customer's debt by the change.
class ShdxgForm : public QDialog {
    Q_OBJECT
public:
    explicit ShdxgForm(AppContext& ctx, QWidget* parent = nullptr);
    ~ShdxgForm() override;

    // Loads a note and its lines; false when no note has that number.
    bool loadNote(const QString& number);
    QString loadedNumber() const { return m_number; }
    QString noteState() const { return m_state; }

    // The drop-down lists: customers and the dictionaries of plates, invoice, dispatch and
    // payment methods and salesmen (refreshed by each loadNote too).
    void fillPickLists();

    // The buttons and the line menu.
    void unlock();     // "修改 &E"
    bool save();       // "保存 &S"; true when saved
    void addLine();    // "增加"
    void editLines();  // "修改"
    void deleteLine(); // "删除"
    // The product chooser for a line of the grid (-1: no line; chosen goods become new lines).
    void openProductChooser(int row);

    // Header boxes or lines changed since the note was loaded or saved.
    bool isModified() const;

    bool isHeaderLocked() const { return m_headerLocked; }
    bool areLinesReadOnly() const;
    DataGrid* grid() const { return m_grid; }
    editing::NoteLinesModel* lines() const { return m_lines; }
    QMenu* lineMenu() const { return m_menu; }
    // Makes the product chooser that adds lines (made on first use and kept).
    void setProductChooserMaker(ProductChooserMaker maker) { m_makeChooser = std::move(maker); }
    ProductChooser* productChooser();

Q_SIGNALS:
    // The note was saved (header and lines, or the lines after a deletion) under this number.
    void noteSaved(const QString& number);

public Q_SLOTS:
    // "关闭 &X", the close box and Esc: unsaved edits are saved on yes (a failed save keeps the
    // window open) and dropped on no.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildGrid();
    void buildButtons();
    void setHeaderLocked(bool locked);
    void setLinesReadOnly(bool readOnly);
    void customerChanged(const QString& name);
    void refreshDebt();
    void showStoredTotals(double total, double debtAfter);
    editing::HeaderInput gatherHeader() const;
    QStringList headerSnapshot() const;
    void stampLine(int row);
    bool linesMayChange(const QString& refusal);

    AppContext& m_ctx;
    QString m_number; // as loaded or last saved
    QString m_state;
    bool m_headerLocked = true;
    bool m_loading = false;
    int m_editedRow = -1;
    QStringList m_savedHeader; // the header boxes as loaded or last saved

    QWidget* m_header = nullptr;
    QList<QWidget*> m_headerBoxes;
    QDateEdit* m_kp = nullptr;
    QLineEdit* m_kpdate = nullptr;
    QLineEdit* m_shrq = nullptr;
    QLineEdit* m_shdno = nullptr;
    QComboBox* m_custname = nullptr;
    QHash<QString, QLineEdit*> m_texts;  // shd column -> its box
    QHash<QString, QComboBox*> m_combos; // shd column -> its drop-down
    QLineEdit* m_sqje = nullptr;
    QLineEdit* m_bcje = nullptr;
    QLineEdit* m_bcsk = nullptr;
    QLineEdit* m_qkje = nullptr;
    DataGrid* m_grid = nullptr;
    editing::NoteLinesModel* m_lines = nullptr;
    QMenu* m_menu = nullptr;
    QPushButton* m_ebtn = nullptr;
    QPushButton* m_sbtn = nullptr;
    QPushButton* m_close = nullptr;
    ProductChooser* m_chooser = nullptr;
    ProductChooserMaker m_makeChooser;
};
