// The grid's document: construction, reset, freeing, cell ids, and the
// window parts the model reaches through virtual operations.
#include "platform/kernel/fileapi.h"

#include <cstdlib>
#include <cstring>

#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/listview/listview.h"

// Builds, empties and frees the grid's state: pages of cells, the value pool, fonts, colours,
// images and page setup. The constructor goes through ResetDocument, which has FreeDocument give
// back the old content before it sets the defaults; the destructor calls FreeDocument too. A cell
// id holds a page number and an index in that page, and GetCell turns it into a pointer once
// IsValidCell has accepted it. The window operations that change something on screen first test
// for a window, ruler or frame, so the model can run without them.
CCListView::CCListView()
{
    // Whoever made the grid deletes it (the report windows decide for
    // themselves when their window goes).
    m_autoDelete = FALSE;
    ResetDocument(true, false);
}

CCListView::~CCListView()
{
    FreeDocument(false);
    m_undo.Clear();
    m_pageBreaks.Clear();
    delete m_valuePool;
    m_valuePool = nullptr;
}

// A light reset swaps in a new value pool, drops the focus and leaves the rest alone. Otherwise
// names and pictures go, clearAll adds pages, sections, colours and page setup, and the defaults
// are set with or without clearAll.
void CCListView::ResetDocument(bool clearAll, bool light)
{
    if (light) {
        delete m_valuePool;
        m_valuePool = new CBTree;
        m_focus = kNoCell;
        return;
    }
    m_documentName.Empty();
    m_templateFile.Empty();
    m_templateSheet.Empty();
    m_captionPrefix.Empty();
    for (LVImage& image : m_images) {
        image.name.Empty();
        image.picture.Clear();
    }
    if (clearAll) {
        // This has to come before the image flags and m_createdFiles are cleared below:
        // FreeDocument reads both to decide which picture files to delete. It also reads
        // m_designMode, which is still the old document's here.
        FreeDocument(false);
        m_undo.Clear();
        m_pageBreaks.Clear();
        for (int32_t i = 0; i < kMaxSections; ++i) {
            m_vSections[i].Reset();
            m_hSections[i].Reset();
        }
        m_vSectionCount = m_hSectionCount = 0;
        for (LVImage& image : m_images) {
            image.reference = image.stretch = 0;
            image.pictureFromCell = 0;
        }
        m_scrollX = m_scrollY = 0;
        m_hScrollMax = m_hScrollPage = m_vScrollMax = m_vScrollPage = 0;
        m_docWidth = m_docHeight = m_maxCellWidth = m_maxCellHeight = 0;
        m_modified = 0;
        m_cellsAllocated = 0;
        m_hBarShown = m_vBarShown = 0;
        m_fontCount = 0;
        m_colorCount = 0;
        for (ColorEntry& colour : m_colors)
            colour = ColorEntry{};
        m_page = PageSettings{};
        m_savedPage = PageSettings{};
        m_noPrompts = 0;
        m_scaledPrinting = 0;
        m_createdFiles.clear();
    }
    if (!m_fonts[0].font)
        m_fonts[0].font = new CGFontInfo;
    m_fonts[0].font->ResetToSystemFont(1);
    m_fonts[0].count = 1;
    m_colors[0] = ColorEntry{RGB(0, 0, 0), 1};
    ++m_fontCount;
    ++m_colorCount;
    m_captionFont.SetPointSize(7);
    m_captionFont.SetBold(true);
    delete m_valuePool;
    m_valuePool = new CBTree;
    m_gridStep = 100;
    m_printScale = 100;
    m_savedZoom = 100;
    m_showGrid = 0;
    m_designMode = 0;
    m_scrollX = m_scrollY = 0;
    m_fitToPages = 0;
    m_pagesAcross = m_pagesDown = 0;
    m_printSetupMessage = RegisterWindowMessageA("PRINTSETUP_INFOMSG");
    m_printAsPicture = 0;
    m_page.paperType = 0;
    m_page.dmPaper = PaperTypeToDmPaper(0);
    m_page.orientation = 0;
    m_page.paperWidth = 21000;
    m_page.paperHeight = 29700;
    m_page.margins[0] = 2000;
    m_page.margins[1] = 2500;
    m_page.margins[2] = 2000;
    m_page.margins[3] = 2500;
    m_page.pageWidth = m_page.pageHeight = 30000;
    m_page.copies = 1;
    m_focus = kNoCell;
    m_metric = 1;
    m_stripHeight = MetricStripHeight(1);
    m_zoomX = m_zoomY = kBasePixelsPerInch;
    m_captionUpdates = 1;
}

