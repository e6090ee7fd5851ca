// The print-setup selectors' drawing: a picture and two or three lines.
#include "ui/controls/printsetup/psselectors.h"

#include "platform/kernel/muldiv.h"
#include "ui/framework/dc.h"
#include "ui/framework/imagelist.h"

#include <algorithm>
#include <cstring>

// Gives the selectors their look and their filling steps. Text is cut into lines, each measured
// with a font derived from the one in the DC, and drawn as a vertically centred block, both in the
// list rows and in the closed box. The combo box puts a CPSListBox in place of its base's list so
// that the rows get this drawing. A refill runs BeginFill, AddSelectorItem per item, then EndFill,
// which selects by value and turns painting on again.
CG_IMPLEMENT_DYNCREATE(CPSListBox, CCListBox)
CG_IMPLEMENT_DYNCREATE(CPSComboBox, CCComboBox)

namespace {

// The text's lines at CR LF (or a lone LF), at most `most`.
std::vector<CString> SplitLines(const char* text, size_t most)
{
    // The result holds at least one line for a `most` of 1 or more: null or empty text gives one
    // empty string, so a caller may read lines[0]. A line feed at the very end adds an empty last
    // line.
    std::vector<CString> lines;
    const char* p = text ? text : "";
    // Text past the last allowed line is dropped: with `most` 2, "a\nb\nc" gives "a" and "b".
    while (lines.size() < most) {
        const char* end = std::strchr(p, '\n');
        if (!end) {
            lines.emplace_back(p);
            break;
        }
        int n = static_cast<int>(end - p);
        if (n > 0 && p[n - 1] == '\r')
            --n;
        lines.emplace_back(p, n);
        p = end + 1;
    }
    return lines;
}

// The DC's current font with a weight and a size change in points.
HFONT Variant(HDC dc, bool bold, int pointsLess)
{
    LOGFONTA lf{};
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
    if (bold)
        lf.lfWeight = FW_BOLD;
    // A height of 0 asks for the default size, so there is nothing to reduce.
    if (pointsLess && lf.lfHeight) {
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        const int magnitude = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        // At 96 dpi one point is MulDiv(1, 96, 72) = 1 pixel, so a height of -12 becomes -11. The
        // sign is kept because it tells character height (negative) from cell height, and the
        // minimum of 1 keeps the result from becoming the default size 0.
        const int smaller = std::max(1, magnitude - MulDiv(pointsLess, dpi, 72));
        lf.lfHeight = lf.lfHeight < 0 ? -smaller : smaller;
    }
    // The caller owns the font and must delete it once it is out of the DC.
    return CreateFontIndirectA(&lf);
}

// Puts the previous font back before returning, so the caller can still delete `font`.
int LineHeight(HDC dc, HFONT font)
{
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, "A", 1, &size);
    SelectObject(dc, old);
    return size.cy;
}

}  // namespace

void CPSListBox::DrawItemText(HDC dc, const char* text, RECT* rect, UINT)
{
    const std::vector<CString> lines = SplitLines(text, 3);
    const bool two = lines.size() > 1, three = lines.size() > 2;
    // All three fonts are made even for a single line, so the loop at the end can delete them
    // without counting lines.
    HFONT fonts[3] = {Variant(dc, two, 0), Variant(dc, false, three ? 1 : 0), Variant(dc, false, three ? 1 : 0)};
    int heights[3] = {0, 0, 0};
    int total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        heights[i] = LineHeight(dc, fonts[i]);
        total += heights[i];
    }
    // Lines of 15, 13 and 13 pixels in a 52-pixel row start (52 - 41) / 2 = 5 below its top.
    int y = rect->top + (rect->bottom - rect->top - total) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        HGDIOBJ old = SelectObject(dc, fonts[i]);
        TextOutA(dc, rect->left + 5, y, lines[i], lines[i].GetLength());
        SelectObject(dc, old);
        y += heights[i];
    }
    for (HFONT f : fonts)
        DeleteObject(f);
}

CPSComboBox::CPSComboBox(CGWnd* parent, UINT id, DWORD style) : CCComboBox()
{
    ReplaceList();
    CreateBox(parent, style, id);
}

// A virtual call during the base's constructor can't reach this class, so both constructors call
// this to get the right list type.
void CPSComboBox::ReplaceList()
{
    // CreateDropList returns early while a list exists, so the old one has to go first.
    m_list.reset();
    CreateDropList();
}

void CPSComboBox::CreateDropList()
{
    if (m_list)
        return;
    m_list = std::make_unique<CPSListBox>(this, 0, WS_POPUP | WS_VSCROLL, true);
    m_list->m_dropDownMode = true;
    m_list->m_imageList = m_imageList ? m_imageList : GetSharedImageList();
    m_list->m_pictureStrip = m_pictureStrip;
    m_list->SetPictureSize(m_pictureWidth, m_pictureHeight);
    // Display text, value and two more columns (the paper's size, the
    // printer's port).
    m_list->SetColumnCount(4);
    m_list->m_searchColumn = 1;
}

