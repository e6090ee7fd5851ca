// Members of automation objects held in variables ("O.N"), read and
// written by a tree without walking the path again: the variable is
// looked up once per tree epoch, the member's dispatch id is kept by the
// object's wrapper (CEvalOleObject), and anything that could make the
// path mean something else takes the full road (CEvaluate::ExecName and
// CEvaluate::SetVariable).
#include "core/value/oleobject.h"
#include "script/evaltree.h"
#include "script/evaluate.h"
#include "script/objects/automation.h"
#include "script/unwind.h"

using evaltree::Node;

namespace {

// Holds a reference on a wrapper for a call that may let go of the value
// it came from.
class CWrapperHold {
public:
    explicit CWrapperHold(CEvalOleObject* wrapper) : m_wrapper(wrapper) { m_wrapper->AddRef(); }
    ~CWrapperHold() { m_wrapper->Release(); }
    CWrapperHold(const CWrapperHold&) = delete;
    CWrapperHold& operator=(const CWrapperHold&) = delete;

private:
    CEvalOleObject* m_wrapper;
};

}  // namespace

CEvalOleObject* CTreeRunner::MemberObject(Node* node)
{
    // The object cursor's alias, a current object's members and the
    // walk-through see dotted names their own way.
    if (m_ev.m_contexts.objectCursor || m_ev.m_currentObject || m_ev.m_walkThrough)
        return nullptr;
    if (node->memberEpoch != m_tree.m_epoch) {
        // Data contexts and variables change only where the epoch moves on.
        node->memberEpoch = m_tree.m_epoch;
        node->memberOwner = nullptr;
        const char* text = node->kind == evaltree::Kind::kName ? node->token->m_text : node->literal.GetText();
        const CString name(text, node->memberAt - 1);
        if (m_ev.FindContext(name) >= 0)
            return nullptr;
        CEvalValue* found = m_ev.LookupVariable(name);
        if (found && !m_ev.m_memberFound)
            node->memberOwner = found;
    }
    const CEvalValue* owner = node->memberOwner;
    return owner && owner->m_type == kEvalDispatch ? EvalOleObjectOf(owner) : nullptr;
}

CTreeRunner::Outcome CTreeRunner::ReadMember(Node* node, CEvalValue* out)
{
    CEvalOleObject* wrapper = MemberObject(node);
    if (!wrapper)
        return kNothing;
    m_ev.m_currentToken = node->token;
    const char* member = node->token->m_text + node->memberAt;
    CWrapperHold hold(wrapper);
    if (!CallOutOfRun([&] { return ReadAutomationProperty(m_ev, wrapper, member, out, nullptr) > 0; }))
        return kFail;
    return AfterCallOut(node);
}

CTreeRunner::Outcome CTreeRunner::WriteMember(Node* node, const CEvalValue& value, CEvalValue* out)
{
    Node* target = node->kids[0];
    CEvalOleObject* wrapper = MemberObject(target);
    if (!wrapper)
        return kNothing;
    const char* member = target->literal.GetText() + target->memberAt;
    CWrapperHold hold(wrapper);
    if (!CallOutOfRun([&] { return WriteAutomationProperty(m_ev, wrapper, member, value, Shadow(node)) > 0; }))
        return kFail;
    // An assignment leaves an empty value.
    out->Clear();
    EpochAfterCallOut();
    return kOk;
}
