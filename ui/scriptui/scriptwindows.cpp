/*
 * Puts a script's window requests into effect with two owned windows, one for progress and one for
 * status, and with plain window-message calls. A window can be destroyed while its object lives
 * on, so the code tests the handle before using either one. Scripts hold handles and message
 * parameters as 32-bit integers, which are widened on the way into the system and narrowed on the
 * way out. InstallScriptUiServices registers one instance for the process.
 */
#include "ui/scriptui/scriptwindows.h"

#include <cstdint>

#include "platform/kernel/thread.h"
#include "platform/window/msgboxwnd.h"
#include "platform/window/winuser.h"
#include "script/builtins/builtins_crypto.h"
#include "ui/controls/progress/progressbar.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/scriptui/certchooser.h"
#include "ui/scriptui/querywait.h"

namespace {

// Sign-extends the script's integer, which restores a full handle in a 64-bit build because window
// handles carry only 32 significant bits.
HWND WindowOf(int32_t window)
{
    return reinterpret_cast<HWND>(static_cast<intptr_t>(window));
}

bool Alive(const CGWnd* window)
{
    return window && window->m_hWnd && IsWindow(window->m_hWnd);
}

}  // namespace

// Defined here, where the progress and status classes are complete; the header only
// forward-declares them, and unique_ptr needs the full type to delete.
CScriptWindowsUi::CScriptWindowsUi() = default;
CScriptWindowsUi::~CScriptWindowsUi() = default;

bool CScriptWindowsUi::OpenProgress(const char* title, int32_t base, const char* subtitle)
{
    // The old window goes first, so a failed open leaves no progress window at all.
    m_progress.reset();
    auto bar =
        std::make_unique<CProgressBar>(title ? title : "", nullptr, base, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, false);
    if (!Alive(bar.get()))
        return false;
    bar->SetText(subtitle ? subtitle : "");
    ShowWindow(bar->m_hWnd, SW_SHOWNOACTIVATE);
    UpdateWindow(bar->m_hWnd);
    m_progress = std::move(bar);
    return true;
}

bool CScriptWindowsUi::HasProgress()
{
    return Alive(m_progress.get());
}

void CScriptWindowsUi::SetProgress(int32_t position, const char* subtitle, const char* title)
{
    // A blank title keeps the one the window has.
    if (HasProgress())
        m_progress->SetPos(position, subtitle, title && !CString(title).IsBlank() ? title : nullptr);
}

void CScriptWindowsUi::CloseProgress()
{
    m_progress.reset();
}

void CScriptWindowsUi::ShowStatus(const char* text)
{
    if (Alive(m_status.get())) {
        m_status->SetText(text ? text : "");
        // Paints at once, since a busy script may not pump messages.
        UpdateWindow(m_status->m_hWnd);
        return;
    }
    m_status = std::make_unique<CWaitWindow>(text ? text : "", -1, false);
}

HWND CScriptWindowsUi::StatusWindow() const
{
    return Alive(m_status.get()) ? m_status->m_hWnd : nullptr;
}

void CScriptWindowsUi::HideStatus()
{
    m_status.reset();
}

bool CScriptWindowsUi::IsOwnWindow(int32_t window)
{
    DWORD process = 0;
    // Compares processes, not threads, so a window of another thread in this program also counts.
    return IsWindow(WindowOf(window)) && GetWindowThreadProcessId(WindowOf(window), &process) &&
           process == GetCurrentProcessId();
}

int32_t CScriptWindowsUi::SendWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    return static_cast<int32_t>(SendMessageA(WindowOf(window), message, static_cast<WPARAM>(wParam), lParam));
}

bool CScriptWindowsUi::PostWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    return PostMessageA(WindowOf(window), message, static_cast<WPARAM>(wParam), lParam) != FALSE;
}

bool CScriptWindowsUi::TakeMessage(uint32_t number, Message* out)
{
    MSG m{};
    // Removes at most one message without waiting; a number of 0 makes both bounds 0, which means
    // no filter.
    if (!PeekMessageA(&m, nullptr, number, number, PM_REMOVE))
        return false;
    out->message = m.message;
    out->window = static_cast<int32_t>(reinterpret_cast<intptr_t>(m.hwnd));
    out->wParam = static_cast<int32_t>(m.wParam);
    out->lParam = static_cast<int32_t>(m.lParam);
    out->x = m.pt.x;
    out->y = m.pt.y;
    return true;
}

void CScriptWindowsUi::DispatchWindowMessage(const Message& message)
{
    MSG m{};
    m.hwnd = WindowOf(message.window);
    m.message = message.message;
    // Widened without sign, unlike lParam: in a 64-bit build -1 becomes 0xFFFFFFFF here, while an
    // lParam of -1 stays -1.
    m.wParam = static_cast<WPARAM>(static_cast<uint32_t>(message.wParam));
    m.lParam = message.lParam;
    m.pt.x = message.x;
    m.pt.y = message.y;
    DispatchMessageA(&m);
}

void InstallScriptUiServices()
{
    // Never destroyed: scripts may run until the process ends.
    static auto* windows = new CScriptWindowsUi();
    // A repeated call passes the same object, as the static is initialised once.
    SetScriptWindows(windows);
    SetQueryWaitNoticeMaker(&CQueryWaitThread::Make);
    SetCertificateChooser(&ChooseCertificateWindow);
    UseWindowMessageBoxes();
}
