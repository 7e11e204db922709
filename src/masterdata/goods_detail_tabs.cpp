/*
 * Shows, beside a goods list, tabs for the current goods row: its customer prices (khdj), its
 * supplier prices (gysdj), and its remark with a picture. followRow takes a row of the goods model
 * m_goods and loads its remark. For products it also loads the picture and both price lists
 * filtered by the row's 商品编号, writing any pending price edits first. Price edits are written back
 * when a grid's current column changes, before a chooser opens and when the row changes. Remark
 * and picture edits go into m_goods rows only. Both choosers are created on first use, kept, and
 * reload the prices when they report additions for the current code.
 */
#include "masterdata/goods_detail_tabs.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "masterdata/goods_list_model.h"
#include "masterdata/xzgys_form.h"
#include "masterdata/xzkh_form.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

namespace {

const QString kCaption = QStringLiteral("信息");
// A file larger than 16 MiB is never read and is reported as unreadable.
constexpr qint64 kMaxPictureBytes = 16LL * 1024 * 1024;

DataGridColumn column(const char* field, const char* title, int width) {
    DataGridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

DataGrid* priceGrid(const QString& name, const QList<DataGridColumn>& columns, GoodsListModel* model,
                    QWidget* parent) {
    auto* grid = new DataGrid(name, parent);
    grid->setColumns(columns);
    // Sorting is off, so the grid keeps the order given by openPrices' ORDER BY.
    grid->setSortingEnabled(false);
    grid->setSourceModel(model);
    // A double click opens the chooser; typing edits the cell.
    grid->view()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Right clicks are routed to the tab's own menu, which is connected in the tab builders.
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

} // namespace

GoodsDetailTabs::GoodsDetailTabs(AppContext& ctx, GoodsKind kind, QWidget* parent)
    : QTabWidget(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(QStringLiteral("detailTabs"));
    m_khdj = new GoodsListModel(ctx.db, this);
    m_khdj->setTable(QStringLiteral("khdj"), QString());
    m_gysdj = new GoodsListModel(ctx.db, this);
    m_gysdj->setTable(QStringLiteral("gysdj"), QString());
    // Queued, so the warning appears only after the model has finished the write that refused the
    // text.
    for (GoodsListModel* prices : {m_khdj, m_gysdj})
        connect(
            prices, &GoodsListModel::textRefused, this,
            [this](const QString& message) { Dialogs::warn(kCaption, message, this); }, Qt::QueuedConnection);

    // Products get the 商品 titles for the price and remark tabs, raw materials the 产品 ones.
    const bool products = kind == GoodsKind::Products;
    addTab(buildCustomerTab(), products ? QStringLiteral("客户商品价格") : QStringLiteral("客户产品价格"));
    addTab(buildSupplierTab(),
           products ? QStringLiteral("供应商商品价格") : QStringLiteral("供应商产品价格"));
    addTab(buildRemarkTab(), products ? QStringLiteral("商品备注及图片") : QStringLiteral("产品备注及图片"));
}

GoodsDetailTabs::~GoodsDetailTabs() = default;

QWidget* GoodsDetailTabs::buildCustomerTab() {
    auto* page = new QWidget(this);
    m_khgrid = priceGrid(QStringLiteral("khgrid"),
                         {column("客户编号", "客户编号", 100), column("客户名称", "客户名称", 220),
                          column("客户价格", "客户单价", 100), column("备注", "备注", 220)},
                         m_khdj, page);
    m_khgrid->setAccessibleText(QStringLiteral("客户商品价格，鼠标右键选择客户"));
    m_khgrid->setToolTip(QStringLiteral("鼠标右键或双击选择客户"));

    m_khmenu = new QMenu(m_khgrid);
    m_khmenu->setObjectName(QStringLiteral("khmenu"));
    QAction* choose = m_khmenu->addAction(QStringLiteral("选择客户&S"));
    choose->setObjectName(QStringLiteral("xzkh"));
    connect(choose, &QAction::triggered, this, &GoodsDetailTabs::chooseCustomers);
    connect(m_khmenu->addAction(QStringLiteral("增加&A")), &QAction::triggered, this,
            &GoodsDetailTabs::addCustomerPrice);
    connect(m_khmenu->addAction(QStringLiteral("修改&E")), &QAction::triggered, this,
            &GoodsDetailTabs::editCustomerPrice);
    connect(m_khmenu->addAction(QStringLiteral("删除&D")), &QAction::triggered, this,
            &GoodsDetailTabs::deleteCustomerPrice);
    connect(m_khmenu->addAction(QStringLiteral("全部删除&L")), &QAction::triggered, this,
            &GoodsDetailTabs::deleteAllCustomerPrices);
    connect(m_khgrid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_khmenu->popup(m_khgrid->view()->viewport()->mapToGlobal(at)); });
    // Any double click on the customer grid opens the customer chooser, whatever the column. The
    // supplier grid reacts only on 供应商编号.
    connect(m_khgrid, &DataGrid::doubleClicked, this, [this](int, const QString&) { chooseCustomers(); });
    // Leaving a column writes the grid's changes; after the move is done, since the write reads
    // the rows again.
    connect(m_khgrid->view()->selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // A column change without a pending edit writes nothing.
            if (m_khdj->isDirty())
                writeCustomerPrices();
        });
    });

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_khgrid);
    return page;
}

