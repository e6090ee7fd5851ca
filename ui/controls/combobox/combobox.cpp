// The combo box's texts, its list, opening and closing the list with the
// mouse hook that closes it on a click elsewhere, and the CB_* messages.
#include "ui/controls/combobox/combobox.h"

#include "core/text/textutil.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/wndclass.h"

#include <algorithm>
#include <cstring>

CG_IMPLEMENT_DYNCREATE(CCComboBox, CGControl)

namespace {

// One list is open at a time: its box, its list and their screen
// rectangles, for the mouse hook.
struct OpenDrop {
    // Set by OpenDropDown and removed by CloseDropDown or the box's destructor.
    HHOOK hook = nullptr;
    CCComboBox* box = nullptr;
    CCListBox* list = nullptr;
    RECT boxRect{};
    RECT listRect{};
};
// MouseHook receives no object pointer, so it finds the open box through this record. Whoever
// clears the record must unhook first, or the handle is lost.
OpenDrop g_open;

}  // namespace

CCComboBox::CCComboBox() : m_buttonWidth(GetSystemMetrics(SM_CXHSCROLL))
{
    m_flat = FALSE;
    m_borderStyle = 2;
    m_colors.SetColor(1, static_cast<CGColorValue>(GetSysColor(COLOR_WINDOW)));
    // During construction the virtual NewDropList resolves to this class's version, even for a
    // derived box. A derived class that wants its own kind of list has to replace m_list itself.
    CreateDropList();
}

CCComboBox::CCComboBox(CGWnd* parent, UINT id, DWORD style) : CCComboBox()
{
    CreateBox(parent, style, id);
}

CCComboBox::~CCComboBox()
{
    // Removes the hook if the box dies while its list is open, so that the callback isn't left
    // with pointers to a destroyed box and list.
    if (g_open.box == this) {
        if (g_open.hook)
            UnhookWindowsHookEx(g_open.hook);
        g_open = OpenDrop{};
    }
}

BOOL CCComboBox::CreateBox(CGWnd* parent, DWORD style, UINT id)
{
    if (style == 0)
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
    return Create(parent, style, id, nullptr, CG_WNDCLASS_BUTTON);
}

std::unique_ptr<CCListBox> CCComboBox::NewDropList()
{
    return std::make_unique<CCListBox>(this, 0, WS_POPUP | WS_VSCROLL, true);
}

void CCComboBox::CreateDropList()
{
    // An existing list is kept, so calling this again does not lose its rows.
    if (m_list)
        return;
    m_list = NewDropList();
    if (!m_list)
        return;
    m_list->m_dropDownMode = true;
    m_list->m_imageList = m_imageList ? m_imageList : GetSharedImageList();
    m_list->m_pictureStrip = m_pictureStrip;
    m_list->m_pictureWidth = m_pictureWidth;
    m_list->m_pictureHeight = m_pictureHeight;
}

// ---- refreshing --------------------------------------------------------------------------

void CCComboBox::UpdateTextFromList()
{
    // A read-only box keeps its value text, although its display text and picture still follow the
    // list.
    if (m_list && !m_readOnly)
        m_valueText = m_list->GetSelectionText();
}

void CCComboBox::UpdateSelectionText()
{
    m_displayText = m_list ? m_list->GetItemText(m_list->GetCurSel(), 0) : CString();
}

void CCComboBox::UpdatePicture()
{
    const int picture = m_list ? m_list->GetItemPicture(m_list->GetCurSel()) : -1;
    m_picture = picture >= 0 ? picture : m_defaultPicture;
    CGImageList* images = m_imageList ? m_imageList : GetSharedImageList();
    const int width = m_pictureWidth >= 0 ? m_pictureWidth : images->GetCellWidth(m_pictureStrip);
    // With a picture 16 pixels wide the offset is 19, and DrawTextPart starts the text at 19 + 5 =
    // 24. Without a picture or a strip the offset is 0.
    m_textOffset = m_picture >= 0 && m_pictureStrip >= 0 ? width + 3 : 0;
}

void CCComboBox::InvalidateTextPart()
{
    if (!m_hWnd)
        return;
    // Leaves out the border and the arrow button: with a client width of 120 and a button width of
    // 17 the right edge is 101, where DrawTextPart's fill also ends.
    RECT r{3, 3, m_clientSize.cx - m_buttonWidth - 2, m_clientSize.cy - 2};
    InvalidateRect(m_hWnd, &r, FALSE);
    SafeUpdateWindow();
}

