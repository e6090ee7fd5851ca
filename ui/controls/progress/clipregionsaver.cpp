/*
 * Swaps a clip region into a DC and back; the destructor restores the DC before freeing the region
 * it owns.
 */
#include "ui/controls/progress/clipregionsaver.h"

ClipRegionSaver::~ClipRegionSaver()
{
    Restore();
    if (m_clip)
        DeleteObject(m_clip);
}

void ClipRegionSaver::Select(HDC dc)
{
    if (!dc)
        return;
    if (!m_saved)
        m_saved = CreateRectRgn(0, 0, 0, 0);
    m_dc = dc;
    // GetClipRgn returns 1 only when the DC has a clip region; otherwise the empty one is dropped
    // and Restore clears the clip.
    if (m_saved && GetClipRgn(dc, m_saved) != 1) {
        DeleteObject(m_saved);
        m_saved = nullptr;
    }
    SelectClipRgn(dc, m_clip);
}

void ClipRegionSaver::Restore()
{
    if (!m_dc)
        return;
    SelectClipRgn(m_dc, m_saved);
    if (m_saved)
        DeleteObject(m_saved);
    m_saved = nullptr;
    m_dc = nullptr;
}
