// What the standard controls share: their state object behind the window's
// first extra bytes, notifications to the parent, the font and colours a
// control paints with.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winuser.h"

#include <cstring>
#include <string>

namespace winsys {

// The state object of a control (made at WM_NCCREATE, deleted after
// WM_NCDESTROY).
template <class T>
T* ControlState(HWND h)
{
    return reinterpret_cast<T*>(GetWindowLongA(h, 0));
}
template <class T>
T* AttachControlState(HWND h)
{
    T* state = new T;
    SetWindowLongA(h, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}
template <class T>
void DeleteControlState(HWND h)
{
    delete ControlState<T>(h);
    SetWindowLongA(h, 0, 0);
}

// The state's life: made at WM_NCCREATE, deleted after WM_NCDESTROY. True
// (with the answer in *result) when the message was one of those, or came
// before the state exists.
template <class T>
bool HandleStateLife(HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* result)
{
    if (m == WM_NCCREATE) {
        AttachControlState<T>(h);
        *result = DefWindowProcA(h, m, w, l);
        return true;
    }
    if (m == WM_NCDESTROY) {
        DeleteControlState<T>(h);
        *result = DefWindowProcA(h, m, w, l);
        return true;
    }
    if (!ControlState<T>(h)) {
        *result = DefWindowProcA(h, m, w, l);
        return true;
    }
    return false;
}

// BeginPaint and EndPaint around a control's painting; dc is null when
// there is nothing to paint on.
struct ControlPaint {
    explicit ControlPaint(HWND hWnd) : h(hWnd)
    {
        dc = BeginPaint(h, &ps);
        GetClientRect(h, &client);
    }
    ~ControlPaint() { EndPaint(h, &ps); }
    ControlPaint(const ControlPaint&) = delete;
    ControlPaint& operator=(const ControlPaint&) = delete;
    HWND h;
    PAINTSTRUCT ps{};
    HDC dc = nullptr;
    RECT client{};
};

// The height of a line of the font (its tmHeight), at least 1.
int FontLineHeight(HWND h, HFONT font);

// Registers a standard class (process-wide, double clicks, one pointer of
// extra bytes).
void RegisterControlClass(const char* name, WNDPROC proc, UINT style = CS_DBLCLKS | CS_GLOBALCLASS);

inline DWORD StyleOf(HWND h)
{
    return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
}

// WM_COMMAND with the control's id and `code` to its parent.
void NotifyParent(HWND control, int code);
// WM_NOTIFY with a bare header of `code` to the parent; its answer.
LRESULT NotifyParentOf(HWND control, int code);

// Texts compared without case (code page 1251 upper-case images), the first
// n characters at most.
int CompareNoCaseCp1251(const std::string& a, const std::string& b, size_t n = std::string::npos);

// The font from WM_SETFONT, else the default GUI font.
HFONT ControlFont(HFONT set);

// The WM_CTLCOLOR* answer of the parent for the DC (its colours set), else
// the brush of `fallback` with the window text colour.
HBRUSH ControlColors(HWND control, HDC dc, UINT ctlColorMessage, int fallback);

// Copies a text into a caller's buffer of `size` characters, the last for
// the terminating zero; answers the characters copied.
inline int CopyBounded(const std::string& text, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}
// Copies a whole text and its terminating zero into a caller's buffer sized
// from the item's length message (LB_GETTEXT, CB_GETLBTEXT); answers the
// characters copied.
inline int CopyWhole(const std::string& text, char* buffer)
{
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}
// The size a caller put in the first WORD of its buffer (EM_GETLINE's way).
inline size_t BufferSizeWord(const void* buffer)
{
    WORD size = 0;
    std::memcpy(&size, buffer, sizeof size);
    return size;
}

// The window procedures of the classes (the combo box makes its own list).
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace winsys

namespace winsys {
// The dotted frame of the control that has the focus.
void DrawFocusFrame(HDC dc, const RECT& r);
}  // namespace winsys
