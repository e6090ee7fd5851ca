#include "designer/preview.h"

#include "designer/app.h"
#include "designer/childframe.h"
#include "designer/mainframe.h"
#include "platform/window/winuser.h"
#include "ui/framework/wnd.h"

namespace {

constexpr UINT kPrintCommand = 57607;

CGPreviewView* MakeDesignerPreview()
{
    return new CBv_PreviewReport;
}

// Whether one of the main window's document windows holds a template.
bool HoldsTemplateWindow(CBv_MainFrame* main)
{
    HWND client = main->GetClientHandle();
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        if (::SendMessageA(child, CBv_ChildFrame::kIsTemplateWindowMessage, 0, 0))
            return true;
    return false;
}

}  // namespace

void CBv_PreviewReport::Install()
{
    SetPreviewViewFactory(MakeDesignerPreview);
}

void CBv_PreviewReport::Uninstall()
{
    SetPreviewViewFactory(nullptr);
}

void CBv_PreviewReport::OnPreviewPrint()
{
    CBlankovarApp* app = GetBlankovarApp();
    CBv_MainFrame* main = app ? app->MainFrame() : nullptr;
    HWND self = m_hWnd;
    if (app)
        app->m_printedFromPreview = true;
    if (main && main->GetSafeHwnd())
        ::SendMessageA(main->GetSafeHwnd(), WM_COMMAND, kPrintCommand, 0);
    // The print may have ended the preview's window already.
    if (self && IsWindow(self) && IsLiveObject(this))
        ClosePreview();
}

void CBv_PreviewReport::ClosePreview()
{
    CBlankovarApp* app = GetBlankovarApp();
    CBv_MainFrame* main = app ? app->MainFrame() : nullptr;
    if (main && main->GetSafeHwnd() && app->m_printedFromPreview) {
        ::SendMessageA(main->GetSafeHwnd(), CGM_STATUSTEXT, 0, reinterpret_cast<LPARAM>(""));
        // Printed, and no template to go on with: the designer ends, the
        // preview as it is.
        if (!HoldsTemplateWindow(main)) {
            PostQuitMessage(0);
            return;
        }
    }
    CGPreviewView::ClosePreview();
}
