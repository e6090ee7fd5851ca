// The report grid: a free-form document of positioned cells on page tiles,
// with sections, page breaks, font, colour and picture tables, a pool of
// cell values, the selection and the undo stack. Both report windows (the
// template designer and the computed report) derive from it.
//
// The window parts the model needs (client size, scroll bars, the ruler
// window, the frame caption, invalidation) go through a few virtual
// operations, so that the model also runs without a window. As a view it
// prints through the framework's printing loop.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/btree.h"
#include "core/value/evalvalue.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/printinfo.h"
#include "ui/framework/view.h"
#include "ui/listview/dragstate.h"
#include "ui/listview/lvtypes.h"
#include "ui/listview/printpages.h"
#include "ui/listview/tablelayout.h"
#include "ui/listview/undo.h"

struct CCellPaintInfo;
class CDatabase;

// "HTML Format" text (UTF-8) around a fragment of code page 1251 HTML: the
// 101-byte header with the offsets, the prefix and the tail.
std::string MakeClipboardHtml(const std::string& fragment);
// Hands a copy of the bytes (in a zero-filled block of at least blockSize
// bytes) to the open clipboard under `format`.
bool SetClipboardBytes(UINT format, const void* data, size_t size, size_t blockSize);
// A report name as a sheet name: at most 31 characters, blanks in place of
// the characters : \ / ? * [ ] of a name.
std::string ExportSheetName(const char* documentName);

// The print-setup data as the grid gives and takes it: the dialog flags,
// the margins (left, right, top, bottom), the paper by its own sides
// (portrait), the orientation of
// the printer's settings (1 portrait, 2 landscape) and its paper code, and
// the scale mode and percentage.
struct LVPrintSetup {
    UINT flags = 0;
    int32_t margins[4] = {0, 0, 0, 0};
    int32_t paperWidth = 0, paperHeight = 0;
    int32_t orientation = 1;
    int32_t paperCode = 9;
    int32_t scaleMode = 0;
    int32_t scalePercent = 100;
};

class CCListView : public CGView {
public:
    static constexpr int32_t kMaxFonts = 64;
    static constexpr int32_t kMaxColors = 256;
    static constexpr int32_t kNoColor = 255;
    static constexpr int32_t kMaxImages = 64;
    static constexpr int32_t kMaxSections = 64;
    static constexpr int32_t kScrollStep = 400;
    static constexpr int32_t kBasePixelsPerInch = 120;
    static constexpr UINT kRulerScrollMessage = 1127;
    static constexpr UINT kRulerPaperMessage = 1129;

    struct FontEntry {
        CGFontInfo* font = nullptr;
        int32_t count = 0;
    };
    struct ColorEntry {
        COLORREF color = 0;
        int32_t count = 0;
    };
    struct PageSettings {
        int32_t paperType = 0;
        int32_t dmPaper = 9;
        int32_t copies = 1;
        int32_t orientation = 0;
        uint8_t savePrint = 0;
        int32_t borders[4] = {0, 0, 0, 0};  // left, right, top, bottom
        int32_t printerPaper = 0;
        int32_t pagesInPrintJob = 0;
        int32_t paperWidth = 21000;
        int32_t paperHeight = 29700;
        int32_t pageWidth = 30000;
        int32_t pageHeight = 30000;
        int32_t margins[4] = {2000, 2500, 2000, 2500};  // left, top, right, bottom
    };

    CCListView();
    ~CCListView() override;

    // ---- document (construction, reset, free) ----
    void ResetDocument(bool clearAll, bool light);
    void FreeDocument(bool keepFonts);
    bool IsValidCell(CellId id) const;
    CCell* GetCell(CellId id) const;
    int32_t GetPageCount() const { return m_pageCount; }
    CLVPage* GetPage(int32_t index) const { return index >= 0 && index < m_pageCount ? m_pages[index] : nullptr; }

