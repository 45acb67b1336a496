#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace zav::db {

// A structured row filter: column conditions joined with AND/OR. It becomes
// SQL with placeholders only; every value is bound, and column names are
// checked against the table when the filter is applied, never spliced.
class Filter {
public:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Like, IsNull, NotNull, And, Or, Not };
    // Where the user's text may stand in a LIKE match. `%` and `_` in the text
    // are matched literally.
    enum class Match { Anywhere, StartsWith, EndsWith, Whole };

    Filter() = default;  // matches every row

    static Filter eq(const QString& column, const QVariant& value);
    static Filter ne(const QString& column, const QVariant& value);
    static Filter lt(const QString& column, const QVariant& value);
    static Filter le(const QString& column, const QVariant& value);
    static Filter gt(const QString& column, const QVariant& value);
    static Filter ge(const QString& column, const QVariant& value);
    // Case-insensitive (as the original's LIKE) match of literal text.
    static Filter like(const QString& column, const QString& text, Match where = Match::Anywhere);
    // like(column, text, Anywhere) for a table of many wide rows: a table
    // asks it through an index that holds the column, so the scan it takes
    // reads that index, not the rows; where the column has a number index
    // and the text starts with a number (a report number), it looks that
    // number up there instead and reads only the rows that hold it. The same
    // rows as like().
    static Filter contains(const QString& column, const QString& text);
    static Filter isNull(const QString& column);
    static Filter notNull(const QString& column);

    Filter operator&&(const Filter& other) const;
    Filter operator||(const Filter& other) const;
    Filter operator!() const;

    bool isEmpty() const { return !m_node; }
    // True for a filter that is one prefix match, like(column, text, StartsWith),
    // with its column and text.
    bool prefixMatch(QString& column, QString& text) const;

    // SQL text with `?` placeholders; `values` receives the bound values in order.
    // `column` maps a name to its quoted SQL form and throws DbError for an
    // unknown column. `from` is the table's quoted source, for a condition
    // that reads the table again (contains()); without it that condition is a
    // plain LIKE. `numberIndex` gives the quoted number index of a column of
    // that table (numberindex.h), empty for none. An empty filter gives an
    // empty text.
    QString toSql(const std::function<QString(const QString&)>& column, QVariantList& values,
                  const QString& from = QString(),
                  const std::function<QString(const QString&)>& numberIndex = {}) const;

    // A readable form for messages and tests, e.g. `GutachtenNr = 'GA000001'`.
    QString describe() const;

    bool operator==(const Filter& other) const;

private:
    struct Node;
    explicit Filter(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<const Node> m_node;
};

}  // namespace zav::db
