/*
 * The report designer dialog: a toolbar, the design canvas in a scroll area, the properties form
 * and a status bar, all editing one ReportDocument through one DesignEditor held in Ui. Canvas
 * edits make the form reload, form edits make the canvas refresh, and each change marks the
 * document modified. Preview copies the data source, puts the current document into it, lets an
 * optional callback fill it, then prepares it and shows it modally. Saving hands the document's
 * XML to the save function, whose non-empty answer is the reason it failed. The close button, the
 * window's close box and Esc all end in requestClose, which asks about unsaved changes.
 */
#include "platform/report/report_designer.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/report/designer_canvas.h"
#include "platform/report/designer_editor.h"
#include "platform/report/designer_properties.h"
#include "platform/report/report_preview.h"

using namespace report;

namespace {

// Title of every error, warning and question box the designer shows.
const QString kCaption = QStringLiteral("报表设计");

// Paper, orientation and margins of the page. Choosing a paper fills in its size; turning the
// page swaps width and height; the size is typed only for a custom paper.
class PageSetupDialog : public QDialog {
public:
    // m_page is a working copy: choosing a paper or turning the page rewrites its size at once,
    // while the margins are read from their spin boxes only in result().
    PageSetupDialog(const PageSetup& page, QWidget* parent) : QDialog(parent), m_page(page) {
        setObjectName(QStringLiteral("PageSetupDialog"));
        setWindowTitle(QStringLiteral("页面设置"));
        setMinimumWidth(300);

        m_paper = new QComboBox(this);
        m_paper->setObjectName(QStringLiteral("paperCombo"));
        // The combo's indexes match those of standardPapers(), which the handlers below rely on
        // when they look a paper up by index.
        for (const PaperSize& paper : standardPapers())
            m_paper->addItem(paper.name);
        m_width = spin(QStringLiteral("paperWidth"), 10);
        m_height = spin(QStringLiteral("paperHeight"), 10);
        m_portrait = new QRadioButton(QStringLiteral("纵向"), this);
        m_portrait->setObjectName(QStringLiteral("portrait"));
        m_landscape = new QRadioButton(QStringLiteral("横向"), this);
        m_landscape->setObjectName(QStringLiteral("landscape"));
        auto* orientation = new QButtonGroup(this);
        orientation->addButton(m_portrait);
        orientation->addButton(m_landscape);
        auto* orientationRow = new QWidget(this);
        auto* orientationLayout = new QHBoxLayout(orientationRow);
        orientationLayout->setContentsMargins(0, 0, 0, 0);
        orientationLayout->addWidget(m_portrait);
        orientationLayout->addWidget(m_landscape);
        orientationLayout->addStretch();
        m_left = spin(QStringLiteral("leftMargin"), 0);
        m_top = spin(QStringLiteral("topMargin"), 0);
        m_right = spin(QStringLiteral("rightMargin"), 0);
        m_bottom = spin(QStringLiteral("bottomMargin"), 0);

        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("纸张"), m_paper);
        form->addRow(QStringLiteral("宽度"), m_width);
        form->addRow(QStringLiteral("高度"), m_height);
        form->addRow(QStringLiteral("方向"), orientationRow);
        // labelForField gives the label addRow made for the row; its buddy is the portrait button,
        // because the row itself is a plain container.
        qobject_cast<QLabel*>(form->labelForField(orientationRow))->setBuddy(m_portrait);
        form->addRow(QStringLiteral("左边距"), m_left);
        form->addRow(QStringLiteral("上边距"), m_top);
        form->addRow(QStringLiteral("右边距"), m_right);
        form->addRow(QStringLiteral("下边距"), m_bottom);

