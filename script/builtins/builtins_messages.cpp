// Built-ins through which a script talks to the user and to windows: the
// message list (ADDMESSAGE, MESSAGELOG), message boxes, the status and
// progress windows, window messages, and waiting.
#include <cstring>

#include "core/logs/errorlog.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/sync.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/evaluate.h"
#include "script/uiservices.h"

namespace {

// MB_SYSTEMMODAL: a box opened without an owner window has nothing to stay in front of, so this
// flag makes it topmost.
constexpr uint32_t kSystemModal = 0x1000;

// Without windows (a service) the status and progress built-ins show
// nothing and say nothing; a window message that cannot be delivered is
// reported as W000.
CScriptWindows* WindowsOrReport(CEvaluate& ev)
{
    CScriptWindows* windows = GetScriptWindows();
    if (!windows)
        ev.ReportErrorAt("W000", false, "В этой программе нет окон для сообщений и индикатора.", nullptr);
    return windows;
}

// ADDMESSAGE([text] | code, text): an entry of the message list; the error
// variables stay as they are.
bool funcADDMESSAGE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // The tests run left to right: a wrong count pops nothing, and the log is made ready only once
    // the arguments are in hand.
    if (!ArgCountBetween(argCount, 0, 2) || !args.Pop(ev, argCount) || !ev.EnsureErrorLog())
        return false;
    CErrorLog* log = ev.GetErrorLog();
    if (argCount < 2) {
        // Any temporary text made inside this call lives until the whole statement ends, so the
        // pointer from GetText stays good while AddError runs.
        log->AddError("W000", ev.m_errors.moduleName, 0, "", argCount == 1 ? ArgText(args[0]).GetText() : "");
    } else {
        CString code = ArgText(args[0]);
        // A blank code falls back to the W000 that the shorter forms use.
        if (code.IsBlank())
            code = "W000";
        log->AddError(code, ev.m_errors.moduleName, 0, ArgText(args[1]), "", "");
    }
    (*slot)->Clear();
    return true;
}

// MESSAGELOG(log name [, to database [, flags [, maximum count]]]).
bool funcMESSAGELOG(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 4) || !args.Pop(ev, argCount) || !ev.EnsureErrorLog())
        return false;
    int32_t maximum = 0;
    // -1 stands for "leave the options alone", whether the argument is omitted or given as -1, so
    // a script can set the maximum count without touching the flags.
    int32_t flags = -1;
    // Both numbers are read before any setting is changed, so a bad one fails the call with the
    // log's settings as they were.
    if ((argCount == 4 && !TakeNumber(args[3], &maximum)) || (argCount >= 3 && !TakeNumber(args[2], &flags)))
        return false;
    CErrorLog* log = ev.GetErrorLog();
    if (argCount == 4)
        log->SetMaxCount(maximum);
    if (argCount >= 3 && flags != -1)
        log->m_options = static_cast<uint32_t>(flags);
    // An omitted argument keeps the present database; a false one detaches it by passing null.
    if (argCount >= 2)
        log->SetDatabase(args[1]->IsTrue() ? ev.m_database : nullptr);
    // A first argument that is not text leaves the file name alone, while blank text sets an empty
    // one.
    if (args[0]->IsString())
        log->SetLogFileName(CString(args[0]->GetText()).IsBlank() ? "" : args[0]->GetText());
    (*slot)->Clear();
    return true;
}

// MESSAGEBOX([text [, caption [, flags]]]): the button pressed.
bool funcMESSAGEBOX(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 3) || !args.Pop(ev, argCount))
        return false;
    const CString text = argCount >= 1 ? ArgText(args[0]) : CString();
    const CString caption = argCount >= 2 ? ArgText(args[1]) : CString("Сообщение");
    // The script's flags choose buttons and icons, and kSystemModal is ORed in. Flags 4 (MB_YESNO)
    // become 0x1004, and the answer is then 6 for Yes or 7 for No.
    const uint32_t flags = argCount == 3 ? static_cast<uint32_t>(args[2]->GetInt()) : 0;
    (*slot)->SetInt(MessageBoxA(nullptr, text, caption, flags | kSystemModal));
    return true;
}

// SYSTEMMESSAGE([text]): the status window shown with the text, or removed.
bool funcSYSTEMMESSAGE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 1) || !args.Pop(ev, argCount))
        return false;
    CScriptWindows* windows = GetScriptWindows();
    // With no argument there is no value to hand back, so the value already in the slot is
    // cleared; otherwise the slot is pointed at the argument itself.
    if (argCount == 0) {
        if (windows)
            windows->HideStatus();
        (*slot)->Clear();
        return true;
    }
    if (windows)
        windows->ShowStatus(ArgText(args[0]));
    *slot = args[0];  // the argument is the result
    return true;
}

