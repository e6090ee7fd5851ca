// Painting the button off-screen: background (the glow under the cursor,
// a gradient, a solid fill or the parent's picture), picture, caption,
// frame, the drop-down part with its arrow, and the focus mark.
#include "platform/window/ctlcommon.h"
#include "ui/controls/button/button.h"
#include "ui/controls/button/buttonglow.h"
#include "ui/controls/button/checkglyphs.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Paints the button from the state that the message handlers leave behind, without changing that
// state. OnDraw builds the whole image in memory, main part first and drop-down part after it, and
// copies it to the window in one go. The steps hand results on through members: ChoosePicture sets
// m_pressedOffset, DrawPicture records m_pictureRect for DrawCaption, and DrawCaption records
// m_captionRect for DrawFocusMark, so their order matters. Coordinates are those of the whole
// button, except in DrawShadedBackground, whose buffer starts at the part's own left edge.
COLORREF CCButton::GlowColour() const
{
    return ButtonGlowColour(m_glowColour, m_pictureStrip, m_normalPicture);
}

void CCButton::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    // Cleared on every paint, because DrawPicture and DrawCaption may return early; an empty
    // m_pictureRect is how DrawCaption knows that no picture was drawn.
    m_pictureRect = RECT{};
    m_captionRect = RECT{};
    m_pressedOffset = 0;
    const int width = m_mainWidth + GetDropDownWidth(), height = m_height;
    if (width <= 0 || height <= 0)
        return;
    CGOffscreenDC off(dc->GetSafeHdc(), width, height);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    const RECT main{0, 0, m_mainWidth, height};
    DrawPart(mem, main, false);
    DrawPicture(mem);
    DrawCaption(mem);
    DrawFrame(mem, main, false);
    if (m_hasDropDown) {
        const RECT drop{m_mainWidth, 0, width, height};
        // Drawn after the main part's contents, so a caption or picture that runs past the main
        // width is covered here.
        DrawPart(mem, drop, true);
        DrawDropArrow(mem);
        DrawFrame(mem, drop, true);
    }
    DrawFocusMark(mem);
    off.CopyTo(dc->GetSafeHdc());
}

void CCButton::DrawPart(HDC dc, const RECT& part, bool dropDown)
{
    const COLORREF back = m_colors.GetBackColorFor(m_enabled != FALSE);
    const bool pressed = dropDown ? m_dropState == 2 : m_state == 2;
    CGImageList* images = m_imageList ? m_imageList : GetSharedImageList();
    // The parent's picture is used only when its strip is already loaded; nothing here loads it,
    // and otherwise one of the fills below is drawn.
    if (m_parentStrip >= 0 && m_parentPicture >= 0 && m_hWnd && GetParent(m_hWnd) &&
        images->FindStrip(m_parentStrip) >= 0) {
        // The piece of the parent's picture that lies under the part.
        POINT origin{0, 0};
        // Maps the button's corner to the parent's client coordinates. For a button at x = 30 and
        // a drop-down part starting at 85, the source starts at 115, so the picture runs on
        // without a seam.
        MapWindowPoints(m_hWnd, GetParent(m_hWnd), &origin, 1);
        RECT src{origin.x + part.left, origin.y + part.top, origin.x + part.right, origin.y + part.bottom};
        images->DrawImageInRect(m_parentPicture, dc, &part, 0, &src, m_parentStrip);
    } else if (m_frameStyle == kRounded || (m_frameStyle == kFlatRect && !pressed)) {
        DrawShadedBackground(dc, part, dropDown);
    } else {
        FillSolidRect(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, back);
    }
    if (m_highlightOverlay && m_frameStyle != kRounded && m_frameStyle != kLink) {
        // With the flat frame, a check box or a radio button the overlay shows for both hot and
        // pressed. Other buttons get it only while hot, and only when unframed.
        const bool marked = (m_frameStyle == kFlatRect || m_checkBox || m_radio) && (m_state == 1 || m_state == 2);
        if (marked || (!m_framed && m_state == 1)) {
            const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
            DrawAlphaFrame(dc, part.left, part.top, part.right, part.bottom, 2, h, 40, h, 100);
        }
    }
}

