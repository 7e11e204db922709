#pragma once

#include <QDialog>

// The about window "关于": the program's name, version and maker.
class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(QWidget* parent = nullptr);
};
