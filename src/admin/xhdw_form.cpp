/*
 * Builds and runs the settings dialog over the shared settings record. Each edit box, check box,
 * radio group, spin box and the remark is tied to one column of the record. Its change signal
 * writes into the record in memory unless fill() is loading values. prepare() fills the widgets
 * and reloads the dictionary editor before the window is shown. confirm() writes the record,
 * applies the panels and the background through the frame callbacks, then settles dictionary
 * edits. reject() asks about unsaved columns and reverts them if refused. One grid lists the
 * dictionary categories and a second grid shows the chosen category's entries, which are edited
 * through DictionaryEditor.
 */
#include "admin/xhdw_form.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "admin/consistency.h"
#include "admin/dictionary_editor.h"
#include "data/app_context.h"
#include "data/db.h"
#include "data/schema.h"
#include "delivery/numbering.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"
#include "platform/window_host.h"

namespace {

const QString kCaption = QStringLiteral("信息");
// These strings are the keys of settings-record columns. kRule and kFormula hold radio-button ids,
// and kLogo holds the picture bytes.
const QString kLogo = QStringLiteral("公司图标");
const QString kBackground = QStringLiteral("更换背景");
const QString kBackupPath = QStringLiteral("备份路径");
const QString kManual = QStringLiteral("是否生成单号");
const QString kRule = QStringLiteral("月天格式");
const QString kPrefix = QStringLiteral("自定格式");
const QString kFormula = QStringLiteral("金额公式");
const QString kDecimals = QStringLiteral("小数位数");
const QString kRemark = QStringLiteral("送货单备注");
const QString kPictureFilter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)");
// 16 × 1024 × 1024 = 16,777,216 bytes; a larger file is refused before any of it is read.
constexpr qint64 kMaxPictureBytes = 16LL * 1024 * 1024;

