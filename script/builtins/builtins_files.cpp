// Built-ins of the file package that work on open files: create and open,
// close, typed reads and writes, the file pointer, size and end, and lines.
// A script's handle is the kernel handle as a number; the evaluator keeps no
// table of open files.
#include "script/builtins/builtins_files.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/logs/logfile.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/evaluate.h"
#include "script/uiservices.h"

// Carries script calls on open files through to the Windows file API. FILECREATE and FILEOPEN hand
// the script a number made from the kernel handle, or -1 with the error variables set. The later
// calls turn that number back into the handle, and the script has to end with FILECLOSE. FILEREAD
// can also take a name, and then opens and closes the file within the one call. Between calls the
// position is the kernel's own file pointer, shared by reads, writes and FILESETPOINTER. Arguments
// that do not fit make a function return false, while a failed system call mostly shows in the
// result value.
CString SystemMessageText(uint32_t code)
{
    // One byte longer than the size given to FormatMessageA, so a message of full length still
    // ends in a zero byte.
    char buffer[1025] = {};
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 in the text; without it the call would
    // look for arguments, and none are passed. On failure n is 0, the loop does not run and the
    // text stays empty.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                   sizeof buffer - 1, nullptr);
    CString text;
    for (DWORD i = 0; i < n && buffer[i]; ++i)
        if (buffer[i] != '\r' && buffer[i] != '\n')
            text += buffer[i];
    // Trimming has to follow the loop: a blank that stood before the line break is at the end only
    // now.
    text.TrimRight();
    return text;
}

// For "C:\in\*.txt" the last separator is at index 5, so Left(6) gives "C:\in\". Without a
// separator cut stays -1 and Left(0) gives an empty text, which lets callers put a file name
// behind the result in either case. Null counts as empty.
CString PatternFolder(const char* pattern)
{
    const CString text(pattern ? pattern : "");
    int cut = -1;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text.GetText()[i] == '\\' || text.GetText()[i] == '/')
            cut = i;
    return text.Left(cut + 1);
}

namespace {

// The error variables of a file that did not open: the system's code, key
// "w001" and the prefix followed by the system's text.
void ReportOpenFailure(CEvaluate& ev, const char* prefix)
{
    // Read before anything else, since building the text calls the system again and could replace
    // the code. For the same reason callers come here straight after the failed open.
    const DWORD code = GetLastError();
    CString description(prefix);
    description += SystemMessageText(code);
    ev.SetErrorVariables(static_cast<int32_t>(code), "w001", description);
}

// Leaves *out untouched when the value is not a number. Whether the number belongs to an open file
// shows only when the kernel call that uses it succeeds or fails.
bool TakeHandle(const CEvalValue* value, HANDLE* out)
{
    int32_t number = 0;
    if (!TakeNumber(value, &number))
        return false;
    *out = FileHandleOf(number);
    return true;
}

// FILECREATE(name [, flags]): flags 0 create or empty, else a new file only.
bool funcFILECREATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    // Stays 0 when the script gives no flags, so a plain FILECREATE(name) empties a file that
    // exists.
    int32_t flags = 0;
    CString name;
    // The test of argCount comes first so that args[1] is read only when the script passed it.
    if ((argCount == 2 && !TakeNumber(args[1], &flags)) || !TakeText(args[0], &name))
        return false;
    // The share mode 0 keeps the file from being opened again, here or in another process, until
    // the handle is closed. With CREATE_NEW an existing file makes the call fail and keeps its
    // contents.
    const HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 flags == 0 ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ReportOpenFailure(ev, "Ошибка создания файла ");
    (*slot)->SetInt(h == INVALID_HANDLE_VALUE ? -1 : FileHandleNumber(h));
    return true;
}

