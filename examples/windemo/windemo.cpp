// windemo: the window layer on X. A frame holds three overlapping coloured
// windows (a click raises one, dragging moves it; what it uncovers is
// painted again) and a text box: type in Russian and Latin (the X keyboard
// layout decides the letters), Ctrl+C, Ctrl+X and Ctrl+V share the
// clipboard with every other X program (try xclip -selection clipboard -o,
// or copy with xclip -i and paste here).
//
//   windemo                  on $DISPLAY, until closed (Esc closes too)
//   windemo --seconds N      closes itself after N seconds
//   windemo --png FILE       headless: paints once, with some text typed,
//                            and writes the window as a PNG file
#include "examples/example_main.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns a new font that the caller owns; the callers here keep theirs in statics, so each is
// made once and lives until the program ends. The heights passed are negative, which asks for a
// character height without the internal leading: -14 means 14 units of character, not a 14-unit
// line.
HFONT Font(int height, int weight = FW_NORMAL)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = RUSSIAN_CHARSET;
    std::strcpy(lf.lfFaceName, "Tahoma");
    return CreateFontIndirectA(&lf);
}

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// ---- the coloured windows --------------------------------------------------------------------------

struct Drag {
    // The pane being dragged, or null when no drag is on. The three panes share one procedure and
    // this one record, so each handler compares it with its own window first.
    HWND window = nullptr;
    // Where the button went down, in the pane's client coordinates.
    POINT grab{};
} g_drag;

// Serves all three panes. What tells them apart lives in the window itself: the title is its text
// and the colour its user data, so the procedure needs no table of panes.
LRESULT CALLBACK PaneProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    // WM_PAINT fills the whole client area, so a separate erase would only add flicker. Returning
    // 1 reports the background as done.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        Fill(dc, r, static_cast<COLORREF>(GetWindowLongA(h, GWL_USERDATA)));
        char title[64];
        GetWindowTextA(h, title, sizeof title);
        // Static, so repeated paints during a drag do not create a font each time. It must not be
        // deleted at the end of the paint.
        static HFONT bold = Font(-14, FW_BOLD);
        HGDIOBJ old = SelectObject(dc, bold);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        RECT text{r.left + 10, r.top + 8, r.right - 10, r.bottom - 8};
        DrawTextA(dc, title, -1, &text, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // Raised and moved with the mouse; the capture keeps the mouse.
        BringWindowToTop(h);
        g_drag = Drag{h, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}};
        SetCapture(h);
        return 0;
    case WM_MOUSEMOVE:
        if (g_drag.window == h) {
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            // The mouse position arrives relative to the pane, which is itself moving, while
            // SetWindowPos places a child in its parent's coordinates. The point is therefore
            // mapped to the parent before the grab offset is taken off.
            MapWindowPoints(h, GetParent(h), &p, 1);
            SetWindowPos(h, nullptr, p.x - g_drag.grab.x, p.y - g_drag.grab.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_LBUTTONUP:
        // The drag record is not cleared here: ReleaseCapture brings WM_CAPTURECHANGED, which does
        // it. A drag cut short because another window takes the capture ends by the same path.
        if (g_drag.window == h)
            ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED: g_drag = Drag{}; return 0;
    // Returning TRUE ends the cursor handling. Passing the message on would let the default put
    // back the arrow registered with the class.
    case WM_SETCURSOR: SetCursor(LoadCursorA(nullptr, IDC_SIZEALL)); return TRUE;
    }
    return DefWindowProcA(h, m, w, l);
}

// ---- the text box -------------------------------------------------------------------------------------

struct Edit {
    std::string text;  // code page 1251
    // A byte index from 0 to text.size() inclusive; it names the gap before that character. With
    // one byte to a character, stepping by one is stepping by a letter.
    size_t caret = 0;
    int scroll = 0;  // pixels the text is moved left, so that the caret stays in sight
};

// The Edit is allocated in WM_CREATE and deleted in WM_NCDESTROY, so this may be called only
// between the two. The window's user data is taken up by the pointer and must not be used for
// anything else.
Edit& EditOf(HWND h)
{
    return *reinterpret_cast<Edit*>(GetWindowLongA(h, GWL_USERDATA));
}

