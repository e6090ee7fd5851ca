// CEvaluate: the evaluator of the expression language. This is its
// compiling and reporting core: the compiler, the current text, the error
// log and the last message; the run-time members join it with the
// interpreter.
#pragma once

#include <cstdint>

#include "core/cstring.h"
#include "core/object.h"
#include "script/compiler.h"

class CErrorLog;
class CEvalProgram;

class CEvaluate : public CObject {
    CG_DECLARE_DYNAMIC(CEvaluate)

public:
    CEvaluate();
    ~CEvaluate() override;
    CEvaluate(const CEvaluate&) = delete;
    CEvaluate& operator=(const CEvaluate&) = delete;

    // Compiles text into a program the caller owns; on failure the error
    // is reported (its key, position and the text at the position) and
    // false returned.
    bool Compile(const char* text, CEvalProgram* program);

    // Attaches a log the evaluator does not own (an owned one is deleted).
    CErrorLog* SetErrorLog(CErrorLog* log);
    // Creates an owned log when none is attached.
    bool EnsureErrorLog();
    CErrorLog* GetErrorLog() const { return m_errorLog; }

    // Files one message. Unless raw, the position in source becomes the
    // text " (строка L, символ C)" and message is the argument of the
    // catalogue text; raw messages carry message and detail as they are.
    void ReportError(const char* code, bool raw, int32_t position, const char* message, const char* detail,
                     const char* source);
    // " (строка L, символ C)" of a position in source (blanks at the
    // position are passed over).
    static CString FormatPosition(const char* source, int32_t position);

    CEvalCompiler m_compiler;
    const char* m_currentText = nullptr;  // not owned
    CString m_moduleName;
    CString m_sourceLabel;   // names the part being evaluated in messages
    CString m_lastKey;       // code of the last message
    CString m_lastMessage;   // summary of the last message for the owner

private:
    CErrorLog* m_errorLog = nullptr;
    bool m_ownsErrorLog = false;
};
