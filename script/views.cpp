// The evaluator's views: reading them from spr_v000, opening them into
// data contexts and running them again.
#include "script/views.h"

#include <new>

#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "script/directory_query.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

// Turns a view name into rows that a script can read. OpenView takes the view from the m_views
// cache or, through FindOrLoadView, from spr_v000, evaluates its sqlText to get the SQL statement
// and runs that into a context. The first successful open leaves the cursor number in the view;
// later opens find it there and go through RequeryViewCursor instead. A name that cannot be loaded
// leaves nothing in the cache.
bool CEvalView::Load(const char* wanted, CDatabase* database)
{
    if (!wanted || !database)
        return false;
    CTable rows;
    const CString sql =
        CString("SELECT code, UPPER(name) AS name, sql_text, identity_column FROM spr_v000 WHERE name='") +
        SqlLiteralText(wanted) + "'";
    if (!QueryFirstRow(database, sql, rows))
        return false;
    code = RowText(rows, 0);
    name = RowText(rows, 1).Upper();
    sqlText = RowText(rows, 2);
    CEvalValue value;
    rows.GetFieldAsValue(3, &value);
    identity = value.GetInt();
    return true;
}

CEvalView* CEvaluate::FindView(const char* name) const
{
    if (!name)
        return nullptr;
    for (const std::unique_ptr<CEvalView>& view : m_views)
        if (view->name.CompareNoCase(name) == 0)
            return view.get();
    return nullptr;
}

// The name read back is compared again because FindView matches with CompareNoCase: a row that SQL
// matched more loosely would be cached under a name that later lookups miss. A null name passes
// FindView and is stopped by the second test.
CEvalView* CEvaluate::FindOrLoadView(const char* name)
{
    if (CEvalView* known = FindView(name))
        return known;
    if (!name || !m_database)
        return nullptr;
    std::unique_ptr<CEvalView> view(TryNew<CEvalView>());
    if (!view)
        return nullptr;
    // A name the table does not hold is not kept.
    if (!view->Load(name, m_database) || view->name.CompareNoCase(name) != 0)
        return nullptr;
    // The vector holds pointers, so a CEvalView* handed out earlier stays valid when the vector
    // grows.
    m_views.push_back(std::move(view));
    return m_views.back().get();
}

bool CEvaluate::OpenView(const char* viewName, const char* contextName)
{
    if (!viewName || IsBlankText(viewName))
        return false;
    if (!contextName || IsBlankText(contextName))
        contextName = viewName;
    CEvalView* view = FindOrLoadView(viewName);
    if (!view || IsBlankText(view->sqlText))
        return false;
    CEvalValue value;
    // Evaluated on every open, so the statement follows the current values of whatever the
    // expression uses.
    if (!Evaluate(view->sqlText, &value) || !value.IsString())
        return false;
    const CString sql(value.GetText());
    // A failed first open leaves the cursor negative, so the next open comes through here again.
    if (view->cursor < 0) {
        const int32_t existing = FindContext(contextName);
        if (existing >= 0) {
            view->cursor = QueryIntoContext(existing, sql, m_database);
            view->context = existing;
            return view->cursor >= 0;
        }
        int32_t number = -1;
        view->context = AddContext(contextName, sql, m_database, &number);
        view->cursor = number;
        return number >= 0;
    }
    return RequeryViewCursor(view->cursor, sql, m_database, contextName);
}

bool CEvaluate::RequeryViewCursor(int32_t cursorNumber, const char* sql, CDatabase* database, const char* contextName)
{
    CEvalContext* context = contextName ? GetContextAt(FindContext(contextName)) : GetContextAt(m_contexts.current);
    if (!context)
        return false;
    const bool ok = context->RequeryCursor(cursorNumber, sql, database ? database : m_database);
    // Done before the result is looked at, so a failed requery drops the caches too.
    InvalidateCaches();  // the cursor's fields may have changed
    CContextCursor* cursor = context->GetCursor(cursorNumber);
    if (!ok) {
        ReportError("E004", true, -1, cursor ? cursor->m_errorText.GetText() : "", sql, nullptr);
    } else if (cursor && cursor->m_table && cursor->m_table->GetOffsets().GetCount() == 0) {
        // An empty result is only a warning; the method still answers true.
        ReportError("W001", true, -1, "", sql, nullptr);
    }
    return ok;
}
