// The text box on the screen: the display string, scrolling and the caret,
// the mapping between pixels and characters, and painting.
#include "core/text/charclass.h"
#include "platform/gdi/wingdi.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/controls/textbox/textchars.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

#include <algorithm>
#include <vector>

namespace {

// A null pointer and an empty string both count as blank; otherwise the first byte that
// IsBlankChar refuses settles the answer.
bool IsBlank(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (!IsBlankChar(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// Horizontal alignment of an alignment code: 0 left, 1 right, 2 centred.
int HorizontalOf(int alignment)
{
    switch (alignment) {
    case 1:
    case 5:
    case 6: return 0;
    case 2:
    case 7:
    case 8: return 1;
    // Codes 3 and 4 land here too: they are centred across, while DrawTextLine puts 3 at the top
    // and 4 at the bottom.
    default: return 2;
    }
}

// Measures the first n bytes in whatever font the DC has selected. An n past the end is cut to the
// string's length, so callers may pass an index that is too large.
int Extent(HDC dc, const std::string& s, int n)
{
    if (n < 1)
        return 0;
    SIZE size{};
    GetTextExtentPoint32A(dc, s.data(), std::min(n, static_cast<int>(s.size())), &size);
    return size.cx;
}

}  // namespace

// A password shows one mask character per byte, so its display and text indexes are equal. In
// other text a control byte takes three characters, and every index has to go through
// DisplayIndexOf or TextIndexOfDisplay.
std::string CCTextBox::DisplayText() const
{
    if (IsPassword())
        return std::string(m_text.size(), m_passwordChar);
    return EscapeControlChars(m_text);
}

// Here n counts bytes of the text, not display characters. For "a", a tab and "b" with n = 2, the
// display index is 1 + 3 = 4, so the width of "a#09" is measured.
int CCTextBox::TextWidth(const std::string& text, int n)
{
    if (n < 1)
        return 0;
    std::string shown = IsPassword() ? std::string(text.size(), m_passwordChar) : EscapeControlChars(text);
    const int dn = IsPassword() ? n : DisplayIndexOf(text, n);
    CGScreenFontDC dc(m_textFont);
    return Extent(dc.Get(), shown, dn);
}

int CCTextBox::XFromCharIndex(int n)
{
    return TextWidth(m_text, n) + m_marginX - m_scroll;
}

// Turns x into a distance from the start of the text, finds how many whole display characters fit
// in it, and maps that count back to a byte index.
int CCTextBox::CharIndexFromX(int x, int)
{
    int extent = std::max(0, x) + m_scroll;
    const std::string shown = DisplayText();
    CGScreenFontDC dc(m_textFont);
    const int whole = Extent(dc.Get(), shown, static_cast<int>(shown.size()));
    const int area = GetTextAreaWidth();
    // Text narrower than the area is drawn with free space on its left when right-aligned or
    // centred, and that space must come off first. With an area of 100 and text of 40, it is 60 or
    // 30 pixels.
    if (whole < area) {
        const int h = HorizontalOf(m_alignment);
        if (h == 1)
            extent -= area - whole;
        else if (h == 2)
            extent -= (area - whole) / 2;
    }
    if (extent <= 0)
        return 0;
    int fit = 0;
    // One element more than the text has, so the buffer is not empty even for an empty string.
    std::vector<int> dx(shown.size() + 1);
    SIZE size{};
    // Only characters that fit completely are counted, so a point inside a character gives the
    // index in front of it.
    GetTextExtentExPointA(dc.Get(), shown.data(), static_cast<int>(shown.size()), extent, &fit, dx.data(), &size);
    fit = std::clamp(fit, 0, static_cast<int>(shown.size()));
    return IsPassword() ? fit : TextIndexOfDisplay(m_text, fit);
}

// Only the lower limit is enforced here; UpdateView applies the upper one for right-aligned and
// centred text. The window is invalidated, not painted at once.
void CCTextBox::SetScrollOffset(int s)
{
    m_scroll = std::max(0, s);
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Scrolls just far enough to bring the caret into view, then stores its place in m_caretX for
// UpdateCaret. Call it after the text or the caret index changes, since both are read afresh here.
void CCTextBox::UpdateView(bool redraw, bool)
{
    if (m_hWnd)
        HideCaret(m_hWnd);
    const int d = TextWidth(m_text, m_caret);
    const int w = GetTextAreaWidth();
    const int avg = m_textFont.m_metrics.tmAveCharWidth;
    int s = m_scroll;
    // One average character of room is left beyond the caret. With w = 100, avg = 6 and s = 0, a
    // caret at 150 gives s = 56 and shows at 94; with s = 80, a caret at 50 gives s = 44 and shows
    // at 6.
    if (d <= s)
        s = std::max(0, d - avg);
    else if (d >= s + w)
        s = std::max(0, d - w + avg);
    const int h = HorizontalOf(m_alignment);
    if (h == 0) {
        SetScrollOffset(s);
        m_caretX = d - s;
    } else {
        const int whole = TextWidth(m_text, TextLength());
        // Right-aligned and centred text may scroll only by what overhangs the area, and not at
        // all when it fits. For a text of 150 in an area of 100, the 56 worked out above becomes
        // 50.
        s = std::clamp(s, 0, std::max(0, whole - w));
        SetScrollOffset(s);
        int f = std::max(0, w - whole);
        if (h == 2)
            f /= 2;
        m_caretX = f + d - s;
        if (w > whole && m_hWnd)
            InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    // Must follow the assignment of m_caretX, which UpdateCaret reads.
    UpdateCaret();
    if (redraw && m_hWnd && !m_paintSuspended)
        UpdateWindow(m_hWnd);
}

void CCTextBox::UpdateCaret()
{
    if (!m_hWnd)
        return;
    HideCaret(m_hWnd);
    if (!m_enabled)
        return;
    // CreateCaret replaces the previous caret with a hidden one, so the new one has to be placed
    // and then shown, which happens only while this window has the focus.
    CreateCaret(m_hWnd, nullptr, 2, GetClientSize().cy - 2 * m_marginY);
    SetCaretPos(m_marginX + m_caretX, m_marginY);
    if (GetFocus() == m_hWnd)
        ShowCaret(m_hWnd);
}

bool CCTextBox::ShowsHint() const
{
    const std::string shown = DisplayText();
    // A value equal to the empty-value text counts as empty. If that text is "0", a shown "0"
    // allows the hint but a blank box does not.
    const bool empty = (IsBlank(shown.c_str()) && IsBlank(m_emptyValueText.GetText())) ||
                       (!m_emptyValueText.IsEmpty() && shown == m_emptyValueText.GetText());
    const bool focus = GetFocus() == m_hWnd && m_hWnd;
    return empty && !m_hintText.IsEmpty() && (!focus || m_hintWithFocus) &&
           !(m_readOnly && IsBlank(m_emptyValueText.GetText()));
}

void CCTextBox::DrawTextLine(HDC dc, int height)
{
    HFONT font = m_textFont.CreateFont(dc);
    (void)font;
    POINT oldOrigin{};
    // From here x = 0 is the left edge of the text area. The old origin is put back before
    // returning, because OnDraw goes on painting in the same DC.
    SetViewportOrgEx(dc, m_marginX, 0, &oldOrigin);
    const bool enabled = m_enabled != FALSE;
    std::string shown = DisplayText();
    int selStart = IsPassword() ? m_selStart : DisplayIndexOf(m_text, m_selStart);
    int selEnd = IsPassword() ? m_selStart + m_selLength : DisplayIndexOf(m_text, m_selStart + m_selLength);
    COLORREF textColour = m_colors.GetColor(enabled ? 2 : 4);
    // The hint replaces the string, so the selection must be dropped with it: its indexes belong
    // to the real text.
    if (ShowsHint()) {
        shown = m_hintText.GetText();
        textColour = m_colors.GetColor(4);
        selStart = selEnd = 0;
    }
    const COLORREF back = m_colors.GetColor(enabled && !m_readOnly ? 1 : 3);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, back);
    SetTextColor(dc, textColour);
    const int area = GetTextAreaWidth();
    SIZE size{};
    GetTextExtentPoint32A(dc, shown.data(), static_cast<int>(shown.size()), &size);
    int x = -m_scroll;
    if (size.cx < area) {
        const int h = HorizontalOf(m_alignment);
        x = h == 0 ? -m_scroll : (h == 1 ? area - size.cx : (area - size.cx) / 2);
    }
    const int textHeight = m_textFont.m_metrics.tmHeight;
    int y;
    // Vertical half of the alignment code; HorizontalOf gives the other half. Code 5 is thus top
    // left, 8 bottom right and 1 left in the middle.
    switch (m_alignment) {
    case 4:
    case 6:
    case 8: y = height - m_marginY - textHeight; break;
    case 3:
    case 5:
    case 7: y = m_marginY; break;
    default: y = (height - textHeight) / 2; break;
    }
    RECT clip{0, m_marginY, area, height - m_marginY};
    const bool focus = GetFocus() == m_hWnd;
    if (selEnd <= selStart || (!focus && m_hideSelection) || !enabled) {
        ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &clip, shown.data(), static_cast<UINT>(shown.size()), nullptr);
        m_selRect = RECT{};
    } else {
        // The whole line is drawn first and the selected part again over it in colours 7 and 8.
        // With x = -20, a = 10, b = 50 and an area of 100, the highlight runs from 0 to 30.
        const int a = Extent(dc, shown, selStart), b = Extent(dc, shown, selEnd);
        ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &clip, shown.data(), static_cast<UINT>(shown.size()), nullptr);
        RECT sel{std::max(0, x + a), m_marginY, std::min(area, x + b), height - m_marginY};
        SetBkColor(dc, m_colors.GetColor(7));
        SetTextColor(dc, m_colors.GetColor(8));
        ExtTextOutA(dc, x + a, y, ETO_CLIPPED | ETO_OPAQUE, &sel, shown.data() + selStart,
                    static_cast<UINT>(selEnd - selStart), nullptr);
        // The margin is added back because m_selRect is kept in client coordinates, not relative
        // to the shifted origin.
        m_selRect = RECT{sel.left + m_marginX, sel.top, sel.right + m_marginX, sel.bottom};
    }
    SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    m_textFont.ReleaseFont(dc);
}

// Paints everything into an off-screen bitmap and copies it once, so the steps of the drawing
// never show on the screen.
void CCTextBox::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (m_paintSuspended || !dc)
        return;
    const SIZE size = GetClientSize();
    CGOffscreenDC off(dc->GetSafeHdc(), size.cx, size.cy);
    if (!off.IsValid())
        return;
    // HideCaret calls add up, so this one is matched by the ShowCaret at the end. The early
    // returns stand before it to keep the pair balanced.
    HideCaret(m_hWnd);
    HDC mem = off.Get();
    RECT all{0, 0, size.cx, size.cy};
    HBRUSH fill = CreateSolidBrush(m_colors.GetColor(!m_enabled || m_readOnly ? 3 : 1));
    FillRect(mem, &all, fill);
    DeleteObject(fill);
    DrawTextLine(mem, size.cy);
    if (!m_flat)
        DrawClientBorder(mem, 5);
    else if (m_softFrame)
        DrawAlphaFrame(mem, 0, 0, size.cx, size.cy, 0, m_colors.GetColor(1), 0, m_colors.GetColor(5), 255);
    // One bit per corner: 1 top left, 2 top right, 4 bottom left, 8 bottom right. They are drawn
    // after the border so that they cover its corners.
    if (m_cornerImages) {
        PrepareEdgeImages(this);
        if (m_cornerImages & 1)
            m_images.DrawImageAt(0, mem, 0, 0, nullptr, false, 0xFF07, 0);
        if (m_cornerImages & 2)
            m_images.DrawImageAt(3, mem, size.cx - 4, 0, nullptr, false, 0xFF07, 0);
        if (m_cornerImages & 4)
            m_images.DrawImageAt(1, mem, 0, size.cy - 5, nullptr, false, 0xFF07, 0);
        if (m_cornerImages & 8)
            m_images.DrawImageAt(2, mem, size.cx - 4, size.cy - 5, nullptr, false, 0xFF07, 0);
    }
    DrawExtras(mem);
    off.CopyTo(dc->GetSafeHdc());
    ShowCaret(m_hWnd);
}
