/*
 * Implements the format window: build() lays out the name box, the format list and the buttons and
 * wires each one to a handler, and prepare() sets the mode and fills the list from the database.
 * Preview and print go by the name in the box m_redit through loadChosen(), while delete and
 * design go by the list's current row through selectedEntry(). m_formats mirrors the list row for
 * row, so an index found in it is also a list row. The mode decides which stored note storedNote()
 * yields, and whether printing first saves the entry page's note.
 */
#include "printing/sprn_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/app_context.h"
#include "data/db.h"
#include "data/schema.h"
#include "data/settings_record.h"
#include "delivery/delivery_entry.h"
#include "delivery/numbering.h"
#include "delivery/save_note.h"
#include "platform/dialogs.h"
#include "platform/printing.h"
#include "platform/report/report_designer.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_preview.h"
#include "printing/note_printing.h"

namespace {

// Title of the warnings, errors and notices raised here; only the delete confirmation uses a title
// of its own.
const QString kInfo = QStringLiteral("信息");

} // namespace

// The window is fully built here but shows no formats until prepare() or openIn() gives it a mode.
SprnForm::SprnForm(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("SprnForm"));
    setWindowTitle(QStringLiteral("报表格式"));
    build();
}

SprnForm::~SprnForm() = default;

void SprnForm::build() {
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("报表名称(&N):"), this);
    m_redit = new QLineEdit(this);
    m_redit->setObjectName(QStringLiteral("REdit"));
    // No longer than a stored format name, which is also what 设为默认打印 keeps of it.
    m_redit->setMaxLength(schema::textColumnLength(QStringLiteral("销货单位"), QStringLiteral("默认格式")));
    nameLabel->setBuddy(m_redit);
    m_setDefault = new QPushButton(QStringLiteral("设为默认打印"), this);
    m_setDefault->setObjectName(QStringLiteral("BitBtn1"));
    top->addWidget(nameLabel);
    top->addWidget(m_redit, 1);
    top->addWidget(m_setDefault);
    v->addLayout(top);

    auto* middle = new QHBoxLayout;
    m_rlist = new QListWidget(this);
    m_rlist->setObjectName(QStringLiteral("rlist"));
    m_rlist->setAccessibleName(QStringLiteral("报表格式列表"));
    m_rlist->setMinimumSize(300, 260);
    middle->addWidget(m_rlist, 1);
    auto* buttons = new QVBoxLayout;
    // Each side button joins the column in call order, so the calls below set the on-screen order.
    // Turning off auto-default stops a focused button from taking Enter, which leaves Enter to the
    // print button made default further down.
    auto button = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setMinimumHeight(30);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_vbtn = button("VBTN", "预览 &V");
    m_prnbtn = button("prnbtn", "打印 &P");
    m_delbtn = button("delbtn", "删除 &D");
    m_setbtn = button("setbtn", "报表设计&S");
    m_addbtn = button("addbtn", "加入 &T");
    buttons->addStretch(1);
    m_zjdy = new QCheckBox(QStringLiteral("直接打印"), this);
    m_zjdy->setObjectName(QStringLiteral("zjdy"));
    m_zjdy->setToolTip(QStringLiteral("不预览，直接送往默认打印机"));
    buttons->addWidget(m_zjdy);
    m_close = button("BitBtn2", "关闭 &X");
    middle->addLayout(buttons);
    v->addLayout(middle, 1);
    // Enter in the name box prints in the modes that show the print button.
    m_prnbtn->setDefault(true);

    // An empty current text means no row is current; passing it on would blank the name box.
    connect(m_rlist, &QListWidget::currentTextChanged, this, [this](const QString& t) {
        if (!t.isEmpty())
            selectFormat(t);
    });
    // A double-click does the mode's main action: it prints where prepare() left the print button
    // visible, and in Settings, where that button is hidden, it previews.
    connect(m_rlist, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_prnbtn->isVisible())
            printClicked();
        else
            previewClicked();
    });
    connect(m_setDefault, &QPushButton::clicked, this, [this] { setDefault(); });
    connect(m_vbtn, &QPushButton::clicked, this, [this] { previewClicked(); });
    connect(m_prnbtn, &QPushButton::clicked, this, [this] { printClicked(); });
    connect(m_delbtn, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(m_setbtn, &QPushButton::clicked, this, [this] { designClicked(); });
    connect(m_addbtn, &QPushButton::clicked, this, [this] { addClicked(); });
    // The tick is saved at once, so prepare() reads it back at the next opening; showOrPrint()
    // goes by the box itself, not by the stored setting.
    connect(m_zjdy, &QCheckBox::clicked, this, [this](bool on) {
        try {
            m_ctx.settings.setValue(QStringLiteral("直接打印"), on);
            m_ctx.settings.save(m_ctx.db);
        } catch (const DbError& e) {
            Dialogs::error(kInfo, e.message(), this);
        }
    });
    // reject() passes through done(), so closing this way also emits formClosed().
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    resize(520, 380);
}

