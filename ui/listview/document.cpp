// The grid's document: construction, reset, freeing, cell ids and the
// picture files it wrote.
#include "platform/kernel/fileapi.h"

#include "ui/listview/document.h"

// Brings the document to its default state, tears it down again and resolves cell ids to cells.
// Construction is a full reset, which runs the freeing code first, so that code has to cope with a
// document that holds nothing yet. A cell id combines a page number with an index in that page,
// and lookups check both. Freeing deletes a cell's picture file only if its path was registered as
// created here.
CLVDocument::CLVDocument()
{
    ResetDocument(true, false);
}

CLVDocument::~CLVDocument()
{
    // Nothing is shown any more while the document goes.
    m_view = nullptr;
    // The font table holds owning raw pointers, so the fonts must go here too.
    FreeDocument(false);
    m_undo.Clear();
    m_pageBreaks.Clear();
    m_valuePool.reset();
}

void CLVDocument::ResetDocument(bool clearAll, bool light)
{
    // A light reset replaces the value pool and the focus, then returns without telling the view.
    if (light) {
        m_valuePool = std::make_unique<CBTree>();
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
            // Cleared only after FreeDocument, which reads this flag to choose the picture files
            // to delete; the created-file list below waits for the same reason.
            image.pictureFromCell = 0;
        }
        m_docWidth = m_docHeight = m_maxCellWidth = m_maxCellHeight = 0;
        m_modified = 0;
        m_cellsAllocated = 0;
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
    // A full reset has just deleted the fonts and left this pointer null; otherwise the existing
    // object is reused.
    if (!m_fonts[0].font)
        m_fonts[0].font = new CGFontInfo;
    m_fonts[0].font->ResetToSystemFont(1);
    m_fonts[0].count = 1;
    m_colors[0] = ColorEntry{RGB(0, 0, 0), 1};
    ++m_fontCount;
    ++m_colorCount;
    m_valuePool = std::make_unique<CBTree>();
    m_gridStep = 100;
    m_printScale = 100;
    m_savedZoom = 100;
    m_showGrid = 0;
    m_designMode = 0;
    m_fitToPages = 0;
    m_pagesAcross = m_pagesDown = 0;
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
    // With the margins above, the page tile is 30000 - 2000 - 2000 = 26000 wide and 30000 - 2500 -
    // 2500 = 25000 high.
    m_page.pageWidth = m_page.pageHeight = 30000;
    m_page.copies = 1;
    m_focus = kNoCell;
    m_metric = 1;
    m_stripHeight = MetricStripHeight(1);
    m_zoomX = m_zoomY = kBasePixelsPerInch;
    m_captionUpdates = 1;
    // Comes last so that the view is told once the defaults are in place; during construction no
    // view is set and Unshown() takes the call.
    View().OnDocumentReset(clearAll);
}

void CLVDocument::FreeDocument(bool keepFonts)
{
    // Runs before the pages and the pool go, since the path is read from the cell's value. Picture
    // numbers start at 1: picture 3 is m_images[2].
    for (const auto& page : m_pages) {
        for (int32_t i = 0; i < page->m_count; ++i) {
            CCell& cell = page->m_cells[i];
            const int32_t image = cell.GetPictureIndex();
            const CBTreeNode* value = cell.GetContent();
            // Only picture files this document wrote itself are removed: a
            // cell's text comes from report data and may name any file.
            if (!m_designMode && image >= 1 && image <= kMaxImages && m_images[image - 1].pictureFromCell && value &&
                value->type == CBTreeNode::kText && value->data && IsCreatedFile(static_cast<const char*>(value->data)))
                DeleteFileA(static_cast<const char*>(value->data));
        }
    }
    FreePages();
    m_valuePool.reset();
    // The list's storage goes too (HasSelectionList).
    std::vector<CellId>().swap(m_selection);
    m_selCount = 0;
    if (!keepFonts) {
        for (FontEntry& entry : m_fonts) {
            delete entry.font;
            // Nulling the pointer lets a later FreeDocument, such as the destructor's, run without
            // deleting the font twice.
            entry = FontEntry{};
        }
    }
}

void CLVDocument::FreePages()
{
    m_pages.clear();
    m_pageIndex.Clear();
}

void CLVDocument::RegisterCreatedFile(const char* path)
{
    if (path && *path && !IsCreatedFile(path))
        m_createdFiles.emplace_back(path);
}

// Compares the exact text, case included, so another spelling of the same path does not match.
bool CLVDocument::IsCreatedFile(const char* path) const
{
    for (const std::string& created : m_createdFiles)
        if (created == path)
            return true;
    return false;
}

bool CLVDocument::IsValidCell(CellId id) const
{
    if (id == kNoCell || CellIndex(id) == 0xFFFF)
        return false;
    const int32_t page = CellPage(id);
    return page < GetPageCount() && CellIndex(id) < m_pages[static_cast<size_t>(page)]->m_count;
}

// The pointer leads into the page's own cells, so it must not be used after FreePages.
CCell* CLVDocument::GetCell(CellId id) const
{
    return IsValidCell(id) ? &m_pages[static_cast<size_t>(CellPage(id))]->m_cells[CellIndex(id)] : nullptr;
}
