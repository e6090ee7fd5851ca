// The rendering rules: each rewrites one family of T-SQL shapes in a token
// stream into PostgreSQL and leaves everything else alone. New shapes get a
// rule of their own (or a row in a rule's table) and a line in kRules.
#pragma once

#include "platform/tsql/lexer.h"

namespace tsql {

struct Rule {
    const char* name;
    void (*apply)(Tokens& tokens);
};

// [name] and "name": quoted names, folded to lower case, since SQL Server
// compares names without case and the schema uses lower-case names.
void RenderQuotedNames(Tokens& tokens);
// SET NOCOUNT, SET DATEFIRST, SET DATEFORMAT session options.
void RenderSetOptions(Tokens& tokens);
// T-SQL functions with a PostgreSQL counterpart (ISNULL, GETDATE, ...).
void RenderFunctions(Tokens& tokens);
// SPACE(n) -> repeat(' ', n); DATEDIFF(day, a, b) -> the difference of the
// two dates.
void RenderDayFunctions(Tokens& tokens);
// OBJECT_ID('name') -> to_regclass('name'), 'tempdb..#name' the temporary table.
void RenderObjectId(Tokens& tokens);
// db..table -> db.dbo.table; USE db -> a check that db is the connection's
// database.
void RenderDatabases(Tokens& tokens);
// SELECT name = expression -> SELECT expression AS name.
void RenderSelectAliases(Tokens& tokens);
// Binary constants 0x0A1B -> '\x0A1B'::bytea.
void RenderBinaryConstants(Tokens& tokens);
// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n.
void RenderTop(Tokens& tokens);

// CHARINDEX(needle, text) -> strpos(text, needle).
void RenderCharIndex(Tokens& tokens);
// INSERT ... OUTPUT INSERTED.column [AS alias] VALUES (...) | SELECT ... and
// UPDATE ... SET ... OUTPUT INSERTED.column WHERE ... -> the statement with
// RETURNING column [AS alias]: the new row's key, the updated value.
void RenderOutputInserted(Tokens& tokens);
// A batch "DECLARE @v type; SELECT @v = expression; statement": the
// statement alone, each @v replaced by the expression cast to the type.
void RenderDeclaredValues(Tokens& tokens);
// Index of the ')' that closes the '(' at open; tokens.size() when none.
size_t MatchingClose(const Tokens& tokens, size_t open);
// Whether the word at i begins a new statement of a batch.
bool StartsStatement(const Tokens& tokens, size_t i);
// Index of the token where the statement (or parenthesised query) that
// contains position i ends: a ';', the next statement's first word, an
// unmatched ')' or the end.
size_t StatementEnd(const Tokens& tokens, size_t i);
// SET FMTONLY ON; query; SET FMTONLY OFF -> the query's columns, no rows.
void RenderFormatOnly(Tokens& tokens);
// CONVERT( type, expression ) -> CAST( expression AS type ).
void RenderConvert(Tokens& tokens);
// IF @@TRANCOUNT > 0 COMMIT / ROLLBACK -> COMMIT / ROLLBACK.
void RenderTranCount(Tokens& tokens);
// IF condition statement ELSE statement -> a DO block.
void RenderIfElse(Tokens& tokens);

// #name and ##name (temporary tables) -> "#name"; CREATE TABLE #name and
// SELECT ... INTO #name make a TEMP table (CREATE with datetime as timestamp,
// '' as its default the base date 1900-01-01, bit as smallint, varchar(max)
// as text and IDENTITY(1,1) as an identity column), and an INSERT INTO
// #name reads 'dd/mm/yyyy  hh:mm:ss' dates day first. A ##name, which
// several connections share, becomes an ordinary table of that name.
void RenderTempTables(Tokens& tokens);

// DELETE FROM alias FROM table alias INNER JOIN other ... -> DELETE ... USING;
// UPDATE alias SET ... FROM table alias INNER JOIN other ... -> UPDATE table
// alias SET ... FROM other; the join condition moves into the WHERE.
void RenderJoinedChanges(Tokens& tokens);
// EXECUTE procedure arguments -> SELECT procedure(arguments).
void RenderExecute(Tokens& tokens);

// Lower case of a code page 1251 character (Latin and Cyrillic letters).
char FoldCase(char c);

}  // namespace tsql
