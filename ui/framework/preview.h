// CGPreviewView: the print preview. It shows the pages of another view
// (the printing view) as they will print, one or two at a time, by
// running that view's print operations on a CGPreviewDC whose attribute
// DC is the printer; the user pages through them, zooms in on a point and
// starts printing. It lives in a frame of its own (with the preview tool
// bar) or as a pane of the print-setup window.
#pragma once

#include "ui/framework/frame.h"
#include "ui/framework/previewdc.h"
#include "ui/framework/scrollview.h"

#include <memory>

// The preview's commands.
#define CG_ID_PREVIEW_CLOSE 0xE300u
#define CG_ID_PREVIEW_NUMPAGE 0xE301u
#define CG_ID_PREVIEW_NEXT 0xE302u
#define CG_ID_PREVIEW_PREV 0xE303u
#define CG_ID_PREVIEW_PRINT 0xE304u
#define CG_ID_PREVIEW_ZOOMIN 0xE305u
#define CG_ID_PREVIEW_ZOOMOUT 0xE306u
#define CG_ID_PREVIEW_FIRST 0xE307u
#define CG_ID_PREVIEW_LAST 0xE308u
// A view's print-preview command.
#define CG_ID_FILE_PRINT_PREVIEW 0xE109u
// The notification the preview sends its owner when the page changes.
#define CG_PREVIEW_PAGE_CHANGED (-53)
// The strings of the one/two pages command.
#define CG_IDS_ONEPAGE 61505
#define CG_IDS_TWOPAGE 61506
// Resources: the magnifier cursor and the tool bar's picture strip.
#define CG_IDC_MAGNIFY 30978
#define CG_IDB_PREVIEW_STRIP 30998

class CGPreviewView : public CGScrollView {
    CG_DECLARE_DYNCREATE(CGPreviewView)
    CG_DECLARE_MESSAGE_MAP()

public:
    struct PageInfo {
        RECT rect{};        // on the screen
        SIZE screenSize{};  // the page's physical size in screen pixels
        int ratioNum = 0;   // zoom ratio; 0: not computed yet
        int ratioDen = 1;
        int fitNum = 1;  // fit ratio
        int fitDen = 1;
    };
    static constexpr int kMaxPages = 2;

    CGPreviewView();
    // Closes the preview state.
    ~CGPreviewView() override;

    // Opens the preview on `printingView` at `page`; false when it cannot
    // (no view, or the view refused to prepare printing).
    BOOL OpenPreview(CGView* printingView, HGLOBAL devMode, HGLOBAL devNames, int32_t page);
    // Opens again on the same view and page with other printer handles.
    BOOL ReopenPreview(HGLOBAL devMode, HGLOBAL devNames);
    // Clamps the page into the info's range, makes it current and repaints;
    // with `recompute` every page place is measured again.
    void SetCurrentPage(int32_t page, BOOL recompute);
    void SetZoomState(int state, int place, POINT point);

    // ---- operations a derived preview overrides ---------------------------
    // The fit ratio of `page` into `available`.
    virtual void CalcScaleRatio(SIZE available, SIZE page, int* num, int* den);
    virtual void SetScaledSize(int index);
    virtual void ShowPageNumbers(int32_t page, int count);
    // Ends the preview: the printing view ends printing and destroys it.
    virtual void ClosePreview();
    virtual void OnNumPageChange();
    virtual void OnNextPage();
    virtual void OnPrevPage();
    virtual void OnFirstPage();
    virtual void OnLastPage();
    // Closes the preview and sends the print command to the main window.
    virtual void OnPreviewPrint();
    virtual void OnZoomIn();
    virtual void OnZoomOut();
    virtual void OnUpdateNumPageChange(CGCmdUI* ui);
    virtual void OnUpdateNextPage(CGCmdUI* ui);
    virtual void OnUpdatePrevPage(CGCmdUI* ui);
    virtual void OnUpdateZoomIn(CGCmdUI* ui);
    virtual void OnUpdateZoomOut(CGCmdUI* ui);

