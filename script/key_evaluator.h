// Index keys of local tables computed by the expression language: the key
// expression runs in an evaluator with the record's fields readable as
// names (a context of one cursor over the table, current while the key is
// computed).
#pragma once

#include <memory>

#include "core/tables/tablendx.h"
#include "core/text/cstring.h"
#include "script/tokens.h"

class CEvaluate;

class CScriptKeyEvaluator : public CKeyEvaluator {
public:
    explicit CScriptKeyEvaluator(CEvaluate& evaluator) : m_evaluator(evaluator) {}
    // The expression is compiled once and kept while it stays the same.
    bool EvaluateKey(const char* expression, CTable* table, CRecord& record, CEvalValue& result) override;

private:
    CEvaluate& m_evaluator;
    CString m_expression;
    std::unique_ptr<CEvalProgram> m_program;  // compiled m_expression
};
