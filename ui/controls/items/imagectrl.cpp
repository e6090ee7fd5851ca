/*
 * Paints one picture of an image list into a rectangle of the owner's window, over a filled
 * background and under a border. CurrentPicture picks the picture from the state, and
 * UpdateImageSize can make the item take the size of a cell. Draw joins these steps and works on a
 * context supplied by its caller. Visibility is kept in m_state[2], which both Invalidate and Draw
 * read.
 */
#include "ui/controls/items/imagectrl.h"

#include "platform/kernel/trynew.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/static.h"
#include "ui/controls/items/windowless.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

CG_IMPLEMENT_DYNCREATE(CImageCtrl, CObject)

CImageCtrl* CImageCtrl::Create()
{
    return TryNew<CImageCtrl>();
}

int CImageCtrl::Invalidate(bool updateNow)
{
    return InvalidateWindowlessItem(m_owner, m_state[2], GetRect(), updateNow) ? 1 : 0;
}

bool CImageCtrl::SetVisible(bool visible)
{
    // Runs while the old flag still stands, so hiding repaints the area the item leaves.
    Invalidate(false);
    m_state[2] = visible;
    return visible;
}

// A null item is skipped and answers 0, so callers need no check of their own.
int SetItemVisible(CImageCtrl* item, bool visible)
{
    return item ? item->SetVisible(visible) : 0;
}

int SetItemVisible(CStatic* item, bool visible)
{
    return item ? item->SetVisible(visible) : 0;
}

int SetItemVisible(CGroupBox* item, bool visible)
{
    return item ? item->SetVisible(visible) : 0;
}

namespace {

// One pixel with a nonzero top byte is enough. A missing strip or one with a picture also counts
// as having alpha, which leaves Draw's key unchanged.
bool HasAlpha(const CGImageStrip* strip)
{
    if (!strip || strip->picture)
        return true;
    for (uint32_t pixel : strip->pixels)
        if (pixel >> 24)
            return true;
    return false;
}

}  // namespace

int CImageCtrl::CurrentPicture() const
{
    const int active = m_settings[1], inactive = m_settings[2];
    if (m_state[1])
        return active;
    // Below -1 means "same as active", while -1 itself means no picture: with active 4, an
    // inactive -2 shows 4 and an inactive -1 shows nothing.
    return inactive < -1 ? active : inactive;
}

// On false the old width and height stay as they were.
bool CImageCtrl::UpdateImageSize()
{
    if (!m_images || m_images->FindStrip(m_settings[0]) < 0 || CurrentPicture() < 0)
        return false;
    m_width = m_images->GetCellWidth(m_settings[0]);
    m_height = m_images->GetCellHeight(m_settings[0]);
    return true;
}

void CImageCtrl::DrawBorder(HDC dc, const RECT& r, int style, COLORREF shadow, COLORREF light)
{
    switch (style) {
    case 1: Draw3dRect(dc, &r, light, shadow); break;
    case 2: Draw3dRect(dc, &r, shadow, light); break;
    case 3: Draw3dRect(dc, &r, shadow, shadow); break;
    case 6: {
        Draw3dRect(dc, &r, shadow, shadow);
        const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        Draw3dRect(dc, &inner, light, light);
        break;
    }
    default: break;
    }
}

void CImageCtrl::Draw(HDC dc, COLORREF background)
{
    if (!m_state[2] || !dc)
        return;
    const int set = m_settings[0];
    const int picture = CurrentPicture();
    const bool shown = m_images && picture >= 0 && m_images->FindStrip(set) >= 0;
    // Comes before the size test, so an item that has no size yet can get one from its cell.
    if (shown && m_state[0])
        UpdateImageSize();
    if (m_width <= 0 || m_height <= 0)
        return;
    const RECT r = GetRect();
    const COLORREF back = m_state[3] ? background : m_colors.Rgb(1);
    FillSolidRect(dc, r.left, r.top, m_width, m_height, back);
    if (shown) {
        const int cw = m_images->GetCellWidth(set), ch = m_images->GetCellHeight(set);
        // The saved state limits the clipping to the picture; the border below and the caller's
        // later drawing are not cut.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        // Made signed so that the special negative values can be compared.
        auto key = static_cast<int32_t>(m_colour);
        // A strip without an alpha channel (a bitmap of 24 bits or fewer)
        // asked for alpha is keyed by its bottom-left pixel instead.
        if (key == -3 && !HasAlpha(m_images->GetStrip(m_images->FindStrip(set))))
            key = -2;
        if (m_setting1 == 2) {
            m_images->DrawImageInRect(picture, dc, &r, 2, nullptr, set);
        } else if (m_setting1 == 1) {
            m_images->DrawImage(picture, dc, r.left, r.top, &r, true, set, key, false, 1);
        } else {
            int x = r.left, y = r.top;
            // Alignment matters only where the size does not follow the cell. A width of 100 and a
            // cell of 40 shift x by 30 when centred and by 60 at the right; a larger cell gives a
            // negative shift and is clipped.
            if (!m_state[0]) {
                switch (m_value) {
                case 0:
                case 3:
                case 4: x += (m_width - cw) / 2; break;
                case 2:
                case 7:
                case 8: x += m_width - cw; break;
                default: break;
                }
                switch (m_value) {
                case 0:
                case 1:
                case 2: y += (m_height - ch) / 2; break;
                case 4:
                case 6:
                case 8: y += m_height - ch; break;
                default: break;
                }
            }
            m_images->DrawImage(picture, dc, x, y, nullptr, true, set, key, false, 0);
        }
        RestoreDC(dc, saved);
    }
    // Drawn last so that it lies over the picture, and also when there is no picture to show.
    DrawBorder(dc, r, m_setting2, m_colors.Rgb(5), m_colors.Rgb(6));
}
