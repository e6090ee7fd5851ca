// Evaluation entry points and the result buffers the host reads after
// each call.
#include <cstdlib>
#include <cstring>
#include <string>

#include "calvex/exports.h"
#include "calvex/state.h"
#include "core/logs/errorlog.h"
#include "core/text/charclass.h"
#include "core/value/evalvalue.h"
#include "datasource/datasource.h"
#include "script/concepts.h"
#include "script/evaluate.h"
#include "script/tokens.h"

namespace {

// Capacity of calvex_str in bytes.
size_t g_resultCapacity = 0;
// The one buffer of the four text error entry points.
std::string g_errorText;

// Finds an error by its index from 0. Null means no evaluator, no log or an index out of range,
// and the accessors below turn it into 0 or an empty text.
CErrorLogEntry* ErrorEntry(int32_t index)
{
    CEvaluate* e = CalvexEvaluator();
    CErrorLog* log = e ? e->GetErrorLog() : nullptr;
    if (!log || index < 0 || index >= log->GetCount(-1))
        return nullptr;
    return log->GetAt(index);
}

int32_t EntryLevel(const CErrorLogEntry& entry)
{
    // The first letter of the code decides, in either case: "e12" gives 2, "F3" gives 3, and any
    // other or empty code gives 1. The cast keeps bytes above 127 from turning negative.
    const char first = entry.code.IsEmpty() ? '\0' : ToUpperChar(static_cast<unsigned char>(entry.code.GetText()[0]));
    if (first == 'F')
        return 3;
    if (first == 'E')
        return 2;
    return 1;
}

const char* ErrorTextResult(const CString& text)
{
    // The copy lets the result outlive a temporary such as the one EntryMessage returns. The
    // pointer holds until the next error text is asked for.
    g_errorText.assign(text.GetText(), static_cast<size_t>(text.GetLength()));
    return g_errorText.c_str();
}

// Code "E12", text "bad name" and position 7 give "E12: bad name(7)"; position 0 is left out.
CString EntryMessage(const CErrorLogEntry& entry)
{
    CString text = entry.code;
    text += ": ";
    text += entry.text;
    if (entry.position != 0) {
        text += "(";
        text += CString(std::to_string(entry.position).c_str());
        text += ")";
    }
    return text;
}

}  // namespace

int32_t kz_copy_result(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    // Rounds up in steps of 16 with room for the terminator: length 0 needs 16 bytes, 15 needs 32
    // and 31 needs 48.
    const size_t needed = ((length + 1) & ~static_cast<size_t>(15)) + 16;
    // calvex_init and calvex_cleanup free the buffer without telling its
    // capacity: a null buffer is made anew.
    if (!calvex_str || g_resultCapacity < needed) {
        // The capacity is cleared before the old buffer is freed, so a failed allocation leaves a
        // null buffer with capacity 0. The text must not point into calvex_str, which is gone
        // before the copy.
        g_resultCapacity = 0;
        std::free(calvex_str);
        calvex_str = static_cast<char*>(std::malloc(needed));
        if (!calvex_str)
            return 0;
        g_resultCapacity = needed;
    }
    if (length)
        std::memcpy(calvex_str, text, length);
    calvex_str[length] = '\0';
    return 1;
}

// Evaluates an expression and returns a code telling the host where the result is: 1 to 3 in
// calvex_dbt, 4 and 5 as text in calvex_str, 7 in calvex_blob. 0 means failure.
int32_t calvex(const char* text)
{
    CEvaluate* e = CalvexEvaluator();
    if (!e)
        return 0;
    CEvalValue value;
    if (!e->Evaluate(text, &value))
        return 0;
    switch (value.GetType()) {
    case kEvalLogical: calvex_dbt = value.IsTrue() ? 1.0 : 0.0; return 1;
    case kEvalShort:
    case kEvalLong:
    case kEvalChar:
    case kEvalByte: calvex_dbt = static_cast<double>(value.GetInt()); return 2;
    case kEvalFloat:
    case kEvalDouble: calvex_dbt = value.GetDouble(); return 3;
    case kEvalDate: {
        const CDateTime d = value.GetDate();
        // The code is returned only if the text could be stored; without memory for it the result
        // is 0, as for a failed evaluation.
        return kz_copy_result(DateTimeToString(d.date, d.time, 0, '.')) ? 4 : 0;
    }
    case kEvalString: return kz_copy_result(value.GetText()) ? 5 : 0;
    // A binary value without data still gives 7, and the blob is cleared so that bytes of an
    // earlier call do not show through.
    case kEvalBinary:
        if (CBinary* bytes = value.GetBinary())
            calvex_blob = *bytes;
        else
            calvex_blob.Clear();
        return 7;
    // For other types no buffer is written, so they still hold the results of earlier calls.
    default: return 6;
    }
}

