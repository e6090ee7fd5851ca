/*
 * Runs script text and compiled programs for callers, and turns their failures into messages and
 * error variables. An entry operation compiles or takes a program, opens a CRunScope over the
 * evaluator's run state, runs, reports a pending error while that scope is still open, and only
 * after it has closed lets EndEntry return or unwind. Failures noted through SetPendingError reach
 * ReportError by way of ReportPending. The reset of the error variables can be put off with a
 * flag, so ReportError, SetErrorVariables, RemoveVariable and ResetVariables settle it before they
 * touch a variable.
 */
#include "script/evaluate.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/logs/errorlog.h"
#include "core/text/amount_words.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "script/classes.h"
#include "script/concepts.h"
#include "script/evalcontext.h"
#include "script/evalstate.h"
#include "script/evaltree_plain.h"
#include "script/keptprograms.h"
#include "script/tokens.h"
#include "script/unwind.h"
#include "script/variables.h"
#include "script/variableslots.h"
#include "script/views.h"
#include "script/waitnotice.h"

CG_IMPLEMENT_DYNAMIC(CEvaluate, CObject)

CEvaluate::CEvaluate(CVariableDict* globals, CVariableDict* locals, CArrayDict* arrays)
    : m_globals(globals),
      m_locals(locals),
      m_arrays(arrays)
{
    // A dictionary passed in stays the caller's and must outlive the evaluator; for a null one the
    // evaluator makes its own. The raw pointers are what the code works with, the m_own members
    // only hold ownership.
    if (!m_globals) {
        m_ownGlobals = std::make_unique<CVariableDict>();
        m_globals = m_ownGlobals.get();
    }
    if (!m_locals) {
        m_ownLocals = std::make_unique<CVariableDict>();
        m_locals = m_ownLocals.get();
    }
    if (!m_arrays) {
        m_ownArrays = std::make_unique<CArrayDict>();
        m_arrays = m_ownArrays.get();
    }
}

CEvaluate::~CEvaluate()
{
    // The order matters from here on: whatever points into the variables goes before the variables
    // do, and instances are let go only once the owned dictionaries no longer hold values that
    // refer to them.
    DetachDebugger();
    m_keptPrograms.reset();  // their token caches point into what goes below
    // The packages' state: THREAD's workers use the variables freed below,
    // connections and tables close.
    m_packages.Clear();
    while (PopState(false)) {
    }
    m_connections.DropAll();
    m_contexts.Clear();
    m_conceptDirectory.reset();
    m_views.clear();
    m_functions.Clear();
    m_ownGlobals.reset();
    m_ownLocals.reset();
    m_ownArrays.reset();
    m_errors.Attach(nullptr);
    ReleaseInstances();
    m_classLibrary.reset();  // after the values that held its instances
}

void CEvaluate::RegisterInstance(CEvalObject* object, bool add)
{
    // The lock covers only the set itself. std::mutex is not recursive, so nothing that may
    // register or unregister another object can run while it is held.
    std::lock_guard<std::mutex> lock(m_instanceLock);
    if (add)
        m_instances.insert(object);
    else
        m_instances.erase(object);
}

void CEvaluate::ReleaseInstances()
{
    // Works on a copy of the set, so the lock is free again before any object is touched. An
    // object that unregisters itself on its way out can then take the lock, and erasing a pointer
    // already cleared from the set does nothing.
    std::vector<CEvalObject*> alive;
    {
        std::lock_guard<std::mutex> lock(m_instanceLock);
        alive.assign(m_instances.begin(), m_instances.end());
        m_instances.clear();
    }
    // Held while their members go, so that none ends half detached.
    for (CEvalObject* object : alive)
        object->AddRef();
    // Three passes, not one: detaching an object may drop the last other reference to a later one
    // in the list. The extra reference taken above keeps each pointer in the list valid until its
    // own Release.
    for (CEvalObject* object : alive)
        object->Detach();
    for (CEvalObject* object : alive)
        object->Release();
}

// ---- entry operations ----