// Painting, measuring and the caret's height all use this one font. If they differed, the caret
// would stand away from the letters.
HFONT EditFont()
{
    static HFONT f = Font(-15);
    return f;
}

// The caret's x for a text position.
int CaretX(HWND h, const Edit& e)
{
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, EditFont());
    SIZE s{};
    GetTextExtentPoint32A(dc, e.text.c_str(), static_cast<int>(e.caret), &s);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    // The 4 is the left margin and must match the x that WM_PAINT gives to TextOutA. With 50
    // pixels of text before the caret and a scroll of 20, the result is 34.
    return 4 + s.cx - e.scroll;
}

// Moves the text sideways when the caret would leave the box, by a quarter
// of the box more, so that typing on does not move it at every character.
void PlaceCaret(HWND h)
{
    Edit& e = EditOf(h);
    RECT client{};
    GetClientRect(h, &client);
    // In a client area 400 wide, right is 396 and step 100. A caret at 400 adds 104 to the scroll
    // and lands at 296; one at -6 with a scroll of 200 brings the scroll to 90 and lands at 104.
    // The scroll never goes below 0, so the text does not come away from the left margin.
    const int x = CaretX(h, e), right = client.right - 4, step = client.right / 4;
    int scroll = e.scroll;
    if (x > right)
        scroll += x - right + step;
    else if (x < 4)
        scroll = std::max(0, scroll - (4 - x) - step);
    if (scroll != e.scroll) {
        e.scroll = scroll;
        InvalidateRect(h, nullptr, TRUE);
    }
    // The system caret belongs to the window with the focus, so it is moved only then. CaretX is
    // asked again because the scroll may just have changed.
    if (GetFocus() == h)
        SetCaretPos(CaretX(h, e), 4);
}

// Called after an edit or a caret key. The erase flag must be TRUE: WM_PAINT draws just the text
// on a transparent background, and old letters would otherwise remain under the new ones.
void Changed(HWND h)
{
    InvalidateRect(h, nullptr, TRUE);
    PlaceCaret(h);
}

void CopyText(HWND h, const std::string& text)
{
    if (!OpenClipboard(h))
        return;
    EmptyClipboard();
    // One byte more than the text, because CF_TEXT data ends at a zero byte. The clipboard
    // requires a movable block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (block) {
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here.
        // Only on failure does it remain ours to release.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

// Returns an empty string when the clipboard cannot be opened or holds no text, so that a paste
// then inserts nothing.
std::string PastedText(HWND h)
{
    std::string text;
    if (!OpenClipboard(h))
        return text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        // The block belongs to the clipboard, so its text is copied out before the clipboard is
        // closed.
        text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    // One line: line breaks become blanks.
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is dropped and its LF becomes the blank, so "a\r\nb" gives "a b"
        // with one blank, not two. A lone CR or LF also gives one.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        line += (text[i] == '\r' || text[i] == '\n' || text[i] == '\t') ? ' ' : text[i];
    }
    return line;
}

LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_CREATE: SetWindowLongA(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new Edit)); return 0;
    // This is the last message a window gets, so handlers run earlier in the destruction still
    // find their Edit. The message then goes on to the default procedure.
    case WM_NCDESTROY: delete &EditOf(h); break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HGDIOBJ old = SelectObject(dc, EditFont());
        SetBkMode(dc, TRANSPARENT);
        const Edit& e = EditOf(h);
        TextOutA(dc, 4 - e.scroll, 4, e.text.c_str(), static_cast<int>(e.text.size()));
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETFOCUS: {
        TEXTMETRICA tm{};
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, EditFont());
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(h, dc);
        // The caret is created on gaining the focus and destroyed on losing it, since there is one
        // to share between windows. A new caret is hidden, so it is put in place first and shown
        // last.
        CreateCaret(h, nullptr, 2, tm.tmHeight);
        PlaceCaret(h);
        ShowCaret(h);
        return 0;
    }
    case WM_KILLFOCUS: DestroyCaret(); return 0;
    case WM_LBUTTONDOWN: {
        // Taking the focus first runs WM_SETFOCUS, so the caret exists by the time PlaceCaret
        // moves it below.
        SetFocus(h);
        // The caret goes to the character boundary nearest the click.
        Edit& e = EditOf(h);
        int x = GET_X_LPARAM(l), nearest = 1 << 30;
        size_t best = 0;
        for (size_t i = 0; i <= e.text.size(); ++i) {
            // CaretX measures up to e.caret, so the field serves as the probe and is set to the
            // best position afterwards. The loop includes text.size(), the place after the last
            // letter; on a tie the earlier position stays.
            e.caret = i;
            int distance = std::abs(CaretX(h, e) - x);
            if (distance < nearest) {
                nearest = distance;
                best = i;
            }
        }
        e.caret = best;
        PlaceCaret(h);
        return 0;
    }
    case WM_KEYDOWN: {
        Edit& e = EditOf(h);
        switch (w) {
        case VK_LEFT: e.caret = e.caret ? e.caret - 1 : 0; break;
        case VK_RIGHT: e.caret = std::min(e.text.size(), e.caret + 1); break;
        case VK_HOME: e.caret = 0; break;
        case VK_END: e.caret = e.text.size(); break;
        case VK_DELETE:
            if (e.caret < e.text.size())
                e.text.erase(e.caret, 1);
            break;
        case VK_ESCAPE: PostMessageA(GetParent(h), WM_CLOSE, 0, 0); return 0;
        // Letters and Backspace arrive as WM_CHAR, so their key-down messages change nothing and
        // cause no repaint.
        default: return 0;
        }
        Changed(h);
        return 0;
    }
    case WM_CHAR: {
        Edit& e = EditOf(h);
        // Unsigned, so that Cyrillic letters, which lie above 0x7F in code page 1251, pass the >=
        // 0x20 test below instead of comparing as negative.
        auto c = static_cast<unsigned char>(w);
        if (c == 0x03 || c == 0x18) {  // Ctrl+C, Ctrl+X
            // There is no selection: copy and cut take the whole text, and cut then empties the
            // box.
            CopyText(h, e.text);
            if (c == 0x18) {
                e.text.clear();
                e.caret = 0;
            }
        } else if (c == 0x16) {  // Ctrl+V
            std::string pasted = PastedText(h);
            e.text.insert(e.caret, pasted);
            e.caret += pasted.size();
        } else if (c == '\b') {
            if (e.caret) {
                e.text.erase(e.caret - 1, 1);
                --e.caret;
            }
        } else if (c >= 0x20) {
            e.text.insert(e.caret, 1, static_cast<char>(c));
            ++e.caret;
        } else {
            // Other control characters, such as the one Esc produces, are dropped without a
            // repaint.
            return 0;
        }
        Changed(h);
        return 0;
    }
    case WM_SETCURSOR: SetCursor(LoadCursorA(nullptr, IDC_IBEAM)); return TRUE;
    }
    return DefWindowProcA(h, m, w, l);
}

// ---- the frame --------------------------------------------------------------------------------------

