// A grid expression kept with its compiled program: compiled on its first
// run, run again from the program, compiled anew when the text changes.
#pragma once

#include <memory>

#include "core/text/cstring.h"
#include "forms/grid/gridnumbercondition.h"

class CEvaluate;
class CEvalProgram;
class CEvalValue;

class GridProgram {
public:
    GridProgram();
    ~GridProgram();
    GridProgram(const GridProgram&) = delete;
    GridProgram& operator=(const GridProgram&) = delete;

    // A new text drops the program.
    void Set(const char* text);
    const CString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.IsEmpty(); }
    // Runs the text (an empty one included) into *result; false when it
    // fails to compile or to run, the evaluator holding the error.
    bool Run(CEvaluate* evaluator, CEvalValue* result);
    // True for an empty or blank text; else the logical result (a number
    // other than 0 is true), false when it fails or gives anything else.
    // Conditions asked one after another (a cell's) may share a row: see
    // GridConditionRow.
    bool Holds(CEvaluate* evaluator, GridConditionRow* row = nullptr);
    void Drop();
    // The condition has steps for the cursor it last met: its rows are
    // decided from their bytes.
    bool DecidesFromRow() const { return m_numbers.IsMade(); }

private:
    // Holds for a condition that is no comparison of the shared row's
    // numbers (or one asked without a shared row).
    bool HoldsOtherwise(CEvaluate* evaluator, GridConditionRow* row);

    // What Holds reads first, together.
    bool m_blank = true;  // the text is absent (blank)
    CEvaluate* m_compiledBy = nullptr;
    // A condition's comparison of row numbers, made on its first Holds.
    GridNumberCondition m_numbers;
    std::unique_ptr<CEvalProgram> m_program;
    CString m_text;
};

// A check (VALID) kept compiled with its text, run as the evaluator runs a
// text it keeps (CEvaluate::EvaluateKeptBool) without looking the text up
// or copying it for every value checked. The text and its program stay
// while a run of theirs goes on, even when the script that runs gives the
// check another text or destroys it.
class GridCheck {
public:
    GridCheck();
    ~GridCheck();
    GridCheck(const GridCheck&) = delete;
    GridCheck& operator=(const GridCheck&) = delete;

    void Set(const char* text);
    // The text is absent (blank): the check holds.
    bool IsBlank() const { return m_blank; }
    // EvaluateKeptBool of the text.
    bool Holds(CEvaluate* evaluator);

private:
    struct Kept;
    bool m_blank = true;
    // The evaluator the program was compiled by; null until it compiled.
    CEvaluate* m_compiledBy = nullptr;
    std::shared_ptr<Kept> m_kept;
};

// "#" and the evaluator's description of its last error: what a cell shows
// for an expression that failed.
CString GridErrorText(CEvaluate* evaluator);
// Whether a text is absent: null, empty or only blanks.
bool IsAbsentText(const char* text);