void CCComboBox::Refresh()
{
    // The texts and the text offset have to be current before the last call, which repaints at
    // once.
    UpdateTextFromList();
    UpdateSelectionText();
    UpdatePicture();
    InvalidateTextPart();
}

int CCComboBox::GetCount() const
{
    return m_list ? m_list->GetCount() : 0;
}

int CCComboBox::GetCurSel() const
{
    return m_list ? m_list->GetCurSel() : -1;
}

CString CCComboBox::GetItemText(int index, int column) const
{
    if (!m_list)
        return CString();
    // Index -1 stands for the current row.
    return m_list->GetItemText(index == -1 ? m_list->GetCurSel() : index, column);
}

void CCComboBox::SetCurSel(int index)
{
    if (!m_list)
        return;
    // Below 0: no row chosen.
    if (index < 0)
        m_list->ClearCurSel();
    else
        m_list->SetCurSel(index, false);
    m_list->EnsureVisible();
    Refresh();
}

void CCComboBox::SetItemText(const char* text, int index, int column)
{
    if (!m_list)
        return;
    m_list->SetItemText(text, index, column);
    Refresh();
}

bool CCComboBox::SelectString(const char* text)
{
    // Without a list there is nothing to search, so the text is taken as the value as it is.
    if (!m_list) {
        m_valueText = text ? text : "";
        m_picture = -1;
        return true;
    }
    const bool found = m_list->SelectString(text);
    Refresh();
    return found;
}

void CCComboBox::ResetContent()
{
    if (m_list)
        m_list->ResetContent();
    Refresh();
}

int CCComboBox::FindStringExact(int start, const char* text) const
{
    const int count = GetCount();
    if (!text || count == 0)
        return -1;
    // A start outside the rows begins at row 0. The start row itself is the first one compared,
    // whereas the Windows combo box begins with the row after it; passing the last hit again
    // therefore finds the same row.
    if (start < 0 || start >= count)
        start = 0;
    for (int n = 0; n < count; ++n) {
        // Wraps around: with 5 rows and start 3 the order is 3, 4, 0, 1, 2.
        const int i = (start + n) % count;
        if (SameTextNoCase(m_list->GetItemText(i, 0), text))
            return i;
    }
    return -1;
}

// ---- opening and closing -------------------------------------------------------------------------

RECT CCComboBox::DropRect(const RECT& box, int listHeight) const
{
    RECT r{box.left, box.bottom + 1, m_dropWidth != -1 ? box.left + m_dropWidth : box.right, 0};
    const int maxWidth = GetSystemMetrics(SM_CXMAXIMIZED) - 2 * GetSystemMetrics(SM_CXFRAME);
    const int maxHeight = GetSystemMetrics(SM_CYMAXIMIZED) - 2 * GetSystemMetrics(SM_CYFRAME);
    // Shifts the list left without narrowing it: a right edge of 1290 against a limit of 1280
    // gives an excess of 11 and a new right edge of 1279.
    if (r.right >= maxWidth) {
        const int excess = r.right - maxWidth + 1;
        r.left -= excess;
        r.right -= excess;
    }
    // With a box bottom of 980, a list height of 100 and a limit of 1000, 1081 passes the limit,
    // so the list runs from 899 to 999 and covers the box.
    if (box.bottom + listHeight + 1 >= maxHeight)
        r.top = maxHeight - listHeight - 1;
    r.bottom = r.top + listHeight;
    return r;
}

bool CCComboBox::EnsureListWindow()
{
    if (!m_list || !m_hWnd)
        return false;
    // The window is made at the first need and then reused, as CloseDropDown only hides it.
    if (!m_list->m_hWnd && !m_list->CreateList(this, WS_POPUP | WS_VSCROLL, 0))
        return false;
    // OnCommand recognises the list's notices by this id together with the window handle.
    m_list->m_controlId = static_cast<int>(kListId);
    m_list->m_owner = this;
    return true;
}

