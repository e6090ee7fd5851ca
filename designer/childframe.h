// A document window of the designer: an MDI child holding a template view
// (with two rulers and a corner button) or a computed report view (with
// two splitter bars and the frozen panes of its fixed rows and columns).
// It answers the main frame's questions (may it close, does it hold a
// template code, is it a template window) and saves its document.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/mdiframe.h"

class CBlankovarRuler;
class CBlankovarSplitter;
class CBlankovarFixed;
class CBlankovarTemplateView;
class CBlankovarView;
class CCButton;
class CCListView;

class CBv_ChildFrame : public CGMDIChild {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kQueryCloseMessage = 1135;
    static constexpr UINT kHoldsTemplateMessage = 1149;
    static constexpr UINT kIsTemplateWindowMessage = 1168;
    static constexpr UINT kCornerButtonId = 57646;
    static constexpr int kSplitterThickness = 5;

    CBv_ChildFrame();
    ~CBv_ChildFrame() override;

    // Makes the window as a child of the main frame with the view (owned
    // by the window from then on; deleted here when the window cannot be
    // made) and its panes. False when the window, the view or a pane
    // could not be made.
    bool CreateDocumentWindow(CGMDIFrame* mainFrame, CCListView* view, bool isTemplate, const char* title);

    CCListView* View() const { return m_view; }
    CBlankovarTemplateView* TemplateView() const;
    CBlankovarView* ReportView() const;
    bool IsTemplateWindow() const { return m_isTemplate; }

    // Saves the template (asTemplate) under the name and code and keeps the
    // code it got, or saves the computed report as a file. True when saved.
    bool SaveDocument(const char* name, const char* code, bool asTemplate);

    // 1 may close, 0 keep open (asks about unsaved changes).
    LRESULT QueryClose(WPARAM = 0, LPARAM = 0);
    // The Yes/No/Cancel question about unsaved changes, and the name of a
    // new template (false: cancelled), asked through the application.
    int AskSaveChanges(const char* caption);
    bool AskTemplateName(CString* name, CString* code);

    // Lays the panes and the view out.
    void RecalcPanes(bool moveView);
    void RecalcLayout(BOOL notify = TRUE) override;
    // A split moved to the screen coordinate (x for the left pane).
    void MoveSplit(bool x, int screen);
    int SplitX() const { return m_splitX; }
    int SplitY() const { return m_splitY; }
    // The band of a template window's rulers: the base metric plus 20.
    static int BandWidth();

    CBlankovarRuler* HorizontalRuler() const { return m_hRuler; }
    CBlankovarRuler* VerticalRuler() const { return m_vRuler; }
    CBlankovarSplitter* Splitter(bool vertical) const { return vertical ? m_vSplitter : m_hSplitter; }
    CBlankovarFixed* FixedPane(bool left) const { return left ? m_leftFixed : m_topFixed; }

    CString m_templateCode;
    CString m_templateName;
    // A report window's error list is shown (the error list button).
    bool m_showErrorList = false;

protected:
    int OnCreate(CREATESTRUCTA* cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnMDIActivate(BOOL activate, HWND activated, HWND deactivated) override;
    void OnDestroy() override;

    LRESULT HoldsTemplate(WPARAM, LPARAM code);
    LRESULT AnswerIsTemplate(WPARAM, LPARAM);
    LRESULT OnRulerScroll(WPARAM, LPARAM pair);
    LRESULT OnRulerOrigin(WPARAM, LPARAM pair);
    LRESULT OnRulerPaper(WPARAM, LPARAM pair);
    CBlankovarRuler* RulerOfSections(bool verticalSections) const;
    LRESULT OnRulerBand(WPARAM vertical, LPARAM band);
    LRESULT OnRulerClear(WPARAM vertical, LPARAM);
    LRESULT OnZoom(WPARAM zoom, LPARAM);
    LRESULT OnSplitX(WPARAM x, LPARAM);
    LRESULT OnSplitY(WPARAM y, LPARAM);
    void OnSelectAll();

private:
    bool CreatePanes();
    void DestroyPanes();

    bool m_isTemplate = true;
    CCListView* m_view = nullptr;
    CCListView* m_pendingView = nullptr;
    // The view is deleted with this object, after its window and the panes
    // that point at it (a report view that deletes itself is not).
    bool m_ownsView = false;
    CBlankovarRuler* m_hRuler = nullptr;
    CBlankovarRuler* m_vRuler = nullptr;
    CCButton* m_corner = nullptr;
    CBlankovarSplitter* m_hSplitter = nullptr;
    CBlankovarSplitter* m_vSplitter = nullptr;
    CBlankovarFixed* m_topFixed = nullptr;
    CBlankovarFixed* m_leftFixed = nullptr;
    int m_splitX = 0;
    int m_splitY = 0;
};
