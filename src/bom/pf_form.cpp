/*
 * Builds the BOM window: a search box and buttons above two grids, products (pfm headers) on the
 * left and their material lines (pfd) on the right. Edits stay pending in the two models until
 * they are written by the save buttons, by leaving a grid or a line column, before another product
 * is shown, before a search and when the dialog closes. m_switching is set around model reloads
 * and programmatic row moves, so that productChanged, focusMoved and the column handler ignore
 * them. Choosing goods goes through the hooks, which call back into takeProduct or takeMaterial.
 */
#include "bom/pf_form.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "bom/boms.h"
#include "data/db.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

const QString kInfo = QStringLiteral("信息");

DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

// True when w is the area itself or any of its children, so focus moving into a grid's cell editor
// counts as staying inside.
bool inside(const QWidget* w, const QWidget* area) {
    return w && area && (w == area || area->isAncestorOf(w));
}

bool blank(const QVariant& v) {
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

PfForm::PfForm(Db& db, PfFormHooks hooks, QWidget* parent)
    : QDialog(parent), m_db(db), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("pfForm"));
    setWindowTitle(QStringLiteral("BOM管理"));
    setWindowFlag(Qt::Window);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_headers = new BomHeadersModel(db, this);
    m_lines = new BomLinesModel(db, this);
    connect(m_lines, &BomLinesModel::notANumber, this, [this](const QString& field) {
        Dialogs::warn(kInfo, QStringLiteral("“%1”必须是数字，请重新输入。").arg(field), this);
    });

    m_pfm = new QLineEdit(this);
    m_pfm->setObjectName(QStringLiteral("pfm"));
    m_pfm->setToolTip(QStringLiteral("产品编号、名称、型号"));
    m_pfm->setMaximumWidth(220);
    auto* label = new QLabel(QStringLiteral("查找："), this);
    label->setBuddy(m_pfm);
    // Each keystroke runs search, which writes both lists first.
    connect(m_pfm, &QLineEdit::textChanged, this, &PfForm::search);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_pfm);
    const auto button = [this, top](const char* name, const char* caption, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        // The buttons leave the keyboard in the grid: each writes what it acts on itself.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, slot);
        top->addWidget(b);
        return b;
    };
    button("zjcp", "增加成品&A", [this] { addProduct(); });
    button("bccp", "保存&C", [this] { saveProducts(); });
    button("sccp", "删除&B", [this] { deleteProduct(false); });
    top->addSpacing(16);
    button("zjcl", "增加材料&D", [this] { addMaterial(); });
    button("xgcl", "修改&E", [this] { editMaterial(); });
    button("bccl", "保存&F", [this] { saveAll(); });
    button("sccl", "删除&G", [this] { deleteMaterial(); });
    top->addSpacing(16);
    button("gbbtn", "关闭&X", [this] { close(); });
    top->addStretch(1);

    buildGrids();
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_pfmgrid);
    split->addWidget(m_pfdgrid);
    // When the window grows, only the material grid takes the extra width; 420 and 600 are the
    // starting widths.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({420, 600});

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(top);
    outer->addWidget(split, 1);
    resize(1100, 640);

    // Application-wide focus changes are watched so that a grid's changes are written when the
    // keyboard leaves it.
    connect(qApp, &QApplication::focusChanged, this, &PfForm::focusMoved);
}

PfForm::~PfForm() {
    // Going away moves the keyboard elsewhere: nothing is written any more.
    disconnect(qApp, &QApplication::focusChanged, this, &PfForm::focusMoved);
}

