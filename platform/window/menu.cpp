// Menus as state: items with their ids, texts, flags and sub-menus, and the
// menu bar of each window. Nothing here draws a menu.
#include "platform/kernel/winerror.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif
#ifndef ERROR_CHILD_WINDOW_MENU
#define ERROR_CHILD_WINDOW_MENU 1436L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif

namespace {

struct MenuItem {
    // GetMenuState hands these bits back, which is why MakeItem strips MF_BYPOSITION: it says how
    // a call finds an item, not what the item is.
    UINT flags = 0;  // MF_* type and state bits (no MF_BYPOSITION)
    UINT_PTR id = 0;
    // Set just for MF_POPUP items. It is a handle, not a pointer, so it can outlive its menu; each
    // use looks it up again through MenuOf.
    HMENU sub = nullptr;
    // Stays empty for separators and for bitmap or owner-drawn items.
    std::string text;
    LPCSTR value = nullptr;  // MF_BITMAP / MF_OWNERDRAW data, kept as given
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

struct Tables {
    // Guards all three members below. MenuOf, FindById, FindItem, MakeItem and DestroyLocked take
    // no lock themselves, so their callers must already hold it.
    std::recursive_mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<Menu>> menus;
    // A window without a bar has no entry; SetMenu with a null menu erases the entry instead of
    // storing null.
    std::unordered_map<HWND, HMENU> bars;
    uintptr_t next = 0x00A00004;
};

// The static is built on first use, so menu calls made while other globals are still being
// initialised find it ready.
Tables& T()
{
    static Tables t;
    return t;
}

// Sub-menus nest at most this deep; deeper searches stop (guards a menu
// made to contain itself).
constexpr int kMaxDepth = 64;

// Null for a destroyed, foreign or null handle. The pointer is good only while the lock is held
// and the menu is not destroyed.
Menu* MenuOf(HMENU h)
{
    auto it = T().menus.find(reinterpret_cast<uintptr_t>(h));
    return it == T().menus.end() ? nullptr : it->second.get();
}

// Names an item by its menu and index, because inserting and erasing need the vector that holds
// it. Any insertion into or removal from that vector makes the reference stale, and item() may be
// called only when the reference tests true.
struct ItemRef {
    Menu* menu = nullptr;
    size_t index = 0;
    MenuItem* item() const { return &menu->items[index]; }
    explicit operator bool() const { return menu != nullptr; }
};

// Searches depth first in item order, so the first of several equal ids wins. A popup item never
// matches itself, as its id is a sub-menu handle; only its contents are searched. In a bar holding
// a popup with ids 10 and 11 followed by a plain item 12, looking for 11 gives the popup's menu
// and index 1, not the bar.
ItemRef FindById(Menu* m, UINT id, int depth)
{
    // A sub-menu handle that no longer names a menu arrives here as null and counts as no match.
    if (!m || depth > kMaxDepth)
        return {};
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.flags & MF_POPUP) {
            if (ItemRef r = FindById(MenuOf(it.sub), id, depth + 1))
                return r;
        } else if (static_cast<UINT>(it.id) == id) {
            return {m, i};
        }
    }
    return {};
}

// A position counts only this menu's own items, while an id is also looked for in its sub-menus.
// An empty result does not tell a bad handle from a missing item, so ModifyMenuA and TakeOut check
// the handle first to report the right error.
ItemRef FindItem(HMENU h, UINT position, UINT flags)
{
    Menu* m = MenuOf(h);
    if (!m)
        return {};
    if (flags & MF_BYPOSITION)
        return position < m->items.size() ? ItemRef{m, position} : ItemRef{};
    return FindById(m, position, 0);
}

// Destroys a menu and the sub-menus below it. Neither the bars table nor a parent item that still
// names the menu is touched; callers clear those.
void DestroyLocked(HMENU h, int depth)
{
    auto it = T().menus.find(reinterpret_cast<uintptr_t>(h));
    if (it == T().menus.end())
        return;
    // The menu is moved out and its entry erased before the recursion: the item list stays alive
    // while nested calls change the table, and a menu that contains itself is not found a second
    // time.
    std::unique_ptr<Menu> m = std::move(it->second);
    T().menus.erase(it);
    if (depth < kMaxDepth)
        for (const MenuItem& item : m->items)
            if (item.flags & MF_POPUP)
                DestroyLocked(item.sub, depth + 1);
}

// Builds an item from the arguments of Append/Insert/ModifyMenu; false when
// a sub-menu handle is not a menu.
bool MakeItem(UINT flags, UINT_PTR idNewItem, LPCSTR newItem, MenuItem* out)
{
    // Filled locally, so a failure leaves *out as it was.
    MenuItem item;
    item.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP) {
        // For a popup the id argument carries the sub-menu's handle.
        item.sub = reinterpret_cast<HMENU>(idNewItem);
        if (!MenuOf(item.sub))
            return false;
        item.id = idNewItem;
    } else {
        item.id = idNewItem;
    }
    // For these types newItem is caller data rather than a string, so only the pointer is kept and
    // nothing is read through it.
    if (flags & (MF_BITMAP | MF_OWNERDRAW))
        item.value = newItem;
    else if (!(flags & MF_SEPARATOR) && newItem)
        item.text = newItem;
    *out = std::move(item);
    return true;
}

