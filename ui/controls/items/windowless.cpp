/*
 * Marks an item's rectangle for repainting in its owner's window, after checking that the owner
 * still lives.
 */
#include "ui/controls/items/windowless.h"

bool InvalidateWindowlessItem(CGWnd* owner, bool visible, const RECT& rect, bool update)
{
    if (!visible || !IsLiveObject(owner) || !owner->m_hWnd)
        return false;
    InvalidateRect(owner->m_hWnd, &rect, TRUE);
    if (update)
        owner->SafeUpdateWindow();
    return true;
}
