// The framework's dialog window: a CGWnd made from a dialog template (a
// resource of the program, a loaded handle or a template in memory), run
// modally with the window's modal loop or kept modeless. Derived dialogs
// usually create their controls in OnInitDialog and then let
// CGDialog::OnInitDialog move the data into them.
#pragma once

#include "platform/window/dialog.h"
#include "ui/framework/wnd.h"

class CGDialog : public CGWnd {
    CG_DECLARE_DYNCREATE(CGDialog)
    CG_DECLARE_MESSAGE_MAP()

public:
    CGDialog();
    // Template MAKEINTRESOURCE(templateId); help id = templateId.
    CGDialog(UINT templateId, CGWnd* parent);
    // Destroys the window when it still exists.
    ~CGDialog() override;

    // UpdateData(TRUE), and when it succeeds EndDialog(IDOK).
    virtual void OnOK();
    virtual void OnCancel();
    // Runs the dialog modally: the owner (and the outermost window above it)
    // is disabled while it runs and enabled again; the answer is the modal
    // result, -1 when there is no template or the dialog cannot be made.
    virtual INT_PTR DoModal();

    // Modeless from a template resource of the program.
    BOOL Create(LPCSTR templateName, CGWnd* parent = nullptr);
    // Modeless from a template in memory; a null parent means the
    // application's main window.
    BOOL CreateIndirect(const DLGTEMPLATE* tmpl, CGWnd* parent = nullptr, void* initData = nullptr,
                        HINSTANCE instance = nullptr);
    // Ends a running modal loop with `result` and ends the dialog.
    void EndDialog(int result);
    // Icons, then UpdateData(FALSE) (failure ends the dialog with -1).
    BOOL OnInitDialog() override;
    // The data exchange of DoDataExchange.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Enter: with the Enter-untouched flag it reaches the dialog manager as
    // it is; else Enter-accepts or Ctrl+Enter run OnOK (when an IDOK control
    // exists), and a plain Enter moves the focus as Tab does.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The map first; then commands and their state updates with ids
    // 0x8000..0xEFFF go on to the parent's object and the application.
    BOOL OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo) override;

    LPCSTR m_templateName = nullptr;
    HGLOBAL m_templateHandle = nullptr;
    const DLGTEMPLATE* m_templateInMemory = nullptr;
    DWORD m_helpId = 0;
    void* m_initData = nullptr;
    HWND m_disabledOwner = nullptr;
    DWORD m_modalFlags = CGMLF_SHOWONIDLE;
    BYTE m_enterAccepts = 0;
    BYTE m_enterUntouched = 0;
    HICON m_smallIcon = nullptr;
    HICON m_bigIcon = nullptr;

protected:
    // Creates the window from the template with the creation hook armed;
    // false (and no window) when it could not be made or ended at once.
    BOOL CreateFromTemplate(const DLGTEMPLATE* tmpl, HWND parent, HINSTANCE instance);

private:
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    // MAKEINTRESOURCE names are kept as they are; text names are copied here.
    CString m_templateNameText;
};

// The window a modal run is owned by: the nearest top-level ancestor of
// `parent`'s window, or of the application's main window (then its last
// active pop-up). When the outermost ancestor of that owner is enabled and
// is not the owner, it is disabled and returned in *disabledTop (else null).
HWND FindModalOwner(CGWnd* parent, HWND* disabledTop);
