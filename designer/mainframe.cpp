#include "designer/mainframe.h"

#include "designer/app.h"
#include "ui/framework/wndclass.h"

CGMDIChild* CBv_MainFrame::OpenDocument(DocumentKind, const char*, const char*)
{
    m_openError = "document windows are not built yet";
    return nullptr;
}

HWND CBv_MainFrame::FindTemplateWindow(const char* code) const
{
    if (!m_client || !code)
        return nullptr;
    for (HWND child = GetWindow(m_client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (SendMessageA(child, kHoldsTemplateMessage, 0, reinterpret_cast<LPARAM>(code)))
            return child;
    return nullptr;
}

void CBv_MainFrame::BringToFront()
{
    if (!m_hWnd)
        return;
    ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(m_hWnd);
}

const char* CBv_MainFrame::GetIconWndClass(DWORD, UINT)
{
    // The framework's frame class under the designer's own name.
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kClassName, &existing))
        return kClassName;
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, CG_WNDCLASS_FRAME, &wc))
        return nullptr;
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) ? kClassName : nullptr;
}

LRESULT CBv_MainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CBlankovarApp* app = GetBlankovarApp();
    if (message == CBlankovarApp::kHandOverMessage) {
        if (app)
            app->HandlePendingHandOver();
        return 0;
    }
    if (message == CBlankovarApp::kBringToFrontMessage) {
        BringToFront();
        return 0;
    }
    if (app && app->m_frameMessage && message == app->m_frameMessage)
        return app->ReceiveHandOver(handover::kNewReportWindow, std::string());
    return CGMDIFrame::WindowProc(message, wParam, lParam);
}
