/*
 * Builds and drives the designer's property form for the selected object or band. build creates
 * every row once; showSelection and reload choose which rows are visible for the object kind or
 * band and fill them from the document, while m_loading keeps that fill from writing back. Each
 * control's change signal, wired in connectEditors, writes one field of the current object or band
 * and emits edited. The object is tracked by name in m_object, so renaming goes through applyName,
 * which updates that name and emits renamed.
 */
#include "platform/report/designer_properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/dialogs.h"

using namespace report;

namespace {

// Every length field shares these settings: 0 to 2000 mm unless a minimum is given, two decimals,
// 0.5 steps, and keyboard tracking off, so valueChanged fires when typing is finished rather than
// on each keystroke.
QDoubleSpinBox* millimetres(QWidget* parent, const QString& name, double minimum = 0) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, 2000);
    spin->setDecimals(2);
    spin->setSingleStep(0.5);
    spin->setSuffix(QStringLiteral(" mm"));
    spin->setKeyboardTracking(false);
    return spin;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A row of several controls under one label.
QWidget* row(QWidget* parent, const QList<QWidget*>& widgets, bool stretch = true) {
    // The controls are reparented into one row widget, so hiding the form row hides them together;
    // the stretch keeps them packed to the left.
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : widgets) {
        child->setParent(w);
        layout->addWidget(child);
    }
    if (stretch)
        layout->addStretch();
    return w;
}

// Indexed by the alignment combos' item positions 0 to 2, so the combo items must stay in this
// order.
const Qt::Alignment kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
const Qt::Alignment kVertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};

} // namespace

// build must come before connectEditors, and showSelection last so the first fill runs with every
// connection in place but guarded by m_loading; it starts on the default band.
DesignerProperties::DesignerProperties(DesignEditor* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("designProperties"));
    build();
    connectEditors();
    showSelection({}, m_editor->defaultBand());
}

