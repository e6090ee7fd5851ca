// The host's named data contexts: cursors filled by queries, moved, tested
// and removed. A null context name is "CALVEX_DLL_CONTEXT".
#include "calvex/exports.h"
#include "calvex/state.h"
#include "script/evaluate.h"

namespace {

const char* ContextName(const char* name)
{
    return name ? name : kCalvexContext;
}

}  // namespace

int32_t kz_addcontext(const char* query, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    if (!e)
        return -1;
    int32_t number = -1;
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
    return !e || e->IsEofInContext(cursor, ContextName(name));
}

bool kz_removecontext(int32_t cursor, const char* name)
{
    CEvaluate* e = CalvexEvaluator();
    if (!e)
        return false;
    if (cursor == -1)
        e->RemoveAllCursors(ContextName(name));
    else
        e->RemoveCursor(cursor, ContextName(name));
    return true;
}