QWidget* GoodsDetailTabs::buildSupplierTab() {
    auto* page = new QWidget(this);
    m_gysgrid = priceGrid(QStringLiteral("gysgrid"),
                          {column("供应商编号", "供应商编号", 100), column("供应商名称", "供应商名称", 220),
                           column("供应商价格", "供应商单价", 100), column("备注", "备注", 220)},
                          m_gysdj, page);
    m_gysgrid->setAccessibleText(QStringLiteral("供应商商品价格"));

    m_gysmenu = new QMenu(m_gysgrid);
    m_gysmenu->setObjectName(QStringLiteral("gysmenu"));
    QAction* choose = m_gysmenu->addAction(QStringLiteral("选择供应商&S"));
    choose->setObjectName(QStringLiteral("xzgys"));
    connect(choose, &QAction::triggered, this, &GoodsDetailTabs::chooseSuppliers);
    m_gysgrid->setToolTip(QStringLiteral("鼠标右键或双击供应商编号选择供应商"));
    connect(m_gysgrid, &DataGrid::doubleClicked, this, [this](int, const QString& field) {
        if (field == QStringLiteral("供应商编号"))
            chooseSuppliers();
    });
    connect(m_gysgrid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_gysmenu->popup(m_gysgrid->view()->viewport()->mapToGlobal(at)); });
    connect(m_gysgrid->view()->selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_gysdj->isDirty())
                writeSupplierPrices();
        });
    });

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gysgrid);
    return page;
}

QWidget* GoodsDetailTabs::buildRemarkTab() {
    auto* page = new QWidget(this);
    m_remark = new QPlainTextEdit(page);
    m_remark->setObjectName(QStringLiteral("bzmemo"));
    auto* label = new QLabel(QStringLiteral("商品\n说明："), page);
    label->setBuddy(m_remark);
    // Every text change goes to onRemarkEdited. m_following stops followRow's own setPlainText
    // from counting as an edit.
    connect(m_remark, &QPlainTextEdit::textChanged, this, &GoodsDetailTabs::onRemarkEdited);

    m_picture = new QLabel(page);
    m_picture->setObjectName(QStringLiteral("spimage"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 120);
    // The scaled picture follows the label's size, never the other way round.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setAccessibleName(QStringLiteral("商品图片"));
    m_picture->setText(QStringLiteral("无图片"));

    auto* load = new QPushButton(QStringLiteral("商品图片"), page);
    load->setObjectName(QStringLiteral("tpbtn"));
    load->setAutoDefault(false);
    load->setToolTip(QStringLiteral("选择JPG或BMP图片，保存后生效"));
    connect(load, &QPushButton::clicked, this, &GoodsDetailTabs::loadPicture);
    auto* remove = new QPushButton(QStringLiteral("删除图片"), page);
    remove->setObjectName(QStringLiteral("sctpbtn"));
    remove->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, &GoodsDetailTabs::removePicture);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(label, 0, Qt::AlignTop);
    layout->addWidget(m_remark, 3);
    layout->addLayout(buttons);
    layout->addWidget(m_picture, 2);
    return page;
}

QString GoodsDetailTabs::currentCode() const {
    // Empty when there is no goods model or the stored row is outside its range, so callers treat
    // "no code" as "nothing to do".
    if (!m_goods || m_row < 0 || m_row >= m_goods->rowCount())
        return {};
    return m_goods->value(m_row, QStringLiteral("商品编号")).toString();
}

