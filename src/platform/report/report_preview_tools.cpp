/*
 * Exports a prepared report to a file the user picks, and provides the page-setup dialog.
 * exportPreparedReport proposes a folder and name, forces the right suffix, hands the pages to the
 * PDF, workbook or image writer under a wait cursor, then shows the error or where the file went.
 * PageSetupDialog fills its boxes from the given setup and keeps the paper list, the orientation
 * buttons and the size boxes in step. paperChosen and orientationChanged write the size with the
 * boxes' signals blocked and then call sizeEdited once, which selects the matching paper and
 * orientation. setup() reads the boxes back, and problemWith checks the room left for printing.
 */
#include "platform/report/report_preview_tools.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

#include "platform/dialogs.h"
#include "platform/report/report_output.h"

namespace {

// Sizes in millimetres, width first. The order of kPapers gives the combo box indexes that
// paperChosen and sizeEdited rely on.
struct Paper {
    const char* name;
    double widthMm, heightMm;
};

// Office papers upright; the continuous forms of delivery notes as they run through the printer.
const Paper kPapers[] = {
    {"A4 (210×297)", 210, 297},          {"A5 (148×210)", 148, 210},
    {"B5 (176×250)", 176, 250},          {"Letter (216×279)", 216, 279},
    {"连续纸 三等分 (241×93)", 241, 93}, {"连续纸 二等分 (241×140)", 241, 140},
    {"连续纸 整张 (241×280)", 241, 280},
};

// Only these nine characters are replaced, so a job name "a/b:c" proposes "a_b_c"; all other
// characters stay as they are.
QString fileSafe(QString name) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& ch : name)
        if (forbidden.contains(ch))
            ch = QLatin1Char('_');
    return name;
}

bool same(double a, double b) {
    return std::abs(a - b) < 0.05;
}

// One decimal in 0.5 mm steps. The object name lets the box be found by name.
QDoubleSpinBox* millimetres(QWidget* parent, const char* name, double min, double max) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(min, max);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" 毫米"));
    return box;
}

} // namespace

void exportPreparedReport(const report::PreparedReport& report, const QString& jobName, const QString& suffix,
                          const QString& filter, const QString& dataFolder, QWidget* parent) {
    // Exports are the user's documents; the data folder only when there is no such folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the data folder when the platform reports no documents location, or when that
    // path is not an existing directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = dataFolder;
    // The proposed name is the cleaned job name plus the suffix, for example "bill.pdf".
    const QString proposed = QDir(folder).filePath(fileSafe(jobName) + QLatin1Char('.') + suffix);
    QString path = Dialogs::saveFile(QStringLiteral("导出"), proposed, filter, parent);
    // An empty path means the save dialog was cancelled, so nothing is written and no message is
    // shown.
    if (path.isEmpty())
        return;
    // The check ignores case: "bill.PDF" stays as it is and "bill" becomes "bill.pdf". For jpg, a
    // ".jpeg" name is accepted too. A different suffix is kept and the right one is added after
    // it, so "bill.png" exported as pdf becomes "bill.png.pdf".
    const QString given = QFileInfo(path).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg");
    if (given != suffix && !(jpeg && given == QLatin1String("jpeg")))
        path += QLatin1Char('.') + suffix;

    // The wait cursor is restored as soon as the writer returns, before any message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // Any suffix other than pdf and xlsx goes to the image writer, which gets the path with its
    // png or jpg suffix.
    if (suffix == QLatin1String("pdf"))
        error = report::exportPdf(report, path);
    else if (suffix == QLatin1String("xlsx"))
        error = report::exportXlsx(report, path);
    else
        error = report::exportImages(report, path);
    QApplication::restoreOverrideCursor();

    if (!error.isEmpty()) {
        Dialogs::error(QStringLiteral("信息"), QStringLiteral("导出失败：\n%1").arg(error), parent);
        return;
    }
    // The note about one file per page is added only for image exports with more than one page.
    const int pages = int(report.pages.size());
    QString where = QDir::toNativeSeparators(path);
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("xlsx") && pages > 1)
        where += QStringLiteral("\n（共 %1 页，每页一个文件，第 2 页起文件名后加 _2、_3 …）").arg(pages);
    Dialogs::info(QStringLiteral("信息"), QStringLiteral("已导出到：\n%1").arg(where), parent);
}

