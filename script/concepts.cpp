// The concept directory: concepts and constants read from the database.
#include "script/concepts.h"

#include <cmath>
#include <cstdio>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/trynew.h"
#include "platform/tsql/tsql.h"
#include "script/directory_query.h"

namespace {

// Reads the columns of a table's current row by position.
class CRowReader {
public:
    explicit CRowReader(CTable& table) : m_table(table) {}
    CString Text(int i) { return RowText(m_table, i); }
    int32_t Int(int i) { return Read(i).GetInt(); }
    double Double(int i) { return Read(i).GetDouble(); }
    CDateTime Date(int i)
    {
        Read(i);
        return m_value.IsDate() ? m_value.GetDate() : CDateTime();
    }

private:
    // One value serves all columns: the result holds only until the next Read, and clearing it
    // first keeps a column that yields nothing from showing the previous one.
    const CEvalValue& Read(int i)
    {
        m_value.Clear();
        m_table.GetFieldAsValue(i, &m_value);
        return m_value;
    }
    CTable& m_table;
    CEvalValue m_value;
};

CString Trimmed(const CString& text)
{
    CString out(text);
    out.TrimLeft();
    out.TrimRight();
    return out;
}

// A date and time as an SQL literal's text: day.month.yy for SQL Server
// and PostgreSQL (whose session reads it day first), an ISO text for any
// other source, which keeps dates as ISO texts.
CString SqlDateTimeText(const CDateTime& when, CDatabase* database)
{
    if (database->GetDialect() == tsql::Dialect::Other || database->GetDialect() == tsql::Dialect::SQLite)
        return DateTimeToString(when.date, when.time, 7, '-');
    return DateTimeToString(when.date, when.time, 0, '.');
}

}  // namespace

int64_t ConceptClockSeconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970 in 100 ns units since 1601
    const ULONGLONG quad = FileTimeToQuad(now);
    // The test keeps the unsigned difference from wrapping when the clock is before 1970.
    // Fractions are dropped, so 25000000 units past the epoch give 2.
    return quad > kUnixEpoch ? static_cast<int64_t>((quad - kUnixEpoch) / 10000000ULL) : 0;
}

// Writes the value as source text, which ResolveConcept later evaluates like any other expression.
// An unknown type word gives an empty string literal.
CString ConstantExpressionText(const CString& type, const CString& analit, const CString& text, double number,
                               const CDateTime& date)
{
    char buffer[64];
    if (type == "analit")
        return CString("'") + analit + "'";
    if (type == "char")
        return CString("'") + text + "'";
    if (type == "int" || type == "bit") {
        // Truncated first because %.0f rounds: 2.7 gives 2, not 3. A bit becomes a comparison, so
        // 1 gives "1 == 1", which is true, and 0 gives "0 == 1", which is false.
        std::snprintf(buffer, sizeof buffer, "%.0f", std::trunc(number));
        CString out(buffer);
        if (type == "bit")
            out += " == 1";
        return out;
    }
    if (type == "float") {
        std::snprintf(buffer, sizeof buffer, "%.8f", number);
        return CString(buffer);
    }
    if (type == "datetime")
        return CString("{") + DateToString(date.date, 0, 0, '.') + "}";
    return CString("''");
}

void CConcept::Reset()
{
    identity = 0;
    fieldBound = 0;
    kind = kConceptField;
    loadTime = 0;
    reload = 1;
}

bool CConcept::Load(const char* wanted, CDatabase* database, const char* table, const CDateTime& constantsDate)
{
    if (!wanted || !database)
        return false;
    bool read = false;
    if (wanted[0] == '@')
        read = LoadConcept(wanted, database, table);
    else if (wanted[0] == '_')
        read = LoadConstant(wanted, database, constantsDate);
    // This part runs after a failed read too: the old values stay in use, and the cleared flag
    // sends Refresh back to its timed check instead of a read at each call.
    expression = Trimmed(expression);
    reload = 0;
    return read;
}

bool CConcept::LoadConcept(const char* wanted, CDatabase* database, const char* table)
{
    CTable rows;
    // The fields below are taken by position, so the column order here and the indexes there must
    // change together.
    const CString sql = CString("SELECT code, UPPER(name) AS name, label_, f_field, fname, e_type, expr_ , r_name, "
                                "default_, type_, identity_column, edit_dat FROM ") +
                        table + " WHERE name='" + SqlLiteralText(wanted) + "'";
    if (!QueryFirstRow(database, sql, rows))
        return false;
    CRowReader row(rows);
    code = row.Text(0);
    name = row.Text(1).Upper();
    label = row.Text(2);
    fieldBound = static_cast<uint8_t>(row.Int(3) != 0);
    fieldName = row.Text(4);
    kind = row.Int(5);
    expression = row.Text(6);
    resultField = row.Text(7);
    defaultText = row.Text(8);
    type = Trimmed(row.Text(9));
    identity = row.Int(10);
    editDate = row.Date(11);
    constant = 0;
    loadTime = ConceptClockSeconds();
    return true;
}

