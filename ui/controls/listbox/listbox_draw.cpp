// Painting the list: rows with pictures, cells, check boxes and the
// translucent highlight of the current row, column gaps, the drop-target
// mark, the border and the focus rectangle, all off-screen.
#include "platform/window/ctlcommon.h"
#include "ui/controls/button/checkglyphs.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

#include <algorithm>
#include <cstring>

// Builds the whole list in an off-screen bitmap and copies it to the window in one step. OnDraw
// fills the background and calls DrawItems, which calls DrawRow for the rows in view, and DrawRow
// hands the text of each visible cell to DrawItemText. Row positions come from m_top, m_rowOffset
// and m_rowHeight, inside a margin of 3 pixels. Later steps blend over earlier ones, and steps
// that narrow the clip region put the inner area back, so their order matters.
void CCListBox::DrawItemText(HDC dc, const char* text, RECT* rect, UINT format)
{
    DrawTextA(dc, text, -1, rect, format);
}

int CCListBox::FirstColumnWidth() const
{
    return m_columnWidths.empty() ? 0 : m_columnWidths[0];
}

void CCListBox::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    const SIZE size = GetClientSize();
    CGOffscreenDC off(dc->GetSafeHdc(), size.cx, size.cy);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    FillClientBackground(mem);
    DrawItems(mem);
    // A flat list gets a frame only with m_softFrame; the rows keep their 3-pixel margin either
    // way.
    if (m_flat) {
        if (m_softFrame)
            DrawAlphaFrame(mem, 0, 0, size.cx, size.cy, 1, 0, 0, m_colors.GetColor(5), 255);
    } else {
        DrawClientBorder(mem, 5);
    }
    // The focus part of this test is the exact opposite of the highlight test in DrawRow, so the
    // current row shows the highlight or this frame, not both.
    if (!m_hasFocus && !m_dropDownMode && m_enabled && m_focusRect && m_current >= 0 && m_current < m_count) {
        // With m_top 5, rows of 16 pixels and no offset, row 7 starts at (7 - 5) * 16 + 3 = 35. A
        // result below 3 means the row begins above the inner area, and no frame is drawn.
        const int top = (m_current - m_top) * m_rowHeight + m_rowOffset + 3;
        if (top >= 3) {
            RECT r{m_items[m_current].indent + 3, top, size.cx - 3, top + m_rowHeight};
            winsys::DrawFocusFrame(mem, r);
        }
    }
    off.CopyTo(dc->GetSafeHdc());
}

void CCListBox::DrawItems(HDC dc)
{
    const SIZE size = GetClientSize();
    m_textFont.CreateFont(dc);
    // Rows cut off at the top or bottom must not paint over the margin. SelectClipRgn works on a
    // copy, so the region is still ours to delete at the end.
    HRGN clip = CreateRectRgn(3, 3, size.cx - 3, size.cy - 3);
    SelectClipRgn(dc, clip);
    int y = m_rowOffset + 3;
    // Draws up to m_visibleCount + 2 rows, enough for a partly visible row at both ends; the clip
    // region cuts off the rest.
    for (int item = m_top, drawn = 0; item < m_count && drawn <= m_visibleCount + 1; ++item, ++drawn) {
        DrawRow(dc, item, y);
        y += m_rowHeight;
    }
    const COLORREF back = m_colors.GetBackColorFor(m_enabled != FALSE);
    if (y < size.cy - 3)
        FillSolidRect(dc, 3, y, size.cx - 6, size.cy - 3 - y, back);
    // The 5-pixel gaps between columns.
    const COLORREF line = m_separatorLines ? m_colors.GetTextColorFor(m_enabled != FALSE) : back;
    // The gaps come after the rows because DrawRow fills the full width of a row. A first column
    // 100 wide with no text offset ends at 103: background at 103 and 104, the line at 105,
    // background at 106 and 107, and the next column at 108.
    int x = 3 + m_textOffset;
    for (size_t c = 0; c + 1 < m_columnWidths.size(); ++c) {
        // A hidden column takes no gap either; DrawRow skips it in the same way, which keeps lines
        // and cells aligned.
        if (m_columnWidths[c] <= 0)
            continue;
        x += m_columnWidths[c];
        const int bottom = std::min<int>(y, size.cy - 3);
        FillSolidRect(dc, x, 3, 2, bottom - 3, back);
        FillSolidRect(dc, x + 3, 3, 2, bottom - 3, back);
        FillSolidRect(dc, x + 2, 3, 1, bottom - 3, line);
        x += kColumnGap;
    }
    if (m_dropTarget >= m_top && m_dropTarget < std::min(m_count, m_top + m_visibleCount + 1))
        DrawDropTargetMark(dc);
    // Lifts the clip so that OnDraw can still paint the border in the margin.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    m_textFont.ReleaseFont(dc);
}