// Handles are counter values, 0x00A00004, then 0x00A00008 and so on. The counter does not go back
// when a menu is destroyed, so an old handle does not come to name a newer menu.
HMENU NewMenu(bool popup)
{
    std::lock_guard g(T().lock);
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    HMENU h = reinterpret_cast<HMENU>(T().next);
    T().next += 4;
    T().menus[reinterpret_cast<uintptr_t>(h)] = std::move(m);
    return h;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace

namespace winsys {

// Destroys the menu bar of a window that is going away.
void DestroyWindowMenu(HWND hWnd)
{
    std::lock_guard g(T().lock);
    auto it = T().bars.find(hWnd);
    if (it == T().bars.end())
        return;
    HMENU menu = it->second;
    // The bar entry goes first, since DestroyLocked does not clear it.
    T().bars.erase(it);
    DestroyLocked(menu, 0);
}

}  // namespace winsys

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard g(T().lock);
    if (!MenuOf(menu))
        return Fail(ERROR_INVALID_MENU_HANDLE);
    for (auto it = T().bars.begin(); it != T().bars.end(); ++it)
        if (it->second == menu) {
            T().bars.erase(it);
            break;
        }
    DestroyLocked(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard g(T().lock);
    return MenuOf(menu) != nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    std::lock_guard g(T().lock);
    Menu* m = MenuOf(menu);
    if (!m)
        return Fail(ERROR_INVALID_MENU_HANDLE);
    MenuItem item;
    // The item is built before the list is touched, so a bad sub-menu handle leaves the menu
    // unchanged.
    if (!MakeItem(flags, idNewItem, newItem, &item))
        return Fail(ERROR_INVALID_MENU_HANDLE);
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    std::lock_guard g(T().lock);
    Menu* m = MenuOf(menu);
    if (!m)
        return Fail(ERROR_INVALID_MENU_HANDLE);
    MenuItem item;
    if (!MakeItem(flags, idNewItem, newItem, &item))
        return Fail(ERROR_INVALID_MENU_HANDLE);
    // Tests the argument, because the built item's flags no longer hold this bit.
    if (flags & MF_BYPOSITION) {
        // A position past the end (-1 among them) appends.
        size_t at = position < m->items.size() ? position : m->items.size();
        // With three items, position 1 puts the new one between the first and second, and
        // 0xFFFFFFFF gives index 3, the end.
        m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    ItemRef r = FindById(m, position, 0);
    if (!r)
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    // The item with the id may sit in a sub-menu, so the new one goes before it in r.menu, which
    // need not be m.
    r.menu->items.insert(r.menu->items.begin() + static_cast<ptrdiff_t>(r.index), std::move(item));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    std::lock_guard g(T().lock);
    if (!MenuOf(menu))
        return Fail(ERROR_INVALID_MENU_HANDLE);
    ItemRef r = FindItem(menu, position, flags);
    if (!r)
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    MenuItem item;
    if (!MakeItem(flags, idNewItem, newItem, &item))
        return Fail(ERROR_INVALID_MENU_HANDLE);
    // A sub-menu the item no longer opens is destroyed.
    HMENU oldSub = (r.item()->flags & MF_POPUP) ? r.item()->sub : nullptr;
    *r.item() = std::move(item);
    // Passing the same sub-menu again, say to change only the text, must keep it alive, as the new
    // item still opens it.
    if (oldSub && oldSub != r.item()->sub)
        DestroyLocked(oldSub, 0);
    return TRUE;
}

static BOOL TakeOut(HMENU menu, UINT position, UINT flags, bool destroySub)
{
    std::lock_guard g(T().lock);
    if (!MenuOf(menu))
        return Fail(ERROR_INVALID_MENU_HANDLE);
    ItemRef r = FindItem(menu, position, flags);
    if (!r)
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    // Read before the erase, after which r no longer refers to this item.
    HMENU sub = (r.item()->flags & MF_POPUP) ? r.item()->sub : nullptr;
    r.menu->items.erase(r.menu->items.begin() + static_cast<ptrdiff_t>(r.index));
    if (destroySub && sub)
        DestroyLocked(sub, 0);
    return TRUE;
}

// The item's sub-menu stays in the table with a valid handle, so the caller can attach it
// elsewhere and otherwise has to destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    return TakeOut(menu, position, flags, false);
}

// Unlike RemoveMenu, also destroys the item's sub-menu and what is nested in it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    return TakeOut(menu, position, flags, true);
}

