// Built-ins of the file package that work on names and folders: folders,
// the temporary folder, delete, copy and rename, searches and listings.
#include <cstring>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/text/textutil.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_files.h"
#include "script/evaluate.h"
#include "script/valuestack.h"

namespace {

// Works on names and folders instead of open files, through single Windows calls and through
// searches. CEvalFileSearch holds one search handle and sorts entries into files or folders: First
// starts it, Next goes on, and it closes itself when the entries run out. FILEFINDFIRST,
// FILFINDNEXT and FILEFINDCLOSE share the evaluator's one search and are meant to be called in
// that order. FILEEXISTS and FILESLIST use a search of their own and leave the shared one alone;
// FILESLIST empties its search into a temporary table or a script array.
bool IsFolder(const WIN32_FIND_DATAA& data)
{
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

CString CEvalFileSearch::First(const char* pattern, bool folders)
{
    // Ends an earlier search first; overwriting m_handle would lose the only way to close it.
    Close();
    // Kept because the system returns bare names, and Found needs the folder part again for each
    // later entry.
    m_pattern = pattern;
    m_handle = FindFirstFileA(pattern, &m_data);
    return Found(folders, true);
}

// The kind is tested anew on each call and may differ from the one given to First. Entries passed
// over on the way are gone for this search.
CString CEvalFileSearch::Next(bool folders)
{
    return Found(folders, false);
}

CString CEvalFileSearch::Found(bool folders, bool first)
{
    // Covers a First that matched nothing as well as a Next after the end, so repeated calls go on
    // returning an empty text.
    if (m_handle == INVALID_HANDLE_VALUE)
        return CString();
    // FindFirstFileA has already filled m_data with an entry, so the first round must test that
    // one before asking for another; otherwise the first match would be lost.
    bool have = first;
    for (;;) {
        if (!have && !FindNextFileA(m_handle, &m_data))
            break;
        have = false;
        // With folders wanted, "." and ".." count as well when the system lists them, since only
        // the attribute is tested.
        if (IsFolder(m_data) == folders) {
            CString path = PatternFolder(m_pattern);
            path += m_data.cFileName;
            return path;
        }
    }
    // Reached when no entry of the wanted kind is left; the handle is released here without
    // waiting for the script to close it.
    Close();
    return CString();
}

bool CEvalFileSearch::Close()
{
    // Closing when nothing is open counts as success, so First, Found and the destructor can call
    // this at any time.
    if (m_handle == INVALID_HANDLE_VALUE)
        return true;
    const bool ok = FindClose(m_handle) != FALSE;
    // Reset even if FindClose failed, so that the same handle is not closed twice.
    m_handle = INVALID_HANDLE_VALUE;
    return ok;
}

CEvalFileSearch& FileSearchOf(CEvaluate& evaluator)
{
    return evaluator.PackageState<CEvalFileSearch>();
}

namespace {

// W000 with the system's text of the last error.
void ReportSystemWarning(CEvaluate& ev)
{
    // Must be called straight after the failed call, before another system call can replace the
    // last error.
    ev.ReportErrorAt("W000", false, SystemMessageText(GetLastError()), nullptr);
}

// One text argument; false for any other count or type.
bool TakeOneText(CEvaluate& ev, int32_t argCount, CString* text)
{
    CBuiltinArgs args;
    // The && order matters: args[0] is read only after the count is known to be 1 and Pop has
    // succeeded. The text ends up in the caller's string, so args may go out of scope here.
    return argCount == 1 && args.Pop(ev, argCount) && TakeText(args[0], text);
}

// DIRECTORYCREATE(folder): one folder, no parents.
bool funcDIRECTORYCREATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CString name;
    if (!TakeOneText(ev, argCount, &name))
        return false;
    (*slot)->SetLogical(CreateDirectoryA(name, nullptr) ? 1 : 0);
    return true;
}

// GETTEMPDIR(): the temporary folder with its trailing separator.
bool funcGETTEMPDIR(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 0 || !args.Pop(ev, argCount))
        return false;
    char buffer[MAX_PATH + 1] = {};
    // GetTempPathA returns the length written, 0 on failure, or the size it needs when the buffer
    // is too small. The test of n sorts out the last two, and the script then gets an empty text.
    const DWORD n = GetTempPathA(MAX_PATH, buffer);
    (*slot)->SetString(n > 0 && n <= MAX_PATH ? buffer : "");
    return true;
}

bool funcFILEDELETE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CString name;
    if (!TakeOneText(ev, argCount, &name))
        return false;
    (*slot)->SetLogical(DeleteFileA(name) ? 1 : 0);
    return true;
}

// FILECOPY(source, target [, overwrite]).
bool funcFILECOPY(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !args.Pop(ev, argCount))
        return false;
    CString source;
    CString target;
    if (!TakeText(args[0], &source) || !TakeText(args[1], &target))
        return false;
    const bool overwrite = argCount == 3 && args[2]->IsTrue();
    // The last parameter of CopyFileA means "fail if the target exists", hence the inversion.
    // Without a third argument an existing target is kept and the copy fails.
    const bool ok = CopyFileA(source, target, overwrite ? FALSE : TRUE) != FALSE;
    if (!ok)
        ReportSystemWarning(ev);
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

