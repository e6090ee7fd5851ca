// The script editor exports: an expression editor window in the host's
// form, its text, notifications and keys, find and replace with the texts
// the process shares with the editor windows of reports, and the word
// lists of completion.
#include <string>

#include "calvex/exports.h"
#include "calvex/reports.h"
#include "calvex/state.h"
#include "core/text/textutil.h"
#include "forms/libraryres.h"
#include "platform/kernel/msgbox.h"
#include "report/enter_text.h"
#include "report/find_replace.h"
#include "ui/editor/editorsetup.h"
#include "ui/editor/editorwords.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/wnd.h"

namespace {

using CText = const char*;

// The find dialog on the library's framework classes.
INT_PTR RunFind(CR_FindReplace& dialog)
{
    EnsureReportFramework();
    return dialog.DoModal();
}

// The box has no owner window, so it does not disable the editor's form while it is open.
void ShowNotFound(const CString& text)
{
    MessageBoxA(nullptr, NotFoundText(text), "Поиск", MB_OK | MB_ICONINFORMATION);
}

// Loads the completion words from the database held in the library's state. The result may be
// null: a caller that hands it to the host must replace it, as kz_scilexer_autocompletelist does.
const char* WordList()
{
    return LoadEditorWordLists(Calvex().database);
}

void SelectMatch(HWND editor, int start, int end)
{
    // The caret goes to the start first, so that a caret further down does not stretch the
    // selection. Setting the end then leaves the anchor at start and the caret at end.
    Sci(editor, SCI_SETCURRENTPOS, static_cast<WPARAM>(start));
    Sci(editor, SCI_SETSELECTIONSTART, static_cast<WPARAM>(start));
    Sci(editor, SCI_SETSELECTIONEND, static_cast<WPARAM>(end));
    // The messages above do not scroll, so a match outside the visible lines has to be brought
    // into view here.
    Sci(editor, SCI_SCROLLCARET);
}

// The completion list's pictures: the library's strip 149 in the image
// list the editor draws them from.
constexpr int32_t kCompletionStrip = 149;

void PrepareCompletionImages(HWND editor)
{
    Sci(editor, SCI_REGISTERIMAGE, kCompletionStrip);
    // Without a shared image list the strip is skipped, and the callers still go on to completion.
    if (CGImageList* images = GetSharedImageList())
        images->LoadBitmapStrip(LibraryModuleHandle(), kCompletionStrip, kLibraryStripCell, kLibraryStripCell,
                                GetSysColor(COLOR_WINDOW), 0);
}

}  // namespace

// Prepares an editor window that already exists, while kz_scilexer_createeditor makes a new one.
// WordList is called here to load the words; its result is not needed.
CALVEX_API void kz_scilexer_initialiseeditor(HWND editor)
{
    if (!editor)
        return;
    WordList();
    SetupEditor(editor, false);
}

CALVEX_API HWND kz_scilexer_createeditor(HWND parent)
{
    HWND editor = CreateEditorWindow(parent, 1, false);
    // The words are loaded after the window exists, so a failed creation returns null without
    // touching the database.
    if (editor)
        WordList();
    return editor;
}

CALVEX_API void kz_scilexer_setstyle(HWND editor, int32_t style, int32_t fore, int32_t back, int32_t size, CText font)
{
    // The colours arrive as signed integers and are read as COLORREF, with red in the lowest byte:
    // 255 is red and 16711680 is blue.
    if (editor)
        EditorSetStyle(editor, style, static_cast<COLORREF>(fore), static_cast<COLORREF>(back), size, font);
}

CALVEX_API intptr_t kz_scilexer_sendeditor(HWND editor, uint32_t msg, uintptr_t w, intptr_t l)
{
    return Sci(editor, msg, w, l);
}

// Same as kz_scilexer_sendeditor, but the result is cut to 32 bits. Messages that return a pointer
// need the other export in a 64-bit process.
CALVEX_API int32_t kz_scilexer_editorcommand(HWND editor, uint32_t msg, uintptr_t w, intptr_t l)
{
    return static_cast<int32_t>(Sci(editor, msg, w, l));
}