namespace {

// Reports a failed compilation: the key of the error code at its position,
// the text of the error span as argument, the whole text as source.
void ReportCompileError(CEvaluate& ev, const char* text, int32_t code, int32_t position, int32_t length)
{
    const char* source = text ? text : "";
    const int32_t size = static_cast<int32_t>(std::strlen(source));
    // Forces the span into the text, since it is used as a raw offset below. With a text of 10
    // characters, position 7 and length 9 become length 3, and position 12 becomes 10 with length
    // 0, an empty argument.
    if (position < 0 || position > size)
        position = size;
    if (length < 0 || length > size - position)
        length = size - position;
    const CString span(source + position, length);
    ev.ReportError(CEvalCompiler::ErrorKey(code), false, position, span, nullptr, source);
}

}  // namespace

// Saves what an entry operation changes and puts it back on every way
// out, exceptions included.
class CRunScope {
public:
    CRunScope(CEvaluate& ev, CEvalValue* object)
        : m_ev(ev),
          m_text(ev.m_currentText),
          m_inEvaluation(ev.m_inEvaluation),
          m_pendingToken(ev.m_errors.pendingToken),
          m_object(ev.m_currentObject),
          m_debugInfo(ev.m_debug.info),
          m_root(ev.m_rootProgram),
          m_rootGeneration(ev.m_rootGeneration),
          m_poolCount(ev.m_pool.GetUsed()),
          m_stackTop(ev.m_stack.GetCount()),
          m_reports(ev.m_errors.reports)
    {
        // Without an object of its own the run keeps the current object of the run around it.
        if (object)
            ev.m_currentObject = object;
        // A token left by an outer run must not be taken for a failure of this one. The outer
        // token comes back in the destructor.
        ev.m_errors.pendingToken = nullptr;
        ev.m_inEvaluation = true;
    }
    ~CRunScope()
    {
        // The owner may read the error variables straight from the
        // dictionaries once the evaluation is over.
        if (!m_inEvaluation)
            m_ev.FlushErrorReset();
        m_ev.m_currentText = m_text;
        m_ev.m_inEvaluation = m_inEvaluation;
        m_ev.m_errors.pendingToken = m_pendingToken;
        m_ev.m_currentObject = m_object;
        m_ev.m_debug.info = m_debugInfo;
        m_ev.m_rootProgram = m_root;
        m_ev.m_rootGeneration = m_rootGeneration;
        // Temporaries and stack entries above the marks taken at the start are dropped, so a run
        // that broke off halfway leaves the outer run's share as it was.
        m_ev.m_pool.Release(m_poolCount);
        m_ev.CutStack(m_stackTop);
    }
    CRunScope(const CRunScope&) = delete;
    CRunScope& operator=(const CRunScope&) = delete;

    // Step after a run: a failed run reports the pending error (a failure
    // handed on to TRY or a stop leaves without).
    void ReportPending(int32_t status, const char* text)
    {
        // Must be called while the program is alive: the pending token is kept as a bare pointer,
        // and its offset, length and text are read here.
        const CEvalToken* token = m_ev.m_errors.pendingToken;
        if (status != kRunError || !token) {
            if (status == kRunRaise || status == kRunStop) [[unlikely]]
                NoteUnwind(token);
            return;
        }
        const char* source = text ? text : "";
        const int32_t size = static_cast<int32_t>(std::strlen(source));
        CString span;
        // The span is cut from the source only if it lies wholly inside it, otherwise the token's
        // own text stands in. In "A + B" a token at offset 4 with length 1 ends at 5, the size of
        // the text, and still fits.
        if (token->m_sourceOffset >= 0 && token->m_length > 0 && token->m_sourceOffset + token->m_length <= size)
            span = CString(source + token->m_sourceOffset, token->m_length);
        else
            span = token->m_text ? token->m_text : "";
        m_ev.ReportError(m_ev.m_errors.pendingKey, false, token->m_sourceOffset, span, nullptr, source);
    }

private:
    // What the unwind that hands a raise or stop on will carry: the last
    // message the run filed, else the failure it noted, else no key and the
    // token the run ended at.
    void NoteUnwind(const CEvalToken* pending)
    {
        CEvalErrorState& errors = m_ev.m_errors;
        // The counter grows with every ReportError, so a value other than the one saved at the
        // start means this run, or one nested in it, has filed a message. That message then wins
        // over a failure merely noted.
        if (errors.reports != m_reports) {
            errors.unwindCode = errors.lastKey;
            errors.unwindPosition = errors.lastPosition;
            return;
        }
        const CEvalToken* at = pending ? pending : m_ev.m_currentToken;
        errors.unwindCode = pending ? errors.pendingKey : CString();
        errors.unwindPosition = at ? at->m_sourceOffset : -1;
    }

