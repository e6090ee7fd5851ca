/*
 * Makes a window from a dialog template, runs it modally or leaves it modeless, and exchanges data
 * with its controls when it opens and when it is accepted. DoModal and CreateIndirect both pass
 * through CreateFromTemplate, during which WM_INITDIALOG comes back to the object's OnInitDialog.
 * CGWF_CONTINUEMODAL in m_stateFlags links the stages: it is set before creation, and a dialog
 * that ends itself while being made is recognised by its absence. OnOK and OnCancel finish through
 * EndDialog, and DoModal then restores the owner and returns m_modalResult.
 */
#include "ui/framework/dialog.h"

#include "core/base/exception.h"
#include "core/base/process.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wnd_util.h"

CG_IMPLEMENT_DYNCREATE(CGDialog, CGWnd)

CG_BEGIN_MESSAGE_MAP(CGDialog, CGWnd)
CG_ON_COMMAND(IDOK, OnOKCommand)
CG_ON_COMMAND(IDCANCEL, OnCancelCommand)
CG_END_MESSAGE_MAP()

namespace {

// The dialog procedure of framework dialogs: WM_INITDIALOG reaches the
// object; every other message comes through the framework's own window
// procedure.
INT_PTR FrameworkDialogProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    // Zero tells the dialog manager that the message was not handled here, so its default
    // processing goes on.
    if (message != WM_INITDIALOG)
        return 0;
    // This runs inside CreateDialogIndirectParamA, before the handle is returned, so the lookup
    // depends on the creation hook having tied the object to the window already.
    CGWnd* wnd = CGWnd::FromHandle(hWnd);
    return wnd ? wnd->OnInitDialog() : TRUE;
}

}  // namespace

HWND FindModalOwner(CGWnd* parent, HWND* disabledTop)
{
    return GetTopLevelHwnd(parent ? parent->GetSafeHwnd() : nullptr, disabledTop);
}

// A dialog's face is the button face, as the labels and check boxes on it
// are: a window's default background (the window colour) would leave them
// grey strips on white.
CGDialog::CGDialog()
{
    m_colors.SetColor(1, -2);
}

CGDialog::CGDialog(UINT templateId, CGWnd* parent)
    : m_templateName(MAKEINTRESOURCEA(static_cast<WORD>(templateId))),
      m_helpId(templateId)
{
    m_parent = parent;
    m_colors.SetColor(1, -2);
}

CGDialog::~CGDialog()
{
    if (m_hWnd && IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

void CGDialog::OnOK()
{
    // A failed validation leaves the dialog open with nothing ended.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CGDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CGDialog::CreateFromTemplate(const DLGTEMPLATE* tmpl, HWND parent, HINSTANCE instance)
{
    // Both are set before creation because OnInitDialog may call EndDialog from inside it; setting
    // them afterwards would wipe out that result and the ended state.
    m_modalResult = -1;
    m_stateFlags |= CGWF_CONTINUEMODAL;
    SetCreateHook(this);
    HWND made =
        CreateDialogIndirectParamA(instance, tmpl, parent, &FrameworkDialogProc, reinterpret_cast<LPARAM>(m_initData));
    RemoveCreateHook();
    if (!made) {
        // The hook may have attached the object to a window whose creation then failed; Detach
        // drops that link.
        if (m_hWnd == nullptr)
            return FALSE;
        Detach();
        return FALSE;
    }
    if (!(m_stateFlags & CGWF_CONTINUEMODAL)) {
        // It ended while it was being made (OnInitDialog failed).
        ::DestroyWindow(made);
        return FALSE;
    }
    return m_hWnd == made;
}

INT_PTR CGDialog::DoModal()
{
    const DLGTEMPLATE* tmpl = nullptr;
    HINSTANCE instance = nullptr;
    // The first source that is set wins: resource name, loaded handle, then memory. A name that is
    // not found gives -1 and does not fall back to the other two.
    if (m_templateName) {
        if (HRSRC res = FindResourceA(instance, m_templateName, RT_DIALOG))
            tmpl = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(instance, res)));
    } else if (m_templateHandle) {
        tmpl = static_cast<const DLGTEMPLATE*>(LockResource(m_templateHandle));
    } else {
        tmpl = m_templateInMemory;
    }
    if (!tmpl)
        return -1;
    // The window's end forgets the parent; the dialog keeps it for a later run.
    CGWnd* const parent = m_parent;
    HWND owner = FindModalOwner(m_parent, &m_disabledOwner);
    bool ownerDisabled = false;
    // Only an owner that was enabled is disabled here and enabled later, so one already disabled
    // by an outer modal dialog stays disabled.
    if (owner && IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    try {
        if (CreateFromTemplate(tmpl, owner, instance) && (m_stateFlags & CGWF_CONTINUEMODAL)) {
            DWORD flags = m_modalFlags;
            if (tmpl->style & DS_NOIDLEMSG)
                flags |= CGMLF_NOIDLEMSG;
            RunModalLoop(flags);
            if (m_hWnd && IsWindow(m_hWnd))
                SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        }
    } catch (const CException&) {
        // A framework exception counts as a failed run, and control continues below so that the
        // owner is still enabled again.
        m_modalResult = -1;
    }
    // The owner is enabled before the dialog is destroyed: a disabled window cannot take the
    // activation, and Windows would pass it to some other window.
    if (ownerDisabled)
        ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && GetActiveWindow() == m_hWnd)
        SetActiveWindow(owner);
    DestroyWindow();
    // Needed when an exception left CreateFromTemplate before its own RemoveCreateHook.
    RemoveCreateHook();
    if (m_hWnd)
        Detach();
    if (m_disabledOwner && IsWindow(m_disabledOwner))
        ::EnableWindow(m_disabledOwner, TRUE);
    m_disabledOwner = nullptr;
    m_parent = parent;
    return m_modalResult;
}

BOOL CGDialog::Create(LPCSTR templateName, CGWnd* parent)
{
    // A text name is copied because m_templateName outlives this call and the caller's buffer may
    // not.
    if (templateName && !IS_INTRESOURCE(templateName)) {
        m_templateNameText = templateName;
        templateName = m_templateNameText;
    }
    m_templateName = templateName;
    if (IS_INTRESOURCE(templateName) && m_helpId == 0)
        m_helpId = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(templateName));
    HRSRC res = FindResourceA(nullptr, templateName, RT_DIALOG);
    if (!res)
        return FALSE;
    const auto* tmpl = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, res)));
    return CreateIndirect(tmpl, parent, nullptr, nullptr);
}

