// Removing the cursors of a context, and the host's moves and tests of a
// cursor by context name.
#include "script/evalcontext.h"
#include "script/evaluate.h"

// The number names a cursor, and FindCursor turns it into a position in the list. The file of an
// attached index is deleted only if its slot is temporary; otherwise it stays on disk.
bool CEvalContext::RemoveCursor(int32_t number)
{
    const int32_t index = FindCursor(number);
    if (index < 0)
        return false;
    CContextCursor* cursor = m_cursors[static_cast<size_t>(index)].get();
    // Indexes first: they are attached to the cursor's table.
    for (CContextIndexSlot& slot : m_slots)
        if (slot.cursor == cursor && slot.index)
            slot.Close(slot.temporary);
    m_cursors.erase(m_cursors.begin() + index);
    // Keeps the position inside the shorter list: when the only cursor goes, the count is 0 and
    // the position becomes -1.
    if (m_currentCursor >= GetCursorCount())
        m_currentCursor = GetCursorCount() - 1;
    return true;
}

void CEvalContext::RemoveAllCursors()
{
    // Closed slots stay in the list with a null index, so slot numbers do not shift and
    // CreateIndex can refill them.
    for (CContextIndexSlot& slot : m_slots)
        if (slot.index)
            slot.Close(slot.temporary);
    m_cursors.clear();
    m_currentCursor = -1;
    m_lastNumber = 0;
}

int32_t CEvaluate::RemoveCursor(int32_t cursorNumber, const char* contextName)
{
    // A view's name also leads to its context here, but its cursor is not fetched: the number
    // passed in decides.
    CEvalContext* context = GetContext(contextName, nullptr);
    if (!context)
        return 0;
    // Names cached as variables may be fields of the cursor.
    InvalidateCaches();
    return context->RemoveCursor(cursorNumber) ? 1 : 0;
}

int32_t CEvaluate::RemoveAllCursors(const char* contextName)
{
    CEvalContext* context = GetContext(contextName, nullptr);
    if (!context)
        return 0;
    InvalidateCaches();
    // Read before the removal, which brings the count to 0.
    const bool any = context->GetCursorCount() > 0;
    context->RemoveAllCursors();
    return any ? 1 : 0;
}

bool CEvaluate::SkipInContext(int32_t cursorNumber, int32_t n, const char* contextName)
{
    CEvalContext* context = GetContext(contextName, nullptr);
    CContextCursor* cursor = context ? context->GetCursor(cursorNumber) : nullptr;
    if (!cursor || !cursor->HasOpenTable())
        return false;
    // The outcome of the move is not passed on: true tells only that an open table was there to
    // move in.
    context->Skip(cursorNumber, n);
    return true;
}

bool CEvaluate::IsEofInContext(int32_t cursorNumber, const char* contextName)
{
    CEvalContext* context = GetContext(contextName, nullptr);
    // A missing context counts as the end, so a loop waiting for it stops.
    return !context || context->IsEof(cursorNumber);
}

bool CEvalContext::IsBof(int32_t number) const
{
    CContextCursor* cursor = GetCursor(number);
    // Positions count from 0: the first record is below 1.
    return !cursor || !cursor->HasOpenTable() || GetRecNo(number) < 1;
}

bool CEvaluate::IsBofInContext(int32_t cursorNumber, const char* contextName)
{
    CEvalContext* context = GetContext(contextName, nullptr);
    return !context || context->IsBof(cursorNumber);
}

int32_t CEvaluate::GetRecordCountInContext(int32_t cursorNumber, const char* contextName)
{
    CEvalContext* context = GetContext(contextName, nullptr);
    return context ? context->GetRecordCount(cursorNumber) : 0;
}
