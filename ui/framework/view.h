// Views: the child window inside a frame that shows a document. CGView ties
// the window to its frame (activation, focus, the frame's active view),
// wraps the paint cycle so that a view draws on a prepared DC, and carries
// the print operations the printing loop and the print preview drive.
#pragma once

#include "ui/framework/printinfo.h"
#include "ui/framework/wnd.h"

#include <memory>

class CGFrame;

// The answer of OnDragScroll: the view scrolls itself while a drag hovers.
#define CG_DROPEFFECT_SCROLL 0x80000000u

// The scroll-bar window object: it destroys its window with itself.
class CGScrollBar : public CGWnd {
    CG_DECLARE_DYNCREATE(CGScrollBar)

public:
    CGScrollBar() = default;
    ~CGScrollBar() override;
};

class CGView : public CGWindow {
    CG_DECLARE_DYNCREATE(CGView)

public:
    CGView();
    ~CGView() override;

    // ---- operations a view overrides -------------------------------------
    // After this view's print setup was confirmed.
    virtual void OnPrinterChanged() {}
    // With a print info: its continue flag becomes true when the last page
    // is known or the current page is 1.
    virtual void OnPrepareDC(CGDC* dc, CGPrintInfo* info);
    virtual void OnInitialUpdate();
    // Activation gives the view the focus unless it already lies inside it.
    virtual void OnActivateView(BOOL activate, CGView* activated, CGView* deactivated);
    virtual void OnActivateFrame(UINT, CGFrame*) {}
    // Repaints the whole view.
    virtual void OnUpdate(CGView* sender, LPARAM hint, CObject* hintObject);
    // The view's content on a prepared DC.
    virtual void OnDraw(HDC) {}
    using CGWnd::OnDraw;
    // False cancels the job.
    virtual BOOL OnPreparePrinting(CGPrintInfo*) { return TRUE; }
    virtual void OnBeginPrinting(CGDC*, CGPrintInfo*) {}
    // Prints the current page: OnDraw on the output DC.
    virtual void OnPrint(CGDC* dc, CGPrintInfo* info);
    virtual void OnEndPrinting(CGDC*, CGPrintInfo*) {}
    // Before a page is started or shown (-1: the current page); false stops.
    virtual BOOL OnStartPage(CGDC*, CGPrintInfo*, int) { return TRUE; }
    virtual BOOL OnEndPage(CGDC*, CGPrintInfo*, int) { return TRUE; }
    virtual void OnPrintCancelled() {}
    virtual BOOL OnPreparePrintSetup(PrintParams*) { return TRUE; }
    // Ends printing on the preview's printing view, then destroys the
    // preview window.
    virtual void OnEndPrintPreview(CGDC* dc, CGPrintInfo* info, POINT point, CGView* preview);
    virtual void OnFilePrint();
    virtual void OnFilePrintDirect();
    virtual int32_t GetLastPage(CGPrintInfo* info);
    virtual int32_t GetFirstPage(CGPrintInfo* info);
    virtual BOOL ContinuePrinting(CGPrintInfo*) { return TRUE; }
    virtual void OnFilePrintSetup();
    // The print preview of this view in a frame of its own.
    virtual void OnFilePrintPreview();

    // The print loop with (false) or without (true) the print dialog.
    BOOL DoFilePrint(BOOL direct);
    // Opens the print preview; false when it could not be opened.
    BOOL DoFilePrintPreview();
    // Runs the print-setup window for this view: true when it ran
    // (confirmed or cancelled).
    BOOL DoPrintSetup();
    // Prepares the printer DC of a print info (views call it from
    // OnPreparePrinting); true when one is ready.
    BOOL PrintSetupFromInfo(CGPrintInfo* info);
    // Ends the current page and document and starts a new document on the
    // same DC (for views that split a job while printing); the loop then
    // does not end that page itself.
    BOOL StartNewPrintDocument(CGDC* dc, CGPrintInfo* info);

    // ---- CGWnd overrides ----------------------------------------------------
    // Refuses any style without WS_CHILD; class "CGVIEWWINDOW" unless set;
    // WS_BORDER becomes WS_EX_CLIENTEDGE.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void CalcWindowRect(RECT* rect, UINT adjustType = 0) override;
    // Wraps the DC, prepares it and calls OnDraw(HDC).
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // The splitter's shared bar for a pane without bars of its own.
    CGWnd* GetScrollBarCtrl(int bar) const override;
    DWORD OnDragScroll(DWORD, POINT) override { return CG_DROPEFFECT_SCROLL; }
    void OnDestroy() override;
    int OnMouseActivate(HWND top, UINT hitTest, UINT message) override;
    void PostNcDestroy() override;

    // The parent window object when it is a splitter window; with
    // `anyLevel` false, none while an ancestor is minimised.
    static CGWnd* GetParentSplitter(const CGWnd* view, BOOL anyLevel);
    // The frame of this view (its nearest frame ancestor), or null.
    CGFrame* GetParentViewFrame() const;

    BOOL m_autoDelete = TRUE;
    CGDocInfo m_docInfo{};
    std::shared_ptr<PrintParams> m_printParams;  // set by a confirmed print setup
    BYTE m_pageEnded = 0;
    int32_t m_printedPages = 0;
};