// Every possible row is added once here; showRows later only toggles them, so each field needs its
// own addRow for setRowVisible to find it.
void DesignerProperties::build() {
    auto* outer = new QVBoxLayout(this);
    m_form = new QFormLayout;
    outer->addLayout(m_form);
    outer->addStretch(1);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("heading"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_form->addRow(m_heading);
    m_none = new QLabel(QStringLiteral("请在页面上选择一个对象或带区。"), this);
    m_none->setWordWrap(true);
    m_form->addRow(m_none);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_form->addRow(QStringLiteral("名称"), m_name);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setTabChangesFocus(true);
    m_text->setFixedHeight(72);
    m_form->addRow(QStringLiteral("文本/表达式"), m_text);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("formatCombo"));
    m_format->setEditable(true);
    // The first, empty item means no display format.
    m_format->addItems({QString(), QStringLiteral("%2.0n"), QStringLiteral("%2.1n"), QStringLiteral("%2.2n"),
                        QStringLiteral("%2.3n"), QStringLiteral("%2.4n"), QStringLiteral("%2.2f")});
    m_format->setToolTip(
        QStringLiteral("数字的显示格式：%2.2n 两位小数带千分位，%2.2f 两位小数不带千分位，空为原样"));
    m_form->addRow(QStringLiteral("显示格式"), m_format);

    m_family = new QFontComboBox(this);
    m_family->setObjectName(QStringLiteral("fontCombo"));
    m_family->setWritingSystem(QFontDatabase::SimplifiedChinese);
    m_family->setMinimumContentsLength(10);
    m_family->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_form->addRow(QStringLiteral("字体"), m_family);
    m_size = new QDoubleSpinBox(this);
    m_size->setObjectName(QStringLiteral("fontSize"));
    m_size->setRange(1, 200);
    m_size->setDecimals(1);
    m_size->setSingleStep(0.5);
    m_size->setKeyboardTracking(false);
    m_form->addRow(QStringLiteral("字号"), m_size);

    m_bold = check(this, QStringLiteral("boldCheck"), QStringLiteral("粗体"));
    m_italic = check(this, QStringLiteral("italicCheck"), QStringLiteral("斜体"));
    m_underline = check(this, QStringLiteral("underlineCheck"), QStringLiteral("下划线"));
    m_styleRow = row(this, {m_bold, m_italic, m_underline});
    m_form->addRow(QStringLiteral("字形"), m_styleRow);
    // The label addRow made for the row gets the first control as buddy, so it points at a real
    // input rather than the container.
    qobject_cast<QLabel*>(m_form->labelForField(m_styleRow))->setBuddy(m_bold);

    m_alignH = new QComboBox(this);
    m_alignH->setObjectName(QStringLiteral("alignH"));
    m_alignH->addItems({QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")});
    m_alignH->setAccessibleName(QStringLiteral("水平对齐"));
    m_alignV = new QComboBox(this);
    m_alignV->setObjectName(QStringLiteral("alignV"));
    m_alignV->addItems({QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")});
    m_alignV->setAccessibleName(QStringLiteral("垂直对齐"));
    m_alignRow = row(this, {m_alignH, m_alignV});
    m_form->addRow(QStringLiteral("对齐"), m_alignRow);
    qobject_cast<QLabel*>(m_form->labelForField(m_alignRow))->setBuddy(m_alignH);

    m_wrap = check(this, QStringLiteral("wrapCheck"), QStringLiteral("自动换行"));
    // An empty label, since the check box carries its own caption.
    m_form->addRow(QString(), m_wrap);

    const QString sides[4] = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("右"),
                              QStringLiteral("下")};
    const QString sideNames[4] = {QStringLiteral("frameLeft"), QStringLiteral("frameTop"),
                                  QStringLiteral("frameRight"), QStringLiteral("frameBottom")};
    QList<QWidget*> frameWidgets;
    // Side order left, top, right, bottom must match the frame fields written in connectEditors
    // and read in reload.
    for (int i = 0; i < 4; ++i) {
        m_frameSides[i] = check(this, sideNames[i], sides[i]);
        m_frameSides[i]->setAccessibleName(sides[i] + QStringLiteral("边框"));
        frameWidgets.append(m_frameSides[i]);
    }
    m_frameRow = row(this, frameWidgets);
    m_form->addRow(QStringLiteral("边框"), m_frameRow);
    qobject_cast<QLabel*>(m_form->labelForField(m_frameRow))->setBuddy(m_frameSides[0]);
    m_frameWidth = millimetres(this, QStringLiteral("frameWidth"));
    // The general millimetre range is replaced by a narrower one for frame widths.
    m_frameWidth->setRange(0.05, 5);
    m_frameWidth->setSingleStep(0.1);
    m_form->addRow(QStringLiteral("边框线宽"), m_frameWidth);

    m_x = millimetres(this, QStringLiteral("xSpin"));
    m_y = millimetres(this, QStringLiteral("ySpin"));
    m_w = millimetres(this, QStringLiteral("wSpin"));
    m_h = millimetres(this, QStringLiteral("hSpin"));
    m_form->addRow(QStringLiteral("X"), m_x);
    m_form->addRow(QStringLiteral("Y"), m_y);
    m_form->addRow(QStringLiteral("宽"), m_w);
    m_form->addRow(QStringLiteral("高"), m_h);

    m_visible = check(this, QStringLiteral("visibleCheck"), QStringLiteral("可见"));
    m_printable = check(this, QStringLiteral("printableCheck"), QStringLiteral("可打印"));
    m_flagsRow = row(this, {m_visible, m_printable});
    m_form->addRow(QString(), m_flagsRow);

    m_loadPicture = new QPushButton(QStringLiteral("载入图片…"), this);
    m_loadPicture->setObjectName(QStringLiteral("loadPicture"));
    m_keepRatio = check(this, QStringLiteral("keepRatio"), QStringLiteral("保持比例"));
    m_pictureRow = row(this, {m_loadPicture, m_keepRatio});
    m_form->addRow(QStringLiteral("图片"), m_pictureRow);
    qobject_cast<QLabel*>(m_form->labelForField(m_pictureRow))->setBuddy(m_loadPicture);

    m_barcodeType = new QComboBox(this);
    m_barcodeType->setObjectName(QStringLiteral("barcodeType"));
    m_barcodeType->addItems(
        {QStringLiteral("Code128"), QStringLiteral("Code39"), QStringLiteral("EAN13"), QStringLiteral("QR")});
    m_form->addRow(QStringLiteral("类型"), m_barcodeType);
    m_barcodeText = check(this, QStringLiteral("barcodeShowText"), QStringLiteral("显示文字"));
    m_form->addRow(QString(), m_barcodeText);

    m_lineWidth = millimetres(this, QStringLiteral("lineWidth"));
    m_lineWidth->setRange(0.05, 10);
    m_lineWidth->setSingleStep(0.1);
    m_form->addRow(QStringLiteral("线宽"), m_lineWidth);

    // The minimum is the editor's minimum band height, which setBandHeight enforces as well.
    m_bandHeight = millimetres(this, QStringLiteral("bandHeight"), DesignEditor::kMinBandHeight);
    m_form->addRow(QStringLiteral("高度"), m_bandHeight);
    m_dataset = new QComboBox(this);
    m_dataset->setObjectName(QStringLiteral("bandDataset"));
    // Editable so that a dataset name not in the list can be typed.
    m_dataset->setEditable(true);
    m_form->addRow(QStringLiteral("数据集"), m_dataset);
}

void DesignerProperties::connectEditors() {
    // Applies a change to the shown object, unless the form is being filled from it.
    auto apply = [this](auto change) {
        // The slot takes and ignores whatever arguments the signal passes; it does nothing while
        // loading or when no object is shown, so band selections never reach object fields.
        return [this, change](auto&&...) {
            if (m_loading)
                return;
            if (ReportObject* o = current()) {
                change(*o);
                Q_EMIT edited();
            }
        };
    };
    // The name is applied only when editing ends, not per keystroke, because the object is looked
    // up by that name.
    connect(m_name, &QLineEdit::editingFinished, this, &DesignerProperties::applyName);
    connect(m_text, &QPlainTextEdit::textChanged, this,
            apply([this](ReportObject& o) { o.text = m_text->toPlainText(); }));
    connect(m_format, &QComboBox::currentTextChanged, this,
            apply([this](ReportObject& o) { o.displayFormat = m_format->currentText().trimmed(); }));
    connect(m_family, &QFontComboBox::currentFontChanged, this,
            apply([this](ReportObject& o) { o.style.family = m_family->currentFont().family(); }));
    connect(m_size, &QDoubleSpinBox::valueChanged, this,
            apply([this](ReportObject& o) { o.style.pointSize = m_size->value(); }));
    connect(m_bold, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.style.bold = m_bold->isChecked(); }));
    connect(m_italic, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.style.italic = m_italic->isChecked(); }));
    connect(m_underline, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.style.underline = m_underline->isChecked(); }));
    // One handler serves both combos and rebuilds the whole alignment from both; an index of -1
    // counts as the first item.
    auto alignment = apply([this](ReportObject& o) {
        o.alignment = kHorizontal[std::max(0, m_alignH->currentIndex())] |
                      kVertical[std::max(0, m_alignV->currentIndex())];
    });
    connect(m_alignH, &QComboBox::currentIndexChanged, this, alignment);
    connect(m_alignV, &QComboBox::currentIndexChanged, this, alignment);
    connect(m_wrap, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.wordWrap = m_wrap->isChecked(); }));
    // Any side or width change rewrites all four sides and the width together from the controls.
    auto frame = apply([this](ReportObject& o) {
        o.frame.left = m_frameSides[0]->isChecked();
        o.frame.top = m_frameSides[1]->isChecked();
        o.frame.right = m_frameSides[2]->isChecked();
        o.frame.bottom = m_frameSides[3]->isChecked();
        o.frame.widthMm = m_frameWidth->value();
    });
    for (QCheckBox* side : m_frameSides)
        connect(side, &QCheckBox::toggled, this, frame);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, frame);
    // Geometry goes through applyGeometry rather than apply, so the editor can correct the
    // rectangle and the form is reloaded.
    for (QDoubleSpinBox* spin : {m_x, m_y, m_w, m_h})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &DesignerProperties::applyGeometry);
    connect(m_visible, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.visible = m_visible->isChecked(); }));
    connect(m_printable, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.printable = m_printable->isChecked(); }));
    connect(m_loadPicture, &QPushButton::clicked, this, &DesignerProperties::loadPicture);
    connect(m_keepRatio, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.keepAspect = m_keepRatio->isChecked(); }));
    connect(m_barcodeType, &QComboBox::currentTextChanged, this,
            apply([this](ReportObject& o) { o.barcodeType = m_barcodeType->currentText(); }));
    connect(m_barcodeText, &QCheckBox::toggled, this,
            apply([this](ReportObject& o) { o.barcodeShowText = m_barcodeText->isChecked(); }));
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this,
            apply([this](ReportObject& o) { o.lineWidthMm = m_lineWidth->value(); }));

    // Acts only while a band is shown without an object; the height is applied unsnapped, so a
    // typed 12.3 stays 12.3, floored at the minimum band height.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (m_loading || !m_object.isEmpty())
            return;
        m_editor->setBandHeight(m_band, value, false);
        Q_EMIT edited();
    });
    connect(m_dataset, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // The band index is bounds-checked before the trimmed name is written straight into the
        // document.
        if (m_loading || !m_object.isEmpty() || m_band < 0 || m_band >= m_editor->document().bands.size())
            return;
        m_editor->document().bands[m_band].dataset = text.trimmed();
        Q_EMIT edited();
    });
}