// The pointer leads into calvex_blob itself, so the host must copy the bytes before an evaluation
// that replaces them.
const uint8_t* calvex_getblob(uint32_t& length)
{
    length = static_cast<uint32_t>(calvex_blob.GetLength());
    return calvex_blob.GetData();
}

int32_t calvex_sqlscript(const char* text, const char* alias)
{
    CEvaluate* e = CalvexEvaluator();
    if (!e)
        return 0;
    // The SQL text, or the expression itself when it has no SQL form.
    CString sql;
    if (!e->TranslateToSql(text ? text : "", alias ? alias : "", sql))
        sql = text ? text : "";
    // 5 is the code calvex gives for a text result, so the host reads calvex_str in the same way.
    return kz_copy_result(sql) ? 5 : 0;
}

// Returns 0 for text that compiles, else the error position plus one, so an error at position 0
// gives 1. Without an evaluator it also returns 0, but leaves calvex_str as it was.
int32_t calvex_compile(const char* text)
{
    CEvaluate* e = CalvexEvaluator();
    if (!e)
        return 0;
    CEvalProgram program;
    if (e->Compile(text ? text : "", &program)) {
        kz_copy_result("нет ошибок");
        return 0;
    }
    CErrorLog* log = e->GetErrorLog();
    // The conditional yields a temporary entry, which the reference keeps alive to the end of the
    // function.
    const CErrorLogEntry& entry = log ? log->GetTemplate() : CErrorLogEntry();
    CString message = entry.code;
    message += " ";
    message += entry.text;
    kz_copy_result(message);
    return entry.position + 1;
}

int32_t calvex_modulename(const char* name)
{
    // The label stays set for later calls until it is replaced; null empties it.
    if (CEvaluate* e = CalvexEvaluator())
        e->m_errors.sourceLabel = name ? name : "";
    return 0;
}

int32_t calvex_errorcount()
{
    CEvaluate* e = CalvexEvaluator();
    CErrorLog* log = e ? e->GetErrorLog() : nullptr;
    return log ? log->GetCount(-1) : 0;
}

int32_t calvex_errorpos(int32_t index)
{
    const CErrorLogEntry* entry = ErrorEntry(index);
    // 0 is also the answer for an index without an entry, so the index should be checked against
    // calvex_errorcount.
    return entry ? entry->position : 0;
}

int32_t calvex_errorlevel(int32_t index)
{
    const CErrorLogEntry* entry = ErrorEntry(index);
    // Levels of real entries start at 1, so 0 means that there is no such entry.
    return entry ? EntryLevel(*entry) : 0;
}

int32_t calvex_errorissql(int32_t index)
{
    const CErrorLogEntry* entry = ErrorEntry(index);
    // An entry counts as an SQL error when it carries SQL text; blanks alone do not count.
    return entry && !entry->sqlText.IsBlank() ? 1 : 0;
}

const char* calvex_errormessage(int32_t index)
{
    const CErrorLogEntry* entry = ErrorEntry(index);
    // An index without an entry gives a constant empty text and leaves the shared buffer, and a
    // pointer returned earlier, unchanged.
    return entry ? ErrorTextResult(EntryMessage(*entry)) : "";
}

const char* calvex_errormodule(int32_t index)
{
    const CErrorLogEntry* entry = ErrorEntry(index);
    return entry ? ErrorTextResult(entry->module) : "";
}

const char* calvex_errorsql(int32_t index)
{
    const CErrorLogEntry* entry = ErrorEntry(index);
    return entry ? ErrorTextResult(entry->sqlText) : "";
}

const char* calvex_errortext(int32_t index)
{
    const CErrorLogEntry* entry = ErrorEntry(index);
    return entry ? ErrorTextResult(entry->source) : "";
}

// Records the window and its three numbers in the library's state, replacing the former set as a
// whole. Nothing is sent from here, and without an evaluator nothing is stored.
int32_t kz_redirectprogressbar(HWND window, uint32_t open, uint32_t step, uint32_t close)
{
    if (!CalvexEvaluator())
        return 0;
    CCalvexState& s = Calvex();
    s.progressWindow = window;
    s.progressOpen = open;
    s.progressStep = step;
    s.progressClose = close;
    return 1;
}

int32_t kz_redirectwaitwindow(HWND window, uint32_t show, uint32_t second, uint32_t close)
{
    if (!CalvexEvaluator())
        return 0;
    CCalvexState& s = Calvex();
    s.waitWindow = window;
    s.waitShow = show;
    s.waitSecond = second;  // kept, never sent
    s.waitClose = close;
    return 1;
}

int32_t kz_clearconcepts()
{
    // The concepts are just marked here, not reloaded. The result is 1 even when there is no
    // evaluator to mark.
    if (CEvaluate* e = CalvexEvaluator())
        e->Concepts().MarkForReload();
    return 1;
}
