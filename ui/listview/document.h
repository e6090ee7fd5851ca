// The report grid's document: a free-form plane of positioned cells on page
// tiles, with sections, page breaks, the font, colour and picture tables, a
// pool of cell values, the selection and the undo stack; its pagination
// onto printed pages and their drawing on any device, its print settings,
// and its HTML, table and outside-program exports.
//
// It owns no window. What it has to repaint, show or ask goes to the view
// over it (LVDocumentView); without one it takes the answers of a document
// no view shows, so a report is computed, paginated, printed and exported
// by a program without windows. Both report windows' documents (the
// computed report's and the designer's) derive from it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/base/btree.h"
#include "core/value/evalvalue.h"
#include "ui/framework/fontinfo.h"
#include "ui/listview/documentview.h"
#include "ui/listview/lvtypes.h"
#include "ui/listview/pageindex.h"
#include "ui/listview/printpages.h"
#include "ui/listview/tablelayout.h"
#include "ui/listview/undo.h"

struct CCellPaintInfo;

// "HTML Format" text (UTF-8) around a fragment of code page 1251 HTML: the
// 101-byte header with the offsets, the prefix and the tail.
std::string MakeClipboardHtml(const std::string& fragment);
// A report name as a sheet name: at most 31 characters, blanks in place of
// the characters : \ / ? * [ ] of a name.
std::string ExportSheetName(const char* documentName);
// Removes what the exports left for the outside programs (pages, the
// documents made of them, the office's private profile); runs by itself
// when the process ends.
void RemoveExportLeftovers();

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

class CLVDocument {
public:
    static constexpr int32_t kMaxFonts = 64;
    static constexpr int32_t kMaxColors = 256;
    static constexpr int32_t kNoColor = 255;
    static constexpr int32_t kMaxImages = 64;
    static constexpr int32_t kMaxSections = 64;
    static constexpr int32_t kBasePixelsPerInch = 120;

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

    CLVDocument();
    virtual ~CLVDocument();
    CLVDocument(const CLVDocument&) = delete;
    CLVDocument& operator=(const CLVDocument&) = delete;

    // ---- the view over the document (null: none) ----
    void SetView(LVDocumentView* view) { m_view = view; }
    LVDocumentView& View() const { return m_view ? *m_view : LVDocumentView::Unshown(); }
    bool HasView() const { return m_view != nullptr; }