        auto* buttons = new QDialogButtonBox(this);
        QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("okButton"));
        ok->setDefault(true);
        QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);

        // The initial values are set before the handlers are connected, so loading them does not
        // run withPaper or withOrientation and rewrite the page that was passed in.
        m_paper->setCurrentIndex(paperIndexOf(m_page));
        (m_page.landscape ? m_landscape : m_portrait)->setChecked(true);
        m_left->setValue(m_page.leftMm);
        m_top->setValue(m_page.topMm);
        m_right->setValue(m_page.rightMm);
        m_bottom->setValue(m_page.bottomMm);
        showSize();

        // A paper without a valid size leaves m_page's size as it is, so the last typed or
        // standard size carries over into the typed fields.
        connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QSizeF size = standardPapers().value(index).sizeMm;
            if (size.isValid())
                m_page = withPaper(m_page, size, m_landscape->isChecked());
            showSize();
        });
        // Only landscape is connected; in the exclusive group, checking portrait unchecks
        // landscape, so this handler runs for both directions.
        connect(m_landscape, &QRadioButton::toggled, this, [this](bool landscape) {
            m_page = withOrientation(m_page, landscape);
            showSize();
        });
        // m_filling keeps showSize's writes from landing here; without it, turning A4 from 210×297
        // to landscape would set the width box to 297, and this handler would then copy the height
        // box's stale 297 into m_page, losing the 210.
        auto typed = [this] {
            if (m_filling)
                return;
            m_page.widthMm = m_width->value();
            m_page.heightMm = m_height->value();
        };
        connect(m_width, &QDoubleSpinBox::valueChanged, this, typed);
        connect(m_height, &QDoubleSpinBox::valueChanged, this, typed);
    }

    // Margins are not checked here; pageSetup() rejects a result that leaves no printable area.
    PageSetup result() const {
        PageSetup page = m_page;
        page.leftMm = m_left->value();
        page.topMm = m_top->value();
        page.rightMm = m_right->value();
        page.bottomMm = m_bottom->value();
        return page;
    }

private:
    // Creates a one-decimal millimetre box owned by the dialog, ranging from the given minimum to
    // 2000.
    QDoubleSpinBox* spin(const QString& name, double minimum) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(name);
        s->setRange(minimum, 2000);
        s->setDecimals(1);
        s->setSingleStep(1);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    }

    void showSize() {
        m_filling = true;
        m_width->setValue(m_page.widthMm);
        m_height->setValue(m_page.heightMm);
        m_filling = false;
        // The size fields are editable only while the chosen paper has no valid standard size.
        const bool custom = !standardPapers().value(m_paper->currentIndex()).sizeMm.isValid();
        m_width->setEnabled(custom);
        m_height->setEnabled(custom);
    }

    PageSetup m_page;
    bool m_filling = false;
    QComboBox* m_paper;
    QDoubleSpinBox *m_width, *m_height, *m_left, *m_top, *m_right, *m_bottom;
    QRadioButton *m_portrait, *m_landscape;
};

// Routes the window's close button and Esc through the question about unsaved changes (QDialog
// would otherwise simply reject).
class CloseGuard : public QObject {
public:
    // closing points at Ui::closing, which finish() sets while the dialog really accepts or
    // rejects.
    CloseGuard(QDialog* dialog, std::function<void()> requestClose, const bool* closing)
        : QObject(dialog), m_dialog(dialog), m_requestClose(std::move(requestClose)), m_closing(closing) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // While a close is in progress, every event passes through, so accept or reject is not
        // routed back into requestClose.
        if (watched != m_dialog || *m_closing)
            return false;
        // The close event is ignored and consumed so the window stays open; requestClose decides
        // and closes through finish() if it should.
        if (event->type() == QEvent::Close) {
            event->ignore();
            m_requestClose();
            return true;
        }
        // Only a bare Esc is taken over; Esc with any modifier goes on to the dialog's normal key
        // handling.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            m_requestClose();
            return true;
        }
        return false;
    }

private:
    QDialog* m_dialog;
    std::function<void()> m_requestClose;
    const bool* m_closing;
};

} // namespace

// doc is declared before editor, so it is already constructed when editor is initialised with its
// address.
struct ReportDesigner::Ui {
    Ui(ReportDesigner* owner, const QString& name, const Report& source, const QString& folder,
       std::function<QString(const QByteArray&)> saveFn)
        : q(owner), formatName(name), dataSource(source), dataFolder(folder), save(std::move(saveFn)) {}