void CCComboBox::OpenDropDown()
{
    if (!m_hWnd || !m_list)
        return;
    // Keys reach the list through the box, which forwards them, so the box needs the focus while
    // the list is open.
    if (!m_hasFocus)
        ::SetFocus(m_hWnd);
    if (!EnsureListWindow())
        return;
    CCListBox& list = *m_list;
    list.m_borderStyle = 3;
    list.m_flat = FALSE;
    list.m_dropDownMode = true;
    SetWindowLongA(list.m_hWnd, GWL_EXSTYLE, GetWindowLongA(list.m_hWnd, GWL_EXSTYLE) | WS_EX_TOPMOST);
    list.m_textFont.SetFaceName(m_textFont.GetFaceName().c_str());
    list.m_textFont.SetPointSize(m_textFont.m_points);
    if (m_listRowHeight > 0) {
        list.SetRowHeight(m_listRowHeight);
    } else {
        list.m_rowHeightFollowsFont = true;
        list.FollowFont();
    }

    RECT box{};
    ::GetWindowRect(m_hWnd, &box);
    // The height is asked for after the font and row height are set, and the position depends on
    // the height.
    const int height = list.FitHeight(m_dropHeight);
    const RECT r = DropRect(box, height);
    SetWindowPos(list.m_hWnd, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    list.PrepareDropDown();

    // The record is filled before the hook is installed, because the callback compares points with
    // these rectangles. They are in screen coordinates, like the points the hook receives.
    g_open.box = this;
    g_open.list = &list;
    g_open.boxRect = box;
    g_open.listRect = r;
    // A hook that is already running is kept; it serves whichever box the record names. Thread id
    // 0 is required for a low-level mouse hook.
    if (!g_open.hook)
        g_open.hook = SetWindowsHookExA(WH_MOUSE_LL, &MouseHook, nullptr, 0);

    // A copy, because a selection notice from the list can lead to Refresh, which rewrites
    // m_valueText during the search.
    const CString value = m_valueText;
    list.SelectString(value);
    // When the value matches no row, the list opens on its first row.
    if (list.GetCurSel() < 0 && list.GetCount() > 0)
        list.SetCurSel(0, false);
    list.PrepareDropDown();
    // Shown without activation, so the focus stays with the box.
    ShowWindow(list.m_hWnd, SW_SHOWNOACTIVATE);
    m_open = true;
    Invalidate(FALSE);
}

void CCComboBox::CloseDropDown()
{
    if (g_open.box == this) {
        if (g_open.hook)
            UnhookWindowsHookEx(g_open.hook);
        g_open = OpenDrop{};
    }
    if (m_hWnd)
        ::EnableWindow(m_hWnd, m_enabled);
    // Cleared before the focus moves and the list is hidden: notices 3 and 5 that these steps may
    // cause then find the box closed, and OnCommand does not cancel a second time.
    m_open = false;
    const HWND capture = GetCapture();
    // A capture held by some other window is left alone.
    if (capture && (capture == m_hWnd || (m_list && capture == m_list->m_hWnd)))
        ReleaseCapture();
    if (m_hWnd && GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    if (m_list && m_list->m_hWnd)
        ShowWindow(m_list->m_hWnd, SW_HIDE);
    Invalidate(FALSE);
}

LRESULT CALLBACK CCComboBox::MouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    // Events inside the list are passed on untouched, and the list handles them itself.
    if (code == HC_ACTION && info && !PtInRect(&g_open.listRect, info->pt)) {
        const UINT message = static_cast<UINT>(wParam);
        const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        if (press && IsLiveObject(g_open.box)) {
            CCComboBox* box = g_open.box;
            if (PtInRect(&g_open.boxRect, info->pt)) {
                // A press on the box itself closes the list without opening
                // it again.
                WPARAM keys = MK_LBUTTON | ((GetKeyState(VK_SHIFT) & 0x8000) ? MK_SHIFT : 0);
                // OnLButtonDown finds m_open set and closes the list before it looks at the
                // position.
                SendMessageA(box->m_hWnd, WM_LBUTTONDOWN, keys, MAKELPARAM(info->pt.x, info->pt.y));
                // A non-zero result swallows the real press. If it went on, it would reach a box
                // that is now closed and open the list again.
                return 1;
            }
            // The press still travels on afterwards, so the window under the pointer gets its
            // click as well.
            box->Cancel();
        } else if (message == WM_MOUSEWHEEL && IsLiveObject(g_open.list) && g_open.list->m_hWnd) {
            // The high word of mouseData is the wheel delta, which WM_MOUSEWHEEL also expects in
            // its high word. The event is passed on too, but the box's OnMouseWheel ignores it
            // while the list is open.
            WPARAM w = (info->mouseData & 0xFFFF0000u) | ((GetKeyState(VK_SHIFT) & 0x8000) ? MK_SHIFT : 0);
            SendMessageA(g_open.list->m_hWnd, WM_MOUSEWHEEL, w, MAKELPARAM(info->pt.x, info->pt.y));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- choices ------------------------------------------------------------------------------------------

void CCComboBox::Choose()
{
    if (!IsLiveObject(this) || m_readOnly || !m_list)
        return;
    const CString key = m_list->GetSelectionText();
    const CString first = m_list->GetItemText(m_list->GetCurSel(), 0);
    // Compares the list's row with the texts of the last Refresh, so choosing the same row again
    // sends no CBN_SELCHANGE.
    const bool changed = std::strcmp(key, m_valueText) != 0 || std::strcmp(first, m_displayText) != 0;
    // The owner may destroy the box in its handler, hence the check after sending. At this moment
    // GetCurSel gives the new row while GetText still gives the old value.
    if (changed && (SendCommandToOwner(CBN_SELCHANGE), !IsLiveObject(this)))
        return;
    Refresh();
    CloseDropDown();
    CGWnd::SetCheck(TRUE);
    // Sent last, when the texts are current and the list is closed; nothing touches the box after
    // it.
    SendCommandToOwner(CBN_SELENDOK);
}

void CCComboBox::Cancel()
{
    SendCommandToOwner(CBN_SELENDCANCEL);
    if (!IsLiveObject(this))
        return;
    // Nothing is copied from the list here. The next OpenDropDown looks up the value text again
    // and so moves the selection back to it.
    CloseDropDown();
    InvalidateTextPart();
}

void CCComboBox::AfterListMove(int before)
{
    // A key or wheel step that leaves the selection where it was causes no notice.
    if (m_list && m_list->GetCurSel() != before) {
        Refresh();
        SendCommandToOwner(CBN_SELENDOK);
    }
}

BOOL CCComboBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kListId && m_list && reinterpret_cast<HWND>(lParam) == m_list->m_hWnd) {
        switch (HIWORD(wParam)) {
        case 1:
        case 2: Choose(); return TRUE;
        case 3:
        case 5:
            if (m_open)
                Cancel();
            return TRUE;
        default: return TRUE;
        }
    }
    return CGControl::OnCommand(wParam, lParam);
}

BOOL CCComboBox::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && m_list && header->hwndFrom == m_list->m_hWnd) {
        if (static_cast<int>(header->code) == CGN_LISTSELCHANGE)
            Refresh();
        *result = 0;
        return TRUE;
    }
    return CGControl::OnNotify(wParam, lParam, result);
}