void CCListView::FreeDocument(bool keepFonts)
{
    // Runs while the pages and the value pool still exist, since the file names are read from the
    // cells' contents.
    for (int32_t p = 0; p < m_pageCount; ++p) {
        CLVPage* page = m_pages[p];
        for (int32_t i = 0; i < page->m_count; ++i) {
            CCell& cell = page->m_cells[i];
            // Picture numbers start at 1, so picture 1 is m_images[0]; the range test below keeps
            // 0 and numbers past kMaxImages out of the array.
            const int32_t image = cell.GetPictureIndex();
            const CBTreeNode* value = cell.GetContent();
            // Only picture files this window wrote itself are removed: a
            // cell's text comes from report data and may name any file.
            if (!m_designMode && image >= 1 && image <= kMaxImages && m_images[image - 1].pictureFromCell && value &&
                value->type == CBTreeNode::kText && value->data && IsCreatedFile(static_cast<const char*>(value->data)))
                DeleteFileA(static_cast<const char*>(value->data));
        }
    }
    FreePages();
    delete m_valuePool;
    m_valuePool = nullptr;
    std::free(m_selection);
    m_selection = nullptr;
    m_selCount = m_selCapacity = 0;
    if (!keepFonts) {
        for (FontEntry& entry : m_fonts) {
            delete entry.font;
            entry = FontEntry{};
        }
    }
}

void CCListView::FreePages()
{
    for (int32_t p = 0; p < m_pageCount; ++p)
        delete m_pages[p];
    // The page objects are released with delete and the pointer array with free, so each must be
    // allocated to match. The zeroed count lets a second call find nothing to do.
    std::free(m_pages);
    m_pages = nullptr;
    m_pageCount = m_pageCapacity = 0;
}

void CCListView::RegisterCreatedFile(const char* path)
{
    if (path && *path && !IsCreatedFile(path))
        m_createdFiles.emplace_back(path);
}

bool CCListView::IsCreatedFile(const char* path) const
{
    // Compares the exact spelling: a path that differs in case or form counts as another file and
    // is not deleted.
    for (const std::string& created : m_createdFiles)
        if (created == path)
            return true;
    return false;
}

// A slot below m_count is enough; an empty cell passes too, so callers that want content test
// IsEmpty themselves.
bool CCListView::IsValidCell(CellId id) const
{
    if (id == kNoCell || CellIndex(id) == 0xFFFF)
        return false;
    const int32_t page = CellPage(id);
    return page < m_pageCount && CellIndex(id) < m_pages[page]->m_count;
}

CCell* CCListView::GetCell(CellId id) const
{
    return IsValidCell(id) ? &m_pages[CellPage(id)]->m_cells[CellIndex(id)] : nullptr;
}

// ---- window parts ----

SIZE CCListView::ViewClientSize() const
{
    return GetClientSize();
}

void CCListView::ApplyScrollBar(int bar, int32_t maximum, int32_t page, int32_t position, bool show)
{
    if (!GetSafeHwnd())
        return;
    if (!show) {
        ShowScrollBar(bar, FALSE);
        return;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // With SIF_DISABLENOSCROLL a bar that has nothing to scroll is greyed instead of hidden;
    // hiding is left to the show flag.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    SetScrollInfo(bar, &info, TRUE);
    ShowScrollBar(bar, TRUE);
}

// SendMessageA returns after the ruler has handled the message, so the caller may pass a local
// array, as HandleScroll does.
void CCListView::SendToRuler(UINT message, const int32_t pair[2])
{
    if (m_ruler)
        SendMessageA(m_ruler, message, static_cast<WPARAM>(GetDlgCtrlID(GetSafeHwnd())),
                     reinterpret_cast<LPARAM>(pair));
}

void CCListView::SetFrameCaption(const char* text)
{
    if (CGWnd* frame = GetParentFrame())
        SetWindowTextA(frame->GetSafeHwnd(), text);
}

void CCListView::InvalidateClientRect(const RECT* rect, bool erase)
{
    if (GetSafeHwnd())
        InvalidateRect(GetSafeHwnd(), rect, erase);
}

void CCListView::UpdateView()
{
    if (GetSafeHwnd() && !m_redrawSuspended)
        UpdateWindow(GetSafeHwnd());
}