void DesignerProperties::setDatasets(const QStringList& names) {
    // Kept sorted; reload refills the dataset combo from this list.
    m_datasets = names;
    m_datasets.sort();
    reload();
}

ReportObject* DesignerProperties::current() {
    // Looked up by name on each call, so it returns null once the object is gone.
    return m_object.isEmpty() ? nullptr : m_editor->object(m_object);
}

void DesignerProperties::showSelection(const QString& object, int band) {
    // An unknown object name falls back to the given band; a known object shows its own band and
    // the argument is ignored.
    m_object = m_editor->object(object) ? object : QString();
    m_band = m_object.isEmpty() ? band : m_editor->bandOf(m_object);
    reload();
}

void DesignerProperties::setRow(QWidget* field, bool visible) {
    // QFormLayout::setRowVisible hides the field together with its label.
    m_form->setRowVisible(field, visible);
}

void DesignerProperties::showRows() {
    const ReportObject* o = current();
    // hasBand needs no object and a valid index, so object rows and band rows never show at once.
    // A box shows name, geometry, flags and line width; a barcode shows the text row relabelled
    // plus type and show-text.
    const bool hasBand = !o && m_band >= 0 && m_band < m_editor->document().bands.size();
    const bool text = o && o->kind == ObjectKind::Text;
    const bool picture = o && o->kind == ObjectKind::Picture;
    const bool barcode = o && o->kind == ObjectKind::Barcode;
    const bool stroke = o && (o->kind == ObjectKind::Line || o->kind == ObjectKind::Box);

    setRow(m_none, !o && !hasBand);
    for (QWidget* w : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_x), static_cast<QWidget*>(m_y),
                       static_cast<QWidget*>(m_w), static_cast<QWidget*>(m_h), m_flagsRow})
        setRow(w, o != nullptr);
    setRow(m_text, text || barcode);
    if (auto* label = qobject_cast<QLabel*>(m_form->labelForField(m_text)))
        label->setText(barcode ? QStringLiteral("条码数据") : QStringLiteral("文本/表达式"));
    for (QWidget* w : {static_cast<QWidget*>(m_format), static_cast<QWidget*>(m_family),
                       static_cast<QWidget*>(m_size), m_styleRow, m_alignRow, static_cast<QWidget*>(m_wrap)})
        setRow(w, text);
    setRow(m_frameRow, text || picture);
    setRow(m_frameWidth, text || picture);
    setRow(m_pictureRow, picture);
    setRow(m_barcodeType, barcode);
    setRow(m_barcodeText, barcode);
    setRow(m_lineWidth, stroke);
    setRow(m_bandHeight, hasBand);
    // The dataset row appears only for master-data bands.
    setRow(m_dataset, hasBand && m_editor->document().bands[m_band].kind == BandKind::MasterData);
}