    // ---- coordinates, zoom, paper, scrolling ----
    int32_t UnitsPerInch() const { return MetricUnitsPerInch(m_metric); }
    void SetMetric(int32_t metric);
    int32_t LogicalToScreenX(int32_t n) const;
    int32_t LogicalToScreenY(int32_t n) const;
    int32_t ScreenToLogicalX(int32_t n) const;
    int32_t ScreenToLogicalY(int32_t n) const;
    int32_t DocToViewX(int32_t x, bool endInclusive = false) const;
    int32_t DocToViewY(int32_t y, bool endInclusive = false) const;
    int32_t ViewToDocX(int32_t x) const;
    int32_t ViewToDocY(int32_t y) const;
    POINT DocToViewPoint(POINT p) const;
    POINT ViewToDocPoint(POINT p) const;
    void DocToViewRect(RECT* rect) const;
    void ViewToDocRect(RECT* rect) const;
    int32_t GetSectionsAt(const RECT& rect) const;
    int32_t SnapToGrid(int32_t v) const;
    int32_t SnapRectToGrid(RECT* rect) const;
    SIZE GetPrintableSize() const;       // the tile: page size less margins
    SIZE GetPrintablePaperSize() const;  // paper size less margins
    int32_t AddPage(const RECT& rect);
    bool GetPageRect(int32_t page, RECT* out) const;
    bool GetPageOrigin(int32_t page, POINT* out) const;
    bool PageIntersectsRect(int32_t page, const RECT& rect) const;
    int32_t FindPageAt(POINT p) const;
    int32_t FindOrAddPage(RECT* rect);
    int32_t GetPageAbove(int32_t page) const;
    int32_t GetPageLeft(int32_t page) const;
    int32_t GetPageRight(int32_t page) const;
    int32_t GetPageBelow(int32_t page) const;
    POINT GetPageViewOrigin(int32_t page) const;
    int32_t FindPageAtViewPoint(POINT p) const;
    bool GetPageViewRect(int32_t page, RECT* out) const;
    bool GetCellViewRect(CellId id, RECT* out) const;
    void UpdateExtents(const RECT& rect);
    void GrowExtent(bool horizontal, int32_t delta);
    void RecalcExtents();
    void UpdateScrollBars();
    void OnHScroll(UINT code, int position, HWND) override;
    void OnVScroll(UINT code, int position, HWND) override;
    void ScrollToX(int32_t negated);
    void ScrollToY(int32_t negated);
    void ScrollToFocusCell();
    void SetPaperSize(int32_t width, int32_t height);
    void SetPaperType(int32_t type);
    void SetOrientation(bool landscape);
    int32_t SetZoom(int32_t zoom);
    int32_t GetZoom() const { return m_printScale; }

    // ---- cells ----
    CellId AllocCell(int32_t page);
    CellId AddCell(const RECT& rect);
    void SetCellRect(CellId* id, const RECT& rect, bool redraw);
    virtual CellId MoveCellToPage(CellId id, int32_t page);
    void RepaginateCells();
    void RelayoutCells();
    void ReassignCellSections();
    void DeleteCell(CellId id);
    void SetCellValueNode(CellId id, const CBTreeNode* node, bool redraw);
    void SetCellIntValue(CellId id, int32_t value, bool redraw);
    void SetCellDoubleValue(CellId id, double value, bool redraw);
    void SetCellDateTimeValue(CellId id, const CDateTime& value, bool redraw);
    void SetCellText(CellId id, const char* text, bool redraw);
    void SetCellBinaryValue(CellId id, const void* data, int32_t length, bool redraw);
    void SetCellEvalValue(CellId id, const CEvalValue& value, bool redraw);
    void SetCellFont(CellId id, const CGFontInfo& font);
    void SetCellColor(CellId id, int32_t slot, COLORREF color);
    void SetCellBorderStyle(CellId id, int32_t side, int32_t style);
    void SetCellAlignment(CellId id, int32_t code);
    void SetCellImage(CellId id, int32_t n);
    void SetCellFormatIndex(CellId id, int32_t n);
    int32_t GetCellAlignment(CellId id) const;
    int32_t GetCellBorderStyle(CellId id, int32_t side) const;
    int32_t GetCellFormatIndex(CellId id) const;
    bool IsCellAutoHeight(CellId id) const;
    int32_t GetCellFontIndex(CellId id) const;
    bool GetCellDocRect(CellId id, RECT* out) const;
    const CBTreeNode* GetCellValueNode(CellId id) const;
    bool InvalidateCell(CellId id);
    void RedrawCell(CellId id);
    virtual void BringToFront();
    virtual void SendToBack();
    virtual void Cut();
    void SetModified(bool modified);
    bool IsModified() const { return m_modified != 0; }