// Draws the gradient straight to the target when there is no glow, and otherwise draws it into a
// 32-bit bitmap whose pixels the glow can change. A failed bitmap falls back to the plain
// gradient, so the part is painted either way.
void CCButton::DrawShadedBackground(HDC dc, const RECT& part, bool dropDown)
{
    const COLORREF back = m_colors.GetBackColorFor(m_enabled != FALSE);
    const int w = part.right - part.left, h = part.bottom - part.top;
    // A pressed button glows only if it has the focus too, since state 2 alone does not count
    // here.
    const bool glow = (m_state == 1 || m_hasFocus) && m_enabled;
    if (!glow || w <= 0 || h <= 0) {
        DrawGradientRect(dc, back, &part, 32, 18);
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        DrawGradientRect(dc, back, &part, 32, 18);
        return;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    const RECT local{0, 0, w, h};
    DrawGradientRect(mem, back, &local, 32, 18);
    // The glow works on rows from the top; the DIB holds them bottom-up.
    auto* rows = static_cast<uint32_t*>(bits);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    // Turns the rows over: with a height of 20, row 0 of the copy is row 19 of the bitmap. At 32
    // bits a pixel the rows have no padding, so a row is exactly w pixels. The loop after the glow
    // turns them back.
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * w], rows + static_cast<size_t>(h - 1 - y) * w, w * 4u);
    // Until the mouse has moved over the hot button, the glow sits half a button height in from
    // the right end of the main part: 85 wide and 24 high gives 73.
    int x0 = m_hotSpotSet ? m_hotSpot.x : m_mainWidth - m_height / 2;
    if (!m_hotSpotSet && m_state != 1)
        x0 = m_mainWidth - m_height / 2;
    // The hot spot is measured from the button's left edge but this buffer starts at the drop-down
    // part, so a spot at 90 becomes 5 with a main width of 85. A spot over the main part turns
    // negative, and the glow continues across the border between the parts.
    if (dropDown)
        x0 -= m_mainWidth;
    const bool pressed = dropDown ? m_dropState == 2 : m_state == 2;
    // Pressed wins over hot, and focus is what remains, because the glow is drawn only for a hot
    // or focused button.
    const ButtonGlowMode mode =
        pressed ? ButtonGlowMode::Pressed : (m_state == 1 ? ButtonGlowMode::Hot : ButtonGlowMode::Focus);
    ApplyButtonGlow(pixels.data(), w, h, x0, back, GlowColour(), mode);
    for (int y = 0; y < h; ++y)
        std::memcpy(rows + static_cast<size_t>(h - 1 - y) * w, &pixels[static_cast<size_t>(y) * w], w * 4u);
    BitBlt(dc, part.left, part.top, w, h, mem, 0, 0, SRCCOPY);
    // The bitmap has to be deselected first, since GDI does not delete one that is still selected
    // into a DC.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

namespace {

// A disabled box shows its state as the enabled one does, greyed: without
// a disabled picture of its own, the enabled picture's disabled twin (a
// checked box or radio button keeps its mark).
int DisabledOr(int disabled, int enabled)
{
    return disabled != -1 ? disabled : DisabledCheckGlyph(enabled);
}

}  // namespace

