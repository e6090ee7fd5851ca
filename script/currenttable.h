// CCurrentTableScope: a control's table made the evaluator's current table
// (its object cursor, no alias) for the length of one call into the
// control, and what was there put back when the call ends, whatever the
// exit. Entering costs a pointer or two (a string swap when an alias was
// there); when nothing changed
// the evaluator's names while the table was in (no other invalidation),
// leaving gives the evaluator back the cache generation it had, so the
// names a running script had resolved stay resolved after the call.
#pragma once

#include <cstdint>
#include <optional>

#include "core/text/cstring.h"

class CDataCursor;
class CEvaluate;

class CCurrentTableScope {
public:
    // A null evaluator makes a scope that does nothing.
    CCurrentTableScope(CEvaluate* evaluator, CDataCursor* table);
    ~CCurrentTableScope();
    CCurrentTableScope(const CCurrentTableScope&) = delete;
    CCurrentTableScope& operator=(const CCurrentTableScope&) = delete;

    // The table set stays after the call.
    void Keep() { m_keep = true; }
    // A table found that was this cursor does not come back.
    void DropIf(const CDataCursor* cursor);

private:
    CEvaluate* m_evaluator;
    CDataCursor* m_previous;         // the one found
    bool m_previousKept = true;      // m_previous is still the one found
    std::optional<CString> m_alias;  // the alias found, when not empty (swapped out)
    bool m_changed = false;          // entering set another table or alias
    bool m_keep = false;
    uint32_t m_generationBefore = 0;
    uint32_t m_generationSet = 0;
};
