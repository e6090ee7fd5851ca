// Menu resources kept as copies and copied out again.
#include "platform/window/menures.h"

#include "platform/kernel/winerror.h"
#include "platform/window/dialog.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace {

// Keeps private copies of menus by name under one lock, and hands out a fresh copy on each load,
// so no caller holds a handle to a kept menu.
std::mutex g_lock;
std::map<std::string, HMENU> g_menus;  // the kept copies

std::string ResourceKey(LPCSTR name)
{
    // Id 101 becomes "#101", the same key as that text; other names are upper-cased, so case does
    // not matter.
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// Appends the items of `from` to `to`, sub-menus as new popups.
void CopyItems(HMENU from, HMENU to, int depth)
{
    const int n = GetMenuItemCount(from);
    for (int i = 0; i < n; ++i) {
        const UINT pos = static_cast<UINT>(i);
        // For a sub-menu the high byte holds its item count, so only the low byte is kept as
        // flags.
        const UINT state = GetMenuState(from, pos, MF_BYPOSITION) & 0xFFu & ~MF_POPUP;
        char text[256] = {};
        GetMenuStringA(from, pos, text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(from, i)) {
            HMENU copy = CreatePopupMenu();
            // Stops endless recursion; sub-menus below this depth come out empty.
            if (depth < 100)
                CopyItems(sub, copy, depth + 1);
            AppendMenuA(to, MF_POPUP | (state & (MF_GRAYED | MF_DISABLED)), reinterpret_cast<UINT_PTR>(copy), text);
        } else if (state & MF_SEPARATOR) {
            AppendMenuA(to, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(to, MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), GetMenuItemID(from, i), text);
        }
    }
}

}  // namespace

bool RegisterMenuResource(LPCSTR name, HMENU menu)
{
    if (!name || !IsMenu(menu))
        return false;
    HMENU copy = CreateMenu();
    CopyItems(menu, copy, 0);
    std::lock_guard g(g_lock);
    HMENU& slot = g_menus[ResourceKey(name)];
    // A new name starts with a null slot; otherwise the older copy is replaced.
    if (slot)
        DestroyMenu(slot);
    slot = copy;
    return true;
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name)
{
    // Held through the copying, so a replacement cannot destroy the kept menu midway.
    std::lock_guard g(g_lock);
    auto it = name ? g_menus.find(ResourceKey(name)) : g_menus.end();
    if (it == g_menus.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HMENU menu = CreateMenu();
    CopyItems(it->second, menu, 0);
    return menu;
}