// FILEOPEN(name [, flags [, access]]): flag 2 asks for the file in the Open
// dialog (the name is then its filter); a name with '*' or '?' opens the
// first match.
bool funcFILEOPEN(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 3) || !args.Pop(ev, argCount))
        return false;
    int32_t flags = 0;
    int32_t access = 0;
    CString name;
    if ((argCount == 3 && !TakeNumber(args[2], &access)) || (argCount >= 2 && !TakeNumber(args[1], &flags)) ||
        !TakeText(args[0], &name))
        return false;
    (*slot)->SetInt(-1);
    // The result already holds -1 here, so the early return below needs no further step to tell
    // the script that nothing was opened.
    if (flags & 2) {
        ScriptFileDialog dialog = GetScriptFileDialog();
        if (!dialog) {
            // Keeps the system's last error in step with the error variables set on the next line.
            SetLastError(ERROR_NOT_SUPPORTED);
            ev.SetErrorVariables(ERROR_NOT_SUPPORTED, "w001",
                                 "Ошибка открытия файла: в этой программе нет окна выбора файла.");
            return true;
        }
        CScriptFileDialogRequest request;
        request.open = true;
        request.filter = name;
        if (dialog(request) && !request.chosen.empty())
            name = request.chosen.front();
        // Drops the dialog bit so that the choice of disposition below sees bit 0 alone: 2 becomes
        // 0 (the file must exist) and 3 becomes 1 (it is created if missing).
        flags &= 1;
    }
    // Windows allows neither character in a file name, so a name that has one can only be a
    // pattern. If nothing matches, the name stays as it is and the open below fails and is
    // reported.
    if (name.FindChar('*', 0) >= 0 || name.FindChar('?', 0) >= 0) {
        WIN32_FIND_DATAA found{};
        const HANDLE search = FindFirstFileA(name, &found);
        if (search != INVALID_HANDLE_VALUE) {
            // The search gives back a bare name, so the folder of the pattern is put in front
            // again: "C:\in\*.txt" with the match "a.txt" becomes "C:\in\a.txt". Without it the
            // open would look in the current folder.
            CString first = PatternFolder(name);
            first += found.cFileName;
            name = first;
            FindClose(search);
        }
    }
    // Access 0 reads, 1 reads and writes, and any other number only writes.
    const DWORD desired = access == 0 ? GENERIC_READ : access == 1 ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
    // As in FILECREATE, nothing is shared, so the call also fails while another handle to the file
    // is open.
    const HANDLE h = CreateFileA(name, desired, 0, nullptr, flags == 0 ? OPEN_EXISTING : OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ReportOpenFailure(ev, "Ошибка открытия файла ");
    else
        (*slot)->SetInt(FileHandleNumber(h));
    return true;
}

// FILECLOSE(handle).
bool funcFILECLOSE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    HANDLE h = nullptr;
    // Once closed, the number must not be used again: Windows may give the same handle value to
    // something opened later.
    if (argCount != 1 || !args.Pop(ev, argCount) || !TakeHandle(args[0], &h))
        return false;
    (*slot)->SetLogical(CloseHandle(h) ? 1 : 0);
    return true;
}

// Sets the empty value of a read's type letter.
void SetEmptyOfType(CEvalValue* value, char type)
{
    // FILEREAD calls this before it reads, so a read that fails or gets no bytes still leaves a
    // value of the type the script asked for.
    switch (type) {
    case 'B': value->SetBinary(CBinary()); break;
    case 'D': value->SetDate(0, 0); break;
    case 'F': value->SetDouble(0.0); break;
    case 'I': value->SetInt(0); break;
    case 'L': value->SetLogical(0); break;
    default: value->SetString(""); break;
    }
}

// The bytes from the position to the end of the file (0 when unknown).
int64_t BytesLeft(HANDLE h)
{
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    // Moving by zero from the current position changes nothing and is the way to ask where the
    // pointer is.
    if (!GetFileSizeEx(h, &size) || !SetFilePointerEx(h, zero, &position, FILE_CURRENT))
        return 0;
    // The pointer may stand beyond the end of the file, and that has to give 0 and not a negative
    // count.
    return size.QuadPart > position.QuadPart ? size.QuadPart - position.QuadPart : 0;
}

