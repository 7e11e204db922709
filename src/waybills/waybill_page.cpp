/*
 * Shows a courier's blank form as a picture with the waybill fields laid over it, where the user
 * fills, moves, resizes and restyles them, then saves and prints. WaybillPanel draws the picture,
 * or a hint naming its path, and grows to fit both picture and fields. WaybillPage builds the top
 * bar and one widget per field on that panel. Choosing a courier loads its picture, database
 * offsets and layout file; choosing a customer on the entry page fills the seller and customer
 * texts. An event filter on every field turns Ctrl-drags into moves, Shift-drags into edge resizes
 * and double-clicks into a font dialog. m_courier, m_pendingCustomer and the drag state hold what
 * persists between calls.
 */
#include "waybills/waybill_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/schema.h"
#include "delivery/delivery_entry.h"
#include "platform/dialogs.h"
#include "waybills/waybill_print.h"
#include "waybills/waybill_records.h"

namespace {

const QString kCaption = QStringLiteral("信息");

QFont fontOf(const waybill::FieldLayout& l) {
    // The family name is passed as given. Size is in points, matching what currentLayout reads
    // back with pointSize().
    QFont font(l.fontName);
    font.setPointSize(l.fontSize);
    font.setBold(l.bold);
    font.setItalic(l.italic);
    return font;
}

} // namespace

// ---------------------------------------------------------------- the picture panel