// Returns the picture number for the current kind, state and value, or -1 for none. It also sets
// m_pressedOffset, so it must run before anything that places the picture or the caption.
int CCButton::ChoosePicture()
{
    int picture = m_normalPicture;
    // 1 and -1 both count as checked; SetChecked cannot store -1, but BM_SETCHECK can.
    const bool on = m_value == 1 || m_value == -1;
    if (m_kind >= kPush && m_kind <= kFlatPush) {
        // A push-type button shows the disabled checked picture only if it was pressed when it was
        // disabled. If the disabled picture is -1, the last line falls back to the normal one.
        if (!m_enabled)
            picture = (m_state == 2 && m_disabledCheckedPicture != -1) ? m_disabledCheckedPicture : m_disabledPicture;
        else if (m_state == 2) {
            picture = m_checkedPicture;
            m_pressedOffset = 1;
        }
    } else if (m_checkBox) {
        // For a check box, 0 takes the normal picture and 1 or -1 the checked one, while 2 and
        // above is a third state that borrows the disabled picture.
        if (m_enabled)
            picture =
                m_value == 0 ? m_normalPicture : (on ? m_checkedPicture : (m_value >= 2 ? m_disabledPicture : -1));
        else if (on)
            picture = DisabledOr(m_disabledCheckedPicture, m_checkedPicture);
        else
            picture =
                m_value == 0 ? DisabledOr(m_disabledPicture, m_normalPicture) : (m_value >= 2 ? m_disabledPicture : -1);
        // Values below -1 show nothing at all. This return keeps them from the fallback to the
        // normal picture at the end.
        if (m_value < -1 && picture == -1)
            return -1;
    } else if (m_radio) {
        picture = m_value ? (m_enabled ? m_checkedPicture : DisabledOr(m_disabledCheckedPicture, m_checkedPicture))
                          : (m_enabled ? m_normalPicture : DisabledOr(m_disabledPicture, m_normalPicture));
    }
    return picture == -1 ? m_normalPicture : picture;
}

void CCButton::DrawPicture(HDC dc)
{
    const int picture = ChoosePicture();
    if (picture == -1)
        return;
    int pw = 17, ph = 17;
    CGImageList* images = m_imageList ? m_imageList : GetSharedImageList();
    const bool glyph = picture <= -2 && picture >= -9;
    if (!glyph) {
        // Loading is requested at each paint because the Init methods only store the strip number.
        // If it fails, m_pictureRect stays empty and the caption is laid out as if there were no
        // picture.
        if (picture < 0 || !images->LoadBitmapStrip(m_pictureModule, m_pictureStrip, m_pictureWidth, m_pictureHeight,
                                                    m_colors.GetColor(1), 0))
            return;
        images->SelectStrip(m_pictureStrip);
        pw = images->GetCellWidth(m_pictureStrip);
        ph = images->GetCellHeight(m_pictureStrip);
    }
    const int W = m_mainWidth, H = m_height;
    int x = 0, y = 0;
    SIZE caption{0, 0};
    if (!m_caption.IsEmpty())
        caption = MeasureTextWithFont(&m_textFont.m_logFont, nullptr, m_caption);
    // Alignment 0 centres picture and caption as one block: a height of 40 with a 17 pixel picture
    // and 13 pixels of text puts the picture at y = 5 and the caption below it at 22. Alignments 1
    // to 4 put the picture at the left, right, top and bottom edge, and 5 to 8 in the corners, 5
    // pixels in.
    switch (m_alignment) {
    case 0:
        x = (W - pw) / 2;
        y = (H - ph - static_cast<int>(caption.cy)) / 2;
        break;
    case 1: x = 5, y = (H - ph) / 2; break;
    case 2: x = W - pw - 5, y = (H - ph) / 2; break;
    case 3: x = (W - pw) / 2, y = 5; break;
    case 4: x = (W - pw) / 2, y = H - ph - 5; break;
    case 5: x = 5, y = 5; break;
    case 6: x = 5, y = H - ph - 5; break;
    case 7: x = W - pw - 5, y = 5; break;
    case 8: x = W - pw - 5, y = H - ph - 5; break;
    default: break;
    }
    // A pressed push-type button moves its picture one pixel right and down; in all other cases
    // the offset is 0.
    x += m_pressedOffset;
    y += m_pressedOffset;
    if (glyph)
        DrawCheckGlyph(dc, x, y, picture);
    else
        images->DrawImage(picture, dc, x, y, nullptr, true, m_pictureStrip, -2, false, 0);
    m_pictureRect = RECT{x, y, x + pw, y + ph};
}

