// Shared parts of the standard controls and their registration.
#include "platform/window/ctlcommon.h"

#include "platform/kernel/codepage.h"

#include <algorithm>
#include <mutex>

namespace winsys {

// Registers the standard control classes and holds helpers for what controls have in common.
// RegisterStandardControls ties each class name to its window procedure, once per process;
// RegisterControlClass gives each such window room for one pointer, which ControlState reads back
// as the control's state. The other functions send a control's events to its parent, compare
// texts, choose the font and brush and draw the focus frame, and they keep no state between calls.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);

void RegisterControlClass(const char* name, WNDPROC proc, UINT style)
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

void NotifyParent(HWND control, int code)
{
    HWND parent = GetParent(control);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentOf(HWND control, int code)
{
    HWND parent = GetParent(control);
    // The header sits on this stack frame, which is enough because SendMessageA returns after the
    // parent has handled it; a parent must not keep the pointer.
    NMHDR nm{control, static_cast<UINT_PTR>(GetDlgCtrlID(control)), static_cast<UINT>(code)};
    return parent ? SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

int CompareNoCaseCp1251(const std::string& a, const std::string& b, size_t n)
{
    // Both lengths are cut to n first, so a shared prefix falls through to the length difference:
    // "ab" against "ABC" gives -1 in full and 0 with n = 2.
    const size_t la = std::min(a.size(), n), lb = std::min(b.size(), n);
    for (size_t i = 0; i < la && i < lb; ++i) {
        const int ca = Cp1251Upper(static_cast<unsigned char>(a[i]));
        const int cb = Cp1251Upper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return static_cast<int>(la) - static_cast<int>(lb);
}

int FontLineHeight(HWND h, HFONT font)
{
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, ControlFont(font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return std::max<int>(tm.tmHeight, 1);
}

HFONT ControlFont(HFONT set)
{
    return set ? set : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HBRUSH ControlColors(HWND control, HDC dc, UINT ctlColorMessage, int fallback)
{
    // Defaults go in before the parent is asked, so colours it sets in its handler win. A null
    // answer falls back to the system brush, which must not be deleted.
    SetBkColor(dc, GetSysColor(fallback));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    HWND parent = GetParent(control);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc),
                                                                  reinterpret_cast<LPARAM>(control)))
                          : nullptr;
    return brush ? brush : GetSysColorBrush(fallback);
}

}  // namespace winsys

void RegisterStandardControls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace winsys;
        RegisterControlClass("BUTTON", ButtonProc);
        RegisterControlClass("STATIC", StaticProc);
        RegisterControlClass("EDIT", EditProc);
        RegisterControlClass("LISTBOX", ListBoxProc);
        RegisterControlClass("COMBOBOX", ComboBoxProc);
        RegisterControlClass("SCROLLBAR", ScrollBarProc);
        RegisterControlClass("SysTreeView32", TreeViewProc);
        RegisterControlClass("SysListView32", ListViewProc);
    });
}

namespace winsys {

void DrawFocusFrame(HDC dc, const RECT& r)
{
    HBRUSH brush = GetSysColorBrush(COLOR_WINDOWTEXT);
    auto dot = [&](int x, int y) {
        RECT p{x, y, x + 1, y + 1};
        FillRect(dc, &p, brush);
    };
    // Every second pixel is set: a width of 5 from 0 gives x = 0, 2 and 4. Right and bottom are
    // exclusive, hence the -1.
    for (int x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
}

}  // namespace winsys
