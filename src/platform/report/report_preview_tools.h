#pragma once

#include <QDialog>

#include "platform/report/prepared_report.h"
#include "platform/report/report_document.h"

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

// The preview's tools that need a dialog of their own: the page setup and the exports.

// "导出": asks where (proposing the user's documents folder) and writes the pages as PDF, PNG or
// JPEG images, or an .xlsx workbook, as suffix says; the outcome is shown.
void exportPreparedReport(const report::PreparedReport& report, const QString& jobName, const QString& suffix,
                          const QString& filter, const QString& dataFolder, QWidget* parent);

// "页面设置" of the preview: paper, orientation, margins and the offset of the print on paper,
// all in millimetres. The offset lets a firm move the whole print onto its pre-printed forms.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const report::PageSetup& setup, QWidget* parent = nullptr);

    // The setup as the boxes hold it.
    report::PageSetup setup() const;
    // Why the setup cannot be used (margins leaving no room), else an empty text.
    static QString problemWith(const report::PageSetup& setup);

private:
    void paperChosen(int index);
    void orientationChanged();
    void sizeEdited();

    report::PageSetup m_initial;
    QComboBox* m_paper = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_top = nullptr;
    QDoubleSpinBox* m_right = nullptr;
    QDoubleSpinBox* m_bottom = nullptr;
    QDoubleSpinBox* m_offsetX = nullptr;
    QDoubleSpinBox* m_offsetY = nullptr;
};