PageSetupDialog::PageSetupDialog(const report::PageSetup& setup, QWidget* parent)
    : QDialog(parent), m_initial(setup) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* layout = new QVBoxLayout(this);

    auto* paperGroup = new QGroupBox(QStringLiteral("纸张"), this);
    auto* paperForm = new QFormLayout(paperGroup);
    m_paper = new QComboBox(paperGroup);
    m_paper->setObjectName(QStringLiteral("paperSize"));
    for (const Paper& p : kPapers)
        m_paper->addItem(QString::fromUtf8(p.name));
    // "自定义" comes after all listed papers, so its index equals std::size(kPapers). sizeEdited uses
    // that index for a size that matches no paper.
    m_paper->addItem(QStringLiteral("自定义"));
    auto* paperLabel = new QLabel(QStringLiteral("纸张大小(&S):"), paperGroup);
    paperLabel->setBuddy(m_paper);
    paperForm->addRow(paperLabel, m_paper);
    m_width = millimetres(paperGroup, "paperWidth", 20, 2000);
    m_height = millimetres(paperGroup, "paperHeight", 20, 2000);
    auto* widthLabel = new QLabel(QStringLiteral("宽(&W):"), paperGroup);
    widthLabel->setBuddy(m_width);
    auto* heightLabel = new QLabel(QStringLiteral("高(&H):"), paperGroup);
    heightLabel->setBuddy(m_height);
    paperForm->addRow(widthLabel, m_width);
    paperForm->addRow(heightLabel, m_height);
    m_portrait = new QRadioButton(QStringLiteral("纵向(&P)"), paperGroup);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向(&L)"), paperGroup);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    orientation->addStretch(1);
    paperForm->addRow(QStringLiteral("方向:"), orientation);
    layout->addWidget(paperGroup);

    auto* marginGroup = new QGroupBox(QStringLiteral("页边距"), this);
    auto* marginForm = new QFormLayout(marginGroup);
    // A table of pointers to the member boxes lets one loop create the four margin boxes, each 0
    // to 200 mm.
    const struct {
        QDoubleSpinBox** box;
        const char* name;
        const char* label;
    } margins[] = {{&m_left, "marginLeft", "左(&1):"},
                   {&m_top, "marginTop", "上(&2):"},
                   {&m_right, "marginRight", "右(&3):"},
                   {&m_bottom, "marginBottom", "下(&4):"}};
    for (const auto& m : margins) {
        *m.box = millimetres(marginGroup, m.name, 0, 200);
        auto* label = new QLabel(QString::fromUtf8(m.label), marginGroup);
        label->setBuddy(*m.box);
        marginForm->addRow(label, *m.box);
    }
    layout->addWidget(marginGroup);

    auto* offsetGroup = new QGroupBox(QStringLiteral("打印偏移（对准预印的表格）"), this);
    auto* offsetForm = new QFormLayout(offsetGroup);
    // Offsets run from -50 to +50 mm.
    m_offsetX = millimetres(offsetGroup, "offsetX", -50, 50);
    m_offsetX->setToolTip(QStringLiteral("正数向右移，负数向左移"));
    m_offsetY = millimetres(offsetGroup, "offsetY", -50, 50);
    m_offsetY->setToolTip(QStringLiteral("正数向下移，负数向上移"));
    auto* xLabel = new QLabel(QStringLiteral("水平偏移(&X):"), offsetGroup);
    xLabel->setBuddy(m_offsetX);
    auto* yLabel = new QLabel(QStringLiteral("垂直偏移(&Y):"), offsetGroup);
    yLabel->setBuddy(m_offsetY);
    offsetForm->addRow(xLabel, m_offsetX);
    offsetForm->addRow(yLabel, m_offsetY);
    auto* note = new QLabel(QStringLiteral("偏移只用于打印到纸上，随报表格式保存。"), offsetGroup);
    note->setWordWrap(true);
    offsetForm->addRow(note);
    layout->addWidget(offsetGroup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The values are set before any signal is connected, so filling the boxes triggers nothing. A
    // single sizeEdited call then selects the paper and the orientation to match.
    m_width->setValue(setup.widthMm);
    m_height->setValue(setup.heightMm);
    m_left->setValue(setup.leftMm);
    m_top->setValue(setup.topMm);
    m_right->setValue(setup.rightMm);
    m_bottom->setValue(setup.bottomMm);
    m_offsetX->setValue(setup.offsetXMm);
    m_offsetY->setValue(setup.offsetYMm);
    sizeEdited();

    // activated fires only on a choice by the user, not on setCurrentIndex, so sizeEdited updating
    // the list does not re-enter paperChosen.
    connect(m_paper, &QComboBox::activated, this, [this](int index) { paperChosen(index); });
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this] { sizeEdited(); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this] { sizeEdited(); });
    // clicked, unlike toggled, is not emitted by setChecked, so sizeEdited setting a radio button
    // does not loop back here.
    connect(m_portrait, &QRadioButton::clicked, this, [this] { orientationChanged(); });
    connect(m_landscape, &QRadioButton::clicked, this, [this] { orientationChanged(); });
}

