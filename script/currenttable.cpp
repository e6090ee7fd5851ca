#include "script/currenttable.h"

#include <cstring>

#include "script/evaluate.h"

namespace {

// CString::IsEmpty without the call: entered and left around every member
// call of a grid.
bool NoText(const CString& text)
{
    const int start = text.GetStartOffset() < 0 ? 0 : text.GetStartOffset();
    return start >= text.GetLength();
}

}  // namespace

CCurrentTableScope::CCurrentTableScope(CEvaluate* evaluator, CDataCursor* table)
    : m_evaluator(evaluator),
      m_previous(evaluator ? evaluator->m_contexts.objectCursor : nullptr)
{
    if (!m_evaluator)
        return;
    CEvalContextList& contexts = m_evaluator->m_contexts;
    const bool noAlias = NoText(contexts.objectAlias);
    // The same table without an alias: nothing to do.
    if (contexts.objectCursor == table && noAlias)
        return;
    m_changed = true;
    if (!noAlias)
        m_alias.emplace().Swap(contexts.objectAlias);  // the alias out, none in
    contexts.objectCursor = table;
    m_generationBefore = m_evaluator->m_generation;
    // Names cached as variables may now be fields of the table.
    m_evaluator->InvalidateCaches();
    m_generationSet = m_evaluator->m_generation;
}

void CCurrentTableScope::DropIf(const CDataCursor* cursor)
{
    if (m_previous && m_previous == cursor) {
        m_previous = nullptr;
        m_previousKept = false;
    }
}

CCurrentTableScope::~CCurrentTableScope()
{
    if (!m_evaluator || m_keep)
        return;
    CEvalContextList& contexts = m_evaluator->m_contexts;
    // What is there now is what was found: nothing to put back.
    const char* alias = contexts.objectAlias.GetText();
    if (contexts.objectCursor == m_previous &&
        (m_alias ? std::strcmp(alias, m_alias->GetText()) == 0 : alias[0] == '\0'))
        return;
    contexts.objectCursor = m_previous;
    if (m_alias)
        contexts.objectAlias.Swap(*m_alias);
    else if (!NoText(contexts.objectAlias))
        contexts.objectAlias.Empty();
    // Back as it was, and nothing else told the caches to go meanwhile:
    // the names resolved before the call hold again.
    if (m_changed && m_previousKept && m_evaluator->m_generation == m_generationSet)
        m_evaluator->m_generation = m_generationBefore;
    else
        m_evaluator->InvalidateCaches();
}
