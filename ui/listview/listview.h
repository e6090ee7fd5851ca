// The report grid's view: the window that shows a grid document
// (CLVDocument) at its zoom and scroll position, paints it, takes the
// mouse (selecting, moving and resizing cells, rubber bands, page breaks),
// the clipboard and the style clipboard, and prints it through the
// framework's printing loop and preview. Both report windows (the template
// designer and the computed report) derive from it.
//
// The view owns its document. It answers what the document tells and asks
// (LVDocumentView), and keeps the document's operations under their names,
// so that code written for the view calls them as before; the document's
// records are reached through Doc().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/clipboardbytes.h"
#include "ui/framework/printinfo.h"
#include "ui/framework/view.h"
#include "ui/listview/document.h"
#include "ui/listview/dragstate.h"

class CDatabase;

class CCListView : public CGView, public LVDocumentView {
    CG_DECLARE_MESSAGE_MAP()

public:
    // Select all, from the document window (no arguments; answers 1).
    static constexpr UINT kSelectAllMessage = 1130;
    static constexpr int32_t kScrollStep = 400;
    static constexpr UINT kRulerScrollMessage = 1127;
    static constexpr UINT kRulerPaperMessage = 1129;
    static constexpr int32_t kMoveThreshold = 5;
    static constexpr int32_t kWaitCursorCells = 10000;
    // The document's limits and records under the names the windows use.
    static constexpr int32_t kMaxFonts = CLVDocument::kMaxFonts;
    static constexpr int32_t kMaxColors = CLVDocument::kMaxColors;
    static constexpr int32_t kNoColor = CLVDocument::kNoColor;
    static constexpr int32_t kMaxImages = CLVDocument::kMaxImages;
    static constexpr int32_t kMaxSections = CLVDocument::kMaxSections;
    static constexpr int32_t kBasePixelsPerInch = CLVDocument::kBasePixelsPerInch;
    static constexpr UINT kPdSelection = CLVDocument::kPdSelection;
    static constexpr UINT kPdPageNums = CLVDocument::kPdPageNums;
    static constexpr UINT kPdNoSelection = CLVDocument::kPdNoSelection;
    static constexpr UINT kPrintSetupOptions = CLVDocument::kPrintSetupOptions;
    static constexpr int32_t kPageDevModeNone = CLVDocument::kPageDevModeNone;
    static constexpr int32_t kPageDevModeSame = CLVDocument::kPageDevModeSame;
    static constexpr int32_t kPageDevModeChanged = CLVDocument::kPageDevModeChanged;
    using FontEntry = CLVDocument::FontEntry;
    using ColorEntry = CLVDocument::ColorEntry;
    using PageSettings = CLVDocument::PageSettings;

    // A view of a new empty document, or of the given one.
    CCListView();
    explicit CCListView(std::unique_ptr<CLVDocument> document);
    ~CCListView() override;

    CLVDocument& Doc() { return *m_doc; }
    const CLVDocument& Doc() const { return *m_doc; }

    // ---- document and client coordinates, scrolling ----
    int32_t DocToViewX(int32_t x, bool endInclusive = false) const;
    int32_t DocToViewY(int32_t y, bool endInclusive = false) const;
    int32_t ViewToDocX(int32_t x) const;
    int32_t ViewToDocY(int32_t y) const;
    POINT DocToViewPoint(POINT p) const;
    POINT ViewToDocPoint(POINT p) const;
    void DocToViewRect(RECT* rect) const;
    void ViewToDocRect(RECT* rect) const;
    POINT GetPageViewOrigin(int32_t page) const;
    int32_t FindPageAtViewPoint(POINT p) const;
    bool GetPageViewRect(int32_t page, RECT* out) const;
    // The pages whose place (origin and page size) widened by wx and wy
    // pixels on each side may meet the client area, ascending: a superset,
    // found by place without walking every page, that the caller narrows.
    void PagesNearClient(int32_t wx, int32_t wy, std::vector<int32_t>* out) const;
    bool GetCellViewRect(CellId id, RECT* out) const;
    void OnHScroll(UINT code, int position, HWND) override;
    void OnVScroll(UINT code, int position, HWND) override;
    // The wheel scrolls three lines a notch (Shift: sideways).
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    // The scroll bars' pages follow the client area's size.
    void OnSize(UINT type, int cx, int cy) override;
    void ScrollToX(int32_t negated);
    void ScrollToY(int32_t negated);
    void ScrollToFocusCell();

