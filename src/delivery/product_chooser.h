#pragma once

#include <QString>
#include <functional>

#include "masterdata/goods_choice.h"

class QWidget;

// The product chooser "选择产品" as other subsystems reach it: opened for a document of theirs,
// at that document's customer's prices, it hands the ticked products ("确定&T") or a
// double-clicked one to the opener's sink.
class ProductChooser {
public:
    virtual ~ProductChooser() = default;
    // Opens modally in the opener's mode at this customer's prices; the choice goes to sink
    // (GoodsChoice::ticked tells the two apart). Returns the dialog's result.
    virtual int chooseFor(const QString& mode, const QString& customer, GoodsChoiceSink& sink) = 0;
    // Marks the chooser as serving the record editor.
    virtual void setServesRecordEditor(bool on) = 0;
};

// Makes a product chooser owned by parent; handed down to the windows that open one.
using ProductChooserMaker = std::function<ProductChooser*(QWidget* parent)>;