    CEvaluate& m_ev;
    const char* m_text;
    bool m_inEvaluation;
    const CEvalToken* m_pendingToken;
    CEvalValue* m_object;
    const CDebugState* m_debugInfo;
    CEvalProgram* m_root;
    uint32_t m_rootGeneration;
    int32_t m_poolCount;
    int32_t m_stackTop;
    uint32_t m_reports;
};

// How an entry operation ends a run: a failure handed on to TRY goes on as
// an unwind through the code of the built-in that called the operation, a
// stop request as a stop unwind to whoever catches it.
bool CEvaluate::EndEntry(int32_t status)
{
    // Call this only after the CRunScope has closed. The code and position come from m_errors,
    // where NoteUnwind left them and which the scope does not put back, so they survive the
    // restoring.
    if (status == kRunRaise || status == kRunStop) [[unlikely]]
        CScriptUnwind::Throw(status == kRunStop ? CScriptUnwind::Kind::kStop : CScriptUnwind::Kind::kRaise,
                             m_errors.unwindCode, m_errors.unwindPosition);
    return status != kRunError;
}

bool CEvaluate::Evaluate(const char* text, CEvalValue* result, CEvalValue* object)
{
    // Empty text counts as success and leaves the result untouched, so a caller has to give the
    // result its starting value itself.
    if (!text || IsBlankText(text))
        return true;
    int32_t status = kRunError;
    {
        // The inner block ends the scope before EndEntry may throw. The program is declared after
        // the scope, so it is destroyed first and the scope then takes m_rootProgram back to the
        // outer program.
        CRunScope scope(*this, object);
        CEvalProgram program;
        m_currentText = text;
        int32_t code = 0, position = 0, length = 0, end = 0;
        if (m_compiler.Compile(text, &program, code, position, length, end)) {
            m_rootProgram = &program;
            m_rootGeneration = m_generation;
            status =
                m_debug.on ? RunDebuggedEntry(result, &program, text, true) : Run(result, &program, -1, false, true);
            scope.ReportPending(status, m_currentText);
        } else {
            ReportCompileError(*this, text, code, position, length);
        }
    }
    return EndEntry(status);
}

bool CEvaluate::RunProgram(CEvalValue* result, CEvalProgram* program, const char* text)
{
    if (!program)
        return false;
    // A plain value (a condition over the current row) needs no run set
    // up, nor does a pure one (a check of a value a variable holds).
    if (RunPlainValue(*this, program, result) || RunPureValue(*this, program, result))
        return true;
    return EndEntry(RunBody(result, program, text));
}

int32_t CEvaluate::RunBody(CEvalValue* result, CEvalProgram* program, const char* text)
{
    // The scope lives in a function of its own, so that it has closed by the time RunProgram hands
    // the status to EndEntry.
    CRunScope scope(*this, nullptr);
    m_currentText = text ? text : "";
    m_rootProgram = program;
    m_rootGeneration = m_generation;
    const int32_t status =
        m_debug.on ? RunDebuggedEntry(result, program, m_currentText, false) : Run(result, program, -1, false, true);
    scope.ReportPending(status, m_currentText);
    return status;
}

bool CEvaluate::EvaluateTo(const char* text, CEvalValue** result, CEvalValue* object)
{
    // The result pointer is only read: the value goes into the object it already points to, and no
    // new value is handed back through it.
    return Evaluate(text, result ? *result : nullptr, object);
}

bool CEvaluate::EvaluateQuietly(const char* text, CEvalValue* result)
{
    class CQuietScope {
    public:
        // Takes the caller's log away and clears the mark of an enclosing TRY for the length of
        // the trial; the destructor brings both back, also when an unwind passes through. Quiet
        // concerns the log only: ReportError still writes the error variables.
        explicit CQuietScope(CEvaluate& ev) : m_ev(ev), m_log(ev.m_errors.Detach()), m_insideTry(ev.m_errors.insideTry)
        {
            ev.m_errors.insideTry = false;
        }
        ~CQuietScope()
        {
            // A log made for the trial's messages goes.
            m_ev.m_errors.Restore(std::move(m_log));
            m_ev.m_errors.insideTry = m_insideTry;
        }
        CQuietScope(const CQuietScope&) = delete;
        CQuietScope& operator=(const CQuietScope&) = delete;

    private:
        CEvaluate& m_ev;
        CEvalErrorState::Held m_log;
        bool m_insideTry;
    } quiet(*this);
    return Evaluate(text, result);
}

