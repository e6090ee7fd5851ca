/*
 * Gives scripts access to tabular data through a context's list of cursors. Calls for one cursor
 * turn its number into the object through FindCursor and GetCursor and then act on its table,
 * while a field read by name alone asks the cursors from the newest to the oldest. The table's
 * current record is the shared state: moves and searches change it, and field access works on it
 * unless the cursor carries a record image. A search leaves its text or value in the cursor, and
 * continuing it depends on that. Index slots belong to the context and must be closed before the
 * table under them is deleted.
 */
#include "script/evalcontext.h"

#include "core/tables/record.h"
#include "core/tables/table.h"
#include "core/tables/tablendx.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/trynew.h"
#include "script/compiler.h"
#include "script/evaluate.h"

namespace {

// Field i of a record as a value of its own kind: text -> string, int ->
// long, float and double -> double, date-time -> date, logical -> logical,
// binary -> binary. Other types are not read.
bool ReadRecordField(CRecord& record, int i, CEvalValue* value)
{
    // The type is checked before anything is bound, so a false return leaves both the record's
    // binding and the value untouched.
    switch (record.GetFieldType(i)) {
    case FIELD_CHAR:
    case FIELD_TEXT:
    case FIELD_INT:
    case FIELD_FLOAT:
    case FIELD_DOUBLE:
    case FIELD_DATETIME:
    case FIELD_DATETIME2:
    case FIELD_LOGICAL:
    case FIELD_BINARY: break;
    default: return false;
    }
    // Bind the value to the field with copying, then put the previous
    // binding back: the value keeps a copy of the field's content.
    void* previous = record.BindValue(i, value);
    record.CopyToVariable(i);
    // Without this the record would keep pointing at the caller's value, which may be gone by the
    // next copy.
    record.SetVariablePointer(i, previous);
    return true;
}

}  // namespace

// ---- CContextCursor ----

CContextCursor::CContextCursor(int32_t number) : m_number(number), m_table(new CTable) {}

CContextCursor::CContextCursor(int32_t number, const char* query, CDatabase* database)
    : m_number(number),
      m_table(new CTable),
      m_query(query ? query : "")
{
    // A blank query is no failure: the cursor keeps its number, and HasOpenTable answers false for
    // it.
    if (!query || IsBlankText(query))
        return;
    if (!m_table->CreateFromQuery(query, database, nullptr, true)) {
        // The text is taken from the table, so it has to be read before the table is deleted.
        m_errorText = m_table->GetErrorText();
        delete m_table;
        m_table = nullptr;
        // With this number GetCursor treats the cursor as absent, though it still takes a place in
        // the context's list.
        m_number = -1;
    }
}

CContextCursor::CContextCursor(int32_t number, CTable* borrowed, CRecord* record)
    : m_number(number),
      m_table(borrowed),
      m_borrowed(true),
      m_record(record)
{}

CContextCursor::~CContextCursor()
{
    // The index pointers are left alone here, because the context's slots own those objects.
    if (!m_borrowed)
        delete m_table;
    delete m_searchValue;
}

bool CContextCursor::Skip(int32_t n)
{
    if (!HasOpenTable())
        return false;
    if (m_activeIndex) {
        int result = 0;
        const bool back = n < 0;
        // One key per pass, with n moving towards zero: for n = -3 and two keys before the current
        // one, the third GetPrevKey reports no more keys and the loop ends with n at -1.
        while (n != 0 && result == 0) {
            result = n > 0 ? m_activeIndex->GetNextKey() : m_activeIndex->GetPrevKey();
            n += n > 0 ? -1 : 1;
        }
        // Through an index the answer is whether each step found a key, whatever the table
        // position is; n = 0 takes no step and gives true.
        if (result == 0)
            return true;
        // Past the start of the index: the first position; past its end (or
        // an index error): the end of data.
        if (back && result == kNdxNoMoreKeys)
            m_table->Go(0);
        else
            GoToEnd();
        return false;
    }
    const int position = m_table->Skip(n);
    return position > 0 && position < m_table->GetRecCount();
}

void CContextCursor::GoToEnd()
{
    // Positions count from 0, so with 10 records the last one is at 9 and position 10 is the end.
    m_table->Go(m_table->GetRecCount());
}

