#pragma once
// How an engine writes the things a reader of its SQL text must step over: literals, names, comments and
// bodies. The engine's profile names the one its scripts are split by.

namespace ado::provider {

// How a dialect writes things the scanner must step over.
struct SqlLexis
{
    bool dollarQuotes = false;     // PostgreSQL $tag$ ... $tag$
    bool backslashEscapes = false; // MySQL 'it\'s'
    bool backtickNames = false;    // MySQL `name`
    // MySQL: "--" opens a comment only before a blank or control character, "#" comments to the line's
    // end, and "/*!" ... "*/" holds statement text that the server runs.
    bool mysqlComments = false;
    // Bodies whose ";" ends no statement: MySQL's BEGIN ... END of a routine, trigger or event (and
    // the IF, CASE, LOOP, WHILE and REPEAT blocks it may hold, also outside a routine), SQLite's
    // trigger body, PostgreSQL's BEGIN ATOMIC ... END of a function or procedure.
    bool compoundBodies = false;
};

} // namespace ado::provider
