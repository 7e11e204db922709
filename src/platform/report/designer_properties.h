#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/report/designer_editor.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The form beside the design surface: the properties of the selected object, or of the selected
// band when no object is selected. Every change goes into the document at once.
class DesignerProperties : public QWidget {
    Q_OBJECT
public:
    DesignerProperties(report::DesignEditor* editor, QWidget* parent = nullptr);

    // The dataset names offered for a master band.
    void setDatasets(const QStringList& names);
    // Shows the object when the name is not empty, else the band.
    void showSelection(const QString& object, int band);
    // Reads the values again after the document changed elsewhere (dragging on the canvas).
    void reload();
    // Applies what is typed but not yet confirmed (the name, a number being typed), before the
    // document is saved or previewed from the toolbar, which does not take the focus.
    void commitPending();
    QString currentObject() const { return m_object; }
    int currentBand() const { return m_band; }

Q_SIGNALS:
    void edited();
    void renamed(const QString& name);

private:
    void build();
    void connectEditors();
    void showRows();
    report::ReportObject* current();
    void applyName();
    void applyGeometry();
    void loadPicture();
    void setRow(QWidget* field, bool visible);

    report::DesignEditor* m_editor;
    QString m_object;
    int m_band = -1;
    bool m_loading = false;
    QStringList m_datasets;

    QFormLayout* m_form = nullptr;
    QLabel* m_heading = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QComboBox* m_format = nullptr;
    QFontComboBox* m_family = nullptr;
    QDoubleSpinBox* m_size = nullptr;
    QWidget* m_styleRow = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QWidget* m_alignRow = nullptr;
    QComboBox* m_alignH = nullptr;
    QComboBox* m_alignV = nullptr;
    QCheckBox* m_wrap = nullptr;
    QWidget* m_frameRow = nullptr;
    QCheckBox* m_frameSides[4] = {};
    QDoubleSpinBox* m_frameWidth = nullptr;
    QDoubleSpinBox* m_x = nullptr;
    QDoubleSpinBox* m_y = nullptr;
    QDoubleSpinBox* m_w = nullptr;
    QDoubleSpinBox* m_h = nullptr;
    QWidget* m_flagsRow = nullptr;
    QCheckBox* m_visible = nullptr;
    QCheckBox* m_printable = nullptr;
    QWidget* m_pictureRow = nullptr;
    QPushButton* m_loadPicture = nullptr;
    QCheckBox* m_keepRatio = nullptr;
    QComboBox* m_barcodeType = nullptr;
    QCheckBox* m_barcodeText = nullptr;
    QDoubleSpinBox* m_lineWidth = nullptr;
    QDoubleSpinBox* m_bandHeight = nullptr;
    QComboBox* m_dataset = nullptr;
    QLabel* m_none = nullptr;
};
