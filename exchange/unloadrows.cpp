#include "exchange/unloadrows.h"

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
    return std::atoi(Field(table, name).GetData());
}

namespace {

// The rows are a table or a selection read as it comes.
template <typename Rows>
std::vector<ListColumn> ResolveColumns(CTable& list, Rows& rows, const ExchangeVarList& substitutions)
{
    std::vector<ListColumn> out;
    for (list.GoTop(); !list.IsEof(); list.Skip()) {
        ListColumn c;
        c.name = Field(list, "name");
        c.upper = c.name.Upper();
        c.typeClass = IntField(list, "typeid");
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

bool RunMarking(CDatabase* database, const CString& sql)
{
    constexpr int kMarkRuns = 11;
    for (int run = 1;; ++run) {
        if (database->ExecuteSQL(sql))
            return true;
        const CString error = CDatabase::GetLastErrorText(database);
        const bool lock = error.Find("блокировк") >= 0 || error.Find("deadlock") >= 0;
        if (run >= kMarkRuns || !lock)
            return false;
    }
}

}  // namespace unloadrows
