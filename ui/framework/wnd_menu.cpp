// The window's context menu: opening it from the window's items, and
// measuring and drawing its owner-drawn items with their images, check
// marks, separators and sub-menu arrows.
#include "core/text/charclass.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

HMENU g_trackedMenu = nullptr;

constexpr char kCheckStrip[] = "CGWNDMENUCHECKIMAGESET";
constexpr char kArrowStrip[] = "CGWNDMENUPOPUPIMAGESET";

// Two 16 x 16 images, normal and greyed: rows from the top, '#' ink.
constexpr const char* kCheckRows[16] = {
    "................", "................", "................", "................",
    "...........##...", "..........###...", ".........###....", "...##...###.....",
    "...###.###......", "....#####.......", ".....###........", "......#.........",
    "................", "................", "................", "................",
};
constexpr const char* kArrowRows[16] = {
    "................", "................", "................", "................",
    "......#.........", "......##........", "......###.......", "......####......",
    "......###.......", "......##........", "......#.........", "................",
    "................", "................", "................", "................",
};

// A packed 32-bit DIB of the two images (ink with full alpha on a
// transparent ground), as the image list reads it.
std::vector<uint8_t> BuiltInStrip(const char* const* rows)
{
    constexpr int w = 32, h = 16;
    const BITMAPINFO info = DibHeader32(w, -h);
    std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER) + w * h * 4, 0);
    std::memcpy(bytes.data(), &info.bmiHeader, sizeof(BITMAPINFOHEADER));
    auto* px = reinterpret_cast<uint32_t*>(bytes.data() + sizeof(BITMAPINFOHEADER));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 16; ++x)
            if (rows[y][x] == '#') {
                px[y * w + x] = 0xFF000000u;       // black
                px[y * w + x + 16] = 0xFF808080u;  // grey
            }
    return bytes;
}

int BuiltInStripId(CGImageList* list, const char* name, const char* const* rows)
{
    const std::vector<uint8_t> bytes = BuiltInStrip(rows);
    return list->FindOrAddNamedStrip(bytes.data(), bytes.size(), name, true, 16, 16);
}

HFONT MenuFont()
{
    LOGFONTA lf{};
    CGFontInfo::SetFromSystemFont(&lf, 5);
    return CreateFontIndirectA(&lf);
}

SIZE ImageSize(const CGMenuItem& item)
{
    if (item.m_imageList && item.m_bitmapId != -1) {
        const int w = item.m_imageList->GetCellWidth(item.m_bitmapId);
        const int h = item.m_imageList->GetCellHeight(item.m_bitmapId);
        if (w > 0 && h > 0)
            return SIZE{w, h};
    }
    return SIZE{16, 16};
}

}  // namespace

HMENU GetTrackedMenu()
{
    return g_trackedMenu;
}

CGMenuItems& CGWnd::MenuItems()
{
    if (!m_menuItems)
        m_menuItems = new CGMenuItems;
    return *m_menuItems;
}

BOOL CGWnd::TrackPopupMenu(BOOL)
{
    if (!m_hWnd)
        return FALSE;
    SetFocus();
    return RunPopupMenu();
}

BOOL CGWnd::RunPopupMenu()
{
    if (!m_hWnd)
        return FALSE;
    CGMenuItems& items = MenuItems();
    DestroyPopupMenu();
    m_popupMenu = items.BuildPopupMenu(0, true, 0);
    items.m_menu = m_popupMenu;
    if (!m_popupMenu)
        return FALSE;
    POINT at{};
    if (m_menuPos.x != -1 && m_menuPos.y != -1) {
        at = m_menuPos;
    } else if (m_menuAtCursor) {
        GetCursorPos(&at);
    } else {
        ::ClientToScreen(m_hWnd, &at);
        at.x += m_clientSize.cx;
        at.y += m_clientSize.cy;
    }
    const HMENU previous = g_trackedMenu;
    g_trackedMenu = m_popupMenu;
    const BOOL ran = ::TrackPopupMenuEx(m_popupMenu, TPM_LEFTBUTTON, at.x, at.y, m_hWnd, nullptr);
    g_trackedMenu = previous;
    if (!ran && IsLiveObject(this))
        DestroyPopupMenu();
    return TRUE;
}

BOOL CGWnd::DestroyPopupMenu()
{
    if (!m_popupMenu)
        return FALSE;
    if (m_hWnd)
        SendMessageA(m_hWnd, WM_CANCELMODE, 0, 0);
    DestroyMenu(m_popupMenu);
    if (m_menuItems && m_menuItems->m_menu == m_popupMenu)
        m_menuItems->m_menu = nullptr;
    m_popupMenu = nullptr;
    return TRUE;
}

void CGWnd::OnExitMenuLoop(BOOL)
{
    // The menu's windows are closed by now.
    DestroyPopupMenu();
    if (IsLiveObject(this))
        Default();
}