bool CEvaluate::Compile(const char* text, CEvalProgram* program)
{
    if (!program)
        return false;
    // The program is filled in place and remains the caller's. On failure the message is filed at
    // once through ReportCompileError, with no CRunScope and no unwind, so the caller sees just
    // false.
    int32_t code = 0, position = 0, length = 0, end = 0;
    if (m_compiler.Compile(text, program, code, position, length, end))
        return true;
    ReportCompileError(*this, text, code, position, length);
    return false;
}

bool CEvaluate::TryCompile(const char* text, CEvalProgram* program)
{
    if (!program)
        return false;
    // Same compilation as Compile, but the error code and span are dropped: no message, and the
    // error variables stay as they are.
    int32_t code = 0, position = 0, length = 0, end = 0;
    return m_compiler.Compile(text, program, code, position, length, end);
}

namespace {

// The truth of an evaluated value: a logical, or a number other than 0.
bool Truth(const CEvalValue& value)
{
    if (value.IsLogical())
        return value.m_value.b != 0;
    if (value.IsNumeric())
        return value.GetInt() != 0;
    return false;
}

}  // namespace

bool CEvaluate::EvaluateBool(const char* text)
{
    // A missing condition holds: null or blank text gives true. A text that fails to compile or
    // run gives false, as does a value that is neither logical nor numeric.
    if (!text || IsBlankText(text))
        return true;
    CEvalValue value;
    return Evaluate(text, &value) && Truth(value);
}

bool CEvaluate::EvaluateKept(const char* text, CEvalValue* result)
{
    if (!text || IsBlankText(text))
        return true;
    // Under a debugger a run may start again from its text.
    if (m_debug.on)
        return Evaluate(text, result);
    if (!m_keptPrograms)
        m_keptPrograms = std::make_unique<CKeptPrograms>();
    // Programs are looked up by their text. One that does not compile is never added, so a faulty
    // text is compiled anew on each call and reports its error each time.
    CKeptPrograms::Kept* kept = m_keptPrograms->Find(text);
    if (!kept) {
        auto program = std::make_unique<CEvalProgram>();
        int32_t code = 0, position = 0, length = 0, end = 0;
        if (!m_compiler.Compile(text, program.get(), code, position, length, end))
            return Evaluate(text, result);  // reports the error as always
        kept = &m_keptPrograms->Add(text, std::move(program));
    }
    // A text running inside its own run gets a program of its own.
    if (kept->program->m_activeRuns > 0)
        return Evaluate(text, result);
    // The kept copy of the text is passed on, not the caller's pointer, so the source belongs to
    // the same entry as the program it was compiled into.
    return RunProgram(result, kept->program.get(), kept->text.c_str());
}

bool CEvaluate::EvaluateKeptBool(const char* text)
{
    if (!text || IsBlankText(text))
        return true;
    CEvalValue value;
    return EvaluateKept(text, &value) && Truth(value);
}

bool CEvaluate::RunProgramBool(CEvalProgram* program, const char* text)
{
    CEvalValue value;
    return RunProgram(&value, program, text) && Truth(value);
}