// FILERENAME(source, target [, flags = 10]).
bool funcFILERENAME(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 3) || !args.Pop(ev, argCount))
        return false;
    // As MoveFileExA flags, 10 is 2 (a move to another volume may be done by copying) plus 8
    // (return only when the move is on disk). The bit 1, which replaces an existing target, is not
    // set, so a script must ask for it.
    int32_t flags = 10;
    CString source;
    CString target;
    if ((argCount == 3 && !TakeNumber(args[2], &flags)) || !TakeText(args[0], &source) || !TakeText(args[1], &target))
        return false;
    const bool ok = MoveFileExA(source, target, static_cast<DWORD>(flags)) != FALSE;
    if (!ok)
        ReportSystemWarning(ev);
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

// The pattern of a listing: a blank one means every name.
CString ListPattern(const CString& pattern)
{
    // On Windows "*.*" also matches names without a dot.
    return pattern.IsBlank() ? CString("*.*") : pattern;
}

// FILEEXISTS(pattern [, flags]): flags 0 files, else folders.
bool funcFILEEXISTS(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    int32_t flags = 0;
    CString pattern;
    if ((argCount == 2 && !TakeNumber(args[1], &flags)) || !TakeText(args[0], &pattern))
        return false;
    // A local search, so that a test for existence between FILEFINDFIRST and FILFINDNEXT does not
    // end the script's running search. Its destructor closes the handle.
    CEvalFileSearch search;
    (*slot)->SetLogical(search.First(ListPattern(pattern), flags != 0).IsEmpty() ? 0 : 1);
    return true;
}

// FILEFINDFIRST(pattern [, folders (logical)]).
bool funcFILEFINDFIRST(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    // The kind must be a logical here, while FILEEXISTS and FILESLIST take a number for it.
    if (argCount == 2 && !args[1]->IsLogical())
        return false;
    CString pattern;
    if (!TakeText(args[0], &pattern))
        return false;
    (*slot)->SetCString(FileSearchOf(ev).First(pattern, argCount == 2 && args[1]->IsTrue()));
    return true;
}

// FILFINDNEXT([folders (logical)]).
bool funcFILFINDNEXT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 1) || !args.Pop(ev, argCount))
        return false;
    if (argCount == 1 && !args[0]->IsLogical())
        return false;
    // The default is files, whatever kind FILEFINDFIRST was called with, so a script that walks
    // folders has to pass true each time.
    const bool folders = argCount == 1 && args[0]->IsTrue();
    (*slot)->SetCString(FileSearchOf(ev).Next(folders));
    return true;
}

bool funcFILEFINDCLOSE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // Gives true as well when the search has already ended by itself.
    if (argCount != 0 || !args.Pop(ev, argCount))
        return false;
    (*slot)->SetLogical(FileSearchOf(ev).Close() ? 1 : 0);
    return true;
}

// The letters of the attribute bits, in FILESLIST's order.
CString AttributeLetters(DWORD attributes)
{
    static constexpr struct {
        DWORD bit;
        char letter;
    } kLetters[] = {{0x20, 'A'},   {0x10, 'D'}, {0x4000, 'E'}, {0x2, 'H'},    {0x80, 'N'},
                    {0x1000, 'O'}, {0x1, 'R'},  {0x4, 'S'},    {0x10000, 'V'}};
    CString text;
    // Letters come out in table order, whatever the bit values: 0x21 gives "AR". There are nine
    // entries, so the text fits the char(10) column of the listing table.
    for (const auto& entry : kLetters)
        if (attributes & entry.bit)
            text += entry.letter;
    return text;
}

// A file time as local "dd/mm/yyyy  hh:mm:ss".
CString ListTime(const FILETIME& utc)
{
    // Both structures start zeroed, so a time that cannot be converted prints as zeros and not as
    // random values.
    FILETIME local{};
    SYSTEMTIME t{};
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &t);
    CString text;
    text.Format("%02d/%02d/%d  %02d:%02d:%02d", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
    return text;
}

// The SQL literal of a name: trimmed, apostrophes doubled.
CString NameLiteral(const char* name)
{
    CString text(name);
    text.TrimLeft();
    text.TrimRight();
    CString literal("'");
    // Without the doubling, a name such as it's.txt would end the literal early and break the
    // INSERT; it becomes 'it''s.txt'.
    literal += SqlEscapeText(text);
    literal += "'";
    return literal;
}