void CCListBox::DrawRow(HDC dc, int item, int y)
{
    const SIZE size = GetClientSize();
    const CCListItem& row = m_items[item];
    const bool enabled = m_enabled != FALSE;
    const COLORREF back = m_colors.GetBackColorFor(enabled);
    const COLORREF text = m_colors.GetTextColorFor(enabled);
    FillSolidRect(dc, row.indent + 3, y, size.cx - 6 - row.indent, m_rowHeight, back);
    if (row.indent > 0)
        FillSolidRect(dc, 3, y, row.indent, m_rowHeight, back);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    CGImageList* images = m_imageList ? m_imageList : &m_images;

    // A picture needs a known strip and a positive m_pictureWidth, which starts at -1.
    if (row.picture >= 0 && m_pictureWidth > 0 && images->FindStrip(m_pictureStrip) >= 0) {
        // The picture may not run into the second column; when the first column has no width, the
        // right margin is the limit.
        const int right = FirstColumnWidth() > 0 ? 3 + m_textOffset + FirstColumnWidth() : size.cx - 3;
        HRGN pic = CreateRectRgn(row.indent + 3, std::max(3, y), std::min<int>(right, size.cx - 3),
                                 std::min<int>(y + m_rowHeight, size.cy - 3));
        ExtSelectClipRgn(dc, pic, RGN_AND);
        images->DrawImage(row.picture, dc, row.indent + 3, y + (m_rowHeight - m_pictureHeight) / 2, nullptr, true,
                          m_pictureStrip, -2, false, 0);
        DeleteObject(pic);
        HRGN whole = CreateRectRgn(3, 3, size.cx - 3, size.cy - 3);
        SelectClipRgn(dc, whole);
        DeleteObject(whole);
    }
    const int checkWidth = m_checkBoxes ? kCheckBoxSize : 0;
    // In a client 200 wide the box starts at 200 - 17 - 3 = 180, the same x from which OnLButtonUp
    // treats a release as a click on the mark. Change both together.
    if (m_checkBoxes)
        DrawCheckGlyph(dc, size.cx - kCheckBoxSize - 3, y + (m_rowHeight - kCheckBoxSize) / 2,
                       row.checked ? kGlyphCheckMarked : kGlyphCheckEmpty);

    const bool highlight = item == m_current && (m_hasFocus || m_dropDownMode || !m_focusRect);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                        (m_alignment == 1 ? DT_LEFT : (m_alignment == 2 ? DT_RIGHT : DT_CENTER));
    int x = m_textOffset + 3;
    for (int c = 0; c < static_cast<int>(m_columnWidths.size()); ++c) {
        const int width = m_columnWidths[c];
        if (width <= 0)
            continue;
        // Cells stop short of the check box. With a client 200 wide and check boxes on, a column
        // 200 wide starting at 3 ends at min(203, 177) - 2 = 175.
        const int end = std::min(x + width, static_cast<int>(size.cx) - checkWidth - 6) - 2;
        if (end > x) {
            RECT cell{x, y, end, y + m_rowHeight};
            HRGN cellClip = CreateRectRgnIndirect(&cell);
            SelectClipRgn(dc, cellClip);
            // Only the first column moves with the indent, and only its contents: the highlight
            // still covers the whole cell.
            int textX = c == 0 ? row.indent + 3 + m_textOffset : x;
            const char* t = row.Text(c);
            if (c < static_cast<int>(row.columnPictures.size()) && row.columnPictures[c].picture >= 0) {
                const CCListColumnPicture& p = row.columnPictures[c];
                const int pw = images->GetCellWidth(p.strip), ph = images->GetCellHeight(p.strip);
                // With no text but spaces the picture is centred: 16 pixels wide in a cell from 3
                // to 103, it goes to 3 + (100 - 16) / 2 = 45. Otherwise it stands at the text
                // position and pushes the text right.
                const bool blank = t[std::strspn(t, " ")] == 0;
                const int px = blank ? x + (end - x - pw) / 2 : textX;
                images->DrawImage(p.picture, dc, px, y + (m_rowHeight - ph) / 2, nullptr, true, p.strip, -2, false, 0);
                if (!blank)
                    textX += pw + 3;
            }
            // Blended after the picture and before the text, so it tints the picture but leaves
            // the text colour alone.
            if (highlight) {
                const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
                DrawAlphaFrame(dc, cell.left, cell.top, cell.right, cell.bottom, 2, h, HighlightAlpha(back), h, 100);
            }
            RECT tr{textX, y, end, y + m_rowHeight};
            SetBkMode(dc, TRANSPARENT);
            DrawItemText(dc, t, &tr, format);
            DeleteObject(cellClip);
            HRGN whole = CreateRectRgn(3, 3, size.cx - 3, size.cy - 3);
            SelectClipRgn(dc, whole);
            DeleteObject(whole);
        }
        x += width + kColumnGap;
    }
}

// Copies the row's finished pixels, paints a gradient box on the copy and blends that faintly
// back, so the row stays readable. It must run after the row and the column gaps are drawn.
void CCListBox::DrawDropTargetMark(HDC dc)
{
    const SIZE size = GetClientSize();
    const int top = (m_dropTarget - m_top) * m_rowHeight + m_rowOffset + 3;
    const int width = size.cx - 6, height = m_rowHeight;
    if (width <= 0 || height <= 0)
        return;
    CGOffscreenDC copy(dc, width, height);
    if (!copy.IsValid())
        return;
    BitBlt(copy.Get(), 0, 0, width, height, dc, 3, top, SRCCOPY);
    const COLORREF from = m_colors.GetColor(7);
    RECT box{0, 0, width, height};
    DrawGradientBox(copy.Get(), &box, from, DarkenColor(from, 20), GBOX_ALLCORNERS, true, 20, 0, true, false);
    const COLORREF back = m_colors.GetBackColorFor(m_enabled != FALSE);
    const int sum = GetRValue(back) + GetGValue(back) + GetBValue(back);
    // One constant alpha serves the whole box: 30 on a white background (sum 765), 10 on a grey of
    // 240 per channel (sum 720).
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(sum <= 750 ? 10 : 30), 0};
    AlphaBlend(dc, 3, top, width, height, copy.Get(), 0, 0, width, height, blend);
}
