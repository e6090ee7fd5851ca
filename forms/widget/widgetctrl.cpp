// The widget panel's defaults and its panel operations: expand and
// collapse, dock and undock, the refresh interval and the frame setters.
#include "forms/widget/widgetctrl.h"

#include <algorithm>

#include "core/text/alloc.h"
#include "ui/framework/wndclass.h"

// Sets up the panel and changes its state as a whole, while the cells it shows are kept elsewhere.
// State is stored first and then applied to the window if there is one, so most setters can also
// be called before creation. The configured borders are kept apart from the current ones, which
// drop to zero while the panel is collapsed. The highlight index joins keyboard movement with the
// body painting.
CWidgetCtrl::CWidgetCtrl()
{
    InitDefaults();
}

CWidgetCtrl::CWidgetCtrl(CDataSource* source, const char* branchList, const char* objectId, const char* objectName,
                         CMetaData* metadata, CEvaluate* evaluator, bool applyDescriptions)
{
    // Defaults come first so that the arguments override them. Descriptions are applied last, when
    // the metadata and evaluator are already in place.
    InitDefaults();
    m_dataSource = source;
    m_branchList = branchList ? branchList : "";
    m_objectId = objectId ? objectId : "";
    if (objectName && *objectName)
        m_objectName = objectName;
    m_metadata = metadata;
    m_evaluator = evaluator;
    if (applyDescriptions && objectName && *objectName)
        ApplyObjectDescriptions();
}

CWidgetCtrl::~CWidgetCtrl()
{
    // The timer is stopped while the window handle is still there. The cells go before the array,
    // because ClearCells walks it.
    if (m_hWnd)
        KillTimer(m_hWnd, kWidgetRefreshTimer);
    FreeParseState();
    ClearCells();
    MemRealloc(m_cells, 0, false);
    m_cells = nullptr;
}

void CWidgetCtrl::InitDefaults()
{
    m_windowClassName = CG_WNDCLASS_WIDGET;
    m_windowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    m_captionFont.ResetToSystemFont(2);
    m_colors.SetColor(1, static_cast<CGColorValue>(RGB(53, 73, 106)));
    m_colors.SetColor(2, static_cast<CGColorValue>(RGB(0, 0, 0)));
    m_colors.SetColor(5, static_cast<CGColorValue>(RGB(77, 96, 130)));
    m_colors.SetColor(7, static_cast<CGColorValue>(RGB(255, 243, 205)));
    m_colors.SetColor(8, static_cast<CGColorValue>(RGB(255, 255, 255)));
    m_cellBackColor = static_cast<int32_t>(RGB(252, 250, 235));
    m_cellForeColor = 0;
    // 3/2 of the height of "9" in the caption font.
    HDC dc = CreateCompatibleDC(nullptr);
    m_captionFont.CreateFont(dc);
    SIZE nine{};
    GetTextExtentPoint32A(dc, "9", 1, &nine);
    m_captionFont.ReleaseFont(dc);
    DeleteDC(dc);
    // The sum is in whole pixels: a digit height of 16 gives 24, and 15 gives 22.
    m_captionHeight = nine.cy * 3 / 2;
}

void CWidgetCtrl::InvalidateBody()
{
    // No erase is asked for, because PaintBody fills the whole background itself.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CWidgetCtrl::RepaintFrameIfVisible()
{
    if (m_hWnd && IsWindowVisible(m_hWnd))
        PaintFrame();
}

// Border and state are set before SetWindowPos, which sends its size messages before it returns,
// so their handlers already see the new values.
void CWidgetCtrl::Expand()
{
    m_curBorderCX = m_borderCX;
    m_curBorderCY = m_borderCY;
    m_expanded = true;
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, m_expandedSize.cx, m_expandedSize.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The configured borders stay untouched so that Expand can bring them back. The window keeps its
// recorded width and shrinks to the caption height.
void CWidgetCtrl::Collapse()
{
    m_expanded = false;
    m_curBorderCX = 0;
    m_curBorderCY = 0;
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, m_floating.right, m_captionHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CWidgetCtrl::Dock()
{
    m_docked = true;
    SetWindowRegion();
    RepaintFrameIfVisible();
}

// Right and bottom of m_floating hold width and height, so they go to SetWindowPos as they are.
// The region is set after the window has its new size.
void CWidgetCtrl::Undock()
{
    m_docked = false;
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, m_floating.left, m_floating.top, m_floating.right, m_floating.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowRegion();
    RepaintFrameIfVisible();
}

// Replaces the running timer; zero or less leaves it stopped. Without a window the value is just
// stored.
void CWidgetCtrl::SetInterval(int32_t ms)
{
    if (m_hWnd)
        KillTimer(m_hWnd, kWidgetRefreshTimer);
    m_interval = ms;
    if (m_hWnd && ms > 0)
        SetTimer(m_hWnd, kWidgetRefreshTimer, static_cast<UINT>(ms), nullptr);
}

void CWidgetCtrl::SetCaptionHeight(int32_t height)
{
    m_captionHeight = height;
    RepaintFrameIfVisible();
}

void CWidgetCtrl::SetCaptionStyle(int32_t style)
{
    m_captionStyle = style;
    RepaintFrameIfVisible();
}

void CWidgetCtrl::SetActive(bool active)
{
    m_active = active;
    RepaintFrameIfVisible();
}

void CWidgetCtrl::SetDockable(bool on)
{
    m_dockable = on;
    RepaintFrameIfVisible();
}

void CWidgetCtrl::SetCloseable(bool on)
{
    m_closeable = on;
    RepaintFrameIfVisible();
}

void CWidgetCtrl::SetBorderCX(int32_t pixels)
{
    // A collapsed panel keeps its current border of zero, and the new value takes effect at
    // Expand. The vertical border works the same way.
    m_borderCX = pixels;
    if (m_expanded)
        m_curBorderCX = pixels;
}

void CWidgetCtrl::SetBorderCY(int32_t pixels)
{
    m_borderCY = pixels;
    if (m_expanded)
        m_curBorderCY = pixels;
}

void CWidgetCtrl::SetHotIndex(int32_t index)
{
    // An unchanged index returns early, which saves repainting the body.
    if (index == m_hotIndex)
        return;
    m_hotIndex = index;
    InvalidateBody();
}

// Steps from the hot cell and wraps once. With text, separator, text and index 2 hot, Down passes
// the end and gives 0; from 0, Up gives 2. With nothing hot (-1), Down starts at the first cell
// and Up at the last.
int32_t CWidgetCtrl::NextHotIndex(bool down) const
{
    if (m_cellCount <= 0)
        return -1;
    auto separator = [&](int32_t i) { return m_cells[i]->IsSeparator(); };
    if (down) {
        int32_t i = m_hotIndex + 1;
        while (i < m_cellCount && separator(i))
            ++i;
        if (i >= m_cellCount) {
            i = 0;
            while (i < m_cellCount && separator(i))
                ++i;
        }
        return i >= m_cellCount ? -1 : i;
    }
    int32_t i = m_hotIndex - 1;
    while (i >= 0 && separator(i))
        --i;
    if (i < 0) {
        i = m_cellCount - 1;
        while (i >= 0 && separator(i))
            --i;
    }
    // When all cells are separators, the loop has run down to -1, which is the result for none.
    return i;
}
