#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "waybills/waybill_sheet.h"

struct AppContext;
class DeliveryEntry;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

// The picture of the courier's blank form with the fields over it. Without a picture it stays
// plain and says where the picture goes.
class WaybillPanel : public QWidget {
    Q_OBJECT
public:
    explicit WaybillPanel(QWidget* parent = nullptr);
    // Shows the picture at path; false (and the plain panel with the hint) when it cannot be read.
    bool showPicture(const QString& path);
    bool hasPicture() const { return !m_picture.isNull(); }
    QString hint() const { return m_hint; }
    void fitTo(const QRect& fields);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QString m_hint;
};

// The page "快递单打印" (kddy): the courier, its picture with the waybill's fields over it, the
// print offsets, saving and printing. Ctrl-drag moves a field, Shift-drag moves the field's edge
// nearest the mouse, a double click chooses a text field's font.
class WaybillPage : public QWidget {
    Q_OBJECT
public:
    WaybillPage(AppContext& ctx, DeliveryEntry* entry, QWidget* parent = nullptr);

    // The courier list again from djmc by 编号 (after the courier window closed).
    void reloadCouriers();
    // Makes a courier current: its picture, its offsets from djmc, its layout file.
    void chooseCourier(const QString& name);
    QString currentCourier() const { return m_courier; }
    // A customer was chosen in the tree: while the page shows, the courier remembered for it and
    // the fields filled; while it is hidden, the courier once it shows.
    void customerChosen(qint64 psid);
    // Fills the fields by the fill rule from the seller and the entry page's customer; the four
    // boxes are cleared.
    void fillFields();
    // A record's courier opened from the records page: the courier, then the fields filled.
    void openRecordCourier(const QString& courier);

    // "保存设置"; false after a message when the offsets are not whole numbers or writing failed.
    bool saveSettings();
    // "打印": saves, prints (a PDF where there is no printer, with a message), records the
    // waybill; false when nothing was printed.
    bool print();

    // The waybill as the page holds it.
    waybill::Sheet sheet() const;
    QWidget* field(const QString& section) const { return m_fields.value(section); }
    WaybillPanel* panel() const { return m_panel; }

    // How a font is chosen on a double click (the font dialog by default; tests answer it).
    using FontChooser = std::function<std::optional<QFont>(const QFont& current, QWidget* parent)>;
    void setFontChooser(FontChooser chooser) { m_chooseFont = std::move(chooser); }
    // What opens the courier window (pop-up "增加/删除" of the courier list).
    void setCourierWindowOpener(std::function<void()> open) { m_openCouriers = std::move(open); }
    void openCourierWindow() {
        if (m_openCouriers)
            m_openCouriers();
    }
    // Shows or hides the customer panel beside the pages.
    void setCustomerPanelToggle(std::function<void(bool)> toggle) { m_toggleCustomers = std::move(toggle); }

Q_SIGNALS:
    // A waybill was printed and recorded in kdjl with this 编号.
    void waybillPrinted(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFields();
    void applyLayout(const waybill::Layout& layout);
    waybill::Layout currentLayout() const;
    std::optional<waybill::Offsets> offsetsTyped();
    void writeOffsetsFile();
    QWidget* fieldOf(QObject* watched) const;
    void courierActivated(int index);

    AppContext& m_ctx;
    DeliveryEntry* m_entry;
    QComboBox* m_skdd;
    QLineEdit* m_hx;
    QLineEdit* m_zx;
    QCheckBox* m_xkh;
    QScrollArea* m_scroll;
    WaybillPanel* m_panel;
    QHash<QString, QWidget*> m_fields;
    QString m_courier;
    qint64 m_pendingCustomer = 0; // chosen while the page was hidden
    FontChooser m_chooseFont;
    std::function<void()> m_openCouriers;
    std::function<void(bool)> m_toggleCustomers;

    // The mouse gesture under way on a field.
    enum class Gesture { None, Move, Left, Right, Top, Bottom };
    Gesture m_gesture = Gesture::None;
    QWidget* m_dragged = nullptr;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};