// Callers have to make sure that the table is open; nothing here checks it.
bool CContextCursor::StepForward()
{
    if (m_activeIndex) {
        if (m_activeIndex->GetNextKey() == 0)
            return true;
        GoToEnd();
        return false;
    }
    m_table->Skip(1);
    return !m_table->IsEof();
}

bool CContextCursor::GoTop()
{
    if (!HasOpenTable())
        return false;
    if (m_activeIndex) {
        if (m_activeIndex->GetFirstKey() == 0)
            return true;
        GoToEnd();  // no keys: no record
        return false;
    }
    // In table order the result is true even when there is no record to stand on, so a caller that
    // goes on to read must test for the end, as ScanForExpression does.
    m_table->GoTop();
    return true;
}

bool CContextCursor::GoBottom()
{
    if (!HasOpenTable())
        return false;
    if (m_activeIndex) {
        if (m_activeIndex->GetLastKey() == 0)
            return true;
        GoToEnd();
        return false;
    }
    // The last record that is not deleted (the end when every one is).
    int position = m_table->Go(m_table->GetRecCount() - 1);
    // The walk stops at position 0 whether or not that record is deleted, which is why the test is
    // repeated below. With records 0 to 4 and 3 and 4 deleted, it ends on 2.
    while (position > 0 && m_table->IsDeleted())
        position = m_table->Go(position - 1);
    if (m_table->IsDeleted())
        GoToEnd();
    return true;
}

int32_t CContextCursor::ScanForExpression(CEvaluate* evaluator, bool fromCurrent)
{
    // Compiled once for the whole scan; each record runs the same program.
    CEvalProgram program;
    // A text that does not compile gives -1 before the table has moved.
    if (!evaluator->Compile(m_searchText, &program))
        return -1;
    // A new search tests the record it stands on first; a continued one steps off it first, or it
    // would find the same match again.
    bool first = fromCurrent;
    for (;;) {
        if (!first && !StepForward())
            return 0;
        first = false;
        if (m_table->IsEof())
            return 0;
        CEvalValue result;
        if (!evaluator->RunProgram(&result, &program, m_searchText))
            return -1;
        if (result.IsTrue())
            return 1;
    }
}

bool CContextCursor::FindByExpression(const char* expression, CEvaluate* evaluator)
{
    if (!expression || !evaluator || !HasOpenTable())
        return false;
    // This empties m_searchText, so the expression passed in must not be that member's own text.
    ForgetSearch();
    m_searchKind = 0;
    // Remembered before the scan starts, so the search stays in place for ContinueSearch even when
    // this call finds nothing.
    m_searchText = expression;
    if (!GoTop())
        return false;
    return ScanForExpression(evaluator, true) == 1;
}

bool CContextCursor::LocateByField(const char* field, const CEvalValue* value)
{
    if (!field || !value || value->IsEmpty() || !HasOpenTable())
        return false;
    // This deletes the remembered value before the new one is copied, so the value passed in must
    // not be m_searchValue itself.
    ForgetSearch();
    m_searchKind = 0;
    m_searchField = field;
    m_searchValue = new CEvalValue(*value);
    return m_table->LocateFirst(m_table->GetFieldIndex(field), *value);
}

void CContextCursor::ForgetSearch()
{
    m_searchKind = -1;
    m_searchText.Empty();
    m_searchField.Empty();
    delete m_searchValue;
    // Set to null because the destructor and the next call delete the pointer again, and
    // ContinueSearch tests it.
    m_searchValue = nullptr;
    m_searchIndex = nullptr;
    m_searchNumber = 0;
}

bool CContextCursor::ContinueSearch(CEvaluate* evaluator)
{
    if (!evaluator || m_searchKind != 0 || !HasOpenTable())
        return false;
    // Expression and field searches share kind 0; a remembered field name is what tells them
    // apart.
    if (!m_searchField.IsEmpty() && m_searchValue && !m_searchValue->IsEmpty())
        return m_table->LocateNextByName(m_searchField, *m_searchValue);
    if (IsBlankText(m_searchText))
        return false;
    if (m_table->IsEof())
        return false;
    return ScanForExpression(evaluator, false) == 1;
}

bool CContextCursor::HasOpenTable() const
{
    return m_table && m_table->IsTableOpen();
}