// A picture file the logo takes: PNG, JPEG or BMP that can be read; empty otherwise.
QByteArray readPicture(const QString& path) {
    QFile file(path);
    // An oversize file or one that cannot be opened gives an empty result, which callers treat as
    // "not a picture".
    if (file.size() > kMaxPictureBytes || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // QImageReader detects the format from the content rather than the extension, so a renamed
    // file of another type is refused.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "bmp")
        return {};
    // A file with a recognised header but undecodable data is still refused here.
    if (QImage::fromData(bytes).isNull())
        return {};
    return bytes;
}

// Turning autoDefault off keeps Enter in a text box from pressing a button the dialog would
// otherwise make default.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

XhdwForm::XhdwForm(AppContext& ctx, WindowHost& host, SettingsFrame frame, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_host(host), m_frame(std::move(frame)) {
    setObjectName(QStringLiteral("xhdwform"));
    setWindowTitle(QStringLiteral("系统设置"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The dictionary editor must exist before buildDictionaries runs; text it refuses is shown as
    // a warning.
    m_dictionaries = new DictionaryEditor(ctx.db, this);
    connect(m_dictionaries, &DictionaryEditor::textRefused, this,
            [this](const QString& message) { Dialogs::warn(kCaption, message, this); });

    // Three columns side by side with stretch 4:5:4. Company and numbering go on the left,
    // function settings in the middle, and the dictionaries with the OK button on the right.
    auto* left = new QVBoxLayout;
    left->addWidget(buildCompany());
    left->addWidget(buildNumbering());
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(buildDictionaries(), 1);
    auto* ok = button(QStringLiteral("okButton"), QStringLiteral("确定&T"), this);
    ok->setMinimumWidth(120);
    connect(ok, &QPushButton::clicked, this, &XhdwForm::confirm);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(ok);
    right->addLayout(okRow);

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->addLayout(left, 4);
    top->addWidget(buildFunctions(), 5);
    top->addLayout(right, 4);
}

// Registers an edit box for a column. Its length is capped at the 销货单位 column length when that is
// positive. The box is tracked in m_texts and m_columns, and each change is written into the
// record in memory.
QLineEdit* XhdwForm::textBox(const QString& column) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(column);
    if (const int length = schema::textColumnLength(QStringLiteral("销货单位"), column); length > 0)
        edit->setMaxLength(length);
    m_texts.insert(column, edit);
    m_columns << column;
    connect(edit, &QLineEdit::textChanged, this, [this, column](const QString& text) {
        // The m_filling guard keeps fill() from writing the values it loads straight back into the
        // record.
        if (!m_filling)
            m_ctx.settings.setValue(column, text);
    });
    return edit;
}

// Same pattern as textBox: the box is registered under its column and each toggle is stored as a
// flag.
QCheckBox* XhdwForm::checkBox(const QString& column, const QString& caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(column);
    m_checks.insert(column, box);
    m_columns << column;
    connect(box, &QCheckBox::toggled, this, [this, column](bool on) {
        if (!m_filling)
            m_ctx.settings.setValue(column, on);
    });
    return box;
}

QWidget* XhdwForm::buildCompany() {
    auto* group = new QGroupBox(QStringLiteral("公司资料设置"), this);
    group->setObjectName(QStringLiteral("gsGroup"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(4);
    // Each pair is (label, column). The column serves both as the widget's object name and as the
    // record key.
    const std::pair<const char*, const char*> boxes[] = {
        {"中文名称：", "中文名称"}, {"地址：", "公司地址"}, {"电话：", "公司电话"},
        {"传真：", "公司传真"},     {"网址：", "公司网址"}, {"邮箱：", "公司邮箱"},
        {"手机：", "手机"},         {"联系人：", "联系人"}, {"QQ：", "qq"},
    };
    int row = 0;
    for (const auto& [caption, column] : boxes) {
        QLineEdit* edit = textBox(QString::fromUtf8(column));
        auto* label = new QLabel(QString::fromUtf8(caption), group);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        // The box spans columns 1 to 3 so it lines up with the logo and its buttons below.
        grid->addWidget(edit, row, 1, 1, 3);
        ++row;
    }
    grid->addWidget(new QLabel(QStringLiteral("标志："), group), row, 0, Qt::AlignRight | Qt::AlignTop);
    m_logo = new QLabel(group);
    m_logo->setObjectName(QStringLiteral("bzImage"));
    m_logo->setFrameShape(QFrame::StyledPanel);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setFixedSize(150, 80);
    m_logo->setAccessibleName(QStringLiteral("标志"));
    // The logo spans three rows, beside the add and remove buttons and the print check box.
    grid->addWidget(m_logo, row, 1, 3, 1);
    auto* add = button(QStringLiteral("jrbz"), QStringLiteral("加入标志"), group);
    auto* remove = button(QStringLiteral("scbz"), QStringLiteral("删除标志"), group);
    connect(add, &QPushButton::clicked, this, &XhdwForm::addLogo);
    connect(remove, &QPushButton::clicked, this, &XhdwForm::removeLogo);
    grid->addWidget(add, row, 2);
    grid->addWidget(remove, row + 1, 2);
    grid->addWidget(checkBox(QStringLiteral("是否打印标志"), QStringLiteral("打印标志")), row + 2, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

QWidget* XhdwForm::buildNumbering() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);

    m_ruleGroup = new QGroupBox(QStringLiteral("送货单号生成规则 "), box);
    m_ruleGroup->setObjectName(kRule);
    auto* ruleGrid = new QGridLayout(m_ruleGroup);
    m_rule = new QButtonGroup(this);
    // Button ids 0 to 3 are the values stored under kRule; fill() maps the stored value back
    // through NumberingRuleFrom.
    const char* rules[] = {"每月从1开始", "每天从1开始", "自定前缀", "分月累加"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(rules[i]), m_ruleGroup);
        radio->setObjectName(QStringLiteral("rule%1").arg(i));
        m_rule->addButton(radio, i);
        ruleGrid->addWidget(radio, i / 2, (i % 2) * 2); // the prefix box stands beside 自定前缀
    }
    QLineEdit* prefix = textBox(kPrefix);
    prefix->setMaximumWidth(110);
    // The radios land as: i=0 at (0,0), i=1 at (0,2), i=2 at (1,0), i=3 at (1,2). Cell (1,1)
    // therefore sits just to the right of id 2.
    ruleGrid->addWidget(prefix, 1, 1);
    ruleGrid->setColumnStretch(3, 1);
    // The clicked id, 0 to 3, is stored as the rule.
    connect(m_rule, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_filling)
            m_ctx.settings.setValue(kRule, id);
    });
    // Button groups are not kept in m_texts or m_checks, so their columns are added to m_columns
    // by hand. This lets hasUnsavedSettings and revert cover them.
    m_columns << kRule;
    layout->addWidget(m_ruleGroup);

    QCheckBox* manual = checkBox(kManual, QStringLiteral("手工输入送货单号 (下次登录生效)"));
    // Qt calls slots in connection order, so checkBox's handler updates the record first. The rule
    // group greys out at once, even though the numbering itself changes only at the next start.
    connect(manual, &QCheckBox::toggled, this, &XhdwForm::applyManualNumbering);
    layout->addWidget(manual);

    auto* formulaGroup = new QGroupBox(QStringLiteral("金额计算公式"), box);
    formulaGroup->setObjectName(kFormula);
    auto* formulaLayout = new QVBoxLayout(formulaGroup);
    m_formula = new QButtonGroup(this);
    // Ids 0 and 1 are stored under kFormula; fill() shows any value other than 1 as id 0.
    const char* formulas[] = {"数量 X 单价  =  金额", "长(毫米)X宽(毫米) X 数量 X 单价 =金额"};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(formulas[i]), formulaGroup);
        radio->setObjectName(QStringLiteral("formula%1").arg(i));
        m_formula->addButton(radio, i);
        formulaLayout->addWidget(radio);
    }
    formulaLayout->addWidget(new QLabel(QStringLiteral("说明: 面积自动换算成平方米"), formulaGroup));
    connect(m_formula, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_filling)
            m_ctx.settings.setValue(kFormula, id);
    });
    m_columns << kFormula;
    layout->addWidget(formulaGroup);
    return box;
}