// Asks formats::ListFormats for the AllOldestFirst listing in Settings mode and for
// DeliveryNewestFirst otherwise. Signals stay blocked throughout, so neither clear() nor the new
// current row calls selectFormat() and overwrites the name box. The row made current matches
// select, else the name box. Without a match the first row becomes current, but the box keeps its
// text. On a read failure the list stays empty.
void SprnForm::reloadList(const QString& select) {
    m_rlist->blockSignals(true);
    m_rlist->clear();
    try {
        m_formats =
            formats::ListFormats(m_ctx.db, m_mode == Mode::Settings ? formats::Listing::AllOldestFirst
                                                                    : formats::Listing::DeliveryNewestFirst);
    } catch (const DbError& e) {
        m_formats.clear();
        Dialogs::error(kInfo, e.message(), this);
    }
    for (const formats::FormatEntry& f : m_formats)
        m_rlist->addItem(f.name);
    const QString want = select.isEmpty() ? m_redit->text() : select;
    // The default format is found whatever the letter case it was typed in.
    const std::optional<formats::FormatEntry> hit = formats::FindFormat(m_formats, want);
    // indexOf() locates the entry in m_formats, whose order equals the list's, so its index is the
    // row to select.
    if (hit)
        m_rlist->setCurrentRow(int(m_formats.indexOf(*hit)));
    else if (m_rlist->count() > 0)
        m_rlist->setCurrentRow(0);
    m_rlist->blockSignals(false);
}

// Settings shows add, delete and design and hides print. The printing modes show print and hide
// those three. Preview shows in every mode. The name box gets the stored default before
// reloadList(), which then uses it to pick the current row.
void SprnForm::prepare(Mode mode, const QString& note) {
    m_mode = mode;
    m_note = note;
    const bool settings = mode == Mode::Settings;
    m_addbtn->setVisible(settings);
    m_delbtn->setVisible(settings);
    m_setbtn->setVisible(settings);
    m_vbtn->setVisible(true);
    m_prnbtn->setVisible(!settings);
    // What the window shows when it opens: the default format and the direct-print switch.
    m_redit->setText(m_ctx.settings.text(QStringLiteral("默认格式")));
    m_zjdy->setChecked(m_ctx.settings.flag(QStringLiteral("直接打印")));
    reloadList();
    m_redit->setFocus();
}

void SprnForm::openIn(Mode mode, const QString& note) {
    prepare(mode, note);
    Dialogs::showModal(this);
}

// Records mode returns the note handed to prepare() when there is one; otherwise the provider's
// note is used if it gives a non-empty one. Only Settings falls back to the newest stored note. In
// Records or EntryPrint, with neither note, the result is empty and the callers warn or preview an
// empty form.
QString SprnForm::storedNote() {
    if (m_mode == Mode::Records && !m_note.isEmpty())
        return m_note;
    const QString chosen = m_storedNote ? m_storedNote() : QString();
    if (!chosen.isEmpty() || m_mode != Mode::Settings)
        return chosen;
    return NewestNoteNumber(m_ctx.db);
}

