// The grid's window: its class, creation inside a form, off-screen
// painting in layers with the current-row band, and the keys and clicks
// that move the current cell.
#include <algorithm>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/newgrid.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/commctrl.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/oledroptarget.h"
#include "ui/framework/wndclass.h"

// Can be called before each creation: an existing atom for the class name counts as registered.
// The same lookup is repeated after a failed registration, so a name that is present by then still
// gives true.
bool RegisterGridWindowClass()
{
    if (FindAtomA(kGridWindowClass))
        return true;
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &CGWndProc;
    wc.hInstance = GetFrameworkStartup().instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour index plus one in place of a brush handle, so that index 0 is
    // not mistaken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kGridWindowClass;
    return RegisterClassA(&wc) != 0 || FindAtomA(kGridWindowClass) != 0;
}

// Builds the window hidden, then loads the data, lays out the columns, fires the Init event and
// only then shows the result. Loading and the event may both run code that destroys the grid, so
// FALSE can also mean that the object is gone.
BOOL CGridCtrl::CreateInForm(CGWnd* form, CGWnd* parent, BOOL show)
{
    m_ownerForm = form;
    m_owner = form;
    RegisterGridWindowClass();
    const DWORD style = m_windowStyle ? m_windowStyle : 0x56010000u;
    const int x = m_createLeft == kUnsetCoordinate ? 0 : m_createLeft;
    const int y = m_createTop == kUnsetCoordinate ? 0 : m_createTop;
    const int w = m_createWidth == kUnsetCoordinate ? 0 : m_createWidth;
    const int h = m_createHeight == kUnsetCoordinate ? 0 : m_createHeight;
    // The visible bit is removed here but kept in the local style, which decides at the end
    // whether the window is shown.
    if (!CreateEx(m_windowExStyle, "", style & ~(WS_VISIBLE | 1u), x, y, w, h, parent, static_cast<UINT>(m_controlId),
                  nullptr, kGridWindowClass))
        return FALSE;
    AddEmbeddedScrollBar(SB_VERT, FALSE);
    AddEmbeddedScrollBar(SB_HORZ, FALSE);
    // The grid scrolls with bars of its own; a window bar shown while the
    // window was being made (its columns already wider than it) would
    // stand beneath them.
    ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    ShowScrollBar(SB_VERT, FALSE);
    ShowScrollBar(SB_HORZ, FALSE);
    RECT usable{};
    // Measured after the window's own bars are hidden, since a visible one would take its width or
    // height from the client area.
    GetClientRect(&usable);
    m_clientWidth = usable.right;
    m_clientHeight = usable.bottom;
    bool registered = false;
    // The window owns its drop target and deletes it with itself, so a
    // window made again gets a new one.
    if (!CGWnd::m_dropTarget) {
        auto* target = new COleDropTarget;
        registered = target->Register(this) != FALSE;
        if (!registered)
            delete target;
    }
    EnableToolTips(TRUE);
    BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, true);
    if (!IsLiveObject(this))
        return FALSE;
    RecalcColumnLayout(false, false);
    UpdateScrollBars();
    // The flag is set only when this call has registered a new drop target, so a window that
    // already had one does not fire Init here.
    if (registered) {
        bool allowed;
        {
            GridExpressionScope scope(this, false);
            allowed = FireEvent(form, kEventInit, GetWindowObject(), m_objectName.GetText());
        }
        if (!IsLiveObject(this))
            return FALSE;
        // Init refused the grid. Its handler may have destroyed the window already, hence the
        // check of the handle.
        if (!allowed) {
            if (m_hWnd)
                DestroyWindow();
            return FALSE;
        }
    }
    // SW_SHOWNA shows the window without activating it, so opening a form does not move the
    // activation to the grid.
    if (show && (style & WS_VISIBLE)) {
        ::ShowWindow(m_hWnd, SW_SHOWNA);
        SafeUpdateWindow();
    }
    if (m_autoUpdateInterval > 0)
        SetAutoUpdateInterval(m_autoUpdateInterval);
    return TRUE;
}

COLORREF CGridCtrl::GetBackColor() const
{
    return m_rowBackColor;
}

