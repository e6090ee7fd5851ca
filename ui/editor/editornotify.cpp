// The code editor's reactions: indentation after Enter and before a typed
// '}', call tips after '(' and while the mouse rests, brace highlighting
// cleared by a short-lived thread, completion, key help and text search.
#include "core/text/charclass.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "ui/editor/editorsetup.h"
#include "ui/editor/editorwords.h"
#include "ui/editor/scisend.h"
#include "ui/editor/wordchars.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

const char* const kEditorHelpText =
    "КРАТКАЯ СПРАВКА.\n"
    "CTRL-C\t\t\t\t Копировать выделенный фрагмент.\n"
    "CTRL-V\t\t\t\t Вставить текст из буфера обмена.\n"
    "CTRL-X\t\t\t\t Вырезать выделенный фрагмент.\n"
    "CTRL-F\t\t\t\t Поиск строки в тексте.\n"
    "F3,CTRL-G\t\t\t Продолжение поиска.\n"
    "CTRL-H\t\t\t\t Поиск и замена.\n"
    "CTRL-L\t\t\t\t Продолжение поиска и замены.\n"
    "CTRL-ENTER\t\t\t Сохранение и выход.\n"
    "CTRL-СЕРЫЙ+\t\t\t Увеличение шрифта.\n"
    "CTRL-СЕРЫЙ-\t\t\t Уменьшение шрифта.\n"
    "CTRL-SPACE\t\t\t Открытие списка автозавершения ввода со всеми элементами.\n"
    "CTRL-SHIFT-SPACE\t Открытие списка автозавершения ввода только с подходящими элементами.\n"
    "F1\t\t\t\t\t Краткое описание текущего объекта.\n"
    "CTRL-F1\t\t\t\t Краткая справка.\n"
    "SHIFT-F1\t\t\t\t Копировать краткую справку по текущему объекту.\n"
    "ESC\t\t\t\t\t Выход без сохранения.";

