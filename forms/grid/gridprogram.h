// A grid expression kept with its compiled program: compiled on its first
// run, run again from the program, compiled anew when the text changes.
#pragma once

#include <memory>

#include "core/text/cstring.h"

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
    bool Holds(CEvaluate* evaluator);
    void Drop();

private:
    CString m_text;
    std::unique_ptr<CEvalProgram> m_program;
    CEvaluate* m_compiledBy = nullptr;
    bool m_blank = true;  // the text is absent (blank)
};

// "#" and the evaluator's description of its last error: what a cell shows
// for an expression that failed.
CString GridErrorText(CEvaluate* evaluator);
// Whether a text is absent: null, empty or only blanks.
bool IsAbsentText(const char* text);
