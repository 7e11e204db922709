/*
 * Turns the text inside a template's brackets into a tree of shared, read-only nodes with a
 * recursive-descent parser, then walks that tree against an EvalContext to produce a value. Both
 * stages report problems by throwing Failure, which only Expression::parse and
 * Expression::evaluate catch, turning it into a stored parse message or an *error text. Because
 * the tree is never changed after parsing, one parsed Expression can be evaluated again for every
 * row and page. While an evaluation runs, SUM moves a per-dataset row override held by the
 * Evaluator, which changes what each column read returns.
 */
#include "platform/report/report_expression.h"

#include <QDateTime>
#include <QSet>
#include <exception>
#include <vector>

namespace report {

namespace detail {

// One tree node: which fields matter depends on type, and args holds the operands (two for Binary,
// one for Negate, the arguments for Call).
struct Node {
    enum class Type { Number, Text, Column, Name, Call, Binary, Negate };
    Type type = Type::Number;
    double number = 0;
    QString text;   // Text: the literal; Column: the dataset; Name, Call: the name
    QString column; // Column: the column
    QChar op;       // Binary: + - * /
    std::vector<std::shared_ptr<const Node>> args;
};

} // namespace detail

namespace {

using detail::Node;
using NodePtr = std::shared_ptr<const Node>;

// The only exception the parser and evaluator throw themselves; its message ends up in the
// report's errors. It is not a std::exception, so the handlers below catch it separately.
struct Failure {
    QString why;
};

// Never returns, so callers may end a branch with fail() and no return, as name() does.
[[noreturn]] void fail(const QString& why) {
    throw Failure{why};
}

// A name cannot start with a digit: "1a" reads as the number 1 followed by text that parseAll
// rejects.
bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// ---------------------------------------------------------------------------------------------
// Parsing: expression := term {(+|-) term}; term := unary {(*|/) unary};
// unary := (-|+) unary | primary; primary := number | text | ( expression ) | name [. column | ( args )]

class Parser {
public:
    // Keeps only a reference to the source, which must outlive the parser; parse() satisfies this
    // by parsing its own argument.
    explicit Parser(const QString& source) : m_s(source) {}

    // The whole text must be consumed: "1 2" parses the 1, then fails at character 3.
    NodePtr parseAll() {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("表达式为空"));
        NodePtr node = expression();
        skipSpace();
        if (!atEnd())
            fail(QStringLiteral("第%1个字符“%2”处无法理解").arg(m_pos + 1).arg(m_s.at(m_pos)));
        return node;
    }

private:
    bool atEnd() const { return m_pos >= m_s.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_s.at(m_pos); }
    void skipSpace() {
        while (!atEnd() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }
    // Skips whitespace before every token, so spaces are allowed between any tokens but not inside
    // names or numbers.
    bool accept(char c) {
        skipSpace();
        if (peek() == QLatin1Char(c)) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!accept(c)) {
            if (c == ')')
                fail(QStringLiteral("缺少右括号"));
            fail(QStringLiteral("缺少“%1”").arg(QLatin1Char(c)));
        }
    }

    // The loops below feed each new node the tree built so far as its left side, so operators
    // group left to right: 8-3-2 is (8-3)-2 = 3.
    static NodePtr binary(QChar op, NodePtr left, NodePtr right) {
        auto node = std::make_shared<Node>();
        node->type = Node::Type::Binary;
        node->op = op;
        node->args = {std::move(left), std::move(right)};
        return node;
    }

    NodePtr expression() {
        NodePtr left = term();
        for (;;) {
            if (accept('+'))
                left = binary(QLatin1Char('+'), left, term());
            else if (accept('-'))
                left = binary(QLatin1Char('-'), left, term());
            else
                return left;
        }
    }

    NodePtr term() {
        NodePtr left = unary();
        for (;;) {
            if (accept('*'))
                left = binary(QLatin1Char('*'), left, unary());
            else if (accept('/'))
                left = binary(QLatin1Char('/'), left, unary());
            else
                return left;
        }
    }

    // Unary signs bind tighter than * and /, so -2*3 is (-2)*3. Repeated signs nest: --2 is
    // Negate(Negate(2)) = 2, and a leading + is dropped.
    NodePtr unary() {
        if (accept('-')) {
            auto node = std::make_shared<Node>();
            node->type = Node::Type::Negate;
            node->args = {unary()};
            return node;
        }
        if (accept('+'))
            return unary();
        return primary();
    }

