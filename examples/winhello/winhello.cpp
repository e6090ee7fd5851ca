// winhello: the window layer at work. A frame paints a heading and a line
// of text; three child windows show a clock driven by a timer, a counter of
// mouse clicks (each click changes its colour) and the text typed into it.
//
//   winhello                  on $DISPLAY when it is set, until closed
//   winhello --seconds N      closes itself after N seconds
//   winhello --png FILE       headless: paints once and writes the window
#include "examples/example_main.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each call creates a font that the caller must delete, after selecting it out of the device
// context.
HFONT MakeFont(int height, int weight)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = RUSSIAN_CHARSET;
    std::strcpy(lf.lfFaceName, "Tahoma");
    return CreateFontIndirectA(&lf);
}

void FillColour(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A child window with a coloured face, a caption and a line of text.
class Pane : public CGWnd {
public:
    // Keeps the caption pointer without copying the text, so it must outlive the pane; the callers
    // pass string literals.
    Pane(const char* caption, COLORREF colour) : caption_(caption), colour_(colour) {}
    // Stores the line and marks the pane for repainting; the drawing follows when WM_PAINT is
    // handled. No erase is asked for, because OnPaint covers the whole client area.
    void SetLine(const std::string& line)
    {
        line_ = line;
        InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
    }
    const std::string& Line() const { return line_; }

protected:
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(GetSafeHwnd(), &ps);
        RECT r;
        ::GetClientRect(GetSafeHwnd(), &r);
        FillColour(dc, r, colour_);
        HBRUSH frame = CreateSolidBrush(RGB(40, 40, 40));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
        // Both fonts last for this one paint. The old font is selected back before they are
        // deleted, since a font still selected into a device context must not be deleted.
        HFONT caption = MakeFont(-12, FW_BOLD), text = MakeFont(-15, FW_NORMAL);
        HGDIOBJ old = SelectObject(dc, caption);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        RECT top{r.left + 8, r.top + 6, r.right - 8, r.top + 24};
        DrawTextA(dc, caption_, -1, &top, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, text);
        RECT body{r.left + 8, r.top + 28, r.right - 8, r.bottom - 6};
        // Vertical centring works only together with DT_SINGLELINE. DT_NOPREFIX matters for typed
        // text, where an & would otherwise vanish and underline the next letter.
        DrawTextA(dc, line_.c_str(), -1, &body, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(caption);
        DeleteObject(text);
        EndPaint(GetSafeHwnd(), &ps);
    }
    // Reports the background as erased, since OnPaint fills it; this avoids a flash at each change
    // of line.
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }

    const char* caption_;
    COLORREF colour_;
    std::string line_;
};

// A pane that counts presses. It changes the inherited colour and line, and leaves the drawing to
// Pane.
class ClickPane : public Pane {
public:
    // The hint is assigned directly instead of through SetLine, as there is no window to repaint
    // yet.
    ClickPane() : Pane("Мышь", RGB(176, 64, 48)) { line_ = "Нажмите здесь"; }

protected:
    void OnLButtonDown(UINT flags, int x, int y) override
    {
        static const COLORREF kColours[] = {RGB(176, 64, 48), RGB(48, 128, 64), RGB(120, 72, 160), RGB(200, 140, 30)};
        ++clicks_;
        // The count is raised first, so the first click takes entry 1 and the fourth returns to
        // entry 0, the starting colour. The SetLine below repaints for the new colour too.
        colour_ = kColours[clicks_ % 4];
        char text[64];
        std::snprintf(text, sizeof text, "Нажатий: %d (%d, %d)", clicks_, x, y);
        SetLine(text);
        Pane::OnLButtonDown(flags, x, y);
    }
    // The second press of a quick pair comes as a double click: it is a
    // press all the same.
    void OnLButtonDblClk(UINT flags, int x, int y) override { OnLButtonDown(flags, x, y); }

private:
    int clicks_ = 0;
};

// A pane that collects characters in the inherited line. Until the first one arrives, that line
// holds a hint instead of typed text.
class TypingPane : public Pane {
public:
    TypingPane() : Pane("Клавиатура", RGB(40, 80, 150)) { line_ = "Щёлкните и печатайте"; }

protected:
    void OnChar(WPARAM wParam, LPARAM) override
    {
        // The first character message removes the hint, even if it is a Backspace or another
        // control character. Backspace then finds an empty line, hence the check before pop_back.
        if (!typing_)
            line_.clear();
        typing_ = true;
        auto c = static_cast<char>(wParam);
        if (c == '\b') {
            if (!line_.empty())
                line_.pop_back();
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            line_ += c;
        }
        // Passes the line to itself, which leaves the string unchanged; the call is made for the
        // repaint.
        SetLine(line_);
    }

private:
    bool typing_ = false;
};