// The enable argument carries both the lookup mode and the new state. The result is the old state,
// where 0 means enabled, so a missing item is told apart by -1.
BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable)
{
    std::lock_guard g(T().lock);
    ItemRef r = FindItem(menu, idEnableItem, enable);
    if (!r)
        return -1;
    constexpr UINT kBits = MF_GRAYED | MF_DISABLED;
    const UINT previous = r.item()->flags & kBits;
    // Both bits are replaced together: passing neither enables the item, whichever of them was
    // set.
    r.item()->flags = (r.item()->flags & ~kBits) | (enable & kBits);
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check)
{
    std::lock_guard g(T().lock);
    ItemRef r = FindItem(menu, idCheckItem, check);
    if (!r)
        return static_cast<DWORD>(-1);
    const UINT previous = r.item()->flags & MF_CHECKED;
    // Only the check mark changes; a MF_BYPOSITION bit in the argument is masked off and does not
    // reach the item.
    r.item()->flags = (r.item()->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    std::lock_guard g(T().lock);
    ItemRef r = FindItem(menu, id, flags);
    if (!r)
        return static_cast<UINT>(-1);
    const MenuItem& item = *r.item();
    if (item.flags & MF_POPUP) {
        const Menu* sub = MenuOf(item.sub);
        const UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // The low byte holds the flags and the next one the sub-menu's item count: a popup with
        // flags 0x10 and three items gives 0x0310. A sub-menu already destroyed counts as 0 items.
        return ((count & 0xFFu) << 8) | (item.flags & 0xFFu);
    }
    return item.flags;
}

// An empty menu gives 0, so -1 is left to mean a bad handle.
int GetMenuItemCount(HMENU menu)
{
    std::lock_guard g(T().lock);
    const Menu* m = MenuOf(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int pos)
{
    std::lock_guard g(T().lock);
    const Menu* m = MenuOf(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& item = m->items[static_cast<size_t>(pos)];
    // A popup's stored id is its sub-menu handle, not a command, so it is reported as -1, the same
    // as a bad position.
    return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

HMENU GetSubMenu(HMENU menu, int pos)
{
    std::lock_guard g(T().lock);
    const Menu* m = MenuOf(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size())
        return nullptr;
    const MenuItem& item = m->items[static_cast<size_t>(pos)];
    // The second lookup hides a sub-menu that was destroyed on its own while this item still names
    // it.
    return (item.flags & MF_POPUP) && MenuOf(item.sub) ? item.sub : nullptr;
}

int GetMenuStringA(HMENU menu, UINT idItem, LPSTR buffer, int maxCount, UINT flags)
{
    std::lock_guard g(T().lock);
    ItemRef r = FindItem(menu, idItem, flags);
    if (!r)
        return 0;
    const std::string& text = r.item()->text;
    // Without a usable buffer the call reports the full length, not counting the terminator.
    if (!buffer || maxCount <= 0)
        return static_cast<int>(text.size());
    // One byte is kept for the terminator: the five characters of "&File" with maxCount 4 store
    // "&Fi" and return 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    text.copy(buffer, n);
    // std::string::copy adds no terminator.
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// The menu being replaced is not destroyed; it stays in the table and remains the caller's to
// destroy.
BOOL SetMenu(HWND hWnd, HMENU menu)
{
    if (!IsWindow(hWnd))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_CHILD)
        return Fail(ERROR_CHILD_WINDOW_MENU);
    {
        // The lock covers just the check and the table update. It is released before SetWindowPos,
        // so what that call sets off does not run with the table held.
        std::lock_guard g(T().lock);
        if (menu && !MenuOf(menu))
            return Fail(ERROR_INVALID_MENU_HANDLE);
        if (menu)
            T().bars[hWnd] = menu;
        else
            T().bars.erase(hWnd);
    }
    // The client area gives up (or takes back) the bar's room.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return nullptr;
    std::lock_guard g(T().lock);
    auto it = T().bars.find(hWnd);
    return it == T().bars.end() ? nullptr : it->second;
}

// Only marks the frame for repainting. The functions that change items do not do this, so a caller
// that alters a visible bar must call it to show the change.
BOOL DrawMenuBar(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return TRUE;
}

// Copies the item while the lock is held, so the view stays usable after the menu changes or is
// destroyed. On failure *out is left untouched.
bool winsys::ReadMenuItem(HMENU menu, int position, MenuItemView* out)
{
    std::lock_guard g(T().lock);
    const Menu* m = MenuOf(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size() || !out)
        return false;
    const MenuItem& item = m->items[static_cast<size_t>(position)];
    out->flags = item.flags;
    out->id = static_cast<UINT>(item.id);
    out->sub = item.sub;
    out->text = item.text;
    out->value = reinterpret_cast<ULONG_PTR>(item.value);
    return true;
}

// Takes no lock of its own, as it works on ReadMenuItem's copy. An item without bitmap or
// owner-draw data succeeds with a null value.
BOOL GetMenuItemData(HMENU menu, int pos, ULONG_PTR* data)
{
    winsys::MenuItemView view;
    if (!data || !winsys::ReadMenuItem(menu, pos, &view))
        return FALSE;
    *data = view.value;
    return TRUE;
}
