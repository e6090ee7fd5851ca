// The host's named data contexts: cursors filled by queries, moved, tested,
// filled again and removed, and the evaluator's current variables. A null
// context name is "CALVEX_DLL_CONTEXT".
#include "calvex/exports.h"
#include "calvex/state.h"
#include "core/value/evalvalue.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

const char* ContextName(const char* name)
{
    // Only null selects the default; an empty string is passed on as a name of its own.
    return name ? name : kCalvexContext;
}

}  // namespace

int32_t kz_addcontext(const char* query, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    if (!e)
        return -1;
    int32_t number = -1;
    // The short circuit runs AddContext even for a null query, but the answer is then -1 whatever
    // the call gave. Only a non-negative result with a query lets number out.
    if (e->AddContext(ContextName(name), query, e->m_database, &number) < 0 || !query)
        return -1;
    return number;
}

bool kz_skipincontext(int32_t cursor, int32_t count, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    return e && e->SkipInContext(cursor, count, ContextName(name));
}

bool kz_eofcontext(int32_t cursor, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    // False also covers a missing evaluator, so a loop that runs until this turns true needs its
    // own exit for that case.
    return e && e->IsEofInContext(cursor, ContextName(name));
}

bool kz_removecontext(int32_t cursor, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    if (!e)
        return false;
    // Cursor -1 stands for all cursors of the context; any other number goes to RemoveCursor as
    // given.
    if (cursor == -1)
        e->RemoveAllCursors(ContextName(name));
    else
        e->RemoveCursor(cursor, ContextName(name));
    return true;
}

bool kz_addvar(const char* text)
{
    CEvaluate* e = CalvexEvaluator();
    CEvalValue scratch;
    // The value in scratch is dropped; the caller learns only whether the evaluation succeeded.
    return e && text && e->Evaluate(text, &scratch);
}

bool kz_clearvars()
{
    if (CEvaluate* e = CalvexEvaluator())
        e->SetVariables(nullptr, true, true);
    return true;
}

bool kz_selectcontext(const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    return e && e->SelectContext(ContextName(name));
}

int32_t kz_reccountcontext(int32_t cursor, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    // 0 is also the answer without an evaluator.
    return e ? e->GetRecordCountInContext(cursor, ContextName(name)) : 0;
}

bool kz_bofcontext(int32_t cursor, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    return e && e->IsBofInContext(cursor, ContextName(name));
}

bool kz_gotopcontext(int32_t cursor, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    CEvalContext* context = e ? e->GetContext(ContextName(name), nullptr) : nullptr;
    // The cursor is looked up before the move because GoTop's outcome is not passed on: true means
    // that context and cursor were found.
    if (!context || !context->GetCursor(cursor))
        return false;
    context->GoTop(cursor);
    return true;
}

bool kz_updatecontext(int32_t cursor, const char* query, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    // The query runs against the evaluator's m_database as it is at this call.
    return e && query && e->RequeryViewCursor(cursor, query, e->m_database, ContextName(name));
}