// BeginPaint and EndPaint run even while painting is suspended; without them the update region
// would stay and Windows would keep sending WM_PAINT. Rows marked by m_refillPending are filled
// before drawing, so the picture shows the stored values.
void CGridCtrl::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc && !m_paintSuspended) {
        if (m_refillPending)
            FillDisplayedRows(nullptr, -1);
        DrawOffscreen(dc, ps.rcPaint);
    }
    EndPaint(m_hWnd, &ps);
}

void CGridCtrl::DrawOffscreen(HDC dc, const RECT& update)
{
    // At least one pixel each way, so that a grid with an empty client area still asks for a valid
    // bitmap size.
    CGOffscreenDC memory(dc, std::max(1, m_clientWidth), std::max(1, m_clientHeight));
    if (!memory.IsValid())
        return;
    PaintBody(memory.Get(), update);
    memory.CopyTo(dc, 0, 0);
    ++m_paintCount;
}

void CGridCtrl::PaintBody(HDC dc, const RECT& update)
{
    const RECT all{0, 0, m_clientWidth, m_clientHeight};
    HBRUSH back = CreateSolidBrush(GetBackColor());
    FillRect(dc, &all, back);
    DeleteObject(back);
    // With painting off the window shows the background only.
    if (!m_paintEnabled)
        return;
    // The columns must come before the bands, because a translucent band blends with the pixels
    // already on the surface.
    PaintColumns(dc, &update);
    PaintSelectionBands(dc);
}

// Copies the pixels under the band, draws the gradient box over the copy and blends the copy back
// at the reduced opacity, so cell text shows through. An empty rectangle draws nothing.
void CGridCtrl::DrawTranslucentBand(HDC dc, const RECT& rect, COLORREF colour, int32_t opacity, bool shaded,
                                    bool framed)
{
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    const COLORREF background = GetBackColor();
    // The sum runs from 0 to 765, and darker backgrounds get a fainter band. Opacity 70 stays 70
    // on white (765), becomes 50 at a sum of 735 and 30 at 720. Below 721, any opacity under 41
    // ends up as 10.
    const int32_t brightness = GetRValue(background) + GetGValue(background) + GetBValue(background);
    int32_t reduction;
    if (brightness >= 751)
        reduction = 0;
    else if (brightness >= 721)
        reduction = 20;
    else
        reduction = opacity < 41 ? opacity - 10 : 40;
    // Drawn before the copy is taken, so the frame is part of what the band is blended over.
    if (framed)
        DrawAlphaFrame(dc, rect.left, rect.top, rect.right, rect.bottom, 2, colour, 0, colour, 100);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!memory || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    const RECT box{0, 0, width, height};
    DrawGradientBox(memory, &box, colour, colour, GBOX_ALLCORNERS, shaded, 32, 18, true, true);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(opacity - reduction, 0, 255)), 0};
    AlphaBlend(dc, rect.left, rect.top, width, height, memory, 0, 0, width, height, blend);
    // The bitmap has to be deselected first, since GDI does not delete one that is still selected
    // into a device context.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void CGridCtrl::DrawRowBand(HDC dc, int32_t row, COLORREF colour, int32_t opacity, bool shaded, bool framed)
{
    // With a data top of 24 and rows 20 high, row 2 starts at 64 and its band covers 66 up to, but
    // not including, 83, leaving the grid lines around it free.
    const int32_t top = GetDataTop() + row * m_rowHeight;
    const int32_t right = std::min(m_clientWidth, GetContentWidth() + m_scrollX) - 1;
    const RECT rect{GetDataLeft() + 2, top + 2, right, top + m_rowHeight - 1};
    DrawTranslucentBand(dc, rect, colour, opacity, shaded, framed);
}

void CGridCtrl::DrawCurrentRowBand(HDC dc, int32_t row)
{
    // With m_hideSelection set, the band appears only while the grid itself has the focus; focus
    // in a child window does not count here.
    if (m_hideSelection && !(GetSafeHwnd() && GetFocus() == m_hWnd))
        return;
    if (m_listMode) {
        DrawRowBand(dc, row, m_currentLineColor, 70, false, true);
        return;
    }
    const int32_t top = GetDataTop() + row * m_rowHeight;
    const RECT rect{GetDataLeft() + 2, top + 2, GetContentWidth() + m_scrollX - 1, top + m_rowHeight - 1};
    DrawTranslucentBand(dc, rect, m_currentLineColor, 20, false, false);
}