BOOL CGDialog::CreateIndirect(const DLGTEMPLATE* tmpl, CGWnd* parent, void* initData, HINSTANCE instance)
{
    // An object that already has a window refuses a second one.
    if (!tmpl || m_hWnd)
        return FALSE;
    if (!parent)
        parent = GetMainWindow();
    m_parent = parent;
    m_initData = initData;
    return CreateFromTemplate(tmpl, CGWnd::SafeHwnd(parent), instance);
}

void CGDialog::EndDialog(int result)
{
    if (!m_hWnd)
        return;
    // CreateFromTemplate sets CGWF_CONTINUEMODAL for modeless dialogs as well, so this branch is
    // taken for them too, even with no loop running.
    if (m_stateFlags & (CGWF_MODALLOOP | CGWF_CONTINUEMODAL))
        EndModalLoop(result);
    ::EndDialog(m_hWnd, result);
}

BOOL CGDialog::OnInitDialog()
{
    if (m_smallIcon)
        SendMessageA(m_hWnd, WM_SETICON, 0, reinterpret_cast<LPARAM>(m_smallIcon));
    if (m_bigIcon)
        SendMessageA(m_hWnd, WM_SETICON, 1, reinterpret_cast<LPARAM>(m_bigIcon));
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    if (IsWindowVisible(m_hWnd))
        InvalidateRect(m_hWnd, nullptr, FALSE);
    return TRUE;
}

BOOL CGDialog::UpdateData(BOOL saveAndValidate)
{
    return UpdateDialogData(this, saveAndValidate);
}

BOOL CGDialog::PreTranslateMessage(MSG* msg)
{
    if (CGWnd::PreTranslateMessage(msg))
        return TRUE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && !m_enterUntouched) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        const bool hasOk = GetDlgItem(m_hWnd, IDOK) != nullptr;
        if ((!m_enterAccepts && !ctrl) || !hasOk) {
            // The message itself is rewritten, so PreTranslateInput below sees Tab. Without an
            // IDOK control this happens to Ctrl+Enter too.
            msg->wParam = VK_TAB;
        } else {
            OnOK();
            return TRUE;
        }
    }
    return PreTranslateInput(msg);
}

BOOL CGDialog::OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo)
{
    if (CGWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // Code 0 is a command and -1 a state update. For example, IDOK (1) stops here, 0x8003 goes on,
    // and 0xF000 is above the range.
    if ((code != 0 && code != -1) || !(id & 0x8000u) || id > 0xEFFFu)
        return FALSE;
    if (CGWnd* parent = CGWnd::FromHandle(GetParent(m_hWnd));
        parent && parent != this && parent->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    CCmdTarget* app = GetApp();
    return app && app != this && app->OnCmdMsg(id, code, extra, handlerInfo);
}