void CCButton::DrawCaption(HDC dc)
{
    if (m_caption.IsEmpty())
        return;
    // Paired with ReleaseFont at the end; a return added in between would have to release the font
    // too.
    m_textFont.CreateFont(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_colors.GetTextColorFor(m_enabled != FALSE));
    RECT measure{0, 0, m_mainWidth, m_height};
    // DT_CALCRECT only measures and draws nothing. Lines break at the main width, and the
    // rectangle comes back with the size the wrapped text needs.
    DrawTextA(dc, m_caption, -1, &measure, DT_CALCRECT | DT_WORDBREAK);
    const int cw = measure.right - measure.left, ch = measure.bottom - measure.top;
    const RECT& p = m_pictureRect;
    const bool picture = p.right > p.left;
    const int W = m_mainWidth, H = m_height;
    int x = (W - cw) / 2, y = (H - ch) / 2;
    UINT align = DT_CENTER;
    // The caption goes to the inner side of the picture. In alignment 1 a picture from 5 to 22
    // puts the text at x = 27; without a picture it takes the 5 pixel margin itself.
    switch (m_alignment) {
    case 0: y = picture ? p.bottom : (H - ch) / 2; break;
    case 1:
        x = picture ? p.right + 5 : 5;
        align = DT_LEFT;
        break;
    case 2:
        x = picture ? p.left - cw - 5 : W - cw - 5;
        align = DT_RIGHT;
        break;
    case 3: y = picture ? p.bottom : 5; break;
    case 4: y = picture ? p.top - ch : H - ch - 5; break;
    case 5:
    case 6:
        x = picture ? p.right + 5 : 5;
        // Corner pictures have the text centred on their own height, not on the button's: a
        // picture from y = 5 to 22 and text 13 high give 5 + (17 - 13) / 2 = 7.
        y = picture ? p.top + (p.bottom - p.top - ch) / 2 : (m_alignment == 5 ? 5 : H - ch - 5);
        align = DT_LEFT;
        break;
    case 7:
    case 8:
        x = picture ? p.left - cw - 5 : W - cw - 5;
        y = picture ? p.top + (p.bottom - p.top - ch) / 2 : (m_alignment == 7 ? 5 : H - ch - 5);
        align = DT_RIGHT;
        break;
    default: break;
    }
    x += m_pressedOffset;
    y += m_pressedOffset;
    RECT r{x, y, x + cw, y + ch};
    DrawTextA(dc, m_caption, -1, &r, DT_WORDBREAK | align);
    m_captionRect = r;
    m_textFont.ReleaseFont(dc);
}

// First reduces the state to a type, 0 for no frame, 1 for raised, 2 for sunken and 3 for a plain
// outline, then draws it in the frame style. Only kClassic tells the non-zero types apart; the
// rounded and flat-rectangle styles use the type just to decide whether to draw.
void CCButton::DrawFrame(HDC dc, const RECT& part, bool dropDown)
{
    int type;
    if (!dropDown) {
        if (m_menuOnly)
            type = 1;
        else if (m_state == 2 || m_value == 1 || m_value == -1)
            type = (m_framed || m_flat) ? 2 : (m_flat ? 0 : (m_framed ? 1 : 0));
        else if (m_flat && m_state != 1)
            type = 0;
        else
            type = m_framed ? 1 : 0;
    } else {
        if (m_dropState == 2)
            type = (m_framed || m_flat) ? 2 : 0;
        else if (m_flat && m_dropState == 1)
            type = 1;
        else if (m_flat && m_framed)
            type = 3;
        else
            type = !m_flat && m_framed ? 1 : 0;
    }
    if (type == 0)
        return;
    const COLORREF light = m_colors.GetColor(6), shadow = m_colors.GetColor(5);
    const int l = part.left, t = part.top, r = part.right, b = part.bottom;
    switch (m_frameStyle) {
    case kClassic:
        // Light at the top left and shadow at the bottom right look raised; swapping them looks
        // sunken, and shadow on all sides gives the plain outline.
        if (type == 3)
            Draw3dRect(dc, &part, shadow, shadow);
        else
            Draw3dRect(dc, &part, type == 1 ? light : shadow, type == 1 ? shadow : light);
        break;
    case kRounded:
    case kRoundedPlain: {
        const bool pressed = dropDown ? m_dropState == 2 : m_state == 2;
        // The outer line with its corners cut, the inner white line, the
        // corner pixels in the corner colour.
        FillSolidRect(dc, l + 2, t, r - l - 4, 1, shadow);
        FillSolidRect(dc, l + 2, b - 1, r - l - 4, 1, shadow);
        FillSolidRect(dc, l, t + 2, 1, b - t - 4, shadow);
        FillSolidRect(dc, r - 1, t + 2, 1, b - t - 4, shadow);
        SetPixel(dc, l + 1, t + 1, shadow);
        SetPixel(dc, r - 2, t + 1, shadow);
        SetPixel(dc, l + 1, b - 2, shadow);
        SetPixel(dc, r - 2, b - 2, shadow);
        // The white line is left out while pressed, which is how the rounded styles show a press.
        // kRoundedPlain has it on the main part only while hot or focused.
        const bool inner = !pressed && (m_frameStyle == kRounded || dropDown || m_hasFocus || m_state == 1);
        if (inner && r - l > 4 && b - t > 4) {
            const COLORREF white = RGB(255, 255, 255);
            FillSolidRect(dc, l + 2, t + 1, r - l - 4, 1, white);
            FillSolidRect(dc, l + 1, t + 2, 1, b - t - 4, white);
        }
        // -1 means that no corner colour was set, and the button's own background is used.
        const COLORREF corner =
            m_cornerColour == -1 ? m_colors.GetBackColorFor(m_enabled != FALSE) : ResolveColor(m_cornerColour);
        SetPixel(dc, l, t, corner);
        SetPixel(dc, r - 1, t, corner);
        SetPixel(dc, l, b - 1, corner);
        SetPixel(dc, r - 1, b - 1, corner);
        break;
    }
    case kFlatRect: Draw3dRect(dc, &part, shadow, shadow); break;
    default: break;
    }
}

