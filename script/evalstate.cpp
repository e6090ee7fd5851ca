// Saved evaluator states (EVALUATESAVE, EVALUATERESTORE): a nested
// evaluation starts without the contexts, variables, arrays and named
// connections of the one around it and gives them back when it ends.
#include "script/evalstate.h"

#include <utility>

#include "core/odbc/database.h"
#include "platform/kernel/trynew.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/views.h"

CEvalState::CEvalState() = default;

CEvalState::~CEvalState() = default;

bool CEvaluate::PushState(bool keepContexts)
{
    std::unique_ptr<CEvalState> saved(TryNew<CEvalState>());
    if (!saved)
        return false;
    CEvalState* state = saved.get();
    try {
        m_states.push_back(std::move(saved));
    } catch (const std::bad_alloc&) {
        return false;
    }
    FlushErrorReset();
    state->locals.Swap(*m_locals);
    state->arrays.Swap(*m_arrays);
    // Connection numbers given out so far do not resolve until the restore.
    m_connections.Swap(state->connections);
    state->contextsKept = keepContexts;
    if (!keepContexts) {
        state->currentContext = -1;
        m_contexts.Swap(state->contexts, state->currentContext);
        state->views.swap(m_views);
    }
    InvalidateCaches();
    return true;
}

bool CEvaluate::PopState(bool keepContexts)
{
    if (m_states.empty())
        return false;
    std::unique_ptr<CEvalState> state = std::move(m_states.back());
    m_states.pop_back();
    // Names cached now may denote what is deleted below.
    InvalidateCaches();
    m_locals->Reset();
    m_locals->Swap(state->locals);
    m_arrays->Swap(state->arrays);
    m_connections.DropAll();  // those opened since the save
    m_connections.Swap(state->connections);
    if (!keepContexts && !state->contextsKept) {
        // The contexts made since the save go; the saved ones come back.
        m_contexts.Swap(state->contexts, state->currentContext);
        state->views.swap(m_views);
    }
    return true;
}