void PfForm::buildGrids() {
    m_pfmgrid = new DataGrid(QStringLiteral("pfmgrid"), this);
    m_pfmgrid->setColumns(
        {column("编号", "产品编号", 110), column("名称", "产品名称", 160), column("型号", "产品型号", 120)});
    m_pfmgrid->setSortingEnabled(false);
    m_pfmgrid->setAccessibleText(QStringLiteral("有BOM的成品，双击从商品资料选择"));
    m_pfmgrid->setToolTip(QStringLiteral("双击从商品资料选择产品；鼠标右键：增加、修改、删除、选择产品"));
    m_pfmgrid->setSourceModel(m_headers);
    connect(m_pfmgrid, &DataGrid::currentRowChanged, this, &PfForm::productChanged);
    connect(m_pfmgrid, &DataGrid::doubleClicked, this, [this](int, const QString&) { chooseProductGoods(); });

    m_pfdgrid = new DataGrid(QStringLiteral("pfdgrid"), this);
    DataGridColumn quantity = column("数量", "数量", 90);
    m_pfdgrid->setColumns(
        {column("原料编号", "材料编号", 120), column("原料名称", "材料名称", 200), quantity});
    m_pfdgrid->setSortingEnabled(false);
    m_pfdgrid->setAccessibleText(QStringLiteral("所选产品的材料，数量为每件产品的用量"));
    m_pfdgrid->setToolTip(QStringLiteral("双击从原材料选择；鼠标右键：增加、修改、删除、选择材料"));
    m_pfdgrid->setSourceModel(m_lines);
    connect(m_pfdgrid, &DataGrid::doubleClicked, this,
            [this](int, const QString&) { chooseMaterialGoods(); });
    // Leaving a column writes the lines.
    connect(m_pfdgrid->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // Moving between rows within one column does not save; moving from 原料编号 to 数量 in
                // the same row does.
                if (!m_switching && before.isValid() && now.isValid() && now.column() != before.column() &&
                    m_lines->isDirty())
                    saveMaterials();
            });

    m_productMenu = new QMenu(this);
    m_productMenu->setObjectName(QStringLiteral("pfmmenu"));
    m_productMenu->addAction(QStringLiteral("增加"), this, &PfForm::addProduct);
    m_productMenu->addAction(QStringLiteral("修改"), this, &PfForm::editProduct);
    m_productMenu->addAction(QStringLiteral("删除"), this, [this] { deleteProduct(true); });
    m_productMenu->addSeparator();
    m_productMenu->addAction(QStringLiteral("选择产品"), this, &PfForm::chooseProducts);
    m_pfmgrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pfmgrid->view(), &QWidget::customContextMenuRequested, this,
            [this] { m_productMenu->popup(QCursor::pos()); });

    m_materialMenu = new QMenu(this);
    m_materialMenu->setObjectName(QStringLiteral("pfdmenu"));
    m_materialMenu->addAction(QStringLiteral("增加"), this, &PfForm::addMaterial);
    m_materialMenu->addAction(QStringLiteral("修改"), this, &PfForm::editMaterial);
    m_materialMenu->addAction(QStringLiteral("删除"), this, &PfForm::deleteMaterial);
    m_materialMenu->addSeparator();
    m_materialMenu->addAction(QStringLiteral("选择材料"), this, &PfForm::chooseMaterials);
    m_pfdgrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pfdgrid->view(), &QWidget::customContextMenuRequested, this,
            [this] { m_materialMenu->popup(QCursor::pos()); });
}

void PfForm::open() {
    // The idn is read before the search replaces the rows. The same header is then selected again
    // if it is still listed, otherwise the first row, otherwise none.
    const qint64 id = currentBomId();
    m_switching = true;
    const bool ok = m_headers->search(m_pfm->text());
    m_switching = false;
    if (!ok)
        Dialogs::error(kInfo, m_headers->errorText(), this);
    // With m_shownRow at -1, productChanged treats the selection as new and reloads the lines even
    // when the row number is the same.
    m_shownRow = -1;
    const int row = m_headers->rowOfId(id);
    selectProduct(row >= 0 ? row : (m_headers->rowCount() > 0 ? 0 : -1));
}

// --- products

int PfForm::currentProductRow() const {
    const int row = m_pfmgrid->currentSourceRow();
    // A source row outside the model's rows is treated as none (-1).
    return row >= 0 && row < m_headers->rowCount() ? row : -1;
}

qint64 PfForm::currentBomId() const {
    const int row = currentProductRow();
    // 0 stands for no stored header: either no row or a new row that has no idn yet.
    if (row < 0 || m_headers->isNew(row))
        return 0;
    return m_headers->key(row).toLongLong();
}

void PfForm::selectProduct(int row) {
    if (row >= 0)
        m_pfmgrid->setCurrentSourceRow(row);
    // productChanged runs even for an unchanged row or -1, so the lines follow the selection after
    // a reload.
    productChanged(currentProductRow());
}

