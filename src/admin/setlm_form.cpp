/*
 * Builds the modal interface-settings dialog: a new-name edit for each of twelve customer-detail
 * labels and, for each of twenty-four goods columns, a show check box beside a new-name edit.
 * Every box is registered in m_edits or m_checks under its settings column name, and those two
 * hashes are the only link between the widgets and the settings row. load copies the row into the
 * boxes and confirm writes all of them back in one SaveSettings call. It then runs the apply
 * callback and closes, or stays open when the database refuses the write.
 */
#include "admin/setlm_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/interface_settings.h"
#include "data/db.h"
#include "platform/dialogs.h"

namespace {

// The caption tables hold narrow UTF-8 literals, so each entry goes through here before it becomes
// a widget text or a hash key.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Parented to the group box, which owns it; used for the "新名称" heading over each edit column in
// row 0.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color:#1d3f72; font-weight:bold;"));
    return l;
}

} // namespace

SetlmForm::SetlmForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("setlm_Form"));
    setWindowTitle(QStringLiteral("设置修改软件界面"));
    setModal(true);

    auto* hint = new QLabel(QStringLiteral("(恢复原来名称，将设置的新名称清空即可)"), this);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setStyleSheet(QStringLiteral("color:#b00000;"));

    // The customer details: caption and the setlm column of its new name, in three columns.
    static const char* const labels[][2] = {
        {"客户编号", "客户编号"}, {"发货方式", "发货方式"}, {"送货车牌", "送货车牌"},
        {"付款方式", "收款方式"}, {"送货地址", "送货地址"}, {"联系电话", "联系电话"},
        {"手机", "手机"},         {"联系人", "联系人"},     {"开票方式", "开单人员"},
        {"业务员", "业务员"},     {"其它", "其它"},         {"备注", "客户备注"},
    };
    auto* customers = new QGroupBox(QStringLiteral("客户资料栏目："), this);
    customers->setObjectName(QStringLiteral("GroupBox1"));
    auto* cg = new QGridLayout(customers);
    cg->setHorizontalSpacing(8);
    for (int c = 0; c < 3; ++c)
        cg->addWidget(heading(QStringLiteral("新名称"), customers), 0, c * 2 + 1);
    // Labels fill the grid column by column, four per column below the heading row: i = 5 goes to
    // row 1 + 5 % 4 = 2, with its caption in grid column (5 / 4) * 2 = 2 and its edit in column 3.
    for (int i = 0; i < 12; ++i) {
        const QString column = u(labels[i][1]);
        auto* edit = new QLineEdit(customers);
        edit->setObjectName(column);
        edit->setMaxLength(50);
        auto* label = new QLabel(u(labels[i][0]), customers);
        label->setBuddy(edit);
        edit->setAccessibleName(u(labels[i][0]) + QStringLiteral("新名称"));
        cg->addWidget(label, 1 + i % 4, (i / 4) * 2);
        cg->addWidget(edit, 1 + i % 4, (i / 4) * 2 + 1);
        m_edits.insert(column, edit);
    }

    // The goods columns: caption and setting, in three columns (the height pair is not offered).
    static const char* const goods[][2] = {
        {"订单号码", "订单号码"},
        {"商品编号/条码", "商品编号"},
        {"名称", "名称"},
        {"规格型号", "规格型号"},
        {"颜色", "颜色"},
        {"单位", "单位"},
        {"数量", "数量"},
        {"单价", "售价"},
        {"散数", "散数"},
        {"散数单价", "散数单价"},
        {"折扣", "折扣"},
        {"税率", "税率"},
        {"含税单价", "含税单价"},
        {"税额", "税额"},
        {"金额", "金额"},
        {"产地", "产地"},
        {"类别", "类别"},
        {"备注", "备注"},
        {"其它1", "其它1"},
        {"其它2", "其它2"},
        {"其它3", "其它3"},
        {"长", "长"},
        {"宽", "宽"},
        {"面积", "面积"},
    };
    // The counts add up to the 24 rows of goods, because index walks the table once in order; the
    // first nine fill the left column.
    const int perColumn[] = {9, 8, 7};
    auto* lines =
        new QGroupBox(QStringLiteral("送货商品表格栏目：(不需要显示的栏目，取消选择，按确定即可)"), this);
    lines->setObjectName(QStringLiteral("GroupBox2"));
    auto* lg = new QGridLayout(lines);
    lg->setHorizontalSpacing(8);
    for (int c = 0; c < 3; ++c)
        lg->addWidget(heading(QStringLiteral("新名称"), lines), 0, c * 2 + 1);
    int index = 0;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < perColumn[c]; ++r, ++index) {
            // The check box is keyed by the setting and its edit by the setting plus 's' (for
            // example "售价" and "售价s"), which keeps goods edit keys apart from the label keys in
            // the same m_edits hash.
            const QString setting = u(goods[index][1]);
            auto* check = new QCheckBox(u(goods[index][0]), lines);
            check->setObjectName(setting);
            auto* edit = new QLineEdit(lines);
            edit->setObjectName(setting + QLatin1Char('s'));
            edit->setMaxLength(50);
            edit->setAccessibleName(u(goods[index][0]) + QStringLiteral("新名称"));
            lg->addWidget(check, 1 + r, c * 2);
            lg->addWidget(edit, 1 + r, c * 2 + 1);
            m_checks.insert(setting, check);
            m_edits.insert(setting + QLatin1Char('s'), edit);
        }
    }

    auto* ok = new QPushButton(QStringLiteral("确定 &T"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // With no default or auto-default button, pressing Enter in an edit does not press this one
    // and save.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    outer->addWidget(hint);
    outer->addWidget(customers);
    outer->addWidget(lines);
    outer->addLayout(bottom);
}

void SetlmForm::load() {
    Row settings;
    // When reading fails, the error is shown and the loops below still run on the
    // default-constructed Row.
    try {
        settings = InterfaceSettings::ReadSettings(m_db);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
    }
    // A column missing from the row leaves its edit empty.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(settings.has(it.key()) ? settings.text(it.key()) : QString());
    // A box is ticked only when its column exists, is not null and is true, so a null column shows
    // as hidden.
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        it.value()->setChecked(settings.has(it.key()) && !settings.isNull(it.key()) &&
                               settings.boolean(it.key()));
}

bool SetlmForm::confirm() {
    QVariantMap values;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        // An emptied or blank-only edit is stored as a null string, which is how the hint at the
        // top says to go back to the original name.
        const QString text = it.value()->text().trimmed();
        values.insert(it.key(), text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text));
    }
    // Check boxes are saved as plain booleans and never as null.
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
        values.insert(it.key(), it.value()->isChecked());
    try {
        InterfaceSettings::SaveSettings(m_db, values);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("数据保存不成功！\n") + e.message(), this);
        return false;
    }
    // Only reached after a successful write, so the customisation is applied to settings that are
    // really stored.
    if (m_apply)
        m_apply();
    accept();
    return true;
}