// PROGRESSBAR([title, base, subtitle] | [position, subtitle, title]).
bool funcPROGRESSBAR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 3) || !args.Pop(ev, argCount))
        return false;
    CScriptWindows* windows = GetScriptWindows();
    // The result is settled before the windows are looked at, so a script gets the same value with
    // or without them.
    if (argCount == 0)
        (*slot)->Clear();
    else
        *slot = args[0];  // the first argument is the result
    if (!windows)
        return true;
    // The type of the first argument picks the form: text opens a new window, a number moves the
    // open one. The old window is closed first, so a second opening replaces it.
    if (argCount == 0 || args[0]->IsString()) {
        windows->CloseProgress();
        if (argCount == 0)
            return true;
        // The optional arguments change places between the forms: here the subtitle comes third,
        // in the position form it comes second.
        const int32_t base = argCount >= 2 ? args[1]->GetInt() : 0;
        const CString subtitle = argCount == 3 ? ArgText(args[2]) : CString();
        return windows->OpenProgress(args[0]->GetText(), base, subtitle);
    }
    // A position given while no progress window is open is ignored, and the call still succeeds.
    if (args[0]->IsNumeric() && windows->HasProgress()) {
        const CString subtitle = argCount >= 2 ? ArgText(args[1]) : CString();
        const CString title = argCount == 3 ? ArgText(args[2]) : CString();
        // A blank or omitted title goes on as null, whereas a missing subtitle goes on as empty
        // text.
        windows->SetProgress(args[0]->GetInt(), subtitle, title.IsBlank() ? nullptr : title.GetText());
    }
    return true;
}

// The record an in-process message argument points at: the kind letter
// and 3 reserved bytes, the address of the value's data, a size byte of
// 12 and 3 reserved bytes (packed to 4, so the address follows the letter).
#pragma pack(push, 4)
struct CMessageArgument {
    // Stays 0, with null data, for an omitted argument or a type DescribeArgument has no letter
    // for.
    char kind = 0;
    char reserved[3] = {};
    // The packing of 4 keeps this at offset 4; with 8-byte pointers, natural alignment would move
    // it to 8.
    const void* data = nullptr;
    uint8_t size = 12;
    char reserved2[3] = {};
};
#pragma pack(pop)

// Fills the record with the address of the value's own data, not a copy, so the value must outlive
// the record and stay unchanged while it is in use.
void DescribeArgument(CEvalValue* value, CMessageArgument* out)
{
    if (!value)
        return;
    switch (value->GetType()) {
    case kEvalLogical:
        out->kind = 'L';
        out->data = &value->m_value.b;
        break;
    case kEvalShort:
    case kEvalLong:
    case kEvalChar:
    case kEvalByte:
    case kEvalInt64:
        out->kind = 'I';
        out->data = &value->m_value;
        break;
    case kEvalFloat:
    case kEvalDouble:
        out->kind = 'F';
        out->data = &value->m_value;
        break;
    case kEvalDate:
        out->kind = 'D';
        out->data = &value->m_value.date;
        break;
    case kEvalString:
        out->kind = 'C';
        out->data = value->GetText();
        break;
    case kEvalBinary:
        out->kind = 'G';
        // A binary value without a buffer still gets its letter, so a receiver can meet G with
        // null data.
        out->data = value->GetBinary() ? value->GetBinary()->GetData() : nullptr;
        break;
    default: break;
    }
}

// SENDMESSAGE(window, message [, wParam [, lParam]]): the window's answer.
bool funcSENDMESSAGE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 4) || !args.Pop(ev, argCount) || !args[0]->IsNumeric() || !args[1]->IsNumeric())
        return false;
    CScriptWindows* windows = WindowsOrReport(ev);
    const int32_t window = args[0]->GetInt();
    const uint32_t message = static_cast<uint32_t>(args[1]->GetInt());
    // Stays 0 when there are no windows; the call then succeeds after W000.
    int32_t answer = 0;
    // Addresses mean something only inside this process, so only an own window gets records; other
    // windows get plain integers.
    if (windows && windows->IsOwnWindow(window)) {
        // Both records are passed even for omitted arguments. They are locals, so the receiver
        // must not keep their addresses after it answers.
        CMessageArgument w;
        CMessageArgument l;
        DescribeArgument(argCount >= 3 ? args[2] : nullptr, &w);
        DescribeArgument(argCount == 4 ? args[3] : nullptr, &l);
        answer =
            windows->SendWindowMessage(window, message, reinterpret_cast<intptr_t>(&w), reinterpret_cast<intptr_t>(&l));
    } else if (windows) {
        answer = windows->SendWindowMessage(window, message, argCount >= 3 ? args[2]->GetInt() : 0,
                                            argCount == 4 ? args[3]->GetInt() : 0);
    }
    (*slot)->SetInt(answer);
    return true;
}

