// The evaluator's side of a debugging session: the per-token stop
// decision, the wait for the debugger, BREAKPOINT, runs under a session
// (frames, the end-of-run position, re-runs of a new text), stops after a
// failed token and the value trees the debugger asks for.
#include <algorithm>
#include <cstring>

#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "net/debugvaluetree.h"
#include "platform/ole/typeinfo.h"
#include "script/classes.h"
#include "script/debugger/debugsession.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/tokens.h"
#include "script/variables.h"

namespace {

const uint8_t kNoDigest[16] = {};

// Saves the error variables around an evaluation made for the debugger and
// puts them back (removing those that did not exist) on the way out.
class CErrorVariablesKept {
public:
    explicit CErrorVariablesKept(CEvaluate& ev) : m_ev(ev)
    {
        for (int i = 0; i < kCount; ++i)
            m_existed[i] = ev.GetVariable(kNames[i], &m_values[i], nullptr);
    }
    ~CErrorVariablesKept()
    {
        for (int i = 0; i < kCount; ++i) {
            if (m_existed[i])
                m_ev.SetVariable(kNames[i], &m_values[i]);
            else
                m_ev.RemoveVariable(kNames[i]);
        }
    }
    CErrorVariablesKept(const CErrorVariablesKept&) = delete;
    CErrorVariablesKept& operator=(const CErrorVariablesKept&) = delete;

private:
    static constexpr int kCount = 4;
    static constexpr const char* kNames[kCount] = {"_ERRORCODE", "_ERRORDESCRIPTION", "_ERRORKEY",
                                                   "_WARNINGDESCRIPTION"};
    CEvaluate& m_ev;
    CEvalValue m_values[kCount];
    bool m_existed[kCount] = {};
};

// Counts an entry run under way on the evaluator's session (its pointer,
// read again at the end: a run may end or replace the session).
class CEntryRunCount {
public:
    explicit CEntryRunCount(const std::unique_ptr<CEvalDebugSession>& session)
        : m_current(session),
          m_counted(session.get())
    {
        if (m_counted)
            ++m_counted->m_entryRuns;
    }
    ~CEntryRunCount() { End(); }
    CEntryRunCount(const CEntryRunCount&) = delete;
    CEntryRunCount& operator=(const CEntryRunCount&) = delete;

    // Ends the count: true when no other entry run is under way on the
    // session.
    bool End()
    {
        CEvalDebugSession* const counted = m_counted;
        m_counted = nullptr;
        if (!counted || counted != m_current.get())
            return true;
        return --counted->m_entryRuns <= 0;
    }

private:
    const std::unique_ptr<CEvalDebugSession>& m_current;
    CEvalDebugSession* m_counted;
};

// The name and value into the node, with what the value holds below it: an
// instance's members, or the properties an automation object's type
// information lists as readable (those whose read fails are left out; an
// object without type information shows none). An indexed property shows
// as its signature without a value; a property named "password" is shown
// masked, never read, so that a data source's password stays out of the
// debugger.
void AddObjectToDebugTree(const char* name, const CEvalValue& value, CDebugValueNode& node)
{
    node.Set(name, &value);
    if (const CEvalObject* object = CEvalObject::Of(&value)) {
        object->AddMembersTo(node);
        return;
    }
    CEvalOleObject* wrapper = EvalOleObjectOf(&value);
    if (!wrapper || !wrapper->GetDispatch())
        return;
    std::vector<ReadableProperty> properties;
    if (FAILED(ListReadableProperties(wrapper->GetDispatch(), &properties)))
        return;
    std::vector<std::string> shownNames;
    for (const ReadableProperty& property : properties) {
        // Two names of one dispid come back under the first name.
        if (std::find(shownNames.begin(), shownNames.end(), property.name) != shownNames.end())
            continue;
        shownNames.push_back(property.name);
        if (!property.indexedSignature.empty()) {
            node.AddChild(property.indexedSignature.c_str(), nullptr);
            continue;
        }
        if (SameTextNoCase(property.name.c_str(), "password")) {
            const CEvalValue masked(nullptr, "*****");
            node.AddChild(property.name.c_str(), &masked);
            continue;
        }
        VARIANT read;
        VariantInit(&read);
        CEvalValue shown;
        if (wrapper->GetPropertyByName(property.name.c_str(), &read) == S_OK && EvalValueFromVariant(&shown, &read))
            node.AddChild(property.name.c_str(), &shown);
        VariantClear(&read);
    }
}

}  // namespace