    // ---- painting ----
    void DrawPageGrid(HDC dc, HRGN region) const;
    void DrawGridDots(HDC dc) const;
    void DrawPageBreaks(HDC dc, HRGN region) const;
    int32_t GridDotSpacing() const;
    // Paints the grid: the page grid, the cells, the page breaks and the
    // drag frame.
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

    // ---- printing through the framework's loop ----
    // The print command of the report windows: the whole report through
    // the print dialog (with `direct`, on the current printer without it);
    // whether it reached its printer.
    virtual bool PrintReport(bool direct);
    // The printer settings the user or the workstation stored for this
    // report (userpropex), applied to the DEVMODE and DEVNAMES handles and
    // the page settings; false when none were applied.
    bool LoadUserPrintSettings(HGLOBAL* devMode, HGLOBAL* devNames, CDatabase* database);
    // The printer's current DEVMODE merged with a stored one into a new
    // block; false when the printer cannot be opened.
    virtual bool MergePrinterDevMode(const char* printer, const uint8_t* stored, size_t size, HGLOBAL* merged);
    // The print loop's calls: the print or preview dialog's data and what
    // the grid takes back from it; pagination (with the wait window); the
    // pages the job prints (the dialog's ranges with the page-range flag);
    // the page's paper and orientation put into the printer's DEVMODE
    // before it starts; one page on the printer's DC (the continue flag
    // cleared past the last, a new print document every pages-per-job
    // pages); the end of the job.
    BOOL OnPreparePrinting(CGPrintInfo* info) override;
    void OnBeginPrinting(CGDC* dc, CGPrintInfo* info) override;
    BOOL ContinuePrinting(CGPrintInfo* info) override;
    BOOL OnStartPage(CGDC* dc, CGPrintInfo* info, int page) override;
    void OnPrint(CGDC* dc, CGPrintInfo* info) override;
    void OnEndPrinting(CGDC* dc, CGPrintInfo* info) override;
    // The print-setup window's data, its cancel (the saved page settings
    // come back) and its confirmation (the settings are kept and the
    // report printed at once).
    BOOL OnPreparePrintSetup(PrintParams* params) override;
    // Set while the print-setup window is opened as the report's preview:
    // the setup offers no selection range.
    bool m_printSetupForPreview = false;
    void OnPrintCancelled() override;
    void OnPrinterChanged() override;
    // The print commands: the orientation, paper and copies go into the
    // application's DEVMODE first; direct printing prints everything
    // without the dialog.
    void OnFilePrint() override;
    void OnFilePrintDirect() override;
    void PrintAll();
    void PrintSelection();
    // The print-setup data of a PrintParams record, both ways.
    void FillPrintParams(PrintParams& params, bool preview) const;
    LVPrintSetup PrintSetupOf(const PrintParams& params) const;
    // "PRINTSETUP_INFOMSG" from the print-setup window while a preview is
    // open: the settings are taken and, when they changed anything, the
    // preview named in them is opened again on the same page.
    void OnPrintSetupMessage(const PrintParams& params);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A child grid is a view; a grid standing alone as a pop-up window
    // takes the window's rules.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

    // ---- mouse editing (client pixels) ----
    CellId FindCellInPage(int32_t page, const RECT& rect) const;
    CellId HitTestCell(int x, int y) const;
    int32_t HitTestCellHandle(CellId id, int x, int y) const;
    // The page break under a client point, or -1.
    int32_t HitTestPageBreak(int x, int y) const;
    // Non-empty cells meeting a rubber band (client pixels plus the scroll
    // offset in pixels), edges touching included.
    std::vector<CellId> CellsInScreenRect(const RECT& band) const;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    bool BeginResize(int x, int y);
    void TrackResize(int x, int y);
    bool EndResize();
    void BeginMove(int x, int y);
    void TrackMove(int x, int y);
    bool EndMove();
    void BeginRubberBand(int x, int y, bool select);
    void UpdateRubberBand(int x, int y, bool redraw);
    void EndRubberBand();
    void SetDragRect(const RECT* rect, bool redraw);
    void SetRubberBand(int32_t mode, bool redraw);
    void SetTrackCursor(int32_t index);
    int32_t GetTrackCursor() const { return m_trackCursor; }
    // Selects (select) or deselects the cells of a document rectangle;
    // whether any changed. A locked layout counts them (the list is made
    // when the band ends).
    bool SelectCellsInRect(const RECT& doc, bool select);
    const LVDragState& DragState() const { return m_drag; }
    // The computed report: cells can be selected but not moved or resized.
    void SetLockedLayout(bool locked) { m_lockedLayout = locked ? 1 : 0; }
    bool IsLayoutLocked() const { return m_lockedLayout != 0; }
    virtual void OnCellResizing(CellId, const RECT&) {}
    virtual void OnDragMoved(const RECT&) {}
    virtual void OnRubberBand(const RECT&) {}
    // Scrolls one line toward the edge the mouse is near or beyond.
    void AutoScroll(int x, int y);

