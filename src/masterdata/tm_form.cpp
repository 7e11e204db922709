/*
 * A modal dialog for one goods row captured at construction. printLabels parses the typed count,
 * lays that many labels out from the template in the data folder and shows a print preview.
 * designTemplate checks that the template file parses, binds the goods row to it and opens the
 * designer, which saves back to the same path. The labels namespace does the parsing, layout and
 * loading; this class shows its messages and stops where they say.
 */
#include "masterdata/tm_form.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "masterdata/labels.h"
#include "platform/dialogs.h"
#include "platform/report/report_designer.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_preview.h"

namespace {

const QString kCaption = QStringLiteral("信息");

} // namespace

TmForm::TmForm(AppContext& ctx, const QSqlRecord& goods, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_goods(goods) {
    setObjectName(QStringLiteral("tmForm"));
    setWindowTitle(QStringLiteral("打印条码"));
    setModal(true);

    m_count = new QLineEdit(this);
    m_count->setObjectName(QStringLiteral("fsedit"));
    // The cap only limits typing; ParseCount decides whether the number is accepted.
    m_count->setMaxLength(6);
    auto* countLabel = new QLabel(QStringLiteral("打印条码数量："), this);
    countLabel->setBuddy(m_count);

    auto* note = new QLabel(
        QStringLiteral("先选择要打印的商品，每页最多打印 60 个条码,\n根据需要输入 1~60 数字打印条码。"),
        this);
    note->setObjectName(QStringLiteral("Label2"));
    note->setStyleSheet(QStringLiteral("color: red;"));

    auto* goodsLabel = new QLabel(this);
    goodsLabel->setObjectName(QStringLiteral("goodsLabel"));
    // The code and name shown are read once from the row given at construction.
    goodsLabel->setText(QStringLiteral("商品：%1  %2")
                            .arg(goods.value(QStringLiteral("商品编号")).toString(),
                                 goods.value(QStringLiteral("名称")).toString()));

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* print = button("BitBtn1", QStringLiteral("打印条码&P"));
    QPushButton* design = button("BitBtn3", QStringLiteral("条码设置&S"));
    QPushButton* close = button("BitBtn2", QStringLiteral("关闭 Esc"));
    connect(print, &QPushButton::clicked, this, &TmForm::printLabels);
    connect(design, &QPushButton::clicked, this, &TmForm::designTemplate);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the count prints.
    connect(m_count, &QLineEdit::returnPressed, this, &TmForm::printLabels);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(m_count, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(design);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(goodsLabel);
    v->addLayout(countRow);
    v->addWidget(note);
    v->addStretch(1);
    v->addLayout(buttons);
    setMinimumWidth(400);
    m_count->setFocus();
}

void TmForm::printLabels() {
    const labels::Count count = labels::ParseCount(m_count->text());
    // On a bad count the message is shown and the text is selected, so the next keystroke replaces
    // it.
    if (!count.error.isEmpty()) {
        Dialogs::info(kCaption, count.error, this);
        m_count->setFocus();
        m_count->selectAll();
        return;
    }
    report::PreparedReport pages;
    QString warning;
    const QString why = labels::PrepareLabels(m_ctx.dataFolder, m_goods, count.cells, &pages, &warning);
    // A non-empty reason stops printing; a warning alone is shown and printing goes on.
    if (!why.isEmpty()) {
        Dialogs::warn(kCaption, why, this);
        return;
    }
    if (!warning.isEmpty())
        Dialogs::warn(kCaption, warning, this);
    // The preview offers export, zoom and print, and is shown modally over this dialog.
    ReportPreview preview(pages, ReportPreview::exportAndZoom() | ReportPreview::Button::Print,
                          m_ctx.dataFolder, this);
    Dialogs::showModal(&preview);
}

void TmForm::designTemplate() {
    // The designer opens on whatever the file holds, also a template that lacks cells, so that
    // it can be mended there; only a file that cannot be read stops it.
    report::Report source;
    QString path;
    const QString why = labels::LoadTemplate(m_ctx.dataFolder, &source, &path);
    // Only an empty path stops here: a template that loads with problems still yields a path, and
    // the designer can open on it.
    if (path.isEmpty()) {
        Dialogs::warn(kCaption, why, this);
        return;
    }
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    report::ReportDocument check;
    QString broken;
    // An empty or unopenable file counts as unreadable; the message adds the parser's reason when
    // there is one.
    if (bytes.isEmpty() || !check.loadXml(bytes, &broken)) {
        Dialogs::warn(kCaption,
                      broken.isEmpty() ? QStringLiteral("无法读取模板文件：%1").arg(path)
                                       : QStringLiteral("模板文件无法读取：%1（%2）").arg(path, broken),
                      this);
        return;
    }
    // The goods row is bound into the loaded template before the designer opens on it.
    labels::BindGoods(source, m_goods);
    ReportDesigner designer(
        labels::kTemplateFile, bytes, source, m_ctx.dataFolder,
        [path](const QByteArray& xml) { return labels::SaveTemplate(path, xml); }, this);
    Dialogs::showModal(&designer);
}