    ReportDesigner* q;
    QString formatName;
    ReportDocument doc;
    DesignEditor editor{&doc};
    Report dataSource;
    // Optional; set through setBeforePreview and run on the copy of the data source before every
    // preview.
    std::function<void(Report&)> beforePreview;
    QString dataFolder;
    // Returns an empty string on success, otherwise the reason shown to the user; when it is not
    // set, saving always counts as successful.
    std::function<QString(const QByteArray&)> save;
    bool modified = false;
    bool closing = false;

    DesignerCanvas* canvas = nullptr;
    DesignerProperties* properties = nullptr;
    QScrollArea* scroll = nullptr;
    QComboBox* zoom = nullptr;
    QStatusBar* status = nullptr;
    // Kept so the destructor can delete the close guard before anything else.
    QObject* guard = nullptr;

    void markModified() {
        modified = true;
        status->showMessage(QStringLiteral("已修改"));
    }

    // Used after changes made outside both the canvas and the form, so both read the document
    // again.
    void documentChanged() {
        canvas->refresh();
        properties->reload();
        markModified();
    }

    // The new object goes into the band selected on the canvas; its returned name is then used to
    // select it and scroll to it, with margins of half its size plus 20 pixels so the whole object
    // shows.
    void insert(ObjectKind kind) {
        const QString name = editor.insert(kind, canvas->selectedBand());
        canvas->refresh();
        canvas->selectObject(name);
        // Read after refresh so the canvas already lays out the new object.
        const QRectF r = canvas->pixelRect(name);
        scroll->ensureVisible(int(r.center().x()), int(r.center().y()), int(r.width() / 2) + 20,
                              int(r.height() / 2) + 20);
        canvas->setFocus();
        markModified();
    }

    void removeSelected() {
        const QString name = canvas->selectedObject();
        if (name.isEmpty())
            return;
        // The band is read before removal so that afterwards the selection, and the form, fall
        // back to that band.
        const int band = canvas->selectedBand();
        editor.remove(name);
        canvas->refresh();
        canvas->selectBand(band);
        properties->showSelection({}, band);
        markModified();
    }

    // Pending input is committed first, so text still being typed is in the preview. The data
    // source is copied, so the callback's additions do not persist between previews.
    void preview() {
        properties->commitPending();
        Report report = dataSource;
        report.setDocument(doc);
        if (beforePreview)
            beforePreview(report);
        const PreparedReport prepared = report.prepare();
        const QStringList errors = report.errors();
        // The preview opens even with expression errors; only the first error is shown in the
        // status bar.
        status->showMessage(errors.isEmpty() ? QStringLiteral("预览：共 %1 页").arg(prepared.pages.size())
                                             : QStringLiteral("表达式有错：%1").arg(errors.first()));
        ReportPreview window(prepared, ReportPreview::exportAndZoom(), dataFolder, q);
        Dialogs::showModal(&window);
    }

    // On failure the error is shown, modified stays true and false is returned, which keeps
    // requestClose from closing.
    bool saveDocument() {
        properties->commitPending();
        const QString why = save ? save(doc.toXml()) : QString();
        if (!why.isEmpty()) {
            Dialogs::error(kCaption, QStringLiteral("报表格式保存不成功：%1").arg(why), q);
            return false;
        }
        modified = false;
        status->showMessage(QStringLiteral("已保存"));
        return true;
    }

    // The dialog edits a copy of the page; doc.page is replaced only when the result leaves a
    // positive printable width and height.
    void pageSetup() {
        PageSetupDialog dialog(doc.page, q);
        if (Dialogs::showModal(&dialog) != QDialog::Accepted)
            return;
        const PageSetup page = dialog.result();
        const QSizeF printable = page.printableSize();
        if (printable.width() <= 0 || printable.height() <= 0) {
            Dialogs::warn(kCaption, QStringLiteral("页边距太大，页面上没有可打印的地方。"), q);
            return;
        }
        doc.page = page;
        documentChanged();
    }

