// The shape of a statement rendered for PostgreSQL: its text with the
// literals it holds taken out as parameters, so that statements that differ
// only in their literals can share one prepared statement. Only literals
// whose parameter means exactly what the literal meant are taken out: text
// literals (declared "unknown", so the server infers the type the literal
// would have taken), and integers of the integer range and decimals, typed
// as the server types such a literal. A statement in which a number may name
// a column by position (ORDER BY, GROUP BY, DISTINCT ON) keeps its numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsql {

struct PgShape {
    std::string text;                    // the statement with $1, $2, ... for its literals
    std::vector<std::string> types;      // per parameter: "unknown", "integer" or "numeric"
    std::vector<std::string> arguments;  // per parameter: the literal as written
};

// The top-level statements of a rendered text, without their ';' separators
// (blank ones left out); empty when the text does not end outside every
// literal, quoted name, comment and dollar-quoted body.
std::vector<std::string_view> SplitPostgres(std::string_view text);

// The shape of one statement (a SELECT, INSERT, UPDATE or DELETE); false
// when it must run as written.
bool ShapePostgres(std::string_view statement, PgShape& shape);

// The shape of a block (DO $tag$ ... $tag$) for a function made once: its
// body with the numbers of its statements as parameters typed as above, and
// each text literal that alone is a value of an INSERT ... VALUES statement
// as a text parameter assigned, right before that INSERT, to a variable
// declared as the column it fills ("table.column%TYPE"): the text is
// converted to the column's type only when the INSERT runs, as the literal
// was. Other texts stay in the body. text is the body; false when the
// statement is no such block or the block must run as written.
bool ShapeBlock(std::string_view statement, PgShape& shape, std::string& tag);

}  // namespace tsql
