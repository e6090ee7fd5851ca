// Variables set by name again and again from outside a script (the columns
// of each goods row a profile is offered, the error variables after every
// built-in call): each name is looked up once and its variable is written
// in place from then on, as SetVariable writes a plain variable, while what
// the names denote cannot have changed: no name added to or removed from any
// dictionary, the evaluator's dictionaries and cache generation the same, no
// current object whose properties could take a name over. Otherwise, and
// for names SetVariable treats apart, the write goes through SetVariable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

class CEvaluate;
class CVariableDict;

class CVariableSlots {
public:
    explicit CVariableSlots(std::vector<CString> names);

    size_t GetCount() const { return m_names.size(); }
    const CString& GetName(size_t i) const { return m_names[i]; }
    // Sets the variable of the i-th name to value in the evaluator.
    void Set(CEvaluate& ev, size_t i, const CEvalValue& value);
    // Whether the variables found so far are still those of the names in
    // the evaluator; while they are, Peek gives the variable of the i-th name
    // when it has been found (a plain value, not a reference), else null:
    // the caller may look before it writes.
    bool Holds(const CEvaluate& ev) const;
    const CEvalValue* Peek(size_t i) const
    {
        const CEvalValue* slot = m_slots[i];
        return slot && !slot->IsReference() ? slot : nullptr;
    }
    // The variable of the i-th name for reading, found once as a lookup of
    // the name finds it; null when there is none, or when it is a reference
    // or a current object's property could answer for the name (the caller
    // then reads by name).
    const CEvalValue* Get(CEvaluate& ev, size_t i);
    // The variable of the i-th name to write in place, as Set would write
    // it, once Set has found it; null until then and whenever Set must
    // write by name.
    CEvalValue* Place(CEvaluate& ev, size_t i);

private:
    // Forgets the variables found when they may no longer be the names'.
    void Follow(const CEvaluate& ev);

    std::vector<CString> m_names;
    std::vector<CEvalValue*> m_slots;  // null: not found yet
    std::vector<bool> m_plain;         // the name may be kept
    const CEvaluate* m_evaluator = nullptr;
    const CVariableDict* m_locals = nullptr;
    const CVariableDict* m_globals = nullptr;
    uint32_t m_version = 0;
    uint32_t m_generation = 0;
};