WaybillPanel::WaybillPanel(QWidget* parent) : QWidget(parent) {
    // The white Window colour fills whatever the picture does not cover, and the whole panel when
    // there is no picture.
    setObjectName(QStringLiteral("kdpan"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

bool WaybillPanel::showPicture(const QString& path) {
    QImageReader reader(path);
    // A missing file gives a null image without reading, so m_picture becomes null rather than
    // keeping the previous courier's picture.
    const QImage image = QFileInfo::exists(path) ? reader.read() : QImage();
    m_picture = QPixmap::fromImage(image);
    m_hint = m_picture.isNull()
                 ? QStringLiteral("没有快递单图片。请把快递单图片（文件名和快递单名称一致）放到：%1")
                       .arg(QDir::toNativeSeparators(path))
                 : QString();
    // An empty QRect has right() and bottom() of -1, so its term is only 19×19 and the size comes
    // from the 760×470 floor and the picture alone.
    fitTo(QRect());
    update();
    return !m_picture.isNull();
}

void WaybillPanel::fitTo(const QRect& fields) {
    // Example: a 700×420 picture with fields reaching right 780 and bottom 390 gives
    // max(760,700,800) by max(470,420,410), which is 800×470.
    const QSize wanted = QSize(760, 470)
                             .expandedTo(m_picture.size())
                             .expandedTo(QSize(fields.right() + 20, fields.bottom() + 20));
    setMinimumSize(wanted);
    // The minimum follows what is wanted, but resize never shrinks the panel below its current
    // size.
    resize(wanted.expandedTo(size()));
}

void WaybillPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_picture.isNull()) {
        // Drawn at the origin and unscaled, so field positions are picture pixels.
        painter.drawPixmap(0, 0, m_picture);
        return;
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // The hint sits in a 32-pixel strip near the bottom, word-wrapped to the panel's width less 12
    // pixels each side.
    painter.drawText(QRect(12, height() - 40, width() - 24, 32),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_hint);
}

// ---------------------------------------------------------------- the page

WaybillPage::WaybillPage(AppContext& ctx, DeliveryEntry* entry, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_entry(entry) {
    // Layout order matters: the panel must exist before buildFields parents the fields to it, and
    // the fields must exist before chooseCourier applies a layout to them.
    setObjectName(QStringLiteral("kddyContent"));
    // Used on a field's double-click. Cancelling the dialog gives nullopt, and the field keeps its
    // font.
    m_chooseFont = [](const QFont& current, QWidget* parent) -> std::optional<QFont> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, parent, QStringLiteral("字体"));
        return ok ? std::optional<QFont>(font) : std::nullopt;
    };

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("kdtop"));
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(6, 4, 6, 4);
    auto* courierLabel = new QLabel(QStringLiteral("选择快递单"), top);
    m_skdd = new QComboBox(top);
    m_skdd->setObjectName(QStringLiteral("skdd"));
    m_skdd->setToolTip(QStringLiteral("右键增加、改名、删除"));
    m_skdd->setMinimumWidth(120);
    m_skdd->setMaxVisibleItems(20);
    m_skdd->setContextMenuPolicy(Qt::CustomContextMenu);
    courierLabel->setBuddy(m_skdd);
    // The only way from this page to the courier window is this one-item menu on the combo box.
    connect(m_skdd, &QComboBox::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* edit = menu.addAction(QStringLiteral("增加/删除"));
        if (menu.exec(m_skdd->mapToGlobal(at)) == edit)
            openCourierWindow();
    });
    // activated is sent only for a choice the user makes, so the programmatic index changes in
    // reloadCouriers and chooseCourier never reach courierActivated.
    connect(m_skdd, &QComboBox::activated, this, &WaybillPage::courierActivated);

    auto* hxLabel = new QLabel(QStringLiteral("打印位置调整 横向："), top);
    m_hx = new QLineEdit(QStringLiteral("0"), top);
    m_hx->setObjectName(QStringLiteral("hx"));
    m_hx->setFixedWidth(44);
    hxLabel->setBuddy(m_hx);
    auto* zxLabel = new QLabel(QStringLiteral("纵向："), top);
    m_zx = new QLineEdit(QStringLiteral("0"), top);
    m_zx->setObjectName(QStringLiteral("zx"));
    m_zx->setFixedWidth(44);
    zxLabel->setBuddy(m_zx);
    // Each keystroke rewrites config.txt once both boxes parse.
    connect(m_hx, &QLineEdit::textChanged, this, &WaybillPage::writeOffsetsFile);
    connect(m_zx, &QLineEdit::textChanged, this, &WaybillPage::writeOffsetsFile);

    auto* kdbtn = new QPushButton(QStringLiteral("打印"), top);
    kdbtn->setObjectName(QStringLiteral("kdbtn"));
    connect(kdbtn, &QPushButton::clicked, this, &WaybillPage::print);
    auto* save = new QPushButton(QStringLiteral("保存设置"), top);
    save->setObjectName(QStringLiteral("BitBtn4"));
    connect(save, &QPushButton::clicked, this, &WaybillPage::saveSettings);

    m_xkh = new QCheckBox(QStringLiteral("显示客户"), top);
    m_xkh->setObjectName(QStringLiteral("xkh"));
    // Starts from the stored 是否列表 flag; setting it here sends toggled before the connection
    // exists, so nothing is saved at construction.
    m_xkh->setChecked(ctx.settings.flag(QStringLiteral("是否列表")));
    connect(m_xkh, &QCheckBox::toggled, this, [this](bool on) {
        // With no handler set, only the setting changes.
        if (m_toggleCustomers)
            m_toggleCustomers(on);
        // Kept in the settings record at once: the box has no other moment to be left.
        m_ctx.settings.setValue(QStringLiteral("是否列表"), on);
        try {
            m_ctx.settings.save(m_ctx.db);
        } catch (const DbError& e) {
            Dialogs::error(kCaption, QStringLiteral("设置没有保存：\n") + e.message(), this);
        }
    });

    auto* help =
        new QLabel(QStringLiteral("设置：1.按住 Ctrl  调整打印位置；\n2.按住 Shift 调整宽度和高度；\n"
                                  "3.双击设置字体，大小。"),
                   top);
    help->setObjectName(QStringLiteral("kdhelp"));
    help->setStyleSheet(QStringLiteral("color: #0000c0;"));

    row->addWidget(courierLabel);
    row->addWidget(m_skdd);
    row->addSpacing(12);
    row->addWidget(hxLabel);
    row->addWidget(m_hx);
    row->addWidget(zxLabel);
    row->addWidget(m_zx);
    row->addSpacing(12);
    row->addWidget(kdbtn);
    row->addWidget(save);
    row->addWidget(m_xkh);
    row->addSpacing(12);
    row->addWidget(help);
    row->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("kdscroll"));
    // Created without a parent; setWidget reparents it into the scroll area.
    m_panel = new WaybillPanel;
    m_scroll->setWidget(m_panel);
    // Not resizable, so the panel keeps the size fitTo gives it and scroll bars appear when it is
    // larger than the view.
    m_scroll->setWidgetResizable(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_scroll, 1);

    buildFields();
    // reloadCouriers runs while m_courier is still empty, so the list starts with no selection
    // until chooseCourier below picks one.
    reloadCouriers();
    const QString remembered =
        m_entry ? waybill::CustomerCourier(m_ctx.db, m_entry->currentPsid()) : QString();
    if (!remembered.isEmpty())
        chooseCourier(remembered);
    else if (m_skdd->count() > 0)
        chooseCourier(m_skdd->itemText(0));
}