    // ---- sections ----
    CString GetSectionCaption(bool vertical, const LVSection* record) const;
    int32_t FindSectionByName(bool vertical, const char* name) const;
    bool AddSection(LVSection& record, bool vertical);
    int32_t InsertSection(const LVSection& record, bool vertical, int32_t current);
    void DeleteSection(bool vertical, int32_t index);
    int32_t GetSectionCount(bool vertical) const { return vertical ? m_vSectionCount : m_hSectionCount; }
    const LVSection* GetSection(bool vertical, int32_t index) const;
    void RecalcSectionPixels();

    // ---- painting support ----
    void DrawPageGrid(HDC dc, HRGN region) const;
    void DrawGridDots(HDC dc) const;
    void DrawPageBreaks(HDC dc, HRGN region) const;
    void InvalidatePageBreakLine(int32_t index);
    void SetPageBreakMarked(int32_t index, bool marked);
    // Fills the picture of the paint info; true when it allocated a buffer
    // the caller frees (std::free) after drawing.
    bool GetCellImage(const CCell& cell, CCellPaintInfo* info) const;
    int32_t GridDotSpacing() const;

    // ---- printing ----
    // Size of the page table: pages across and down.
    void CountPrintPages(int32_t* across, int32_t* down) const;
    bool AllocPrintPages(int32_t n);
    void FreePrintPages();
    // Assigns every cell (only the selected ones with selectionOnly) to a
    // printed page by its centre; false when no page results.
    bool PreparePrintPages(bool selectionOnly);
    int32_t GetPrintPageCount() const { return m_printPageCount; }
    const CLVPrintPage* GetPrintPage(int32_t number) const
    {
        return number >= 1 && number <= m_printPageCount ? &m_printPages[static_cast<size_t>(number - 1)] : nullptr;
    }
    // Draws printed page `number` (from 1) on a device of the given
    // resolution; false for a page that does not exist. `device` (when not
    // `dc`) is the printer whose unprintable edges the page keeps clear of.
    bool DrawPrintPage(HDC dc, int32_t number, int32_t dpiX, int32_t dpiY, bool preview, HDC device = nullptr);
    // The same drawn first into a white picture of the page that is then
    // copied onto the device (print as picture: text goes as pixels).
    bool DrawPrintPageAsPicture(HDC dc, int32_t number, int32_t dpiX, int32_t dpiY, bool preview);
    void DrawPageFrame(HDC dc, const RECT& frame, const CLVPrintPage& page, int32_t dpiX) const;
    // In preview: lines along the margin rectangle's edges across the whole
    // printable area, in the text colour.
    void DrawMarginGuides(HDC dc, const RECT& margins) const;
    // Hooks of the computed report window around a page's cells (page
    // header and footer): each is called for the band beside the margin
    // (inside clear) and for the band inside the margins (inside set).
    virtual void BeginPrintPage(const LVPrintBand&) {}
    virtual void EndPrintPage(const LVPrintBand&) {}
    // The print command of the report windows: the whole report through
    // the print dialog (with `direct`, on the current printer without it);
    // whether it reached its printer.
    virtual bool PrintReport(bool direct);
    CString m_previewStatus;  // "Страница n из m" of the last preview page

