// A recording window class for the window-manager tests: every message a
// window receives is logged, and a test may answer any message itself.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One call of the window procedure. A pointer in lParam is kept only as a number and may be stale
// by the time a test reads it.
struct LoggedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Log and answer are static because a window procedure is a plain function with no test object to
// reach. SetUp resets both, so tests do not see each other's messages.
class WindowTest : public ::testing::Test {
public:
    static inline std::vector<LoggedMessage> log;
    // Answers a message instead of DefWindowProcA when it returns a value.
    static inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;

    // Logging comes before answering, so messages sent from inside a handler follow the one that
    // caused them: WM_PAINT, then the WM_ERASEBKGND from BeginPaint.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        log.push_back({h, m, w, l});
        // An empty function must not be called. A returned 0 still counts as an answer, since only
        // nullopt falls through to the default.
        if (answer)
            if (auto r = answer(h, m, w, l))
                return *r;
        return DefWindowProcA(h, m, w, l);
    }

    static constexpr const char* kClass = "TestRecorder";
    static constexpr const char* kDblClass = "TestRecorderDbl";

protected:
    void SetUp() override
    {
        // The classes outlive a single test, and registering the same name twice would fail.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = kClass;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            wc.cbWndExtra = 16;
            ASSERT_NE(RegisterClassA(&wc), 0);
            wc.style = CS_DBLCLKS;
            wc.lpszClassName = kDblClass;
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        UseVirtualClock(true);
        ResetInputState();
        log.clear();
        answer = nullptr;
    }

    void TearDown() override
    {
        // Dropped before the windows go: the test body has ended, and a lambda that captured its
        // locals by reference would now touch dead variables.
        answer = nullptr;
        // A test may have destroyed a window already, and destroying a parent takes its children
        // along, hence the IsWindow check.
        for (HWND h : created)
            if (IsWindow(h))
                DestroyWindow(h);
        MSG m;
        // Leftover messages are removed without dispatch so that the next test starts with an
        // empty queue.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            ;
        UseVirtualClock(false);
        log.clear();
    }

    HWND Top(DWORD style = WS_OVERLAPPEDWINDOW, RECT r = {100, 100, 500, 400}, const char* cls = kClass)
    {
        HWND h = CreateWindowExA(0, cls, "top", style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                 nullptr, nullptr, nullptr);
        created.push_back(h);
        return h;
    }

    HWND Child(HWND parent, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE, const char* cls = kClass)
    {
        // For a child window the menu parameter carries the control id. The rectangle is in the
        // parent's client coordinates.
        HWND h = CreateWindowExA(0, cls, "child", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
        created.push_back(h);
        return h;
    }

    // The messages of one window (or all), in order, without the noise of
    // cursor and hit-test queries unless asked.
    static std::vector<UINT> Messages(HWND h = nullptr, bool all = false)
    {
        std::vector<UINT> out;
        for (auto& m : log)
            if ((!h || m.hwnd == h) && (all || (m.msg != WM_NCHITTEST && m.msg != WM_SETCURSOR && m.msg != WM_GETTEXT &&
                                                m.msg != WM_GETTEXTLENGTH)))
                out.push_back(m.msg);
        return out;
    }

    // Returns a copy of the earliest match, which stays valid after log.clear().
    static std::optional<LoggedMessage> First(HWND h, UINT msg)
    {
        for (auto& m : log)
            if (m.hwnd == h && m.msg == msg)
                return m;
        return std::nullopt;
    }

    // The colour of a pixel of a top-level window's surface, as painted.
    static COLORREF SurfacePixel(HWND top, int x, int y)
    {
        cairo_surface_t* s = GetWindowSurface(top);
        // Cairo needs a flush before its pixels are read directly.
        cairo_surface_flush(s);
        // The stride is in bytes and may exceed the width times four, so the row is found on the
        // byte pointer before the cast.
        auto* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        // The surface holds red in bits 16 to 23, while COLORREF has it lowest: 0x00C80000 becomes
        // RGB(200, 0, 0).
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

    // Registers, once, a recording class that erases with COLOR_WINDOW.
    static void RegisterWhiteClass(const char* name)
    {
        WNDCLASSA existing{};
        if (GetClassInfoA(nullptr, name, &existing))
            return;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = name;
        // A class brush may be a system colour index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    // Dispatches everything waiting (paint and due timers included).
    static int Pump()
    {
        int n = 0;
        MSG m;
        // The limit ends the loop when a handler never validates its window, since WM_PAINT would
        // then keep coming.
        while (n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            ++n;
        }
        return n;
    }

    // Windows for TearDown to destroy. A test that calls CreateWindowExA itself can add its handle
    // here.
    std::vector<HWND> created;
};
