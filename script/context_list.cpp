// The evaluator's list of data contexts and the current context.
#include "script/context_list.h"

#include <utility>

#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "platform/kernel/trynew.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/views.h"

// ---- the list ----

CEvalContextList::CEvalContextList() = default;

CEvalContextList::~CEvalContextList() = default;

int32_t CEvalContextList::Find(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->GetName().CompareNoCase(name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CEvalContextList::IndexOf(const CEvalContext* context) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == context)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CEvalContextList::Add(std::unique_ptr<CEvalContext> context)
{
    m_items.push_back(std::move(context));
    return Count() - 1;
}

void CEvalContextList::Remove(int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    // The current index is a position, so it moves with its context: with 3 current, removing 1
    // makes it 2, and removing 3 makes it -1.
    if (index == current)
        current = -1;
    else if (index < current)
        --current;
}

void CEvalContextList::Clear()
{
    m_items.clear();
    current = -1;
}

void CEvalContextList::ShareFrom(const CEvalContextList& other)
{
    // The new contexts go after those already here, so the other list's positions shift by this
    // count: with 2 here, its current 1 becomes 3. If nothing is current there, the current index
    // here stays.
    const int32_t first = Count();
    for (const std::unique_ptr<CEvalContext>& context : other.m_items) {
        auto shared = std::make_unique<CEvalContext>(context->GetName());
        shared->ShareCursorsOf(*context);
        m_items.push_back(std::move(shared));
    }
    if (other.current >= 0)
        current = first + other.current;
}

void CEvalContextList::Swap(Items& items, int32_t& currentIndex)
{
    m_items.swap(items);
    std::swap(current, currentIndex);
}

// ---- the evaluator's operations ----

int32_t CEvaluate::FindContext(const char* name) const
{
    return m_contexts.Find(name);
}

bool CEvaluate::SelectContext(const char* name)
{
    // Names cached as variables may be fields of the new current context.
    InvalidateCaches();
    // A null or blank name deselects and counts as success; an unknown one gives false and leaves
    // the current context.
    if (!name || IsBlankText(name)) {
        m_contexts.current = -1;
        return true;
    }
    const int32_t index = FindContext(name);
    if (index < 0)
        return false;
    m_contexts.current = index;
    return true;
}

CEvalContext* CEvaluate::GetContextAt(int32_t index) const
{
    return m_contexts.At(index);
}

CEvalContext* CEvaluate::GetContext(const char* name, int32_t* cursorNumber)
{
    // Only a view's name gives a cursor number; for a context name or a blank one the caller sees
    // -1.
    if (cursorNumber)
        *cursorNumber = -1;
    if (!name || IsBlankText(name))
        return GetContextAt(m_contexts.current);
    // A view names the context and the cursor it was opened into.
    if (const CEvalView* view = m_views.empty() ? nullptr : FindView(name); view && view->context >= 0) {
        if (cursorNumber)
            *cursorNumber = view->cursor;
        return GetContextAt(view->context);
    }
    // Reached when no view of that name is tied to a context: such a view hides a context of the
    // same name.
    return GetContextAt(FindContext(name));
}

int32_t CEvaluate::AddContext(const char* name, const char* query, CDatabase* database, int32_t* cursorNumber)
{
    if (!database)
        database = m_database;
    // Names cached as variables may be fields of the new cursor.
    InvalidateCaches();
    int32_t index = FindContext(name);
    // Only a context made here becomes current; an existing one gets the query's cursor without
    // being selected.
    if (index < 0) {
        std::unique_ptr<CEvalContext> context(TryNew<CEvalContext>(name));
        if (!context)
            return -1;
        index = m_contexts.Add(std::move(context));
        m_contexts.current = index;
    }
    // Without a query the context alone is found or made, and cursorNumber is not written.
    if (!query)
        return index;
    int32_t number = -1;
    const CString text(query);
    if (text.GetLength() >= 6 && text.Left(6).CompareNoCase("LOCAL:") == 0) {
        // "LOCAL: a char(10), b int": an empty table in memory with those fields.
        number = QueryIntoContext(index, "", database);
        if (number >= 0) {
            // The name and the text after the six-character prefix form the table definition: T
            // with "LOCAL: a char(10)" gives "T (  a char(10))".
            CString definition(name);
            definition += " ( ";
            definition += text.Mid(6);
            definition += ")";
            if (CContextCursor* cursor = GetContextAt(index)->GetCurrentCursor())
                cursor->m_table->Create(definition, true);
        }
    } else if (database) {
        number = QueryIntoContext(index, query, database);
    }
    if (cursorNumber)
        *cursorNumber = number;
    // The result is -1 also for a plain query with no database at hand; the context itself stays
    // in the list.
    return number < 0 ? -1 : index;
}

int32_t CEvaluate::QueryIntoContext(int32_t index, const char* query, CDatabase* database)
{
    if (!database)
        database = m_database;
    CEvalContext* context = GetContextAt(index);
    if (!context)
        return -1;
    const int32_t number = context->AddQueryCursor(query, database);
    InvalidateCaches();  // a new cursor can hide names the caches resolved
    // Fetched before the result is tested, because the error text of a failed query is read from
    // the cursor, if there is one.
    CContextCursor* cursor = context->GetCurrentCursor();
    if (number == -1) {
        ReportError("E004", true, -1, cursor ? cursor->m_errorText.GetText() : "", query, nullptr);
        return -1;
    }
    // The blank query of a LOCAL table raises no W001, since its fields are created only after
    // this method returns.
    if (cursor && cursor->m_table && cursor->m_table->GetOffsets().GetCount() == 0 && !m_contexts.quietQuery && query &&
        !IsBlankText(query))
        ReportError("W001", true, -1, "", query, nullptr);
    return number;
}

bool CEvaluate::RemoveContext(const char* name)
{
    // Null means the current context; with none current the index is -1 and the call returns
    // false.
    const int32_t index = name ? FindContext(name) : m_contexts.current;
    if (index < 0 || index >= m_contexts.Count())
        return false;
    // The views opened into it go; those of later contexts follow their
    // context down one place.
    for (size_t i = m_views.size(); i-- > 0;) {
        CEvalView* view = m_views[i].get();
        // Going backwards keeps the unvisited positions right after an erase. With context 1
        // removed, a view on 1 goes and a view on 2 now holds 1.
        if (view->context == index)
            m_views.erase(m_views.begin() + static_cast<std::ptrdiff_t>(i));
        else if (view->context > index)
            --view->context;
    }
    InvalidateCaches();
    m_contexts.Remove(index);
    return true;
}