void PfForm::productChanged(int row) {
    if (m_switching)
        return;
    QVariant key;
    if (row >= 0 && row < m_headers->rowCount() && !m_headers->isNew(row))
        key = m_headers->key(row);
    // The same row is still showing the same header's lines, so there is nothing to reload.
    if (row == m_shownRow && key == m_lines->headerId())
        return;
    // The lines of the product left are written before another product's show.
    if (m_lines->isDirty() && !saveMaterials()) {
        // When the pending lines cannot be written, the grid goes back to the product they belong
        // to; m_switching keeps this move from re-entering here.
        m_switching = true;
        m_pfmgrid->setCurrentSourceRow(m_shownRow);
        m_switching = false;
        return;
    }
    m_shownRow = row;
    showLinesOfCurrent();
    if (m_hooks.followProduct)
        m_hooks.followProduct(key.toLongLong());
}

void PfForm::showLinesOfCurrent() {
    const int row = currentProductRow();
    QVariant key;
    if (row >= 0 && !m_headers->isNew(row))
        key = m_headers->key(row);
    m_switching = true;
    // showLinesOf can throw DbError; m_switching is cleared on both paths so that later selection
    // changes are not ignored.
    try {
        m_lines->showLinesOf(key);
    } catch (const DbError& e) {
        m_switching = false;
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    m_switching = false;
}

void PfForm::search(const QString& text) {
    // Pending lines and products are written before the search result replaces the header list.
    saveMaterials();
    saveProducts();
    m_switching = true;
    const bool ok = m_headers->search(text);
    m_switching = false;
    if (!ok)
        Dialogs::error(kInfo, m_headers->errorText(), this);
    m_shownRow = -1;
    // After a search the first header found is shown, or none when the result is empty.
    selectProduct(m_headers->rowCount() > 0 ? 0 : -1);
}

void PfForm::addProduct() {
    const int row = m_headers->appendRow();
    // The new row has no idn, so productChanged shows no lines for it until it is written.
    m_pfmgrid->setCurrentCell(row, QStringLiteral("编号"));
    m_pfmgrid->setFocus();
    productChanged(row);
}

void PfForm::editProduct() {
    const int row = currentProductRow();
    if (row < 0)
        return;
    const QString field = m_pfmgrid->currentField();
    m_pfmgrid->editCell(row, field.isEmpty() ? QStringLiteral("编号") : field);
}

void PfForm::deleteProduct(bool fromMenu) {
    const int row = currentProductRow();
    if (row < 0)
        return;
    const bool yes =
        fromMenu ? Dialogs::ask(QStringLiteral("提示信息"), QStringLiteral("您是否确定要删除记录吗?"), this)
                 : Dialogs::ask(kInfo, QStringLiteral("您是否确定要删除这笔BOM记录吗?"), this);
    if (!yes)
        return;
    // Open editors are committed and pending lines written first; if those lines cannot be
    // written, nothing is deleted.
    m_pfmgrid->commitOpenEditor();
    if (!saveMaterials())
        return;
    // The header and its lines go together, at once.
    m_switching = true;
    // The delete is written at once, together with any other pending header changes, and
    // BomHeadersModel::deleteStored removes the header's lines in that transaction.
    m_headers->deleteRow(row);
    m_switching = false;
    const QString e = WriteBomList(m_db, *m_headers);
    if (!e.isEmpty())
        Dialogs::error(kInfo, QStringLiteral("数据保存不成功！\n") + e, this);
    m_shownRow = -1;
    // std::min keeps the selection in range: if four rows remain after deleting row 4, row 3 is
    // selected, and an empty list gives -1, so none.
    selectProduct(std::min(row, m_headers->rowCount() - 1));
}

bool PfForm::saveProducts() {
    m_pfmgrid->commitOpenEditor();
    const QString e = WriteBomList(m_db, *m_headers);
    if (!e.isEmpty()) {
        Dialogs::error(kInfo, e, this);
        return false;
    }
    // A product just written can take material lines now.
    productChanged(currentProductRow());
    return true;
}

void PfForm::chooseProductGoods() {
    if (m_hooks.chooseGoods)
        m_hooks.chooseGoods(GoodsKind::Products,
                            [this](const GoodsChoice& c) { return takeProduct(c.goods()); });
}

bool PfForm::takeProduct(const Row& goods) {
    const QString code = goods.text(QStringLiteral("商品编号"));
    qint64 existing = 0;
    try {
        existing = BomOfProduct(m_db, code);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return false;
    }
    int row = currentProductRow();
    // A product whose BOM is the header already shown falls through and is written into the
    // current row again.
    if (existing != 0 && existing != currentBomId()) {
        // A product that has a BOM already: its header is shown instead of a second one, which
        // would consume its materials twice. An empty new row made for it goes.
        if (row >= 0 && m_headers->isNew(row) && blank(m_headers->value(row, QStringLiteral("编号"))) &&
            blank(m_headers->value(row, QStringLiteral("名称"))) &&
            blank(m_headers->value(row, QStringLiteral("型号")))) {
            m_switching = true;
            m_headers->deleteRow(row);
            m_switching = false;
        }
        int found = m_headers->rowOfId(existing);
        // The header is hidden by the current search. Clearing the box runs search with empty
        // text, which lists every header.
        if (found < 0) {
            m_pfm->clear();
            found = m_headers->rowOfId(existing);
        }
        m_shownRow = -1;
        selectProduct(found);
        return true;
    }
    // With no current product row, a new row is made for the chosen goods.
    if (row < 0) {
        row = m_headers->appendRow();
        m_pfmgrid->setCurrentSourceRow(row);
    }
    // The goods columns 商品编号, 名称 and 规格型号 fill the header's 编号, 名称 and 型号; the row stays pending
    // until it is saved.
    m_headers->setValue(row, QStringLiteral("编号"), goods.value(QStringLiteral("商品编号")));
    m_headers->setValue(row, QStringLiteral("名称"), goods.value(QStringLiteral("名称")));
    m_headers->setValue(row, QStringLiteral("型号"), goods.value(QStringLiteral("规格型号")));
    return true;
}

void PfForm::chooseProducts() {
    // The chooser is made on first use and kept in m_chooser.
    if (!m_chooser && m_hooks.makeProductChooser)
        m_chooser = m_hooks.makeProductChooser(this);
    if (!m_chooser)
        return;
    // Both lists are written first, so that AddProductsToBom finds every header in the database
    // and the reload after it loses no edits.
    if (!saveMaterials() || !saveProducts())
        return;
    qint64 chosen = 0;
    GoodsChoiceFunction sink([this, &chosen](const GoodsChoice& choice, ChooserMessages& messages) {
        if (choice.rows.isEmpty()) {
            messages.warn(QStringLiteral("请先勾选要加入的产品！"));
            return false;
        }
        try {
            chosen = AddProductsToBom(m_db, choice.rows);
        } catch (const DbError& e) {
            messages.error(QStringLiteral("数据保存不成功！\n") + e.message());
            return false;
        }
        return true;
    });
    // chosen is set only when AddProductsToBom succeeds; while it stays 0, the list is left as it
    // is.
    m_chooser->chooseFor(QStringLiteral("pfcp"), QString(), sink);
    if (chosen == 0)
        return;
    m_switching = true;
    // The header list is reloaded so that new headers appear. The first chosen product's header is
    // then selected, with the search cleared if it hides that header.
    m_headers->search(m_pfm->text());
    m_switching = false;
    int row = m_headers->rowOfId(chosen);
    if (row < 0) {
        m_pfm->clear();
        row = m_headers->rowOfId(chosen);
    }
    m_shownRow = -1;
    selectProduct(row);
}

// --- materials

qint64 PfForm::headerForLine() {
    const int row = currentProductRow();
    if (row < 0) {
        Dialogs::warn(kInfo, QStringLiteral("请先选择BOM产品！"), this);
        return 0;
    }
    if (!m_headers->isNew(row))
        return m_headers->key(row).toLongLong();
    // A new product is written first, so that its lines carry its idn.
    m_pfmgrid->commitOpenEditor();
    QString error;
    m_switching = true;
    const QVariant id = StoredHeaderId(m_db, *m_headers, row, &error);
    m_switching = false;
    if (id.isNull() || !id.isValid()) {
        Dialogs::error(kInfo, QStringLiteral("数据保存不成功！\n") + error, this);
        return 0;
    }
    // The written row now has an idn, and productChanged is forced to reload so that the lines
    // model uses that idn for new lines.
    m_shownRow = -1;
    productChanged(row);
    return id.toLongLong();
}

void PfForm::addMaterial() {
    if (headerForLine() == 0)
        return;
    // primeRow fills the new line's idn from the shown header.
    const int row = m_lines->appendRow();
    m_pfdgrid->setCurrentCell(row, QStringLiteral("原料编号"));
    m_pfdgrid->setFocus();
}

void PfForm::editMaterial() {
    const int row = m_pfdgrid->currentSourceRow();
    if (row < 0)
        return;
    const QString field = m_pfdgrid->currentField();
    m_pfdgrid->editCell(row, field.isEmpty() ? QStringLiteral("原料编号") : field);
}

void PfForm::deleteMaterial() {
    const int row = m_pfdgrid->currentSourceRow();
    if (row < 0)
        return;
    m_pfdgrid->commitOpenEditor();
    m_lines->deleteRow(row);
    // Deleting a line is written straight away.
    saveMaterials();
}

bool PfForm::saveMaterials() {
    m_pfdgrid->commitOpenEditor();
    const QString e = WriteBomList(m_db, *m_lines);
    if (!e.isEmpty()) {
        Dialogs::error(kInfo, e, this);
        return false;
    }
    return true;
}

void PfForm::saveAll() {
    m_pfdgrid->commitOpenEditor();
    m_pfmgrid->commitOpenEditor();
    const BomSaveResult r = SaveBom(m_db, *m_lines, *m_headers);
    // The confirmation reports only the lines write; a failed header write is shown afterwards in
    // its own box.
    if (r.linesError.isEmpty())
        Dialogs::info(kInfo, QStringLiteral("数据已保存！"), this);
    else
        Dialogs::error(kInfo, QStringLiteral("数据保存不成功！"), this);
    if (!r.headersError.isEmpty())
        Dialogs::error(kInfo, r.headersError, this);
    // Reloads the current product's lines, so that a header written just now can take lines.
    productChanged(currentProductRow());
}

void PfForm::chooseMaterialGoods() {
    // A material needs a stored header, so headerForLine writes an unsaved product first.
    if (!m_hooks.chooseGoods || headerForLine() == 0)
        return;
    m_hooks.chooseGoods(GoodsKind::Materials,
                        [this](const GoodsChoice& c) { return takeMaterial(c.goods()); });
}

bool PfForm::takeMaterial(const Row& goods) {
    const qint64 id = currentBomId();
    // The current header has no idn (none is chosen, or it is new), so the choice is refused.
    if (id == 0)
        return false;
    int row = m_pfdgrid->currentSourceRow();
    // With no current line a new one is made; otherwise the chosen goods replace the material of
    // the current line.
    if (row < 0) {
        row = m_lines->appendRow();
        m_pfdgrid->setCurrentSourceRow(row);
    }
    m_lines->setValue(row, QStringLiteral("idn"), id);
    m_lines->setValue(row, QStringLiteral("原料编号"), goods.value(QStringLiteral("商品编号")));
    m_lines->setValue(row, QStringLiteral("原料名称"), goods.value(QStringLiteral("名称")));
    // 数量 is typed.
    m_pfdgrid->setCurrentCell(row, QStringLiteral("数量"));
    return true;
}

void PfForm::chooseMaterials() {
    if (!m_hooks.chooseMaterials)
        return;
    const qint64 id = headerForLine();
    // Pending lines are written before the hook adds materials for this header.
    if (id == 0 || !saveMaterials())
        return;
    m_hooks.chooseMaterials(this, id);
}

void PfForm::materialsAdded(qint64 bomId) {
    // Materials added for a header other than the one shown are not reloaded; pending lines are
    // written before the reload so that they are not lost.
    if (bomId != currentBomId() || !saveMaterials())
        return;
    showLinesOfCurrent();
}

// --- leaving

void PfForm::focusMoved(QWidget* from, QWidget* to) {
    // Focus leaving this window, and moves caused by the form's own reloads, write nothing.
    if (m_switching || !to || to->window() != this)
        return;
    // Leaving the product grid writes header changes, and leaving the material grid writes lines.
    if (inside(from, m_pfmgrid) && !inside(to, m_pfmgrid) && m_headers->isDirty())
        saveProducts();
    if (inside(from, m_pfdgrid) && !inside(to, m_pfdgrid) && m_lines->isDirty())
        saveMaterials();
}

void PfForm::done(int result) {
    // Closing by any path writes the lines and then the products; a failure shows an error but
    // does not stop the close.
    saveMaterials();
    saveProducts();
    QDialog::done(result);
}