bool CContextCursor::GetFieldValue(const char* field, CEvalValue* value)
{
    if (!value || !field)
        return false;
    // A record image takes precedence over the table, which then need not be open.
    if (m_record) {
        const int i = m_record->FindField(field);
        return i >= 0 && ReadRecordField(*m_record, i, value);
    }
    if (!HasOpenTable())
        return false;
    const int i = m_table->GetRecord().FindField(field);
    return i >= 0 && ReadRecordField(m_table->GetRecord(), i, value);
}

int CContextCursor::GetFieldType(const char* field) const
{
    if (!field)
        return 0;
    if (m_record)
        return m_record->GetFieldType(m_record->FindField(field));
    if (!HasOpenTable())
        return 0;
    const int i = m_table->GetRecord().FindField(field);
    return i >= 0 ? m_table->GetFieldType(i) : 0;
}

bool CContextCursor::SetFieldValueByName(const char* field, const CEvalValue* value)
{
    if (!field || !value || value->IsEmpty() || !HasOpenTable())
        return false;
    m_table->SetFieldValueByName(field, *value);
    return true;
}

// ---- CEvalContext ----

CEvalContext::CEvalContext(const char* name) : m_name(CString(name ? name : "").Upper()) {}

CEvalContext::~CEvalContext()
{
    // Indexes first: they are attached to the cursors' tables.
    for (CContextIndexSlot& slot : m_slots)
        slot.Close(slot.temporary);
    m_cursors.clear();
}

int32_t CEvalContext::FindCursor(int32_t number) const
{
    // In an empty list this gives -1 as well, the same answer as for an absent cursor.
    if (number == -1)
        return GetCursorCount() - 1;
    for (int32_t i = 0; i < GetCursorCount(); ++i)
        if (m_cursors[static_cast<size_t>(i)]->m_number == number)
            return i;
    return -1;
}

CContextCursor* CEvalContext::GetCursorAt(int32_t index) const
{
    if (index < 0 || index >= GetCursorCount())
        return nullptr;
    return m_cursors[static_cast<size_t>(index)].get();
}

CContextCursor* CEvalContext::GetCursor(int32_t number) const
{
    // The newest cursor may be a failed one. With cursors 1 and 2 and then a failed query, number
    // -1 gives null here, not cursor 2.
    CContextCursor* cursor = GetCursorAt(FindCursor(number));
    // A failed query's cursor counts as absent.
    return cursor && cursor->m_number != -1 ? cursor : nullptr;
}

int32_t CEvalContext::AddCursor(CContextCursor* cursor)
{
    if (!cursor)
        return -1;
    m_cursors.emplace_back(cursor);
    // This is an index into the list, not a cursor number, and a failed query's cursor becomes
    // current too.
    m_currentCursor = GetCursorCount() - 1;
    return cursor->m_number;
}

void CEvalContext::ShareCursorsOf(const CEvalContext& other)
{
    // The copies use the same table objects, so a move through one context moves the other, and
    // the other's tables must outlive these cursors. Active indexes are not carried over: the
    // copies move in table order.
    for (const std::unique_ptr<CContextCursor>& cursor : other.m_cursors)
        m_cursors.push_back(std::make_unique<CContextCursor>(cursor->m_number, cursor->m_table, cursor->m_record));
    m_lastNumber = other.m_lastNumber;
    // The index fits only if this context had no cursors before the call, since the shared ones
    // are appended.
    m_currentCursor = other.m_currentCursor;
}

int32_t CEvalContext::AddQueryCursor(const char* query, CDatabase* database)
{
    // The number is used up even when the query fails: after cursor 1 and a failed query, the next
    // cursor is number 3.
    auto* cursor = TryNew<CContextCursor>(NextNumber(), query, database);
    return AddCursor(cursor);
}

bool CEvalContext::RequeryCursor(int32_t number, const char* query, CDatabase* database)
{
    CContextCursor* cursor = GetCursor(number);
    if (!cursor || cursor->m_borrowed || !query || IsBlankText(query))
        return false;
    cursor->m_query = query;
    auto* table = TryNew<CTable>();
    if (!table)
        return false;
    // The new table is filled beside the old one, so on failure the old rows, indexes and
    // remembered search are still in place.
    if (!table->CreateFromQuery(query, database, nullptr, true)) {
        cursor->m_errorText = table->GetErrorText();
        delete table;
        return false;
    }
    // Indexes over the old rows go with them.
    for (CContextIndexSlot& slot : m_slots)
        if (slot.cursor == cursor && slot.index)
            slot.Close(slot.temporary);
    // This deletes the old table, so it must come after the slots have detached their indexes from
    // it.
    cursor->ReplaceTable(table);
    return true;
}

