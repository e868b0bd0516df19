#pragma once
// The criteria texts of Find and Filter: comparisons "field operator value" with [bracketed] names,
// 'quoted' text, numbers, #dates# and LIKE with * or % wildcards, joined by AND and OR for a filter.
// The same read as the condition of a statement's WHERE also takes BETWEEN and IN lists.

#include "Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ado {

class Criteria
{
public:
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like, NotLike, Between, NotBetween, In, NotIn };

    // Raises 3001 for a text that is no criteria; single allows one comparison only (Find).
    static Criteria parse(const QString &text, bool single);
    // A WHERE condition of the same comparisons, and "field [NOT] BETWEEN value AND value" and
    // "field [NOT] IN (value, ...)"; raises 3001 for any other text.
    static Criteria parseCondition(const QString &text);

    QStringList fieldNames() const;
    // True when the record whose fields the accessor returns meets the criteria.
    bool matches(const std::function<Variant(const QString &field)> &value) const;

    struct Node
    {
        enum Kind { Compare, And, Or } kind = Compare;
        QString field;
        Op op = Op::Eq;
        Variant literal;
        // The two ends of BETWEEN, the values of IN.
        std::vector<Variant> list;
        int left = -1;
        int right = -1;
    };

    // An SQL condition that every record meeting the criteria meets too, so that an engine can narrow
    // the rows down before they are compared here. `comparison` writes one comparison with its values,
    // or nothing where the engine cannot say it exactly enough (that part then lets every row through).
    // An empty text narrows nothing.
    struct Sql
    {
        QString text;
        std::vector<Variant> values;
    };
    Sql prefilter(const std::function<std::optional<Sql>(const Node &)> &comparison) const;

private:
    bool eval(int node, const std::function<Variant(const QString &)> &value) const;
    Sql prefilter(int node, const std::function<std::optional<Sql>(const Node &)> &comparison) const;
    std::vector<Node> m_nodes;
    int m_root = -1;
};

// Orders two field values for Sort and for comparisons: Null first, numbers and dates by value, texts
// without regard to case. Returns <0, 0 or >0.
int compareValues(const Variant &a, const Variant &b);

} // namespace ado
