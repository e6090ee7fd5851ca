// The progress screen of a computed report window while its report is
// being made or printed: the waiting animation in the middle, the text
// below it, the waiting title at the top right, and the progress bar with
// its caption at the bottom.
#include <algorithm>

#include "platform/gdi/wingdi.h"
#include "report/reportview.h"

namespace {

// Side of the cached frames in pixels; smaller windows stretch them down when drawing, so one set
// of bitmaps serves all window sizes.
constexpr int32_t kAnimationSide = 48;
constexpr int32_t kBarLeft = 12;
constexpr const char* kGeneratingText = "Формирование отчета.";
constexpr const char* kPrintingText = "Печать отчета.";
constexpr const char* kProgressFace = "RS Sans Serif";

int32_t Smaller(const SIZE& client)
{
    return std::min<int32_t>(client.cx, client.cy);
}

int32_t ClampedPercent(int32_t percent)
{
    return std::clamp<int32_t>(percent, 0, 100);
}

// Blocks across the bar for the client width.
int32_t BarBlocks(int32_t width, int32_t block, int32_t gap)
{
    // Whole blocks that fit after the left margin, plus one cut-off block when more than the gap
    // is left over. With width 100, block 10 and gap 1, 88 / 10 gives 8, and 80 < 87 adds the
    // ninth.
    int32_t n = (width - kBarLeft) / block;
    if (n * block < width - gap - kBarLeft)
        ++n;
    // A window narrower than the left margin makes the count negative; zero keeps the drawing loop
    // empty.
    return std::max<int32_t>(n, 0);
}

// A twentieth of the height, capped at 20 pixels from a height of 400 on. Drawing and invalidation
// both use it, so the repainted band matches the bar.
int32_t BarHeight(int32_t clientHeight)
{
    return std::min<int32_t>(clientHeight / 20, 20);
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

// The animation frames, released with the window.
CBlankovarView::AnimationFrames::~AnimationFrames()
{
    // GDI does not delete a bitmap that is still selected into a device context, so the drawing
    // code puts the old object back after each use of a frame.
    for (HBITMAP& frame : frames)
        if (frame) {
            DeleteObject(frame);
            frame = nullptr;
        }
}

// Grows with the smaller window side m: 100 gives 12, and 400 gives 24, which is exactly half of
// the cached frame, so there is no jump at the limit.
int32_t CBlankovarView::GetAnimationHalfSize(int32_t m)
{
    return m <= 400 ? m / 25 + 8 : kAnimationSide / 2;
}

// Zero means the window is too small for texts, and the caller then creates no font. Otherwise the
// value is negative, which GDI takes as character height without leading: 80 gives -7, 400 gives
// -15.
int32_t CBlankovarView::GetProgressFontHeight(int32_t m)
{
    if (m < 80)
        return 0;
    return m <= 400 ? -(m / 40) - 5 : -15;
}

int32_t CBlankovarView::GetAnimationHalfSize() const
{
    return GetAnimationHalfSize(Smaller(ViewClientSize()));
}

int32_t CBlankovarView::GetProgressFontHeight() const
{
    return GetProgressFontHeight(Smaller(ViewClientSize()));
}

// Makes a frame on first request and keeps it in m_animation, which owns it; callers must not
// delete the returned bitmap. An index out of range gives null.
HBITMAP CBlankovarView::AnimationFrame(int32_t index)
{
    if (index < 0 || index >= kAnimationFrames)
        return nullptr;
    HBITMAP& frame = m_animation.frames[index];
    if (frame)
        return frame;
    // Twelve dots on a circle; the frame's own dot and the two behind it
    // are drawn in the bar colour, fading, the others in light grey.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen, because a new memory context holds a monochrome
    // bitmap and would yield a monochrome frame.
    frame = CreateCompatibleBitmap(screen ? screen : dc, kAnimationSide, kAnimationSide);
    HGDIOBJ old = SelectObject(dc, frame);
    FillSolid(dc, RECT{0, 0, kAnimationSide, kAnimationSide}, WindowBackground());
    static constexpr int kDots[12][2] = {{24, 6},  {33, 8},  {40, 15}, {42, 24}, {40, 33}, {33, 40},
                                         {24, 42}, {15, 40}, {8, 33},  {6, 24},  {8, 15},  {15, 8}};
    // Without the null pen, the context's default black pen would outline each dot.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int32_t i = 0; i < kAnimationFrames; ++i) {
        // How many steps dot i trails the leading dot, wrapped round the circle. With twelve
        // frames and index 0, dot 11 gives (0 - 11 + 12) % 12 = 1, the first fading dot.
        const int32_t behind = (index - i + kAnimationFrames) % kAnimationFrames;
        COLORREF colour = RGB(210, 210, 210);
        if (behind == 0)
            colour = kBarColor;
        else if (behind == 1)
            colour = RGB(120, 208, 120);
        else if (behind == 2)
            colour = RGB(170, 224, 170);
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Ellipse(dc, kDots[i][0] - 4, kDots[i][1] - 4, kDots[i][0] + 5, kDots[i][1] + 5);
        // The brush has to leave the context before it can be deleted.
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (screen)
        ReleaseDC(nullptr, screen);
    return frame;
}

void CBlankovarView::DrawProgressScreen(HDC dc, const SIZE& client)
{
    const int32_t W = client.cx, H = client.cy, m = std::min<int32_t>(W, H);
    FillSolid(dc, RECT{0, 0, W + 1, H + 1}, WindowBackground());

    // The animation, centred.
    const int32_t a = GetAnimationHalfSize(m);
    if (HBITMAP frame = AnimationFrame(m_animationFrame)) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, frame);
        // At full size the frame is copied pixel for pixel; only smaller sizes pay for stretching.
        if (2 * a == kAnimationSide)
            BitBlt(dc, W / 2 - a, H / 2 - a, kAnimationSide, kAnimationSide, source, 0, 0, SRCCOPY);
        else
            StretchBlt(dc, W / 2 - a, H / 2 - a, 2 * a, 2 * a, source, 0, 0, kAnimationSide, kAnimationSide, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }

    const int32_t fontHeight = GetProgressFontHeight(m);
    const bool texts = fontHeight != 0;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    int textHeight = 0;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    if (texts) {
        font = CreateFontA(fontHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, 204, 0, 0, 0, 0, kProgressFace);
        oldFont = SelectObject(dc, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        textHeight = metrics.tmHeight;

        // The main text below the animation.
        const char* text = m_printingNow ? kPrintingText : kGeneratingText;
        RECT measure{0, 0, W, H};
        // This call only measures: the wrapped text's height comes back in the rectangle and
        // nothing is drawn.
        DrawTextA(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        const int blockHeight = measure.bottom - measure.top;
        // The block is centred, then moved down by half the animation plus 12. With H 400, a 24
        // and a 16 pixel line, the top is 192 + 36 = 228, just under the animation's end at 224.
        RECT place{0, (H - blockHeight) / 2 + a + 12, W, 0};
        place.bottom = place.top + blockHeight;
        DrawTextA(dc, text, -1, &place, DT_WORDBREAK | DT_CENTER);

        // The waiting title at the top right.
        if (!m_waitText.IsBlank()) {
            RECT title{0, 5, W - 10, textHeight + 10};
            DrawTextA(dc, m_waitText, -1, &title, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        }
    }

    if (m_progressOn) {
        const int32_t h = BarHeight(H);
        const int32_t n = BarBlocks(W, kBarBlock, kBarGap);
        // Integer division rounds down, so the last block appears only at 100 percent: 30 blocks
        // at 99 percent fill 29.
        const int32_t filled = n * ClampedPercent(m_progressPercent) / 100;
        for (int32_t i = 0; i < filled; ++i) {
            const int32_t x = kBarLeft + i * kBarBlock;
            FillSolid(dc, RECT{x, H - h - 5, x + kBarBlock - 2 * kBarGap, H - 5}, kBarColor);
        }
        if (texts && !m_progressCaption.IsBlank()) {
            const int32_t B = H - h;
            RECT caption{kBarLeft, B - textHeight - 7, W, B};
            DrawTextA(dc, m_progressCaption, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
    }

    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    SetBkMode(dc, oldMode);
}

// Marks either the bar or, with captionLine, the 25 pixels above it; refreshing both takes two
// calls. With fromCurrentBlock the band starts near the filled edge and runs to the right border.
void CBlankovarView::InvalidateProgressBar(bool captionLine, bool fromCurrentBlock)
{
    const SIZE client = ViewClientSize();
    const int32_t W = client.cx, H = client.cy;
    const int32_t top = H - BarHeight(H) - 5;
    RECT band{0, top, W, H};
    if (fromCurrentBlock) {
        const int32_t n = (W - kBarLeft) / kBarBlock;
        // One block is subtracted so that the newest block is inside the band. With W 312 and a
        // block of 10, 50 percent gives 150 - 10 = 140, left of the fifteenth block at 152.
        band.left = std::max<int32_t>(0, ClampedPercent(m_progressPercent) * kBarBlock * n / 100 - kBarBlock);
    }
    if (captionLine) {
        band.top = top - 25;
        band.bottom = top;
    }
    InvalidateClientRect(&band, false);
}

void CBlankovarView::InvalidateProgressTitle()
{
    const RECT band{0, 10, ViewClientSize().cx, 30};
    InvalidateClientRect(&band, false);
}
