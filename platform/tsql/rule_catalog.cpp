// The system tables the system reads: whether a table exists
// (sysobjects), the databases of a server (sysdatabases), and a table's
// columns with their types (syscolumns, systypes).
#include "platform/tsql/rules.h"

using namespace std::string_view_literals;

namespace tsql {

namespace {

struct SystemTable {
    const char* name;
    const char* query;
};

// Each keeps the columns the system reads, under their SQL Server names.
const SystemTable kSystemTables[] = {
    {"SYSOBJECTS",
     "(SELECT c.oid::bigint AS id, c.relname::varchar AS name, (CASE WHEN c.relkind IN ('r', 'p') THEN 'U' WHEN "
     "c.relkind IN ('v', 'm') THEN 'V' ELSE '' END)::varchar AS xtype, (CASE WHEN c.relkind IN ('r', 'p') THEN 'U' "
     "WHEN c.relkind IN ('v', 'm') THEN 'V' ELSE '' END)::varchar AS type FROM pg_class c WHERE c.relkind IN ('r', "
     "'p', 'v', 'm') AND pg_table_is_visible(c.oid))"},
    // The columns of a relation, in their order, typed by the type's oid.
    {"SYSCOLUMNS",
     "(SELECT a.attrelid::bigint AS id, a.attname::varchar AS name, a.atttypid::bigint AS xtype, a.attnum::integer "
     "AS colid FROM pg_attribute a WHERE a.attnum > 0 AND NOT a.attisdropped)"},
    // PostgreSQL's types under the names of the server's classes of
    // values: texts, date-times, bits and binaries, identifiers.
    {"SYSTYPES",
     "(SELECT t.oid::bigint AS xtype, (CASE t.typname WHEN 'varchar' THEN 'varchar' WHEN 'bpchar' THEN 'char' WHEN "
     "'text' THEN 'text' WHEN 'name' THEN 'varchar' WHEN 'timestamp' THEN 'datetime' WHEN 'timestamptz' THEN "
     "'datetime' WHEN 'date' THEN 'datetime' WHEN 'bool' THEN 'bit' WHEN 'bytea' THEN 'image' WHEN 'uuid' THEN "
     "'uniqueidentifier' ELSE t.typname::text END)::varchar AS name FROM pg_type t)"},
    {"SYSDATABASES", "(SELECT datname::varchar AS name FROM pg_database WHERE datallowconn AND NOT datistemplate)"},
};

// Words that follow a table in a FROM list when it has no alias.
bool EndsTableName(const Tokens& tokens, size_t i)
{
    if (i >= tokens.size() || tokens[i].kind != TokenKind::Word)
        return true;
    for (std::string_view word : {"WHERE"sv, "ORDER"sv, "GROUP"sv, "HAVING"sv, "JOIN"sv, "INNER"sv, "LEFT"sv, "RIGHT"sv,
                                  "FULL"sv, "CROSS"sv, "ON"sv, "UNION"sv, "EXCEPT"sv, "INTERSECT"sv, "LIMIT"sv})
        if (tokens[i].IsWord(word))
            return true;
    return false;
}

}  // namespace

void RenderSystemTables(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word)
            continue;
        const SystemTable* table = nullptr;
        for (const SystemTable& t : kSystemTables)
            if (tokens[i].IsWord(t.name))
                table = &t;
        const size_t before = PrevSolid(tokens, i);
        if (!table || before == std::string::npos || !(tokens[before].IsWord("FROM") || tokens[before].IsWord("JOIN")))
            continue;
        // The table keeps its name as the query's alias unless it has one.
        std::string text = table->query;
        if (EndsTableName(tokens, NextSolid(tokens, i + 1)))
            text += " AS " + tokens[i].text;
        tokens[i] = Token{TokenKind::Word, text};
    }
}

}  // namespace tsql
