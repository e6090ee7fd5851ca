/*
 * Shows a text in a pop-up that measures, paints, closes and frees itself. The constructor
 * registers the window, creates it, stores the text and calls Show, which places it through Layout
 * and takes the mouse capture. Input, focus and capture handlers all lead to Close; destroying the
 * window ends in PostNcDestroy, which deletes the object. The set of live windows lets CloseAll
 * reach those that were never shown.
 */
#include "calvex/infowindow.h"

#include <set>

#include <new>

#include "calvex/exports.h"
#include "calvex/reports.h"
#include "core/base/btree.h"
#include "core/text/textutil.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/wndclass.h"
#include "ui/framework/wndutil.h"

namespace {

constexpr COLORREF kBorder = RGB(0xC0, 0xC0, 0xC0);
constexpr int kCornerCut = 2;  // three pixels a corner: the twelve of the rounded look

// A cell over the text: centred vertically, justified horizontally.
struct TextCell {
    explicit TextCell(const CString& text)
    {
        node.type = CBTreeNode::kText;
        // The node borrows the string's buffer without a copy, so the CString must outlive this
        // cell and stay unchanged meanwhile.
        node.data = const_cast<char*>(text.GetText());
        node.size = text.GetLength();
        cell.SetContentKind(2);
        cell.SetContent(&node);
        cell.SetAlignmentFields(3, 1);
    }
    // Detaches the node, a member of this struct, before the cell is destroyed.
    ~TextCell() { cell.SetContent(nullptr); }
    CBTreeNode node;
    CCell cell;
};

// The information windows not yet gone.
std::set<CInfoWindow*>& LiveInfoWindows()
{
    static std::set<CInfoWindow*> windows;
    return windows;
}

}  // namespace

CInfoWindow::CInfoWindow(const char* text, int x, int y, int width, int height)
    : m_x(x),
      m_y(y),
      m_requestedWidth(width),
      m_requestedHeight(height)
{
    LiveInfoWindows().insert(this);
    Create();
    m_text = text ? text : "";
    m_text.Replace("#", "\r");
    Show();
}

CInfoWindow::~CInfoWindow()
{
    LiveInfoWindows().erase(this);
}

void CInfoWindow::CloseAll()
{
    // A copy is walked because each destructor erases its window from the live set, which would
    // invalidate the iterator.
    const std::set<CInfoWindow*> windows = LiveInfoWindows();
    for (CInfoWindow* window : windows) {
        if (window->m_hWnd)
            window->DestroyWindow();  // deletes it
        else
            delete window;
    }
}

bool CInfoWindow::Create()
{
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "", WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 0, 0, nullptr, 0, nullptr,
                  CG_WNDCLASS_CONTROLBAR))
        return false;
    m_width = m_height = 0;
    m_textFont.Set("Verdana", 8, false, false, false, false, DEFAULT_CHARSET);
    SetColors(RGB(0xFA, 0xFA, 0xFA), GetSysColor(COLOR_INFOTEXT));
    return true;
}