CALVEX_API int32_t kz_scilexer_settext(HWND editor, CText text)
{
    // A null text counts as an empty one and clears the editor.
    return static_cast<int32_t>(Sci(editor, SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

CALVEX_API int32_t kz_scilexer_replace(HWND editor, CText text)
{
    // An empty or null text deletes the selection; with nothing selected, the text goes in at the
    // caret.
    return static_cast<int32_t>(Sci(editor, SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

CALVEX_API CText kz_scilexer_gettext(HWND editor)
{
    // Reused by each call; freed when the library is unloaded.
    static std::string buffer;
    // One buffer serves all editors, so a host comparing two texts must copy the first before
    // asking for the second. A null editor gives an empty text and also overwrites the buffer.
    buffer = editor ? EditorWholeText(editor) : std::string();
    return buffer.c_str();
}

CALVEX_API int32_t kz_scilexer_notify(HWND editor, void* notification)
{
    // The pointer must be to a whole SCNotification, not just its NMHDR. The export returns 0
    // whether or not the notification was passed on.
    if (editor && notification)
        EditorOnNotify(editor, static_cast<const SCNotification*>(notification));
    return 0;
}

CALVEX_API int32_t kz_scilexer_keyfromnotify(void*, void* notification)
{
    const auto* scn = static_cast<const SCNotification*>(notification);
    // The character is taken from these two notifications alone; for others, and for null, the
    // result is 0.
    return scn && (scn->nmhdr.code == SCN_CHARADDED || scn->nmhdr.code == SCN_KEY) ? scn->ch : 0;
}

CALVEX_API int32_t kz_scilexer_keymodfromnotify(void*, void* notification)
{
    const auto* scn = static_cast<const SCNotification*>(notification);
    // Here 0 also means that no modifier was held, so the host should look at
    // kz_scilexer_keyfromnotify to tell whether there was a key.
    return scn && (scn->nmhdr.code == SCN_CHARADDED || scn->nmhdr.code == SCN_KEY) ? scn->modifiers : 0;
}

CALVEX_API void kz_scilexer_continuefind(HWND editor)
{
    if (!editor)
        return;
    const CString& text = CR_EnterText::LastFindText();
    // An empty find text is reported as not found without starting a search.
    if (text.IsEmpty() || EditorFindNext(editor, text, true, false, 0) < 0)
        ShowNotFound(text);
}

CALVEX_API void kz_scilexer_find(HWND editor)
{
    if (!editor)
        return;
    CR_FindReplace dialog(CGWnd::FromHandle(GetParent(editor)));
    dialog.m_showOption = 0;
    dialog.m_findText = CR_EnterText::LastFindText();
    if (RunFind(dialog) != IDOK)
        return;
    // The text must be stored before the next call, because kz_scilexer_continuefind searches for
    // the shared text and takes none of its own. Cancelling returns earlier and keeps the former
    // text.
    CR_EnterText::LastFindText() = dialog.m_findText;
    kz_scilexer_continuefind(editor);
}

// Replaces one match without a dialog, using the shared find and replacement texts. When nothing
// is found the editor's text is left alone.
CALVEX_API void kz_scilexer_continuefindreplace(HWND editor)
{
    if (!editor)
        return;
    int start = -1, end = -1;
    const CString& text = CR_EnterText::LastFindText();
    if (text.IsEmpty() || EditorFindText(editor, text, &start, &end, false, 0) < 0) {
        ShowNotFound(text);
        return;
    }
    // SCI_REPLACESEL works on the current selection, so the match must be selected first. An empty
    // replacement text deletes the match.
    SelectMatch(editor, start, end);
    Sci(editor, SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(CR_EnterText::LastReplaceText().GetText()));
}

// Asks for both texts, then either replaces or merely selects the next match, depending on how the
// dialog was closed. The shared texts seed the dialog and also serve the later repeat keys.
CALVEX_API void kz_scilexer_findreplace(HWND editor)
{
    if (!editor)
        return;
    CR_FindReplace dialog(CGWnd::FromHandle(GetParent(editor)));
    dialog.m_replaceMode = 1;
    dialog.m_showOption = 0;
    dialog.m_findText = CR_EnterText::LastFindText();
    dialog.m_replaceText = CR_EnterText::LastReplaceText();
    if (RunFind(dialog) != IDOK)
        return;
    const CString find = dialog.m_findText;
    // The find text is remembered for either choice, the replacement text only when replacing was
    // chosen.
    CR_EnterText::LastFindText() = find;
    if (dialog.m_replace) {
        CR_EnterText::LastReplaceText() = dialog.m_replaceText;
        // Each search goes on after the text put in, so a replacement that
        // holds the find text ends.
        if (find.IsEmpty() || EditorReplace(editor, find, dialog.m_replaceText, dialog.m_replaceAll != 0) == 0)
            ShowNotFound(find);
        return;
    }
    // Reached when the dialog was confirmed without replacing: the match is selected and the text
    // is not changed.
    int start = -1, end = -1;
    if (find.IsEmpty() || EditorFindText(editor, find, &start, &end, false, 0) < 0) {
        ShowNotFound(find);
        return;
    }
    SelectMatch(editor, start, end);
}

CALVEX_API int32_t kz_scilexer_activateaclist(HWND editor)
{
    if (!editor)
        return 0;
    PrepareCompletionImages(editor);
    ShowAutoComplete(editor, WordList());
    // 1 says that there was an editor to work on, not that a list was opened.
    return 1;
}

CALVEX_API int32_t kz_scilexer_autocomplete(HWND editor)
{
    if (!editor)
        return 0;
    PrepareCompletionImages(editor);
    EditorCompleteWord(editor, WordList());
    return 1;
}

CALVEX_API CText kz_scilexer_autocompletelist()
{
    const char* list = WordList();
    return list ? list : "";
}

CALVEX_API CText kz_scilexer_getlist(int32_t list)
{
    // The lists are numbered from 1, so 0 and 4 both give an empty text.
    return list >= 1 && list <= 3 ? EditorWordList(list).c_str() : "";
}

// Reads one text of a word entry. The index runs from 0 to kz_scilexer_getexternalcount() - 1 and
// the row from 0 to 3; anything outside gives an empty text, not null.
CALVEX_API CText kz_scilexer_getexternal(int32_t index, int32_t row)
{
    const EditorWords& words = GetEditorWords();
    if (index < 0 || index >= static_cast<int32_t>(words.entries.size()))
        return "";
    const EditorWords::Entry& e = words.entries[static_cast<size_t>(index)];
    switch (row) {
    case 0: return e.tip.c_str();
    case 1: return e.note.c_str();
    case 2: return e.name.c_str();
    case 3: return e.full.c_str();
    default: return "";
    }
}

CALVEX_API int32_t kz_scilexer_getexternalcount()
{
    return static_cast<int32_t>(GetEditorWords().entries.size());
}

// Maps a virtual key to an editor command. 0 is returned for a null editor and for keys without a
// command here.
CALVEX_API int32_t kz_scilexer_keydown(HWND editor, int32_t vk)
{
    if (!editor)
        return 0;
    // GetKeyState sets the high bit while a key is down, which makes the SHORT negative.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // Every case in this switch returns, so a key pressed with Ctrl never reaches the plain keys
    // below: Ctrl+F1 opens the help, F1 alone a call tip.
    if (ctrl) {
        switch (vk) {
        case VK_SPACE: return shift ? kz_scilexer_autocomplete(editor) : kz_scilexer_activateaclist(editor);
        case 'F': kz_scilexer_find(editor); return 1;
        case 'G':
            if (CR_EnterText::LastFindText().IsEmpty())
                kz_scilexer_find(editor);
            else
                kz_scilexer_continuefind(editor);
            return 1;
        // Repeats the replacement with the remembered texts and does not ask for them, even when
        // they are empty.
        case 'H': kz_scilexer_continuefindreplace(editor); return 1;
        case 'L':
            // Unlike Ctrl+H, this opens the dialog when either text is blank, so a remembered
            // empty replacement is asked for again.
            if (IsBlankText(CR_EnterText::LastFindText()) || IsBlankText(CR_EnterText::LastReplaceText()))
                kz_scilexer_findreplace(editor);
            else
                kz_scilexer_continuefindreplace(editor);
            return 1;
        case VK_ADD: Sci(editor, SCI_ZOOMIN); return 1;
        case VK_SUBTRACT: Sci(editor, SCI_ZOOMOUT); return 1;
        case VK_F1: ShowEditorHelp(editor); return 1;
        default: return 0;
        }
    }
    switch (vk) {
    case VK_F3:
        if (CR_EnterText::LastFindText().IsEmpty())
            kz_scilexer_find(editor);
        else
            kz_scilexer_continuefind(editor);
        return 1;
    case VK_F1: EditorShowCallTip(editor, 1, -1, true, shift); return 1;
    // One press cancels at most one thing, the completion list before the call tip. With neither
    // open the result is 0.
    case VK_ESCAPE:
        if (Sci(editor, SCI_AUTOCACTIVE))
            return static_cast<int32_t>(Sci(editor, SCI_AUTOCCANCEL));
        if (Sci(editor, SCI_CALLTIPACTIVE))
            return static_cast<int32_t>(Sci(editor, SCI_CALLTIPCANCEL));
        return 0;
    default: return 0;
    }
}
