// The designer's main window as far as the start-up needs it: the MDI frame
// of class "BLANKOVARMAINFRAMECLASS" that other programs find the designer
// by, the receiver of hand-overs and of the bring-to-front message 1166.
// Menus, tool bars and document windows are not part of it yet:
// OpenDocument answers no window and says so.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/mdiframe.h"

class CBv_MainFrame : public CGMDIFrame {
public:
    static constexpr UINT kResourceId = 138;
    static constexpr const char* kClassName = "BLANKOVARMAINFRAMECLASS";
    // Asks a child frame whether it holds a template (lParam its code).
    static constexpr UINT kHoldsTemplateMessage = 1149;

    enum DocumentKind { kTemplateDocument = 0, kReportDocument = 1 };

    // A template or report window (a report computes at once on its own
    // thread); null when none could be made, the reason in LastOpenError.
    virtual CGMDIChild* OpenDocument(DocumentKind kind, const char* code, const char* parameters);
    const CString& LastOpenError() const { return m_openError; }
    // The child window holding the template of the code, topmost first;
    // null when none does.
    HWND FindTemplateWindow(const char* code) const;
    // Restores the window maximised, raises it and gives it the input.
    void BringToFront();

    const char* GetIconWndClass(DWORD style, UINT id) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CString m_openError;
};