void DesignerProperties::reload() {
    // Drops a selection whose object has been removed, and re-derives the band, since the object
    // may have moved into another band.
    if (!m_object.isEmpty() && !m_editor->object(m_object))
        m_object.clear();
    if (!m_object.isEmpty())
        m_band = m_editor->bandOf(m_object);
    // The blocker silences this widget's own signals such as edited; the child controls still emit
    // when their values are set, and m_loading stops those slots from writing the values back.
    const QSignalBlocker blockForm(this);
    m_loading = true;
    showRows();
    const ReportObject* o = current();
    if (o) {
        m_heading->setText(objectKindName(o->kind) + QStringLiteral("：") + o->name);
        // A name being typed stays until its editing ends.
        if (m_name->text() != o->name && !(m_name->hasFocus() && m_name->isModified()))
            m_name->setText(o->name);
        // Text and format are set only when they differ, so a reload during typing leaves the edit
        // and its cursor in place.
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        if (m_format->currentText() != o->displayFormat)
            m_format->setCurrentText(o->displayFormat);
        m_family->setCurrentFont(QFont(o->style.family));
        m_size->setValue(o->style.pointSize);
        m_bold->setChecked(o->style.bold);
        m_italic->setChecked(o->style.italic);
        m_underline->setChecked(o->style.underline);
        const Qt::Alignment h = o->alignment & Qt::AlignHorizontal_Mask;
        // HCenter is tested before Right, and anything else, AlignLeft or no flag, gives index 0;
        // vertically, neither Top nor Bottom gives the middle.
        m_alignH->setCurrentIndex(h & Qt::AlignHCenter ? 1 : h & Qt::AlignRight ? 2 : 0);
        const Qt::Alignment v = o->alignment & Qt::AlignVertical_Mask;
        m_alignV->setCurrentIndex(v & Qt::AlignTop ? 0 : v & Qt::AlignBottom ? 2 : 1);
        m_wrap->setChecked(o->wordWrap);
        const bool sides[4] = {o->frame.left, o->frame.top, o->frame.right, o->frame.bottom};
        for (int i = 0; i < 4; ++i)
            m_frameSides[i]->setChecked(sides[i]);
        m_frameWidth->setValue(o->frame.widthMm);
        // The width and height minimums are set before the values, so a line's 0 is not raised by
        // a minimum left from an earlier object.
        const double minimum = o->kind == ObjectKind::Line ? 0 : DesignEditor::kMinObjectSize;
        m_w->setMinimum(minimum);
        m_h->setMinimum(minimum);
        m_x->setValue(o->rect.x());
        m_y->setValue(o->rect.y());
        m_w->setValue(o->rect.width());
        m_h->setValue(o->rect.height());
        m_visible->setChecked(o->visible);
        m_printable->setChecked(o->printable);
        m_keepRatio->setChecked(o->keepAspect);
        // A barcode type not in the list is added so the combo can show it; the item stays for
        // later objects.
        const int type = m_barcodeType->findText(o->barcodeType);
        if (type < 0)
            m_barcodeType->addItem(o->barcodeType);
        m_barcodeType->setCurrentText(o->barcodeType);
        m_barcodeText->setChecked(o->barcodeShowText);
        m_lineWidth->setValue(o->lineWidthMm);
    } else if (m_band >= 0 && m_band < m_editor->document().bands.size()) {
        const Band& band = m_editor->document().bands[m_band];
        QString heading = QStringLiteral("带区：") + bandKindName(band.kind);
        if (!band.name.isEmpty() && band.name != bandKindName(band.kind))
            heading += QStringLiteral("（%1）").arg(band.name);
        m_heading->setText(heading);
        m_bandHeight->setValue(band.heightMm);
        // The band's dataset is put first when missing from the known names, so it remains
        // selectable; the combo is refilled on each reload.
        QStringList names = m_datasets;
        if (!band.dataset.isEmpty() && !names.contains(band.dataset))
            names.prepend(band.dataset);
        m_dataset->clear();
        m_dataset->addItems(names);
        m_dataset->setCurrentText(band.dataset);
    } else {
        // Neither an object nor a valid band: only the heading and the hint row remain.
        m_heading->setText(QStringLiteral("属性"));
    }
    m_loading = false;
}

