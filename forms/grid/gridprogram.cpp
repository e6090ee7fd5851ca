// Kept grid expressions.
#include "forms/grid/gridprogram.h"

#include "core/logs/errorlog.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "script/evaltree_plain.h"
#include "script/evaluate.h"
#include "script/tokens.h"

GridProgram::GridProgram() = default;
GridProgram::~GridProgram() = default;

void GridProgram::Set(const char* text)
{
    m_text = text ? text : "";
    m_blank = IsAbsentText(m_text.GetText());
    Drop();
}

void GridProgram::Drop()
{
    m_program.reset();
    m_numbers.Reset();
    m_compiledBy = nullptr;
}

bool GridProgram::Run(CEvaluate* evaluator, CEvalValue* result)
{
    if (!evaluator)
        return false;
    // A blank text runs as the evaluator runs it: true, result untouched.
    if (m_blank)
        return evaluator->Evaluate(m_text.GetText(), result);
    if (!m_program || m_compiledBy != evaluator) {
        m_program.reset();
        m_numbers.Reset();
        auto program = std::make_unique<CEvalProgram>();
        // A text that does not compile is not kept: every run reports it.
        if (!evaluator->TryCompile(m_text.GetText(), program.get()))
            return evaluator->Evaluate(m_text.GetText(), result);
        m_program = std::move(program);
        m_compiledBy = evaluator;
    }
    // A program running inside its own run (a script that fills the grid
    // again) runs from its text.
    if (m_program->m_activeRuns > 0)
        return evaluator->Evaluate(m_text.GetText(), result);
    return evaluator->RunProgram(result, m_program.get(), m_text.GetText());
}

bool GridProgram::Holds(CEvaluate* evaluator, GridConditionRow* row)
{
    if (m_blank)
        return true;
    // A comparison of the row's numbers is decided from its bytes.
    if (row && m_compiledBy == evaluator && evaluator) {
        const int quick = m_numbers.QuickTruth(*evaluator, *row);
        if (quick >= 0)
            return quick > 0;
    }
    return HoldsOtherwise(evaluator, row);
}

bool GridProgram::HoldsOtherwise(CEvaluate* evaluator, GridConditionRow* row)
{
    if (m_program && m_compiledBy == evaluator && evaluator) {
        GridConditionRow own;
        const int numbers = m_numbers.Truth(*evaluator, *m_program, row ? *row : own);
        if (numbers >= 0)
            return numbers > 0;
    }
    // Another road may run anything: the next condition looks again.
    if (row)
        row->Drop();
    // A condition over the current row (the usual one) needs no value.
    if (m_program && m_compiledBy == evaluator && evaluator) {
        const int plain = RunPlainCondition(*evaluator, m_program.get());
        if (plain >= 0)
            return plain > 0;
    }
    CEvalValue value;
    if (!Run(evaluator, &value))
        return false;
    return ConditionTruth(value);
}

struct GridCheck::Kept {
    CString text;
    CEvalProgram program;
};

GridCheck::GridCheck() = default;
GridCheck::~GridCheck() = default;

void GridCheck::Set(const char* text)
{
    auto kept = std::make_shared<Kept>();
    kept->text = text ? text : "";
    m_blank = IsAbsentText(kept->text.GetText());
    m_compiledBy = nullptr;
    m_kept = std::move(kept);
}

bool GridCheck::Holds(CEvaluate* evaluator)
{
    if (m_blank)
        return true;
    // Held for the run: the check itself may be gone when it ends.
    std::shared_ptr<Kept> kept = m_kept;
    if (m_compiledBy != evaluator && !evaluator->m_debug.on) {
        auto compiled = std::make_shared<Kept>();
        compiled->text = kept->text;
        if (evaluator->TryCompile(compiled->text.GetText(), &compiled->program)) {
            m_kept = compiled;
            m_compiledBy = evaluator;
            kept = std::move(compiled);
        }
    }
    // A debugger, a text that does not compile (its error reported on every
    // run) and a program running inside its own run take the evaluator's
    // road for kept texts.
    if (evaluator->m_debug.on || m_compiledBy != evaluator || kept->program.m_activeRuns > 0)
        return evaluator->EvaluateKeptBool(kept->text.GetText());
    return evaluator->RunProgramBool(&kept->program, kept->text.GetText());
}

CString GridErrorText(CEvaluate* evaluator)
{
    CString text;
    if (!evaluator)
        return CString("#");
    // The last message filed: its code and text, as the error list shows it.
    if (CErrorLog* log = evaluator->GetErrorLog()) {
        const CErrorLogEntry& last = log->GetTemplate();
        text = last.code;
        text += " ";
        text += last.text;
    } else {
        text = evaluator->m_errors.lastMessage;
    }
    return CString("#") + text;
}

bool IsAbsentText(const char* text)
{
    return !text || IsBlankText(text);
}