    // ---- window --------------------------------------------------------------
    // Child styles only; class "CGPREVIEWWINDOW".
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnPrepareDC(CGDC* dc, CGPrintInfo* info) override;
    using CGScrollView::OnDraw;
    // The pages on a raw DC (the paint entry draws double-buffered).
    void OnDraw(HDC dc) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnLButtonDown(UINT flags, int x, int y) override;
    BOOL OnSetCursor(HWND wnd, UINT hitTest, UINT message) override;
    void OnVScroll(UINT code, int position, HWND bar) override;
    void OnHScroll(UINT code, int position, HWND bar) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    // Closes the preview frame it sits in.
    void OnDestroy() override;

    // ---- state, read by the print-setup window and tests ----------------------
    CGView* GetPrintingView() const { return m_printingView; }
    CGPrintInfo* GetPrintInfo() const { return m_info.get(); }
    CGPreviewDC* GetPreviewDC() const { return m_previewDC.get(); }
    int32_t GetCurrentPage() const { return m_currentPage; }
    int GetPagesShown() const { return m_pages; }
    int GetZoomState() const { return m_zoomState; }
    const PageInfo& GetPageInfo(int index) const { return m_pageInfo[index]; }
    int32_t GetFirstPage() const;
    int32_t GetLastPage() const;

protected:
    // The printing view while its object lives (a document window closed
    // under an open preview leaves none).
    CGView* LiveView() const { return m_printingView && IsLiveObject(m_printingView) ? m_printingView : nullptr; }
    // Forgets the printer, the print info and the preview DC.
    void CloseState();
    // The vertical bar of zoom state 0: the pages as its range.
    void SetPageScrollBar();
    // The page place under a client point (-1 none) and the point in
    // unscaled page coordinates.
    int FindPageAt(POINT point, POINT* onPage) const;
    void PositionPage(int index);
    // The zoom ratio of a page place in the current zoom state.
    void ZoomRatio(int index, int* num, int* den) const;
    // Pages turned by a scroll request in state 0 (the view's end-page
    // check first).
    void ScrollPages(UINT code, int position);
    HCURSOR MagnifyCursor();

    CGView* m_printingView = nullptr;
    std::unique_ptr<CGPrintInfo> m_info;
    std::unique_ptr<CGPreviewDC> m_previewDC;
    CGDC m_printerDC;  // wraps the info's printer DC while open
    PageInfo m_pageInfo[kMaxPages];
    int m_zoomState = 0;
    int m_pages = 1;
    int m_zoomOutPages = 1;
    int32_t m_currentPage = 1;
    int m_secondPageOffset = 0;
    SIZE m_printerDpi{0, 0};
    HCURSOR m_magnify = nullptr;
};

class CGPreviewView;
// The view's preview in a frame of its own, with the preview tool bar when
// one is installed; null when the preview could not be opened.
CGPreviewView* RunPrintPreview(CGView* view);

// The preview frame's tool bar: a higher layer installs the function that
// makes it on the frame (null: the frame shows no tool bar).
using PreviewToolBarFactory = CGWnd* (*)(CGWnd* frame);
void SetPreviewToolBarFactory(PreviewToolBarFactory factory);
// The preview pane RunPrintPreview makes: a program installs the function
// that makes its own kind (null: a plain CGPreviewView). The object deletes
// itself with its window.
using PreviewViewFactory = CGPreviewView* (*)();
void SetPreviewViewFactory(PreviewViewFactory factory);

// The frame RunPrintPreview shows the preview in: closing it ends the
// preview, and it closes when the preview ends.
class CGPreviewFrame : public CGFrame {
    CG_DECLARE_DYNCREATE(CGPreviewFrame)

public:
    void OnClose() override;

    CGPreviewView* m_preview = nullptr;
    CGWnd* m_toolBar = nullptr;
};
