/*
 * Wraps a Scintilla editor window as a form control, or stays a plain CGWnd when built with
 * editing off. Settings from the description are stored in members and also sent to the editor;
 * Sci drops messages while there is no window, and OnCreate sends stored settings once there is
 * one. Changes in the editor come back through a notify hook, set in OnCreate and removed in
 * OnDestroy, and become form events. Key presses go to TranslateKey first, which runs an editor
 * command, asks the form, or leaves the key to the base class.
 */
#include "forms/controls/scilexerform.h"

#include <string>

#include "core/base/object.h"
#include "core/text/textutil.h"
#include "forms/descreader.h"
#include "forms/events.h"
#include "ui/editor/editor.h"
#include "ui/editor/editorsetup.h"
#include "ui/framework/dc.h"
#include "ui/framework/wndclass.h"

CG_IMPLEMENT_DYNCREATE(CSciLexerCtrl, CGWnd)

namespace {

constexpr int kLineNumberWidth = 40;

bool KeyDownNow(int vk)
{
    // GetKeyState sets the high bit while the key is down, which makes its SHORT result negative.
    return GetKeyState(vk) < 0;
}

}  // namespace

CSciLexerCtrl::CSciLexerCtrl(bool editing) : m_editing(editing)
{
    if (editing) {
        RegisterEditorClass();
        m_windowClassName = "Scintilla";
    }
    m_windowStyle = kStyle;
}

LRESULT CSciLexerCtrl::Sci(UINT msg, WPARAM w, LPARAM l) const
{
    // Answers 0 without an editor window, so setters may call it at any time. Code that depends on
    // the answer checks m_hWnd and m_editing itself, as 0 is also a valid position or length.
    return m_hWnd && m_editing ? ::SendMessageA(m_hWnd, msg, w, l) : 0;
}

BOOL CSciLexerCtrl::ApplyDescription(const char* text, int layer)
{
    return ApplyWindowDescription(this, text, layer);
}

void CSciLexerCtrl::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                                int end, CTagTextParser* reader)
{
    ReadControlKey(this, this, &m_reading, record, owner, key, value, end, reader);
}

bool CSciLexerCtrl::ApplyCommonKey(int32_t code, const DescriptionRecord& r)
{
    if (code == 20) {
        m_imageSet = r.imageSet;
        return true;
    }
    // Position, colours, fonts, Visible and ShowMenuOnCursor; the other
    // common keys mean nothing to the editor.
    ApplyCommonWindowKey(this, code, r);
    return true;
}

bool CSciLexerCtrl::ApplyOwnKey(const ControlKeyCall& call)
{
    const char* key = call.key;
    struct Text {
        const char* key;
        CString CSciLexerCtrl::*member;
        int set;  // the keyword set it is sent to; -1 none
    };
    static const Text kTexts[] = {
        {"FindString", &CSciLexerCtrl::m_findString, -1},
        {"ReplaceString", &CSciLexerCtrl::m_replaceString, -1},
        {"AutocomleteList", &CSciLexerCtrl::m_autocompleteList, -1},
        {"HelpText", &CSciLexerCtrl::m_helpText, -1},
        {"KeyWords", &CSciLexerCtrl::m_keyWords, 0},
        {"Concepts", &CSciLexerCtrl::m_concepts, 1},
        {"Constants", &CSciLexerCtrl::m_constants, 2},
        {"Functions", &CSciLexerCtrl::m_functions, 2},
        {"Operators", &CSciLexerCtrl::m_operators, 2},
    };
    for (const Text& t : kTexts) {
        if (!SameTextNoCase(key, t.key))
            continue;
        // Stored before it is sent: while there is no window the send does nothing, and OnCreate
        // sends the stored keyword lists later.
        this->*t.member = call.value;
        if (t.set >= 0)
            SendKeywords(t.set, this->*t.member);
        return true;
    }
    if (SameTextNoCase(key, "Lexer"))
        SetLexer(call.integer);
    else if (SameTextNoCase(key, "LinesNumber"))
        ShowLineNumbers(call.truth);
    else
        return false;
    return true;
}

void CSciLexerCtrl::SendKeywords(int set, const CString& words)
{
    Sci(SCI_SETKEYWORDS, static_cast<WPARAM>(set), reinterpret_cast<LPARAM>(words.GetText()));
}