// A typed read of count bytes (negative: all) into the result. False only
// when the buffer cannot be had (F003 reported).
bool ReadTyped(CEvaluate& ev, HANDLE h, char type, int64_t count, CEvalValue* result)
{
    // The fixed sizes of the value types; -1 marks 'B' and 'S', whose length the count decides.
    const int64_t limit = type == 'D' || type == 'F' ? 8 : type == 'I' ? 4 : type == 'L' ? 1 : -1;
    // A count can shorten a fixed type but not lengthen it: for 'I', -1 and 10 both become 4,
    // while 2 stays 2.
    if (limit > 0 && (count < 0 || count > limit))
        count = limit;
    if (limit < 0 && count < 0)
        count = BytesLeft(h);
    // Reached by a count of 0 and by "all" at the end of the file. It is only a warning: the
    // result keeps the empty value set by the caller and the call succeeds.
    if (count == 0) {
        CString text("funcREADFILE( ");
        text += IntToString(0);
        text += " байт )";
        ev.ReportErrorAt("W001", true, text, nullptr);
        return true;
    }
    // The value types are read from a buffer of at least their own size,
    // so a short count leaves the missing bytes zero.
    const size_t size = static_cast<size_t>(count < 8 ? 8 : count);
    // The extra zeroed byte ends the data. Counts above 0x7FFFFFFF are refused before allocating,
    // because the casts to DWORD and int below could not be relied on to hold them.
    char* buffer = count <= 0x7FFFFFFF ? static_cast<char*>(std::calloc(size + 1, 1)) : nullptr;
    if (!buffer) {
        CString text;
        text.Format("funcREADFILE( %lld байт )", static_cast<long long>(count));
        ev.ReportErrorAt("F003", false, text, nullptr);
        return false;
    }
    DWORD got = 0;
    // When the read fails, the switch is skipped and the empty value set earlier stays as the
    // result.
    if (ReadFile(h, buffer, static_cast<DWORD>(count), &got, nullptr)) {
        switch (type) {
        case 'B': result->SetBytes(buffer, static_cast<int>(count)); break;
        case 'D': {
            uint32_t date = 0;
            int32_t ms = 0;
            // A date takes eight bytes in the file: the day number first, then the time of day.
            // With a count of 4 the second half is still zero from calloc.
            std::memcpy(&date, buffer, 4);
            std::memcpy(&ms, buffer + 4, 4);
            result->SetDate(date, ms);
            break;
        }
        case 'F': {
            double x = 0;
            std::memcpy(&x, buffer, 8);
            result->SetDouble(x);
            break;
        }
        case 'I': {
            int32_t n = 0;
            // With a count of 2 and the bytes 01 02, the upper two bytes are zero and n is 0x0201,
            // that is 513.
            std::memcpy(&n, buffer, 4);
            result->SetInt(n);
            break;
        }
        case 'L': result->SetLogical(buffer[0] ? 1 : 0); break;
        // Text stops at the first zero byte, or after count bytes if there is none: 41 42 00 43
        // with count 4 gives "AB". The file pointer has still moved over all four.
        default: result->SetStringBytes(buffer, static_cast<int>(strnlen(buffer, static_cast<size_t>(count))));
        }
    }
    std::free(buffer);
    return true;
}