bool CEvaluate::SetDebugging(bool on)
{
    const bool previous = m_debug.on;
    m_debug.on = on && m_debug.session != nullptr;
    return previous;
}

void CEvaluate::AttachDebugger(std::unique_ptr<CEvalDebugSession> session)
{
    if (m_debug.session && m_debug.session != session)
        DetachDebugger();
    m_debug.on = session != nullptr;
    m_debug.session = std::move(session);
}

void CEvaluate::DetachDebugger()
{
    std::unique_ptr<CEvalDebugSession> session = std::move(m_debug.session);
    if (!session)
        return;
    m_debug.on = false;
    if (m_debug.info == &session->m_attachInfo)
        m_debug.info = nullptr;
}

// ---- value trees ----

void CEvalObject::AddMembersTo(CDebugValueNode& node) const
{
    // As stored: reading would run expressions and queries.
    for (const auto& [name, member] : m_members)
        node.AddChild(name.c_str(), member.objectSlot.IsEmpty() ? &member.value : &member.objectSlot);
}

// ---- the link ----

CEvalDebugLink::CEvalDebugLink() = default;

CEvalDebugLink::~CEvalDebugLink() = default;

// ---- stops ----

bool CEvaluate::CheckDebugStop(CEvalProgram* program, CEvalToken* token)
{
    CEvalDebugSession* s = m_debug.session.get();
    if (!s || !m_debug.info || !program || !token)
        return true;
    const int32_t state = s->GetState();
    if (state == -1 || state == 6)
        return true;
    s->m_accepted = false;
    const int32_t line = token->m_line;
    const int32_t depth = s->m_frameDepth;
    const uint8_t* digest = m_debug.info->digest;
    // A line is entered when the token before was on another line or at
    // another depth: a breakpoint stops there each time, also in loops.
    const bool entered = line != s->m_lastLine || depth != s->m_lastDepth;
    s->m_lastLine = line;
    s->m_lastDepth = depth;
    if (state == 5) {
        s->SendState(5);
        return WaitForDebugger(line);
    }
    if (state == 8) {
        if (s->IsStepTarget(digest, line))
            s->SendState(1);
        return WaitForDebugger(line);
    }
    if (entered && s->CheckBreakpoint(digest, line)) {
        s->SendState(1);
        return WaitForDebugger(line);
    }
    const bool sameStop = line == s->m_lastStopLine && depth == s->m_lastStopDepth;
    switch (state) {
    case 2:
        if (!sameStop)
            s->SendState(2);
        break;
    case 3: {
        const CEvalToken* previous = m_currentToken;
        const bool statementStart = !previous || previous->m_class == kTokSemicolon || previous->m_class == kTokKeyword;
        if ((line != s->m_lastStopLine && depth == s->m_lastStopDepth && statementStart) || depth < s->m_lastStopDepth)
            s->SendState(3);
        break;
    }
    case 4:
        if (depth < s->m_lastStopDepth)
            s->SendState(4);
        break;
    default: break;
    }
    return WaitForDebugger(line);
}

bool CEvaluate::WaitForDebugger(int32_t line)
{
    CEvalDebugSession* s = m_debug.session.get();
    if (!s)
        return true;
    const int32_t state = s->GetState();
    if (state == 0 || state == 6 || state == -1 || !s->m_accepted)
        return true;
    s->m_accepted = false;
    s->m_lastStopDepth = s->m_frameDepth;
    s->m_lastStopLine = line;
    s->WaitForResume(m_debug.info ? m_debug.info->digest : kNoDigest, line);
    return true;
}

