/*
 * Implements GoodsForm's chooser side. prepareChooser stores the mode, target and optional
 * handler, and clears both the key restriction and the written flag. chooseIn shows the window
 * modally and then returns m_written. chooseRow builds a GoodsChoice from one row and hands it
 * either to the opener's handler or to the sink registered for the mode. It sets m_written and
 * closes the window only once that consumer took the row.
 */
#include "masterdata/goods_form.h"

#include <QLabel>
#include <optional>

#include "data/app_context.h"
#include "data/db.h"
#include "masterdata/goods_list_model.h"
#include "platform/datagrid.h"
#include "platform/dialogs.h"

// The goods window as a chooser: a double click hands the row to the opener's sink.

namespace {

const QString kCaption = QStringLiteral("信息");

// A sink's questions and messages, shown over the goods window.
class WindowMessages : public ChooserMessages {
public:
    // Every question and message uses the caption 信息, with the goods window passed as the parent.
    explicit WindowMessages(QWidget* over) : m_over(over) {}
    bool ask(const QString& text) override { return Dialogs::ask(kCaption, text, m_over); }
    void info(const QString& text) override { Dialogs::info(kCaption, text, m_over); }
    void warn(const QString& text) override { Dialogs::warn(kCaption, text, m_over); }
    void error(const QString& text) override { Dialogs::error(kCaption, text, m_over); }

private:
    QWidget* m_over;
};

} // namespace

void GoodsForm::prepareChooser(const QString& mode, const ChooserTarget& target, GoodsChoiceHandler handler) {
    // Clearing the keys here means restrictTo must be called after prepareChooser, or the
    // restriction is lost.
    m_onlyKeys.clear();
    m_mode = mode;
    m_cz->setText(mode);
    m_target = target;
    m_handler = std::move(handler);
    // Reset so that chooseIn reports only a row written during this showing.
    m_written = false;
}

bool GoodsForm::chooseIn(const QString& mode, const ChooserTarget& target, GoodsChoiceHandler handler) {
    prepareChooser(mode, target, std::move(handler));
    Dialogs::showModal(this);
    return m_written;
}

bool GoodsForm::chooseRow(int row) {
    if (m_mode.isEmpty() || row < 0 || row >= m_list->rowCount())
        return false; // management: a double click writes nothing
    // A registered sink that does not serve this catalogue is dropped, just as if none were
    // registered.
    GoodsChoiceSink* registered = GoodsChoiceSinks::find(m_mode);
    if (registered && !registered->serves(m_kind))
        registered = nullptr;
    // The handler, when set, is wrapped as a sink that lives only for this call and takes
    // precedence over the registered sink.
    std::optional<GoodsChoiceFunction> own;
    if (m_handler)
        own.emplace(m_handler);
    GoodsChoiceSink* sink = own ? &*own : registered;
    if (!sink)
        return false; // no consumer takes goods of this catalogue in this mode

    GoodsChoice choice;
    choice.kind = m_kind;
    choice.mode = m_mode;
    choice.rows = {Row(m_list->record(row))};
    choice.target = m_target;
    // Values are mapped by the registered sink even when the handler takes the choice; without a
    // serving registered sink they stay default.
    if (registered)
        choice.values = registered->map(m_kind, choice.rows.first(), m_target);
    WindowMessages messages(this);
    // A database error from the consumer is shown and keeps the window open, the same as a
    // refusal.
    try {
        if (!sink->take(choice, messages))
            return false;
    } catch (const DbError& e) {
        Dialogs::error(kCaption, e.message(), this);
        return false;
    }
    // Set before accept, so chooseIn, returning after the modal showing ends, reports true.
    m_written = true;
    accept();
    return true;
}