void CSciLexerCtrl::SetLexer(int lexer)
{
    m_lexer = lexer;
    if (!m_hWnd || !m_editing)
        return;
    // A lexer of -1 is sent as kLexerTavro, and only that lexer gets the folding and keyword
    // setup.
    Sci(SCI_SETLEXER, lexer == -1 ? kLexerTavro : static_cast<WPARAM>(lexer));
    if (lexer == -1 || lexer == kLexerTavro) {
        SetupEditorFolding(m_hWnd);
        SetupEditorKeywords(m_hWnd, m_lineNumbers);
    }
}

void CSciLexerCtrl::ShowLineNumbers(bool on)
{
    m_lineNumbers = on;
    Sci(SCI_SETMARGINWIDTHN, 0, on ? kLineNumberWidth : 0);
}

int CSciLexerCtrl::OnCreate(CREATESTRUCTA* cs)
{
    const int result = static_cast<int>(Default());
    if (result == -1 || !m_editing)
        return result;
    if (m_lexer == -1) {
        SetupEditor(m_hWnd, m_lineNumbers);
    } else {
        SetLexer(m_lexer);
        ShowLineNumbers(m_lineNumbers);
    }
    (void)cs;
    if (CCodeEditor* editor = EditorFromWindow(m_hWnd))
        editor->SetNotifyHook(&CSciLexerCtrl::OnEditorNotify, this);
    // The set numbers repeat those of the table in ApplyOwnKey and must be kept in step with it.
    // Empty lists are skipped, so they don't overwrite what the setup above put in place.
    const CString* lists[] = {&m_keyWords, &m_concepts, &m_constants, &m_functions, &m_operators};
    const int sets[] = {0, 1, 2, 2, 2};
    for (int i = 0; i < 5; ++i)
        if (!lists[i]->IsEmpty())
            SendKeywords(sets[i], *lists[i]);
    return result;
}

void CSciLexerCtrl::OnDestroy()
{
    // The text has to be read while the window still exists. The hook is removed before the base
    // class runs, so that the editor no longer calls this control.
    GetText(&m_closingText);
    if (CCodeEditor* editor = EditorFromWindow(m_hWnd))
        editor->SetNotifyHook(nullptr, nullptr);
    CGWnd::OnDestroy();
}

bool CSciLexerCtrl::OnEditorNotify(void* self, SCNotification& scn)
{
    auto* control = static_cast<CSciLexerCtrl*>(self);
    if (scn.nmhdr.code == SCN_MODIFIED)
        control->Fire(kEventInteractiveChange);
    else
        EditorOnNotify(control->m_hWnd, &scn);
    return !IsLiveObject(control);  // a script that destroyed it keeps the rest
}

void CSciLexerCtrl::OnPaint()
{
    // Scintilla's own window procedure draws the text, so painting and erasing go to Default while
    // editing.
    if (m_editing) {
        Default();
        return;
    }
    CGWnd::OnPaint();
}

BOOL CSciLexerCtrl::OnEraseBkgnd(HDC dc)
{
    return m_editing ? Default() != 0 : CGWnd::OnEraseBkgnd(dc);
}

bool CSciLexerCtrl::Fire(int event, int32_t argument, const char* text)
{
    CGWnd* form = m_ownerForm;
    // Without a live form nobody objects, so the answer is true and TranslateKey lets the key go
    // on.
    if (!form || !IsLiveObject(form))
        return true;
    if (text)
        return FireTextEvent(form, event, GetWindowObject(), m_objectName.GetText(), text);
    if (event == kEventSciEsc)
        return FireEventArg1(form, event, GetWindowObject(), m_objectName.GetText(), argument);
    return FireWindowEvent(form, event, this);
}

int CSciLexerCtrl::GetText(CString* text) const
{
    if (!m_hWnd || !m_editing) {
        *text = "";
        return 0;
    }
    const int length = static_cast<int>(Sci(SCI_GETLENGTH));
    // One byte more than the text leaves room for the terminating zero, which resize then cuts
    // off. The result counts bytes, not characters.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    Sci(SCI_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(length));
    *text = buffer.c_str();
    return length;
}