    // ---- clipboard and style clipboard ----
    // Copies the selected cells as the private cell block, CF_TEXT and
    // "HTML Format"; false when nothing could be copied.
    virtual bool CopyToClipboard();
    // Pastes the private cell block; false when none is offered or the
    // clipboard cannot be opened.
    virtual bool Paste();
    // Copies the selection, then deletes it.
    virtual void Cut();
    bool RegisterCellClipboardFormat();
    UINT CellClipboardFormat() const { return m_cellFormat; }
    bool RegisterStyleClipboardFormat();
    void CopyStyle();
    void SetStylePasteMode(bool on) { m_stylePasteMode = on ? 1 : 0; }
    bool IsStylePasteMode() const { return m_stylePasteMode != 0; }
    void PasteStyle(bool finish, CellId id);

    // ---- operations the report windows override ----
    virtual bool ShowCellMenu(CellId) { return false; }
    virtual bool ShowSectionMenu(int, int) { return false; }
    virtual bool IsReadOnly() const { return m_doc->m_designMode != 0; }
    // The design flag; the answer to message 1136.
    bool IsDesignView() const { return m_doc->m_designMode != 0; }
    static constexpr UINT kIsDesignViewMessage = 1136;
    // Lines a page scroll moves: the client height / 20, at most 20.
    int32_t GetPageScrollLines() const;
    virtual void SelectAllCmd() { SelectAll(); }

    // ---- what the document tells and asks (LVDocumentView) ----
    bool InvalidateCell(CellId id) override;
    void InvalidateClientRect(const RECT* rect, bool erase) override;
    void InvalidatePageBreakLine(int32_t index) override;
    void UpdateView() override;
    bool IsShown() const override;
    void UpdateScrollBars() override;
    void PaperChanged(int32_t width, int32_t height) override;
    void SetFrameCaption(const char* text) override;
    SIZE ViewClientSize() const override;
    POINT ScrollPosition() const override { return POINT{m_scrollX, m_scrollY}; }
    void ScrollToPosition(POINT position) override;
    void OnDocumentReset(bool clearAll) override;
    int AskLargeExport() override;
    bool AskScaledPrint() override;
    void ShowExportMessage(const char* text, const char* title) override;
    // The program of a shown file is polled on the view's timer.
    void WatchExternalProgram(int32_t pid) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    std::unique_ptr<LVWorkNotice> ShowWait(const char* text) override;
    std::unique_ptr<LVWorkNotice> ShowProgress(const char* title, int32_t total) override;
    void ShowPreviewStatus(const char* text) override;
    // Window parts beside them (a view without a window overrides them).
    virtual void ApplyScrollBar(int bar, int32_t maximum, int32_t page, int32_t position, bool show);
    virtual void SendToRuler(UINT message, const int32_t pair[2]);

