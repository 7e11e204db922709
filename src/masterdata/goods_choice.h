#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "data/db.h"
#include "masterdata/goods_catalogue.h"

// Goods chosen in a chooser window (the goods windows, the product chooser) go to whoever opened
// it through one sink. The chooser knows nothing of the consumer's rows: each consumer maps the
// chosen goods to its own rows and writes them.

// What a chooser hands over.
struct GoodsChoice {
    GoodsKind kind = GoodsKind::Products;
    QString mode;    // the opener's mode ("xz", "thxz", "shd", …)
    QList<Row> rows; // the chosen goods rows: the double-clicked one, or the ticked ones in goods-code order
    bool ticked = false; // rows are the ticked ones of "确定&T" (else one double-clicked row)
    ChooserTarget target;
    // What the consumer registered for the mode writes for the first row, target column and
    // value in order; for an opener that writes the choice itself.
    ChosenColumns values;

    Row goods() const { return rows.isEmpty() ? Row() : rows.first(); }
};

// The questions and messages a consumer has while it takes a choice; the chooser window shows
// them over itself.
class ChooserMessages {
public:
    virtual ~ChooserMessages() = default;
    virtual bool ask(const QString& text) = 0;
    virtual void info(const QString& text) = 0;
    virtual void warn(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
};

class GoodsChoiceSink {
public:
    virtual ~GoodsChoiceSink() = default;
    // Whether the sink takes goods of this catalogue (a double click on goods it does not take
    // writes nothing).
    virtual bool serves(GoodsKind kind) const = 0;
    // What the sink writes for one chosen goods row, target column and value in order.
    virtual ChosenColumns map(GoodsKind kind, const Row& goods, const ChooserTarget& target) const = 0;
    // Takes the choice. False keeps the chooser open (a "No" to a question, a refusal told
    // through messages). Throws DbError.
    virtual bool take(const GoodsChoice& choice, ChooserMessages& messages) = 0;
};

// A sink made of a function: for an opener that handles the choice on the spot.
class GoodsChoiceFunction : public GoodsChoiceSink {
public:
    using Fn = std::function<bool(const GoodsChoice&, ChooserMessages&)>;
    explicit GoodsChoiceFunction(Fn fn) : m_fn(std::move(fn)) {}
    explicit GoodsChoiceFunction(std::function<bool(const GoodsChoice&)> fn)
        : m_fn([fn = std::move(fn)](const GoodsChoice& c, ChooserMessages&) { return fn(c); }) {}
    bool serves(GoodsKind) const override { return true; }
    ChosenColumns map(GoodsKind, const Row&, const ChooserTarget&) const override { return {}; }
    bool take(const GoodsChoice& choice, ChooserMessages& messages) override {
        return m_fn(choice, messages);
    }

private:
    Fn m_fn;
};

// The consumers of the goods windows' chooser modes register their sinks here; a goods window
// opened in a mode hands its choice to the sink of that mode. Sinks are not owned.
namespace GoodsChoiceSinks {
void add(const QString& mode, GoodsChoiceSink* sink);
// Removes the sink of the mode when it is still this one.
void remove(const QString& mode, const GoodsChoiceSink* sink);
GoodsChoiceSink* find(const QString& mode);
} // namespace GoodsChoiceSinks

// Owns a sink and keeps it registered for a mode while it lives.
class GoodsSinkRegistration {
public:
    GoodsSinkRegistration(QString mode, std::unique_ptr<GoodsChoiceSink> sink);
    ~GoodsSinkRegistration();
    GoodsSinkRegistration(const GoodsSinkRegistration&) = delete;
    GoodsSinkRegistration& operator=(const GoodsSinkRegistration&) = delete;
    GoodsChoiceSink& sink() const { return *m_sink; }

private:
    QString m_mode;
    std::unique_ptr<GoodsChoiceSink> m_sink;
};

// Writes the columns as a new row of table, all values bound. Returns the new row's key, the
// value of keyColumn.
QVariant InsertChosenColumns(Db& db, const QString& table, const ChosenColumns& values,
                             const QString& keyColumn);
// Writes the columns into the row of table whose keyColumn is key.
void UpdateChosenColumns(Db& db, const QString& table, const ChosenColumns& values, const QString& keyColumn,
                         const QVariant& key);
