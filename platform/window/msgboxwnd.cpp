/*
 * Builds a message box as an in-memory dialog template and runs it modally. ShowMessageBoxWindow
 * picks the buttons, breaks the text into lines, sizes both in dialog units and adds one text item
 * and one item per button. Its BoxState lives on the stack and reaches BoxProc through the
 * dialog's creation parameter; that holds because the modal call returns only once the dialog is
 * over. BoxProc widens the box when it opens and turns button commands into the result.
 * UseWindowMessageBoxes installs WindowBoxHandler, which finds an owner where none was given and
 * then takes the same path.
 */
#include "platform/window/msgboxwnd.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/window/dialog.h"
#include "platform/window/ncpaint.h"
#include "platform/window/stdctrls.h"

namespace {

// Button sizes and gap are in dialog units; the wrap column counts bytes of text.
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kGap = 6;
constexpr size_t kWrapColumn = 80;

// The text points at a static word of MessageBoxButtonWord, so copies of a BoxButton own nothing.
struct BoxButton {
    int id;
    const char* text;
};

// The order of the ids is the order on screen from left to right. An unknown type gets OK alone,
// so the list is never empty; the width sum and the choice of the default button rely on that.
std::vector<BoxButton> ButtonsOf(UINT type)
{
    auto box = [](std::initializer_list<int> ids) {
        std::vector<BoxButton> buttons;
        for (int id : ids)
            buttons.push_back({id, MessageBoxButtonWord(id)});
        return buttons;
    };
    switch (type & 0x0Fu) {
    case MB_OKCANCEL: return box({IDOK, IDCANCEL});
    case MB_ABORTRETRYIGNORE: return box({IDABORT, IDRETRY, IDIGNORE});
    case MB_YESNOCANCEL: return box({IDYES, IDNO, IDCANCEL});
    case MB_YESNO: return box({IDYES, IDNO});
    case MB_RETRYCANCEL: return box({IDRETRY, IDCANCEL});
    default: return box({IDOK});
    }
}

// The text's lines, long ones broken at the wrap column.
std::vector<std::string> LinesOf(const char* text)
{
    // Starting with one empty line gives an empty text a height of one line.
    std::vector<std::string> lines(1);
    for (const char* p = text; *p; ++p) {
        // Dropping CR makes CR LF a single break; a CR on its own breaks nothing.
        if (*p == '\r')
            continue;
        // A full line is broken only when another character arrives: 80 characters stay on one
        // line and the 81st opens the next. A line feed right after the 80th therefore makes one
        // break, not two.
        if (*p == '\n' || lines.back().size() >= kWrapColumn) {
            lines.emplace_back();
            if (*p == '\n')
                continue;
        }
        lines.back() += *p;
    }
    return lines;
}

struct BoxState {
    std::vector<BoxButton> buttons;
};

// Widens the box until its caption fits between its left edge and the
// close box; the text and the buttons keep their places relative to the
// middle.
void WidenForCaption(HWND dialog)
{
    char caption[512] = {};
    const int n = GetWindowTextA(dialog, caption, sizeof caption);
    if (n <= 0)
        return;
    HDC dc = CreateScreenDC();
    HGDIOBJ old = SelectObject(dc, winsys::WindowCaptionFont(false));
    SIZE text{0, 0};
    GetTextExtentPoint32A(dc, caption, n, &text);
    SelectObject(dc, old);
    DeleteDC(dc);
    RECT window{}, client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // A client rectangle starts at 0, so its right side is its width and the difference is the
    // left and right frame together.
    const int frame = (window.right - window.left) - client.right;
    // With a caption of 300 pixels, a close box of 18 and a frame of 6, 340 are needed. A box 280
    // wide then grows by 60: it moves 30 to the left, the text item widens by 60 and the buttons
    // shift 30 to the right.
    const int needed = static_cast<int>(text.cx) + GetSystemMetrics(SM_CXSIZE) + frame + 16;
    const int delta = needed - (window.right - window.left);
    if (delta <= 0)
        return;
    SetWindowPos(dialog, nullptr, window.left - delta / 2, window.top, needed, window.bottom - window.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
        // parent's client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        char kind[16] = {};
        GetClassNameA(child, kind, sizeof kind);
        if (std::string(kind) == "STATIC")
            SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left + delta, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        else
            SetWindowPos(child, nullptr, r.left + delta / 2, r.top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    }
}

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        WidenForCaption(dialog);
        // TRUE leaves the focus to the dialog manager, which gives it to the first tab stop: the
        // default button.
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const auto* state = reinterpret_cast<const BoxState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    const int id = LOWORD(wParam);
    // A command that comes before WM_INITDIALOG has stored the state finds null here.
    if (!state)
        return FALSE;
    for (const BoxButton& b : state->buttons)
        if (b.id == id) {
            EndDialog(dialog, id);
            return TRUE;
        }
    // Esc or the close box on a box without Cancel: OK alone ends it.
    if (id == IDCANCEL && state->buttons.size() == 1) {
        EndDialog(dialog, state->buttons.front().id);
        return TRUE;
    }
    // Other commands count as handled but end nothing, so Esc leaves a Yes and No box open.
    return TRUE;
}

int WindowBoxHandler(HWND owner, const char* text, const char* caption, UINT type)
{
    // A box asked without an owner belongs to the window the thread's user
    // works in: it stays above that window, which waits for the answer.
    if (!owner && !(type & MB_SYSTEMMODAL)) {
        // A hidden or disabled active window is passed over, and the box then has no owner.
        HWND active = GetActiveWindow();
        if (active && IsWindowVisible(active) && IsWindowEnabled(active))
            owner = active;
    }
    return ShowMessageBoxWindow(owner, text, caption, type);
}

}  // namespace