void WaybillPage::buildFields() {
    for (const waybill::FieldDef& f : waybill::Fields()) {
        const QString section = QString::fromLatin1(f.section);
        const QString hint = QString::fromUtf8(f.hint);
        QWidget* w = nullptr;
        switch (f.kind) {
        case waybill::FieldKind::Text: {
            auto* edit = new QLineEdit(m_panel);
            edit->setPlaceholderText(hint);
            // The line edit is limited to the kdjl column's length for this field's record column.
            // A length of 0 or less leaves Qt's default limit.
            const int length = schema::textColumnLength(QStringLiteral("kdjl"), QString::fromUtf8(f.record));
            if (length > 0)
                edit->setMaxLength(length);
            w = edit;
            break;
        }
        case waybill::FieldKind::MultiLine: {
            auto* memo = new QPlainTextEdit(m_panel);
            memo->setPlaceholderText(hint);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            // As on the form: the lines, no scroll bars taking their room.
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            memo->document()->setDocumentMargin(1);
            // Mouse events inside a QPlainTextEdit reach its viewport, not the edit itself, so the
            // viewport is filtered as well and fieldOf maps it back.
            memo->viewport()->installEventFilter(this);
            w = memo;
            break;
        }
        case waybill::FieldKind::CheckBox: {
            // The form's picture carries the box's caption; the hint names it.
            auto* box = new QCheckBox(m_panel);
            box->setAccessibleName(hint);
            w = box;
            break;
        }
        }
        w->setObjectName(section);
        w->setToolTip(hint);
        w->installEventFilter(this);
        m_fields.insert(section, w);
    }
    // Until a courier with a layout file is chosen, the fields stand at their built-in places.
    applyLayout(waybill::BuiltInLayout());
}

void WaybillPage::applyLayout(const waybill::Layout& layout) {
    QRect all;
    for (const waybill::FieldDef& f : waybill::Fields()) {
        const QString section = QString::fromLatin1(f.section);
        QWidget* w = m_fields.value(section);
        const waybill::FieldLayout l = layout.value(section);
        // Check boxes are sized to their own hint and only moved. Other fields take both the
        // stored font and the full stored rectangle.
        if (f.kind == waybill::FieldKind::CheckBox) {
            w->adjustSize();
            w->move(l.place.topLeft());
        } else {
            w->setFont(fontOf(l));
            w->setGeometry(l.place);
        }
        // The union of all field rectangles lets the panel grow to keep every field reachable.
        all |= w->geometry();
    }
    m_panel->fitTo(all);
}

waybill::Layout WaybillPage::currentLayout() const {
    waybill::Layout layout;
    for (const waybill::FieldDef& f : waybill::Fields()) {
        const QString section = QString::fromLatin1(f.section);
        const QWidget* w = m_fields.value(section);
        waybill::FieldLayout l;
        l.place = w->geometry();
        if (f.kind != waybill::FieldKind::CheckBox) {
            const QFont font = w->font();
            l.fontName = font.family();
            // pointSize() is -1 for a font set in pixels, so 12 is stored instead of a negative
            // size.
            l.fontSize = font.pointSize() > 0 ? font.pointSize() : 12;
            l.bold = font.bold();
            l.italic = font.italic();
        }
        layout.insert(section, l);
    }
    return layout;
}