void PageSetupDialog::paperChosen(int index) {
    // Index std::size(kPapers) is "自定义"; it and any out-of-range index change nothing.
    if (index < 0 || index >= int(std::size(kPapers)))
        return; // 自定义: the boxes stay as typed
    const Paper& p = kPapers[index];
    // An office paper keeps the orientation chosen; a continuous form runs as it is made.
    const bool turn = m_landscape->isChecked() && p.widthMm < p.heightMm;
    // Without the blockers, the first setValue would run sizeEdited on a half-changed size (new
    // width, old height). That could select the wrong paper or orientation.
    const QSignalBlocker bw(m_width), bh(m_height);
    m_width->setValue(turn ? p.heightMm : p.widthMm);
    m_height->setValue(turn ? p.widthMm : p.heightMm);
    sizeEdited();
}

void PageSetupDialog::orientationChanged() {
    // The sides are swapped only when the shape disagrees with the button clicked: 210×297 with 横向
    // clicked becomes 297×210. A square paper never counts as wide, so clicking 横向 on it swaps
    // equal sides and sizeEdited checks 纵向 again.
    const bool wide = m_width->value() > m_height->value();
    if (wide == m_landscape->isChecked())
        return;
    const double w = m_width->value(), h = m_height->value();
    const QSignalBlocker bw(m_width), bh(m_height);
    m_width->setValue(h);
    m_height->setValue(w);
    sizeEdited();
}

// The paper list and the orientation follow the size typed.
void PageSetupDialog::sizeEdited() {
    const double w = m_width->value(), h = m_height->value();
    // Starts at the index of "自定义", which is kept when no paper matches.
    int found = int(std::size(kPapers)); // 自定义
    for (int i = 0; i < int(std::size(kPapers)); ++i) {
        const Paper& p = kPapers[i];
        // Either orientation matches, so 297×210 still selects "A4 (210×297)".
        if ((same(p.widthMm, w) && same(p.heightMm, h)) || (same(p.widthMm, h) && same(p.heightMm, w))) {
            found = i;
            break;
        }
    }
    // The combo box's change signals stay quiet while the list only mirrors the size typed.
    const QSignalBlocker bp(m_paper);
    m_paper->setCurrentIndex(found);
    (w > h ? m_landscape : m_portrait)->setChecked(true);
}

report::PageSetup PageSetupDialog::setup() const {
    // Starting from the initial setup keeps any fields the dialog does not edit. landscape follows
    // from the size, which sizeEdited also uses for the buttons.
    report::PageSetup s = m_initial;
    s.widthMm = m_width->value();
    s.heightMm = m_height->value();
    s.landscape = s.widthMm > s.heightMm;
    s.leftMm = m_left->value();
    s.topMm = m_top->value();
    s.rightMm = m_right->value();
    s.bottomMm = m_bottom->value();
    s.offsetXMm = m_offsetX->value();
    s.offsetYMm = m_offsetY->value();
    return s;
}

QString PageSetupDialog::problemWith(const report::PageSetup& s) {
    const QSizeF room = s.printableSize();
    // Either printable side under 10 mm rejects the setup.
    if (room.width() < 10 || room.height() < 10)
        return QStringLiteral("页边距太大，纸上留下的可打印区域不足 10 毫米。");
    return {};
}