void GoodsDetailTabs::followRow(int row) {
    // A row outside the model becomes -1. That clears the remark and, for products, the picture
    // and both price grids.
    if (m_goods && (row < 0 || row >= m_goods->rowCount()))
        row = -1;
    m_row = row;
    // m_following brackets setPlainText, so the textChanged it fires does not write a remark back
    // into m_goods.
    m_following = true;
    m_remark->setPlainText(row >= 0 ? m_goods->value(row, QStringLiteral("备注")).toString() : QString());
    m_following = false;
    // The raw-material window keeps these tabs hidden.
    if (m_kind != GoodsKind::Products)
        return;
    QByteArray bytes;
    if (row >= 0) {
        // A picture value set in the model for this row is used as it is. Otherwise it is read
        // from the database by the row's key, and a read error just shows no picture.
        if (m_goods->isSet(row, kGoodsPicture)) {
            bytes = m_goods->value(row, kGoodsPicture).toByteArray();
        } else {
            try {
                bytes = GoodsPicture(m_ctx.db, m_kind, m_goods->key(row));
            } catch (const DbError&) {
                bytes.clear();
            }
        }
    }
    showPicture(bytes);
    // Pending price edits are written before openPrices replaces the rows of both lists.
    if (m_gysdj->isDirty())
        writeSupplierPrices();
    if (m_khdj->isDirty())
        writeCustomerPrices();
    openPrices(m_gysdj, QStringLiteral("供应商编号"));
    openPrices(m_khdj, QStringLiteral("客户编号"));
}

void GoodsDetailTabs::openPrices(GoodsListModel* list, const QString& orderField) {
    if (m_row < 0) {
        list->clearRows();
        return;
    }
    try {
        // orderField only ever comes from this file's two fixed column names. The goods code is
        // bound as :spno, and NULLS FIRST puts rows without a code at the top.
        list->setQuery(QStringLiteral("WHERE 商品编号 = :spno ORDER BY \"") + orderField +
                           QStringLiteral("\" NULLS FIRST"),
                       {{QStringLiteral("spno"), currentCode()}});
    } catch (const DbError& e) {
        // On failure the grid is emptied rather than left showing another goods item's prices.
        list->clearRows();
        Dialogs::error(kCaption, e.message(), this);
    }
}

void GoodsDetailTabs::reopenCustomerPrices() {
    openPrices(m_khdj, QStringLiteral("客户编号"));
}

bool GoodsDetailTabs::writePrices(GoodsListModel* list, DataGrid* grid) {
    // The current cell is read before the write because writeBack may move rows. row can come back
    // changed through the pointer, and the cursor returns to it in the same column, or in the
    // first visible column when none was current.
    int row = grid->currentSourceRow();
    const QString field = grid->currentField();
    const QString error = list->writeBack(&row);
    if (!error.isEmpty()) {
        // false tells callers such as chooseCustomers and chooseSuppliers not to go on.
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + error, this);
        return false;
    }
    if (row >= 0)
        grid->setCurrentCell(row, field.isEmpty() ? grid->visibleColumnFields().value(0) : field);
    return true;
}

bool GoodsDetailTabs::writeSupplierPrices() {
    return writePrices(m_gysdj, m_gysgrid);
}

bool GoodsDetailTabs::writeCustomerPrices() {
    return writePrices(m_khdj, m_khgrid);
}

bool GoodsDetailTabs::isDirty() const {
    return m_khdj->isDirty() || m_gysdj->isDirty();
}

void GoodsDetailTabs::revert() {
    if (m_khdj->isDirty())
        m_khdj->revertAll();
    if (m_gysdj->isDirty())
        m_gysdj->revertAll();
}

void GoodsDetailTabs::chooseCustomers() {
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // Pending edits are written first, and a failed write keeps the chooser from opening.
    if (m_khdj->isDirty() && !writeCustomerPrices())
        return;
    if (!m_chooser) {
        // A child of this window, so that the modal goods window does not block it.
        m_chooser = new XzkhForm(m_ctx.db, this);
        connect(m_chooser, &XzkhForm::pricesAdded, this, [this](const QString& added) {
            // The chooser may add prices for a code that is no longer current, so only a matching
            // code reloads the grid.
            if (added == currentCode())
                reopenCustomerPrices();
        });
    }
    m_chooser->openFor(code);
}

void GoodsDetailTabs::reopenSupplierPrices() {
    openPrices(m_gysdj, QStringLiteral("供应商编号"));
}