    // closing is raised around accept or reject so the close guard lets the resulting events
    // through; accepted means the document was saved.
    void finish(bool accepted) {
        closing = true;
        accepted ? q->accept() : q->reject();
        closing = false;
    }

    // Closes at once when nothing changed; otherwise a yes saves and closes only if saving
    // succeeds, and a no drops the changes and rejects.
    void requestClose() {
        properties->commitPending();
        if (!modified) {
            finish(false);
            return;
        }
        if (Dialogs::ask(kCaption, QStringLiteral("报表格式已修改，是否保存？"), q)) {
            if (saveDocument())
                finish(true);
            return;
        }
        modified = false; // the changes are given up
        finish(false);
    }

    // Adds a text action to the toolbar under an object name and runs the given function when it
    // is triggered.
    QAction* action(QToolBar* bar, const QString& name, const QString& caption, std::function<void()> run) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, q, [run = std::move(run)] { run(); });
        return a;
    }

    void build() {
        auto* bar = new QToolBar(q);
        bar->setObjectName(QStringLiteral("designerToolbar"));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        action(bar, QStringLiteral("insertText"), QStringLiteral("文本"),
               [this] { insert(ObjectKind::Text); });
        action(bar, QStringLiteral("insertPicture"), QStringLiteral("图片"),
               [this] { insert(ObjectKind::Picture); });
        action(bar, QStringLiteral("insertBarcode"), QStringLiteral("条码"),
               [this] { insert(ObjectKind::Barcode); });
        action(bar, QStringLiteral("insertLine"), QStringLiteral("直线"),
               [this] { insert(ObjectKind::Line); });
        action(bar, QStringLiteral("insertBox"), QStringLiteral("方框"), [this] { insert(ObjectKind::Box); });
        bar->addSeparator();
        action(bar, QStringLiteral("deleteObject"), QStringLiteral("删除"), [this] { removeSelected(); });
        bar->addSeparator();
        action(bar, QStringLiteral("previewButton"), QStringLiteral("预览"), [this] { preview(); });
        QAction* saveAction =
            action(bar, QStringLiteral("saveButton"), QStringLiteral("保存"), [this] { saveDocument(); });
        saveAction->setShortcut(QKeySequence::Save);
        action(bar, QStringLiteral("pageSetupButton"), QStringLiteral("页面设置"), [this] { pageSetup(); });
        action(bar, QStringLiteral("closeButton"), QStringLiteral("关闭"), [this] { requestClose(); });
        bar->addSeparator();
        auto* zoomLabel = new QLabel(QStringLiteral(" 缩放 "), bar);
        zoom = new QComboBox(bar);
        zoom->setObjectName(QStringLiteral("zoomCombo"));
        zoom->setAccessibleName(QStringLiteral("缩放"));
        // Each entry carries its zoom factor as item data, for example 125% as 1.25, which the
        // zoom handler passes to the canvas.
        for (int percent : {50, 75, 90, 100, 125, 150, 200})
            zoom->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
        zoomLabel->setBuddy(zoom);
        bar->addWidget(zoomLabel);
        bar->addWidget(zoom);

        // Canvas and form are created without a parent; the scroll areas take ownership when they
        // become their widgets.
        canvas = new DesignerCanvas(&editor);
        scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("canvasScroll"));
        scroll->setWidget(canvas);
        scroll->setWidgetResizable(true);
        scroll->setBackgroundRole(QPalette::Dark);

        properties = new DesignerProperties(&editor);
        properties->setDatasets(dataSource.datasets().keys());
        auto* propertiesScroll = new QScrollArea;
        propertiesScroll->setObjectName(QStringLiteral("propertiesScroll"));
        propertiesScroll->setWidget(properties);
        propertiesScroll->setWidgetResizable(true);
        propertiesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // At least 320 pixels, or the form's preferred width plus room for the vertical scroll bar
        // when that is wider, since horizontal scrolling is off.
        propertiesScroll->setMinimumWidth(std::max(320, properties->sizeHint().width() + 24));

        auto* splitter = new QSplitter(Qt::Horizontal);
        splitter->addWidget(scroll);
        splitter->addWidget(propertiesScroll);
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        splitter->setChildrenCollapsible(false);
        splitter->setSizes({780, 320});

        status = new QStatusBar;
        status->setObjectName(QStringLiteral("statusBar"));
        status->setSizeGripEnabled(true);

        auto* layout = new QVBoxLayout(q);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(splitter, 1);
        layout->addWidget(status);

        // Selecting on the canvas switches the form; the form's renamed signal reselects the
        // object under its new name.
        QObject::connect(canvas, &DesignerCanvas::selectionChanged, q, [this] {
            properties->showSelection(canvas->selectedObject(), canvas->selectedBand());
        });
        QObject::connect(canvas, &DesignerCanvas::edited, q, [this] {
            properties->reload();
            markModified();
        });
        QObject::connect(properties, &DesignerProperties::edited, q, [this] {
            canvas->refresh();
            markModified();
        });
        QObject::connect(properties, &DesignerProperties::renamed, q,
                         [this](const QString& name) { canvas->selectObject(name); });
        QObject::connect(zoom, &QComboBox::currentIndexChanged, q,
                         [this] { canvas->setZoom(zoom->currentData().toDouble()); });
        // 90% shows the whole width of an upright A4 page in the window as it first opens.
        zoom->setCurrentIndex(zoom->findData(0.9));
        // Starting hint on how to move, resize and nudge objects with the mouse and arrow keys.
        status->showMessage(
            QStringLiteral("拖动对象可移动，拖动带区下边线可改变高度；方向键微调位置，Shift+方向键微调大小"));
        // Installed last, once every control it reaches through requestClose exists.
        guard = new CloseGuard(
            q, [this] { requestClose(); }, &closing);
    }
};

