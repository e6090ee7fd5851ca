#include "script/variableslots.h"

#include <algorithm>
#include <cstring>

#include "script/evaluate.h"
#include "script/variables.h"

CVariableSlots::CVariableSlots(std::vector<CString> names)
    : m_names(std::move(names)),
      m_slots(m_names.size(), nullptr),
      m_plain(m_names.size(), false)
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        const char* name = m_names[i];
        // Elements, members and the function-reload flag go through
        // SetVariable every time.
        m_plain[i] = *name && name[0] != '[' && !std::strchr(name, '.') &&
                     m_names[i].CompareNoCase("_RELOADFUNCTIONS") != 0 &&
                     m_names[i].CompareNoCase("_ВСЕГДАЗАГРУЖАТЬФУНКЦИИ") != 0;
    }
}

bool CVariableSlots::Holds(const CEvaluate& ev) const
{
    return m_evaluator == &ev && !ev.m_currentObject && m_locals == ev.m_locals && m_globals == ev.m_globals &&
           m_version == EvalNamesVersion() && m_generation == ev.m_generation;
}

void CVariableSlots::Follow(const CEvaluate& ev)
{
    if (Holds(ev))
        return;
    std::fill(m_slots.begin(), m_slots.end(), nullptr);
    m_evaluator = &ev;
    m_locals = ev.m_locals;
    m_globals = ev.m_globals;
    m_version = EvalNamesVersion();
    m_generation = ev.m_generation;
}

void CVariableSlots::Set(CEvaluate& ev, size_t i, const CEvalValue& value)
{
    Follow(ev);
    const char* name = m_names[i];
    if (CEvalValue* slot = m_slots[i]; slot && !slot->IsReference()) {
        if (name[0] == '_')
            ev.FlushErrorReset();  // as a lookup of the name would
        slot->Assign(value);
        return;
    }
    ev.SetVariable(name, &value);
    // A name that came into being moved the version on: the slots are found
    // anew from the next call on.
    if (!m_plain[i] || !Holds(ev))
        return;
    CEvalValue* slot = ev.m_locals->Find(name);
    if (!slot)
        slot = ev.m_globals->Find(name);
    m_slots[i] = slot && !slot->IsReference() ? slot : nullptr;
}

const CEvalValue* CVariableSlots::Get(CEvaluate& ev, size_t i)
{
    const char* name = m_names[i];
    if (name[0] == '_')
        ev.FlushErrorReset();  // as a lookup of the name would
    if (ev.m_currentObject || !m_plain[i])
        return nullptr;
    Follow(ev);
    if (!m_slots[i]) {
        CEvalValue* slot = ev.m_locals->Find(name);
        if (!slot)
            slot = ev.m_globals->Find(name);
        m_slots[i] = slot && !slot->IsReference() ? slot : nullptr;
    }
    return m_slots[i];
}

CEvalValue* CVariableSlots::Place(CEvaluate& ev, size_t i)
{
    CEvalValue* slot = Holds(ev) ? m_slots[i] : nullptr;
    if (!slot || slot->IsReference())
        return nullptr;
    if (m_names[i][0] == '_')
        ev.FlushErrorReset();  // as Set does before it writes
    return slot;
}