// Tab is claimed only while Ctrl is up, so Ctrl+Tab is left to the dialog's own handling.
UINT CGridCtrl::OnGetDlgCode(LPARAM)
{
    UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (m_handleTab && !(GetKeyState(VK_CONTROL) & 0x8000))
        code |= DLGC_WANTTAB;
    return code;
}

void CGridCtrl::OnKillFocus(HWND newWnd)
{
    // Focus that moves into the grid's own children (its editor) stays
    // within the grid.
    if (!newWnd || !m_hWnd || !::IsChild(m_hWnd, newWnd))
        NotifyOwner(NM_KILLFOCUS);
    // The owner may destroy the grid while handling the notification.
    if (IsLiveObject(this))
        Default();
}

void CGridCtrl::OnSysColorChange()
{
    if (GetSafeHwnd())
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    Default();
}

LRESULT CGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit parameters go on up to the owner, whose -1 refuses editing.
    if (message != 0 && message == m_registeredMessages[3])
        return SendToOwner(message, wParam, lParam);
    if (message != 0 && message == m_registeredMessages[0])
        return OnValueMessage(lParam);
    return CGWnd::WindowProc(message, wParam, lParam);
}

LRESULT CGridCtrl::OnImeChar(WPARAM wParam, LPARAM lParam)
{
    // A character of the system code page above 127 starts editing too.
    OnChar(wParam, lParam);
    // Default is not called, because the system's handling of WM_IME_CHAR would send the character
    // again as WM_CHAR.
    return 0;
}

CG_BEGIN_MESSAGE_MAP(CGridCtrl, CGWnd)
CG_ON_COMMAND(kGridCommandSelectAll, OnSelectAllCommand)
CG_ON_UPDATE_COMMAND_UI(kGridCommandSelectAll, OnUpdateSelectAll)
CG_ON_COMMAND(kGridCommandCopy, OnCopyCommand)
CG_ON_UPDATE_COMMAND_UI(kGridCommandCopy, OnUpdateCopy)
CG_ON_COMMAND(kGridCommandCut, OnCutCommand)
CG_ON_UPDATE_COMMAND_UI(kGridCommandCut, OnUpdateCut)
CG_ON_COMMAND(kGridCommandPaste, OnPasteCommand)
CG_ON_UPDATE_COMMAND_UI(kGridCommandPaste, OnUpdatePaste)
CG_ON_COMMAND(kGridCommandClear, OnClearCommand)
CG_ON_COMMAND(kGridCommandPrint, OnPrintCommand)
CG_ON_MESSAGE(WM_IME_CHAR, OnImeChar)
CG_ON_COMMAND(kGridCommandHideColumn, OnHideColumnCommand)
CG_ON_COMMAND(kGridCommandColumnChooser, OnColumnChooserCommand)
CG_ON_COMMAND(kGridCommandColumnFilter, OnColumnFilterCommand)
CG_END_MESSAGE_MAP()

int32_t CGridCtrl::GetDisplayedRowState(int32_t row) const
{
    const GridDisplayedRow* displayed = GetDisplayedRow(row);
    // A row that is not displayed reports 0, which ToggleRowStateIfAny takes as nothing to toggle.
    return displayed ? displayed->rowState : 0;
}

bool CGridCtrl::ToggleRowState(const GridCellAddress& address)
{
    SetCurrentCell(address, true, true);
    if (!IsLiveObject(this))
        return false;
    // Without a form the owner window is asked by message and a nonzero answer counts as success;
    // with one, the form's event handler receives the row and its present state. The state itself
    // is not changed here.
    if (!m_ownerForm)
        return SendToOwner(m_registeredMessages[1], 0, 0) != 0;
    GridExpressionScope scope(this, false);
    return FireEventArgs2(m_ownerForm, kGridEventRowState, GetWindowObject(), m_objectName.GetText(), address.row,
                          GetDisplayedRowState(address.row));
}

bool CGridCtrl::ToggleRowStateIfAny(const GridCellAddress& address)
{
    // True for a row without a state, so callers see a failure only when a toggle was really tried
    // and refused.
    return GetDisplayedRowState(address.row) == 0 || ToggleRowState(address);
}

CGWnd* NewGridControl()
{
    // The caller receives a bare object; its window is made later by CreateInForm.
    return new CGridCtrl;
}
