// The designer's main window: the MDI frame of class
// "BLANKOVARMAINFRAMECLASS" that other programs find the designer by, with
// the owner-drawn menu bar, the four tool bars (standard, objects, colour
// palette, layout), the zoom box, the status bar and the dockable error
// list of the active report. It opens the document windows (templates and
// computed reports), keeps the tool bar buttons in step with the active
// view and receives hand-overs and the bring-to-front message 1166.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/mdiframe.h"

class CBv_ChildFrame;
class CBv_DockErrorList;
class CCComboBox;
class CCListView;
class CErrorLog;
class CGStatusBar;
class CToolBar;

class CBv_MainFrame : public CGMDIFrame {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kResourceId = 138;
    static constexpr const char* kClassName = "BLANKOVARMAINFRAMECLASS";
    // Asks a child frame whether it holds a template (lParam its code).
    static constexpr UINT kHoldsTemplateMessage = 1149;
    static constexpr UINT kZoomMessage = 1147;
    static constexpr UINT kIsCommandEnabledMessage = 1137;
    static constexpr UINT kIsReportViewMessage = 1148;
    static constexpr UINT kStatusBarId = 59393;
    static constexpr UINT kErrorListBar = 5;
    static constexpr UINT kZoomBoxId = 57645;
    // Posted at creation: the floating colour palette is made.
    static constexpr UINT kBuildPaletteMessage = WM_APP + 0x167;
    // Picture strips: tool bar buttons, menu items, error list levels.
    static constexpr int kToolBarStrip = 135;
    static constexpr int kMenuStrip = 136;
    static constexpr int kErrorListStrip = 172;
    static constexpr UINT kStatusBarStrip = 131;

    enum DocumentKind { kTemplateDocument = 0, kReportDocument = 1 };

    CBv_MainFrame();
    ~CBv_MainFrame() override;

    // A template or report window (a report computes at once on its own
    // thread); null when none could be made, the reason in LastOpenError.
    virtual CGMDIChild* OpenDocument(DocumentKind kind, const char* code, const char* parameters);
    const CString& LastOpenError() const { return m_openError; }
    // The child window holding the template of the code, topmost first;
    // null when none does.
    HWND FindTemplateWindow(const char* code) const;
    // Restores the window maximised, raises it and gives it the input.
    void BringToFront();
    // The active document window and its view (null when none).
    CBv_ChildFrame* ActiveDocument() const;
    CCListView* ActiveListView() const;

    // ---- tool bars, zoom box, status bar ----
    // (Re)builds tool bar 1 to 4.
    bool BuildToolBar(int number);
    void RebuildToolBars();
    CToolBar* ToolBar(int number) const;
    CCComboBox* ZoomBox() const { return m_zoomBox; }
    CGStatusBar* StatusBar() const { return m_statusBar; }
    // A view's zoom: selects its entry, adding "n %" when the list has none.
    void SetZoomText(int zoom);
    // The zoom box's choice: -1, -2 or the percent of the entry.
    void OnZoomChosen();
    // Which spreadsheet programs the export button offers (found at each
    // build of the standard bar).
    bool HasOpenOffice() const { return m_openOffice; }
    bool HasExcel() const { return m_excel; }
    // Enables the buttons of bars 1 to 4 from the active view's answers to
    // 1137.
    void UpdateToolBarButtons();
    // The check state of a tool bar button (1133/1134); false when absent.
    bool IsButtonChecked(UINT id) const;
    void SetButtonChecked(UINT id, bool checked);

    // ---- error list ----
    void ShowErrorList(CCListView* view);
    void UpdateErrorListState();
    // A report window's run ended (the completion command's window): its
    // messages, when it has any, show in the error list.
    void OnReportFinished(HWND reportWindow);
    CBv_DockErrorList* ErrorList() const;

    // ---- commands ----
    void OnToggleErrorList();
    void OnToggleChanges();
    void OnExportCommand(UINT id);
    void OnCheckEditBox();
    void OnAbout();
    void OnRebuildToolBars();
    void OnRecreateToolBar(UINT id);
    void OnRestoreMain();
    void OnCloseMain();
    // The export commands' message without a report window (through the
    // application's message box).
    void ShowNoActiveReport();

    const char* GetIconWndClass(DWORD style, UINT id) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    void OnClose() override;
    LRESULT OnKeyDown(WPARAM key, LPARAM flags) override;

private:
    void FindSpreadsheetPrograms();
    CString m_openError;
    CGStatusBar* m_statusBar = nullptr;
    CCComboBox* m_zoomBox = nullptr;
    bool m_openOffice = false;
    bool m_excel = false;
};
