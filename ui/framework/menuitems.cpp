/*
 * Keeps a flat list of menu items, tied into a tree by parent ids, and builds owner-drawn menus
 * from it. AddItem fills a free slot or a new one, and removal only resets slots, so an item's
 * index stays put until the list is cleared. BuildPopupMenu scans the list for each level and
 * stores the index as the entry's data. Recursion ends at kMaxDepth, even if parent ids form a
 * loop. The list owns its items, and each item owns its bitmap.
 */
#include "ui/framework/menuitems.h"

#include "platform/window/winuser.h"
#include "ui/framework/wnd.h"

#include <algorithm>

CGMenuItem::~CGMenuItem()
{
    SetBitmap(nullptr);
}

void CGMenuItem::Reset()
{
    // The bitmap must be freed before the assignment overwrites its handle.
    SetBitmap(nullptr);
    *this = CGMenuItem{};
}

void CGMenuItem::SetBitmap(HBITMAP bitmap)
{
    // Setting the handle already held keeps it alive.
    if (m_itemBitmap && m_itemBitmap != bitmap)
        DeleteObject(m_itemBitmap);
    m_itemBitmap = bitmap;
}

CGMenuItems::~CGMenuItems()
{
    Clear();
}

void CGMenuItems::Init()
{
    // Only forgets the pointers. Clear deletes the items first; calling this alone on a filled
    // list would leak them.
    m_items.clear();
    m_capacity = 0;
    m_lastId = 0;
    m_menu = nullptr;
    m_cellWidth = m_cellHeight = 16;
}

void CGMenuItems::Clear()
{
    // Destroying a menu takes its submenus along, so the handles kept in the items need no
    // freeing.
    if (m_menu)
        DestroyMenu(m_menu);
    for (CGMenuItem* item : m_items)
        delete item;
    Init();
}

int CGMenuItems::NextId() const
{
    bool any = false, low = false;
    for (const CGMenuItem* item : m_items)
        if (item && !item->IsFree()) {
            any = true;
            low = low || item->m_id < 2;
        }
    // 1 is handed out while no used id is below 2: ids 3 and 4 give 1. Ids 1, 2 and 5 leave 3 and
    // 6 as candidates, and the smaller, 3, is returned.
    if (!any || !low)
        return 1;
    // The smallest id just above a used one that no item uses.
    const auto used = [&](int id) {
        return std::any_of(m_items.begin(), m_items.end(), [id](const CGMenuItem* i) { return i && i->m_id == id; });
    };
    int best = 0;
    for (const CGMenuItem* item : m_items)
        if (item && item->m_id >= 1 && !used(item->m_id + 1) && (best == 0 || item->m_id + 1 < best))
            best = item->m_id + 1;
    return best;
}

int CGMenuItems::AddItem(const CGMenuItemSpec& spec)
{
    CGMenuItemSpec s = spec;
    // An id of -1 asks for the next free one, but a separator keeps it.
    if (s.id == -1 && !s.separator)
        s.id = NextId();
    int slot = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i] || m_items[i]->IsFree()) {
            slot = static_cast<int>(i);
            break;
        }
    if (slot < 0) {
        if (static_cast<int>(m_items.size()) == m_capacity)
            m_capacity += 10;
        m_items.push_back(nullptr);
        slot = static_cast<int>(m_items.size()) - 1;
    }
    return FillItem(slot, s);
}

int CGMenuItems::FillItem(int index, const CGMenuItemSpec& s)
{
    if (index < 0 || index >= GetCount())
        return -1;
    // A reference to the slot, so a new item lands in the list itself.
    CGMenuItem*& item = m_items[static_cast<size_t>(index)];
    if (!item)
        item = new CGMenuItem;
    item->Reset();
    item->m_id = s.id;
    item->m_text = s.text ? s.text : "";
    item->m_hintText = s.hintText ? s.hintText : "";
    item->m_default = s.isDefault;
    item->m_grayed = s.grayed;
    item->m_disabled = s.disabled;
    item->m_checkMark = s.checkMark;
    item->m_separator = s.separator;
    item->m_bitmapId = s.bitmapId;
    item->m_image = s.image;
    item->m_disabledImage = s.disabledImage;
    item->m_parentId = s.parentId;
    item->m_imageList = s.imageList;
    item->m_transparency = s.transparency;
    m_lastId = s.id;
    return index;
}