// FILEREAD(handle or name [, type [, count [, delimiter]]]).
bool funcFILEREAD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 4) || !args.Pop(ev, argCount))
        return false;
    CString delimiter;
    bool hasDelimiter = false;
    if (argCount == 4) {
        if (!TakeText(args[3], &delimiter))
            return false;
        hasDelimiter = true;
    }
    // -1 stands for "all that is left" in ReadTyped; hasCount tells it apart from a negative count
    // the script wrote itself.
    int64_t count = -1;
    bool hasCount = false;
    if (argCount >= 3) {
        const CEvalValue* c = args[2];
        // A logical is accepted as a count too, true for 1 and false for 0.
        if (c->IsLogical())
            count = c->IsTrue() ? 1 : 0;
        else if (c->IsNumeric() || c->IsInt64())
            count = c->GetInt64();
        else
            return false;
        hasCount = true;
    }
    char type = 'S';
    if (argCount >= 2) {
        CString letter;
        if (!TakeText(args[1], &letter))
            return false;
        // Only the first letter matters, in either case, and an empty text means 'S'. The cast to
        // unsigned char is needed because toupper is undefined for negative char values.
        type =
            letter.IsEmpty() ? 'S' : static_cast<char>(std::toupper(static_cast<unsigned char>(letter.GetText()[0])));
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    bool byName = false;
    if (args[0]->IsString()) {
        // Opened for this call only and closed at the end, so a read by name starts at the
        // beginning of the file each time.
        h = CreateFileA(args[0]->GetText(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        byName = true;
    } else if (!TakeHandle(args[0], &h)) {
        return false;
    }
    // An unknown letter does not return at once, because a file opened by name must still reach
    // the CloseHandle below.
    const bool known = std::strchr("BDFILS", type) != nullptr;
    bool ok = known;
    if (known) {
        CEvalValue* result = *slot;
        SetEmptyOfType(result, type);
        // Text is read as a record when there is no count or when a delimiter is given.
        // FILEREAD(h, "S", 10) is thus a plain read of up to 10 bytes that may run across line
        // ends.
        if (type == 'S' && (!hasCount || hasDelimiter)) {
            CString line;
            // An empty delimiter falls back to CR LF, and a count that is not positive is passed
            // on as 0.
            ReadFileRecord(h, line, hasDelimiter && !delimiter.IsEmpty() ? delimiter.GetText() : "\r\n",
                           hasCount && count > 0 ? static_cast<int>(count) : 0, 0);
            result->SetCString(line);
        } else {
            ok = ReadTyped(ev, h, type, count, result);
        }
    }
    // A handle that came from the script stays open; only the one made here is closed.
    if (byName && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return ok;
}

// FILEWRITE(handle, value [, count]): the bytes of the value (the count only
// shortens); the number written.
bool funcFILEWRITE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !args.Pop(ev, argCount))
        return false;
    int32_t count = -1;
    HANDLE h = nullptr;
    if ((argCount == 3 && !TakeNumber(args[2], &count)) || !TakeHandle(args[0], &h))
        return false;
    const CEvalValue* value = args[1];
    // One level of reference is followed, so that the bytes written are those of the value
    // referred to.
    if (value->IsReference())
        if (const CEvalValue* inner = value->GetObject()->Referent())
            value = inner;
    if (!HasByteForm(*value))
        return false;
    const CBinary bytes = value->GetBytes();
    int32_t size = bytes.GetLength();
    // A negative count, which is also the default, leaves the full size. For a value of 5 bytes, 3
    // writes 3 and 9 writes 5.
    if (count >= 0 && count < size)
        size = count;
    DWORD written = 0;
    // An empty value makes no system call and gives 0, which a failed write gives as well.
    if (size > 0 && !WriteFile(h, bytes.GetData(), static_cast<DWORD>(size), &written, nullptr))
        written = 0;
    (*slot)->SetInt(static_cast<int32_t>(written));
    return true;
}

// FILEWRITESTRING(handle, value): the value's text and CR LF.
bool funcFILEWRITESTRING(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    HANDLE h = nullptr;
    if (argCount != 2 || !args.Pop(ev, argCount) || !TakeHandle(args[0], &h))
        return false;
    CString text;
    args[1]->Format(text, 8);
    DWORD written = 0;
    // The line end is a second write and is tried only if the text went out, so false can also
    // mean that the text is in the file without its CR LF.
    bool ok = text.IsEmpty() || WriteFile(h, text.GetText(), static_cast<DWORD>(text.GetLength()), &written, nullptr);
    ok = ok && WriteFile(h, "\r\n", 2, &written, nullptr);
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

// FILESETPOINTER(handle [, low [, high [, method]]]).
bool funcFILESETPOINTER(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 4) || !args.Pop(ev, argCount))
        return false;
    int32_t parts[3] = {0, 0, 0};
    for (int32_t i = 1; i < argCount; ++i)
        if (!TakeNumber(args[i], &parts[i - 1]))
            return false;
    HANDLE h = nullptr;
    if (!TakeHandle(args[0], &h))
        return false;
    LARGE_INTEGER distance{};
    // Low goes through uint32_t so that its sign does not spread into the high half. Moving back
    // by 10 bytes therefore takes low -10 and high -1, which together make the 64-bit value -10.
    distance.QuadPart = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(parts[1])) << 32) |
                                             static_cast<uint32_t>(parts[0]));
    // Method 0 counts from the beginning, 1 from the current position and any other number from
    // the end.
    const DWORD method = parts[2] == 0 ? FILE_BEGIN : parts[2] == 1 ? FILE_CURRENT : FILE_END;
    (*slot)->SetLogical(SetFilePointerEx(h, distance, nullptr, method) ? 1 : 0);
    return true;
}