void DesignerProperties::commitPending() {
    // A spin box applying its value reloads the form, and renaming reselects the object: take the
    // typed name first and put it back after the numbers.
    const QString typedName = m_name->text();
    // interpretText makes each spin box take its typed text, which fires valueChanged and
    // applyGeometry; that reload can overwrite the name field.
    for (QDoubleSpinBox* spin : findChildren<QDoubleSpinBox*>())
        spin->interpretText();
    // The typed name is restored and applied last, after the geometry has been committed.
    m_name->setText(typedName);
    applyName();
}

void DesignerProperties::applyName() {
    // Skipped while loading; a name unchanged after trimming does nothing.
    if (m_loading || m_object.isEmpty())
        return;
    const QString wanted = m_name->text().trimmed();
    if (wanted == m_object)
        return;
    const QString why = m_editor->rename(m_object, wanted);
    if (!why.isEmpty()) {
        // Put the old name back first: the message takes the focus and ends the editing again.
        m_name->setText(m_object);
        Dialogs::warn(QStringLiteral("报表设计"), why, this);
        return;
    }
    // m_object must hold the new name before current() below, which looks the object up by name.
    m_object = wanted;
    m_name->setText(wanted);
    m_heading->setText(objectKindName(current()->kind) + QStringLiteral("：") + wanted);
    Q_EMIT renamed(wanted);
    Q_EMIT edited();
}

void DesignerProperties::applyGeometry() {
    // Sends the full rectangle from all four spin boxes, relative to the band and unsnapped,
    // whichever one changed.
    if (m_loading || m_object.isEmpty())
        return;
    m_editor->setRect(m_object, QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value()), false);
    reload(); // the editor may have corrected the rectangle
    Q_EMIT edited();
}

void DesignerProperties::loadPicture() {
    // Needs an object shown; a cancelled dialog gives an empty path and changes nothing.
    if (!current())
        return;
    const QString path = Dialogs::openFile(QStringLiteral("载入图片"),
                                           QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"), this);
    if (path.isEmpty())
        return;
    // The decoded image is stored in the object, not the path; a file that cannot be decoded gives
    // a null image and a warning.
    const QImage image(path);
    if (image.isNull()) {
        Dialogs::warn(QStringLiteral("报表设计"), QStringLiteral("无法读取图片：%1").arg(path), this);
        return;
    }
    current()->picture = image;
    Q_EMIT edited();
}