    // A quoted text starting at the current quote character; a doubled quote stands for itself.
    QString quoted() {
        // Only the same kind of quote closes the text, so "it's" needs no doubling, while 'it''s'
        // reads as it's.
        const QChar quote = m_s.at(m_pos++);
        QString text;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("缺少结束引号"));
            const QChar c = m_s.at(m_pos++);
            if (c == quote) {
                if (peek() == quote) {
                    text += quote;
                    ++m_pos;
                    continue;
                }
                return text;
            }
            text += c;
        }
    }

    // Called only where the current character starts a name, so the result is never empty.
    QString name() {
        const int start = m_pos;
        while (!atEnd() && isNamePart(m_s.at(m_pos)))
            ++m_pos;
        return m_s.mid(start, m_pos - start);
    }

    NodePtr number() {
        const int start = m_pos;
        while (!atEnd() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == QLatin1Char('.')))
            ++m_pos;
        if (!atEnd() && (peek() == QLatin1Char('e') || peek() == QLatin1Char('E'))) {
            int p = m_pos + 1;
            if (p < m_s.size() && (m_s.at(p) == QLatin1Char('+') || m_s.at(p) == QLatin1Char('-')))
                ++p;
            if (p < m_s.size() && m_s.at(p).isDigit()) {
                m_pos = p;
                while (!atEnd() && m_s.at(m_pos).isDigit())
                    ++m_pos;
            }
        }
        bool ok = false;
        const QString text = m_s.mid(start, m_pos - start);
        auto node = std::make_shared<Node>();
        node->type = Node::Type::Number;
        node->number = text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("数字“%1”无效").arg(text));
        return node;
    }

    // A name followed by '.' is checked before '(', so it becomes a column read; A.B(1) leaves
    // "(1)" unparsed and fails.
    NodePtr primary() {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = peek();
        if (accept('(')) {
            NodePtr inner = expression();
            expect(')');
            return inner;
        }
        if (c.isDigit() || c == QLatin1Char('.'))
            return number();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            auto node = std::make_shared<Node>();
            node->type = Node::Type::Text;
            node->text = quoted();
            return node;
        }
        if (!isNameStart(c))
            fail(QStringLiteral("第%1个字符“%2”处无法理解").arg(m_pos + 1).arg(c));

        auto node = std::make_shared<Node>();
        node->text = name();
        if (accept('.')) {
            skipSpace();
            node->type = Node::Type::Column;
            if (peek() == QLatin1Char('"') || peek() == QLatin1Char('\''))
                node->column = quoted();
            else if (!atEnd() && isNameStart(peek()))
                node->column = name();
            else
                fail(QStringLiteral("“%1.”后缺少列名").arg(node->text));
            return node;
        }
        // F() gives a call with no arguments, and F(1, 2) gives two.
        if (accept('(')) {
            node->type = Node::Type::Call;
            if (!accept(')')) {
                do {
                    node->args.push_back(expression());
                } while (accept(','));
                expect(')');
            }
            return node;
        }
        node->type = Node::Type::Name;
        return node;
    }

    const QString& m_s;
    int m_pos = 0;
};

// ---------------------------------------------------------------------------------------------
// Evaluation

double textNumber(const QString& text, bool* ok) {
    // Trims first, so a column text of " 12 " counts as 12.
    return text.trimmed().toDouble(ok);
}

bool isNull(const QVariant& value) {
    // An invalid QVariant and a valid but null one are treated alike, as an empty value.
    return !value.isValid() || value.isNull();
}

class Evaluator {
public:
    explicit Evaluator(const EvalContext& context) : m_ctx(context) {}