// The top window. It owns the three panes as members, feeds the clock pane from its timer and ends
// the message loop when destroyed.
class HelloFrame : public CGWnd {
public:
    Pane clock{"Таймер", RGB(60, 110, 110)};
    ClickPane clicks;
    TypingPane typing;

    BOOL Open()
    {
        // The frame must exist before the panes, which are created as its children.
        // WS_CLIPCHILDREN keeps its own painting from covering them.
        if (!CreateEx(0, "Привет из winhello", WS_POPUP | WS_CLIPCHILDREN, 120, 100, 560, 360, nullptr, 0))
            return FALSE;
        clock.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 20, 90, 250, 110, this, 1);
        clicks.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 290, 90, 250, 110, this, 2);
        typing.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 20, 220, 520, 110, this, 3);
        clock.SetLine("0,0 с");
        // Fires every 100 ms, so one tick is a tenth of a second, which OnTimer relies on.
        SetTimer(GetSafeHwnd(), 1, 100, nullptr);
        return TRUE;
    }

protected:
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(GetSafeHwnd(), &ps);
        RECT r;
        ::GetClientRect(GetSafeHwnd(), &r);
        FillColour(dc, r, RGB(236, 233, 216));
        HFONT heading = MakeFont(-24, FW_BOLD), text = MakeFont(-13, FW_NORMAL);
        HGDIOBJ old = SelectObject(dc, heading);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(20, 40, 90));
        // The length is in bytes, 12 for the 12 characters of the literal; the longer line below
        // is measured instead.
        TextOutA(dc, 20, 16, "Привет, мир!", 12);
        SelectObject(dc, text);
        SetTextColor(dc, RGB(60, 60, 60));
        const char* line = "Окно, три дочерних окна и таймер; Esc закрывает программу.";
        TextOutA(dc, 22, 56, line, static_cast<int>(std::strlen(line)));
        SelectObject(dc, old);
        DeleteObject(heading);
        DeleteObject(text);
        EndPaint(GetSafeHwnd(), &ps);
    }
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnTimer(WPARAM id, LPARAM) override
    {
        if (id != 1)
            return;
        // Counts messages, not elapsed time. Timer messages that are delayed or merged make the
        // clock run behind.
        ++ticks_;
        char text[32];
        // Whole seconds and tenths from the tick count: 37 ticks show as "3,7".
        std::snprintf(text, sizeof text, "%d,%d с", ticks_ / 10, ticks_ % 10);
        clock.SetLine(text);
    }
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override
    {
        if (wParam == VK_ESCAPE) {
            // Posted, not sent, so this handler returns before the window is closed.
            PostMessageA(GetSafeHwnd(), WM_CLOSE, 0, 0);
            return 0;
        }
        return CGWnd::OnKeyDown(wParam, lParam);
    }
    void OnDestroy() override
    {
        // The timer is stopped while the window handle is still valid, and the base class gets its
        // turn last. PostQuitMessage is what ends the message loop.
        KillTimer(GetSafeHwnd(), 1);
        PostQuitMessage(0);
        CGWnd::OnDestroy();
    }

private:
    int ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    const char* png = options.png;
    if (!OpenExampleDisplay("winhello", options, false))
        return 1;
    // The framework is set up before the first window object is created.
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    HelloFrame frame;
    if (!frame.Open()) {
        std::fprintf(stderr, "winhello: the window was not created\n");
        return 1;
    }
    ShowWindow(frame.GetSafeHwnd(), SW_SHOW);
    UpdateWindow(frame.GetSafeHwnd());
    // The headless run writes its picture and leaves without entering the message loop. The exit
    // code tells whether the file was written.
    if (png) {
        BOOL written = WriteWindowToPng(frame.GetSafeHwnd(), png);
        frame.DestroyWindow();
        return written ? 0 : 1;
    }
    RunExampleLoop(options);
    // Closing by the user has already destroyed the window; if the loop ended with it still open,
    // it is destroyed here, before the display goes.
    if (IsWindow(frame.GetSafeHwnd()))
        frame.DestroyWindow();
    CloseX11Display();
    return 0;
}