int CSciLexerCtrl::GetSelectedText(CString* text) const
{
    if (!m_hWnd || !m_editing) {
        *text = "";
        return 0;
    }
    const int size = static_cast<int>(Sci(SCI_GETSELTEXT, 0, 0));
    // The buffer is zero-filled and longer than the reported size, so it ends in a zero whether or
    // not that size counts one; a size of 0 still gives two bytes. The length returned is
    // therefore measured with strlen.
    std::string buffer(static_cast<size_t>(std::max(size, 1)) + 1, '\0');
    Sci(SCI_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
    *text = buffer.c_str();
    return static_cast<int>(std::strlen(buffer.c_str()));
}

void CSciLexerCtrl::SetSelection(int start, int end, const char* replacement)
{
    Sci(SCI_SETSEL, static_cast<WPARAM>(start), end);
    // Null only selects, while an empty string deletes the selected text.
    if (replacement)
        Sci(SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(replacement));
}

void CSciLexerCtrl::CommentLines()
{
    if (!m_hWnd || !m_editing)
        return;
    const int first = static_cast<int>(Sci(SCI_LINEFROMPOSITION, static_cast<WPARAM>(Sci(SCI_GETSELECTIONSTART))));
    const int last = static_cast<int>(Sci(SCI_LINEFROMPOSITION, static_cast<WPARAM>(Sci(SCI_GETSELECTIONEND))));
    Sci(SCI_BEGINUNDOACTION);
    // The line start is asked for anew in each round because every insertion moves the later
    // lines: if two lines start at 0 and 10, the second "//" goes in at 12. With no selection,
    // first equals last and only the caret's line changes.
    for (int line = first; line <= last; ++line)
        Sci(SCI_INSERTTEXT, static_cast<WPARAM>(Sci(SCI_POSITIONFROMLINE, static_cast<WPARAM>(line))),
            reinterpret_cast<LPARAM>("//"));
    Sci(SCI_ENDUNDOACTION);
}

void CSciLexerCtrl::UncommentLines()
{
    if (!m_hWnd || !m_editing)
        return;
    const int first = static_cast<int>(Sci(SCI_LINEFROMPOSITION, static_cast<WPARAM>(Sci(SCI_GETSELECTIONSTART))));
    const int last = static_cast<int>(Sci(SCI_LINEFROMPOSITION, static_cast<WPARAM>(Sci(SCI_GETSELECTIONEND))));
    Sci(SCI_BEGINUNDOACTION);
    for (int line = first; line <= last; ++line) {
        const int start = static_cast<int>(Sci(SCI_POSITIONFROMLINE, static_cast<WPARAM>(line)));
        // Only a "//" at the very start of the line counts, so an indented one stays. One pair is
        // removed: "////x" becomes "//x".
        if (Sci(SCI_GETCHARAT, static_cast<WPARAM>(start)) != '/' ||
            Sci(SCI_GETCHARAT, static_cast<WPARAM>(start + 1)) != '/')
            continue;
        Sci(SCI_SETTARGETSTART, static_cast<WPARAM>(start));
        Sci(SCI_SETTARGETEND, static_cast<WPARAM>(start + 2));
        Sci(SCI_REPLACETARGET, 0, reinterpret_cast<LPARAM>(""));
    }
    Sci(SCI_ENDUNDOACTION);
}

bool CSciLexerCtrl::FindText(const char* text)
{
    if (!m_hWnd || !m_editing || !text || !*text)
        return false;
    if (EditorFindNext(m_hWnd, text, true, false, 0) >= 0)
        return true;
    Fire(kEventSciNotFound, -1, text);
    return false;
}

bool CSciLexerCtrl::FindAndReplace(const char* text, const char* replacement)
{
    if (!FindText(text))
        return false;
    // This replaces the selection, so it relies on EditorFindNext having selected the match. A
    // null replacement deletes the match.
    Sci(SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(replacement ? replacement : ""));
    return true;
}

bool CSciLexerCtrl::FindNext()
{
    // A copy, because the script that hears kEventSciNotFound may change m_findString while the
    // text is in use.
    const CString text = m_findString;
    return FindText(text.GetText());
}

bool CSciLexerCtrl::ReplaceNext()
{
    const CString text = m_findString, replacement = m_replaceString;
    return FindAndReplace(text.GetText(), replacement.GetText());
}

// True means that the key is used up. Fire's answer is negated throughout: a script that says
// false uses up the key, while one that says true, or the lack of a form, lets it go on to CGWnd.
bool CSciLexerCtrl::TranslateKey(UINT vk)
{
    if (!m_hWnd || !m_editing)
        return false;
    const bool ctrl = KeyDownNow(VK_CONTROL), shift = KeyDownNow(VK_SHIFT), alt = KeyDownNow(VK_MENU);
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
        const int side = vk == VK_LEFT ? 0 : vk == VK_UP ? 1 : vk == VK_RIGHT ? 2 : 3;
        UINT msg;
        if (shift && alt) {
            static const UINT kRect[] = {SCI_CHARLEFTRECTEXTEND, SCI_LINEUPRECTEXTEND, SCI_CHARRIGHTRECTEXTEND,
                                         SCI_LINEDOWNRECTEXTEND};
            msg = kRect[side];
        } else if (side == 0 || side == 2) {
            static const UINT kChar[2][2][2] = {
                {{SCI_CHARLEFT, SCI_CHARLEFTEXTEND}, {SCI_WORDLEFT, SCI_WORDLEFTEXTEND}},
                {{SCI_CHARRIGHT, SCI_CHARRIGHTEXTEND}, {SCI_WORDRIGHT, SCI_WORDRIGHTEXTEND}}};
            // side / 2 maps left to 0 and right to 1. Ctrl+Shift+Right is kChar[1][1][1],
            // SCI_WORDRIGHTEXTEND.
            msg = kChar[side / 2][ctrl][shift];
        } else if (ctrl) {
            msg = side == 1 ? SCI_LINESCROLLUP : SCI_LINESCROLLDOWN;
        } else {
            msg = side == 1 ? (shift ? SCI_LINEUPEXTEND : SCI_LINEUP) : (shift ? SCI_LINEDOWNEXTEND : SCI_LINEDOWN);
        }
        Sci(msg);
        return true;
    }
    if (ctrl) {
        switch (vk) {
        // The argument holds Ctrl in bit 0 and Shift in bit 1: 1 for Ctrl, 3 for both, and in the
        // switch without Ctrl 2 for Shift and 0 for neither.
        case VK_ESCAPE: return !Fire(kEventSciEsc, shift ? 3 : 1);
        case VK_SPACE:
            Sci(SCI_REGISTERIMAGE, static_cast<WPARAM>(m_imageSet), 0);
            if (shift)
                EditorCompleteWord(m_hWnd, m_autocompleteList.GetText());
            else
                ShowAutoComplete(m_hWnd, m_autocompleteList.GetText());
            return true;
        case 'F': return !Fire(kEventSciFind);
        case 'G':
            if (m_findString.IsEmpty())
                return !Fire(kEventSciFind);
            FindNext();
            return true;
        case 'L':
            // Both texts are needed to replace at once; otherwise the form is asked.
            if (!m_findString.IsEmpty() && !m_replaceString.IsEmpty()) {
                ReplaceNext();
                return true;
            }
            return !Fire(kEventSciFindReplace);
        case 'H': return !Fire(kEventSciFindReplace);
        case VK_ADD: Sci(SCI_ZOOMIN); return true;
        case VK_SUBTRACT: Sci(SCI_ZOOMOUT); return true;
        case VK_F1: ShowEditorHelp(m_hWnd); return true;
        default: return false;
        }
    }
    switch (vk) {
    case VK_TAB: Sci(shift ? SCI_BACKTAB : SCI_TAB); return true;
    case VK_ESCAPE:
        // An open completion list or call tip takes this Esc; without Ctrl, the form hears of Esc
        // only when neither is open.
        if (Sci(SCI_AUTOCACTIVE) || Sci(SCI_CALLTIPACTIVE)) {
            Sci(SCI_CANCEL);
            return true;
        }
        return !Fire(kEventSciEsc, shift ? 2 : 0);
    case VK_F1: EditorShowCallTip(m_hWnd, 1, -1, true, shift); return true;
    case VK_F3:
        if (m_findString.IsEmpty())
            return !Fire(kEventSciFind);
        FindNext();
        return true;
    default: return false;
    }
}

LRESULT CSciLexerCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (TranslateKey(static_cast<UINT>(wParam)))
        return 0;
    return CGWnd::OnKeyDown(wParam, lParam);
}