namespace {

// The kind of the tip shown last: 1 from the resting mouse, 2 after a typed '('. The end of a
// dwell closes a tip of kind 1 and leaves others open.
int g_lastTipKind = 0;
HANDLE g_braceEvent = nullptr;
std::atomic<unsigned> g_braceDelay{1000};
// Each typed bracket starts a worker with the next number; a worker that
// wakes after a newer bracket was typed leaves the window alone even when
// it missed the event.
std::atomic<unsigned> g_braceGeneration{0};

// The workers still running; the process waits for them at its exit, so
// that none wakes into a window layer that is being torn down.
std::vector<HANDLE> g_braceWorkers;

void StopBraceWorkers()
{
    // The number is raised before the event is set, so a worker whose wait times out at this very
    // moment still finds itself outdated.
    ++g_braceGeneration;
    if (g_braceEvent)
        SetEvent(g_braceEvent);
    for (HANDLE worker : g_braceWorkers) {
        WaitForSingleObject(worker, 5000);
        CloseHandle(worker);
    }
    g_braceWorkers.clear();
}

// Forgets the workers that have ended.
void PruneBraceWorkers()
{
    // A wait of zero only polls: the handle of a running thread is not signalled. The test also
    // closes the handle, which works because remove_if calls it exactly once for each element.
    auto ended = [](HANDLE worker) {
        if (WaitForSingleObject(worker, 0) != WAIT_OBJECT_0)
            return false;
        CloseHandle(worker);
        return true;
    };
    g_braceWorkers.erase(std::remove_if(g_braceWorkers.begin(), g_braceWorkers.end(), ended), g_braceWorkers.end());
}

// What a worker needs to clear one highlight. The worker frees it; if no thread could be started,
// HandleCharAdded does.
struct BraceJob {
    HWND editor;
    int match;
    unsigned code;
    unsigned generation;
};

// Waits for the delay and then clears the highlight. A set event ends the wait early and means a
// newer bracket or the exit of the process, so nothing is cleared.
DWORD BraceWorker(LPVOID param)
{
    BraceJob* job = static_cast<BraceJob*>(param);
    DWORD waited = WaitForSingleObject(g_braceEvent, g_braceDelay.load());
    if (waited == WAIT_TIMEOUT && job->generation == g_braceGeneration.load() && IsWindow(job->editor)) {
        // A negative match means the bracket was marked as unmatched, which has its own message to
        // undo; position -1 removes the mark in both cases.
        if (job->match < 0)
            SendMessageA(job->editor, SCI_BRACEBADLIGHT, static_cast<WPARAM>(-1), 0);
        else
            SendMessageA(job->editor, SCI_BRACEHIGHLIGHT, static_cast<WPARAM>(-1), -1);
    }
    delete job;
    return 0;
}

// Styles 4 and 5 count as string text here. The answer depends on the styling the editor holds for
// that position.
bool InString(HWND editor, int pos)
{
    if (pos < 0)
        return false;
    int style = static_cast<int>(Sci(editor, SCI_GETSTYLEAT, pos));
    return style == 4 || style == 5;
}

bool IsBlankLineChar(unsigned char c)
{
    return c == ' ' || c == '\t' || (c >= 9 && c <= 13) || c == 0xA0;
}

// Breaks lines: a blank after more than 80 characters of a line becomes a
// line feed.
std::string BrokenAt80(const std::string& text)
{
    std::string out;
    int column = 0;
    for (char c : text) {
        // The blank is replaced, not kept, so the text keeps its length and no word is split. A
        // blank after exactly 80 characters stays; after 81 it becomes the break.
        if (c == ' ' && column > 80) {
            out += '\n';
            column = 0;
            continue;
        }
        out += c;
        column = c == '\n' ? 0 : column + 1;
    }
    return out;
}

// Reacts after the character is already in the text, so the caret stands behind it. Enter indents
// the new line, '(' asks for a call tip, and a closing bracket ends the tip, highlights its pair
// and starts a worker to clear that later.
void HandleCharAdded(HWND editor, int ch)
{
    int caret = static_cast<int>(Sci(editor, SCI_GETCURRENTPOS));
    if (ch == '\n') {
        int line = static_cast<int>(Sci(editor, SCI_LINEFROMPOSITION, caret));
        if (line <= 0)
            return;
        int start = static_cast<int>(Sci(editor, SCI_POSITIONFROMLINE, line - 1));
        int end = static_cast<int>(Sci(editor, SCI_GETLINEENDPOSITION, line - 1));
        int count = 0;
        // Weighs the braces of the line just left. "if (a) {" counts 1, so an indentation of 4
        // becomes 8; "} else {" counts 0 and "}" counts -1, and both pass their indentation on
        // unchanged.
        for (int pos = start; pos <= end; ++pos) {
            char c = static_cast<char>(Sci(editor, SCI_GETCHARAT, pos));
            count += c == '{' ? 1 : c == '}' ? -1 : 0;
        }
        int indent = static_cast<int>(Sci(editor, SCI_GETLINEINDENTATION, line - 1)) + (count > 0 ? 4 : 0);
        Sci(editor, SCI_SETLINEINDENTATION, line, indent);
        // Typing goes on behind the new indentation, not in front of it.
        Sci(editor, SCI_GOTOPOS, Sci(editor, SCI_GETLINEINDENTPOSITION, line));
        return;
    }
    if (ch == '(') {
        EditorShowCallTip(editor, 2, -1, false, false);
        return;
    }
    if (ch != ')' && ch != ']' && ch != '}')
        return;
    Sci(editor, SCI_CALLTIPCANCEL);
    if (!g_braceEvent) {
        // A manual-reset event, so that one SetEvent frees all waiting workers; an auto-reset one
        // would free a single worker. The exit handler is registered here too, once, together with
        // the event.
        g_braceEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atexit(StopBraceWorkers);
    }
    // Wakes the workers of earlier brackets, so that they end without clearing the highlight set
    // below.
    SetEvent(g_braceEvent);
    int bracket = caret - 1;
    int match = static_cast<int>(Sci(editor, SCI_BRACEMATCH, bracket));
    if (ch == '}' && match >= 0) {
        int line = static_cast<int>(Sci(editor, SCI_LINEFROMPOSITION, bracket));
        int start = static_cast<int>(Sci(editor, SCI_POSITIONFROMLINE, line));
        // Only a '}' with nothing but blanks before it is realigned: it takes the indentation of
        // the line with its '{'. Behind other text the line stays as typed.
        bool blanks = true;
        for (int pos = start; pos < bracket && blanks; ++pos)
            blanks = IsBlankLineChar(static_cast<unsigned char>(Sci(editor, SCI_GETCHARAT, pos)));
        if (blanks) {
            int matchLine = static_cast<int>(Sci(editor, SCI_LINEFROMPOSITION, match));
            Sci(editor, SCI_SETLINEINDENTATION, line, Sci(editor, SCI_GETLINEINDENTATION, matchLine));
            // The new indentation has moved the bracket: going from 8 to 4 columns of blanks
            // shifts it four places left. Its position is read again, or the highlight would hit
            // the wrong character.
            bracket = static_cast<int>(Sci(editor, SCI_GETCURRENTPOS)) - 1;
        }
    }
    if (match >= 0)
        Sci(editor, SCI_BRACEHIGHLIGHT, bracket, match);
    else
        Sci(editor, SCI_BRACEBADLIGHT, bracket);
    // Must come before the new worker starts, otherwise its wait would end at once and its
    // highlight would not be cleared.
    ResetEvent(g_braceEvent);
    auto* job = new BraceJob{editor, match, SCN_CHARADDED, ++g_braceGeneration};
    PruneBraceWorkers();
    HANDLE thread = CreateThread(nullptr, 0, BraceWorker, job, 0, nullptr);
    if (thread)
        g_braceWorkers.push_back(thread);
    else
        delete job;
}

}  // namespace