    // ---- print settings ----
    static constexpr UINT kPdSelection = 0x1;
    static constexpr UINT kPdPageNums = 0x2;
    static constexpr UINT kPdNoSelection = 0x4;
    // The option bits the grid always sets in the print-setup data.
    static constexpr UINT kPrintSetupOptions = (1u << 23) | (1u << 29) | (1u << 30);
    void SavePageSettings() { m_savedPage = m_page; }
    void RestorePageSettings() { m_page = m_savedPage; }
    // Scale modes of the print-setup data: 0 100 %, 1 one page wide and
    // tall, 2 one page wide, 3 one page tall, 4 the given percentage.
    void ApplyScaleMode(int32_t mode, int32_t percent);
    // The mode for the data (`current` when the fit is of another shape)
    // and its percentage.
    int32_t GetScaleMode(int32_t current, int32_t* percent) const;
    // The dialog flags of the print-setup data: the option bits and
    // PD_SELECTION with two or more cells selected (never for a preview),
    // else PD_NOSELECTION.
    UINT PrintDialogFlags(bool preview) const;
    // Fit-to-pages zooms the whole report (the zoom restored by
    // EndScaledPrinting); a scale other than 100 % is used when the user
    // agrees or no prompts are set.
    void PrepareScaledPrinting();
    void EndScaledPrinting();
    // "Выбранный масштаб отличается от 100%..." (Yes/No); true for Yes.
    virtual bool AskScaledPrint();
    // The printer settings the user or the workstation stored for this
    // report (userpropex), applied to the DEVMODE and DEVNAMES handles and
    // the page settings; false when none were applied.
    bool LoadUserPrintSettings(HGLOBAL* devMode, HGLOBAL* devNames, CDatabase* database);
    // The printer's current DEVMODE merged with a stored one into a new
    // block; false when the printer cannot be opened.
    virtual bool MergePrinterDevMode(const char* printer, const uint8_t* stored, size_t size, HGLOBAL* merged);
    uint8_t m_printSelection = 0, m_printAll = 1, m_pageRange = 0;
    // The data for the print-setup dialog, and what the grid takes from
    // its answer (while a preview is open too): print flags, paper,
    // orientation, scale and margins, then fit-to-pages or the scale
    // question. True when anything changed, so that the preview is made
    // again.
    // A printer's DEVMODE block (the Windows layout): the print command
    // writes the orientation, paper code and copies into it; before a
    // page starts, that page's orientation and paper go into it, and
    // kPageDevModeChanged asks for the DC to be reset with it
    // (kPageDevModeNone: no such page, the job stops).
    enum : int32_t { kPageDevModeNone = 0, kPageDevModeSame = 1, kPageDevModeChanged = 2 };
    void WriteDevMode(void* devMode, size_t size) const;
    int32_t SetPageDevMode(int32_t pageNumber, void* devMode, size_t size) const;
    LVPrintSetup GetPrintSetup(bool preview) const;
    bool ApplyPrintSetup(const LVPrintSetup& data);
    // The print loop's calls. The print flags of the dialog's answer
    // (PD_SELECTION, PD_PAGENUMS); the print or preview dialog's data and
    // what the grid takes back from it; pagination (with the wait window);
    // the pages the job prints (the dialog's ranges with the page-range
    // flag); the page's paper and orientation put into the printer's
    // DEVMODE before it starts; one page on the printer's DC (the continue
    // flag cleared past the last, a new print document every
    // pages-per-job pages); the end of the job.
    void TakePrintFlags(UINT flags);
    BOOL OnPreparePrinting(CGPrintInfo* info) override;
    void OnBeginPrinting(CGDC* dc, CGPrintInfo* info) override;
    BOOL ContinuePrinting(CGPrintInfo* info) override;
    BOOL OnStartPage(CGDC* dc, CGPrintInfo* info, int page) override;
    void OnPrint(CGDC* dc, CGPrintInfo* info) override;
    void OnEndPrinting(CGDC* dc, CGPrintInfo* info) override;
    // After printing page `pageNumber`, with that many pages in the current
    // print document: whether the next pages go into a new document (pages
    // per print job, so that long reports spool as several jobs).
    bool StartsNewPrintDocument(int32_t pageNumber, int32_t printedInDocument) const;
    // The print-setup window's data, its cancel (the saved page settings
    // come back) and its confirmation (the settings are kept and the
    // report printed at once).
    BOOL OnPreparePrintSetup(PrintParams* params) override;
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

