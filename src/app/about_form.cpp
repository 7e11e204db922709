/*
 * Builds the about dialog from AppInfo's product name, version and maker text, stacked top to
 * bottom in one vertical layout above a single confirm button.
 */
#include "app/about_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_info.h"

AboutForm::AboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于"));
    auto* name = new QLabel(AppInfo::productName(), this);
    name->setObjectName(QStringLiteral("ProductName"));
    QFont f = name->font();
    // The product name is drawn bold and five points larger than the label's default font, so it
    // stands above the version line.
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    name->setFont(f);
    auto* version = new QLabel(QStringLiteral("版本：") + AppInfo::version(), this);
    version->setObjectName(QStringLiteral("Version"));
    // The fixed description and AppInfo::makerContact() are joined by a line break; word wrap
    // keeps the long text inside the dialog's width.
    auto* text = new QLabel(QStringLiteral("送货单打印、客户对账、进销存、生产BOM与快递单打印。\n%1")
                                .arg(AppInfo::makerContact()),
                            this);
    text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKButton"));
    // The only button has the accept role, so pressing it closes the dialog as accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(text);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}
