// Built-ins of the file package that pack and unpack files with bzip2,
// append lines to log files and let the user choose a file.
#include "core/base/process.h"
#include "core/files/bzipfile.h"
#include "core/logs/logfile.h"
#include "core/text/datetime.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/shellexec.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_files.h"
#include "script/evaluate.h"
#include "script/uiservices.h"

namespace {

// The name with the extension of its last part replaced, or the extension
// appended when that part has no '.'; a '.' in a folder name does not count.
CString WithExtension(const CString& name, const char* extension, bool replace)
{
    const int folderEnd = PatternFolder(name).GetLength();
    const int dot = name.ReverseFind('.');
    CString result;
    if (dot >= folderEnd) {
        result = name.Left(replace ? dot + 1 : dot);
        if (replace)
            result += extension;
        return result;
    }
    result = name;
    result += ".";
    result += extension;
    return result;
}

// The source opened for reading and the target created; false (with both
// closed) when either fails.
bool OpenPair(const CString& source, const CString& target, HANDLE* in, HANDLE* out)
{
    *in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*in == INVALID_HANDLE_VALUE)
        return false;
    *out = CreateFileA(target, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*out == INVALID_HANDLE_VALUE) {
        CloseHandle(*in);
        return false;
    }
    return true;
}

// FILEPACK and FILEUNPACK (name [, other name]): true only when bzip2
// finished without an error.
bool PackOrUnpack(CEvaluate& ev, int32_t argCount, CEvalValue** slot, bool pack)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    CString source;
    CString target;
    if (!TakeText(args[0], &source) || (argCount == 2 && !TakeText(args[1], &target)))
        return false;
    if (target.IsEmpty())
        target = pack ? WithExtension(source, "zip", true) : WithExtension(source, "out", false);
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    bool ok = false;
    if (OpenPair(source, target, &in, &out))
        ok = (pack ? BzipCompressFile(in, out, 9, 30, nullptr, nullptr)
                   : BzipDecompressFile(in, out, nullptr, nullptr)) == 0;
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

bool funcFILEPACK(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return PackOrUnpack(ev, argCount, slot, true);
}

bool funcFILEUNPACK(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return PackOrUnpack(ev, argCount, slot, false);
}

// FILEWRITELOG(file, message [, with time = true]): one line "dd.mm.yy
// hh:mm:ss message" appended under the global lock.
bool funcFILEWRITELOG(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !args.Pop(ev, argCount))
        return false;
    CString name;
    if (!TakeText(args[0], &name))
        return false;
    const bool withTime = argCount < 3 || args[2]->IsTrue();
    CString message;
    args[1]->Format(message, 8);
    CString line;
    if (withTime) {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        const int32_t ms = ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000;
        line = DateTimeToString(MakeDate(t.wYear, t.wMonth, t.wDay), ms, 0, '.');
        line += " ";
    }
    line += message;
    bool ok = false;
    {
        CGlobalLockGuard lock;
        const HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER zero{};
            ok = SetFilePointerEx(h, zero, nullptr, FILE_END) && WriteFileLine(h, line);
            const DWORD error = GetLastError();
            CloseHandle(h);
            SetLastError(error);
        }
    }
    if (!ok)
        ev.ReportErrorAt("W000", false, SystemMessageText(GetLastError()), nullptr);
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

// FILESELECT(open, filter [, flags = 8 [, default extension [, name]]]):
// the chosen path (several joined by ';'), else the name given or "".
bool funcFILESELECT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 5) || !args.Pop(ev, argCount))
        return false;
    CScriptFileDialogRequest request;
    int32_t flags = 8;
    if ((argCount >= 3 && !TakeNumber(args[2], &flags)) || !TakeText(args[1], &request.filter) ||
        (argCount >= 4 && !TakeText(args[3], &request.defaultExtension)) ||
        (argCount == 5 && !TakeText(args[4], &request.fileName)))
        return false;
    request.open = args[0]->IsTrue();
    request.flags = static_cast<uint32_t>(flags);
    const CString cancelled = request.fileName;
    ScriptFileDialog dialog = GetScriptFileDialog();
    CString result = cancelled;
    if (!dialog) {
        ev.ReportErrorAt("W000", false, "В этой программе нет окна выбора файла.", nullptr);
    } else if (dialog(request) && !request.chosen.empty()) {
        const bool many = (request.flags & OFN_ALLOWMULTISELECT_FLAG) != 0;
        result = request.chosen.front();
        for (size_t i = 1; many && i < request.chosen.size(); ++i) {
            result += ";";
            result += request.chosen[i];
        }
    }
    (*slot)->SetCString(result);
    return true;
}

// SHELLEXECUTE(file [, parameters [, folder [, verb [, flags]]]]): true when
// the program started; flag 2 waits until it ends.
bool funcSHELLEXECUTE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 5) || !args.Pop(ev, argCount))
        return false;
    CString texts[4];
    for (int32_t i = 0; i < argCount && i < 4; ++i)
        if (!TakeText(args[i], &texts[i]))
            return false;
    int32_t flags = 0;
    if (argCount == 5 && !TakeNumber(args[4], &flags))
        return false;
    CShellStart start;
    start.file = texts[0];
    start.parameters = texts[1];
    start.directory = texts[2];
    start.verb = texts[3];
    const bool wait = (flags & 2) != 0;
    const int32_t pid = ShellStartProcess(start, wait);
    if (pid > 0 && wait)
        ShellWaitProcess(pid);
    (*slot)->SetLogical(pid > 0 ? 1 : 0);
    return true;
}

constexpr BuiltinRow kFilePackRows[] = {
    {168, funcSHELLEXECUTE}, {97, funcFILEPACK}, {99, funcFILEUNPACK}, {98, funcFILEWRITELOG}, {165, funcFILESELECT},
};

}  // namespace

std::span<const BuiltinRow> FilePackBuiltinRows()
{
    return kFilePackRows;
}