    // ---- table layout and HTML ----
    bool BuildColumnLayout(LVBandList& columns, bool selectionOnly, int32_t originX) const;
    bool BuildRowLayout(LVBandList& rows, bool selectionOnly, int32_t originY, bool uniform) const;
    // The document (a page with its head) or the selected cells (a table
    // fragment) as HTML into out; false with an empty text when the user
    // cancels the large-report question or the output cannot be written.
    // Output beyond 1,000,000 characters spills into `file` (a temporary
    // file when none is given).
    bool WriteHtml(std::string& out, bool selectionOnly, std::FILE* file, bool* uniformUsed = nullptr);
    // More than 10,000 cells: IDYES for the uniform row layout, IDNO for
    // the exact one, IDCANCEL to stop. No prompts answers IDNO.
    virtual int AskLargeExport();
    // The window's background, for cells without a background colour.
    virtual COLORREF WindowBackground() const;

    // ---- exports to outside programs ----
    // Fills a copy of the template workbook (template file and sheet) with
    // the values of the cells whose link items of kind 2 name a place;
    // false when no template is set (the HTML route follows).
    bool ExportToExcelTemplate();
    // The page as a workbook (first sheet named after the report), as a
    // document through an import filter (none: the page itself), or in
    // the browser. False when it failed (the error was reported).
    bool ExportToExcel();
    bool ExportToOpenOffice(const char* filter);
    bool ExportToInternetExplorer();
    // The message titled "Выгрузка отчета во внешнее приложение." unless no
    // prompts are set; kept in m_lastExportError.
    void ShowExportError(const char* message);
    // Opens a file in a program for the user, not waiting for it.
    virtual bool ShowExternalFile(const char* program, const char* path);
    CString m_officeProgram = "soffice";  // the office suite
    CString m_browserProgram;             // empty: chromium, else xdg-open
    CString m_exportedFile;               // what the last export handed over
    CString m_lastExportError;
    int32_t m_exportProgress = 0;  // pages done by the template export

    // ---- selection and commands on it ----
    void SelectCell(CellId id, bool countOnly, bool silent);
    void DeselectCell(CellId id, bool countOnly);
    bool AddToSelectionList(CellId id);
    void ClearSelection(CellId keep = kNoCell);
    void SelectAll();
    virtual void SelectAllCmd() { SelectAll(); }
    bool IsCellSelected(CellId id) const;
    bool HasMultiSelection() const { return m_selCount > 1; }
    int32_t CountMarkedPageBreaks() const;
    void SetFocusCell(CellId id);
    CellId GetFocusCell() const { return m_focus; }
    void UnmarkPageBreaksExcept(int32_t index);
    void DeleteSelection();
    void AlignSelectedCells(int32_t type);
    void EqualizeSelectedCells(int32_t type);
    void ColorSelection(int32_t command, COLORREF color);
    int32_t GetSelectionCount() const { return m_selCount; }
    CellId GetSelected(int32_t i) const { return i >= 0 && i < m_selCount ? m_selection[i] : kNoCell; }

    // ---- mouse editing (client pixels) ----
    static constexpr int32_t kMoveThreshold = 5;
    static constexpr int32_t kWaitCursorCells = 10000;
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
    // whether any changed.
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
    // Paints the grid: the page grid, the cells, the page breaks and the
    // drag frame.
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

    // ---- style clipboard ----
    bool RegisterStyleClipboardFormat();
    void CopyStyle();
    void SetStylePasteMode(bool on) { m_stylePasteMode = on ? 1 : 0; }
    bool IsStylePasteMode() const { return m_stylePasteMode != 0; }
    void PasteStyle(bool finish, CellId id);
    // The 116-byte style block of a cell; empty for an invalid id.
    std::string BuildStyleClipBlock(CellId id) const;
    // Applies a style block to a cell; false for a block of the wrong size.
    bool ApplyStyleClipBlock(const uint8_t* data, size_t size, CellId id);
    // The number of data formats of the grid (PasteStyle keeps a larger
    // format number out).
    virtual int32_t GetDataFormatCount() const { return 0; }