int32_t CEvaluate::ExecBreakpoint(CEvalProgram*, CEvalToken* token)
{
    // Without a debugger link a breakpoint does nothing.
    // A re-run up to the debugger's line passes over it too.
    if (!m_debug.on || !m_debug.session || m_debug.session->GetState() == 8)
        return kRunNormal;
    m_debug.session->SendState(1);
    WaitForDebugger(token ? token->m_line : -1);
    return kRunNormal;
}

// ---- the run loop's hooks ----

int32_t CEvaluate::DebugBeforeToken(CEvalProgram* program, int32_t stackTop)
{
    CEvalToken* token = program->GetToken(program->m_current);
    if (!token)
        return kRunNormal;
    // The statement's first token: the start of a run, or after ";" or a
    // statement keyword.
    if (m_currentProgram != program || !m_currentToken || m_currentToken->m_class == kTokSemicolon ||
        m_currentToken->m_class == kTokKeyword || program->m_statementStart < 0)
        program->m_statementStart = program->m_current;
    CEvalDebugSession* s = m_debug.session.get();
    if (s && s->GetState() == 8) {
        // Re-running a new text: tokens before the debugger's line are
        // passed over; at the line the statement starts again and the run
        // stops there.
        const int32_t stepLine = s->GetStepLine();
        if (token->m_line < stepLine && token->m_class != kTokKeyword) {
            program->NextToken();
            m_currentToken = token;
            m_currentProgram = program;
            return kDebugSkip;
        }
        if (token->m_line >= stepLine) {
            m_walkThrough = false;
            program->m_current = program->m_statementStart;
            m_stack.CutTo(stackTop);
            s->SendState(5);
            WaitForDebugger(token->m_line);
            m_currentToken = nullptr;
            return kDebugSkip;
        }
    }
    CheckDebugStop(program, token);
    if (m_debug.session && m_debug.session->GetState() == 7)
        return kRunDebuggerRerun;
    return kRunNormal;
}

int32_t CEvaluate::DebugAfterFailure(CEvalProgram* program, CEvalToken* token, int32_t stackTop)
{
    CEvalDebugSession* s = m_debug.session.get();
    if (!s || m_errors.insideTry || !s->m_errorReportSent)
        return kRunNormal;
    const int32_t line = token ? token->m_line : m_errors.pendingToken ? m_errors.pendingToken->m_line : -1;
    s->m_errorReportSent = false;
    const int32_t previous = s->GetState();
    s->SendState(5);
    s->SendFrame(CDebugFrame(m_errors.moduleName, m_debug.info ? m_debug.info->digest : kNoDigest, line, 0));
    WaitForDebugger(line);
    switch (s->GetCommand()) {
    case 1:
        // Restart the statement from its first token.
        m_stack.CutTo(stackTop);
        program->m_current = program->m_statementStart >= 0 ? program->m_statementStart : program->m_first;
        m_currentToken = nullptr;
        m_errors.pendingToken = nullptr;
        return kDebugSkip;
    case 2: {
        // Pass over the failing token: an empty value stands for what it
        // would have given, so that the statement's operators find their
        // operands.
        if (token && token->m_class != kTokKeyword && token->m_class != kTokSemicolon)
            if (CEvalValue* slot = m_pool.Alloc())
                m_stack.Push(&slot->SetLogical(0));
        m_errors.pendingToken = nullptr;
        return kDebugSkip;
    }
    default:
        if (s->GetState() == 5)
            s->SetState(previous);
        return kRunNormal;
    }
}

void CEvaluate::ReportErrorToDebugger(const char* description)
{
    CEvalDebugSession* s = m_debug.session.get();
    if (!s)
        return;
    const int32_t line = m_currentToken ? m_currentToken->m_line : -1;
    s->SendBreak(CDebugFrame(description ? description : "", m_debug.info ? m_debug.info->digest : kNoDigest, line, 1));
}