HWND g_edit = nullptr;

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        Fill(dc, r, RGB(236, 233, 216));
        static HFONT heading = Font(-20, FW_BOLD), text = Font(-13);
        HGDIOBJ old = SelectObject(dc, heading);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(20, 40, 90));
        // The count is in bytes and matches the 25 characters of the literal at one byte each;
        // change it together with the text.
        TextOutA(dc, 16, 10, "Окна, ввод и буфер обмена", 25);
        SelectObject(dc, text);
        SetTextColor(dc, RGB(60, 60, 60));
        RECT help{16, 40, r.right - 16, 100};
        DrawTextA(dc,
                  "Цветные окна перекрываются: щелчок поднимает окно, перетаскивание двигает его. "
                  "В поле ниже печатайте по-русски и по-латински; Ctrl+C, Ctrl+X и Ctrl+V работают "
                  "с буфером обмена других программ X. Esc закрывает программу.",
                  -1, &help, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        // Compares the whole layout handle, so a layout with any other value is shown as English.
        bool russian = reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) == 0x04190419;
        std::string layout = std::string("Раскладка: ") + (russian ? "русская" : "английская");
        TextOutA(dc, 16, r.bottom - 24, layout.c_str(), static_cast<int>(layout.size()));
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    // The layout name is drawn in WM_PAINT, so a switch of layout has to trigger a repaint.
    case WM_INPUTLANGCHANGE: InvalidateRect(h, nullptr, FALSE); break;
    case WM_ACTIVATE:
        // Hands the keyboard to the text box whenever the frame becomes active. Returning here
        // matters, as the default handling would give the focus to the frame. g_edit is still null
        // while the frame is being created.
        if (LOWORD(w) != WA_INACTIVE && g_edit) {
            SetFocus(g_edit);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (w == VK_ESCAPE)
            PostMessageA(h, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

bool Register()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "WinDemoFrame";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (!RegisterClassA(&wc))
        return false;
    wc.lpfnWndProc = PaneProc;
    wc.lpszClassName = "WinDemoPane";
    if (!RegisterClassA(&wc))
        return false;
    wc.lpfnWndProc = EditProc;
    wc.lpszClassName = "WinDemoEdit";
    // Just this class gets a background brush: EditProc leaves erasing to the default procedure,
    // while the other two paint their whole area. The + 1 is the convention for a system colour in
    // place of a brush handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    return RegisterClassA(&wc) != 0;
}

HWND Open()
{
    HWND frame = CreateWindowExA(0, "WinDemoFrame", "windemo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 80, 60, 660, 470,
                                 nullptr, nullptr, nullptr, nullptr);
    if (!frame)
        return nullptr;
    struct Pane {
        const char* title;
        RECT r;
        COLORREF colour;
    };
    const Pane panes[] = {
        {"Первое окно", {20, 105, 240, 255}, RGB(176, 64, 48)},
        {"Второе окно", {160, 160, 400, 310}, RGB(48, 128, 64)},
        {"Третье окно", {330, 115, 620, 265}, RGB(60, 80, 170)},
    };
    for (int i = 0; i < 3; ++i) {
        const Pane& p = panes[i];
        // WS_CLIPSIBLINGS keeps a lower pane from painting over one that overlaps it. The
        // rectangles hold edges, not sizes: the first, {20, 105, 240, 255}, becomes 220 by 150.
        HWND h = CreateWindowExA(0, "WinDemoPane", p.title, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER,
                                 p.r.left, p.r.top, p.r.right - p.r.left, p.r.bottom - p.r.top, frame,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(i + 1)), nullptr, nullptr);
        // The colour is set after creation but before the first paint, as the frame is still
        // hidden at this point.
        SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(p.colour));
    }
    g_edit = CreateWindowExA(WS_EX_CLIENTEDGE, "WinDemoEdit", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20, 335, 600,
                             30, frame, reinterpret_cast<HMENU>(static_cast<intptr_t>(10)), nullptr, nullptr);
    return frame;
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    const char* png = options.png;
    if (!OpenExampleDisplay("windemo", options, true))
        return 1;
    if (!Register()) {
        std::fprintf(stderr, "windemo: the window classes were not registered\n");
        return 1;
    }
    HWND frame = Open();
    if (!frame) {
        std::fprintf(stderr, "windemo: the window was not created\n");
        return 1;
    }
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    if (png) {
        // The sample text goes through the same WM_CHAR path as real typing. The cast keeps
        // Cyrillic bytes from being sign-extended in the WPARAM.
        for (char c : std::string("Привет, мир! Hello, world!"))
            SendMessageA(g_edit, WM_CHAR, static_cast<unsigned char>(c), 0);
        MSG m;
        // Typing has only marked the box for repainting. Dispatching what is pending lets that
        // paint happen before the picture is written.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        BOOL written = WriteWindowToPng(frame, png);
        DestroyWindow(frame);
        return written ? 0 : 1;
    }
    RunExampleLoop(options);
    // The window is already gone if the user closed it, but may still exist if the loop ended
    // otherwise. It has to be destroyed before the display is closed.
    if (IsWindow(frame))
        DestroyWindow(frame);
    CloseX11Display();
    return 0;
}
