/*
 * The material chooser dialog lets the user tick raw materials and add them to a BOM header. The
 * search box drives MaterialChooserModel::search, and the grid shows the model's rows with a tick
 * column. The toggle button either ticks every key MaterialKeys reads for the search text or
 * clears all ticks. confirm hands the ticked keys and m_bomId to AddMaterialsToBom, then clears
 * the ticks, emits materialsAdded and re-reads the list. openFor has to set the header before the
 * list is shown, and setBomId may change it while the dialog stays open.
 */
#include "purchasing/xzjhcl_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/db.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "purchasing/material_chooser.h"

namespace {

const QString kCaption = QStringLiteral("信息");
const QString kTickAll = QStringLiteral("全选");
// The toggle button's caption is its state: kTickAll means the next click ticks, kClearAll means
// it clears.
const QString kClearAll = QStringLiteral("反选");

DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

} // namespace

XzjhclForm::XzjhclForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("xzjhclForm"));
    setWindowTitle(QStringLiteral("选择材料"));
    // Not modal, so the BOM window stays usable and can call setBomId while the chooser is open.
    setModal(false);

    m_xz = new QLabel(QStringLiteral("pfcl"), this);
    m_xz->setObjectName(QStringLiteral("xz"));
    m_xz->hide();
    m_cploc = new QLineEdit(this);
    m_cploc->setObjectName(QStringLiteral("cploc"));
    m_cploc->setToolTip(QStringLiteral("材料编号、名称"));
    auto* label = new QLabel(QStringLiteral("查找"), this);
    label->setBuddy(m_cploc);
    auto* ok = new QPushButton(QStringLiteral("确定&T"), this);
    ok->setObjectName(QStringLiteral("qdbtn"));
    auto* close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("gbbtn"));
    m_toggle = new QPushButton(kTickAll, this);
    m_toggle->setObjectName(QStringLiteral("xzcp"));
    // None of the buttons becomes the dialog's default, so Return in the search box presses
    // neither 确定 nor 关闭.
    for (QPushButton* b : {ok, close, m_toggle})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &XzjhclForm::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_toggle, &QPushButton::clicked, this, &XzjhclForm::toggleAll);
    // Every keystroke re-runs the search through reopen.
    connect(m_cploc, &QLineEdit::textChanged, this, &XzjhclForm::search);

    m_model = new MaterialChooserModel(db, this);
    m_grid = new DataGrid(QStringLiteral("xzjhclgrid"), this);
    DataGridColumn price = column("进价", "单价", 80);
    price.decimals = 2;
    m_grid->setColumns({column("选择", "选择", 50), column("商品编号", "商品编号", 100),
                        column("名称", "名称", 180), column("规格型号", "规格型号", 120),
                        column("单位", "单位", 60), price});
    m_grid->setSortingEnabled(false);
    m_grid->setAccessibleText(QStringLiteral("原材料列表，勾选要加入BOM的材料"));
    m_grid->setSourceModel(m_model);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_cploc, 1);
    top->addWidget(ok);
    top->addWidget(close);
    top->addWidget(m_toggle);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);
    resize(640, 480);
}

// The header is stored before the list is read, so a 确定 pressed on the first shown rows already
// adds to it.
void XzjhclForm::openFor(qint64 bomId) {
    m_bomId = bomId;
    reopen();
    Dialogs::showModeless(this, true);
}

// A failed search only shows the model's error text.
void XzjhclForm::reopen() {
    if (!m_model->search(m_cploc->text()))
        Dialogs::error(kCaption, m_model->errorText(), this);
}

void XzjhclForm::search(const QString&) {
    reopen();
}

void XzjhclForm::toggleAll() {
    // If reading the keys fails, the caption stays 全选 and the next click tries again.
    if (m_toggle->text() == kTickAll) {
        try {
            m_model->tick(MaterialKeys(m_db, m_cploc->text()));
        } catch (const DbError& e) {
            Dialogs::error(kCaption, e.message(), this);
            return;
        }
        m_toggle->setText(kClearAll);
    } else {
        m_model->clearTicks();
        m_toggle->setText(kTickAll);
    }
}

void XzjhclForm::confirm() {
    // Commits a tick still being edited, so it counts in hasTicks and tickedKeys.
    m_grid->commitOpenEditor();
    if (!m_model->hasTicks()) {
        Dialogs::warn(kCaption, QStringLiteral("请先勾选要加入的材料！"), this);
        return;
    }
    int added = 0;
    try {
        added = AddMaterialsToBom(m_db, m_bomId, m_model->tickedKeys());
    } catch (const DbError& e) {
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return;
    }
    // Zero lines added is reported as no BOM header chosen. The ticks are kept for another try.
    if (added == 0) {
        Dialogs::warn(kCaption, QStringLiteral("请先选择BOM产品！"), this);
        return;
    }
    // The caption goes back to 全选 together with the cleared ticks, so the button state matches the
    // model.
    m_model->clearTicks();
    m_toggle->setText(kTickAll);
    Q_EMIT materialsAdded(m_bomId);
    reopen();
    Dialogs::info(kCaption, QStringLiteral("材料已加入!"), this);
}