// Creates the table, adds one row per entry and sets the result to the table's name only when all
// rows are in. A pattern without matches still gives a table, an empty one.
bool ListIntoTable(CEvaluate& ev, const CString& pattern, bool folders, CEvalValue* result)
{
    CString table("#");
    table += MakeUniqueName("FILES");
    CString sql("CREATE TABLE ");
    sql += table;
    sql += " (filename varchar( 250 ), pathname varchar( 250 ), filesize_low int, filesize_high int, folder bit, "
           "created datetime, lastmodified datetime, attr char( 10 ), identity_column int)";
    CDatabase* db = ev.m_database;
    // Captures sql by reference, so the error shows the statement that has just failed; it must be
    // called before sql is built anew. A missing connection gets a message of its own, as there is
    // no database object to ask.
    auto fail = [&]() {
        ev.ReportError("E004", true, -1, db ? db->GetErrorText().GetText() : "Нет соединения с базой данных.", sql,
                       nullptr);
        return false;
    };
    if (!db || !db->ExecuteSQL(sql))
        return fail();
    CEvalFileSearch search;
    const CString folder = PatternFolder(pattern);
    int32_t row = 0;
    for (CString path = search.First(pattern, folders); !path.IsEmpty(); path = search.Next(folders)) {
        // Refers to the search's own buffer, which the next call of Next overwrites, so the row
        // has to be written before the loop moves on.
        const WIN32_FIND_DATAA& d = search.Data();
        sql = "INSERT INTO ";
        sql += table;
        sql += " (filename, pathname, filesize_low, filesize_high, folder, created, lastmodified, attr, "
               "identity_column) VALUES (";
        sql += NameLiteral(d.cFileName);
        sql += ", ";
        sql += NameLiteral(path);
        CString numbers;
        // The sizes go into signed int columns, so a low half of 2^31 or more is stored as a
        // negative number: 3221225472 becomes -1073741824.
        numbers.Format(", %d, %d, %d, '", static_cast<int32_t>(d.nFileSizeLow), static_cast<int32_t>(d.nFileSizeHigh),
                       IsFolder(d) ? 1 : 0);
        sql += numbers;
        sql += ListTime(d.ftCreationTime);
        sql += "', '";
        sql += ListTime(d.ftLastWriteTime);
        sql += "', '";
        sql += AttributeLetters(d.dwFileAttributes);
        sql += "', ";
        // Numbers the rows from 1 in the order in which the search returned them.
        sql += IntToString(++row);
        sql += ")";
        if (!db->ExecuteSQL(sql))
            return fail();
    }
    result->SetCString(table);
    return true;
}

// Each path into the element of the array with the number of entries
// listed before it.
bool ListIntoArray(CEvaluate& ev, const CString& pattern, bool folders, const CString& arrayName, CEvalValue* result)
{
    CString target("[1]");
    target += arrayName;
    CEvalFileSearch search;
    int32_t count = 0;
    for (CString path = search.First(pattern, folders); !path.IsEmpty(); path = search.Next(folders)) {
        // A new temporary for each entry, pushed onto the evaluator's stack before SetVariable, as
        // the name in target holds no element number.
        CEvalValue* index = ev.AllocTemporary();
        if (!index)
            return false;
        index->SetInt(count);
        CEvalValue value(nullptr, path);
        if (!ev.m_stack.Push(index) || !ev.SetVariable(target, &value, nullptr))
            return false;
        // Raised only after the element is stored, so it is both the next index and the number
        // stored so far: three entries go to 0, 1 and 2, and the result is 3.
        ++count;
    }
    result->SetInt(count);
    return true;
}

// FILESLIST(pattern [, array name [, flags]]): a temporary table's name, or
// the number of entries put into the array.
bool funcFILESLIST(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 3) || !args.Pop(ev, argCount))
        return false;
    int32_t flags = 0;
    CString pattern;
    if ((argCount == 3 && !TakeNumber(args[2], &flags)) || !TakeText(args[0], &pattern))
        return false;
    CString arrayName;
    if (argCount >= 2)
        args[1]->Format(arrayName, 8);
    arrayName = arrayName.Upper();
    arrayName.TrimLeft();
    arrayName.TrimRight();
    pattern = ListPattern(pattern);
    // A blank array name chooses the table too, so FILESLIST(pattern, "", 1) lists folders into a
    // table.
    if (arrayName.IsEmpty())
        return ListIntoTable(ev, pattern, flags != 0, *slot);
    return ListIntoArray(ev, pattern, flags != 0, arrayName, *slot);
}

constexpr BuiltinRow kFileDirRows[] = {
    {60, funcDIRECTORYCREATE}, {103, funcGETTEMPDIR}, {76, funcFILEDELETE},    {59, funcFILECOPY},
    {157, funcFILERENAME},     {90, funcFILEEXISTS},  {94, funcFILEFINDFIRST}, {96, funcFILFINDNEXT},
    {47, funcFILEFINDCLOSE},   {91, funcFILESLIST},
};

}  // namespace

// The span refers to an array with static storage and stays valid after the return.
std::span<const BuiltinRow> FileDirBuiltinRows()
{
    return kFileDirRows;
}