    // ---- construction, reset, free ----
    void ResetDocument(bool clearAll, bool light);
    void FreeDocument(bool keepFonts);
    bool IsValidCell(CellId id) const;
    CCell* GetCell(CellId id) const;
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }
    CLVPage* GetPage(int32_t index) const
    {
        return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].get() : nullptr;
    }

    // ---- units, zoom and section strips ----
    int32_t UnitsPerInch() const { return MetricUnitsPerInch(m_metric); }
    void SetMetric(int32_t metric);
    int32_t LogicalToScreenX(int32_t n) const;
    int32_t LogicalToScreenY(int32_t n) const;
    int32_t ScreenToLogicalX(int32_t n) const;
    int32_t ScreenToLogicalY(int32_t n) const;
    // A document position in pixels at the zoom, with the section strips
    // before it and less the scroll position (document units); back again
    // (pixels beyond a section's band land on its end).
    int32_t DocToScreen(bool vertical, int32_t position, int32_t scroll, bool endInclusive) const;
    int32_t ScreenToDoc(bool vertical, int32_t pixels, int32_t scroll) const;
    // Zoom percentage: 10 and above as given; below 0 the fit of the
    // report (-1: of the selection) on the pages across and down; 0..9 the
    // fit of the page width in the view's client width. The zoom in force.
    int32_t SetZoom(int32_t zoom);
    int32_t GetZoom() const { return m_printScale; }
    void RecalcSectionPixels();

    // ---- geometry: snapping, paper, page tiles, extent ----
    int32_t GetSectionsAt(const RECT& rect) const;
    int32_t SnapToGrid(int32_t v) const;
    int32_t SnapRectToGrid(RECT* rect) const;
    SIZE GetPrintableSize() const;       // the tile: page size less margins
    SIZE GetPrintablePaperSize() const;  // paper size less margins
    int32_t AddPage(const RECT& rect);
    bool GetPageRect(int32_t page, RECT* out) const;
    bool GetPageOrigin(int32_t page, POINT* out) const;
    bool PageIntersectsRect(int32_t page, const RECT& rect) const;
    // The pages whose rectangles meet `area` (edges inclusive), ascending.
    void PagesMeeting(const RECT& area, std::vector<int32_t>* out) const;
    int32_t FindPageAt(POINT p) const;
    int32_t FindOrAddPage(RECT* rect);
    int32_t GetPageAbove(int32_t page) const;
    int32_t GetPageLeft(int32_t page) const;
    int32_t GetPageRight(int32_t page) const;
    int32_t GetPageBelow(int32_t page) const;
    void UpdateExtents(const RECT& rect);
    void GrowExtent(bool horizontal, int32_t delta);
    void RecalcExtents();
    void SetPaperSize(int32_t width, int32_t height);
    void SetPaperType(int32_t type);
    void SetOrientation(bool landscape);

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
    // Asks the view to repaint a cell; whether it is in sight.
    bool InvalidateCell(CellId id);
    void RedrawCell(CellId id);
    // Each selected cell to the end (front) or the start (back) of its page.
    void BringToFront();
    void SendToBack();
    void SetModified(bool modified);
    bool IsModified() const { return m_modified != 0; }
    // Adds or reuses a pool node for the key.
    const CBTreeNode* PoolValue(int32_t type, const void* data, int32_t size);
    // The pool node of a value of the language, stored by its type as
    // SetCellEvalValue stores it.
    const CBTreeNode* EvalValueNode(const CEvalValue& value);
    void ReleaseFont(int32_t index);
    void ReleaseColor(int32_t index);

    // ---- sections ----
    CString GetSectionCaption(bool vertical, const LVSection* record) const;
    int32_t FindSectionByName(bool vertical, const char* name) const;
    bool AddSection(LVSection& record, bool vertical);
    int32_t InsertSection(const LVSection& record, bool vertical, int32_t current);
    void DeleteSection(bool vertical, int32_t index);
    int32_t GetSectionCount(bool vertical) const { return vertical ? m_vSectionCount : m_hSectionCount; }
    const LVSection* GetSection(bool vertical, int32_t index) const;

    // ---- selection, focus and marked page breaks ----
    // With countOnly the cell is counted but not listed (a computed report
    // lists its selection when a rubber band ends, RebuildSelectionList);
    // the entries of such cells read as kNoCell until then.
    void SelectCell(CellId id, bool countOnly, bool silent);
    void DeselectCell(CellId id, bool countOnly);
    void AddToSelectionList(CellId id);
    void ClearSelection(CellId keep = kNoCell);
    void SelectAll();
    // Selects (select) or deselects the cells of a document rectangle;
    // whether any changed.
    bool SelectCellsInRect(const RECT& doc, bool select, bool countOnly);
    // The list made again from the cells' selected bits, in document order.
    void RebuildSelectionList();
    bool IsCellSelected(CellId id) const;
    bool HasMultiSelection() const { return m_selCount > 1; }
    int32_t GetSelectionCount() const { return m_selCount; }
    CellId GetSelected(int32_t i) const
    {
        return i >= 0 && i < m_selCount && static_cast<size_t>(i) < m_selection.size() ? m_selection[size_t(i)]
                                                                                       : kNoCell;
    }
    // The list entry of selection index i, for an operation that moves its
    // cell (SetCellRect); null where there is none.
    CellId* SelectedEntry(int32_t i)
    {
        return i >= 0 && i < m_selCount && static_cast<size_t>(i) < m_selection.size() ? &m_selection[size_t(i)]
                                                                                       : nullptr;
    }
    // Whether a selection list was made since the document was last freed.
    bool HasSelectionList() const { return m_selection.capacity() > 0; }
    void SetFocusCell(CellId id);
    CellId GetFocusCell() const { return m_focus; }
    void SetPageBreakMarked(int32_t index, bool marked);
    int32_t CountMarkedPageBreaks() const;
    void UnmarkPageBreaksExcept(int32_t index);
    void DeleteSelection();
    void AlignSelectedCells(int32_t type);
    void EqualizeSelectedCells(int32_t type);
    void ColorSelection(int32_t command, COLORREF color);

    // ---- drawing cells on a device ----
    // Fills the picture of the paint info; true when it allocated a buffer
    // the caller frees (std::free) after drawing.
    virtual bool GetCellImage(const CCell& cell, CCellPaintInfo* info) const;
    // The font a cell is drawn with (null: the system font).
    virtual const CGFontInfo* PaintFont(const CCell& cell) const { return m_fonts[cell.GetFontIndex()].font; }
    // Draws one cell whose rectangle the paint info holds: colours, the
    // font at fontDpi, data format and picture; `noBackground` for a cell
    // without a background colour, `background` (when given) in place of
    // the cell's own. `drawMode` is the cell painter's mode (-1: design
    // mode when the grid is in it, which leaves the selection unfilled).
    void PaintCell(HDC dc, CCell& cell, CCellPaintInfo* info, const uint64_t* palette, int32_t fontDpi,
                   COLORREF noBackground, int32_t drawMode = -1, const COLORREF* background = nullptr);
    // The colour table as the cell painter reads it.
    void FillPalette(uint64_t* palette) const;

    // ---- pagination and printed pages ----
    // Size of the page table: pages across and down.
    void CountPrintPages(int32_t* across, int32_t* down) const;
    void FreePrintPages();
    // Assigns every cell (only the selected ones with selectionOnly) to a
    // printed page by its centre; false when no page results.
    bool PreparePrintPages(bool selectionOnly);
    int32_t GetPrintPageCount() const { return static_cast<int32_t>(m_printPages.size()); }
    const CLVPrintPage* GetPrintPage(int32_t number) const
    {
        return number >= 1 && number <= GetPrintPageCount() ? &m_printPages[static_cast<size_t>(number - 1)] : nullptr;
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
    void DrawMarginGuides(HDC dc, const RECT& margins, HDC device = nullptr) const;
    // Hooks of the computed report around a page's cells (page header and
    // footer): each is called for the band beside the margin (inside
    // clear) and for the band inside the margins (inside set).
    virtual void BeginPrintPage(const LVPrintBand&) {}
    virtual void EndPrintPage(const LVPrintBand&) {}
    // Page `number` on a printer's (or a preview's) DC at the resolution
    // of `device` (null: the DC's own; a preview gives the printer's), as a
    // picture when the document prints so; false for no such page.
    bool PrintPage(HDC dc, int32_t number, bool preview, HDC device = nullptr);
    // Before page `number` starts: its paper and orientation into the
    // printer's DEVMODE block, and the DC reset with it when they changed.
    void ResetPrinterForPage(HDC printer, int32_t number, void* devMode, size_t size) const;
    // Prints the report (its selected cells with selectionOnly) without a
    // window on a printer by name ("PDF": the PDF printer), into `output`
    // when it is given (for the PDF printer, the PDF file): the paper,
    // orientation and copies of the page settings, a new print document
    // every pages-per-job pages, scaled when the settings say so (without
    // a question when no view shows the document). False, with nothing
    // delivered, when there is no page, no such printer or a page failed.
    bool PrintWithoutWindow(const char* printer, const char* output, bool selectionOnly = false);
    // The report as a PDF file (the PDF printer printing into it).
    bool ExportToPdf(const char* path) { return PrintWithoutWindow("PDF", path); }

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
    // EndScaledPrinting); a scale other than 100 % is used when the view's
    // user agrees or no prompts are set.
    void PrepareScaledPrinting();
    void EndScaledPrinting();
    // The print flags of a print dialog's answer (PD_SELECTION, PD_PAGENUMS).
    void TakePrintFlags(UINT flags);
    // A printer's DEVMODE block (the Windows layout): the print command
    // writes the orientation, paper code and copies into it; before a
    // page starts, that page's orientation and paper go into it, and
    // kPageDevModeChanged asks for the DC to be reset with it
    // (kPageDevModeNone: no such page, the job stops).
    enum : int32_t { kPageDevModeNone = 0, kPageDevModeSame = 1, kPageDevModeChanged = 2 };
    void WriteDevMode(void* devMode, size_t size) const;
    int32_t SetPageDevMode(int32_t pageNumber, void* devMode, size_t size) const;
    // The data for the print-setup dialog, and what the grid takes from
    // its answer (while a preview is open too): print flags, paper,
    // orientation, scale and margins, then fit-to-pages or the scale
    // question. True when anything changed, so that the preview is made
    // again.
    LVPrintSetup GetPrintSetup(bool preview) const;
    bool ApplyPrintSetup(const LVPrintSetup& data);
    // After printing page `pageNumber`, with that many pages in the current
    // print document: whether the next pages go into a new document (pages
    // per print job, so that long reports spool as several jobs).
    bool StartsNewPrintDocument(int32_t pageNumber, int32_t printedInDocument) const;

    // ---- table layout and HTML ----
    bool BuildColumnLayout(LVBandList& columns, bool selectionOnly, int32_t originX) const;
    bool BuildRowLayout(LVBandList& rows, bool selectionOnly, int32_t originY, bool uniform) const;
    // The document (a page with its head) or the selected cells (a table
    // fragment) as HTML into out; false with an empty text when the user
    // cancels the large-report question or the output cannot be written.
    // Output beyond 1,000,000 characters spills into `file` (a temporary
    // file when none is given).
    bool WriteHtml(std::string& out, bool selectionOnly, std::FILE* file, bool* uniformUsed = nullptr);
    // The page as an HTML file at `path` (code page 1251, as WriteHtml
    // writes it); false when it cannot be written.
    bool WriteHtmlFile(const char* path);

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
    // Keeps the message in m_lastExportError and shows it, titled
    // "Выгрузка отчета во внешнее приложение.", unless no prompts are set.
    void ShowExportError(const char* message);
    CString m_officeProgram = "soffice";  // the office suite
    CString m_browserProgram;             // empty: chromium, else xdg-open
    CString m_exportedFile;               // what the last export handed over
    CString m_lastExportError;
    // The program of the last export's file ended with an error during its
    // start: its files go and the export's failure is reported.
    void ViewerFailed();
    // What that failure says and removes (set while the file is shown).
    CString m_viewerFailure;
    std::vector<std::string> m_viewerFiles;
    int32_t m_exportProgress = 0;  // pages done by the template export

    // ---- clipboard blocks ----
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
    // The 116-byte style block of a cell; empty for an invalid id.
    std::string BuildStyleClipBlock(CellId id) const;
    // Applies a style block to a cell; false for a block of the wrong size.
    bool ApplyStyleClipBlock(const uint8_t* data, size_t size, CellId id);
    // The data formats of the cells (ApplyStyleClipBlock keeps a larger
    // format number out), and format group n (1-based), or null.
    virtual int32_t GetDataFormatCount() const { return 0; }
    virtual void* GetDataFormat(int32_t) { return nullptr; }

    // ---- undo ----
    bool PushUndo();
    bool Undo();
    bool Redo();
    void RestoreSnapshot(const LVUndoSnapshot& snapshot);
    LVUndoStack& UndoStack() { return m_undo; }

    // Picture files this document wrote for picture cells; FreeDocument
    // deletes these and no other file a cell names.
    void RegisterCreatedFile(const char* path);
    bool IsCreatedFile(const char* path) const;

    // ---- the document's records (the report windows fill them) ----
    CString m_documentName;
    CString m_templateFile;
    CString m_templateSheet;
    CString m_captionPrefix;
    CString m_previewStatus;  // "Страница n из m" of the last preview page
    CellId m_focus = kNoCell;
    int32_t m_docWidth = 0, m_docHeight = 0;
    int32_t m_maxCellWidth = 0, m_maxCellHeight = 0;
    // The grid shown inside a host's pane: the extent follows the cells
    // alone, with no printed page as its least size.
    uint8_t m_embeddedLayout = 0;
    uint8_t m_modified = 0;
    uint8_t m_captionUpdates = 1;
    int32_t m_cellsAllocated = 0;
    uint8_t m_designMode = 0;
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
    std::unique_ptr<CBTree> m_valuePool;
    PageSettings m_page;
    PageSettings m_savedPage;
    uint8_t m_printAsPicture = 0;
    uint8_t m_noPrompts = 0;
    uint8_t m_printSelection = 0, m_printAll = 1, m_pageRange = 0;

protected:
    int32_t SectionStrips(bool vertical, int32_t position, bool endInclusive) const;
    void FreePages();
    bool RebuildPages(const LVUndoSnapshot& snapshot);
    void MoveCellsAfterSection(bool vertical, int32_t index, int32_t delta);
    void MoveSelectedInPages(bool toFront);

    std::vector<std::unique_ptr<CLVPage>> m_pages;
    CLVPageIndex m_pageIndex;         // the pages by place, kept by AddPage and FreePages
    std::vector<CellId> m_selection;  // the listed entries (see SelectCell)
    int32_t m_selCount = 0;
    LVUndoStack m_undo;
    std::vector<std::string> m_createdFiles;
    std::vector<CLVPrintPage> m_printPages;

private:
    // A cell font made for one device resolution, kept by what it was made
    // from (description, points, resolution) so that a change of the font
    // table never reaches a stale entry.
    struct PaintFontEntry {
        LOGFONTA source;
        int32_t points;
        int32_t dpi;
        CGFontInfo scaled;
    };
    const CGFontInfo* ScaledPaintFont(const CGFontInfo* source, int32_t fontDpi);

    LVDocumentView* m_view = nullptr;
    std::vector<PaintFontEntry> m_paintFonts;
    size_t m_lastPaintFont = 0;

    friend class LVUndoStack;
};