void SprnForm::selectFormat(const QString& name) {
    m_redit->setText(name);
}

// Goes by the list row, not the name box, so a typed name that no row shows does not count.
// Returns nullopt when no row is current or the row lies outside m_formats.
std::optional<formats::FormatEntry> SprnForm::selectedEntry() const {
    const int row = m_rlist->currentRow();
    if (row < 0 || row >= m_formats.size())
        return std::nullopt;
    return m_formats.at(row);
}

// Stores the box text as typed, neither trimmed nor checked against the list.
void SprnForm::setDefault() {
    try {
        m_ctx.settings.setValue(QStringLiteral("默认格式"), m_redit->text());
        m_ctx.settings.save(m_ctx.db);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

// The checks run in this order: the statement's name is refused, then an empty name, then a name
// not listed, then a read failure, a deleted format, an empty template and an unreadable template.
// Each one stops before a report is returned.
std::unique_ptr<report::Report> SprnForm::loadChosen(formats::FormatEntry* chosen) {
    const QString name = m_redit->text().trimmed();
    if (name == formats::kStatementName) {
        Dialogs::warn(kInfo, QStringLiteral("客户对账单在统计报表打印！"), this);
        return nullptr;
    }
    if (name.isEmpty()) {
        Dialogs::warn(kInfo, QStringLiteral("请先选择打印报表格式"), this);
        return nullptr;
    }
    // Only the formats this window lists: a delivery note never prints on another category's
    // template of the same name.
    const std::optional<formats::FormatEntry> entry = formats::FindFormat(m_formats, name);
    if (!entry) {
        // A typed name must name a format: printing another one than asked would be worse.
        Dialogs::warn(kInfo, QStringLiteral("没有名为“%1”的报表格式，请在列表中选择。").arg(name), this);
        return nullptr;
    }
    // With signals blocked, the list moves to the found format while the name box keeps the text
    // as typed.
    m_rlist->blockSignals(true);
    m_rlist->setCurrentRow(int(m_formats.indexOf(*entry)));
    m_rlist->blockSignals(false);
    std::optional<QByteArray> bytes;
    try {
        bytes = formats::TemplateOfFormat(m_ctx.db, entry->id);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return nullptr;
    }
    // No template at all means the format row is gone since the list was read, so the list is read
    // again.
    if (!bytes) {
        Dialogs::warn(kInfo, QStringLiteral("报表格式“%1”已被删除。").arg(entry->name), this);
        reloadList();
        return nullptr;
    }
    if (bytes->isEmpty())
        return nullptr; // a format row without a template: nothing happens
    auto r = std::make_unique<report::Report>();
    formats::RegisterLtu(*r);
    QString error;
    if (!r->loadFromBytes(*bytes, &error)) {
        Dialogs::error(kInfo, QStringLiteral("报表格式“%1”无法读取：%2").arg(entry->name, error), this);
        return nullptr;
    }
    *chosen = *entry;
    return r;
}

// Takes a copy of the prepared pages so that only the copy is retitled.
void SprnForm::showOrPrint(report::Report& report, const report::PreparedReport& prepared,
                           const formats::FormatEntry& format, const QString& jobName) {
    // The print job and its PDF are named after the note.
    report::PreparedReport pages = prepared;
    pages.title = jobName;
    // The box as it stands now: what the operator sees ticked is what happens.
    if (m_zjdy->isChecked()) {
        // A printer success shows nothing; an outcome written to a PDF shows its message as
        // information.
        const Printing::Outcome out = Printing::printReport(pages, m_ctx.dataFolder, jobName);
        if (!out.ok)
            Dialogs::error(kInfo, out.message, parentWidget());
        else if (out.toPdf)
            Dialogs::info(kInfo, out.message, parentWidget());
        return;
    }
    // The parent is this window while it shows, else the opener, because both print paths hide and
    // close this window before calling here.
    ReportPreview preview(pages, ReportPreview::allButtons(), m_ctx.dataFolder,
                          isVisible() ? this : parentWidget());
    // The setup is first kept with the format, and only when storing succeeds is the report laid
    // out again with it, so the preview shows no setup that was not stored. The returned text is
    // the refusal or database error; empty means the new layout is in *out.
    preview.setPageSetupHandler(
        [this, &report, format](const report::PageSetup& setup, report::PreparedReport* out) {
            try {
                const QString refused = formats::StorePageSetup(m_ctx.db, format.id, setup);
                if (!refused.isEmpty())
                    return refused;
            } catch (const DbError& e) {
                return e.message();
            }
            report.document().page = setup;
            *out = report.prepare();
            return QString();
        });
    Dialogs::showModal(&preview);
}

// The entry page previews its unsaved boxes and working list. Every other case previews the stored
// note from storedNote(). When no stored note can be prepared, including EntryPrint without an
// entry page, the template previews with figures left at their defaults.
void SprnForm::previewClicked() {
    formats::FormatEntry chosen;
    std::unique_ptr<report::Report> r = loadChosen(&chosen);
    if (!r)
        return;
    try {
        NoteFigures figures;
        FillOptions options;
        options.formatName = chosen.name;
        options.path = PrintPath::Preview;
        options.userName = m_ctx.session.userName;
        if (m_mode == Mode::EntryPrint && m_entry) {
            const NoteInput in = m_entry->gatherNoteInput(false);
            const SaveSettings settings = SaveSettings::fromRecord(m_ctx.settings);
            EntryFigures(in, m_entry->gridTotal(), &figures); // a box that is not a number previews empty
            // The number shown is the box's number after CorrectedNumber() applies the numbering
            // setting, not the text as typed.
            figures.number = CorrectedNumber(m_ctx.db, in.shownNumber, settings.numbering);
            // A failed write-back of the working list stops the preview, before any list is bound
            // to the report.
            if (!m_entry->writeBackWorkingList())
                return;
            BindWorkingList(m_ctx.db, m_entry->currentPsid(), in.customerName, settings.onlyWithQuantity, *r);
            options.blankPrices = BlankPricesFor(m_ctx.db, in.customerName);
        } else {
            const QString number = storedNote();
            report::PreparedReport pages;
            if (!number.isEmpty() &&
                PrepareStoredNote(m_ctx.db, m_ctx.settings, *r, number, options, &pages)) {
                ReportPreview preview(pages, ReportPreview::exportAndZoom(), m_ctx.dataFolder, this);
                Dialogs::showModal(&preview);
                return;
            }
        }
        // Reached by the entry page path and by the fallback when no stored note was prepared.
        FillNoteObjects(*r, m_ctx.settings, options, figures);
        ReportPreview preview(r->prepare(), ReportPreview::exportAndZoom(), m_ctx.dataFolder, this);
        Dialogs::showModal(&preview);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

// Settings mode has no print button and double-click previews there, so nothing prints in that
// mode.
void SprnForm::printClicked() {
    if (m_mode == Mode::Settings)
        return;
    formats::FormatEntry chosen;
    std::unique_ptr<report::Report> r = loadChosen(&chosen);
    if (!r)
        return;
    FillOptions options;
    options.formatName = chosen.name;
    options.userName = m_ctx.session.userName;
    NoteFigures figures;
    QString jobName;
    try {
        if (m_mode == Mode::EntryPrint) {
            if (!m_entry)
                return;
            // Unlike the preview, a box that is not a number stops printing, and its name is shown
            // in the warning.
            const NoteInput in = m_entry->gatherNoteInput(true);
            const SaveSettings settings = SaveSettings::fromRecord(m_ctx.settings);
            const QString bad = EntryFigures(in, m_entry->gridTotal(), &figures);
            if (!bad.isEmpty()) {
                Dialogs::warn(kInfo, QStringLiteral("“%1”不是有效的数字，请改正后再打印。").arg(bad), this);
                return;
            }
            if (!m_entry->writeBackWorkingList())
                return;
            options.path = PrintPath::EntryPrint;
            // The window hides before the save, and is closed with accept() or reject() once the
            // save has answered.
            hide();
            // The paper shows the note as stored, read inside the save's transaction: its lines,
            // its debts and its total, whatever the boxes on the page held.
            report::PreparedReport pages;
            // A note that cannot be read back is raised as DbError from inside the save.
            const SaveResult saved = PrintNewNote(m_ctx.db, in, settings, [&](const QString& number) {
                if (!PrepareStoredNote(m_ctx.db, m_ctx.settings, *r, number, options, &pages))
                    throw DbError(QStringLiteral("刚保存的送货单“%1”读不出来。").arg(number));
            });
            // On failure the entry page still learns the result, and the window closes as rejected
            // without printing.
            if (!saved.ok()) {
                m_entry->applySaveResult(saved, false);
                reject();
                return;
            }
            jobName = QStringLiteral("送货单 ") + saved.storedNumber;
            m_entry->applySaveResult(saved, false);
            // The window is closed, so formClosed() has been emitted, before the preview or
            // printer runs.
            accept();
            showOrPrint(*r, pages, chosen, jobName);
            return;
        }
        // The note the records page handed over, not whatever its list shows by now.
        const QString number = storedNote();
        options.path = PrintPath::RecordsPrint;
        report::PreparedReport pages;
        // An empty number and a note that cannot be prepared get the same warning, and the window
        // stays open.
        if (number.isEmpty() || !PrepareStoredNote(m_ctx.db, m_ctx.settings, *r, number, options, &pages)) {
            Dialogs::warn(kInfo, QStringLiteral("没有可打印的送货单。"), this);
            return;
        }
        jobName = QStringLiteral("送货单 ") + number;
        hide();
        accept();
        showOrPrint(*r, pages, chosen, jobName);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        // A database error closes the window as rejected, in both modes.
        reject();
    }
}

// Deletes the list's current format, not the typed name. The list is reloaded even when deletion
// failed. The deleted name left in the box no longer matches, so the first row becomes current.
void SprnForm::deleteClicked() {
    const std::optional<formats::FormatEntry> entry = selectedEntry();
    if (!entry)
        return;
    if (!Dialogs::ask(QStringLiteral("提示信息"), QStringLiteral("您确定要删除这个报表格式吗?"), this))
        return;
    try {
        formats::DeleteFormat(m_ctx.db, entry->id);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
    reloadList();
}

// A format without a template still opens, with an empty template. The designer saves by the
// format's name, returning the error text or an empty string. Its preview data is bound from
// storedNote(), so in Settings it falls back to the newest note.
void SprnForm::designClicked() {
    const std::optional<formats::FormatEntry> entry = selectedEntry();
    if (!entry) {
        Dialogs::warn(kInfo, QStringLiteral("请先在列表中选择要设计的报表格式。"), this);
        return;
    }
    try {
        const QByteArray bytes = formats::TemplateOfFormat(m_ctx.db, entry->id).value_or(QByteArray());
        // The designer's preview runs on the current stored note, else the newest.
        report::Report source;
        formats::RegisterLtu(source);
        const QString number = storedNote();
        NoteFigures figures;
        if (!number.isEmpty())
            BindStoredNote(m_ctx.db, number, source, &figures);
        const QString name = entry->name;
        ReportDesigner designer(
            name, bytes, source, m_ctx.dataFolder,
            [this, name](const QByteArray& xml) -> QString {
                try {
                    formats::StoreTemplate(m_ctx.db, name, xml);
                    return {};
                } catch (const DbError& e) {
                    return e.message();
                }
            },
            this);
        // The preview shows the seller's details and the note's values as a print would.
        FillOptions options;
        options.formatName = name;
        options.path = PrintPath::Preview;
        options.userName = m_ctx.session.userName;
        options.blankPrices =
            !figures.customerName.isEmpty() && BlankPricesFor(m_ctx.db, figures.customerName);
        // options and figures are copied into the hook here, after BindStoredNote() has filled
        // figures.
        designer.setBeforePreview([this, options, figures](report::Report& r) {
            FillNoteObjects(r, m_ctx.settings, options, figures);
        });
        Dialogs::showModal(&designer);
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
    }
}

// Asks for name, category and starting point in a small dialog, builds the template bytes for that
// start, and adds the format. On success it selects the new format by its trimmed name.
void SprnForm::addClicked() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("AddFormatDialog"));
    dialog.setWindowTitle(QStringLiteral("加入报表格式"));
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("formatName"));
    name->setMaxLength(50);
    form->addRow(QStringLiteral("报表名称(&N):"), name);
    auto* category = new QComboBox(&dialog);
    category->setObjectName(QStringLiteral("formatCategory"));
    category->addItems({formats::kDeliveryCategory, formats::kOtherCategory});
    form->addRow(QStringLiteral("类别(&C):"), category);
    auto* blank = new QRadioButton(QStringLiteral("空白页"), &dialog);
    blank->setObjectName(QStringLiteral("startBlank"));
    auto* copy = new QRadioButton(QStringLiteral("复制所选格式"), &dialog);
    copy->setObjectName(QStringLiteral("startCopy"));
    auto* file = new QRadioButton(QStringLiteral("从报表文件读入…"), &dialog);
    file->setObjectName(QStringLiteral("startFile"));
    const std::optional<formats::FormatEntry> selected = selectedEntry();
    copy->setEnabled(selected.has_value());
    (selected ? copy : blank)->setChecked(true);
    if (selected)
        copy->setText(QStringLiteral("复制所选格式“%1”").arg(selected->name));
    auto* starts = new QVBoxLayout;
    starts->addWidget(blank);
    starts->addWidget(copy);
    starts->addWidget(file);
    form->addRow(QStringLiteral("从何开始:"), starts);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (Dialogs::showModal(&dialog) != QDialog::Accepted)
        return;

    QByteArray bytes;
    try {
        // The copied template is fetched by name, not by id; a missing one gives empty bytes,
        // which still go to AddFormat().
        if (copy->isChecked() && selected) {
            bytes = formats::TemplateOf(m_ctx.db, selected->name).value_or(QByteArray());
        } else if (file->isChecked()) {
            const QString path = Dialogs::openFile(QStringLiteral("读入报表文件"),
                                                   QStringLiteral("报表文件 (*.xml);;所有文件 (*)"), this);
            // Cancelling the file chooser abandons the addition.
            if (path.isEmpty())
                return;
            QString why;
            bytes = formats::TemplateFromFile(path, &why);
            if (bytes.isEmpty()) {
                Dialogs::error(kInfo, why, this);
                return;
            }
        } else {
            bytes = formats::BlankTemplate(name->text().trimmed());
        }
        // AddFormat() gets the name untrimmed; a non-empty return is its refusal, shown after the
        // dialog has closed.
        const QString refused = formats::AddFormat(m_ctx.db, name->text(), category->currentText(), bytes);
        if (!refused.isEmpty()) {
            Dialogs::warn(kInfo, refused, this);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::error(kInfo, e.message(), this);
        return;
    }
    m_redit->setText(name->text().trimmed());
    reloadList(name->text().trimmed());
}

// accept(), reject() and the window's close all end in done(), so formClosed() follows each
// closing once the result is set.
void SprnForm::done(int r) {
    QDialog::done(r);
    Q_EMIT formClosed();
}