// The save function and data source go into Ui; the document is loaded here before build(), so the
// form and canvas open on it.
ReportDesigner::ReportDesigner(const QString& formatName, const QByteArray& bytes,
                               const report::Report& dataSource, const QString& dataFolder,
                               std::function<QString(const QByteArray&)> save, QWidget* parent)
    : QDialog(parent), m_ui(new Ui(this, formatName, dataSource, dataFolder, std::move(save))) {
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(formatName));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    // A new format starts from a blank page; a damaged one is said so and replaced by one.
    QString why;
    // Empty or whitespace-only bytes give a blank page without a message; bytes that fail to load
    // give an error naming the reason, then a blank page.
    if (bytes.trimmed().isEmpty() || !m_ui->doc.loadXml(bytes, &why)) {
        if (!bytes.trimmed().isEmpty())
            Dialogs::error(kCaption, QStringLiteral("报表格式无法读取，将打开一个空白页面。\n%1").arg(why),
                           this);
        m_ui->doc = ReportDocument::blank();
    }
    // A document without a title takes the format's name.
    if (m_ui->doc.title.isEmpty())
        m_ui->doc.title = formatName;

    m_ui->build();
    resize(1100, 750);
}

ReportDesigner::~ReportDesigner() {
    // The controls and the close guard refer to m_ui, so they go before it.
    delete m_ui->guard;
    // Direct child widgets (toolbar, splitter, status bar) are deleted here explicitly, because
    // QDialog's own cleanup of children runs only after this body, when m_ui would already be
    // gone.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete m_ui;
}

// Stores the callback that adds data to each preview's copy of the data source; an empty function
// skips that step.
void ReportDesigner::setBeforePreview(std::function<void(report::Report&)> fill) {
    m_ui->beforePreview = std::move(fill);
}

// Gives direct access to the edited document; changes made through it neither refresh the canvas
// nor mark it modified.
report::ReportDocument& ReportDesigner::document() {
    return m_ui->doc;
}

// False after a successful save or after the user gave up the changes in requestClose.
bool ReportDesigner::isModified() const {
    return m_ui->modified;
}
