// Walk-through mode: while a debugger re-runs an edited text, every
// statement runs each of its parts once, whatever its conditions and
// results, so that the debugger passes over the whole text to find its
// place. Loops make one pass, TRY runs its block and then its CATCH block,
// THROW raises nothing, RETURN ends the run without a value and the SQL
// block runs no SQL.
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"

namespace {

// Clears the inside-TRY flag for the walk, so that a failing part ends only
// that part, and puts it back on every way out.
class CInsideTryOff {
public:
    explicit CInsideTryOff(bool& flag) : m_flag(flag), m_saved(flag) { flag = false; }
    ~CInsideTryOff() { m_flag = m_saved; }
    CInsideTryOff(const CInsideTryOff&) = delete;
    CInsideTryOff& operator=(const CInsideTryOff&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

}  // namespace

int32_t CEvaluate::ExecWalkThrough(int32_t id, CEvalProgram* program, CEvalToken* token)
{
    if (!token)
        return kRunError;
    CInsideTryOff insideTryOff(m_errors.insideTry);
    // One part, once; its value is discarded and a failure counts as run.
    // A stop request ends the walk at once.
    bool stopped = false;
    auto walk = [&](int part) {
        CEvalProgram* sub = token->m_sub[part];
        if (!sub || stopped)
            return static_cast<int32_t>(kRunNormal);
        CEvalValue discarded;
        const int32_t status = Run(&discarded, sub, -1, false, false);
        stopped = status == kRunStop;
        return IsRunFailure(status) ? static_cast<int32_t>(kRunNormal) : status;
    };
    // The first status of the parts that is not a normal end.
    auto first = [](int32_t a, int32_t b) { return a != kRunNormal ? a : b; };
    auto done = [&](int32_t status) { return stopped ? static_cast<int32_t>(kRunError) : status; };

    switch (id) {
    case kKwIf: {
        walk(0);
        const int32_t thenPart = walk(1);
        const int32_t elsePart = walk(2);
        return done(first(thenPart, elsePart));
    }
    case kKwWhile:
    case kKwFor: {
        walk(3);
        walk(0);
        const int32_t body = walk(1);
        walk(2);
        return done(body == kRunBreak || body == kRunContinue ? kRunNormal : body);
    }
    case kKwTry: {
        const int32_t block = walk(1);
        const int32_t catchPart = walk(2);
        return done(first(block, catchPart));
    }
    case kKwThrow: walk(0); return done(kRunNormal);
    case kKwBreak: walk(0); return done(kRunBreak);
    case kKwContinue: walk(0); return done(kRunContinue);
    case kKwReturn:
        walk(0);
        if (program)
            program->m_stop = 1;
        return done(kRunReturn);
    case kKwPublic: return ExecPublic(program, token);
    case kKwFunction: {
        const int32_t status = ExecFunctionDecl(program, token);
        if (IsRunFailure(status))
            return status;
        walk(1);  // the body's own RETURN ends only the body
        return done(kRunNormal);
    }
    case kKwSqlBlock:
        // The arguments are taken off; the texts are evaluated, no SQL runs.
        for (int32_t i = 0; i < token->m_argCount && m_stack.Pop(nullptr); ++i) {
        }
        walk(0);
        walk(1);
        return done(kRunNormal);
    case kKwBreakpoint: return ExecBreakpoint(program, token);
    default: return kRunError;
    }
}