// POSTMESSAGE(window, message [, wParam [, lParam]]).
bool funcPOSTMESSAGE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 4) || !args.Pop(ev, argCount))
        return false;
    // Every argument must be a number, because posting passes plain integers to any window and
    // never the records SENDMESSAGE builds.
    for (int32_t i = 0; i < argCount; ++i)
        if (!args[i]->IsNumeric())
            return false;
    CScriptWindows* windows = WindowsOrReport(ev);
    // Missing windows or a failed post give a false result, not a failed call.
    const bool ok = windows && windows->PostWindowMessage(args[0]->GetInt(), static_cast<uint32_t>(args[1]->GetInt()),
                                                          argCount >= 3 ? args[2]->GetInt() : 0,
                                                          argCount == 4 ? args[3]->GetInt() : 0);
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

bool IsInputMessage(uint32_t message)
{
    // Both ranges include their ends: 0x100 to 0x109 are keyboard messages from WM_KEYDOWN on,
    // 0x200 to 0x20E mouse messages from WM_MOUSEMOVE on. WM_TIMER (0x113) falls outside.
    return (message >= 256 && message <= 265) || (message >= 512 && message <= 526);
}

// PROCESSEVENTS([message number]).
bool funcPROCESSEVENTS(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 1) || !args.Pop(ev, argCount))
        return false;
    // The argument, when there is one, doubles as the result, so it must be read before the result
    // is set.
    CEvalValue* result = argCount == 1 ? args[0] : ev.AllocTemporary();
    if (!result)
        return false;
    *slot = result;
    CScriptWindows* windows = GetScriptWindows();
    CScriptWindows::Message message;
    if (argCount == 0 || !args[0]->IsNumeric()) {
        // Input messages are taken from the queue but not dispatched, so keys and clicks made
        // meanwhile are dropped; the others reach their windows.
        while (windows && windows->TakeMessage(0, &message))
            if (!IsInputMessage(message.message))
                windows->DispatchWindowMessage(message);
        result->SetLogical(1);
        return true;
    }
    const uint32_t number = static_cast<uint32_t>(args[0]->GetInt());
    CScriptWindows::Message last;
    bool found = false;
    // Drains the messages of this number without dispatching them and keeps only the last.
    while (windows && windows->TakeMessage(number, &message)) {
        last = message;
        found = true;
    }
    // The variables are written even when nothing was found, from the untouched record, so they do
    // not keep values of an earlier call.
    ev.SetVariableInt("_LASTMESSAGE_MSG", static_cast<int32_t>(last.message));
    ev.SetVariableInt("_LASTMESSAGE_WPARAM", last.wParam);
    ev.SetVariableInt("_LASTMESSAGE_LPARAM", last.lParam);
    ev.SetVariableInt("_LASTMESSAGE_PT_X", last.x);
    ev.SetVariableInt("_LASTMESSAGE_PT_Y", last.y);
    ev.SetVariableInt("_LASTMESSAGE_PT_WND", last.window);
    result->SetLogical(found ? 1 : 0);
    return true;
}

// WAIT(milliseconds): true; a negative interval does not wait.
bool funcWAIT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !args.Pop(ev, argCount))
        return false;
    const int32_t ms = args[0]->GetInt();
    // Cast to DWORD, -1 would become INFINITE and the script would never wake.
    if (ms >= 0)
        Sleep(static_cast<DWORD>(ms));
    (*slot)->SetLogical(1);
    return true;
}

constexpr BuiltinRow kMessageRows[] = {
    {33, funcADDMESSAGE},     {133, funcMESSAGELOG},    {132, funcMESSAGEBOX},
    {186, funcSYSTEMMESSAGE}, {147, funcPROGRESSBAR},   {166, funcSENDMESSAGE},
    {145, funcPOSTMESSAGE},   {146, funcPROCESSEVENTS}, {229, funcWAIT},
};

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run.
std::span<const BuiltinRow> MessageBuiltinRows()
{
    return kMessageRows;
}