void CCButton::DrawDropArrow(HDC dc)
{
    const COLORREF colour = m_colors.GetTextColorFor(m_enabled != FALSE);
    // The arrow is 7 pixels wide at the top and narrows to 5, 3 and 1. In a 15 pixel part it
    // starts 4 pixels in, at x = 89 for a main width of 85. A part narrower than the arrow starts
    // it at the part's left edge.
    const int x = m_mainWidth + std::max(0, (m_dropWidth - 7) / 2);
    const int y = m_height / 2 - 2;
    for (int row = 0; row < 4; ++row)
        FillSolidRect(dc, x + row, y + row, 7 - 2 * row, 1, colour);
}

void CCButton::DrawFocusMark(HDC dc)
{
    // Flat kinds get no mark, because OnSetFocus already makes them look hot.
    if ((m_kind & 2) || !m_hasFocus || !m_enabled)
        return;
    RECT r{2, 2, m_mainWidth - 2, m_height - 2};
    // A check box or radio button with a caption has only the caption marked. The rectangle comes
    // from DrawCaption in this same paint and is widened by 2 pixels, but never past the left edge
    // of the button.
    if ((m_checkBox || m_radio) && !m_caption.IsEmpty()) {
        r = m_captionRect;
        r.left = std::max<LONG>(0, r.left - 2);
        r.right += 2;
        r.bottom += 2;
    }
    switch (m_frameStyle) {
    // Rounded buttons show the focus as two nested frames in the glow colour, drawn around the
    // main part and the drop-down part separately; r is not used for them.
    case kRounded: {
        const COLORREF glow = GlowColour();
        DrawAlphaFrame(dc, 0, 0, m_mainWidth, m_height, 2, 0, 0, glow, 100);
        DrawAlphaFrame(dc, 1, 1, m_mainWidth - 1, m_height - 1, 2, 0, 0, glow, 100);
        if (m_hasDropDown) {
            const int right = m_mainWidth + m_dropWidth;
            DrawAlphaFrame(dc, m_mainWidth, 0, right, m_height, 2, 0, 0, glow, 100);
            DrawAlphaFrame(dc, m_mainWidth + 1, 1, right - 1, m_height - 1, 2, 0, 0, glow, 100);
        }
        break;
    }
    case kLink:
    case kFlatRect: break;
    default: winsys::DrawFocusFrame(dc, r); break;
    }
}