// Takes effect for workers that begin to wait afterwards; a wait under way keeps its old delay.
void SetEditorBraceDelay(unsigned milliseconds)
{
    g_braceDelay = milliseconds;
}

void EditorOnNotify(HWND editor, const SCNotification* scn)
{
    if (!editor || !scn)
        return;
    switch (scn->nmhdr.code) {
    case SCN_CHARADDED: HandleCharAdded(editor, scn->ch); break;
    case SCN_DWELLSTART:
        // A resting mouse does not open a tip while the completion list is open.
        if (scn->position >= 0 && !Sci(editor, SCI_AUTOCACTIVE))
            EditorShowCallTip(editor, 1, static_cast<int>(scn->position), false, false);
        break;
    case SCN_DWELLEND:
        if (g_lastTipKind == 1 && Sci(editor, SCI_CALLTIPACTIVE))
            Sci(editor, SCI_CALLTIPCANCEL);
        break;
    default: break;
    }
}

// Looks up the word before the position and shows its text, or copies it to the clipboard instead.
// A negative position means the caret. Without a word, or with one that is not in the list,
// nothing happens and an open tip stays.
void EditorShowCallTip(HWND editor, int kind, int position, bool full, bool clipboard)
{
    if (position < 0)
        position = static_cast<int>(Sci(editor, SCI_GETCURRENTPOS));
    // Two characters before the start of the text are not inside a string.
    if (InString(editor, position - 2))
        return;
    // The first call, without a buffer, asks for the length; the second fills a buffer with one
    // byte more for the closing zero.
    int length = static_cast<int>(Sci(editor, SCI_GETDOTTEDWORDBEFORE, position, 0));
    if (length <= 0)
        return;
    std::vector<char> word(length + 1);
    Sci(editor, SCI_GETDOTTEDWORDBEFORE, position, reinterpret_cast<LPARAM>(word.data()));
    std::string upper;
    for (int n = 0; n < length; ++n)
        upper += ToUpperChar(static_cast<unsigned char>(word[n]));
    if (upper.find_first_not_of(" \t") == std::string::npos)
        return;
    const EditorWords& words = GetEditorWords();
    const EditorWords::Entry* found = nullptr;
    // The comparison is exact, so an entry is found only if its name is stored in upper case. The
    // first of several equal names wins.
    for (const auto& entry : words.entries)
        if (entry.name == upper) {
            found = &entry;
            break;
        }
    if (!found)
        return;
    std::string text = full ? found->full : found->tip;
    if (!full && !found->note.empty())
        text += "\n" + found->note;
    text = BrokenAt80(text);
    if (clipboard) {
        // With -1 as length the count includes the closing zero, which CF_UNICODETEXT needs at the
        // end of its data.
        int wide = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
        HGLOBAL block = wide > 0 ? GlobalAlloc(GMEM_MOVEABLE, wide * sizeof(WCHAR)) : nullptr;
        if (!block)
            return;
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, static_cast<LPWSTR>(GlobalLock(block)), wide);
        GlobalUnlock(block);
        if (OpenClipboard(editor)) {
            EmptyClipboard();
            // Once SetClipboardData succeeds the system owns the block, so it is freed here only
            // on failure.
            if (!SetClipboardData(CF_UNICODETEXT, block))
                GlobalFree(block);
            CloseClipboard();
        } else {
            GlobalFree(block);
        }
        return;
    }
    Sci(editor, SCI_CALLTIPSHOW, position, reinterpret_cast<LPARAM>(text.c_str()));
    // Highlights the first line: for "Foo(a)" followed by a note the range is 0 to 6. It has to
    // follow the showing of the tip, which resets the highlight.
    size_t feed = text.find('\n');
    Sci(editor, SCI_CALLTIPSETHLT, 0, feed == std::string::npos ? text.size() : feed);
    g_lastTipKind = kind;
}