    // ---- the document's operations ----
    void ResetDocument(bool clearAll, bool light) { m_doc->ResetDocument(clearAll, light); }
    void FreeDocument(bool keepFonts) { m_doc->FreeDocument(keepFonts); }
    bool IsValidCell(CellId id) const { return m_doc->IsValidCell(id); }
    CCell* GetCell(CellId id) const { return m_doc->GetCell(id); }
    int32_t GetPageCount() const { return m_doc->GetPageCount(); }
    CLVPage* GetPage(int32_t index) const { return m_doc->GetPage(index); }
    int32_t UnitsPerInch() const { return m_doc->UnitsPerInch(); }
    void SetMetric(int32_t metric) { m_doc->SetMetric(metric); }
    int32_t LogicalToScreenX(int32_t n) const { return m_doc->LogicalToScreenX(n); }
    int32_t LogicalToScreenY(int32_t n) const { return m_doc->LogicalToScreenY(n); }
    int32_t ScreenToLogicalX(int32_t n) const { return m_doc->ScreenToLogicalX(n); }
    int32_t ScreenToLogicalY(int32_t n) const { return m_doc->ScreenToLogicalY(n); }
    int32_t SetZoom(int32_t zoom) { return m_doc->SetZoom(zoom); }
    int32_t GetZoom() const { return m_doc->GetZoom(); }
    int32_t SnapToGrid(int32_t v) const { return m_doc->SnapToGrid(v); }
    int32_t SnapRectToGrid(RECT* rect) const { return m_doc->SnapRectToGrid(rect); }
    SIZE GetPrintableSize() const { return m_doc->GetPrintableSize(); }
    SIZE GetPrintablePaperSize() const { return m_doc->GetPrintablePaperSize(); }
    int32_t GetSectionsAt(const RECT& rect) const { return m_doc->GetSectionsAt(rect); }
    int32_t AddPage(const RECT& rect) { return m_doc->AddPage(rect); }
    bool GetPageRect(int32_t page, RECT* out) const { return m_doc->GetPageRect(page, out); }
    bool GetPageOrigin(int32_t page, POINT* out) const { return m_doc->GetPageOrigin(page, out); }
    bool PageIntersectsRect(int32_t page, const RECT& rect) const { return m_doc->PageIntersectsRect(page, rect); }
    int32_t FindPageAt(POINT p) const { return m_doc->FindPageAt(p); }
    int32_t FindOrAddPage(RECT* rect) { return m_doc->FindOrAddPage(rect); }
    int32_t GetPageAbove(int32_t page) const { return m_doc->GetPageAbove(page); }
    int32_t GetPageLeft(int32_t page) const { return m_doc->GetPageLeft(page); }
    int32_t GetPageRight(int32_t page) const { return m_doc->GetPageRight(page); }
    int32_t GetPageBelow(int32_t page) const { return m_doc->GetPageBelow(page); }
    void UpdateExtents(const RECT& rect) { m_doc->UpdateExtents(rect); }
    void GrowExtent(bool horizontal, int32_t delta) { m_doc->GrowExtent(horizontal, delta); }
    void RecalcSectionPixels() { m_doc->RecalcSectionPixels(); }
    void RecalcExtents() { m_doc->RecalcExtents(); }
    // The embedded layout (a grid inside a host's pane): the scroll extent
    // follows the cells alone, not at least one printed page.
    void SetEmbeddedLayout(bool on)
    {
        m_doc->m_embeddedLayout = on ? 1 : 0;
        m_doc->RecalcExtents();
    }
    bool IsEmbeddedLayout() const { return m_doc->m_embeddedLayout != 0; }
    void SetPaperSize(int32_t width, int32_t height) { m_doc->SetPaperSize(width, height); }
    void SetPaperType(int32_t type) { m_doc->SetPaperType(type); }
    void SetOrientation(bool landscape) { m_doc->SetOrientation(landscape); }
    CellId AllocCell(int32_t page) { return m_doc->AllocCell(page); }
    CellId AddCell(const RECT& rect) { return m_doc->AddCell(rect); }
    void SetCellRect(CellId* id, const RECT& rect, bool redraw) { m_doc->SetCellRect(id, rect, redraw); }
    CellId MoveCellToPage(CellId id, int32_t page) { return m_doc->MoveCellToPage(id, page); }
    void RepaginateCells() { m_doc->RepaginateCells(); }
    void RelayoutCells() { m_doc->RelayoutCells(); }
    void ReassignCellSections() { m_doc->ReassignCellSections(); }
    void DeleteCell(CellId id) { m_doc->DeleteCell(id); }
    void SetCellValueNode(CellId id, const CBTreeNode* node, bool redraw) { m_doc->SetCellValueNode(id, node, redraw); }
    void SetCellDateTimeValue(CellId id, const CDateTime& value, bool redraw)
    {
        m_doc->SetCellDateTimeValue(id, value, redraw);
    }
    void SetCellBinaryValue(CellId id, const void* data, int32_t length, bool redraw)
    {
        m_doc->SetCellBinaryValue(id, data, length, redraw);
    }
    void SetCellEvalValue(CellId id, const CEvalValue& value, bool redraw)
    {
        m_doc->SetCellEvalValue(id, value, redraw);
    }
    void SetCellIntValue(CellId id, int32_t value, bool redraw) { m_doc->SetCellIntValue(id, value, redraw); }
    void SetCellDoubleValue(CellId id, double value, bool redraw) { m_doc->SetCellDoubleValue(id, value, redraw); }
    void SetCellText(CellId id, const char* text, bool redraw) { m_doc->SetCellText(id, text, redraw); }
    void SetCellFont(CellId id, const CGFontInfo& font) { m_doc->SetCellFont(id, font); }
    void SetCellColor(CellId id, int32_t slot, COLORREF color) { m_doc->SetCellColor(id, slot, color); }
    void SetCellBorderStyle(CellId id, int32_t side, int32_t style) { m_doc->SetCellBorderStyle(id, side, style); }
    void SetCellAlignment(CellId id, int32_t code) { m_doc->SetCellAlignment(id, code); }
    void SetCellImage(CellId id, int32_t n) { m_doc->SetCellImage(id, n); }
    void SetCellFormatIndex(CellId id, int32_t n) { m_doc->SetCellFormatIndex(id, n); }
    int32_t GetCellAlignment(CellId id) const { return m_doc->GetCellAlignment(id); }
    int32_t GetCellBorderStyle(CellId id, int32_t side) const { return m_doc->GetCellBorderStyle(id, side); }
    int32_t GetCellFormatIndex(CellId id) const { return m_doc->GetCellFormatIndex(id); }
    bool IsCellAutoHeight(CellId id) const { return m_doc->IsCellAutoHeight(id); }
    int32_t GetCellFontIndex(CellId id) const { return m_doc->GetCellFontIndex(id); }
    bool GetCellDocRect(CellId id, RECT* out) const { return m_doc->GetCellDocRect(id, out); }
    const CBTreeNode* GetCellValueNode(CellId id) const { return m_doc->GetCellValueNode(id); }
    void RedrawCell(CellId id) { m_doc->RedrawCell(id); }
    void BringToFront() { m_doc->BringToFront(); }
    void SendToBack() { m_doc->SendToBack(); }
    void SetModified(bool modified) { m_doc->SetModified(modified); }
    bool IsModified() const { return m_doc->IsModified(); }
    CString GetSectionCaption(bool vertical, const LVSection* record) const
    {
        return m_doc->GetSectionCaption(vertical, record);
    }
    int32_t FindSectionByName(bool vertical, const char* name) const
    {
        return m_doc->FindSectionByName(vertical, name);
    }
    bool AddSection(LVSection& record, bool vertical) { return m_doc->AddSection(record, vertical); }
    int32_t InsertSection(const LVSection& record, bool vertical, int32_t current)
    {
        return m_doc->InsertSection(record, vertical, current);
    }
    void DeleteSection(bool vertical, int32_t index) { m_doc->DeleteSection(vertical, index); }
    int32_t GetSectionCount(bool vertical) const { return m_doc->GetSectionCount(vertical); }
    const LVSection* GetSection(bool vertical, int32_t index) const { return m_doc->GetSection(vertical, index); }
    void SelectCell(CellId id, bool countOnly, bool silent) { m_doc->SelectCell(id, countOnly, silent); }
    void AddToSelectionList(CellId id) { m_doc->AddToSelectionList(id); }
    void DeselectCell(CellId id, bool countOnly) { m_doc->DeselectCell(id, countOnly); }
    void ClearSelection(CellId keep = kNoCell) { m_doc->ClearSelection(keep); }
    void SelectAll() { m_doc->SelectAll(); }
    bool IsCellSelected(CellId id) const { return m_doc->IsCellSelected(id); }
    bool HasMultiSelection() const { return m_doc->HasMultiSelection(); }
    int32_t GetSelectionCount() const { return m_doc->GetSelectionCount(); }
    CellId GetSelected(int32_t i) const { return m_doc->GetSelected(i); }
    void SetFocusCell(CellId id) { m_doc->SetFocusCell(id); }
    CellId GetFocusCell() const { return m_doc->GetFocusCell(); }
    void SetPageBreakMarked(int32_t index, bool marked) { m_doc->SetPageBreakMarked(index, marked); }
    int32_t CountMarkedPageBreaks() const { return m_doc->CountMarkedPageBreaks(); }
    void UnmarkPageBreaksExcept(int32_t index) { m_doc->UnmarkPageBreaksExcept(index); }
    void DeleteSelection() { m_doc->DeleteSelection(); }
    void AlignSelectedCells(int32_t type) { m_doc->AlignSelectedCells(type); }
    void EqualizeSelectedCells(int32_t type) { m_doc->EqualizeSelectedCells(type); }
    void ColorSelection(int32_t command, COLORREF color) { m_doc->ColorSelection(command, color); }
    bool GetCellImage(const CCell& cell, CCellPaintInfo* info) const { return m_doc->GetCellImage(cell, info); }
    void PaintCell(HDC dc, CCell& cell, CCellPaintInfo* info, const uint64_t* palette, int32_t fontDpi,
                   COLORREF noBackground, int32_t drawMode = -1, const COLORREF* background = nullptr)
    {
        m_doc->PaintCell(dc, cell, info, palette, fontDpi, noBackground, drawMode, background);
    }
    void CountPrintPages(int32_t* across, int32_t* down) const { m_doc->CountPrintPages(across, down); }
    void FreePrintPages() { m_doc->FreePrintPages(); }
    bool PreparePrintPages(bool selectionOnly) { return m_doc->PreparePrintPages(selectionOnly); }
    int32_t GetPrintPageCount() const { return m_doc->GetPrintPageCount(); }
    const CLVPrintPage* GetPrintPage(int32_t number) const { return m_doc->GetPrintPage(number); }
    bool DrawPrintPage(HDC dc, int32_t number, int32_t dpiX, int32_t dpiY, bool preview, HDC device = nullptr)
    {
        return m_doc->DrawPrintPage(dc, number, dpiX, dpiY, preview, device);
    }
    bool DrawPrintPageAsPicture(HDC dc, int32_t number, int32_t dpiX, int32_t dpiY, bool preview)
    {
        return m_doc->DrawPrintPageAsPicture(dc, number, dpiX, dpiY, preview);
    }
    void DrawPageFrame(HDC dc, const RECT& frame, const CLVPrintPage& page, int32_t dpiX) const
    {
        m_doc->DrawPageFrame(dc, frame, page, dpiX);
    }
    void DrawMarginGuides(HDC dc, const RECT& margins, HDC device = nullptr) const
    {
        m_doc->DrawMarginGuides(dc, margins, device);
    }
    void SavePageSettings() { m_doc->SavePageSettings(); }
    void RestorePageSettings() { m_doc->RestorePageSettings(); }
    void ApplyScaleMode(int32_t mode, int32_t percent) { m_doc->ApplyScaleMode(mode, percent); }
    int32_t GetScaleMode(int32_t current, int32_t* percent) const { return m_doc->GetScaleMode(current, percent); }
    UINT PrintDialogFlags(bool preview) const { return m_doc->PrintDialogFlags(preview); }
    void PrepareScaledPrinting() { m_doc->PrepareScaledPrinting(); }
    void EndScaledPrinting() { m_doc->EndScaledPrinting(); }
    void TakePrintFlags(UINT flags) { m_doc->TakePrintFlags(flags); }
    void WriteDevMode(void* devMode, size_t size) const { m_doc->WriteDevMode(devMode, size); }
    int32_t SetPageDevMode(int32_t pageNumber, void* devMode, size_t size) const
    {
        return m_doc->SetPageDevMode(pageNumber, devMode, size);
    }
    LVPrintSetup GetPrintSetup(bool preview) const { return m_doc->GetPrintSetup(preview); }
    bool ApplyPrintSetup(const LVPrintSetup& data) { return m_doc->ApplyPrintSetup(data); }
    bool StartsNewPrintDocument(int32_t pageNumber, int32_t printedInDocument) const
    {
        return m_doc->StartsNewPrintDocument(pageNumber, printedInDocument);
    }
    bool BuildColumnLayout(LVBandList& columns, bool selectionOnly, int32_t originX) const
    {
        return m_doc->BuildColumnLayout(columns, selectionOnly, originX);
    }
    bool BuildRowLayout(LVBandList& rows, bool selectionOnly, int32_t originY, bool uniform) const
    {
        return m_doc->BuildRowLayout(rows, selectionOnly, originY, uniform);
    }
    bool WriteHtml(std::string& out, bool selectionOnly, std::FILE* file, bool* uniformUsed = nullptr)
    {
        return m_doc->WriteHtml(out, selectionOnly, file, uniformUsed);
    }
    bool ExportToExcelTemplate() { return m_doc->ExportToExcelTemplate(); }
    bool ExportToExcel() { return m_doc->ExportToExcel(); }
    bool ExportToOpenOffice(const char* filter) { return m_doc->ExportToOpenOffice(filter); }
    bool ExportToInternetExplorer() { return m_doc->ExportToInternetExplorer(); }
    void ShowExportError(const char* message) { m_doc->ShowExportError(message); }
    std::string BuildCellClipBlock(size_t* blockSize) const { return m_doc->BuildCellClipBlock(blockSize); }
    std::string BuildClipboardText() const { return m_doc->BuildClipboardText(); }
    int32_t PasteCellBlock(const uint8_t* data, size_t size, int32_t dx, int32_t dy)
    {
        return m_doc->PasteCellBlock(data, size, dx, dy);
    }
    std::string BuildStyleClipBlock(CellId id) const { return m_doc->BuildStyleClipBlock(id); }
    bool ApplyStyleClipBlock(const uint8_t* data, size_t size, CellId id)
    {
        return m_doc->ApplyStyleClipBlock(data, size, id);
    }
    int32_t GetDataFormatCount() const { return m_doc->GetDataFormatCount(); }
    void* GetDataFormat(int32_t n) { return m_doc->GetDataFormat(n); }
    bool PushUndo() { return m_doc->PushUndo(); }
    bool Undo() { return m_doc->Undo(); }
    bool Redo() { return m_doc->Redo(); }
    void RestoreSnapshot(const LVUndoSnapshot& snapshot) { m_doc->RestoreSnapshot(snapshot); }
    LVUndoStack& UndoStack() { return m_doc->UndoStack(); }
    void RegisterCreatedFile(const char* path) { m_doc->RegisterCreatedFile(path); }
    bool IsCreatedFile(const char* path) const { return m_doc->IsCreatedFile(path); }

