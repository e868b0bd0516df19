#pragma once
// Splits a record source into the parts a keyset cursor needs: "SELECT <list> FROM <one table>
// [WHERE ...] [ORDER BY ...] [LIMIT ...]". Anything else (joins, grouping, aggregates, compound
// statements, sub-queries in FROM) is not simple and gets a client cursor.

#include <QString>

namespace ado {

struct SelectParts
{
    bool simple = false;
    QString selectList;
    QString from;         // the table as written, with its alias if any
    QString table;        // the table name part of from, as written (quoted or not)
    QString rest;         // from WHERE on, or empty
    QString condition;    // what follows WHERE, up to ORDER BY or LIMIT; empty without WHERE
    bool ordered = false; // the statement has an ORDER BY of its own
    QString limit;        // from LIMIT (or OFFSET, FETCH) on, or empty
    // The statement's ORDER BY items, each turned the other way (ASC and DESC, NULLS FIRST and LAST
    // swapped), so that the last rows come first; empty without an order or where one cannot be turned.
    QString reversedOrder;
};

SelectParts splitSelect(const QString &sql);

// True when the text is a bare table name (maybe quoted or qualified) rather than a statement.
bool looksLikeTableName(const QString &text);

} // namespace ado