    // ---- undo ----
    bool PushUndo();
    bool Undo();
    bool Redo();
    void RestoreSnapshot(const LVUndoSnapshot& snapshot);
    LVUndoStack& UndoStack() { return m_undo; }

    // ---- operations the report windows override ----
    virtual bool ShowCellMenu(CellId) { return false; }
    virtual bool ShowSectionMenu(int, int) { return false; }
    virtual void OnCellSelected(CellId) {}
    virtual void OnCellDeselected(CellId) {}
    virtual void OnSectionInserted(bool, int32_t) {}
    virtual void OnSectionDeleted(bool, int32_t) {}
    virtual void OnCellChanged(CellId) {}
    virtual bool IsReadOnly() const { return m_designMode != 0; }
    virtual void* GetDataFormat(int32_t) { return nullptr; }
    // ---- clipboard ----
    // Copies the selected cells as the private cell block, CF_TEXT and
    // "HTML Format"; false when nothing could be copied.
    virtual bool CopyToClipboard();
    // Pastes the private cell block; false when none is offered or the
    // clipboard cannot be opened.
    virtual bool Paste();
    bool RegisterCellClipboardFormat();
    // The private block's bytes for the selection, and the block size the
    // copy allocates for it.
    std::string BuildCellClipBlock(size_t* blockSize) const;
    // One line per row band from document top 0, cells separated by tabs.
    std::string BuildClipboardText() const;
    // Adds the cells of a block, each moved by (dx, dy), and selects them.
    // Every count, index and text is checked against the block: a bad
    // header gives -1, a record running past the end stops the paste, a
    // font index outside the block's fonts gives font 0 and a colour index
    // outside its colours no colour. The number of cells pasted.
    int32_t PasteCellBlock(const uint8_t* data, size_t size, int32_t dx, int32_t dy);

    // ---- window parts (overridden by a view without a window) ----
    virtual SIZE ViewClientSize() const;
    virtual void ApplyScrollBar(int bar, int32_t maximum, int32_t page, int32_t position, bool show);
    virtual void SendToRuler(UINT message, const int32_t pair[2]);
    virtual void SetFrameCaption(const char* text);
    virtual void InvalidateClientRect(const RECT* rect, bool erase);
    virtual void UpdateView();

    // ---- document fields (the report windows fill them) ----
    CString m_documentName;
    CString m_templateFile;
    CString m_templateSheet;
    CString m_captionPrefix;
    CellId m_focus = kNoCell;
    int32_t m_scrollX = 0, m_scrollY = 0;
    int32_t m_hScrollMax = 0, m_hScrollPage = 0, m_vScrollMax = 0, m_vScrollPage = 0;
    int32_t m_docWidth = 0, m_docHeight = 0;
    int32_t m_maxCellWidth = 0, m_maxCellHeight = 0;
    uint8_t m_modified = 0;
    uint8_t m_captionUpdates = 1;
    int32_t m_cellsAllocated = 0;
    uint8_t m_designMode = 0;
    uint8_t m_hBarShown = 0, m_vBarShown = 0;
    uint8_t m_redrawSuspended = 0;
    int32_t m_metric = 1;
    int32_t m_zoomX = kBasePixelsPerInch, m_zoomY = kBasePixelsPerInch;
    int32_t m_gridStep = 100;
    int32_t m_showGrid = 0;
    int32_t m_stripHeight = 381;
    int32_t m_printScale = 100;
    int32_t m_savedZoom = 100;
    int32_t m_pagesAcross = 0, m_pagesDown = 0;
    uint8_t m_scaledPrinting = 0;
    uint8_t m_fitToPages = 0;
    int32_t m_fontCount = 0;
    FontEntry m_fonts[kMaxFonts];
    int32_t m_colorCount = 0;
    ColorEntry m_colors[kMaxColors];
    LVImage m_images[kMaxImages];
    LVSection m_vSections[kMaxSections];
    int32_t m_vSectionCount = 0;
    LVSection m_hSections[kMaxSections];
    int32_t m_hSectionCount = 0;
    LVPageBreakList m_pageBreaks;
    CBTree* m_valuePool = nullptr;
    PageSettings m_page;
    PageSettings m_savedPage;
    uint8_t m_printAsPicture = 0;
    uint8_t m_noPrompts = 0;
    UINT m_printSetupMessage = 0;
    CGFontInfo m_captionFont;
    HWND m_ruler = nullptr;  // the ruler window of a report window, when it has one