QWidget* XhdwForm::buildFunctions() {
    auto* group = new QGroupBox(QStringLiteral("功能设置"), this);
    group->setObjectName(QStringLiteral("gnGroup"));
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(4);

    auto* checks = new QGridLayout;
    checks->setVerticalSpacing(2);
    // Here the pairs are (column, caption), the reverse of buildCompany. They are laid out two per
    // row, so the fifth flag (i=4) goes to row 2, column 0.
    const std::pair<const char*, const char*> flags[] = {
        {"是否删除", "是否自动清除客户送货产品清单"},
        {"打印用户名", "登录用户名为开单人"},
        {"不显示单价", "开单员不显示产品进价"},
        {"显示列表", "不显示客户列表"},
        {"是否显示客户", "不显示客户详细资料"},
        {"是否追加", "自动追加送货新产品到产品资料"},
        {"是否追加进货商品", "自动追加进货新产品到产品资料"},
        {"有数量", "只打印有数量"},
    };
    int i = 0;
    for (const auto& [column, caption] : flags) {
        checks->addWidget(checkBox(QString::fromUtf8(column), QString::fromUtf8(caption)), i / 2, i % 2);
        ++i;
    }
    layout->addLayout(checks);

    auto* decimals = new QHBoxLayout;
    decimals->addWidget(new QLabel(QStringLiteral("送货单单价显示"), group));
    m_decimals = new QSpinBox(group);
    m_decimals->setObjectName(kDecimals);
    // A stored value outside 0 to 6 is clamped by the spin box when fill() sets it.
    m_decimals->setRange(0, 6);
    connect(m_decimals, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_filling)
            m_ctx.settings.setValue(kDecimals, v);
    });
    m_columns << kDecimals;
    decimals->addWidget(m_decimals);
    decimals->addWidget(new QLabel(QStringLiteral("位小数"), group));
    decimals->addSpacing(12);
    decimals->addWidget(new QLabel(QStringLiteral("开单人"), group));
    decimals->addWidget(textBox(QStringLiteral("开单人")), 1);
    decimals->addWidget(new QLabel(QStringLiteral("送货人"), group));
    decimals->addWidget(textBox(QStringLiteral("送货人")), 1);
    layout->addLayout(decimals);

    layout->addWidget(new QLabel(QStringLiteral("送货单备注"), group));
    m_remark = new QPlainTextEdit(group);
    m_remark->setObjectName(kRemark);
    m_remark->setMaximumHeight(60);
    // This signal carries no text, so the whole remark is read again on every change.
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_ctx.settings.setValue(kRemark, m_remark->toPlainText());
    });
    m_columns << kRemark;
    layout->addWidget(m_remark);

    auto* counter = new QHBoxLayout;
    counter->addWidget(new QLabel(QStringLiteral("修改送货单号(最大单号后4位)"), group));
    // The counter box is not a settings column: prepare() clears it and only correctCounter reads
    // it.
    m_eno = new QLineEdit(group);
    m_eno->setObjectName(QStringLiteral("eno"));
    m_eno->setMaximumWidth(110);
    counter->addWidget(m_eno);
    auto* change = button(QStringLiteral("xgButton"), QStringLiteral("修改"), group);
    connect(change, &QPushButton::clicked, this, &XhdwForm::correctCounter);
    counter->addWidget(change);
    counter->addStretch(1);
    layout->addLayout(counter);
    auto* note = new QLabel(
        QStringLiteral("(说明：如因电脑日期不对引起单号重复，\n      可以在此进行修改，具体可咨询客服。)"),
        group);
    layout->addWidget(note);

    layout->addWidget(new QLabel(QStringLiteral("自动双备份："), group));
    layout->addWidget(
        new QLabel(QStringLiteral("1> 自动默认数据备份路径: (\\\\软件安装根目录\\数据备份)"), group));
    auto* backup = new QHBoxLayout;
    backup->addWidget(new QLabel(QStringLiteral("2> 设置自动双备份路径:"), group));
    backup->addWidget(textBox(kBackupPath), 1);
    auto* folder = button(QStringLiteral("bkpathButton"), QStringLiteral("..."), group);
    folder->setToolTip(QStringLiteral("选择文件夹"));
    folder->setMaximumWidth(40);
    connect(folder, &QPushButton::clicked, this, &XhdwForm::chooseBackupFolder);
    backup->addWidget(folder);
    layout->addLayout(backup);

    auto* background = new QHBoxLayout;
    background->addWidget(new QLabel(QStringLiteral("更换背景"), group));
    background->addWidget(textBox(kBackground), 1);
    auto* picture = button(QStringLiteral("bjButton"), QStringLiteral("..."), group);
    picture->setToolTip(QStringLiteral("选择图片"));
    picture->setMaximumWidth(40);
    connect(picture, &QPushButton::clicked, this, &XhdwForm::chooseBackground);
    background->addWidget(picture);
    layout->addLayout(background);

    auto* actions = new QHBoxLayout;
    m_backupRestore = button(QStringLiteral("bkhfButton"), QStringLiteral("备份/恢复"), group);
    m_initialise = button(QStringLiteral("cshButton"), QStringLiteral("系统初始化"), group);
    // Both buttons stay disabled until their action is set.
    m_backupRestore->setEnabled(false);
    m_initialise->setEnabled(false);
    connect(m_backupRestore, &QPushButton::clicked, this, [this] {
        // A restore replaces the dictionaries too: entries typed here are settled first, and
        // everything is read again afterwards.
        if (!m_backupRestoreAction || !settleDictionary())
            return;
        m_backupRestoreAction();
        prepare();
    });
    connect(m_initialise, &QPushButton::clicked, this, [this] {
        if (!m_initialiseAction)
            return;
        m_initialiseAction();
        // Afterwards the boxes are filled again from the record.
        fill();
    });
    m_check = button(QStringLiteral("sjjcButton"), QStringLiteral("数据检查"), group);
    connect(m_check, &QPushButton::clicked, this, &XhdwForm::checkData);
    actions->addWidget(m_backupRestore);
    actions->addWidget(m_check);
    actions->addStretch(1);
    actions->addWidget(m_initialise);
    layout->addLayout(actions);
    layout->addStretch(1);
    return group;
}

