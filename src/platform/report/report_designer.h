#pragma once

#include <QByteArray>
#include <QDialog>
#include <functional>

#include "platform/report/report_engine.h"

// The designer: edits one template. The caller gives the stored bytes and a save function that
// writes them back (into bbmc.bc); the preview uses the datasets and functions of the report
// given, so a format can be tried on real data before it is saved.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // save returns an empty text on success, else why it failed (shown to the user).
    ReportDesigner(const QString& formatName, const QByteArray& bytes, const report::Report& dataSource,
                   const QString& dataFolder, std::function<QString(const QByteArray&)> save,
                   QWidget* parent = nullptr);
    ~ReportDesigner() override;

    report::ReportDocument& document();
    bool isModified() const;
    // Runs on the report after the edited document is set and before the preview is laid out:
    // the program fills its named objects there, so the preview looks as the print will.
    void setBeforePreview(std::function<void(report::Report&)> fill);

private:
    struct Ui;
    Ui* m_ui = nullptr;
};
