/*
 * Resolves the columns of an insert or update list against a row source and writes the current
 * row's values as T-SQL text. Field positions and substitutions are looked up once, when the list
 * is resolved, and then reused for every row that is written. A table and a selection share the
 * same templates and differ just in how a field is formatted. The resolved columns point into the
 * substitution list, so that list must outlive them unchanged. Two helpers stand apart: one
 * analyses the text of a link condition, the other repeats a statement that met a lock.
 */
#include "exchange/unloadrows.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "exchange/selectedrows.h"

namespace unloadrows {

CString Field(CTable& table, const char* name)
{
    const int i = table.GetFieldIndex(name);
    return i >= 0 ? table.GetFieldText(i) : CString();
}

int IntField(CTable& table, const char* name)
{
    // Text that does not begin with a number gives 0.
    return std::atoi(Field(table, name).GetData());
}

namespace {

// The rows are a table or a selection read as it comes.
template <typename Rows>
std::vector<ListColumn> ResolveColumns(CTable& list, Rows& rows, const ExchangeVarList& substitutions)
{
    std::vector<ListColumn> out;
    // The loop leaves the list's cursor at its end, so a caller must position the list again
    // before reading a row from it.
    for (list.GoTop(); !list.IsEof(); list.Skip()) {
        ListColumn c;
        c.name = Field(list, "name");
        c.upper = c.name.Upper();
        c.typeClass = IntField(list, "typeid");
        // A negative index marks a column the rows lack; AppendLiteral then writes the empty form
        // of its class.
        c.field = rows.GetFieldIndex(c.name);
        c.substitution = FindExchangeVar(&substitutions, c.name);
        out.push_back(c);
    }
    return out;
}

void FormatValue(CTable& rows, int field, CString& text)
{
    CEvalValue value;
    rows.GetFieldAsValue(field, &value);
    value.Format(text, 8, 4, true);
}

void FormatValue(SelectedRows& rows, int field, CString& text)
{
    rows.FormatField(field, text);
}

template <typename Rows>
void AppendLiteral(std::string& out, const ListColumn& c, Rows& rows)
{
    // The substitution wins over the row's own value and goes out unquoted, because it is an SQL
    // expression such as a function call.
    if (c.substitution) {
        out.append(c.substitution->expression.GetData(), static_cast<size_t>(c.substitution->expression.GetLength()));
        return;
    }
    // A NULL number stays empty and is written as NULL, not as 0.
    CString text;
    if (c.field >= 0 && !(c.typeClass == kClassOther && rows.IsFieldNull(c.field)))
        FormatValue(rows, c.field, text);
    AppendExchangeLiteral(out, text.GetData(), text.GetLength(), c.typeClass);
}

}  // namespace

std::vector<ListColumn> ListColumns(CTable& list, CTable& rows, const ExchangeVarList& substitutions)
{
    return ResolveColumns(list, rows, substitutions);
}

std::vector<ListColumn> ListColumns(CTable& list, SelectedRows& rows, const ExchangeVarList& substitutions)
{
    return ResolveColumns(list, rows, substitutions);
}

CString ColumnLiteral(const ListColumn& c, CTable& rows)
{
    std::string out;
    AppendColumnLiteral(out, c, rows);
    return CString(out.data(), static_cast<int>(out.size()));
}

void AppendColumnLiteral(std::string& out, const ListColumn& c, CTable& rows)
{
    AppendLiteral(out, c, rows);
}

void AppendColumnLiteral(std::string& out, const ListColumn& c, SelectedRows& rows)
{
    AppendLiteral(out, c, rows);
}

CString ColumnNames(const std::vector<ListColumn>& columns, const char* separator)
{
    CString out;
    for (size_t i = 0; i < columns.size(); ++i) {
        // ColumnNames and ColumnValues walk the columns in the same order, so the nth name matches
        // the nth literal in an INSERT.
        if (i)
            out += separator;
        out += columns[i].name;
    }
    return out;
}

CString ColumnValues(const std::vector<ListColumn>& columns, CTable& rows, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            out += separator;
        AppendColumnLiteral(out, columns[i], rows);
    }
    return CString(out.data(), static_cast<int>(out.size()));
}

// With table "items" and parent "orders", "items.order_id = orders.identity_column" gives
// "items.order_id". The column comes back with its table prefix, spelled as in the condition.
std::string LinkKeyColumn(const CString& condition, const CString& table, const CString& parent)
{
    const std::string text = condition.GetText();
    const size_t equals = text.find('=');
    // Exactly one equals sign is accepted, so a compound condition such as "a.x = b.y AND a.z = 1"
    // gives an empty result.
    if (equals == std::string::npos || text.find('=', equals + 1) != std::string::npos)
        return std::string();
    auto trimmed = [](std::string part) {
        const size_t from = part.find_first_not_of(" \t\r\n");
        const size_t to = part.find_last_not_of(" \t\r\n");
        return from == std::string::npos ? std::string() : part.substr(from, to - from + 1);
    };
    auto same = [](const std::string& a, const std::string& b) {
        return CString(a.c_str()).CompareNoCase(b.c_str()) == 0;
    };
    // "table.column" with a plain column name.
    auto column = [&](const std::string& side) {
        const std::string prefix = std::string(table.GetText()) + ".";
        // At least one character must follow the dot.
        if (side.size() <= prefix.size() || !same(side.substr(0, prefix.size()), prefix))
            return false;
        for (size_t i = prefix.size(); i < side.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(side[i]);
            // Blanks, operators, brackets and a leading digit are refused. This also rejects
            // "items.n >= orders.identity_column", whose left side still carries the ">".
            if (!(std::isalnum(c) || c == '_') || (i == prefix.size() && std::isdigit(c)))
                return false;
        }
        return true;
    };
    const std::string left = trimmed(text.substr(0, equals));
    const std::string right = trimmed(text.substr(equals + 1));
    const std::string key = std::string(parent.GetText()) + ".identity_column";
    if (same(right, key) && column(left))
        return left;
    if (same(left, key) && column(right))
        return right;
    return std::string();
}

bool RunMarking(CDatabase* database, const CString& sql)
{
    constexpr int kMarkRuns = 11;
    for (int run = 1;; ++run) {
        if (database->ExecuteSQL(sql))
            return true;
        // The error text decides whether another run makes sense: a lock is recognised by words in
        // the server's message, in Russian or English.
        const CString error = CDatabase::GetLastErrorText(database);
        const bool lock = error.Find("блокировк") >= 0 || error.Find("deadlock") >= 0;
        // Any other error ends the loop at once; a lock ends it when run 11 fails.
        if (run >= kMarkRuns || !lock)
            return false;
    }
}

}  // namespace unloadrows
