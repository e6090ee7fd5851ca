// Members of the object a call, an element or another member gave, in the
// same expression: "F(1).NAME", "O.ITEM(2).PART(0).NAME = x". The member
// token finds the object on the value stack under its own arguments, and
// takes it off once the member is read, called or written.
#include <cstdlib>
#include <cstring>

#include "core/value/oleobject.h"
#include "script/classes.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/objects/automation.h"
#include "script/tokens.h"

namespace {

// Index values of a member target's text ("[n].NAME"), and where its
// member path (".NAME") begins.
const char* MemberPath(const char* target, int32_t& count)
{
    count = 0;
    if (target[0] != '[')
        return target;
    count = std::atoi(target + 1);
    const char* close = std::strchr(target, ']');
    return close ? close + 1 : target;
}

}  // namespace

bool CEvaluate::IsMemberTarget(const char* target)
{
    if (target[0] == '.')
        return true;
    if (target[0] != '[')
        return false;
    const char* close = std::strchr(target, ']');
    return close && close[1] == '.';
}

bool CEvaluate::ExecMember(CEvalToken* token, CEvalValue** slot)
{
    const char* path = token->m_text ? token->m_text : ".";
    const int32_t count = token->m_argCount;
    CEvalValue owner;
    CString member;
    const int32_t found = ResolveObjectPath(path, &owner, &member, count);
    if (found < 0)
        return false;
    int32_t done = 0;
    if (found == 2) {
        // An automation object's member, on the object the path led to.
        CEvalOleObject* wrapper = EvalOleObjectOf(&owner);
        switch (token->m_id) {
        case kMemberCall: done = CallAutomationMethod(*this, wrapper, member, count, *slot, token); break;
        case kMemberIndexed: {
            CEvalValue value;
            done = OleGetProperty(wrapper, member, *this, count, &value, false, AutomationStateOf(*this).directOrder)
                       ? 1
                       : -1;
            if (done > 0)
                (*slot)->Assign(value);
            break;
        }
        default: done = ReadAutomationProperty(*this, wrapper, member, *slot, token); break;
        }
    } else if (found == 1) {
        switch (token->m_id) {
        case kMemberCall: done = CallInstanceMemberOf(owner, member, count, slot); break;
        case kMemberIndexed: break;
        default: done = ReadInstanceMember(path, *slot); break;
        }
    }
    // A value that is no object, a call that failed or an instance without
    // the member names the member (an automation object's failed read was
    // reported with its result code).
    if (done == 0 || (done < 0 && (token->m_id == kMemberCall || found == 1)))
        ReportErrorAt("E006", false, path, token);
    if (done <= 0)
        return false;
    // The member took its arguments; the object is on top.
    m_stack.Pop(nullptr);
    return true;
}

bool CEvaluate::PushMemberTarget(const CEvalToken* token, CEvalValue* slot)
{
    const char* path = token->m_text ? token->m_text : ".";
    if (token->m_argCount <= 0) {
        slot->SetString(path);
        return true;
    }
    CString target = "[";
    target += IntToString(token->m_argCount);
    target += "]";
    target += path;
    slot->SetCString(target);
    return true;
}

bool CEvaluate::StoreMemberTarget(int32_t id, const char* target, const CEvalValue& value, CEvalValue* stored,
                                  CEvalToken* token)
{
    int32_t count = 0;
    const char* path = MemberPath(target, count);
    CEvalValue owner;
    CString member;
    const int32_t found = ResolveObjectPath(path, &owner, &member, count);
    if (found < 0)
        return false;
    CEvalValue changed;
    if (found == 1 && count == 0) {
        // A member of an instance.
        CEvalObject* object = CEvalObject::Of(&owner);
        CEvalValue* place = object ? object->FindMember(member, true) : nullptr;
        if (!place) {
            ReportErrorAt("E006", false, path, token);
            return false;
        }
        if (id == kOpAssign)
            place->Assign(value);
        else
            ApplyCompound(id, place, value);
        changed.Assign(*place);
    } else if (found == 2) {
        CEvalOleObject* wrapper = EvalOleObjectOf(&owner);
        changed.Assign(value);
        if (id != kOpAssign) {
            // The property read (its indexes left for the write), changed.
            CEvalValue current;
            if (count == 0 ? ReadAutomationProperty(*this, wrapper, member, &current, token) <= 0
                           : !OleGetProperty(wrapper, member, *this, count, &current, true,
                                             AutomationStateOf(*this).directOrder))
                return false;
            ApplyCompound(id, &current, value);
            changed.Assign(current);
        }
        if (count == 0) {
            if (WriteAutomationProperty(*this, wrapper, member, changed, token) <= 0)
                return false;
        } else if (!OleSetProperty(wrapper, member, *this, count, &changed)) {
            ReportErrorAt("E013", false, FormatDispatchError(member, wrapper ? wrapper->GetLastResult() : E_POINTER),
                          token);
            return false;
        }
    } else {
        // No object under the target, or indexes of an instance's member.
        ReportErrorAt("E006", false, path, token);
        return false;
    }
    if (stored)
        stored->Assign(changed);
    // The indexes were taken; the object is on top.
    m_stack.Pop(nullptr);
    return true;
}