// Loads a constant as an expression concept: its value becomes literal text in expression, and the
// texts that only concepts use are emptied.
bool CConcept::LoadConstant(const char* wanted, CDatabase* database, const CDateTime& constantsDate)
{
    CTable rows;
    const CString sql = CString("SELECT code, UPPER(name) AS name,\t\t\t\t\tanalit, txt, flt, dt, f_periodic,\t\t\t"
                                "type_, identity_column, edit_dat\tFROM sprconstants WHERE name='") +
                        SqlLiteralText(wanted) + "'";
    if (!QueryFirstRow(database, sql, rows))
        return false;
    CRowReader row(rows);
    code = row.Text(0);
    name = row.Text(1).Upper();
    CString analit = row.Text(2);
    CString text = row.Text(3);
    double number = row.Double(4);
    CDateTime date = row.Date(5);
    const bool periodic = row.Int(6) != 0;
    type = Trimmed(row.Text(7));
    identity = row.Int(8);
    editDate = row.Date(9);
    label.Empty();
    fieldName.Empty();
    resultField.Empty();
    defaultText.Empty();
    fieldBound = 0;
    kind = kConceptExpression;

    // Without a matching row the values of the sprconstants row stay. With values dated 1 January
    // and 1 March, a constants date of 15 February picks January's; with no constants date the
    // filter is empty and March's is taken.
    if (periodic) {
        // The newest value dated on or before the constants date.
        CString filter;
        if (!constantsDate.IsEmpty()) {
            // Must run before the period query, whose date text has the day first.
            if (database->GetDialect() == tsql::Dialect::PostgreSQL)
                database->ExecuteSQL("SET DATEFORMAT dmy");
            filter = CString(" AND date <= '") + SqlDateTimeText(constantsDate, database) + "'";
        }
        const CString quotedCode = SqlLiteralText(code);
        const CString periodSql = CString("SELECT analit, txt, flt, dt, type_ FROM specconstants\t\t\t\t\t\t\t\t"
                                          "WHERE code= '") +
                                  quotedCode +
                                  "' AND date =\t\t\t(SELECT MAX(date) FROM specconstants\t\t\t WHERE code= '" +
                                  quotedCode + "'\t\t\t\t" + filter + ")";
        CTable period;
        if (QueryFirstRow(database, periodSql, period)) {
            CRowReader value(period);
            analit = value.Text(0);
            text = value.Text(1);
            number = value.Double(2);
            date = value.Date(3);
            type = Trimmed(value.Text(4));
        }
    }
    // Built only now because the period's row may have replaced the type as well as the value.
    expression = ConstantExpressionText(type, analit, text, number, date);
    constant = 1;
    loadTime = ConceptClockSeconds();
    return true;
}

CConceptDirectory::CConceptDirectory(CDatabase* database, const char* table)
    : m_table(table ? table : "sprconcepts"),
      m_database(database)
{}

CConceptDirectory::~CConceptDirectory() = default;

// Looks in the cache, then among recent misses, and only then in the database. The directory keeps
// ownership; a record's address holds while the list grows, but a later call may reload its
// contents.
CConcept* CConceptDirectory::GetConcept(const char* name)
{
    if (!name || (name[0] != '@' && name[0] != '_'))
        return nullptr;
    for (const std::unique_ptr<CConcept>& record : m_concepts)
        if (record->name.CompareNoCase(name) == 0)
            return Refresh(record.get());
    const int64_t now = ConceptClockSeconds();
    for (size_t i = 0; i < m_misses.size(); ++i) {
        if (m_misses[i].name.CompareNoCase(name) != 0)
            continue;
        // A miss noted at second 100 answers null through 129; at 130 it is removed and the tables
        // are asked again, so a name has at most one entry.
        if (now - m_misses[i].time <= kCheckSeconds)
            return nullptr;
        m_misses.erase(m_misses.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    std::unique_ptr<CConcept> record(TryNew<CConcept>());
    if (!record)
        return nullptr;
    record->Load(name, m_database, m_table, m_constantsDate);
    // Load's result is not needed: a new record's name stays empty unless a row was read. The name
    // is compared as well, because a database may match more loosely and the cache search would
    // then not find the record.
    if (record->name.IsEmpty() || record->name.CompareNoCase(name) != 0) {
        m_misses.push_back({CString(name), now});
        return nullptr;
    }
    m_concepts.push_back(std::move(record));
    return m_concepts.back().get();
}

// A given record is returned even when its row is gone or the read fails; its last values then
// stay in use.
CConcept* CConceptDirectory::Refresh(CConcept* record)
{
    if (!record)
        return nullptr;
    const int64_t now = ConceptClockSeconds();
    if (!record->reload && now - record->loadTime <= kCheckSeconds)
        return record;
    if (record->reload && !record->name.IsEmpty()) {
        // A copy, because Load assigns the record's name while it works from the name passed in.
        const CString name = record->name;
        record->Load(name, m_database, m_table, m_constantsDate);
        return record;
    }
    // Read again only when the row changed since the last load. A
    // constant's row lies in the constants table.
    const CString table = record->constant ? CString("sprconstants") : m_table;
    char identity[16];
    std::snprintf(identity, sizeof identity, "%d", record->identity);
    CTable rows;
    // The row is found by its identity, so a renamed one is still found and is loaded under its
    // present name.
    if (QueryFirstRow(m_database, CString("SELECT name, edit_dat FROM ") + table + " WHERE identity_column=" + identity,
                      rows)) {
        CRowReader row(rows);
        const CString rowName = row.Text(0);
        if (record->editDate.IsLess(row.Date(1)) && record->Load(rowName, m_database, m_table, m_constantsDate))
            return record;
    }
    // Starts another 29 seconds without a query, whether the row was unchanged, gone or
    // unreadable.
    record->loadTime = now;
    return record;
}

int32_t CConceptDirectory::MarkForReload()
{
    // Only sets flags; the reading happens in Refresh at each constant's next use, with the
    // constants date set by then. Concept rows are read without that date, so they are left alone.
    for (const std::unique_ptr<CConcept>& record : m_concepts)
        if (record->constant)
            record->reload = 1;
    return GetCount();
}