bool CEvaluate::EvaluateVariableBool(const char* name)
{
    if (!name || IsBlankText(name))
        return true;
    // Under a debugger, with an object cursor or with a current context, the name goes through a
    // full evaluation instead of the direct variable lookup below.
    if (m_debug.on || m_contexts.objectCursor || m_contexts.current >= 0)
        return EvaluateKeptBool(name);
    // The few names asked for again and again are kept found.
    constexpr size_t kKeptFlags = 16;
    size_t i = 0;
    const size_t count = m_flagSlots ? m_flagSlots->GetCount() : 0;
    while (i < count && std::strcmp(m_flagSlots->GetName(i), name) != 0)
        ++i;
    // A new name means a new slot set with the old names in their old order and the new one last.
    // With 3 names kept, i and count are both 3, and 3 is then the index of the new name, so i
    // needs no change.
    if (i == count && count < kKeptFlags) {
        std::vector<CString> names;
        for (size_t k = 0; k < count; ++k)
            names.push_back(m_flagSlots->GetName(k));
        names.emplace_back(name);
        m_flagSlots = std::make_unique<CVariableSlots>(std::move(names));
    }
    // count is still the number from before the addition, so count < 16 tells that the name has
    // just been added. A 17th name is in no slot and falls to LookupVariable, while the first 16
    // keep theirs.
    const CEvalValue* found = i < count || count < kKeptFlags ? m_flagSlots->Get(*this, i) : nullptr;
    if (!found)
        found = LookupVariable(name);
    // No variable of that name: the text is evaluated as an expression, which also reports
    // whatever error that brings.
    return found ? Truth(*found) : EvaluateKeptBool(name);
}

size_t CEvaluate::GetKeptProgramCount() const
{
    return m_keptPrograms ? m_keptPrograms->GetCount() : 0;
}

CString CEvaluate::EvaluateString(const char* text)
{
    CEvalValue value;
    CString out;
    // A failed evaluation gives an empty string, the same as a value that formats to nothing.
    // Callers that must tell the two apart need Evaluate itself.
    if (Evaluate(text, &value))
        value.Format(out, 8);
    return out;
}

int32_t CEvaluate::EvaluateInt(const char* text)
{
    CEvalValue value;
    // Failure and a value that is neither number nor logical both give 0, so 0 alone does not
    // prove that the text was evaluated.
    if (!Evaluate(text, &value))
        return 0;
    if (value.IsNumeric() || value.IsLogical())
        return value.GetInt();
    return 0;
}

double CEvaluate::EvaluateDouble(const char* text)
{
    CEvalValue value;
    if (!Evaluate(text, &value))
        return 0;
    if (value.IsNumeric() || value.IsLogical())
        return value.GetDouble();
    return 0;
}

bool CEvaluate::EvaluateDate(const char* text, CDateTime* out)
{
    CEvalValue value;
    const bool ok = Evaluate(text, &value);
    // The evaluation runs even without a place for the date, so its effects and messages happen
    // either way. On failure the caller gets a default date passed through Validate, not its old
    // value.
    if (!out)
        return ok;
    if (ok) {
        *out = value.GetDate();
    } else {
        *out = CDateTime();
        out->Validate();
    }
    return ok;
}

void CEvaluate::CutStack(int32_t count)
{
    // The failed Pop ends the loop too, so a stack that refuses to give up an entry cannot keep it
    // turning. A count at or above the present height changes nothing.
    while (m_stack.GetCount() > count && m_stack.Pop(nullptr)) {
    }
}

// ---- messages ----

CErrorLog* CEvaluate::SetErrorLog(CErrorLog* log)
{
    return m_errors.Attach(log);
}

bool CEvaluate::EnsureErrorLog()
{
    return m_errors.EnsureLog();
}

