// Help requests of windows: the CGM_HELPREQUEST walk, the help-index
// commands, WinHelp and WM_HELP.
#include "ui/framework/wnd.h"

#include "ui/framework/app.h"
#include "ui/framework/wnd_dispatch.h"

#include "core/base/process.h"

#include <atomic>

namespace {

std::atomic<CGWinHelpHandler> g_winHelp{nullptr};

// Asks the window and then its parents and owners; the first non-zero
// answer ends the walk.
LRESULT AskForHelp(HWND hWnd)
{
    for (int guard = 0; hWnd && guard < 1000; ++guard) {
        if (const LRESULT answer = SendMessageA(hWnd, CGM_HELPREQUEST, 0, 0))
            return answer;
        hWnd = GetParentOrOwner(hWnd);
    }
    return 0;
}

bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

CGWinHelpHandler SetWinHelpHandler(CGWinHelpHandler handler)
{
    return g_winHelp.exchange(handler);
}

BOOL CallWinHelp(HWND owner, const char* helpFile, UINT command, DWORD_PTR data)
{
    CGWinHelpHandler handler = g_winHelp.load();
    return handler ? handler(owner, helpFile, command, data) : FALSE;
}

void CGWnd::OnHelp()
{
    if (!m_hWnd)
        return;
    if (AskForHelp(GetCapture()) || AskForHelp(GetFocus()))
        return;
    if (AskForHelp(GetLastActivePopup(DispatchTopLevelParent(m_hWnd))))
        return;
    SendMessageA(m_hWnd, WM_COMMAND, CG_ID_DEFAULT_HELP, 0);
}

void CGWnd::OnHelpIndex()
{
    if (CGWinApp* app = GetApp())
        app->WinHelp(0, HELP_INDEX);
}

void CGWnd::OnHelpFinder()
{
    if (CGWinApp* app = GetApp())
        app->WinHelp(0, HELP_FINDER);
}

void CGWnd::OnHelpUsing()
{
    if (CGWinApp* app = GetApp())
        app->WinHelp(0, HELP_HELPONHELP);
}

void CGWnd::WinHelp(DWORD_PTR data, UINT command)
{
    // Frames leave their help mode here once they have one.
    const HWND top = m_hWnd ? DispatchTopLevelParent(m_hWnd) : nullptr;
    if (m_hWnd)
        SendMessageA(m_hWnd, WM_CANCELMODE, 0, 0);
    if (top)
        SendMessageA(top, WM_CANCELMODE, 0, 0);
    if (HWND capture = GetCapture())
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
    CGWinApp* app = GetApp();
    CallWinHelp(top, app ? app->m_strHelpFilePath.GetText() : "", command, data);
}

BOOL CGWnd::OnHelpInfo(LPARAM)
{
    const bool child = m_hWnd && (static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)) & WS_CHILD);
    CGWnd* main = GetMainWindow();
    if (!child && !KeyDown(VK_SHIFT) && !KeyDown(VK_CONTROL) && !KeyDown(VK_MENU) && main && main->m_hWnd) {
        SendMessageA(main->m_hWnd, WM_COMMAND, CG_ID_HELP, 0);
        return TRUE;
    }
    return Default() != 0;
}