void CPSComboBox::SetUpSelector(int y)
{
    if (m_hWnd)
        ::MoveWindow(m_hWnd, 30, y, 420, 52, FALSE);
    m_textFont.SetPointSize(9);
    m_textFont.UpdateMetrics();
    m_dropWidth = 420;
    m_dropHeight = 300;
    m_pictureStrip = 1;
    m_listRowHeight = 52;
    // The box and its list hold separate copies of the font, picture strip and row height; change
    // both together.
    if (CCListBox* list = GetList()) {
        list->m_textFont.SetPointSize(9);
        list->m_textFont.UpdateMetrics();
        list->SetColumnCount(4);
        list->SetColumnWidth(0, 390);
        list->m_rowHeightFollowsFont = false;
        list->SetRowHeight(52);
        list->m_imageList = m_imageList ? m_imageList : GetSharedImageList();
        list->m_pictureStrip = 1;
    }
}

void CPSComboBox::BeginFill()
{
    // Stays set until EndFill, so each BeginFill needs its EndFill.
    m_paintSuspended = TRUE;
    ResetContent();
}

void CPSComboBox::AddSelectorItem(const char* text, int value, int picture)
{
    CCListBox* list = GetList();
    if (!list || !list->AddItem(text))
        return;
    // The new item is taken to be the last one, which holds only while the list appends rather
    // than sorts.
    const int item = list->GetCount() - 1;
    CString v;
    v.Format("%d", value);
    list->SetItemText(v, item, 1);
    list->SetItemPicture(picture, item, false);
}

void CPSComboBox::EndFill(int value)
{
    // Makes the search compare the values in column 1 instead of the display text.
    if (CCListBox* list = GetList())
        list->m_searchColumn = 1;
    CString v;
    v.Format("%d", value);
    SelectString(v);
    m_paintSuspended = FALSE;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPSComboBox::DrawTextPart(HDC dc)
{
    const SIZE size = GetClientSize();
    const bool enabled = m_enabled != FALSE;
    // Without the focus this is true; with it, only when the box is enabled and m_highlight is
    // set. A disabled box has both colours replaced below.
    const bool plain = ((m_hasFocus || IsOpen()) && enabled && m_highlight) || !m_hasFocus;
    COLORREF back = plain ? m_colors.GetColor(1) : m_colors.GetColor(7);
    COLORREF text = plain ? m_colors.GetColor(2) : m_colors.GetColor(8);
    if (!enabled) {
        back = m_colors.GetBackColorFor(false);
        text = m_colors.GetTextColorFor(false);
    }
    const int saved = SaveDC(dc);
    if (!m_flat)
        FillSolidRect(dc, 3, 3, size.cx - m_buttonWidth - 5, size.cy - 5, back);
    CGImageList* images = m_imageList ? m_imageList : GetSharedImageList();
    int textLeft = 5;
    if (m_picture >= 0 && m_pictureStrip >= 0 &&
        images->LoadBitmapStrip(nullptr, m_pictureStrip, m_pictureWidth, m_pictureHeight, back, 0)) {
        // A negative width means the strip's own cell width. It is stored, so the text position
        // below can use it: a width of 32 puts the text at 3 + 32 + 5 = 40.
        if (m_pictureWidth < 0)
            m_pictureWidth = images->GetCellWidth(m_pictureStrip);
        images->DrawImage(m_picture, dc, 3, 3, nullptr, true, m_pictureStrip, -2, false, 0);
        textLeft = 3 + m_pictureWidth + 5;
    }
    // Must come before Variant, which derives its fonts from the DC's current one.
    m_textFont.CreateFont(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    // The closed box shows two lines at most, so an item with three loses its last one here.
    const std::vector<CString> lines = SplitLines(GetDisplayText(), 2);
    const bool two = lines.size() > 1;
    HFONT first = Variant(dc, two, 0), second = Variant(dc, false, 0);
    const int h1 = LineHeight(dc, first), h2 = two ? LineHeight(dc, second) : 0;
    int y = (size.cy - h1 - h2) / 2;
    HGDIOBJ old = SelectObject(dc, first);
    TextOutA(dc, textLeft, y, lines[0], lines[0].GetLength());
    if (two) {
        SelectObject(dc, second);
        TextOutA(dc, textLeft, y + h1, lines[1], lines[1].GetLength());
    }
    // The variants must be out of the DC before they are deleted.
    SelectObject(dc, old);
    DeleteObject(first);
    DeleteObject(second);
    m_textFont.ReleaseFont(dc);
    RestoreDC(dc, saved);
}
