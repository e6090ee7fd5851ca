/*
 * Compiles a text on its first evaluation and keeps the outcome, a null program for a failure
 * included, so repeats with the same pointer and text go straight to RunProgram or return false.
 */
#include "report/program_cache.h"

#include <cstring>

#include "core/text/textutil.h"
#include "script/evaluate.h"
#include "script/tokens.h"

ProgramCache::ProgramCache() = default;
ProgramCache::~ProgramCache() = default;

void ProgramCache::Clear()
{
    m_programs.clear();
}

bool ProgramCache::Evaluate(CEvaluate& evaluator, const char* text, CEvalValue* result)
{
    if (!text || IsBlankText(text))
        return true;
    auto found = m_programs.find(text);
    // A buffer refilled with another text keeps its address, so the stored copy is compared as
    // well; a mismatch recompiles and replaces the entry.
    if (found == m_programs.end() || found->second.text != text) {
        Entry entry;
        entry.text = text;
        entry.program = std::make_unique<CEvalProgram>();
        if (!evaluator.Compile(text, entry.program.get()))
            entry.program.reset();
        found = m_programs.insert_or_assign(text, std::move(entry)).first;
    }
    if (!found->second.program)
        return false;
    return evaluator.RunProgram(result, found->second.program.get(), text);
}
