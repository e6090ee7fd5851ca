// The tree runner's smallest steps, in line where they run most: the stop
// check after a node and a counter moved on by a constant.
#pragma once

#include "script/evaltree.h"
#include "script/evaltree_numbers.h"
#include "script/evaluate.h"

inline CTreeRunner::Outcome CTreeRunner::StopAfter(const evaltree::Node* node)
{
    if (node->token->m_next >= 0 && m_ev.m_stopRequest.load(std::memory_order_relaxed)) [[unlikely]] {
        m_ev.m_inEvaluation = false;
        return kStop;
    }
    return kOk;
}

[[gnu::always_inline]] inline bool CTreeRunner::FastAssign(evaltree::Node* node, CEvalValue* out)
{
    // A long variable moved on by a long constant (n += 1): the counters
    // of loops and IFs, without a call.
    if (node->kind == evaltree::Kind::kCompound && node->op <= kOpSubtractAssign) {
        const evaltree::Node* target = node->kids[0];
        const evaltree::Node* step = node->kids[1];
        if (target->kind == evaltree::Kind::kConst && target->plainTarget && step->kind == evaltree::Kind::kConst &&
            step->literal.m_type == kEvalLong) {
            CEvalValue* place = static_cast<CEvalValue*>(Shadow(node)->m_cachedValue);
            if (place && place->m_type == kEvalLong) {
                evaltree::AddOrSubtractLong(node->op, place->m_value.i, step->literal.m_value.i);
                if (out)
                    out->Clear();
                return true;
            }
        }
    }
    return FastAssignRest(node, out);
}