const char* MessageBoxButtonWord(int id)
{
    // Indexed by the result code less IDOK, so the words must stay in the order of the codes.
    static const char* const kWords[] = {"OK", "Отмена", "Прервать", "Повтор", "Пропустить", "Да", "Нет"};
    return id >= IDOK && id <= IDNO ? kWords[id - IDOK] : "";
}

int ShowMessageBoxWindow(HWND owner, const char* text, const char* caption, UINT type)
{
    BoxState state;
    state.buttons = ButtonsOf(type);
    const std::vector<std::string> lines = LinesOf(text ? text : "");
    size_t widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, line.size());
    const short count = static_cast<short>(state.buttons.size());
    // Three buttons take 3 * 50 + 2 * 6 = 162 units.
    const short buttonsWide = static_cast<short>(count * kButtonWidth + (count - 1) * kGap);
    // About four dialog units a character of the dialog's font.
    const short textWide = static_cast<short>(std::min<size_t>(widest, kWrapColumn) * 4 + 4);
    // The wider of text and buttons plus a margin of 10 on each side: "Hello" needs 24, a lone OK
    // button 50, so the box is 70 wide.
    const short width = static_cast<short>(std::max<short>(buttonsWide, textWide) + 2 * 10);
    // Nine units a line: two lines give 20, and the box is 10 + 20 + 10 + 14 + 8 = 62 high.
    const short textHigh = static_cast<short>(lines.size() * 9 + 2);
    const short height = static_cast<short>(10 + textHigh + 10 + kButtonHeight + 8);
    // A system-modal box stays above every other window, the program's
    // progress windows included.
    const DWORD exStyle = (type & MB_SYSTEMMODAL) ? WS_EX_TOPMOST : 0;
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_CENTER, exStyle, 0, 0,
                            width, height, caption ? caption : "");
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i ? "\n" : "") + lines[i];
    t.AddItem(SS_LEFT | SS_NOPREFIX, 10, 10, static_cast<short>(width - 20), textHigh, 0xFFFF, "STATIC",
              joined.c_str());
    // The third button is tested first and wins if both bits are set; a default beyond the last
    // button falls back to the first one below.
    const size_t defaultButton = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    short x = static_cast<short>((width - buttonsWide) / 2);
    const short y = static_cast<short>(10 + textHigh + 10);
    // The default button first in the tab order, so that it has the focus.
    std::vector<size_t> order{defaultButton < state.buttons.size() ? defaultButton : 0};
    for (size_t i = 0; i < state.buttons.size(); ++i)
        if (i != order.front())
            order.push_back(i);
    // Places follow the screen order, though items are added in tab order: with No as default, No
    // is added first but Yes still stands on the left.
    std::vector<short> xs;
    for (size_t i = 0; i < state.buttons.size(); ++i, x = static_cast<short>(x + kButtonWidth + kGap))
        xs.push_back(x);
    for (size_t i : order)
        t.AddItem(WS_TABSTOP | (i == order.front() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), xs[i], y, kButtonWidth,
                  kButtonHeight, static_cast<WORD>(state.buttons[i].id), "BUTTON", state.buttons[i].text);
    // A dialog that cannot be created returns 0 or -1, which becomes IDCANCEL.
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, t.Get(), owner, BoxProc, reinterpret_cast<LPARAM>(&state));
    return result > 0 ? static_cast<int>(result) : IDCANCEL;
}

void UseWindowMessageBoxes()
{
    SetMessageBoxHandler(WindowBoxHandler);
}