void CContextCursor::ReplaceTable(CTable* table)
{
    ForgetSearch();
    m_activeIndex = nullptr;
    // The old ownership flag decides this, so it must be read before it is cleared below.
    if (!m_borrowed)
        delete m_table;
    m_table = table;
    m_borrowed = false;
    m_record = nullptr;
    m_errorText.Empty();
}

bool CEvalContext::GetFieldValue(const char* field, CEvalValue* value)
{
    if (!value)
        return false;
    value->Clear();
    // A cursor that has the field in a type without a value form also answers false, so an older
    // cursor's field of the same name can supply the value.
    for (int32_t i = GetCursorCount() - 1; i >= 0; --i)
        if (m_cursors[static_cast<size_t>(i)]->GetFieldValue(field, value))
            return true;
    return false;
}

int CEvalContext::GetFieldType(const char* field) const
{
    for (int32_t i = GetCursorCount() - 1; i >= 0; --i)
        if (const int type = m_cursors[static_cast<size_t>(i)]->GetFieldType(field))
            return type;
    return 0;
}

bool CEvalContext::PutFieldValue(int32_t number, const char* field, const CEvalValue* value)
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->SetFieldValueByName(field, value);
}

bool CEvalContext::IsEof(int32_t number) const
{
    CContextCursor* cursor = GetCursor(number);
    return !cursor || !cursor->HasOpenTable() || cursor->m_table->IsEof();
}

int32_t CEvalContext::GetRecNo(int32_t number) const
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->HasOpenTable() ? cursor->m_table->GetRecNo() : 0;
}

int32_t CEvalContext::GetRecordCount(int32_t number) const
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->HasOpenTable() ? cursor->m_table->GetOffsets().GetCount() : 0;
}

bool CEvalContext::Skip(int32_t number, int32_t n)
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->Skip(n);
}

bool CEvalContext::GoToRecord(int32_t number, int32_t position)
{
    CContextCursor* cursor = GetCursor(number);
    if (!cursor || !cursor->HasOpenTable())
        return false;
    // Record 0 is a record like any other: only the end is no record.
    return cursor->m_table->Go(position) < cursor->m_table->GetRecCount();
}

bool CEvalContext::GoTop(int32_t number)
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->GoTop();
}

bool CEvalContext::GoBottom(int32_t number)
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->GoBottom();
}

bool CEvalContext::AppendBlankRecords(int32_t number, int32_t n)
{
    CContextCursor* cursor = GetCursor(number);
    if (!cursor)
        return false;
    // A zero or negative n, or a table that is not open, appends nothing and still gives true.
    for (int32_t i = 0; i < n && cursor->HasOpenTable(); ++i)
        cursor->m_table->AppendBlank();
    return true;
}

bool CEvalContext::FindByExpression(int32_t number, const char* expression, CEvaluate* evaluator)
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->FindByExpression(expression, evaluator);
}

bool CEvalContext::FindByField(int32_t number, const char* field, const CEvalValue* value)
{
    CContextCursor* cursor = GetCursor(number);
    return cursor && cursor->LocateByField(field, value);
}

bool CEvalContext::FindContinue(int32_t number, CEvaluate* evaluator)
{
    CContextCursor* cursor = GetCursor(number);
    if (!cursor)
        return false;
    // Key searches go on through their own index and need no evaluator; for the other kinds
    // ContinueSearch refuses a null one.
    if (cursor->m_searchKind == 1 || cursor->m_searchKind == 2)
        return cursor->KeyMatches();
    return cursor->ContinueSearch(evaluator);
}

bool CEvalContext::ExportCursorToDatabase(int32_t number, CDatabase* database, const char* tableName,
                                          const char* fields, const char* excluded, CString* errorText,
                                          CString* sqlText)
{
    CContextCursor* cursor = GetCursor(number);
    // This return leaves errorText and sqlText as the caller passed them; they are written only
    // after a failed export, and must not be null then.
    if (!cursor || !cursor->HasOpenTable())
        return false;
    constexpr int kBatchLength = 200000;
    if (cursor->m_table->ExportToDatabase(tableName, database, kBatchLength, fields, excluded))
        return true;
    *errorText = cursor->m_table->GetErrorText();
    *sqlText = cursor->m_table->GetSqlText();
    return false;
}