QWidget* XhdwForm::buildDictionaries() {
    auto* group = new QGroupBox(QStringLiteral("选择资料设置"), this);
    group->setObjectName(QStringLiteral("zlGroup"));
    auto* layout = new QVBoxLayout(group);

    auto* grids = new QHBoxLayout;
    // A one-column item model that prepare() rebuilds supplies the category names.
    m_categories = new DataGrid(QStringLiteral("DBGridEh2"), group);
    m_categoryModel = new QStandardItemModel(0, 1, this);
    m_categoryModel->setHorizontalHeaderLabels({QStringLiteral("资料类别")});
    m_categories->setColumns({{.field = QStringLiteral("资料类别"),
                               .title = QStringLiteral("项目"),
                               .width = 120,
                               .readOnly = true}});
    m_categories->setSourceModel(m_categoryModel);
    m_categories->setReadOnly(true);
    m_categories->setSortingEnabled(false);
    m_categories->setRowSelect(true);
    // Moving to another category row swaps the entry grid's model through showCategory.
    connect(m_categories, &DataGrid::currentRowChanged, this, &XhdwForm::showCategory);
    grids->addWidget(m_categories, 2);

    m_entries = new DataGrid(QStringLiteral("DBGridEh3"), group);
    m_entries->setColumns({{.field = QStringLiteral("名称"), .title = QStringLiteral("名称"), .width = 200}});
    m_entries->setSortingEnabled(false);
    QTableView* view = m_entries->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("zlPopup"));
    connect(menu->addAction(QStringLiteral("增加")), &QAction::triggered, this, &XhdwForm::addEntry);
    connect(menu->addAction(QStringLiteral("修改")), &QAction::triggered, this, &XhdwForm::editEntry);
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, &XhdwForm::deleteEntry);
    connect(view, &QWidget::customContextMenuRequested, this,
            [menu, view](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
    grids->addWidget(m_entries, 3);
    layout->addLayout(grids, 1);

    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, const char*> names[] = {
        {"BitBtn8", "增加选择项&A"}, {"BitBtn9", "修改&E"}, {"BitBtn11", "保存&S"}, {"BitBtn10", "删除&D"}};
    for (const auto& [name, caption] : names) {
        QPushButton* b = button(QString::fromUtf8(name), QString::fromUtf8(caption), group);
        buttons->addWidget(b);
        // Buttons are wired by object name. Any unmatched name falls through to delete, which in
        // this table is only BitBtn10.
        if (qstrcmp(name, "BitBtn8") == 0)
            connect(b, &QPushButton::clicked, this, &XhdwForm::addEntry);
        else if (qstrcmp(name, "BitBtn9") == 0)
            connect(b, &QPushButton::clicked, this, &XhdwForm::editEntry);
        else if (qstrcmp(name, "BitBtn11") == 0)
            connect(b, &QPushButton::clicked, this, &XhdwForm::saveDictionary);
        else
            connect(b, &QPushButton::clicked, this, &XhdwForm::deleteEntry);
    }
    layout->addLayout(buttons);
    return group;
}

void XhdwForm::setBackupRestoreAction(std::function<void()> action) {
    m_backupRestoreAction = std::move(action);
    // The button is enabled exactly when the action is non-empty, so passing an empty function
    // disables it again.
    m_backupRestore->setEnabled(bool(m_backupRestoreAction));
}

void XhdwForm::setInitialiseAction(std::function<void()> action) {
    m_initialiseAction = std::move(action);
    m_initialise->setEnabled(bool(m_initialiseAction));
}

void XhdwForm::prepare() {
    fill();
    m_eno->clear();
    try {
        // If the reload fails, the error is shown, but the category list is still rebuilt from
        // whatever the editor holds.
        m_dictionaries->reload();
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    // Resetting m_shownCategory and detaching the entry model first has two effects.
    // showCategory(0) below cannot return early, and the grid never keeps showing the previous
    // list.
    m_shownCategory = -1;
    m_entries->setSourceModel(nullptr);
    m_categoryModel->removeRows(0, m_categoryModel->rowCount());
    for (const DictionaryCategory& c : m_dictionaries->categories()) {
        auto* item = new QStandardItem(c.name);
        item->setEditable(false);
        m_categoryModel->appendRow(item);
    }
    // The first category is selected and shown. With no categories, the entry grid stays empty.
    if (m_categoryModel->rowCount() > 0) {
        m_categories->setCurrentSourceRow(0);
        showCategory(0);
    }
}

void XhdwForm::openWindow() {
    prepare();
    setWindowState(windowState() | Qt::WindowMaximized);
    Dialogs::showModal(this);
}

void XhdwForm::fill() {
    // Every registered widget is loaded with m_filling set, so no change handler writes back.
    // showLogo and applyManualNumbering run after the flag is cleared.
    m_filling = true;
    const SettingsRecord& s = m_ctx.settings;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        it.value()->setText(s.text(it.key()));
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        it.value()->setChecked(s.flag(it.key()));
    const int rule = static_cast<int>(NumberingRuleFrom(s.value(kRule)));
    if (QAbstractButton* b = m_rule->button(rule)) {
        b->setChecked(true);
    } else {
        // When the stored rule has no matching button, all four radios must be cleared. An
        // exclusive group will not uncheck its checked button, so exclusivity is dropped for the
        // loop.
        m_rule->setExclusive(false);
        for (QAbstractButton* other : m_rule->buttons())
            other->setChecked(false);
        m_rule->setExclusive(true);
    }
    // Any value other than 1 selects id 0; for example, a stored 2 shows 数量 X 单价.
    if (QAbstractButton* b = m_formula->button(s.num(kFormula) == 1 ? 1 : 0))
        b->setChecked(true);
    m_decimals->setValue(static_cast<int>(s.num(kDecimals)));
    m_remark->setPlainText(s.text(kRemark));
    m_filling = false;
    showLogo();
    applyManualNumbering();
}

void XhdwForm::showLogo() {
    // A picture is scaled to fit within the 150×80 label minus 4 pixels, that is 146×76, keeping
    // its aspect ratio. A 600×200 logo comes out at about 146×49.
    const QByteArray bytes = m_ctx.settings.value(kLogo).toByteArray();
    QImage image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    // An empty value, or one that does not decode, shows the text 无标志 instead.
    if (image.isNull()) {
        m_logo->setPixmap({});
        m_logo->setText(QStringLiteral("无标志"));
        return;
    }
    m_logo->setPixmap(QPixmap::fromImage(
        image.scaled(m_logo->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void XhdwForm::applyManualNumbering() {
    // The numbering of the entry page follows at the next start; here the rule and the prefix
    // are of no use while numbers are typed by hand.
    const bool manual = m_checks.value(kManual)->isChecked();
    m_ruleGroup->setEnabled(!manual);
    m_texts.value(kPrefix)->setEnabled(!manual);
}

bool XhdwForm::hasUnsavedSettings() const {
    // Checks each registered column for changes and stops at the first one found.
    for (const QString& column : m_columns)
        if (m_ctx.settings.isDirty(column))
            return true;
    return false;
}

void XhdwForm::addLogo() {
    const QString path = Dialogs::openFile(QStringLiteral("加入标志"), kPictureFilter, this);
    if (path.isEmpty())
        return;
    const QByteArray bytes = readPicture(path);
    if (bytes.isEmpty()) {
        Dialogs::warn(kCaption, QStringLiteral("无法读取这个图片文件！请选择PNG、JPEG或BMP图片。"), this);
        return;
    }
    // The file's raw bytes are stored, not a re-encoded image, so the logo keeps its own format.
    m_ctx.settings.setValue(kLogo, bytes);
    showLogo();
}

void XhdwForm::removeLogo() {
    // The stored value is a null variant of byte-array type, which showLogo reads as empty.
    m_ctx.settings.setValue(kLogo, QVariant(QMetaType(QMetaType::QByteArray)));
    showLogo();
}

void XhdwForm::chooseBackground() {
    const QString path = Dialogs::openFile(QStringLiteral("更换背景"), kPictureFilter, this);
    if (path.isEmpty())
        return;
    // Setting the text goes through textBox's change handler, so the path reaches the record just
    // like typed text.
    m_texts.value(kBackground)->setText(QDir::toNativeSeparators(path));
}

void XhdwForm::chooseBackupFolder() {
    // The folder dialog opens at the path currently in the box.
    const QString folder =
        Dialogs::chooseFolder(QStringLiteral("设置自动双备份路径"), m_texts.value(kBackupPath)->text(), this);
    if (folder.isEmpty())
        return;
    m_texts.value(kBackupPath)->setText(QDir::toNativeSeparators(folder));
}

void XhdwForm::correctCounter() {
    SetCounterResult r;
    try {
        // The numbering settings come from the record in memory, so they include changes not yet
        // written.
        r = SetCounter(m_ctx.db, m_eno->text(), NumberingSettings::fromRecord(m_ctx.settings));
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return;
    }
    if (!r.ok) {
        Dialogs::warn(kCaption, r.message, this);
        return;
    }
    // On success the entry page p2 is brought forward and asked to show the next number, and then
    // the result message appears.
    m_host.showPage(QStringLiteral("p2"));
    if (m_frame.showNextNumber)
        m_frame.showNextNumber();
    Dialogs::info(kCaption, r.message, this);
}

void XhdwForm::checkData() {
    ConsistencyReport report;
    // The wait cursor is restored on both the error path and the normal path before any dialog
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        report = CheckConsistency(m_ctx.db);
    } catch (const DbError& e) {
        QApplication::restoreOverrideCursor();
        Dialogs::error(kCaption, QStringLiteral("数据检查没有完成：\n") + e.message(), this);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (report.ok()) {
        Dialogs::info(QStringLiteral("数据检查"), QStringLiteral("未发现问题。"), this);
        return;
    }
    // Problems go into a read-only, unwrapped text box, one line per entry of report.lines().
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("sjjcForm"));
    dialog.setWindowTitle(QStringLiteral("数据检查"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("发现 %1 项问题（检查没有修改任何资料）：").arg(report.problems.size()), &dialog));
    auto* list = new QPlainTextEdit(&dialog);
    list->setObjectName(QStringLiteral("problemList"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setPlainText(report.lines().join(QLatin1Char('\n')));
    layout->addWidget(list, 1);
    auto* close = button(QStringLiteral("closeButton"), QStringLiteral("关闭"), &dialog);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    dialog.resize(720, 420);
    Dialogs::showModal(&dialog);
}

bool XhdwForm::writeSettings() {
    try {
        // The whole record is written in one save. On failure the database message is shown and
        // the caller keeps the window open.
        m_ctx.settings.save(m_ctx.db);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return false;
    }
    return true;
}

void XhdwForm::confirm() {
    // An open cell editor is committed first so that its text counts as a dictionary change when
    // settling.
    m_entries->commitOpenEditor();
    if (!writeSettings())
        return;
    if (m_frame.applyPanels)
        m_frame.applyPanels();
    // Loading the background is tried only when the path is not blank and the callback exists. A
    // failed load warns, but the window still goes on to close.
    if (!m_ctx.settings.text(kBackground).trimmed().isEmpty() && m_frame.applyBackground &&
        !m_frame.applyBackground())
        Dialogs::warn(
            kCaption,
            QStringLiteral("背景图片“%1”无法打开，仍使用原来的图片。").arg(m_ctx.settings.text(kBackground)),
            this);
    // The settings are already written at this point; only a failed dictionary save keeps the
    // window open.
    if (!settleDictionary())
        return;
    accept();
}

void XhdwForm::reject() {
    // A half-typed entry is committed so that settleDictionary sees it.
    m_entries->commitOpenEditor();
    if (hasUnsavedSettings()) {
        // Yes writes everything, and a failed write keeps the window open. No reverts only this
        // window's columns.
        if (Dialogs::ask(kCaption, QStringLiteral("您修改了这笔记录,要保存吗?"), this)) {
            if (!writeSettings())
                return;
        } else {
            m_ctx.settings.revert(m_columns);
        }
    }
    if (!settleDictionary())
        return;
    QDialog::reject();
}

bool XhdwForm::settleDictionary() {
    // Returns true unless the user chose to save and the save failed. Declining drops the edits by
    // reloading, with the entry grid detached first.
    if (!m_dictionaries->isDirty())
        return true;
    if (Dialogs::ask(kCaption, QStringLiteral("选择资料已修改但未保存,要保存吗?"), this))
        return saveDictionary();
    m_shownCategory = -1;
    m_entries->setSourceModel(nullptr);
    try {
        m_dictionaries->reload();
    } catch (const DbError&) {
        // The lists are read again when the window is next shown.
    }
    return true;
}

// ---------------------------------------------------------------- dictionaries

int XhdwForm::currentCategory() const {
    return m_categories->currentSourceRow();
}

void XhdwForm::showCategory(int category) {
    // Selecting the category already shown does nothing.
    if (category == m_shownCategory)
        return;
    // Committing before the switch puts a half-typed name into the old category's list.
    m_entries->commitOpenEditor();
    DictionaryEntryList* list = nullptr;
    try {
        list = m_dictionaries->entriesOf(category);
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
    }
    // If entriesOf throws, the grid is left empty and the shown category stays -1, so the next
    // call tries again.
    m_shownCategory = list ? category : -1;
    m_entries->setSourceModel(list);
}

void XhdwForm::addEntry() {
    const int category = currentCategory();
    if (category < 0)
        return;
    // The grid must show the list the new row goes into. A negative row means nothing was added;
    // otherwise the new row's 名称 cell opens for typing.
    showCategory(category);
    m_entries->commitOpenEditor();
    const int row = m_dictionaries->addEntry(category);
    if (row < 0)
        return;
    m_entries->editCell(row, QStringLiteral("名称"));
}

void XhdwForm::editEntry() {
    if (m_entries->currentSourceRow() < 0)
        return;
    m_entries->editCell(m_entries->currentSourceRow(), QStringLiteral("名称"));
}

void XhdwForm::deleteEntry() {
    const int row = m_entries->currentSourceRow();
    // The entry row belongs to the list on screen, so m_shownCategory is used rather than the
    // selected category row.
    if (m_shownCategory < 0 || row < 0)
        return;
    m_entries->commitOpenEditor();
    m_dictionaries->deleteEntry(m_shownCategory, row);
}

bool XhdwForm::saveDictionary() {
    // Commits the open editor, then writes. On failure it returns false after showing the error,
    // and confirm, reject and the restore button all take that as "stay open".
    m_entries->commitOpenEditor();
    try {
        m_dictionaries->save();
    } catch (const DbError& e) {
        Dialogs::error(kCaption, QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return false;
    }
    return true;
}