// ---- messages ---------------------------------------------------------------------------------------

LRESULT CCComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        // Changes only the painted text. The value text and the selection stay, and the next
        // Refresh overwrites it from the list.
        m_displayText = lParam ? reinterpret_cast<const char*>(lParam) : "";
        InvalidateTextPart();
        return 1;
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        // Keeps room for the terminator: "Hello" into a buffer of 4 copies 3 characters and gives
        // "Hel".
        const size_t n = std::min(std::strlen(m_displayText), static_cast<size_t>(wParam) - 1);
        std::memcpy(out, m_displayText.GetText(), n);
        out[n] = 0;
        return 1;
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(std::strlen(m_displayText));
    case CB_GETCURSEL: return m_list && m_list->GetCurSel() >= 0 ? m_list->GetCurSel() : CB_ERR;
    case CB_GETCOUNT: return GetCount();
    // A wParam of -1 becomes a negative index and clears the selection.
    case CB_SETCURSEL: SetCurSel(static_cast<int>(wParam)); return 1;
    case CB_FINDSTRINGEXACT: return FindStringExact(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case CB_SELECTSTRING: {
        // Requires the whole first column to match apart from case, where the Windows message
        // accepts a prefix. No match gives -1, which equals CB_ERR, and leaves the selection
        // alone.
        const int found = FindStringExact(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
        if (found >= 0)
            SetCurSel(found);
        return found;
    }
    case CB_GETDROPPEDSTATE: return m_open ? 1 : 0;
    case CB_SHOWDROPDOWN:
        if (wParam && !m_open)
            OpenDropDown();
        else if (!wParam && m_open)
            CloseDropDown();
        return 1;
    default: break;
    }
    return CGControl::WindowProc(message, wParam, lParam);
}