void WaybillPage::reloadCouriers() {
    // m_courier is kept as it is. If that name is no longer listed, findText gives -1 and the box
    // shows no selection while m_courier stays set.
    const QString keep = m_courier;
    // Blocked so clearing and refilling sends no index signals. A database error leaves the list
    // empty.
    const QSignalBlocker block(m_skdd);
    m_skdd->clear();
    try {
        m_skdd->addItems(waybill::CourierNames(m_ctx.db));
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    const int at = m_skdd->findText(keep);
    m_skdd->setCurrentIndex(at);
}

void WaybillPage::chooseCourier(const QString& name) {
    if (name.isEmpty())
        return;
    {
        // Blocked so selecting or appending the name here does not re-enter courier handling.
        const QSignalBlocker block(m_skdd);
        int at = m_skdd->findText(name);
        if (at < 0) {
            m_skdd->addItem(name);
            at = m_skdd->count() - 1;
        }
        m_skdd->setCurrentIndex(at);
    }
    // Without its own picture the panel says where the picture goes, rather than keeping the
    // previous courier's form under this courier's fields.
    m_panel->showPicture(waybill::PictureFile(m_ctx.dataFolder, name));
    m_courier = name;
    // Default-initialised to 0,0, so a database error shows zeros in the boxes.
    waybill::Offsets offsets;
    try {
        offsets = waybill::CourierOffsets(m_ctx.db, name);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    // Each setText can fire writeOffsetsFile through textChanged, and the first write sees the new
    // x with the old y. The explicit call after both writes the pair together.
    m_hx->setText(QString::number(offsets.x));
    m_zx->setText(QString::number(offsets.y));
    writeOffsetsFile();
    // Starting from the current layout means a courier without a layout file keeps the previous
    // courier's field places and fonts. With a file, LoadLayout replaces every field.
    waybill::Layout layout = currentLayout();
    if (waybill::LoadLayout(waybill::LayoutFile(m_ctx.dataFolder, name), layout))
        applyLayout(layout);
}

void WaybillPage::courierActivated(int index) {
    const QString name = m_skdd->itemText(index);
    // Re-choosing the shown courier reloads nothing but is still stored for the customer below.
    if (name != m_courier)
        chooseCourier(name);
    // The courier is remembered for the entry page's customer.
    if (m_entry && m_entry->currentPsid() > 0) {
        try {
            waybill::SetCustomerCourier(m_ctx.db, m_entry->currentPsid(), name);
        } catch (const DbError& e) {
            Dialogs::error(kCaption, e.message(), this);
        }
    }
}

void WaybillPage::customerChosen(qint64 psid) {
    // A hidden page follows the customer when it comes up; nothing is loaded on every click in
    // the tree while the delivery pages are in use.
    if (!isVisible()) {
        m_pendingCustomer = psid;
        return;
    }
    // Cleared here so a later show does not switch the courier a second time.
    m_pendingCustomer = 0;
    QString courier;
    try {
        courier = waybill::CustomerCourier(m_ctx.db, psid);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    // An empty courier, whether none was stored or a read failed, keeps the current one.
    if (!courier.isEmpty() && courier != m_courier)
        chooseCourier(courier);
    fillFields();
}

void WaybillPage::fillFields() {
    waybill::FillSources sources;
    try {
        // With no entry page the id is 0, and the customer's texts come back null.
        sources = waybill::FillSourcesFor(m_ctx.db, m_ctx.settings, m_entry ? m_entry->currentPsid() : 0);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        // On a read error no field is touched, including the check boxes.
        return;
    }
    const QHash<QString, QString> texts = waybill::FilledTexts(sources);
    // Only the eight filled sections are written; codes, area codes and the note keep whatever was
    // typed.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        QWidget* w = m_fields.value(it.key());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(it.value());
            edit->home(false); // a text longer than its field shows from its start
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->setPlainText(it.value());
    }
    // The four boxes are untied for each new fill, so a previous waybill's payer or SMS tick does
    // not carry over.
    for (const char* box : {"dx", "jf", "sf", "dsf"})
        qobject_cast<QCheckBox*>(m_fields.value(QString::fromLatin1(box)))->setChecked(false);
}

void WaybillPage::openRecordCourier(const QString& courier) {
    // Unlike customerChosen this runs whether or not the page is visible, and an empty courier
    // keeps the current one.
    if (!courier.isEmpty() && courier != m_courier)
        chooseCourier(courier);
    fillFields();
}

void WaybillPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The courier of a customer chosen while the page was hidden; its fields stay as they were.
    if (m_pendingCustomer > 0) {
        QString courier;
        try {
            courier = waybill::CustomerCourier(m_ctx.db, m_pendingCustomer);
        } catch (const DbError& e) {
            Dialogs::error(kCaption, e.message(), this);
        }
        m_pendingCustomer = 0;
        if (!courier.isEmpty() && courier != m_courier)
            chooseCourier(courier);
    }
}

std::optional<waybill::Offsets> WaybillPage::offsetsTyped() {
    const std::optional<int> x = waybill::ParseOffset(m_hx->text());
    const std::optional<int> y = waybill::ParseOffset(m_zx->text());
    if (!x || !y) {
        // If x failed it is the wrong box, otherwise y is. When both fail, focus goes to the
        // horizontal box.
        QLineEdit* wrong = x ? m_zx : m_hx;
        Dialogs::warn(kCaption, QStringLiteral("打印位置调整要填整数（毫米），如 5 或 -3。"), this);
        wrong->setFocus();
        wrong->selectAll();
        return std::nullopt;
    }
    return waybill::Offsets{*x, *y};
}

void WaybillPage::writeOffsetsFile() {
    const std::optional<int> x = waybill::ParseOffset(m_hx->text());
    const std::optional<int> y = waybill::ParseOffset(m_zx->text());
    if (x && y) // a half-typed "-" is written once it is a number
        waybill::WriteOffsets(waybill::OffsetsFile(m_ctx.dataFolder), {*x, *y});
}

bool WaybillPage::saveSettings() {
    // Without a courier there is no layout file or database row to write to.
    if (m_courier.isEmpty()) {
        Dialogs::warn(kCaption, QStringLiteral("请先选择快递单。"), this);
        return false;
    }
    const std::optional<waybill::Offsets> offsets = offsetsTyped();
    if (!offsets)
        return false;
    try {
        waybill::SaveSettings(m_ctx.db, m_ctx.dataFolder, m_courier, *offsets, currentLayout());
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return false;
    }
    // config.txt is written only after the database and layout save succeed, with the offsets just
    // saved.
    waybill::WriteOffsets(waybill::OffsetsFile(m_ctx.dataFolder), *offsets);
    return true;
}

waybill::Sheet WaybillPage::sheet() const {
    waybill::Sheet s;
    s.courier = m_courier;
    s.layout = currentLayout();
    // Line edits and memos give texts by section; check boxes give ticks. Each field lands in
    // exactly one of the two maps.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (auto* edit = qobject_cast<QLineEdit*>(it.value()))
            s.texts.insert(it.key(), edit->text());
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(it.value()))
            s.texts.insert(it.key(), memo->toPlainText());
        else if (auto* box = qobject_cast<QCheckBox*>(it.value()))
            s.ticked.insert(it.key(), box->isChecked());
    }
    return s;
}