void GoodsDetailTabs::chooseSuppliers() {
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // Same order as for customers: write pending supplier edits first, and stop if that fails.
    if (m_gysdj->isDirty() && !writeSupplierPrices())
        return;
    if (!m_supplierChooser) {
        // Kept with this window: ticks not used yet wait for the next goods item.
        m_supplierChooser = new XzgysForm(m_ctx.db, this);
        connect(m_supplierChooser, &XzgysForm::pricesAdded, this, [this](const QString& added) {
            if (added == currentCode())
                reopenSupplierPrices();
        });
    }
    m_supplierChooser->openFor(code);
}

void GoodsDetailTabs::addCustomerPrice() {
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // The row exists only in the model for now. It is written when the user leaves the column or
    // when followRow moves to another row.
    const int row = m_khdj->appendRow();
    // The grid lists the rows of the current goods item only: the new row belongs to it.
    m_khdj->setValue(row, QStringLiteral("商品编号"), code);
    m_khgrid->editCell(row, QStringLiteral("客户编号"));
}

void GoodsDetailTabs::editCustomerPrice() {
    const QModelIndex current = m_khgrid->view()->currentIndex();
    if (!current.isValid())
        return;
    m_khgrid->view()->setFocus();
    m_khgrid->view()->edit(current);
}

void GoodsDetailTabs::deleteCustomerPrice() {
    const int row = m_khgrid->currentSourceRow();
    if (row < 0)
        return;
    if (!Dialogs::ask(kCaption, QStringLiteral("您是否真的要删除这笔客户单价吗?"), this))
        return;
    m_khdj->deleteRow(row);
    // The deletion reaches the database at once instead of waiting for a column change.
    writeCustomerPrices();
}

void GoodsDetailTabs::deleteAllCustomerPrices() {
    const QString code = currentCode();
    if (m_row < 0)
        return;
    if (!Dialogs::ask(kCaption, QStringLiteral("您是否确定要删除该商品全部客户单价记录吗?"), this))
        return;
    // The list lets go of its query before the rows are deleted directly in the database. It is
    // reopened afterwards, even when the delete failed.
    m_khdj->releaseQuery();
    try {
        DeleteCustomerPrices(m_ctx.db, code);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    reopenCustomerPrices();
}

void GoodsDetailTabs::onRemarkEdited() {
    if (m_following || !m_goods || m_row < 0)
        return;
    const QString text = m_remark->toPlainText();
    // Only a text that differs from the row's 备注 is set, so a textChanged that leaves the text the
    // same does not touch the row.
    if (m_goods->value(m_row, QStringLiteral("备注")).toString() != text)
        m_goods->setValue(m_row, QStringLiteral("备注"), text);
}

void GoodsDetailTabs::loadPicture() {
    if (!m_goods || m_row < 0)
        return;
    const QString path = Dialogs::openFile(QStringLiteral("选择商品图片"),
                                           QStringLiteral("JPG;BMP (*.jpg *.jpeg *.bmp)"), this);
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    // The size is checked before opening, so an oversized file is never read. A failed open also
    // leaves bytes empty.
    if (file.size() <= kMaxPictureBytes && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Bytes that Qt cannot decode as an image are refused, whatever the file's extension.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        Dialogs::warn(kCaption, QStringLiteral("无法读取这个图片文件！"), this);
        return;
    }
    // The picture goes only into the model row and reaches the database when that row is saved, as
    // the button's tooltip says.
    m_goods->setValue(m_row, kGoodsPicture, bytes);
    showPicture(bytes);
}

void GoodsDetailTabs::removePicture() {
    if (!m_goods || m_row < 0)
        return;
    // Stores a null of the byte-array type rather than an invalid QVariant, and the label shows
    // 无图片.
    m_goods->setValue(m_row, kGoodsPicture, QVariant(QMetaType(QMetaType::QByteArray)));
    showPicture({});
}

void GoodsDetailTabs::showPicture(const QByteArray& bytes) {
    // The original bytes are kept so resizeEvent can rescale from them instead of from an already
    // scaled pixmap.
    m_pictureBytes = bytes;
    QPixmap pixmap;
    if (bytes.isEmpty() || !pixmap.loadFromData(bytes)) {
        m_picture->setPixmap({});
        m_picture->setText(QStringLiteral("无图片"));
        return;
    }
    // Scaled to fit the label while keeping the aspect ratio: 800×600 into a 320×120 label gives
    // 160×120.
    m_picture->setPixmap(pixmap.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void GoodsDetailTabs::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    // Rescales only when a picture is shown; the text 无图片 needs no redraw.
    if (!m_pictureBytes.isEmpty())
        showPicture(m_pictureBytes);
}