void CGWnd::OnMeasureItem(WPARAM, LPARAM lParam)
{
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    CGMenuItem* item = mis && mis->CtlType == ODT_MENU && m_menuItems
                           ? m_menuItems->GetItem(static_cast<int>(mis->itemData))
                           : nullptr;
    if (!item) {
        Default();
        return;
    }
    if (item->m_separator) {
        mis->itemHeight = 8;
        mis->itemWidth = 0;
        return;
    }
    HDC screen = CreateScreenDC();
    HFONT font = MenuFont();
    HGDIOBJ old = SelectObject(screen, font);
    SIZE text{};
    GetTextExtentPoint32A(screen, item->m_text, item->m_text.GetLength(), &text);
    TEXTMETRICA tm{};
    GetTextMetricsA(screen, &tm);
    SelectObject(screen, old);
    DeleteObject(font);
    DeleteDC(screen);
    int height = std::max<int>(text.cy, tm.tmHeight);
    const SIZE image = ImageSize(*item);
    if (item->m_image >= 0 || item->m_disabledImage >= 0 || item->m_subMenu)
        height = std::max({height, static_cast<int>(image.cy), 16});
    int width = text.cx;
    // A popup item's text stands after the image column and its line
    // (OnDrawItem), with a margin before the right edge.
    if (item->m_inPopup)
        width += 2 + std::max<int>(image.cx, 16) + 15 + 12;
    if (item->m_subMenu)
        width += 23;
    mis->itemHeight = static_cast<UINT>(height + 6);
    mis->itemWidth = static_cast<UINT>(width);
}

void CGWnd::OnDrawItem(WPARAM, LPARAM lParam)
{
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    CGMenuItem* item = dis && dis->CtlType == ODT_MENU && m_menuItems
                           ? m_menuItems->GetItem(static_cast<int>(dis->itemData))
                           : nullptr;
    if (!item) {
        Default();
        return;
    }
    HDC dc = dis->hDC;
    const RECT& rc = dis->rcItem;
    const bool off = (dis->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const bool highlighted = (dis->itemState & ODS_SELECTED) && !item->m_separator && !off;
    const COLORREF menu = GetSysColor(COLOR_MENU);
    const COLORREF darker = DarkenColor(menu, 48);
    const COLORREF light = m_colors.GetColor(6);
    FillSolidRect(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, menu);
    RECT text = rc;
    OffsetRect(&text, 2, 3);

    CGImageList* list = item->m_imageList ? item->m_imageList : GetSharedImageList();
    int image = item->m_image, strip = item->m_bitmapId, transparency = item->m_transparency;
    SIZE imageSize = ImageSize(*item);
    if (dis->itemState & ODS_CHECKED) {
        strip = BuiltInStripId(list, kCheckStrip, kCheckRows);
        image = off ? 1 : 0;
        imageSize = SIZE{16, 16};
        transparency = -3;
    } else if (off && item->m_disabledImage >= 0) {
        image = item->m_disabledImage;
    }
    const int column = std::max<int>(imageSize.cx, 16);
    if (item->m_inPopup) {
        const int x = text.left + column + 9;
        DrawLine(dc, x, rc.top, x, rc.bottom + 3, light, 1);
        DrawLine(dc, x - 1, rc.top, x - 1, rc.bottom + 3, darker, 1);
    }
    if (item->m_separator) {
        const int middle = (text.top + text.bottom) / 2;
        const int x = text.left + imageSize.cx + 12;
        const int length = text.right - 35;
        DrawLine(dc, x, middle - 2, x + length, middle - 2, light, 1);
        DrawLine(dc, x, middle - 1, x + length, middle - 1, darker, 1);
        return;
    }
    if (highlighted) {
        const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
        const int sum = GetRValue(menu) + GetGValue(menu) + GetBValue(menu);
        const BYTE inner = sum > 750 ? 50 : (sum <= 720 ? 10 : 30);
        DrawAlphaFrame(dc, rc.left, rc.top, rc.right, rc.bottom, 2, hi, inner, hi, 100);
    }
    if (list && image >= 0 && strip != -1)
        list->DrawImage(image, dc, text.left + 3, rc.top + (rc.bottom - rc.top - imageSize.cy) / 2, nullptr, false,
                        strip, transparency, false, 0);
    HFONT font = MenuFont();
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(off ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    RECT label{text.left + column + (item->m_inPopup ? 15 : 5), rc.top - 1, rc.right, rc.bottom - 1};
    DrawTextA(dc, item->m_text, item->m_text.GetLength(), &label, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    if (item->m_inPopup && item->m_subMenu && list)
        list->DrawImage(off ? 1 : 0, dc, rc.right - 16 - 7, rc.top + 2, nullptr, false,
                        BuiltInStripId(list, kArrowStrip, kArrowRows), -3, false, 0);
}

LRESULT CGWnd::OnMenuChar(UINT ch, UINT, HMENU menu)
{
    if (!m_menuItems || !menu || !IsMenu(menu))
        return Default();
    const char key = ToUpperChar(static_cast<unsigned char>(ch));
    const int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        // The item data of an owner-drawn item is its index in the list.
        ULONG_PTR data = 0;
        if (!GetMenuItemData(menu, pos, &data))
            continue;
        const CGMenuItem* item = m_menuItems->GetItem(static_cast<int>(data));
        if (!item || item->m_separator || item->m_grayed || item->m_disabled)
            continue;
        const CString& text = item->m_text;
        for (int i = 0; i + 1 < text.GetLength(); ++i)
            if (text[i] == '&') {
                if (text[i + 1] != '&' && ToUpperChar(static_cast<unsigned char>(text[i + 1])) == key)
                    return MAKELRESULT(pos, MNC_EXECUTE);
                ++i;
            }
    }
    return MAKELRESULT(0, MNC_IGNORE);
}