bool WaybillPage::print() {
    // Saving first means the stored layout and offsets are what gets printed. A refused or failed
    // save stops the print.
    if (!saveSettings())
        return false;
    const waybill::PrintResult result = waybill::PrintAndRecord(m_ctx.db, m_ctx.dataFolder, sheet());
    if (!result.outcome.ok) {
        Dialogs::error(kCaption, result.outcome.message, this);
        return false;
    }
    // The print itself succeeded, so this still returns true after showing the error.
    if (!result.recordError.isEmpty())
        Dialogs::error(kCaption, QStringLiteral("快递单已打印，但记录没有保存：\n") + result.recordError,
                       this);
    // Printing to a file reports its message as information rather than an error.
    if (result.outcome.toPdf)
        Dialogs::info(kCaption, result.outcome.message, this);
    // No signal is sent when no record was stored.
    if (result.recordId > 0)
        Q_EMIT waybillPrinted(result.recordId);
    return true;
}

// ---------------------------------------------------------------- moving, sizing, fonts

QWidget* WaybillPage::fieldOf(QObject* watched) const {
    // Maps a watched object to its field: either the field itself or, for a memo, its viewport.
    // Anything else gives nullptr, and the filter passes it on.
    for (QWidget* w : m_fields)
        if (watched == w ||
            (qobject_cast<QPlainTextEdit*>(w) && watched == static_cast<QPlainTextEdit*>(w)->viewport()))
            return w;
    return nullptr;
}

