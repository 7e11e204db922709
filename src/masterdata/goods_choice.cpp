/*
 * Keeps the process-wide registry that maps each chooser mode to the sink taking its goods choice,
 * and writes chosen columns into a table. GoodsSinkRegistration adds its owned sink when
 * constructed and removes it when destroyed. InsertChosenColumns and UpdateChosenColumns first
 * check the values against the schema's text limits, then bind each value to a numbered
 * placeholder.
 */
#include "masterdata/goods_choice.h"

#include "data/schema.h"

#include <QHash>
#include <QStringList>

namespace {

QHash<QString, GoodsChoiceSink*>& sinks() {
    // One table of unowned pointers for the whole process. A later add for the same mode replaces
    // the earlier sink.
    static QHash<QString, GoodsChoiceSink*> s;
    return s;
}

struct Assignments {
    QStringList names;
    QStringList holders;
    QStringList sets;
    Params params;
};

Assignments assignments(const ChosenColumns& values) {
    Assignments a;
    for (int i = 0; i < values.size(); ++i) {
        // Values become v0, v1, …, so two values give the two quoted column names, holders :v0,
        // :v1, and sets name = :v0, name = :v1.
        const QString holder = QStringLiteral("v%1").arg(i);
        a.names << SqlDialect::quoteIdentifier(values.at(i).first);
        a.holders << QLatin1Char(':') + holder;
        a.sets << a.names.last() + QStringLiteral(" = :") + holder;
        a.params.insert(holder, values.at(i).second);
    }
    return a;
}

} // namespace

namespace GoodsChoiceSinks {

void add(const QString& mode, GoodsChoiceSink* sink) {
    sinks().insert(mode, sink);
}

void remove(const QString& mode, const GoodsChoiceSink* sink) {
    const auto it = sinks().constFind(mode);
    // Removes the entry only when it is still this sink. A registration that was replaced by a
    // newer one for the same mode therefore does not unregister the newer sink when it is
    // destroyed.
    if (it != sinks().constEnd() && it.value() == sink)
        sinks().remove(mode);
}

GoodsChoiceSink* find(const QString& mode) {
    // An empty mode never finds a sink.
    return mode.isEmpty() ? nullptr : sinks().value(mode);
}

} // namespace GoodsChoiceSinks

GoodsSinkRegistration::GoodsSinkRegistration(QString mode, std::unique_ptr<GoodsChoiceSink> sink)
    : m_mode(std::move(mode)), m_sink(std::move(sink)) {
    GoodsChoiceSinks::add(m_mode, m_sink.get());
}

GoodsSinkRegistration::~GoodsSinkRegistration() {
    GoodsChoiceSinks::remove(m_mode, m_sink.get());
}

namespace {

// Goods copied into a line or a header meet the columns' limits there, as typed text does.
void checkChosen(const QString& table, const ChosenColumns& values) {
    QVariantMap texts;
    // The chosen values are passed as a column-to-value map. If a column repeats, the map keeps
    // its last value.
    for (const auto& [column, value] : values)
        texts.insert(column, value);
    schema::checkTexts(table, texts);
}

} // namespace

QVariant InsertChosenColumns(Db& db, const QString& table, const ChosenColumns& values,
                             const QString& keyColumn) {
    checkChosen(table, values);
    const Assignments a = assignments(values);
    return db.insertReturningKey(QStringLiteral("INSERT INTO ") + SqlDialect::quoteIdentifier(table) +
                                     QStringLiteral(" (") + a.names.join(QStringLiteral(", ")) +
                                     QStringLiteral(") VALUES (") + a.holders.join(QStringLiteral(", ")) +
                                     QLatin1Char(')'),
                                 a.params, keyColumn);
}

void UpdateChosenColumns(Db& db, const QString& table, const ChosenColumns& values, const QString& keyColumn,
                         const QVariant& key) {
    checkChosen(table, values);
    Assignments a = assignments(values);
    // The key is bound under its own name, apart from the v-placeholders of the values.
    a.params.insert(QStringLiteral("key"), key);
    db.exec(QStringLiteral("UPDATE ") + SqlDialect::quoteIdentifier(table) + QStringLiteral(" SET ") +
                a.sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                SqlDialect::quoteIdentifier(keyColumn) + QStringLiteral(" = :key"),
            a.params);
}