// FILEGETPOINTER and FILEGETSIZE (handle [, high part (logical)]).
bool PositionOrSize(CEvaluate& ev, int32_t argCount, CEvalValue** slot, bool size)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    if (argCount == 2 && !args[1]->IsLogical())
        return false;
    HANDLE h = nullptr;
    if (!TakeHandle(args[0], &h))
        return false;
    const bool high = argCount == 2 && args[1]->IsTrue();
    LARGE_INTEGER value{};
    LARGE_INTEGER zero{};
    const bool ok = size ? GetFileSizeEx(h, &value) : SetFilePointerEx(h, zero, &value, FILE_CURRENT);
    // On failure all bits are set, so either half reads as -1. A size of 5368709120 gives
    // 1073741824 as its low half and 1 as its high half; a low half of 2^31 or more appears as a
    // negative number.
    const uint64_t n = ok ? static_cast<uint64_t>(value.QuadPart) : 0xFFFFFFFFFFFFFFFFull;
    (*slot)->SetInt(static_cast<int32_t>(high ? n >> 32 : n & 0xFFFFFFFFu));
    return true;
}

bool funcFILEGETPOINTER(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return PositionOrSize(ev, argCount, slot, false);
}

bool funcFILEGETSIZE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return PositionOrSize(ev, argCount, slot, true);
}

// FILEEOF(handle): at or past the end, or the position unknown.
bool funcFILEEOF(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    HANDLE h = nullptr;
    if (argCount != 1 || !args.Pop(ev, argCount) || !TakeHandle(args[0], &h))
        return false;
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    // Asking for the position moves the pointer by zero, so the test can be made between reads
    // without disturbing them.
    const bool known = GetFileSizeEx(h, &size) && SetFilePointerEx(h, zero, &position, FILE_CURRENT);
    (*slot)->SetLogical(!known || static_cast<uint64_t>(position.QuadPart) >= static_cast<uint64_t>(size.QuadPart) ? 1
                                                                                                                   : 0);
    return true;
}

// FILELINESCOUNT(handle [, delimiter]): delimiters from the position on; a
// last line without one is not counted.
bool funcFILELINESCOUNT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    CString delimiter;
    HANDLE h = nullptr;
    // An empty delimiter is handed on as null, the same as when none is given.
    if ((argCount == 2 && !TakeText(args[1], &delimiter)) || !TakeHandle(args[0], &h))
        return false;
    (*slot)->SetInt(CountFileRecords(h, delimiter.IsEmpty() ? nullptr : delimiter.GetText(), 0));
    return true;
}

constexpr BuiltinRow kFileRows[] = {
    {62, funcFILECREATE},   {140, funcFILEOPEN},        {46, funcFILECLOSE},       {154, funcFILEREAD},
    {231, funcFILEWRITE},   {232, funcFILEWRITESTRING}, {167, funcFILESETPOINTER}, {101, funcFILEGETPOINTER},
    {102, funcFILEGETSIZE}, {83, funcFILEEOF},          {125, funcFILELINESCOUNT},
};

}  // namespace

// The rows have static storage, so the span stays valid for the whole run.
std::span<const BuiltinRow> FileBuiltinRows()
{
    return kFileRows;
}