    QVariant eval(const Node& node) {
        switch (node.type) {
        case Node::Type::Number:
            return node.number;
        case Node::Type::Text:
            return node.text;
        case Node::Type::Column:
            return column(node);
        case Node::Type::Name:
            return name(node);
        case Node::Type::Call:
            return call(node);
        case Node::Type::Negate: {
            // A negated empty value stays empty, so an empty column still prints as nothing.
            const QVariant value = eval(*node.args[0]);
            if (isNull(value))
                return {};
            return -toNumber(value);
        }
        case Node::Type::Binary:
            return binary(node);
        }
        return {};
    }

private:
    // The dataset by its name, compared exactly first and then without case.
    const Dataset* dataset(const QString& name, QString* resolved = nullptr) const {
        if (!m_ctx.datasets)
            return nullptr;
        auto it = m_ctx.datasets->constFind(name);
        if (it == m_ctx.datasets->constEnd()) {
            for (it = m_ctx.datasets->constBegin(); it != m_ctx.datasets->constEnd(); ++it) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
            }
        }
        if (it == m_ctx.datasets->constEnd())
            return nullptr;
        if (resolved)
            *resolved = it.key();
        return &it.value();
    }

    const Dataset& requireDataset(const QString& name, QString* resolved = nullptr) const {
        const Dataset* data = dataset(name, resolved);
        if (!data)
            fail(QStringLiteral("没有数据集“%1”").arg(name));
        return *data;
    }

    // A SUM override wins, then the master row if this is the master band's dataset. Anything else
    // reads row 0, so in a page header sdbst."金额" shows the first row.
    int currentRow(const QString& resolvedName) const {
        const auto it = m_rowOverride.constFind(resolvedName);
        if (it != m_rowOverride.constEnd())
            return it.value();
        if (!m_ctx.masterDataset.isEmpty() &&
            m_ctx.masterDataset.compare(resolvedName, Qt::CaseInsensitive) == 0)
            return m_ctx.masterRow;
        return 0;
    }

    // An unknown column is an error, but a missing row or a row shorter than the column list
    // yields an empty value.
    QVariant column(const Node& node) const {
        QString resolved;
        const Dataset& data = requireDataset(node.text, &resolved);
        const int index = data.columnIndex(node.column);
        if (index < 0)
            fail(QStringLiteral("数据集“%1”没有列“%2”").arg(node.text, node.column));
        const int row = currentRow(resolved);
        if (row < 0 || row >= data.rows.size())
            return {}; // no rows: prints as nothing
        const QVariantList& values = data.rows.at(row);
        return index < values.size() ? values.at(index) : QVariant();
    }

    // The four built-ins are checked before user functions, so a user function named PAGE cannot
    // be reached as a bare name. A bare user-function name is a call with no arguments.
    QVariant name(const Node& node) {
        const QString& n = node.text;
        if (n.compare(u"PAGE", Qt::CaseInsensitive) == 0)
            return m_ctx.page;
        if (n.compare(u"PAGES", Qt::CaseInsensitive) == 0)
            return m_ctx.pages;
        if (n.compare(u"LINE", Qt::CaseInsensitive) == 0)
            return m_ctx.line;
        if (n.compare(u"DATE", Qt::CaseInsensitive) == 0)
            return m_ctx.today;
        if (const UserFunction* function = userFunction(n))
            return callUser(*function, {});
        if (dataset(n))
            fail(QStringLiteral("数据集“%1”后缺少列名").arg(n));
        fail(QStringLiteral("未知的名称“%1”").arg(n));
    }

    const UserFunction* userFunction(const QString& name) const {
        if (!m_ctx.functions)
            return nullptr;
        for (const UserFunction& function : *m_ctx.functions) {
            if (function.name.compare(name, Qt::CaseInsensitive) == 0)
                return &function;
        }
        return nullptr;
    }

    // Any exception escaping a user function becomes a Failure naming that function. A Failure
    // already thrown inside, for example by a nested evaluation, passes through unchanged.
    QVariant callUser(const UserFunction& function, const QVariantList& args) const {
        if (!function.call)
            fail(QStringLiteral("函数“%1”没有实现").arg(function.name));
        try {
            return function.call(args);
        } catch (const std::exception& e) {
            fail(QStringLiteral("函数“%1”出错：%2").arg(function.name, QString::fromLocal8Bit(e.what())));
        } catch (const Failure&) {
            throw;
        } catch (...) {
            fail(QStringLiteral("函数“%1”出错").arg(function.name));
        }
    }

    // SUM and COUNT come before user functions. PAGE(), PAGES(), LINE() and DATE() with empty
    // parentheses behave like the bare names; with arguments they are looked up as user functions.
    QVariant call(const Node& node) {
        const QString& n = node.text;
        if (n.compare(u"SUM", Qt::CaseInsensitive) == 0)
            return sum(node);
        if (n.compare(u"COUNT", Qt::CaseInsensitive) == 0)
            return count(node);
        if (node.args.empty()) {
            for (const char* builtin : {"PAGE", "PAGES", "LINE", "DATE"}) {
                if (n.compare(QLatin1String(builtin), Qt::CaseInsensitive) == 0) {
                    Node bare;
                    bare.type = Node::Type::Name;
                    bare.text = n;
                    return name(bare);
                }
            }
        }
        const UserFunction* function = userFunction(n);
        if (!function)
            fail(QStringLiteral("未知的函数“%1”").arg(n));
        QVariantList args;
        for (const NodePtr& arg : node.args)
            args.append(eval(*arg));
        return callUser(*function, args);
    }

    // Collects the distinct datasets, ignoring case, read anywhere in the subtree, including
    // inside nested calls.
    static void collectDatasets(const Node& node, QStringList* names) {
        if (node.type == Node::Type::Column && !names->contains(node.text, Qt::CaseInsensitive))
            names->append(node.text);
        for (const NodePtr& arg : node.args)
            collectDatasets(*arg, names);
    }

    // For each row of the one dataset the argument reads, sets the override so every column read
    // of that dataset sees that row. Empty values are skipped and texts must read as numbers: rows
    // 10, empty and "2.5" give 12.5. A dataset with no rows gives 0.
    QVariant sum(const Node& node) {
        if (node.args.size() != 1)
            fail(QStringLiteral("SUM 需要一个参数"));
        QStringList names;
        collectDatasets(*node.args[0], &names);
        if (names.isEmpty())
            fail(QStringLiteral("SUM 的参数没有引用数据集的列"));
        if (names.size() > 1)
            fail(QStringLiteral("SUM 的参数引用了多个数据集"));
        QString resolved;
        const Dataset& data = requireDataset(names.first(), &resolved);

        // value() returns 0 for a missing key, so contains() is needed to tell "no override" from
        // an override of row 0 when restoring.
        const bool hadOverride = m_rowOverride.contains(resolved);
        const int saved = m_rowOverride.value(resolved);
        long double total = 0;
        for (int row = 0; row < data.rows.size(); ++row) {
            m_rowOverride.insert(resolved, row);
            const QVariant value = eval(*node.args[0]);
            if (isNull(value))
                continue;
            if (isNumericValue(value)) {
                total += static_cast<long double>(value.toDouble());
                continue;
            }
            bool ok = false;
            const double number = textNumber(value.toString(), &ok);
            if (!ok) {
                // Restores the override before failing, so the Evaluator's state matches what it
                // was before SUM started.
                restore(resolved, hadOverride, saved);
                fail(QStringLiteral("SUM 遇到不是数字的值“%1”").arg(value.toString()));
            }
            total += static_cast<long double>(number);
        }
        restore(resolved, hadOverride, saved);
        return static_cast<double>(total);
    }

    void restore(const QString& name, bool had, int saved) {
        if (had)
            m_rowOverride.insert(name, saved);
        else
            m_rowOverride.remove(name);
    }

    // Accepts a bare dataset name or a column read, whose column part is ignored:
    // COUNT(sdbst."金额") counts the rows of sdbst.
    QVariant count(const Node& node) const {
        if (node.args.size() != 1 ||
            (node.args[0]->type != Node::Type::Name && node.args[0]->type != Node::Type::Column))
            fail(QStringLiteral("COUNT 需要一个数据集名"));
        const Dataset& data = requireDataset(node.args[0]->text);
        return static_cast<qlonglong>(data.rows.size());
    }

    static double toNumber(const QVariant& value) {
        // An empty value counts as 0, so 5 - (an empty column) gives 5.
        if (isNull(value))
            return 0;
        if (isNumericValue(value))
            return value.toDouble();
        bool ok = false;
        const double number = textNumber(valueText(value), &ok);
        if (!ok)
            fail(QStringLiteral("“%1”不是数字").arg(valueText(value)));
        return number;
    }

    // Both sides are evaluated before the operator is looked at. For +, a non-empty side that is
    // not a number makes the result a joined text: 1 + "a" gives "1a". Empty + empty stays empty,
    // and empty + 3 gives 3.
    QVariant binary(const Node& node) {
        const QVariant left = eval(*node.args[0]);
        const QVariant right = eval(*node.args[1]);
        const char op = node.op.toLatin1();
        if (op == '+') {
            if (isNull(left) && isNull(right))
                return {};
            const bool leftText = !isNull(left) && !isNumericValue(left);
            const bool rightText = !isNull(right) && !isNumericValue(right);
            if (leftText || rightText)
                return valueText(left) + valueText(right);
            return toNumber(left) + toNumber(right);
        }
        // Texts used with - * / must read as numbers: "3" * 2 gives 6, while "x" * 2 fails.
        const double a = toNumber(left);
        const double b = toNumber(right);
        switch (op) {
        case '-':
            return a - b;
        case '*':
            return a * b;
        case '/':
            if (b == 0)
                fail(QStringLiteral("除数为零"));
            return a / b;
        }
        return {};
    }

    const EvalContext& m_ctx;
    QHash<QString, int> m_rowOverride; // SUM walking the rows of a dataset
};

} // namespace

// Never throws: on a parse failure m_root stays null, isValid() is false and the message is kept
// for evaluate to report.
Expression Expression::parse(const QString& source) {
    Expression expression;
    expression.m_source = source;
    try {
        Parser parser(source);
        expression.m_root = parser.parseAll();
    } catch (const Failure& failure) {
        expression.m_error = failure.why;
    }
    return expression;
}

// A fresh Evaluator on each call starts with no row overrides, so nothing carries over from one
// evaluation to the next.
QVariant Expression::evaluate(const EvalContext& context, QString* error) const {
    if (!m_root) {
        if (error)
            *error = m_error;
        return {};
    }
    try {
        Evaluator evaluator(context);
        return evaluator.eval(*m_root);
    } catch (const Failure& failure) {
        // Failure is caught before std::exception because it does not derive from it; any other
        // exception type gets a generic message.
        if (error)
            *error = failure.why;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("表达式出错");
    }
    return {};
}

} // namespace report