CString CEvaluate::FormatPosition(const char* source, int32_t position)
{
    int line = 1;
    int column = 1;
    if (source && position >= 0) {
        const char* p = source;
        auto step = [&] {
            if (*p++ == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        };
        for (int32_t i = 0; i < position && *p; ++i)
            step();
        // Moves on over blanks, so that the place shown is that of the next visible character.
        while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
            step();
    }
    char text[64];
    std::snprintf(text, sizeof text, " (строка %d, символ %d)", line, column);
    return CString(text);
}

namespace {

// The number of a message code, negative for E codes (E004 -> -4).
int32_t MessageCodeNumber(const char* code)
{
    if (!code || !*code)
        return 0;
    // Skips the letter and reads the digits: E004 gives -4, and W012 gives 12. The sign is what
    // lets ReportError recognise a pending error by _ERRORCODE below 0.
    const int32_t n = std::atoi(code + 1);
    return code[0] == 'E' ? -n : n;
}

}  // namespace

void CEvaluate::ReportError(const char* code, bool raw, int32_t position, const char* message, const char* detail,
                            const char* source)
{
    // A postponed reset has to be settled first. Left pending, it would later wipe the values
    // written here, and the test of _ERRORCODE below would see a code that was already due to be
    // reset.
    FlushErrorReset();
    if (!code)
        code = "";
    const CString where = raw ? CString() : FormatPosition(source, position);
    const char* descriptionName = code[0] == 'E' ? "_ERRORDESCRIPTION" : "_WARNINGDESCRIPTION";
    // The description is replaced only while no earlier error is pending
    // in _ERRORCODE.
    CEvalValue current;
    const bool errorPending = GetVariable("_ERRORCODE", &current, nullptr) && current.GetInt() < 0;

    if (!EnsureErrorLog()) {
        if (!errorPending) {
            CString description = code;
            description += " ";
            description += detail ? detail : "";
            description += " ";
            description += message ? message : "";
            description += where;
            description += " ";
            description += source ? source : "";
            SetVariableText(descriptionName, description);
        }
        // Without a log the last key and message are put together here, since there is no entry to
        // read them from. NoteUnwind and others that use m_errors find them filled in all three
        // branches.
        m_errors.lastKey = code;
        m_errors.lastMessage = m_errors.sourceLabel;
        m_errors.lastMessage += where;
        m_errors.lastMessage += ": ";
        m_errors.lastMessage += detail ? detail : "";
        m_errors.lastMessage += " ";
        m_errors.lastMessage += message ? message : "";
    } else if (raw) {
        m_errors.Log()->AddMessage(code, m_errors.sourceLabel, detail ? detail : "", message ? message : "");
        // The entry is read back from the log after adding, so the description carries the text as
        // the log has it.
        const CErrorLogEntry& last = m_errors.Log()->GetTemplate();
        CString description = last.code;
        description += " ";
        description += last.text;
        description += " ";
        description += last.source;
        description += " ";
        description += last.sqlText;
        SetVariableText(descriptionName, description);
        m_errors.lastKey = code;
        m_errors.lastMessage = m_errors.sourceLabel;
        m_errors.lastMessage += ": ";
        m_errors.lastMessage += last.text;
        m_errors.lastMessage += "\r\n";
        m_errors.lastMessage += last.source;
        m_errors.lastMessage += "\r\n";
        // Only the first 250 characters of the SQL text go into the last message; the description
        // variable above gets the whole of it.
        m_errors.lastMessage += CString(last.sqlText).Left(250);
    } else {
        // The argument: the message without leading blanks, every blank a space.
        const char* m = message ? message : "";
        int32_t skipped = 0;
        while (m[skipped] && IsBlankChar(static_cast<unsigned char>(m[skipped])))
            ++skipped;
        CString argument(m + skipped);
        for (int i = 0; i < argument.GetLength(); ++i)
            if (IsBlankChar(static_cast<unsigned char>(argument.GetData()[i])))
                argument.GetData()[i] = ' ';
        CString module = m_errors.sourceLabel;
        module += where;
        // The position moves along with the blanks cut from the argument: a message with 2 leading
        // blanks at position 5 is logged at 7. An unknown, negative position is logged as 0 and
        // marked by the last argument, 0 in place of -1.
        m_errors.Log()->AddError(code, module, position < 0 ? 0 : position + skipped, source ? source : "", argument,
                                 nullptr, position < 0 ? 0 : -1);
        const CErrorLogEntry& last = m_errors.Log()->GetTemplate();
        if (!errorPending) {
            CString description = last.code;
            description += " ";
            description += last.text;
            description += " ";
            description += last.source;
            description += where;
            SetVariableText(descriptionName, description);
        }
        m_errors.lastKey = code;
        m_errors.lastMessage = m_errors.sourceLabel;
        m_errors.lastMessage += where;
        m_errors.lastMessage += ": ";
        m_errors.lastMessage += last.text;
    }
    ++m_errors.reports;
    m_errors.lastPosition = position;
    // Written last, after the earlier code has decided whether the description may be replaced.
    // From here on a negative code marks an error as pending for the next report.
    SetVariableInt("_ERRORCODE", MessageCodeNumber(code));
    SetVariableText("_ERRORKEY", code);
    if (m_debug.on && code[0] == 'E') [[unlikely]] {
        CEvalValue description;
        GetVariable("_ERRORDESCRIPTION", &description, nullptr);
        ReportErrorToDebugger(description.GetText());
    }
}

void CEvaluate::ReportErrorAt(const char* code, bool raw, const char* message, const CEvalToken* token)
{
    if (!token)
        token = m_currentToken;
    ReportError(code, raw, token ? token->m_sourceOffset : -1, message, nullptr, m_currentText);
}

bool CEvaluate::SetPendingError(const char* key, const CEvalToken* token)
{
    // Only notes the failure; the message is filed by ReportPending once the run ends with
    // kRunError. The token is not copied and must live until then. The constant false lets a
    // caller note and fail in one return statement.
    m_errors.pendingKey = key ? key : "";
    m_errors.pendingToken = token;
    return false;
}

void CEvaluate::FlushErrorResetSlow()
{
    m_errors.resetPending = false;
    ResetErrorVariables();
}

namespace {

// What ResetErrorVariables writes: the name, and its number or text.
struct ResetValue {
    const char* name;
    bool isText;
    // Has to view a string literal: the setters below pass data() without a length and rely on the
    // closing zero. In the number entries it is empty and not read.
    std::string_view text;
    int32_t number;
};
constexpr ResetValue kResetValues[] = {
    {"_ERRORCODE", false, {}, 0},
    {"_ERRORKEY", true, "", 0},
    {"_ERRORDESCRIPTION", true, "Нет ошибок", 0},
    {"_WARNINGDESCRIPTION", true, "Нет ошибок", 0},
    {"_OLEERRORCODE", false, {}, 0},
    {"_OLEERRORDESCRIPTION", true, "Нет ошибок", 0},
    {"_RESPONSECODE", false, {}, -1},
};

// Inline: the reset checks its seven variables after most built-in calls.
[[gnu::always_inline]] inline bool HoldsResetValue(const CEvalValue& value, const ResetValue& reset)
{
    // A reference never counts as holding the value, nor does a number of another type: a 0 that
    // is not kEvalLong is written again as an integer.
    if (value.m_byRef != 0)
        return false;
    if (!reset.isText)
        return value.m_type == kEvalLong && value.m_value.i == reset.number;
    return value.m_type == kEvalString && value.m_value.str &&
           value.m_value.str->GetLength() == static_cast<int>(reset.text.size()) &&
           std::memcmp(value.m_value.str->GetText(), reset.text.data(), reset.text.size()) == 0;
}

}  // namespace

void CEvaluate::ResetErrorVariables()
{
    // Cleared before the writes, so that a flush reached from one of them finds nothing pending
    // and does not start the reset over.
    m_errors.resetPending = false;
    // The reset follows most built-in calls: its variables are kept found.
    if (!m_errors.resetSlots) {
        std::vector<CString> names;
        for (const ResetValue& r : kResetValues)
            names.emplace_back(r.name);
        m_errors.resetSlots = std::make_unique<CVariableSlots>(std::move(names));
    }
    // Mostly the variables hold their reset values already (no built-in
    // failed since the last reset): those are left as they are.
    const bool found = m_errors.resetSlots->Holds(*this);
    for (size_t i = 0; i < std::size(kResetValues); ++i) {
        // Peek is used only when Holds has found the variables; otherwise each value is written
        // through Set without a comparison.
        if (const CEvalValue* now = found ? m_errors.resetSlots->Peek(i) : nullptr;
            now && HoldsResetValue(*now, kResetValues[i]))
            continue;
        CEvalValue v;
        if (kResetValues[i].isText)
            v.SetString(kResetValues[i].text.data());
        else
            v.SetInt(kResetValues[i].number);
        m_errors.resetSlots->Set(*this, i, v);
    }
}

void CEvaluate::FlushErrorResetLeaving(const CVariableDict& scope)
{
    // For the moment when the given local scope is about to go. Only names present in the globals
    // need a write, as those outlast the scope; a name missing there is skipped.
    if (!m_errors.resetPending)
        return;
    // A property of the current object may answer for a name: the full way.
    if (m_currentObject || m_locals != &scope) {
        FlushErrorResetSlow();
        return;
    }
    m_errors.resetPending = false;
    for (const ResetValue& reset : kResetValues) {
        const CEvalValue* now = m_globals->Find(reset.name);
        if (!now || HoldsResetValue(*now, reset))
            continue;
        CEvalValue v;
        if (reset.isText)
            v.SetString(reset.text.data());
        else
            v.SetInt(reset.number);
        SetVariable(reset.name, &v, nullptr);
    }
}

bool CEvaluate::ErrorResetStaysLocal() const
{
    // True only if nobody outside the locals could notice the reset: no current object, no
    // debugger, and none of the seven names among the globals. Empty globals settle the last point
    // without the lookups.
    if (m_currentObject || m_debug.on)
        return false;
    if (m_globals->IsEmpty())
        return true;
    for (const ResetValue& reset : kResetValues)
        if (m_globals->Find(reset.name))
            return false;
    return true;
}

void CEvaluate::TakeBackErrorReset()
{
    // If the reset concerns the locals alone, raising the flag is enough and the writes wait for
    // the next flush. Otherwise the values go straight into the locals, past SetVariable, and a
    // variable that does not exist yet is created.
    if (ErrorResetStaysLocal()) {
        m_errors.resetPending = true;
        return;
    }
    for (const ResetValue& reset : kResetValues) {
        const CEvalValue* now = m_locals->Find(reset.name);
        if (now && HoldsResetValue(*now, reset))
            continue;
        CEvalValue v;
        if (reset.isText)
            v.SetString(reset.text.data());
        else
            v.SetInt(reset.number);
        m_locals->Set(reset.name, &v);
    }
}

void CEvaluate::SetErrorVariables(int32_t code, const char* key, const char* description)
{
    // Settled first, else a reset still pending would later overwrite the three values set here.
    FlushErrorReset();
    SetVariableInt("_ERRORCODE", code);
    SetVariableText("_ERRORKEY", key ? key : "");
    SetVariableText("_ERRORDESCRIPTION", description ? description : "");
}

// ---- variables through assignment ----

bool CEvaluate::SetVariableInt(const char* name, int32_t n)
{
    CEvalValue v;
    v.SetInt(n);
    return SetVariable(name, &v, nullptr);
}

bool CEvaluate::SetVariableText(const char* name, const char* text)
{
    CEvalValue v;
    v.SetString(text ? text : "");
    return SetVariable(name, &v, nullptr);
}

bool CEvaluate::SetVariableDouble(const char* name, double x)
{
    CEvalValue v;
    v.SetDouble(x);
    return SetVariable(name, &v, nullptr);
}

bool CEvaluate::SetVariableBool(const char* name, bool flag)
{
    CEvalValue v;
    v.SetLogical(flag ? 1 : 0);
    return SetVariable(name, &v, nullptr);
}

bool CEvaluate::SetVariableDate(const char* name, uint32_t date, int32_t ms)
{
    CEvalValue v;
    v.SetDate(date, ms);
    // The date is checked in place, after both day and milliseconds are set, and before it reaches
    // the variable.
    v.m_value.date.Validate();
    return SetVariable(name, &v, nullptr);
}

bool CEvaluate::RemoveVariable(const char* name)
{
    // A pending reset carried out after the removal could bring a removed error variable back. The
    // name goes from locals and globals alike, and the result is true even if neither had it.
    FlushErrorReset();
    m_locals->Remove(name);
    m_globals->Remove(name);
    // Found variables are remembered in caches, which must not go on pointing at an entry that is
    // gone.
    InvalidateCaches();
    return true;
}

void CEvaluate::ResetVariables()
{
    FlushErrorReset();
    m_locals->Reset();
    // An array dictionary supplied by the caller is left as it is: the evaluator turns to a new
    // one of its own. An earlier own one is freed by this line, so m_arrays has to be set again
    // right after. The globals keep their variables.
    m_ownArrays = std::make_unique<CArrayDict>();
    m_arrays = m_ownArrays.get();
    InvalidateCaches();
}

// ---- built-in support ----

bool CEvaluate::PopArgument(CEvalValue** out)
{
    return m_stack.Pop(out);
}

CEvalValue* CEvaluate::AllocTemporary()
{
    // The value belongs to the pool. CRunScope releases the pool down to its mark when the entry
    // operation ends, so the pointer must not be kept beyond that.
    return m_pool.Alloc();
}

CString CEvaluate::FormatRubleAmount(double amount, int fractionDigits)
{
    return RubleAmountInWords(amount, fractionDigits);
}