bool WaybillPage::eventFilter(QObject* watched, QEvent* event) {
    QWidget* w = fieldOf(watched);
    if (!w)
        return QWidget::eventFilter(watched, event);
    const bool isBox = qobject_cast<QCheckBox*>(w) != nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only the left button starts a gesture. A left press without Ctrl or Shift falls through,
        // so typing and ticking work normally.
        if (e->button() != Qt::LeftButton)
            break;
        const QPoint at = w->mapFromGlobal(e->globalPosition().toPoint());
        if (e->modifiers() & Qt::ControlModifier) {
            m_gesture = Gesture::Move;
        } else if ((e->modifiers() & Qt::ShiftModifier) && !isBox) {
            // The edge nearest the mouse moves; the others stay.
            const int distances[] = {at.x(), w->width() - at.x(), at.y(), w->height() - at.y()};
            const Gesture edges[] = {Gesture::Left, Gesture::Right, Gesture::Top, Gesture::Bottom};
            int best = 0;
            for (int i = 1; i < 4; ++i)
                if (distances[i] < distances[best])
                    best = i;
            m_gesture = edges[best];
        } else {
            break;
        }
        m_dragged = w;
        // Positions are kept in global coordinates, so moving the field during the drag does not
        // shift the reference point.
        m_pressGlobal = e->globalPosition().toPoint();
        m_pressGeometry = w->geometry();
        // The press is consumed, so the field neither takes focus nor moves its cursor when a
        // gesture starts.
        return true;
    }
    case QEvent::MouseMove: {
        // Moves of a field other than the one pressed, or moves with no gesture, pass through.
        if (m_gesture == Gesture::None || m_dragged != w)
            break;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint d = e->globalPosition().toPoint() - m_pressGlobal;
        // Each move recomputes from the press geometry, so rounding does not build up over many
        // move events.
        QRect g = m_pressGeometry;
        switch (m_gesture) {
        case Gesture::Move:
            g.translate(d);
            // A move stops at the panel's left and top edges but not at its right and bottom; the
            // release grows the panel instead.
            g.moveTopLeft(QPoint(std::max(0, g.left()), std::max(0, g.top())));
            break;
        case Gesture::Left:
            // The moved edge stops 8 from the other: setLeft(right - 8) leaves a width of 9
            // pixels, since QRect's right is left + width - 1.
            g.setLeft(std::min(g.left() + d.x(), g.right() - 8));
            break;
        case Gesture::Right:
            g.setRight(std::max(g.right() + d.x(), g.left() + 8));
            break;
        case Gesture::Top:
            g.setTop(std::min(g.top() + d.y(), g.bottom() - 8));
            break;
        case Gesture::Bottom:
            g.setBottom(std::max(g.bottom() + d.y(), g.top() + 8));
            break;
        case Gesture::None:
            break;
        }
        w->setGeometry(g);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_gesture == Gesture::None || m_dragged != w)
            break;
        m_gesture = Gesture::None;
        m_dragged = nullptr;
        // childrenRect covers every field, so the panel grows to fit a field dragged past its edge
        // and never shrinks here.
        m_panel->fitTo(w->geometry() | m_panel->childrenRect());
        return true;
    case QEvent::MouseButtonDblClick: {
        // Check boxes have no font to set, so their double-clicks pass through.
        if (isBox || !m_chooseFont)
            break;
        const std::optional<QFont> font = m_chooseFont(w->font(), this);
        if (font)
            w->setFont(*font);
        // Consumed even when the dialog is cancelled, so the double-click does not also select
        // text in the field.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
