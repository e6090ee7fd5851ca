// CGridPrintView: the grid in the framework's print loop and print preview.
// The grid is a plain window, not a view; this view stands beside it and
// answers the loop's operations with the grid's page computation, print
// events and page drawing. It owns no window of its own.
#pragma once

#include <cstdint>

#include "ui/framework/view.h"

class CGridCtrl;
class CGPreviewView;

class CGridPrintView : public CGView {
public:
    explicit CGridPrintView(CGridCtrl* grid);
    // Closes a preview still open on this view (the grid is going).
    ~CGridPrintView() override;

    // The dialog's choices (current page off, the selection offered only
    // with a selection and not in the preview), the printer DC, and the
    // selection and page-range flags taken back from the dialog.
    BOOL OnPreparePrinting(CGPrintInfo* info) override;
    // The page computation, the page list, the saved view state.
    void OnBeginPrinting(CGDC* dc, CGPrintInfo* info) override;
    // Whether the current page prints: the range and the script's word.
    BOOL ContinuePrinting(CGPrintInfo* info) override;
    // False outside the computed pages or when the script stops the run.
    BOOL OnStartPage(CGDC* dc, CGPrintInfo* info, int page) override;
    // One page; in the preview the margin lines and the page status text.
    void OnPrint(CGDC* dc, CGPrintInfo* info) override;
    // The print-end event and the grid's view state back.
    void OnEndPrinting(CGDC* dc, CGPrintInfo* info) override;

    // The status text of a preview page ("Страница 2 из 5").
    static CString PageStatusText(int32_t page, int32_t count);

    CGridCtrl* GetGrid() const { return m_grid; }
    // True between OnBeginPrinting and OnEndPrinting.
    bool IsRunning() const { return m_running; }
    // Opens the preview in a frame of its own and remembers it; false when
    // it could not be opened.
    bool OpenPreviewFrame();
    CGPreviewView* GetOpenPreview() const;

private:
    CGridCtrl* m_grid;
    bool m_running = false;
    CGPreviewView* m_preview = nullptr;  // not owned
};
