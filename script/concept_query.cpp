// Values of query concepts: the parameters of a query text and the value
// of the first row of its result.
#include <cstring>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/charclass.h"
#include "core/text/cstring.h"
#include "script/evaluate.h"
#include "script/recordset_value.h"

bool CEvaluate::QueryConceptValue(const char* sql, const char* field, CEvalValue** slot, CDatabase* database,
                                  bool* rowRead)
{
    if (rowRead)
        *rowRead = false;
    if (!slot || !*slot)
        return false;
    CEvalValue* out = *slot;
    out->SetLogical(0);
    if (!database)
        database = m_database;
    if (!database || !sql)
        return false;
    CRecordset recordset(database);
    if (!recordset.Open(sql, kOpenForwardOnly, kRsReadRows)) {
        CString text = recordset.GetErrorText();
        if (text.IsEmpty())
            text = database->GetErrorText();
        ReportError("E004", true, -1, text, sql, nullptr);
        return true;
    }
    out->SetLogical(1);
    // A statement without columns (SELECT ... INTO, DROP) has no row to fetch.
    if (recordset.GetColumnCount() > 0)
        recordset.Move(1, SQL_FETCH_NEXT);
    bool ok = true;
    if (recordset.GetColumnCount() > 0 && !recordset.IsEOF()) {
        const int column = field && *field ? recordset.FindColumn(field) : 0;
        if (column < 0) {
            ReportErrorAt("E008", false, field, nullptr);
            ok = false;
        } else {
            ok = RecordsetColumnToValue(recordset, column, out, false);
            if (rowRead)
                *rowRead = ok;
        }
    }
    recordset.Close();
    return ok;
}

namespace {

// End of the name characters from p on.
const char* NameEnd(const char* p)
{
    while (*p && IsNameChar(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

}  // namespace

bool CEvaluate::SubstituteQueryParameters(CString& query)
{
    // @@NAME: the value of @NAME as text, in place of the first occurrence
    // of the piece; a piece that does not resolve stays.
    for (int from = 0;;) {
        const int at = query.Find("@@", from);
        if (at < 0)
            break;
        const char* start = query.GetText() + at;
        const char* end = NameEnd(start + 2);
        if (end == start + 2) {
            from = at + 2;
            continue;
        }
        const CString piece(start, static_cast<int>(end - start));
        const CString name(start + 1, static_cast<int>(end - start - 1));
        CEvalValue value;
        CEvalValue* slot = &value;
        if (!ExecName(name, &slot, nullptr)) {
            from = at + piece.GetLength();
            continue;
        }
        CString text;
        slot->Format(text, 8);
        const int first = query.Find(piece);
        query = CString(query.Left(first)) + text + query.Mid(first + piece.GetLength());
        from = first + text.GetLength();
    }

    // @NAME outside quoted parts: the value as text, dates and strings as
    // SQL literals.
    CString out;
    const char* p = query.GetText();
    while (*p) {
        const char c = *p;
        if (c == '\'' || c == '"') {
            const char* close = std::strchr(p + 1, c);
            const char* next = close ? close + 1 : p + std::strlen(p);
            out.Append(p, static_cast<int>(next - p));
            p = next;
            continue;
        }
        if (c != '@') {
            out += c;
            ++p;
            continue;
        }
        const char* end = NameEnd(p + 1);
        const CString name(p, static_cast<int>(end - p));
        CEvalValue value;
        CEvalValue* slot = &value;
        if (!ExecName(name, &slot, nullptr))
            return false;
        CString text;
        if (slot->IsString()) {
            // Apostrophes doubled: the value cannot end the literal early.
            text = "'";
            text += SqlEscapeText(slot->GetText());
            text += "'";
        } else if (slot->IsDate()) {
            CString date;
            slot->Format(date, 8);
            text = "'";
            text += date;
            text += "'";
        } else {
            slot->Format(text, 8);
        }
        out += text;
        p = end;
    }
    query = out;
    return true;
}
