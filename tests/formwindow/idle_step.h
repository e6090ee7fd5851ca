// A modal run driven by one action of the user: the action runs when the
// loop first finds its queue empty; with nothing left to do the quit
// message ends the loop, so a run that never ends fails instead of hanging.
#pragma once

#include <functional>
#include <utility>

#include "platform/window/winuser.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wnd_dispatch.h"

namespace idlestep {

inline std::function<void()> g_step;
inline MSG g_current{};
// Whether the pump offers each message to the windows' pre-translation
// first, as the application's pump does (the form's Esc and Ctrl+Enter).
inline bool g_preTranslate = false;

inline BOOL Pump()
{
    while (!PeekMessageA(&g_current, nullptr, 0, 0, PM_REMOVE)) {
        if (g_step) {
            std::function<void()> step = std::move(g_step);
            g_step = nullptr;
            step();
            continue;
        }
        PostQuitMessage(0);
    }
    if (g_current.message == WM_QUIT)
        return FALSE;
    if (g_preTranslate && WalkPreTranslateTree(nullptr, &g_current))
        return TRUE;
    TranslateMessage(&g_current);
    DispatchMessageA(&g_current);
    return TRUE;
}

inline MSG* Current()
{
    return &g_current;
}

// The thread link with this pump (keep it alive while installed).
inline CGWndThreadLink Link()
{
    CGWndThreadLink link = GetWndThreadLink();
    link.pumpMessage = &Pump;
    link.currentMessage = &Current;
    return link;
}

// Dispatches what is queued and drops the quit message that ended a run.
inline void Drain()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT)
            DispatchMessageA(&m);
}

}  // namespace idlestep
