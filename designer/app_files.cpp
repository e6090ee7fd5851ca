// The application's file commands: new, open, close, save and save as.
#include "designer/app.h"
#include "designer/childframe.h"
#include "designer/mainframe.h"
#include "designer/saveopen.h"
#include "platform/kernel/msgbox.h"
#include "report/templateview.h"

CG_BEGIN_MESSAGE_MAP(CBlankovarApp, CGWinApp)
CG_ON_COMMAND(57600, OnFileNew)
CG_ON_COMMAND(40012, OnFileNew)
CG_ON_COMMAND(57601, OnFileOpen)
CG_ON_COMMAND(57602, OnFileClose)
CG_ON_COMMAND(57603, OnFileSave)
CG_ON_COMMAND(57604, OnFileSaveAs)
CG_ON_COMMAND(57606, OnPrintSettings)
CG_END_MESSAGE_MAP()

bool CBlankovarApp::AskTemplate(bool save, CString* name, CString* code)
{
    CR_SaveOpenReport dialog(m_pMainWnd, &m_database);
    dialog.m_mode = save ? CR_SaveOpenReport::kSave : CR_SaveOpenReport::kOpen;
    // On cancel neither string is written, so the callers' values stay as they were.
    if (dialog.DoModal() != IDOK)
        return false;
    *name = dialog.m_name;
    *code = dialog.m_code;
    return true;
}

// Without a main window the box has no owner. MB_OK is added here, so icon should carry only the
// icon flags.
void CBlankovarApp::ShowMessage(const char* text, const char* caption, UINT icon)
{
    ::MessageBoxA(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, text, caption, MB_OK | icon);
}

int CBlankovarApp::Ask(const char* text, const char* caption, UINT buttons)
{
    return MessageBoxA(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, text, caption, buttons);
}

// Rebuilds the completion list only when a window was opened; a missing frame or a failed open
// returns earlier.
void CBlankovarApp::OnFileNew()
{
    CBv_MainFrame* frame = MainFrame();
    if (!frame)
        return;
    CGMDIChild* child = frame->OpenDocument(CBv_MainFrame::kTemplateDocument, nullptr, nullptr);
    if (!child)
        return;
    ::SendMessageA(frame->GetClientHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
    if (CGWnd* view = child->GetActiveView())
        ::InvalidateRect(view->GetSafeHwnd(), nullptr, TRUE);
    RebuildCompletionList();
}

// The code from the dialog, not the name, decides what is opened. A blank code opens nothing, but
// the completion list is still rebuilt; a cancelled dialog skips that too.
void CBlankovarApp::OnFileOpen()
{
    CBv_MainFrame* frame = MainFrame();
    CString name, code;
    if (!frame || !AskTemplate(false, &name, &code))
        return;
    if (!code.IsBlank()) {
        // A template already open is raised and activated, so it does not get a second window;
        // SWP_NOMOVE and SWP_NOSIZE make the four zeros count for nothing.
        if (HWND open = frame->FindTemplateWindow(code)) {
            ::SetWindowPos(open, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ::SendMessageA(frame->GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(open), 0);
        } else if (CGMDIChild* child = frame->OpenDocument(CBv_MainFrame::kTemplateDocument, code, nullptr)) {
            ::SendMessageA(frame->GetClientHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
            if (auto* doc = dynamic_cast<CBv_ChildFrame*>(child); doc && doc->View()) {
                // Done after the maximise, which can change the size of the client area.
                doc->View()->UpdateScrollBars();
                doc->View()->InvalidateClientRect(nullptr, true);
            }
        } else {
            ShowMessage(frame->LastOpenError(), "Открытие отчетной формы", MB_ICONERROR);
        }
    }
    RebuildCompletionList();
}

// The child is sent WM_CLOSE and is not destroyed directly, so its own close handling runs and can
// refuse.
void CBlankovarApp::OnFileClose()
{
    CBv_MainFrame* frame = MainFrame();
    if (CGMDIChild* child = frame ? frame->GetActiveChild() : nullptr)
        ::SendMessageA(child->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

// Report windows are saved at once with empty name and code. A template with a code is saved under
// it without asking, and only one without a code opens the dialog.
void CBlankovarApp::OnFileSave()
{
    CBv_MainFrame* frame = MainFrame();
    CBv_ChildFrame* child = frame ? frame->ActiveDocument() : nullptr;
    if (!child)
        return;
    if (!child->View()) {
        ShowMessage("Необходимо выбрать отчет для сохранения", "Сохранить... ", MB_ICONINFORMATION);
        return;
    }
    if (!child->IsTemplateWindow()) {
        child->SaveDocument("", "", false);
        return;
    }
    if (child->m_templateCode.IsBlank()) {
        CString name, code;
        if (!AskTemplate(true, &name, &code) || name.IsBlank())
            return;
        // Written only after the dialog was confirmed with a name, so backing out leaves the
        // window as it was.
        child->m_templateCode = code;
        child->m_templateName = name;
    }
    CString name = child->m_templateName;
    // The window may hold a code but no name; the template document's name then fills in.
    if (name.IsBlank() && child->TemplateView())
        name = child->TemplateView()->TemplateDoc().m_templateName;
    child->SaveDocument(name, child->m_templateCode, true);
}

// Unlike OnFileSave, asks for a template window even when it has a code. A blank name saves
// nothing.
void CBlankovarApp::OnFileSaveAs()
{
    CBv_MainFrame* frame = MainFrame();
    CBv_ChildFrame* child = frame ? frame->ActiveDocument() : nullptr;
    if (!child)
        return;
    if (!child->View()) {
        ShowMessage("Необходимо выбрать отчет для сохранения", "Сохранить как... ", MB_ICONINFORMATION);
        return;
    }
    if (!child->IsTemplateWindow()) {
        child->SaveDocument("", "", false);
        return;
    }
    CString name, code;
    if (!AskTemplate(true, &name, &code))
        return;
    child->m_templateCode = code;
    child->m_templateName = name;
    if (!name.IsBlank())
        child->SaveDocument(name, code, true);
}