// ---- runs under a session ----

int32_t CEvaluate::RunDebugged(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache,
                               bool countsFrame)
{
    CEvalDebugSession* s = countsFrame ? m_debug.session.get() : nullptr;
    if (s)
        ++s->m_frameDepth;
    const int32_t savedStart = program->m_statementStart;
    program->m_statementStart = -1;
    const int32_t status = RunTokens(result, program, start, keepCache);
    program->m_statementStart = savedStart;
    if (s && m_debug.session.get() == s)
        --s->m_frameDepth;
    return status;
}

int32_t CEvaluate::RunDebuggedEntry(CEvalValue* result, CEvalProgram* program, const char* text, bool mayRerun)
{
    CDebugState info;
    info.Assign(text, m_errors.moduleName);
    m_debug.info = &info;
    // A new text from the debugger is compiled into a program of its own
    // and replaces the current text for the rest of the evaluation.
    CEvalProgram* rerun = nullptr;
    CString rerunText;
    int32_t status = kRunError;
    for (;;) {
        CEntryRunCount counted(m_debug.session);
        status = Run(result, rerun ? rerun : program, -1, false, true);
        CEvalDebugSession* s = m_debug.session.get();
        if (!s)
            break;
        // A run inside another (the body of a function a condition or a
        // statement calls) goes back to its caller: the run is not over.
        if (!counted.End())
            break;
        s->SendPosition(kNoDigest, -1);  // the run is over
        if (!mayRerun)
            break;
        if (status == kRunDebuggerRerun) {
            CString next;
            if (!s->GetStepFrameName(next))
                break;
            rerunText = next;
            s->SetState(8);
        } else if (s->GetState() == 8) {
            s->SetState(5);
        } else {
            break;
        }
        m_walkThrough = s->GetState() == 8;
        auto* compiled = new CEvalProgram;
        if (!Compile(rerunText.IsEmpty() ? text : rerunText.GetText(), compiled)) {
            delete compiled;
            status = kRunError;
            break;
        }
        delete rerun;
        rerun = compiled;
        m_rootProgram = rerun;
        if (!rerunText.IsEmpty())
            m_currentText = rerunText;
        info.Assign(m_currentText, m_errors.moduleName);
    }
    m_walkThrough = false;
    m_rootProgram = program;
    delete rerun;
    m_debug.info = nullptr;
    return status == kRunDebuggerRerun ? kRunNormal : status;
}

// ---- value trees ----

void CEvaluate::BuildDebugValueTree(const char* name, CDebugValueNode& node)
{
    node.Clear();
    const char* text = name ? name : "";
    const int32_t contextIndex = FindContext(text);
    if (contextIndex >= 0) {
        node.Set(text, 'T');
        CEvalContext* context = GetContextAt(contextIndex);
        CContextCursor* cursor = context ? context->GetCursorAt(0) : nullptr;
        if (cursor && cursor->m_table) {
            const int n = cursor->m_table->GetFieldCount();
            for (int i = 0; i < n; ++i) {
                const CString field = cursor->m_table->GetFieldName(i);
                CEvalValue value;
                cursor->GetFieldValue(field, &value);
                node.AddChild(field, &value);
            }
        }
        return;
    }
    if (CEvalArray* array = m_arrays ? m_arrays->Find(text) : nullptr) {
        node.Set(text, 'A');
        for (int32_t i = 0; i < array->GetCount(); ++i) {
            CString child(text);
            child += "[";
            child += IntToString(i);
            child += "]";
            CEvalValue element;
            array->Read(i, element);
            node.AddChild(child, &element);
        }
        return;
    }
    CErrorVariablesKept kept(*this);
    const bool debugging = SetDebugging(false);
    CEvalValue value;
    if (EvaluateQuietly(text, &value))
        AddObjectToDebugTree(text, value, node);
    else
        node.Set(text, 'U');
    SetDebugging(debugging);
}