    // Picture files this window wrote for picture cells; FreeDocument deletes
    // these and no other file a cell names.
    void RegisterCreatedFile(const char* path);
    bool IsCreatedFile(const char* path) const;

protected:
    // Adds or reuses a pool node for the key; null when memory runs out.
    const CBTreeNode* PoolValue(int32_t type, const void* data, int32_t size);
    // The pool node of a value of the language, stored by its type as
    // SetCellEvalValue stores it.
    const CBTreeNode* EvalValueNode(const CEvalValue& value);
    void ReleaseFont(int32_t index);
    void ReleaseColor(int32_t index);
    int32_t SectionStrips(bool vertical, int32_t position, bool endInclusive) const;
    int32_t ViewToDoc(bool vertical, int32_t client) const;
    void FreePages();
    bool RebuildPages(const LVUndoSnapshot& snapshot);
    void MoveCellsAfterSection(bool vertical, int32_t index, int32_t delta);
    // Each selected cell to the end (front) or the start (back) of its page.
    void MoveSelectedInPages(bool toFront);
    // Scroll codes (SB_*) of both bars.
    void HandleScroll(bool horizontal, UINT code, int position);

    CLVPage** m_pages = nullptr;
    int32_t m_pageCount = 0;
    int32_t m_pageCapacity = 0;
    CellId* m_selection = nullptr;
    int32_t m_selCount = 0;
    int32_t m_selCapacity = 0;
    LVUndoStack m_undo;
    std::vector<std::string> m_createdFiles;
    std::vector<CLVPrintPage> m_printPages;
    UINT m_cellFormat = 0;
    int32_t m_printPageCount = 0;

    std::string PythonProgram() const;
    // Runs the office helper with a job; its exit code, -1 when it cannot run.
    int RunOfficeScript(const std::string& job);
    // The page as HTML in a new temporary file; empty on failure.
    std::string WriteHtmlFile();
    // The start of the HTML routes: the page in a temporary file and the
    // first of the programs that is installed; false, with the message
    // `missing` (or the file's) reported, when either fails.
    bool PrepareHtmlExport(std::initializer_list<const char*> programs, const char* missing, std::string* html,
                           std::string* program);
    // The colour table as the cell painter reads it, and a paint info with
    // the screen's margins and resolution.
    void PrepareScreenPaint(uint64_t* palette, CCellPaintInfo* info) const;
    // Puts a cell's rectangles into the paint info for painting on the
    // screen (client pixels, no borders yet, the background flag set and
    // the focus mark); false when the cell, one pixel grown to the right
    // and down, misses the update rectangle. `view` gets its client
    // rectangle.
    bool PlaceCellForPaint(const CCell& cell, CellId id, const RECT& update, CCellPaintInfo* info, RECT* view) const;
    // Draws one cell whose rectangle the paint info holds: colours, the
    // font at fontDpi, data format and picture; `noBackground` for a cell
    // without a background colour, `background` (when given) in place of
    // the cell's own. `drawMode` is the cell painter's mode (-1: design
    // mode when the grid is in it, which leaves the selection unfilled).
    void PaintCell(HDC dc, CCell& cell, CCellPaintInfo* info, const uint64_t* palette, int32_t fontDpi,
                   COLORREF noBackground, int32_t drawMode = -1, const COLORREF* background = nullptr);
    LVDragState m_drag;
    uint8_t m_lockedLayout = 0;
    uint8_t m_stylePasteMode = 0;
    int32_t m_trackCursor = -1;
    HCURSOR m_loadedCursor = nullptr;
    UINT m_styleFormat = 0;

    friend class LVUndoStack;
};