void CInfoWindow::SetColors(COLORREF back, COLORREF text)
{
    m_colors.SetColor(1, static_cast<CGColorValue>(back));
    m_colors.SetColor(2, static_cast<CGColorValue>(text));
    // InvalidateRect with a null window would repaint every window on the screen, hence the test.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

SIZE CInfoWindow::MeasureText()
{
    HDC screen = CreateScreenDC();
    TextCell text(m_text);
    CCellPaintInfo info;
    info.font = &m_textFont;
    const RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const SIZE size = text.cell.MeasureText(screen, &area, nullptr, &info);
    DeleteDC(screen);
    return size;
}

void CInfoWindow::Layout(int width, int height)
{
    if (IsBlankText(m_text) && m_hWnd) {
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        return;
    }
    m_width = width;
    m_height = height;
    // One -1 is enough to have both sizes measured; the other value given is then dropped.
    if (width == -1 || height == -1) {
        const SIZE measured = MeasureText();
        m_width = measured.cx;
        m_height = measured.cy;
    }
    // Room around the text, added to given sizes too. A measured 100 x 13 becomes 116 x 25;
    // DrawText insets 5 pixels a side, which leaves the text 106 x 15. Change both places
    // together.
    m_width += 16;
    m_height += 12;
    if (!m_hWnd)
        return;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Moves the window left by the overhang: x 1900 and width 116 on a 1920 screen give 1804. The
    // new position is stored, so later layouts start from it.
    if (m_x + m_width > screenWidth)
        m_x = screenWidth - m_width;
    if (m_y + m_height > screenHeight)
        m_y = screenHeight - m_height;
    // Once set, the region belongs to the system and must not be deleted here.
    SetWindowRgn(m_hWnd, CreateCutCornersRgn(m_width, m_height, kCornerCut), TRUE);
    SetWindowPos(m_hWnd, HWND_TOPMOST, m_x, m_y, m_width, m_height, SWP_NOACTIVATE);
}

void CInfoWindow::Show()
{
    Layout(m_requestedWidth, m_requestedHeight);
    if (!m_hWnd || IsBlankText(m_text))
        return;
    SetWindowPos(m_hWnd, nullptr, m_x, m_y, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Without SWP_NOACTIVATE this call also activates the window, which brings it the keys and
    // later the loss of focus that closes it.
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetCapture(m_hWnd);
}

void CInfoWindow::Close()
{
    if (!m_hWnd)
        return;
    if (GetCapture() == m_hWnd) {
        // ReleaseCapture sends the capture change at once: OnCaptureChanged calls Close again,
        // which now finds no capture and destroys the window. The object may be deleted when the
        // call returns, so no member may be touched after it.
        ReleaseCapture();  // the capture change closes it again
        return;
    }
    DestroyWindow();
}

void CInfoWindow::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    CGOffscreenDC off(dc->m_hDC, rc.right, rc.bottom);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    const COLORREF back = m_colors.GetColor(1);
    FillSolidRect(mem, 0, 0, rc.right, rc.bottom, back);
    DrawGradientBox(mem, &rc, back, kBorder, GBOX_ALLCORNERS, true, 32, 18, true, false);
    DrawText(mem, rc);
    off.CopyTo(dc->m_hDC);
}

void CInfoWindow::DrawText(HDC dc, const RECT& rect)
{
    if (IsBlankText(m_text))
        return;
    TextCell text(m_text);
    CCellPaintInfo info;
    info.font = &m_textFont;
    info.textColor = m_colors.GetColor(2);
    info.backColor = m_colors.GetColor(1);
    // The gradient box is already painted, and a filled text background would cover it.
    info.fillBackground = false;
    const RECT area{5, 5, rect.right - 5, rect.bottom - 5};
    SetBkMode(dc, TRANSPARENT);
    text.cell.DrawText(m_text, dc, &area, nullptr, &info);
}

void CInfoWindow::OnKillFocus(HWND)
{
    Close();
}

void CInfoWindow::OnCaptureChanged(HWND)
{
    Close();
}

void CInfoWindow::OnLButtonDown(UINT, int, int)
{
    Close();
}

void CInfoWindow::OnRButtonDown(UINT, int, int)
{
    Close();
}

void CInfoWindow::OnMButtonDown(UINT, int, int)
{
    Close();
}

LRESULT CInfoWindow::OnKeyDown(WPARAM wParam, LPARAM)
{
    if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
        Close();
        return 0;
    }
    if ((wParam == 'C' || wParam == VK_INSERT) && GetKeyState(VK_CONTROL) < 0)
        CopyTextToClipboard(m_hWnd, m_text);
    return 0;
}

void CInfoWindow::OnFontChanged()
{
    // A new font fits the window to its text, even if the host gave a fixed size at first.
    Layout(-1, -1);
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CInfoWindow::PostNcDestroy()
{
    delete this;
}

CALVEX_API void* kz_showInfoWindow(const char* text, int32_t x, int32_t y, int32_t width, int32_t height)
{
    EnsureReportFramework();
    // The window owns itself: the caller must not delete the pointer, which is no longer valid
    // once the window closes.
    return new (std::nothrow) CInfoWindow(text, x, y, width, height);
}
