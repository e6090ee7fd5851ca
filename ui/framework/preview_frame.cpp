// A view's print preview in a frame of its own: the frame, the preview
// tool bar a higher layer provides, and the preview pane.
#include "platform/window/winuser.h"
#include "ui/framework/app.h"
#include "ui/framework/preview.h"
#include "ui/framework/printjob.h"

// Opens a view's preview in a frame window of its own and takes both down again. RunPrintPreview
// makes the frame, the optional tool bar and the pane, links pane and frame, and then opens the
// preview with the view's or the application's printer handles. Closing runs in two rounds:
// OnClose ends the preview, the pane's OnDestroy clears the frame's pointer and posts WM_CLOSE,
// and the second OnClose destroys the frame.
CG_IMPLEMENT_DYNCREATE(CGPreviewFrame, CGFrame)

namespace {

PreviewToolBarFactory g_toolBarFactory = nullptr;
PreviewViewFactory g_viewFactory = nullptr;

}  // namespace

void SetPreviewToolBarFactory(PreviewToolBarFactory factory)
{
    g_toolBarFactory = factory;
}

void SetPreviewViewFactory(PreviewViewFactory factory)
{
    g_viewFactory = factory;
}

void CGPreviewFrame::OnClose()
{
    HWND self = m_hWnd;
    if (m_preview && IsLiveObject(m_preview) && m_preview->m_hWnd) {
        m_preview->ClosePreview();
        return;
    }
    if (IsWindow(self))
        DestroyWindow();
}

void CGPreviewView::OnDestroy()
{
    // Skipped for a pane outside a preview frame. The pointer is cleared first so that the coming
    // OnClose destroys the frame, and the message is posted, not sent, so that the pane's own
    // destruction can finish before that.
    if (auto* frame = dynamic_cast<CGPreviewFrame*>(GetParentFrame()); frame && frame->m_hWnd) {
        frame->m_preview = nullptr;
        ::PostMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
    }
    CGScrollView::OnDestroy();
}

CGPreviewView* RunPrintPreview(CGView* view)
{
    if (!view || !EnsureAppPrinter())
        return nullptr;
    CGWinApp* app = dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
    CGWnd* main = GetMainWindow();
    auto* frame = new CGPreviewFrame;
    CString title;
    if (CGFrame* owner = view->GetParentViewFrame(); owner && owner->m_hWnd) {
        char text[256] = {};
        GetWindowTextA(owner->m_hWnd, text, sizeof text);
        title = text;
    }
    RECT rect{40, 40, 840, 680};
    if (!frame->CreateFrame(nullptr, title, WS_OVERLAPPEDWINDOW, rect, main, nullptr, 0, nullptr)) {
        delete frame;
        return nullptr;
    }
    if (g_toolBarFactory)
        frame->m_toolBar = g_toolBarFactory(frame);
    CGPreviewView* preview = g_viewFactory ? g_viewFactory() : new CGPreviewView;
    if (!preview->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0, frame, CG_ID_CLIENT,
                           nullptr)) {
        // Without a window the pane cannot delete itself, so it is deleted here.
        delete preview;
        frame->DestroyWindow();
        return nullptr;
    }
    preview->SetOwner(frame);
    frame->m_preview = preview;
    frame->SetActiveView(preview, FALSE);
    frame->RecalcLayout();
    // Both handles are chosen separately: the view's if it has one, else the application's, else
    // null.
    HGLOBAL devMode = view->m_printParams && view->m_printParams->hDevMode ? view->m_printParams->hDevMode
                      : app                                                ? app->m_hDevMode
                                                                           : nullptr;
    HGLOBAL devNames = view->m_printParams && view->m_printParams->hDevNames ? view->m_printParams->hDevNames
                       : app                                                 ? app->m_hDevNames
                                                                             : nullptr;
    if (!preview->OpenPreview(view, devMode, devNames, 1)) {
        // Cleared before the frame goes, since the pane is its child window and is destroyed with
        // it.
        frame->m_preview = nullptr;
        frame->DestroyWindow();
        return nullptr;
    }
    ::ShowWindow(frame->m_hWnd, SW_SHOW);
    // The bars take their room once they are visible.
    frame->RecalcLayout();
    ::UpdateWindow(frame->m_hWnd);
    ::SetFocus(preview->m_hWnd);
    return preview;
}

BOOL CGView::DoFilePrintPreview()
{
    return RunPrintPreview(this) != nullptr;
}

void CGView::OnFilePrintPreview()
{
    DoFilePrintPreview();
}