    // ---- the view's state ----
    int32_t m_scrollX = 0, m_scrollY = 0;  // document units
    int32_t m_hScrollMax = 0, m_hScrollPage = 0, m_vScrollMax = 0, m_vScrollPage = 0;
    uint8_t m_hBarShown = 0, m_vBarShown = 0;
    uint8_t m_redrawSuspended = 0;
    UINT m_printSetupMessage = 0;
    HWND m_ruler = nullptr;  // the ruler window of a report window, when it has one

protected:
    int32_t ViewToDoc(bool vertical, int32_t client) const;
    // Scroll codes (SB_*) of both bars.
    void HandleScroll(bool horizontal, UINT code, int position);
    // A paint info with the screen's margins and resolution, and the
    // colour table as the cell painter reads it.
    void PrepareScreenPaint(uint64_t* palette, CCellPaintInfo* info) const;
    // Puts a cell's rectangles into the paint info for painting on the
    // screen (client pixels, no borders yet, the background flag set and
    // the focus mark); false when the cell, one pixel grown to the right
    // and down, misses the update rectangle. `view` gets its client
    // rectangle.
    bool PlaceCellForPaint(const CCell& cell, CellId id, const RECT& update, CCellPaintInfo* info, RECT* view) const;

    LVDragState m_drag;
    uint8_t m_lockedLayout = 0;
    uint8_t m_stylePasteMode = 0;
    int32_t m_trackCursor = -1;
    HCURSOR m_loadedCursor = nullptr;
    UINT m_cellFormat = 0;
    UINT m_styleFormat = 0;

private:
    std::unique_ptr<CLVDocument> m_doc;
    // The program of the last shown file while its start is watched.
    int32_t m_viewerPid = 0;
    uint64_t m_viewerSince = 0;  // GetTickCount64 at the start
};