void ShowEditorHelp(HWND editor)
{
    Sci(editor, SCI_CALLTIPSHOW, Sci(editor, SCI_GETCURRENTPOS), reinterpret_cast<LPARAM>(kEditorHelpText));
    // 17 covers the heading of 16 characters and its line feed, at one byte a character. It must
    // change with the heading.
    Sci(editor, SCI_CALLTIPSETHLT, 0, 17);
}

namespace {

// The caret and the start of the word before it, unless there is no list
// or the caret is inside a string.
bool WordBeforeCaret(HWND editor, const char* list, int* caret, int* start)
{
    if (!list)
        return false;
    *caret = static_cast<int>(Sci(editor, SCI_GETCURRENTPOS));
    // The character before the caret decides, as the one at the caret is not part of the word
    // being typed. On this path the start is left unset, so callers must check the result.
    if (InString(editor, *caret - 1))
        return false;
    *start = static_cast<int>(Sci(editor, SCI_WORDSTARTPOSITION, *caret, 1));
    return true;
}

}  // namespace

// Offers the whole list; the distance from the word's start to the caret tells the editor how much
// of the entry is already typed.
void ShowAutoComplete(HWND editor, const char* list)
{
    int caret = 0, start = 0;
    if (WordBeforeCaret(editor, list, &caret, &start))
        Sci(editor, SCI_AUTOCSHOW, caret - start, reinterpret_cast<LPARAM>(list));
}

