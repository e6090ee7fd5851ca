/*
 * Collects an edit box's description keys in members and passes them to its editing window as
 * window messages. SetProperty hands each key to ReadControlKey with the control as handler, and
 * ApplyCommonKey and ApplyOwnKey store the values. ApplySettings then sends limits, margins, cue
 * banner and read-only state, once from OnCreate and again from each EndDescription. The text goes
 * into the window at creation and is read back from it later.
 */
#include "forms/controls/editboxform.h"

#include <vector>

#include "core/text/textutil.h"
#include "forms/descreader.h"
#include "forms/vocabulary.h"
#include "platform/kernel/codepage.h"
#include "platform/window/editmsg.h"
#include "ui/editor/editor.h"

CG_IMPLEMENT_DYNCREATE(CEdit, CGControl)

CEdit::CEdit()
{
    RegisterEditorClass();
    m_windowClassName = "SCINTILLA_A";
    m_windowStyle = kDefaultStyle;
}

CEdit::CEdit(CGWnd* parent, UINT id, DWORD style) : CEdit()
{
    // The delegated constructor has already set the class name and style. Note that id and style
    // change places in this call.
    CreateEditWindow(parent, style, id);
}

BOOL CEdit::CreateEditWindow(CGWnd* parent, DWORD style, UINT id)
{
    RegisterEditorClass();
    return Create(parent, style ? style : kDefaultStyle, id, "", "SCINTILLA_A");
}

// Without a window the answer is 0, so a caller that must tell this from a real 0 tests m_hWnd
// itself.
LRESULT CEdit::Send(UINT msg, WPARAM w, LPARAM l) const
{
    return m_hWnd ? ::SendMessageA(m_hWnd, msg, w, l) : 0;
}

int CEdit::OnCreate(CREATESTRUCTA* cs)
{
    const int result = CGControl::OnCreate(cs);
    if (result == -1)
        return result;
    // The description's Text becomes the new window's text.
    if (!m_text.IsEmpty())
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_text.GetText()));
    // The text just set is the starting state: undo must not take it away, and it must not count
    // as a change by the user.
    Send(EM_EMPTYUNDOBUFFER);
    Send(EM_SETMODIFY, 0);
    ApplySettings();
    return result;
}

void CEdit::OnDestroy()
{
    // Read before the base handler runs, while the window still exists and can answer.
    ReadText(&m_text);
    CGControl::OnDestroy();
}

bool CEdit::SetCueBanner(const char* text, bool showWhileFocused)
{
    if (!m_hWnd)
        return false;
    // Code page 1251 has one byte per character, so the byte length plus a terminator is enough:
    // "abc" takes 4 wide characters.
    std::vector<WCHAR> wide(std::strlen(text) + 1, 0);
    MultiByteToWideChar(1251, 0, text, -1, wide.data(), static_cast<int>(wide.size()));
    return Send(EM_SETCUEBANNER, showWhileFocused ? 1 : 0, reinterpret_cast<LPARAM>(wide.data())) != 0;
}

CString CEdit::GetCueBanner() const
{
    WCHAR wide[250] = {};
    if (!Send(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(wide), 250))
        return CString();
    char text[512] = {};
    WideCharToMultiByte(1251, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return CString(text);
}

bool CEdit::ReadText(CString* target) const
{
    const int length = static_cast<int>(Send(WM_GETTEXTLENGTH));
    // One byte more for the terminator: for a text of 5 bytes the buffer is 6, WM_GETTEXT returns
    // 5 and the resize drops the spare byte. Without a window both answers are 0 and *target
    // becomes empty.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int got = static_cast<int>(Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(std::max(got, 0)));
    *target = text.c_str();
    return true;
}

void CEdit::ApplySettings()
{
    if (!m_hWnd)
        return;
    ReadText(&m_text);
    const int stop = m_tabWidth;
    // The message carries the address of a local, which works because SendMessage returns only
    // after the window has handled it.
    Send(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    Send(EM_LIMITTEXT, static_cast<WPARAM>(m_maxLength));
    SetCueBanner(m_cueBanner.GetText(), m_showCueWhileFocused);
    // The left margin goes in the low word and the right in the high word, each cut to 16 bits: 3
    // and 5 are sent as 0x00050003.
    Send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
         MAKELPARAM(static_cast<WORD>(m_leftMargin), static_cast<WORD>(m_rightMargin)));
    Send(EM_SETREADONLY, m_readOnly ? 1 : 0);
    Send(SCI_SETHSCROLLBAR, 0);
}

int CEdit::GetLeftWordLength() const
{
    return m_hWnd ? static_cast<int>(Send(SCI_GETDOTTEDWORDBEFORE, static_cast<WPARAM>(Send(SCI_GETCURRENTPOS)), 0))
                  : 0;
}

int CEdit::GetRightWordLength() const
{
    return m_hWnd ? static_cast<int>(Send(SCI_GETWORDRUNAFTER, static_cast<WPARAM>(Send(SCI_GETCURRENTPOS)), 0)) : 0;
}

void CEdit::SetModify(BOOL flag)
{
    Send(EM_SETMODIFY, flag ? 1 : 0);
}

BOOL CEdit::ApplyDescription(const char* text, int layer)
{
    return ApplyWindowDescription(this, text, layer);
}

BOOL CEdit::EndDescription(int)
{
    ApplySettings();
    return TRUE;
}

void CEdit::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value, int end,
                        CTagTextParser* reader)
{
    ReadControlKey(this, this, &m_reading, record, owner, key, value, end, reader);
}

bool CEdit::ApplyCommonKey(int32_t code, const DescriptionRecord& r)
{
    switch (code) {
    case 5:
        SetFlat(r.border ? FALSE : TRUE);
        SetFlatFrame(r.border ? TRUE : FALSE);
        return true;
    case 18: m_readOnly = r.readOnly; return true;
    case 19: m_hideSelection = r.hideSelection; return true;
    // Appended, so text that comes in pieces is joined: "ab" and then "cd" give "abcd".
    case 34: m_text += r.text; return true;
    default: return ApplyCommonWindowKey(this, code, r);
    }
}

// Only stores; the window learns the values at the next ApplySettings. HideCueBannerOnFocus is
// kept inverted because EM_SETCUEBANNER takes the opposite question, whether the cue stays visible
// in a focused box. False means the key is not one of these.
bool CEdit::ApplyOwnKey(const ControlKeyCall& call)
{
    const char* key = call.key;
    if (SameTextNoCase(key, "MaxUndo"))
        m_undoLimit = call.integer;
    else if (SameTextNoCase(key, "MaxText"))
        m_maxLength = call.integer;
    else if (SameTextNoCase(key, "HideCueBannerOnFocus"))
        m_showCueWhileFocused = !call.truth;
    else if (SameTextNoCase(key, "CueBanner"))
        m_cueBanner = ResourceText(call.value, m_metadata, m_resourceTexts != FALSE);
    else if (SameTextNoCase(key, "TabToSpace"))
        m_tabWidth = call.integer;
    else if (SameTextNoCase(key, "LeftMargin"))
        m_leftMargin = call.integer;
    else if (SameTextNoCase(key, "RightMargin"))
        m_rightMargin = call.integer;
    else
        return false;
    return true;
}
