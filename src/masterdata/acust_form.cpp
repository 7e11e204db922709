/*
 * Collects a new customer's fields and writes it under a parent node. prepare is called before
 * each use: it stores the mode in the hidden label m_sx and the parent id, clears the last save's
 * results, and empties the seven edits. save normalises the name, checks the values with
 * CheckNewCustomer, writes through AddCustomer, records the new id and name, and accepts.
 * splitPasted fills name, mobile and address from the paste box. An event filter on the edits and
 * the check box makes Enter move focus like Tab.
 */
#include "masterdata/acust_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/db.h"
#include "masterdata/customer_tree.h"
#include "masterdata/gbk_text.h"
#include "platform/dialogs.h"

AcustForm::AcustForm(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("Acustform"));
    setWindowTitle(QStringLiteral("新建客户"));
    setModal(true);

    // A hidden label holds the mode, which mode() reads back; it starts as "s" until prepare sets
    // it.
    m_sx = new QLabel(QStringLiteral("s"), this);
    m_sx->setObjectName(QStringLiteral("sx"));
    m_sx->hide();

    m_khno = addEdit(QStringLiteral("khno"));
    m_khmc = addEdit(QStringLiteral("khmc"));
    m_shdz = addEdit(QStringLiteral("shdz"));
    m_lxr = addEdit(QStringLiteral("lxr"));
    m_lxdh = addEdit(QStringLiteral("lxdh"));
    m_sj = addEdit(QStringLiteral("sj"));
    m_bz = addEdit(QStringLiteral("bz"));
    // The check box is filtered too, so Enter on it also moves on.
    m_dj = new QCheckBox(QStringLiteral("不打印单价、金额"), this);
    m_dj->setObjectName(QStringLiteral("dj"));
    m_dj->installEventFilter(this);

    auto* form = new QFormLayout;
    // The order of fields() sets the row order; each label is tied to its edit as buddy.
    for (const auto& [label, edit] : fields()) {
        auto* l = new QLabel(label, this);
        l->setBuddy(edit);
        form->addRow(l, edit);
    }
    form->addRow(QString(), m_dj);

    auto* invite =
        new QLabel(QStringLiteral("可将网店订单页面上复制的客户资料（姓名、手机、地址）粘贴到下面，"
                                  "再按“拆分资料”填入左边。"),
                   this);
    invite->setWordWrap(true);
    m_kh = new QPlainTextEdit(this);
    m_kh->setObjectName(QStringLiteral("kh"));
    // Tab leaves the paste box instead of inserting a tab. Enter is not filtered here, so it still
    // starts a new line.
    m_kh->setTabChangesFocus(true);
    invite->setBuddy(m_kh);
    m_kh->setAccessibleName(QStringLiteral("粘贴客户资料"));
    auto* split = new QPushButton(QStringLiteral("拆分资料&T"), this);
    split->setObjectName(QStringLiteral("cfbtn"));
    split->setAutoDefault(false);
    connect(split, &QPushButton::clicked, this, &AcustForm::splitPasted);

    auto* pasteSide = new QVBoxLayout;
    pasteSide->addWidget(invite);
    pasteSide->addWidget(m_kh, 1);
    pasteSide->addWidget(split, 0, Qt::AlignRight);

    auto* saveButton = new QPushButton(QStringLiteral("保存&T"), this);
    saveButton->setObjectName(QStringLiteral("bcbtn"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto* closeButton = new QPushButton(QStringLiteral("关闭&X"), this);
    closeButton->setObjectName(QStringLiteral("gbbtn"));
    closeButton->setAutoDefault(false);
    // Close rejects, so the caller sees Rejected; a successful save accepts.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 3);
    body->addLayout(pasteSide, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(body);
    outer->addLayout(buttons);

    // Tab runs through the edits, the check box, save and close, then the paste box and its
    // button.
    setTabOrder(m_khno, m_khmc);
    setTabOrder(m_khmc, m_shdz);
    setTabOrder(m_shdz, m_lxr);
    setTabOrder(m_lxr, m_lxdh);
    setTabOrder(m_lxdh, m_sj);
    setTabOrder(m_sj, m_bz);
    setTabOrder(m_bz, m_dj);
    setTabOrder(m_dj, saveButton);
    setTabOrder(saveButton, closeButton);
    setTabOrder(closeButton, m_kh);
    setTabOrder(m_kh, split);
    resize(640, 300);
}

QLineEdit* AcustForm::addEdit(const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
}

QList<std::pair<QString, QLineEdit*>> AcustForm::fields() const {
    return {{QStringLiteral("客户编号"), m_khno}, {QStringLiteral("客户名称"), m_khmc},
            {QStringLiteral("送货地址"), m_shdz}, {QStringLiteral("联系人"), m_lxr},
            {QStringLiteral("联系电话"), m_lxdh}, {QStringLiteral("手机"), m_sj},
            {QStringLiteral("备注"), m_bz}};
}

void AcustForm::prepare(const QString& mode, qint64 parentPsid) {
    m_sx->setText(mode);
    m_parentPsid = parentPsid;
    // Cleared so that savedPsid reads 0 until the next successful save.
    m_savedPsid = 0;
    m_savedName.clear();
    for (QLineEdit* e : {m_khno, m_khmc, m_shdz, m_lxr, m_lxdh, m_sj, m_bz})
        e->clear();
    m_khno->setFocus();
}

QString AcustForm::mode() const {
    return m_sx->text();
}

bool AcustForm::save() {
    NewCustomer c;
    c.name = CustomerNameFromInput(m_khmc->text());
    // A name that CustomerNameFromInput turns empty makes save return false with no message.
    if (c.name.isEmpty())
        return false;
    c.code = m_khno->text();
    c.address = m_shdz->text();
    c.contact = m_lxr->text();
    c.phone = m_lxdh->text();
    c.mobile = m_sj->text();
    c.remark = m_bz->text();
    c.noPrices = m_dj->isChecked();
    QString column;
    // CheckNewCustomer returns the refusal text and the label of the field at fault. That label is
    // matched against fields() to put focus on its edit; with no match, focus stays where it was.
    if (const QString refusal = CheckNewCustomer(c, &column); !refusal.isEmpty()) {
        // The text stays as typed, for the user to shorten; nothing is cut behind their back.
        Dialogs::warn(QStringLiteral("提示信息"), refusal, this);
        for (const auto& [name, edit] : fields())
            if (column == name)
                edit->setFocus();
        return false;
    }
    try {
        // AddCustomer returns the new row's id, which savedPsid reports.
        m_savedPsid = AddCustomer(m_db, m_parentPsid, c);
    } catch (const DbError& e) {
        Dialogs::error(QStringLiteral("信息"), e.message(), this);
        return false;
    }
    m_savedName = c.name;
    // The paste box is cleared only after a successful write.
    m_kh->clear();
    accept();
    return true;
}

void AcustForm::splitPasted() {
    // The three edits are overwritten even when a part comes back empty.
    const PastedCustomer p = SplitPastedDetails(m_kh->toPlainText());
    m_khmc->setText(p.name);
    m_sj->setText(p.mobile);
    m_shdz->setText(p.address);
}

bool AcustForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so keypad Enter counts too. Enter with Shift or any other
        // modifier passes through unchanged.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Enter moves on like Tab instead of pressing the default button.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
