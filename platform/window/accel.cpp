// Accelerator tables and their translation into commands.
#include "platform/window/accel.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The object an HACCEL points to: the handle is this struct's address, cast. Whoever holds the
// handle owns the table until DestroyAcceleratorTable deletes it.
struct Table {
    std::vector<ACCEL> entries;
};

// Guards g_resources only; tables reached through a handle are used without it.
std::mutex g_lock;
std::map<std::string, std::vector<ACCEL>> g_resources;

std::string ResourceKey(LPCSTR name)
{
    // An integer id becomes "#" and its decimal digits, so id 5 and the name "#5" share one key.
    // Other names are upper-cased, which makes the lookup ignore case.
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string key = name ? name : "";
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

Table* TableOf(HACCEL h)
{
    return reinterpret_cast<Table*>(h);
}

// The command's item in the window's menu is disabled.
bool CommandDisabled(HWND hWnd, WORD cmd)
{
    HMENU menu = GetMenu(hWnd);
    if (!menu)
        return false;
    const UINT state = GetMenuState(menu, cmd, MF_BYCOMMAND);
    // A missing item gives -1, which has the disabled bits set too, so it is ruled out first;
    // otherwise a command that is not in the menu would count as disabled.
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    auto* t = new Table;
    t->entries.assign(entries, entries + count);
    return reinterpret_cast<HACCEL>(t);
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    if (!table)
        return FALSE;
    delete TableOf(table);
    return TRUE;
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count)
{
    Table* t = TableOf(table);
    if (!t)
        return 0;
    const int n = static_cast<int>(t->entries.size());
    if (!entries)
        return n;
    const int copied = count < n ? count : n;
    for (int i = 0; i < copied; ++i)
        entries[i] = t->entries[static_cast<size_t>(i)];
    return copied;
}

bool RegisterAcceleratorResource(LPCSTR name, const ACCEL* entries, int count)
{
    if (!name || !entries || count <= 0)
        return false;
    std::lock_guard g(g_lock);
    // Registering a name again replaces its entries; tables loaded earlier keep their own copy.
    g_resources[ResourceKey(name)].assign(entries, entries + count);
    return true;
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    std::vector<ACCEL> copy;
    {
        std::lock_guard g(g_lock);
        auto it = name ? g_resources.find(ResourceKey(name)) : g_resources.end();
        if (it == g_resources.end())
            return nullptr;
        // Copied under the lock, so the new table shares nothing with the registry.
        copy = it->second;
    }
    return CreateAcceleratorTableA(copy.data(), static_cast<int>(copy.size()));
}

int TranslateAcceleratorA(HWND hWnd, HACCEL table, MSG* msg)
{
    Table* t = TableOf(table);
    if (!t || !msg || !hWnd)
        return 0;
    const UINT m = msg->message;
    const bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character)
        return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    // For the WM_SYS messages, bit 29 of lParam tells whether Alt was down for this very key.
    const bool alt =
        (m == WM_SYSKEYDOWN || m == WM_SYSCHAR) ? (msg->lParam & (1 << 29)) != 0 : GetKeyState(VK_MENU) < 0;
    // The first matching entry wins, so the order of entries matters.
    for (const ACCEL& a : t->entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != (msg->wParam & 0xFFFF))
                continue;
            // Modifiers must match exactly: an entry with FCONTROL alone does not fire on
            // Ctrl+Shift.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            if (!character || a.key != (msg->wParam & 0xFFFF))
                continue;
            // Shift and Control are not compared here, as the character already reflects them.
            if (((a.fVirt & FALT) != 0) != alt)
                continue;
        }
        // Nothing reads the table after the send, so the command's handler may destroy it.
        if (!CommandDisabled(hWnd, a.cmd) && IsWindowEnabled(hWnd))
            SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
