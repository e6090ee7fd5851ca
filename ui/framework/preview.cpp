// The print preview: opening and closing on a printing view, the current
// page, paging, the one/two pages switch, zooming and the commands' states.
#include "ui/framework/preview.h"

#include "platform/kernel/strtable.h"
#include "platform/print/printdc.h"
#include "ui/framework/app.h"
#include "ui/framework/printparams.h"
#include "ui/framework/wndclass.h"

#include <algorithm>

// Runs a print job of another view against a preview DC, which takes its attributes from the
// printer DC and can draw to a window. OpenPreview builds the print info and both DCs, lets the
// printing view prepare and begin, and then shows the first page; ClosePreview hands the same
// objects back to the view to finish. Paging goes through TurnPage and SetCurrentPage, which keeps
// the page within the view's range and has the window repainted. Zoom state 0 is the page
// overview, 1 and 2 are the enlarged states, and the update handlers enable commands from this
// state.
CG_IMPLEMENT_DYNCREATE(CGPreviewView, CGScrollView)

CG_BEGIN_MESSAGE_MAP(CGPreviewView, CGScrollView)
CG_ON_COMMAND(CG_ID_PREVIEW_CLOSE, ClosePreview)
CG_ON_COMMAND(CG_ID_PREVIEW_NUMPAGE, OnNumPageChange)
CG_ON_COMMAND(CG_ID_PREVIEW_NEXT, OnNextPage)
CG_ON_COMMAND(CG_ID_PREVIEW_PREV, OnPrevPage)
CG_ON_COMMAND(CG_ID_PREVIEW_PRINT, OnPreviewPrint)
CG_ON_COMMAND(CG_ID_PREVIEW_ZOOMIN, OnZoomIn)
CG_ON_COMMAND(CG_ID_PREVIEW_ZOOMOUT, OnZoomOut)
CG_ON_COMMAND(CG_ID_PREVIEW_FIRST, OnFirstPage)
CG_ON_COMMAND(CG_ID_PREVIEW_LAST, OnLastPage)
CG_ON_UPDATE_COMMAND_UI(CG_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
CG_ON_UPDATE_COMMAND_UI(CG_ID_PREVIEW_NEXT, OnUpdateNextPage)
CG_ON_UPDATE_COMMAND_UI(CG_ID_PREVIEW_LAST, OnUpdateNextPage)
CG_ON_UPDATE_COMMAND_UI(CG_ID_PREVIEW_PREV, OnUpdatePrevPage)
CG_ON_UPDATE_COMMAND_UI(CG_ID_PREVIEW_FIRST, OnUpdatePrevPage)
CG_ON_UPDATE_COMMAND_UI(CG_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
CG_ON_UPDATE_COMMAND_UI(CG_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
CG_END_MESSAGE_MAP()

namespace {

const StringResource kPreviewStrings[] = {
    {CG_IDS_ONEPAGE, "&Одна страница"},
    {CG_IDS_TWOPAGE, "&Две страницы"},
};
// The initialiser registers the strings during static initialisation, before a menu text can ask
// for them; the constructor merely mentions the flag.
const bool kStringsRegistered =
    RegisterStringResources(kPreviewStrings, static_cast<int>(sizeof kPreviewStrings / sizeof kPreviewStrings[0]));

constexpr uint32_t kReturnDC = 0x100u;
const char kSettingsSection[] = "Settings";
const char kPreviewPagesEntry[] = "PreviewPages";

}  // namespace

CGPreviewView::CGPreviewView()
{
    (void)kStringsRegistered;
    m_mapMode = MM_TEXT;
    m_center = 1;
}

CGPreviewView::~CGPreviewView()
{
    CloseState();
}

BOOL CGPreviewView::PreCreateWindow(CREATESTRUCTA& cs)
{
    // The preview works as a child window only; any other style stops the creation.
    if (!(cs.style & WS_CHILD))
        return FALSE;
    cs.lpszClass = CG_WNDCLASS_PREVIEW;
    return CGScrollView::PreCreateWindow(cs);
}

int32_t CGPreviewView::GetFirstPage() const
{
    return LiveView() && m_info ? m_printingView->GetFirstPage(m_info.get()) : 1;
}

// The 0xFFFF given without a live view or print info is above the limit in SetPageScrollBar, so
// the page bar is hidden in that case.
int32_t CGPreviewView::GetLastPage() const
{
    return LiveView() && m_info ? m_printingView->GetLastPage(m_info.get()) : 0xFFFF;
}

// The order matters: the view must have prepared a printer DC before the preview DC can take its
// attributes, and OnBeginPrinting must run before pages are shown. Returns FALSE if there is no
// view, if preparing is refused or if no printer is found.
BOOL CGPreviewView::OpenPreview(CGView* printingView, HGLOBAL devMode, HGLOBAL devNames, int32_t page)
{
    if (!printingView)
        return FALSE;
    m_printingView = printingView;
    CGWinApp* app = CurrentWinApp();
    // 0 means the setting has not been loaded yet. A stored value outside 1 to kMaxPages is pulled
    // to the nearer limit.
    if (app && app->m_nPreviewPages == 0)
        app->m_nPreviewPages = std::clamp(app->GetSettingInt(kSettingsSection, kPreviewPagesEntry, 1), 1, kMaxPages);

    m_info = std::make_unique<CGPrintInfo>();
    m_info->m_params = new PrintParams;
    if (printingView->m_printParams)
        m_info->m_params->CopyFrom(*printingView->m_printParams);
    m_info->m_params->flags = (m_info->m_params->flags | PD_PRINTSETUP) & ~kReturnDC;
    m_info->m_params->hDevMode = devMode;
    m_info->m_params->hDevNames = devNames;
    // The handles stay the caller's.
    m_info->m_params->borrowedHandles = 1;
    m_info->SyncPageRanges();
    m_info->m_currentPage = page;
    m_info->m_preview = true;
    m_previewDC = std::make_unique<CGPreviewDC>();

    if (!printingView->OnPreparePrinting(m_info.get()))
        return FALSE;
    // A view that prepared no printer gets the one its parameters name.
    if (!m_info->m_printerDC && !printingView->PrintSetupFromInfo(m_info.get()))
        return FALSE;
    // Done a second time because the view was given the print info in between and may have changed
    // the page range.
    m_info->SyncPageRanges();

    m_printerDC.Attach(m_info->m_printerDC);
    m_previewDC->SetAttributeDC(m_info->m_printerDC);
    m_previewDC->m_bPrinting = TRUE;
    // SaveDC and RestoreDC enclose OnBeginPrinting, so that what the view selects or sets in the
    // printer DC does not stay there.
    const int saved = ::SaveDC(m_info->m_printerDC);
    if (m_hWnd) {
        // The window DC is lent for this one call. The preview DC lets go of it before ReleaseDC
        // gives it back.
        HDC window = ::GetDC(m_hWnd);
        m_previewDC->SetOutputDC(window);
        printingView->OnBeginPrinting(m_previewDC.get(), m_info.get());
        m_previewDC->ReleaseOutputDC();
        ::ReleaseDC(m_hWnd, window);
    } else {
        printingView->OnBeginPrinting(m_previewDC.get(), m_info.get());
    }
    ::RestoreDC(m_info->m_printerDC, saved);

    m_printerDpi = SIZE{GetDeviceCaps(m_info->m_printerDC, LOGPIXELSX), GetDeviceCaps(m_info->m_printerDC, LOGPIXELSY)};
    m_pages = std::clamp(m_info->m_previewPages == 0 ? 1 : m_info->m_previewPages, 1, kMaxPages);
    m_zoomOutPages = m_pages;
    SetScrollSizes(MM_TEXT, SIZE{1, 1});
    if (m_hWnd)
        ShowScrollBar(SB_HORZ, FALSE);
    // The range is set before SetCurrentPage sets the thumb position within it.
    SetPageScrollBar();
    SetCurrentPage(page, TRUE);
    // -1 stands for the preview as a whole, not for a page; ClosePreview sends the matching
    // OnEndPage with -1.
    return printingView->OnStartPage(m_previewDC.get(), m_info.get(), -1);
}

BOOL CGPreviewView::ReopenPreview(HGLOBAL devMode, HGLOBAL devNames)
{
    // View and page are read first, because CloseState sets the current page back to 1. If the
    // view is gone, OpenPreview gets null and answers FALSE with the state closed.
    CGView* view = LiveView();
    const int32_t page = m_currentPage;
    CloseState();
    return OpenPreview(view, devMode, devNames, page);
}

void CGPreviewView::CloseState()
{
    // Both DC objects let go of the printer DC before m_info is destroyed, since the handle came
    // from there.
    m_printerDC.Detach();
    if (m_previewDC) {
        m_previewDC->ReleaseAttributeDC();
        m_previewDC.reset();
    }
    m_info.reset();
    m_zoomOutPages = 0;
    m_currentPage = 1;
    m_pages = 0;
    m_printerDpi = SIZE{0, 0};
    for (PageInfo& place : m_pageInfo)
        place = PageInfo{};
    // A cursor must not be destroyed while it is in use, so the arrow is shown first.
    // MagnifyCursor creates a new one when it is needed again.
    if (m_magnify) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        ::DestroyCursor(m_magnify);
        m_magnify = nullptr;
    }
}

void CGPreviewView::SetPageScrollBar()
{
    if (!m_hWnd)
        return;
    const int32_t first = GetFirstPage(), last = GetLastPage();
    // Ranges past 0x7FFF, the limit of a 16-bit scroll position, get no bar.
    if (!m_info || last > 0x7FFF || last - first > 0x7FFF) {
        ShowScrollBar(SB_VERT, FALSE);
        return;
    }
    ShowScrollBar(SB_VERT, TRUE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE | SIF_RANGE;
    info.nMin = first;
    info.nMax = last;
    // A page size of 1 lets the thumb reach nMax: for pages 1 to 12 the last position is 12.
    info.nPage = 1;
    if (!SetScrollInfo(SB_VERT, &info, FALSE))
        SetScrollRange(SB_VERT, first, last, FALSE);
}

void CGPreviewView::SetCurrentPage(int32_t page, BOOL recompute)
{
    const int32_t first = GetFirstPage(), last = GetLastPage();
    // std::clamp needs a lower limit no greater than the upper one, so a last page below the first
    // is raised to it. With pages 3 to 7, a request for 9 gives 7.
    m_currentPage = std::clamp(page, first, std::max(first, last));
    if (m_zoomState == 0 && m_hWnd)
        SetScrollPos(SB_VERT, m_currentPage, TRUE);
    // A zero ratioNum marks the place as not measured, so its scale is worked out again.
    if (recompute)
        for (PageInfo& place : m_pageInfo)
            place.ratioNum = 0;
    if (m_hWnd) {
        NotifyOwner(CG_PREVIEW_PAGE_CHANGED);
        Invalidate(TRUE);
    }
}

void CGPreviewView::ClosePreview()
{
    CGView* view = LiveView();
    // Without a running preview there is nothing to end in the view, so the window is just
    // destroyed.
    if (!m_info || !view) {
        if (m_hWnd)
            DestroyWindow();
        return;
    }
    // The view receives the page shown last through the print info.
    m_info->m_currentPage = m_currentPage;
    view->OnEndPage(m_previewDC.get(), m_info.get(), -1);
    // Ends printing and destroys this window (and, with auto-delete, this
    // object): nothing of it may be touched afterwards.
    view->OnEndPrintPreview(m_previewDC.get(), m_info.get(), POINT{0, 0}, this);
}

void CGPreviewView::OnPreviewPrint()
{
    CGWnd* main = GetMainWindow();
    // The handle is kept in a local because ClosePreview may delete this object. After that call
    // no member is used, and IsWindow checks that the main window itself survived.
    HWND mainWnd = main ? main->GetSafeHwnd() : nullptr;
    ClosePreview();
    if (mainWnd && IsWindow(mainWnd))
        ::SendMessageA(mainWnd, WM_COMMAND, CG_ID_FILE_PRINT, 0);
}

void CGPreviewView::OnNumPageChange()
{
    // Swaps 1 and 2 (3 - 1 = 2, 3 - 2 = 1), so it relies on m_pages being one of them. The choice
    // is stored for later previews.
    m_pages = 3 - m_pages;
    if (CGWinApp* app = CurrentWinApp()) {
        app->m_nPreviewPages = m_pages;
        app->WriteSettingInt(kSettingsSection, kPreviewPagesEntry, m_pages);
    }
    m_zoomOutPages = m_pages;
    SetCurrentPage(m_currentPage, TRUE);
}

namespace {

// Leaves the current page (the view may refuse), moves to `target` and,
// when the view starts the page, measures the places shown again.
void TurnPage(CGPreviewView* preview, CGView* view, CGPrintInfo* info, CGPreviewDC* dc, int32_t target, int placesShown)
{
    // Ending the page comes first, while the current page is still the old one, so that a refusal
    // leaves everything as it was.
    if (view && !view->OnEndPage(dc, info, preview->GetCurrentPage()))
        return;
    preview->SetCurrentPage(target, TRUE);
    // Asks for the page again instead of using target, as SetCurrentPage may have clamped it. If
    // the view refuses the start, the new page stays current but the places are not measured here.
    if (!view || view->OnStartPage(dc, info, preview->GetCurrentPage()))
        for (int i = 0; i < placesShown; ++i)
            preview->SetScaledSize(i);
}

}  // namespace

void CGPreviewView::OnNextPage()
{
    // Moves by a single page even when two are shown: pages 1 and 2 are followed by 2 and 3.
    TurnPage(this, LiveView(), m_info.get(), m_previewDC.get(), m_currentPage + 1, m_pages);
}

void CGPreviewView::OnPrevPage()
{
    TurnPage(this, LiveView(), m_info.get(), m_previewDC.get(), m_currentPage - 1, m_pages);
}

void CGPreviewView::OnFirstPage()
{
    TurnPage(this, LiveView(), m_info.get(), m_previewDC.get(), GetFirstPage(), m_pages);
}

void CGPreviewView::OnLastPage()
{
    TurnPage(this, LiveView(), m_info.get(), m_previewDC.get(), GetLastPage(), m_pages);
}

void CGPreviewView::OnZoomIn()
{
    SetZoomState(std::min(m_zoomState + 1, 2), 0, POINT{0, 0});
}

void CGPreviewView::OnZoomOut()
{
    SetZoomState(std::max(m_zoomState - 1, 0), 0, POINT{0, 0});
}

void CGPreviewView::OnUpdateNumPageChange(CGCmdUI* ui)
{
    // While enlarged, the text follows the page count that zooming out will return to.
    const int shown = m_zoomState == 0 ? m_pages : m_zoomOutPages;
    CString text;
    // The text names what the command will do, so one page shown offers two.
    text.LoadString(shown == 1 ? CG_IDS_TWOPAGE : CG_IDS_ONEPAGE);
    ui->SetText(text);
    ui->Enable(m_zoomState == 0 && kMaxPages == 2 && (GetLastPage() > 1 || m_pages > 1));
}

void CGPreviewView::OnUpdateNextPage(CGCmdUI* ui)
{
    // The last page in view is current + shown - 1. With pages 4 and 5 of 5, 4 + 2 - 1 = 5 is not
    // below 5 and the command is disabled.
    ui->Enable(m_currentPage + m_pages - 1 < GetLastPage());
}

void CGPreviewView::OnUpdatePrevPage(CGCmdUI* ui)
{
    ui->Enable(GetFirstPage() < m_currentPage);
}

void CGPreviewView::OnUpdateZoomIn(CGCmdUI* ui)
{
    ui->Enable(m_zoomState < 2);
}

void CGPreviewView::OnUpdateZoomOut(CGCmdUI* ui)
{
    ui->Enable(m_zoomState > 0);
}

void CGPreviewView::ShowPageNumbers(int32_t page, int count)
{
    if (!m_info || m_info->m_pageDescription.IsEmpty())
        return;
    const CString& description = m_info->m_pageDescription;
    // The description holds two formats separated by a line break, the first for one page and the
    // second for two. "Page %u\nPages %u-%u" with page 3 and count 2 gives "Pages 3-4". Without a
    // break, two pages show no text.
    const int lineBreak = description.Find("\n");
    CString line;
    if (count == 1)
        line = lineBreak < 0 ? description : description.Mid(0, lineBreak);
    else if (lineBreak >= 0)
        line = description.Mid(lineBreak + 1);
    if (!line.IsEmpty() && line[line.GetLength() - 1] == '\r')
        line = line.Mid(0, line.GetLength() - 1);
    if (line.IsEmpty())
        return;
    CString text;
    // Both numbers are passed each time and a format with one placeholder ignores the second, so
    // the description may use at most two unsigned placeholders.
    text.Format(line, static_cast<unsigned>(page), static_cast<unsigned>(page + count - 1));
    if (CGWnd* main = GetMainWindow(); main && main->m_hWnd)
        ::SendMessageA(main->m_hWnd, 0x0362u, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text)));
}

HCURSOR CGPreviewView::MagnifyCursor()
{
    if (m_magnify)
        return m_magnify;
    // A magnifying glass: a ring with a handle towards the lower right.
    BYTE andPlane[32 * 4], xorPlane[32 * 4];
    // An AND bit of 1 with an XOR bit of 0 is transparent; clearing the AND bit makes the pixel
    // black, so ink touches that plane alone.
    std::fill(std::begin(andPlane), std::end(andPlane), BYTE{0xFF});
    std::fill(std::begin(xorPlane), std::end(xorPlane), BYTE{0});
    const auto ink = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= 32 || y >= 32)
            return;
        // Each row takes 4 bytes with the leftmost pixel in the highest bit: x = 10, y = 2 is byte
        // 9, mask 0x20.
        andPlane[y * 4 + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The ring lies around (8, 8) and compares squared distances, so no root is needed:
            // (14, 8) with 36 and (15, 8) with 49 are inked, (16, 8) with 64 is not.
            const int dx = x - 8, dy = y - 8, d = dx * dx + dy * dy;
            if (d >= 36 && d <= 56)
                ink(x, y);
        }
    // The handle starts at (13, 13), whose squared distance of 50 is on the ring, and the two
    // neighbours thicken the diagonal.
    for (int i = 13; i < 20; ++i) {
        ink(i, i);
        ink(i + 1, i);
        ink(i, i + 1);
    }
    // The hot spot is the centre of the ring, so a click refers to the point seen through the
    // glass.
    m_magnify = ::CreateCursor(nullptr, 8, 8, 32, 32, andPlane, xorPlane);
    return m_magnify;
}