void CGMenuItems::ResetTree(int id, int depth)
{
    if (depth > kMaxDepth)
        return;
    // Id 0 is never followed as a parent, so removing such an item leaves the top level alone.
    if (id != 0)
        for (CGMenuItem* item : m_items)
            if (item && !item->IsFree() && item->m_parentId == id) {
                // Saved before Reset wipes it, since the items below are found by it.
                const int below = item->m_id;
                item->Reset();
                ResetTree(below, depth + 1);
            }
}

bool CGMenuItems::RemoveItem(int id)
{
    for (CGMenuItem* item : m_items)
        if (item && !item->IsFree() && item->m_id == id) {
            // The search goes on after a hit, so duplicates of the id go too. The result is true
            // even when nothing matched.
            item->Reset();
            ResetTree(id, 1);
        }
    return true;
}

bool CGMenuItems::RemoveItemAt(int index)
{
    CGMenuItem* item = GetItem(index);
    if (!item)
        return false;
    const int id = item->m_id;
    // Read before the reset; a slot that was already free takes no children with it.
    const bool used = !item->IsFree();
    item->Reset();
    if (used && id != 0)
        ResetTree(id, 1);
    return true;
}

const CGMenuItem* CGMenuItems::FindItemById(int id) const
{
    for (const CGMenuItem* item : m_items)
        if (item && !item->IsFree() && item->m_id == id)
            return item;
    return nullptr;
}

bool CGMenuItems::ResetSubItems(int parentId, int depth)
{
    if (parentId == 0 || depth > kMaxDepth)
        return false;
    ResetTree(parentId, depth);
    return true;
}

// Returns the hint text, not the caption, of the first item with the id, or an empty string.
CString CGMenuItems::GetItemText(int id) const
{
    for (const CGMenuItem* item : m_items)
        if (item && !item->IsFree() && item->m_id == id)
            return item->m_hintText;
    return CString();
}

CGMenuItem* CGMenuItems::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

HMENU CGMenuItems::BuildPopupMenu(int parentId, bool popup, int depth)
{
    if (depth > kMaxDepth || m_items.empty())
        return nullptr;
    HMENU menu = nullptr;
    for (size_t index = 0; index < m_items.size(); ++index) {
        CGMenuItem* item = m_items[index];
        if (!item || item->IsFree() || item->m_parentId != parentId)
            continue;
        // Built first, because the flags and the entry's id depend on it. It is null when nothing
        // names this item as parent, and the item then becomes a plain command.
        item->m_subMenu = item->m_id != 0 ? BuildPopupMenu(item->m_id, true, depth + 1) : nullptr;
        item->SetBitmap(nullptr);
        UINT flags = MF_OWNERDRAW;
        if (item->m_separator)
            flags |= MF_SEPARATOR;
        if (item->m_grayed || item->m_disabled)
            flags |= MF_GRAYED;
        if (item->m_checkMark)
            flags |= MF_CHECKED;
        if (item->m_default)
            flags |= MF_DEFAULT;
        if (item->m_subMenu)
            flags |= MF_POPUP;
        // Created at the first matching item, so a parent without children yields null instead of
        // an empty menu.
        if (!menu) {
            menu = popup ? CreatePopupMenu() : CreateMenu();
            if (!menu)
                return nullptr;
        }
        // A popup entry carries its submenu's handle in place of the id.
        const UINT_PTR idOrSub = item->m_subMenu ? reinterpret_cast<UINT_PTR>(item->m_subMenu)
                                                 : static_cast<UINT_PTR>(static_cast<UINT>(item->m_id));
        const auto data = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(index));
        // Before an item of the menu that has the same id, else at the end.
        const bool before =
            item->m_id != 0 && GetMenuState(menu, static_cast<UINT>(item->m_id), MF_BYCOMMAND) != static_cast<UINT>(-1);
        if (before)
            InsertMenuA(menu, static_cast<UINT>(item->m_id), MF_BYCOMMAND | flags, idOrSub, data);
        else
            AppendMenuA(menu, flags, idOrSub, data);
        item->m_inPopup = popup;
    }
    return menu;
}

CString GetIdMappedText(const CGWnd* wnd, UINT id)
{
    if (!wnd || !wnd->m_menuItems)
        return CString();
    // Only the low 16 bits count, so 0x10005 looks up item 5.
    return wnd->m_menuItems->GetItemText(static_cast<int>(id & 0xFFFFu));
}
