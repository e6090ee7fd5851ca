// A parent with two overlapping children and a grandchild that reaches past
// its parent, each painting its client area in one colour. The same steps
// run on the headless display and on X: after each step the pixels at a few
// points must show the window that is really on top there.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace clipscene {

inline std::map<HWND, int>& PaintCounts()
{
    static std::map<HWND, int> counts;
    return counts;
}

inline LRESULT CALLBACK PaneProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills everything
    case WM_PAINT: {
        ++PaintCounts()[h];
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT client;
        GetClientRect(h, &client);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongA(h, GWL_USERDATA)));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        return 0;
    }
    }
    return DefWindowProcA(h, m, w, l);
}

constexpr COLORREF kGrey = RGB(200, 200, 200);
constexpr COLORREF kRed = RGB(200, 30, 30);
constexpr COLORREF kGreen = RGB(30, 160, 60);
constexpr COLORREF kBlue = RGB(30, 60, 200);
constexpr COLORREF kYellow = RGB(230, 210, 40);
constexpr COLORREF kBlack = RGB(0, 0, 0);

inline std::string Name(COLORREF c)
{
    switch (c) {
    case kGrey: return "grey";
    case kRed: return "red";
    case kGreen: return "green";
    case kBlue: return "blue";
    case kYellow: return "yellow";
    case kBlack: return "black";
    }
    char text[32];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

struct Probe {
    POINT at;  // in the parent's client area
    COLORREF colour;
};

// Colour of the pixel at a point of the parent's client area, as shown.
using Reader = std::function<COLORREF(POINT)>;

class Scene {
public:
    HWND parent = nullptr, upper = nullptr, lower = nullptr, inner = nullptr;

    // The parent is a 320x240 pop-up at `screen`; the upper child
    // (20,20)-(140,120) is red, the lower one (100,60)-(260,200) green and
    // overlapped by it; the lower one's blue child (20,80)-(200,120) reaches
    // past the lower one's right edge.
    void Create(POINT screen)
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = PaneProc;
            wc.lpszClassName = "ClipScenePane";
            RegisterClassA(&wc);
            registered = true;
        }
        const DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        parent = Make(0, WS_POPUP | WS_CLIPCHILDREN, RECT{screen.x, screen.y, screen.x + 320, screen.y + 240}, nullptr,
                      kGrey);
        // A new child goes below the ones made before it.
        upper = Make(1, kChild, RECT{20, 20, 140, 120}, parent, kRed);
        lower = Make(2, kChild, RECT{100, 60, 260, 200}, parent, kGreen);
        inner = Make(3, kChild, RECT{20, 80, 200, 120}, lower, kBlue);
        ShowWindow(parent, SW_SHOW);
        UpdateWindow(parent);
    }
    void Destroy()
    {
        if (IsWindow(parent))
            DestroyWindow(parent);
        parent = upper = lower = inner = nullptr;
    }

    // Runs the steps; `settle` lets the paint messages (and a display's
    // events) go through, `read` reads the parent's pixels as shown.
    void Run(const std::function<void()>& settle, const Reader& read)
    {
        settle();
        Check("created", read,
              {{{10, 10}, kGrey},
               {{50, 50}, kRed},
               {{120, 80}, kRed},  // the upper child covers the lower one
               {{200, 100}, kGreen},
               {{150, 160}, kBlue},
               {{280, 160}, kGrey},  // the grandchild stops at its parent's edge
               {{250, 190}, kGreen}});

        // Only the parent repaints, around its children.
        PaintCounts().clear();
        InvalidateRect(parent, nullptr, TRUE);
        settle();
        EXPECT_EQ(PaintCounts()[parent], 1);
        EXPECT_EQ(PaintCounts()[upper] + PaintCounts()[lower] + PaintCounts()[inner], 0);
        Check("parent repainted", read,
              {{{10, 10}, kGrey}, {{50, 50}, kRed}, {{200, 100}, kGreen}, {{150, 160}, kBlue}});
        Fill(parent, kBlack);
        settle();
        Check("parent DC", read, {{{10, 10}, kBlack}, {{50, 50}, kRed}, {{200, 100}, kGreen}, {{150, 160}, kBlue}});
        InvalidateRect(parent, nullptr, TRUE);

        // The lower child repaints under the upper one.
        InvalidateRect(lower, nullptr, TRUE);
        settle();
        Check("lower repainted", read,
              {{{10, 10}, kGrey}, {{120, 80}, kRed}, {{200, 100}, kGreen}, {{150, 160}, kBlue}});
        Fill(lower, kYellow);
        settle();
        Check("lower DC", read,
              {{{120, 80}, kRed}, {{200, 100}, kYellow}, {{150, 160}, kBlue}, {{280, 160}, kGrey}, {{10, 10}, kGrey}});
        InvalidateRect(lower, nullptr, TRUE);
        settle();

        // Raised, the lower child shows the part the upper one covered;
        // lowered again, the upper one shows it back.
        SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        settle();
        Check("lower raised", read, {{{120, 80}, kGreen}, {{50, 50}, kRed}, {{150, 160}, kBlue}});
        SetWindowPos(lower, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        settle();
        Check("lower lowered", read, {{{120, 80}, kRed}, {{200, 100}, kGreen}});

        // The upper child moves over the lower one's right part.
        MoveWindow(upper, 180, 20, 120, 100, TRUE);
        settle();
        Check("upper moved", read,
              {{{50, 50}, kGrey}, {{120, 80}, kGreen}, {{200, 100}, kRed}, {{290, 50}, kRed}, {{150, 160}, kBlue}});

        ShowWindow(lower, SW_HIDE);
        settle();
        Check("lower hidden", read, {{{120, 80}, kGrey}, {{150, 160}, kGrey}, {{200, 100}, kRed}, {{250, 190}, kGrey}});

        DestroyWindow(upper);
        settle();
        Check("upper destroyed", read, {{{200, 100}, kGrey}, {{290, 50}, kGrey}, {{50, 50}, kGrey}});
    }

private:
    static HWND Make(int id, DWORD style, RECT r, HWND owner, COLORREF colour)
    {
        HWND h = CreateWindowExA(0, "ClipScenePane", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 owner, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(colour));
        return h;
    }
    // Fills a window's whole client area through GetDC.
    static void Fill(HWND h, COLORREF colour)
    {
        HDC dc = GetDC(h);
        RECT all{-1000, -1000, 1000, 1000};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(h, dc);
    }
    static void Check(const char* step, const Reader& read, std::initializer_list<Probe> probes)
    {
        for (const Probe& p : probes)
            EXPECT_EQ(Name(read(p.at)), Name(p.colour)) << step << " at " << p.at.x << "," << p.at.y;
    }
};

}  // namespace clipscene