// Offers only the entries that fit the word before the caret, and opens nothing if there are none.
// The list must be grouped by prefix, as a sorted one is.
void EditorCompleteWord(HWND editor, const char* list)
{
    int caret = 0, start = 0;
    if (!WordBeforeCaret(editor, list, &caret, &start))
        return;
    std::vector<char> partial(caret - start + 1);
    Sci_TextRange range{{start, caret}, partial.data()};
    Sci(editor, SCI_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    std::string prefix(partial.data());
    // The entries that start with the partial word lie next to each other.
    std::string run;
    bool inRun = false;
    for (const char* p = list; *p;) {
        while (*p == ' ')
            ++p;
        const char* begin = p;
        while (*p && *p != ' ')
            ++p;
        if (p == begin)
            break;
        std::string entry(begin, p - begin);
        if (StartsWithNoCase(entry, prefix)) {
            run += (inRun ? " " : "") + entry;
            inRun = true;
        } else if (inRun) {
            // The first entry after the run that does not fit ends the scan. With prefix "a", the
            // list "abs add begin ask" yields "abs add" and "ask" is not reached.
            break;
        }
    }
    if (!run.empty())
        Sci(editor, SCI_AUTOCSHOW, caret - start, reinterpret_cast<LPARAM>(run.c_str()));
}

// A start or end of -1 asks for a default; other values are used as given. After a hit both hold
// the bounds of the match, and the result is its position or a negative number.
int EditorFindText(HWND editor, const char* text, int* start, int* end, bool backward, int flags)
{
    if (!text || !start || !end)
        return -1;
    int selStart = static_cast<int>(Sci(editor, SCI_GETSELECTIONSTART));
    int selEnd = static_cast<int>(Sci(editor, SCI_GETSELECTIONEND));
    int caret = static_cast<int>(Sci(editor, SCI_GETCURRENTPOS));
    int length = static_cast<int>(Sci(editor, SCI_GETLENGTH));
    // A selection no longer than the text is treated as an earlier hit, and the search runs from
    // the caret. For a three-letter text, a selection of 3 is such a hit, while one of 20 becomes
    // the range to search.
    if (selEnd - selStart <= static_cast<int>(std::strlen(text))) {
        if (*start == -1)
            *start = backward ? 0 : caret;
        if (*end == -1)
            *end = backward ? caret : length;
    } else {
        if (*start == -1)
            *start = selStart;
        if (*end == -1)
            *end = selEnd;
    }
    Sci_TextToFind ft{};
    // Scintilla searches backwards when the range runs from a higher position to a lower one, so
    // the ends are swapped.
    ft.chrg = backward ? Sci_CharacterRange{*end, *start} : Sci_CharacterRange{*start, *end};
    ft.lpstrText = text;
    int found = static_cast<int>(Sci(editor, SCI_FINDTEXT, flags, reinterpret_cast<LPARAM>(&ft)));
    if (found >= 0) {
        *start = static_cast<int>(ft.chrgText.cpMin);
        *end = static_cast<int>(ft.chrgText.cpMax);
    }
    return found;
}

int EditorFindNext(HWND editor, const char* text, bool wrap, bool backward, int flags)
{
    int length = static_cast<int>(Sci(editor, SCI_GETLENGTH));
    // Forwards the search starts behind the selection, so the current hit is not found again.
    int start = backward ? 0 : static_cast<int>(Sci(editor, SCI_GETSELECTIONEND));
    int end = backward ? static_cast<int>(Sci(editor, SCI_GETCURRENTPOS)) : length;
    int found = EditorFindText(editor, text, &start, &end, backward, flags);
    if (found < 0 && wrap) {
        // The second pass covers the whole text, so with wrapping a sole hit that is already
        // selected is found again.
        start = 0;
        end = length;
        found = EditorFindText(editor, text, &start, &end, backward, flags);
    }
    if (found < 0)
        return found;
    if (!backward) {
        Sci(editor, SCI_SETCURRENTPOS, end);
        Sci(editor, SCI_SETSELECTIONSTART, start);
        Sci(editor, SCI_SETSELECTIONEND, end);
    } else {
        // Leaves the caret at the start of the hit, the opposite of the forward case: the next
        // backward search ends at the caret and so passes over this hit.
        Sci(editor, SCI_SETCURRENTPOS, start);
        Sci(editor, SCI_SETANCHOR, end);
    }
    Sci(editor, SCI_SCROLLCARET);
    return found;
}
