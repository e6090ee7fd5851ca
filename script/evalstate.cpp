// Saved evaluator states (EVALUATESAVE, EVALUATERESTORE): a nested
// evaluation starts without the contexts, variables, arrays and named
// connections of the one around it and gives them back when it ends.
#include <new>
#include <utility>

#include "core/odbc/database.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "script/views.h"

// One saved state: what the evaluator held at the save. The variables and
// arrays are moved into dictionaries of the state (the evaluator keeps its
// dictionary objects, which running function calls may point at).
struct CEvalState {
    std::vector<CEvalContext*> contexts;  // owned while saved
    int32_t currentContext = -1;
    bool contextsKept = false;
    CVariableDict locals;
    CArrayDict arrays;
    std::vector<CEvaluate::CNamedConnection> connections;  // owned while saved
    std::vector<CEvalView*> views;                         // owned while saved

    ~CEvalState()
    {
        for (CEvalView* view : views)
            delete view;
        for (CEvalContext* context : contexts)
            delete context;
        for (const CEvaluate::CNamedConnection& connection : connections)
            delete connection.database;
    }
};

bool CEvaluate::PushState(bool keepContexts)
{
    auto* state = new (std::nothrow) CEvalState;
    if (!state)
        return false;
    try {
        m_states.push_back(state);
    } catch (const std::bad_alloc&) {
        delete state;
        return false;
    }
    FlushErrorReset();
    state->locals.Swap(*m_locals);
    state->arrays.Swap(*m_arrays);
    // Connection numbers given out so far do not resolve until the restore.
    state->connections.swap(m_namedConnections);
    state->contextsKept = keepContexts;
    if (!keepContexts) {
        state->contexts.swap(m_contexts);
        state->currentContext = m_currentContext;
        m_currentContext = -1;
        state->views.swap(m_views);
    }
    InvalidateCaches();
    return true;
}

bool CEvaluate::PopState(bool keepContexts)
{
    if (m_states.empty())
        return false;
    CEvalState* state = m_states.back();
    m_states.pop_back();
    // Names cached now may denote what is deleted below.
    InvalidateCaches();
    m_locals->Reset();
    m_locals->Swap(state->locals);
    m_arrays->Swap(state->arrays);
    DropNamedConnections();  // those opened since the save
    m_namedConnections.swap(state->connections);
    if (!keepContexts && !state->contextsKept) {
        // The contexts made since the save go; the saved ones come back.
        state->contexts.swap(m_contexts);
        m_currentContext = state->currentContext;
        state->views.swap(m_views);
    }
    delete state;
    return true;
}
