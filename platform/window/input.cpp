// Focus, activation, capture, the keyboard (state, layouts, characters),
// injected input and cursors.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "platform/window/display.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

using namespace winsys;

namespace {

// Changed at the moment of injection and read by GetAsyncKeyState. The table below follows later,
// as messages pass through SyncKeyState, and is what GetKeyState reads.
BYTE g_keys[256];          // 0x80 down, 0x01 toggled: as injected
BYTE g_syncKeys[256];      // the same, as of the last input message taken
HWND g_capture = nullptr;  // one window holds the mouse
// Set by SetActiveWindow. Injected keys and the wheel look up this thread's queue to find their
// target.
DWORD g_foreground = 0;    // thread of the active window injected keys go to
POINT g_cursorPos{0, 0};
// Alt went down and nothing else was pressed since: its release alone
// puts the keyboard on the menu bar.
bool g_altAlone = false;
bool g_cursorClipped = false;
RECT g_cursorClip{0, 0, 0, 0};

// The point held inside the cursor clip (right and bottom exclusive).
POINT ClippedPoint(POINT p)
{
    if (!g_cursorClipped)
        return p;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With a clip from 100 to 200, an x of 250 becomes 199.
    return POINT{std::clamp(p.x, g_cursorClip.left, std::max(g_cursorClip.left, g_cursorClip.right - 1)),
                 std::clamp(p.y, g_cursorClip.top, std::max(g_cursorClip.top, g_cursorClip.bottom - 1))};
}
// The layout is one for the whole process: Russian when true, US when false.
std::atomic<bool> g_russian{false};
// The last press that could begin a double click. InjectMouse clears it once a double click is
// made, and ForgetWindowInput when its window goes.
struct LastClick {
    HWND hwnd = nullptr;
    UINT message = 0;
    ULONGLONG time = 0;
    POINT pt{};
} g_lastClick;
// The window that was active last among each root owner's popups.
std::unordered_map<HWND, HWND> g_lastActive;

bool Down(int vk)
{
    return (g_keys[vk & 0xFF] & 0x80) != 0;
}

bool SyncDown(int vk)
{
    return (g_syncKeys[vk & 0xFF] & 0x80) != 0;
}

void SetKeyIn(BYTE* keys, int vk, bool down)
{
    // The toggle bit flips only when an up key goes down, so repeats leave it alone. From 0x00, a
    // press gives 0x81, a repeat 0x81, the release 0x01 and the next press 0x80.
    BYTE& s = keys[vk & 0xFF];
    if (down && !(s & 0x80))
        s ^= 1;
    s = static_cast<BYTE>(down ? (s | 0x80) : (s & ~0x80));
}

// A key and the generic key that goes with a left or right one.
void SetKeyPair(BYTE* keys, int vk, bool down)
{
    // The key itself is set first, because the lambda below reads its new state from the table.
    SetKeyIn(keys, vk, down);
    auto both = [&](int generic, int l, int r) {
        // The generic key stays down while either side is held: with both Shift keys down,
        // releasing the left one leaves VK_SHIFT down.
        if (vk == l || vk == r)
            SetKeyIn(keys, generic, down || (keys[l] & 0x80) || (keys[r] & 0x80));
    };
    both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    both(VK_MENU, VK_LMENU, VK_RMENU);
}

HWND RootOf(HWND h)
{
    return h ? GetAncestor(h, GA_ROOT) : nullptr;
}

// The top-level window at the end of a window's owner chain.
HWND RootOwnerOf(HWND top)
{
    // The bound ends the walk even if the owner links form a circle.
    for (int guard = 0; guard < 1000; ++guard) {
        HWND owner = GetWindow(top, GW_OWNER);
        if (!owner)
            break;
        // An owner may be a child window, so the walk goes on from its top-level window.
        top = RootOf(owner);
    }
    return top;
}

// The window that takes the mouse over `under`: a disabled child passes it
// to its parent, and nothing inside a disabled top-level window (the owner
// of a modal window) takes it, not even its enabled children.
HWND MouseTarget(HWND under)
{
    HWND target = under;
    // The walk goes on to the top-level window even past enabled windows, since a disabled
    // ancestor overrules them. For an enabled button in a disabled panel in an enabled dialog, the
    // target is first the button, then the dialog, the panel's parent.
    for (HWND h = under; h;) {
        const bool child = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) != 0;
        if (!IsWindowEnabled(h)) {
            if (!child)
                return nullptr;
            target = GetParent(h);
        }
        h = child ? GetParent(h) : nullptr;
    }
    return target;
}

}  // namespace

// A press on a disabled top-level window brings up the window that keeps
// it disabled (its modal dialog or message box), as Windows does.
void winsys::ActivateEnabledPopup(HWND root)
{
    if (!root)
        return;
    // The popup is looked up from the root owner, so a press on any window of an owner chain finds
    // the same one.
    HWND popup = GetLastActivePopup(RootOwnerOf(root));
    // Another thread's popup is left alone, because SetActiveWindow works on the calling thread's
    // queue.
    if (!popup || popup == root || !IsWindowVisible(popup) || !IsWindowEnabled(popup) ||
        GetWindowThreadProcessId(popup, nullptr) != GetCurrentThreadId())
        return;
    // SetActiveWindow returns early for a window that is already active and would not raise it, so
    // only the stacking order is changed here.
    if (GetActiveWindow() == popup)
        SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else
        SetActiveWindow(popup);
}

// ---- focus and activation -------------------------------------------------------------

HWND GetFocus()
{
    return CurrentQueue().focus;
}

HWND GetActiveWindow()
{
    return CurrentQueue().active;
}

// Activates the top-level window of hWnd; null deactivates. The state is changed first and the
// messages follow: the old window hears it loses activation, then the new one is raised and told.
// Handlers may activate something else or destroy windows, so the state is tested again between
// the steps. The result is the window active before, or null when refused.
HWND SetActiveWindow(HWND hWnd)
{
    ThreadQueue& q = CurrentQueue();
    HWND root = RootOf(hWnd);
    // A handle without a root is no usable window; it must not be mistaken for the null that asks
    // to deactivate.
    if (hWnd && !root)
        return nullptr;
    HWND old = q.active;
    if (old == root)
        return old;
    // The hook is asked before anything is changed, so a refusal needs no undoing.
    if (CallCbtHooks(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(root), 0))
        return nullptr;
    // Set before any message goes out: handlers see the new window in GetActiveWindow, and a
    // nested call for the same window returns at once.
    q.active = root;
    if (root) {
        g_foreground = q.thread;
        // The owner chain is walked before the lock is taken, and the lock covers just the map. It
        // is gone again before the messages below are sent.
        HWND rootOwner = RootOwnerOf(root);
        std::lock_guard g(Lock());
        g_lastActive[rootOwner] = root;
    }
    if (old && IsWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(root));
        // Sent only when no window takes over; a change between two windows of the thread is no
        // change of application.
        if (!root)
            SendMessageA(old, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (!root) {
        if (q.focus)
            SetFocus(nullptr);
        if (auto* backend = CurrentDisplayBackend())
            backend->Activated(nullptr);
        return old;
    }
    // The old window's handlers may have activated another window or destroyed this one; going on
    // would then announce a stale activation.
    if (q.active != root || !IsWindow(root))
        return old;
    SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Tested once more, since raising the window can run handlers too.
    if (auto* backend = CurrentDisplayBackend(); backend && q.active == root)
        backend->Activated(root);
    // The counterpart of the WM_ACTIVATEAPP above: sent only when no window was active before.
    if (!old)
        SendMessageA(root, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(root, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(root, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(root)), reinterpret_cast<LPARAM>(old));
    // The focus leaves a window that is no longer in the active tree.
    if (q.active == root && q.focus && RootOf(q.focus) != root)
        SetFocus(root);
    return old;
}

// Answers hWnd itself when none of its popups was active last or the remembered one no longer
// qualifies, so a valid window does not get null.
HWND GetLastActivePopup(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return nullptr;
    HWND popup = nullptr;
    {
        std::lock_guard g(Lock());
        auto it = g_lastActive.find(hWnd);
        if (it != g_lastActive.end())
            popup = it->second;
    }
    // Still one of hWnd's popups: it may have been given another owner.
    if (popup && IsWindow(popup) && RootOwnerOf(popup) == hWnd)
        return popup;
    return hWnd;
}

BOOL SetForegroundWindow(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    SetActiveWindow(hWnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    // The foreground thread may have ended, and its queue with it; then there is no foreground
    // window.
    ThreadQueue* q = QueueIfExists(g_foreground);
    return q ? q->active : nullptr;
}

// Moves the calling thread's focus, activating the window's top-level window first if needed. Null
// takes the focus away without touching activation. The result is the window that had the focus,
// or null when there was none or the change was refused.
HWND SetFocus(HWND hWnd)
{
    ThreadQueue& q = CurrentQueue();
    HWND old = q.focus;
    if (hWnd) {
        auto w = Find(hWnd);
        // A thread can give the focus only to its own windows, as each queue has its own focus
        // field.
        if (!w || w->thread != q.thread) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (hWnd == old)
            return old;
        if (CallCbtHooks(HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hWnd), reinterpret_cast<LPARAM>(old)))
            return nullptr;
        HWND root = RootOf(hWnd);
        // The focus has to lie in the active tree. Activation runs handlers that may destroy hWnd
        // or move the focus themselves, hence the tests after it.
        if (q.active != root) {
            SetActiveWindow(root);
            if (!IsWindow(hWnd))
                return nullptr;
            // Read again, as the activation may have changed it; WM_KILLFOCUS has to go to the
            // window that holds the focus now.
            old = q.focus;
            if (old == hWnd)
                return old;
        }
    } else if (!old) {
        return nullptr;
    }
    // Changed before WM_KILLFOCUS is sent, so the window losing the focus already sees the new one
    // in GetFocus.
    q.focus = hWnd;
    if (old && IsWindow(old))
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on or destroyed the window; WM_SETFOCUS is
    // then not sent.
    if (hWnd && q.focus == hWnd && IsWindow(hWnd))
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

// ---- capture ----------------------------------------------------------------------------

HWND SetCapture(HWND hWnd)
{
    if (hWnd && !IsWindow(hWnd))
        return nullptr;
    HWND old;
    {
        // Only the swap is done under the lock. The message and the display call come after it,
        // since handlers may call back into code that takes the lock.
        std::lock_guard g(Lock());
        old = g_capture;
        g_capture = hWnd;
    }
    // Setting the capture again to the window that has it sends nothing, and the display hears
    // nothing either.
    if (old && old != hWnd && IsWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    if (auto* backend = CurrentDisplayBackend(); backend && old != hWnd)
        backend->CaptureChanged(hWnd);
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        std::lock_guard g(Lock());
        old = g_capture;
        g_capture = nullptr;
    }
    // The old window is told after the capture is cleared, so GetCapture in its handler no longer
    // answers that window, and a capture it sets there is kept.
    if (old && IsWindow(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    if (auto* backend = CurrentDisplayBackend(); backend && old)
        backend->CaptureChanged(nullptr);
    return TRUE;
}

HWND GetCapture()
{
    std::lock_guard g(Lock());
    return g_capture;
}

namespace winsys {

// Takes capture, focus and activation from a window that still exists, so that it can get the
// messages about losing them. ForgetWindowInput later wipes what is left without sending it any.
void ReleaseInputBeforeDestroy(HWND hWnd)
{
    // A captured descendant counts too, as it goes down with the window.
    if (g_capture && (g_capture == hWnd || IsChild(hWnd, g_capture)))
        ReleaseCapture();
    auto w = Find(hWnd);
    if (!w)
        return;
    // Only the window's own thread changes its focus and activation.
    if (w->thread != GetCurrentThreadId())
        return;
    ThreadQueue& q = CurrentQueue();
    // The focus goes to the parent of a child window. For a top-level window it is just cleared,
    // since the focus would otherwise point into a tree that is going away.
    if (q.focus && (q.focus == hWnd || IsChild(hWnd, q.focus))) {
        if (w->parent)
            SetFocus(w->parent);
        else
            q.focus = nullptr;  // activation below moves it
    }
    if (q.active == hWnd) {
        // Activation passes to the owner, or to the next visible top-level
        // window; never to a disabled one (the owner of a modal window),
        // which would come up over the window that has the input, nor to
        // one that is never activated (a tooltip).
        HWND next = w->owner && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner) ? w->owner : nullptr;
        if (!next) {
            std::vector<HWND> top;
            {
                // The list is copied under the lock and tested outside it, because the tests call
                // functions that may take the lock themselves.
                std::lock_guard g(Lock());
                top = TopLevel();
            }
            for (HWND t : top)
                if (t != hWnd && IsWindowVisible(t) && IsWindowEnabled(t) &&
                    !(GetWindowLongA(t, GWL_EXSTYLE) & WS_EX_NOACTIVATE) &&
                    GetWindowThreadProcessId(t, nullptr) == q.thread) {
                    next = t;
                    break;
                }
        }
        // With no candidate left, next is null and the thread ends up without an active window.
        SetActiveWindow(next);
    }
}

void ForgetWindowInput(HWND hWnd)
{
    // A window destroyed while it holds the capture lets the display's
    // pointer grab go too, or a grab of its top-level window would outlive
    // it and take the clicks meant for other windows.
    bool hadCapture = false;
    {
        // This scope ends before the display is called; the lock is taken again below for the
        // tables.
        std::lock_guard g(Lock());
        hadCapture = g_capture == hWnd;
        if (hadCapture)
            g_capture = nullptr;
    }
    if (auto* backend = CurrentDisplayBackend(); backend && hadCapture)
        backend->CaptureChanged(nullptr);
    std::lock_guard g(Lock());
    g_lastActive.erase(hWnd);
    // The line above removes the window as a root owner, this one as somebody's last active popup,
    // so no entry names a dead window.
    std::erase_if(g_lastActive, [hWnd](const auto& entry) { return entry.second == hWnd; });
    if (g_lastClick.hwnd == hWnd)
        g_lastClick = LastClick{};
    auto w = FindAny(hWnd);
    if (!w)
        return;
    if (auto* q = QueueIfExists(w->thread)) {
        // Cleared without messages: the window can no longer take them.
        if (q->focus == hWnd)
            q->focus = nullptr;
        if (q->active == hWnd)
            q->active = nullptr;
        if (q->caret.hwnd == hWnd)
            q->caret = Caret{};
    }
}

}  // namespace winsys

// ---- keyboard -------------------------------------------------------------------------------

void winsys::SyncKeyState(const MSG& m)
{
    // Each taken message is applied to the table behind GetKeyState, so a program sees the keys as
    // they were at that message, even if the user has typed on since. Messages not listed change
    // nothing.
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        SetKeyPair(g_syncKeys, static_cast<int>(m.wParam & 0xFF),
                   m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
        break;
    // The second press of a double click arrives as a DBLCLK message in place of DOWN, so it has
    // to count as a press too.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: SetKeyIn(g_syncKeys, VK_LBUTTON, true); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: SetKeyIn(g_syncKeys, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: SetKeyIn(g_syncKeys, VK_RBUTTON, true); break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: SetKeyIn(g_syncKeys, VK_RBUTTON, false); break;
    }
}

SHORT GetKeyState(int vk)
{
    BYTE s = g_syncKeys[vk & 0xFF];
    // 0xFF80 makes the result negative while the key is down, which is what callers test. The low
    // bit is the toggle, so Caps Lock held down and on gives 0xFF81.
    return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 1));
}

SHORT GetAsyncKeyState(int vk)
{
    // Reports just whether the key is down; unlike GetKeyState, it does not tell the toggle.
    return static_cast<SHORT>((g_keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state)
{
    if (!state)
        return FALSE;
    // Copies the table as of the last taken message, the one GetKeyState uses; the caller's buffer
    // must hold 256 bytes.
    std::memcpy(state, g_syncKeys, sizeof g_syncKeys);
    return TRUE;
}

namespace {
// Indexed by the digit, from 0: Shift+1 gives the second character. The Russian row below follows
// the same order.
const char kUsDigits[] = ")!@#$%^&*(";
const char kRuDigits[] = ")!\"№;%:?*(";
// Per letter key A..Z: the Russian lower-case and upper-case letter.
const char kRuLower[] = "фисвуапршолдьтщзйкыегмцчня";
// Indexed by vk - 'A', one byte per letter, so both rows have to be stored in a one-byte encoding
// such as code page 1251. Key A gives the first letter, ф.
const char kRuUpper[] = "ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯ";

struct OemKey {
    UINT vk;
    const char* us;  // plain, shifted
    const char* ru;
};
const OemKey kOem[] = {
    {VK_OEM_1, ";:", "жЖ"},      {VK_OEM_PLUS, "=+", "=+"}, {VK_OEM_COMMA, ",<", "бБ"}, {VK_OEM_MINUS, "-_", "-_"},
    {VK_OEM_PERIOD, ".>", "юЮ"}, {VK_OEM_2, "/?", ".,"},    {VK_OEM_3, "`~", "ёЁ"},     {VK_OEM_4, "[{", "хХ"},
    {VK_OEM_5, "\\|", "\\/"},    {VK_OEM_6, "]}", "ъЪ"},    {VK_OEM_7, "'\"", "эЭ"},
};
}  // namespace

// The character a key gives under the current layout and the modifiers of the last taken message,
// or 0 when it gives none. Letters come first, then Ctrl combinations, digits, the keypad and
// fixed keys, and the punctuation table last.
unsigned char winsys::CharForKey(UINT vk)
{
    bool shift = SyncDown(VK_SHIFT);
    bool caps = (g_syncKeys[VK_CAPITAL] & 1) != 0;
    bool ctrl = SyncDown(VK_CONTROL);
    bool alt = SyncDown(VK_MENU);
    auto byte = [](char c) { return static_cast<unsigned char>(c); };
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+A to Ctrl+Z give 1 to 26 in either layout, so Ctrl+C is 3. With Alt held as well,
        // the key is treated as a normal character.
        if (ctrl && !alt)
            return static_cast<unsigned char>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other out.
        bool upper = shift != caps;
        if (g_russian)
            return byte((upper ? kRuUpper : kRuLower)[vk - 'A']);
        return static_cast<unsigned char>(upper ? vk : vk - 'A' + 'a');
    }
    // Letters have returned by now, so of the other keys only three have a Ctrl character; the
    // rest give 0.
    if (ctrl && !alt)
        return vk == VK_BACK ? 0x7F : (vk == VK_RETURN ? '\n' : (vk == VK_OEM_4 ? 0x1B : 0));
    // Caps Lock has no part here: digits follow Shift alone.
    if (vk >= '0' && vk <= '9')
        return shift ? byte((g_russian ? kRuDigits : kUsDigits)[vk - '0']) : static_cast<unsigned char>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<unsigned char>('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DIVIDE: return '/';
    case VK_DECIMAL: return g_russian ? ',' : '.';
    }
    for (auto& k : kOem)
        if (k.vk == vk) {
            const char* pair = g_russian ? k.ru : k.us;
            // Letters of the Russian layout follow Caps Lock as well.
            bool letter = static_cast<unsigned char>(pair[0]) >= 0xC0 || static_cast<unsigned char>(pair[0]) == 0xB8;
            // The comma key shows the difference: with Caps Lock on and no Shift it gives an
            // upper-case Б in the Russian layout, but still a comma in the US one.
            bool upper = letter ? shift != caps : shift;
            return byte(pair[upper ? 1 : 0]);
        }
    return 0;
}

// Knows just the Russian and the US layout; any other name gives null. Without KLF_ACTIVATE the
// handle is returned and the layout in use stays.
HKL LoadKeyboardLayoutA(LPCSTR id, UINT flags)
{
    if (!id)
        return nullptr;
    HKL hkl;
    if (std::strcmp(id, "00000419") == 0)
        hkl = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04190419));
    else if (std::strcmp(id, "00000409") == 0)
        hkl = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
    else
        return nullptr;
    if (flags & KLF_ACTIVATE)
        ActivateKeyboardLayout(hkl, 0);
    return hkl;
}

HKL ActivateKeyboardLayout(HKL layout, UINT)
{
    // Read before the switch, because it is the return value and shows below whether anything
    // changed.
    HKL old = GetKeyboardLayout(0);
    auto v = reinterpret_cast<uintptr_t>(layout);
    if (v == 0x04190419)
        g_russian = true;
    else if (v == 0x04090409)
        g_russian = false;
    else
        return nullptr;
    // The display is told only of a real change. DisplayLayoutChanged, which brings news from the
    // display, sets the flag itself and does not come through here, so a change is not sent back
    // where it came from.
    if (auto* backend = CurrentDisplayBackend(); backend && layout != old)
        backend->LayoutActivated(layout);
    return old;
}

HKL GetKeyboardLayout(DWORD)
{
    // The thread argument is ignored, as the layout is shared by all threads.
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(g_russian ? 0x04190419 : 0x04090409));
}

// ---- injected input ------------------------------------------------------------------------------

namespace {

// Appends an input message to the queue of the thread that owns the target and wakes it. A target
// that is gone or whose thread has ended drops the message silently.
void Enqueue(HWND target, UINT message, WPARAM wParam, LPARAM lParam, POINT screen, const std::string* text = nullptr)
{
    auto w = Find(target);
    if (!w)
        return;
    std::lock_guard g(Lock());
    ThreadQueue* owner = QueueIfExists(w->thread);
    if (!owner)
        return;  // the window's thread has ended
    ThreadQueue& q = *owner;
    // The last field records whether text was supplied at all, so an empty text from the display
    // differs from no text.
    InputMessage in{MSG{target, message, wParam, lParam, static_cast<DWORD>(Now()), screen}, {}, text != nullptr};
    if (text)
        in.text = *text;
    q.input.push_back(std::move(in));
    q.wake.notify_all();
}

WPARAM MouseKeys()
{
    // Built from the injection-time table. InjectMouse updates that table first, so a press
    // carries its own button's bit and a release does not.
    WPARAM k = 0;
    if (Down(VK_LBUTTON))
        k |= MK_LBUTTON;
    if (Down(VK_RBUTTON))
        k |= MK_RBUTTON;
    if (Down(VK_MBUTTON))
        k |= MK_MBUTTON;
    if (Down(VK_SHIFT))
        k |= MK_SHIFT;
    if (Down(VK_CONTROL))
        k |= MK_CONTROL;
    return k;
}

void SetKey(int vk, bool down)
{
    SetKeyIn(g_keys, vk, down);
}

}  // namespace

namespace {

// TrackMouseEvent's one tracked window: WM_MOUSELEAVE when the mouse leaves
// it (its client area, or its frame with TME_NONCLIENT), WM_MOUSEHOVER when
// it rests in a small square for the hover time.
struct Tracking {
    HWND hwnd = nullptr;
    DWORD flags = 0;
    UINT hoverTime = 0;
    RECT hoverRect{};
} g_track;
constexpr UINT_PTR kHoverTimer = 0xFFFE;

RECT HoverSquare(POINT at)
{
    int w = GetSystemMetrics(SM_CXDOUBLECLK), h = GetSystemMetrics(SM_CYDOUBLECLK);
    // The extra 1 makes up for PtInRect leaving out the right and bottom edges: a width of 4
    // covers at.x - 2 to at.x + 2.
    return RECT{at.x - w / 2, at.y - h / 2, at.x + w / 2 + 1, at.y + h / 2 + 1};
}

void StopTracking(DWORD flags)
{
    HWND h;
    bool stopHover;
    {
        std::lock_guard g(Lock());
        h = g_track.hwnd;
        // Worked out before the flags are cleared, since the timer is stopped only if a hover was
        // really being waited for.
        stopHover = (g_track.flags & flags & TME_HOVER) != 0;
        g_track.flags &= ~flags;
        // With neither hover nor leave wanted, the record is emptied, so GetTrackedWindow answers
        // null.
        if (!(g_track.flags & (TME_HOVER | TME_LEAVE)))
            g_track = Tracking{};
    }
    if (stopHover && h)
        KillSystemTimer(h, kHoverTimer);
}

void PostLeave(HWND h, bool nonClient)
{
    PostMessageA(h, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    // One request gives one leave message; the program has to call TrackMouseEvent again for the
    // next.
    StopTracking(TME_LEAVE);
}

void HoverDue(HWND hWnd, UINT, UINT_PTR, DWORD)
{
    // Works on a copy, so that no lock is held while messages are sent. The test below ignores a
    // tick that comes after tracking ended or moved to another window.
    Tracking t;
    {
        std::lock_guard g(Lock());
        t = g_track;
    }
    if (t.hwnd != hWnd || !(t.flags & TME_HOVER) || !IsWindow(hWnd))
        return;
    POINT at = g_cursorPos;
    if (!PtInRect(&t.hoverRect, at)) {
        // Still moving: wait another hover time from here.
        {
            std::lock_guard g(Lock());
            g_track.hoverRect = HoverSquare(at);
        }
        return;
    }
    if (t.flags & TME_NONCLIENT) {
        // The two hover messages differ in content: the frame's carries the hit-test code and
        // screen coordinates, the client area's the key bits and client coordinates.
        LRESULT hit = SendMessageA(hWnd, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
        PostMessageA(hWnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(hit), MAKELPARAM(at.x, at.y));
    } else {
        POINT c = at;
        ScreenToClient(hWnd, &c);
        PostMessageA(hWnd, WM_MOUSEHOVER, MouseKeys(), MAKELPARAM(c.x, c.y));
    }
    // A hover is reported once per request; a leave request for the same window stays in force.
    StopTracking(TME_HOVER);
}

// The tracked window hears that the mouse left it (`under`, with the
// hit-test code `hit`, is where the mouse is now; null: outside every
// window).
void FollowTracking(HWND under, LRESULT hit, POINT screen)
{
    Tracking t;
    {
        std::lock_guard g(Lock());
        t = g_track;
    }
    if (!t.hwnd)
        return;
    bool nonClient = (t.flags & TME_NONCLIENT) != 0;
    // The part that was asked for must be under the mouse: HTCLIENT for client tracking, any other
    // code for frame tracking. Going from the client area to the caption therefore counts as
    // leaving the client area.
    bool inside = under == t.hwnd && (hit == HTCLIENT) != nonClient;
    if ((t.flags & TME_LEAVE) && !inside)
        PostLeave(t.hwnd, nonClient);
    // Small movements inside the square do not disturb the wait; leaving it starts the hover time
    // over around the new point.
    if ((t.flags & TME_HOVER) && inside && !PtInRect(&t.hoverRect, screen)) {
        {
            std::lock_guard g(Lock());
            g_track.hoverRect = HoverSquare(screen);
        }
        SetSystemTimer(t.hwnd, kHoverTimer, t.hoverTime, HoverDue);
    }
}

}  // namespace

BOOL TrackMouseEvent(TRACKMOUSEEVENT* t)
{
    if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (t->dwFlags & TME_QUERY) {
        std::lock_guard g(Lock());
        t->dwFlags = g_track.flags;
        t->hwndTrack = g_track.hwnd;
        t->dwHoverTime = g_track.hoverTime;
        return TRUE;
    }
    if (!IsWindow(t->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DWORD wanted = t->dwFlags & (TME_HOVER | TME_LEAVE);
    if (t->dwFlags & TME_CANCEL) {
        // A cancel for a window that is not the tracked one does nothing and still succeeds.
        if (GetTrackedWindow() == t->hwndTrack)
            StopTracking(wanted);
        return TRUE;
    }
    bool nonClient = (t->dwFlags & TME_NONCLIENT) != 0;
    POINT at = g_cursorPos;
    // While a window holds the capture, the mouse counts as over no window, so a leave request is
    // answered at once.
    HWND under = GetCapture() ? nullptr : WindowFromPoint(at);
    LRESULT hit = under == t->hwndTrack ? SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) : HTNOWHERE;
    bool inside = under == t->hwndTrack && (hit == HTCLIENT) != nonClient;
    HWND previous = GetTrackedWindow();
    // There is a single record, so a request for another window ends the earlier one, its hover
    // timer included.
    if (previous && previous != t->hwndTrack)
        StopTracking(TME_HOVER | TME_LEAVE);
    if (!inside) {
        // Already outside: the leave comes at once, as on Windows.
        if (wanted & TME_LEAVE)
            PostMessageA(t->hwndTrack, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    // The default is 400; shorter requests are raised to 10.
    UINT hover = t->dwHoverTime == HOVER_DEFAULT ? 400u : std::max<UINT>(t->dwHoverTime, 10u);
    {
        std::lock_guard g(Lock());
        if (g_track.hwnd != t->hwndTrack)
            g_track = Tracking{};
        g_track.hwnd = t->hwndTrack;
        // A second request for the same window adds to the first: asking for a hover keeps a
        // pending leave. The frame flag is taken from the new request alone.
        g_track.flags = (g_track.flags & (TME_HOVER | TME_LEAVE)) | wanted | (t->dwFlags & TME_NONCLIENT);
        if (wanted & TME_HOVER) {
            g_track.hoverTime = hover;
            g_track.hoverRect = HoverSquare(at);
        }
    }
    if (wanted & TME_HOVER)
        SetSystemTimer(t->hwndTrack, kHoverTimer, hover, HoverDue);
    return TRUE;
}

HWND winsys::GetTrackedWindow()
{
    std::lock_guard g(Lock());
    return g_track.hwnd;
}

void winsys::MouseLeftDisplay(const POINT* at)
{
    if (at)
        g_cursorPos = *at;
    // No window and HTNOWHERE mean outside everything, so a tracked window that asked for it gets
    // its leave message.
    FollowTracking(nullptr, HTNOWHERE, POINT{-1, -1});
}

// Takes one mouse event through hooks, clip, key table, target choice, tracking and activation,
// and queues it as a client or frame message. The order matters, as the later steps use the cursor
// place and button state set earlier. FALSE means nothing was queued; TRUE can also mean that the
// activation answer swallowed the press.
BOOL InjectMouse(UINT message, POINT screen, DWORD mouseData)
{
    bool isWheel = message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
    if (message != WM_MOUSEMOVE && !isWheel && (message < WM_LBUTTONDOWN || message > WM_MBUTTONUP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MSLLHOOKSTRUCT ll{screen, isWheel ? (mouseData << 16) : 0, 0, static_cast<DWORD>(Now()), 0};
    // Asked before any state changes, so an event that a hook swallows leaves the cursor place and
    // the key table untouched.
    if (CallMouseLLHooks(message, &ll))
        return FALSE;
    screen = ClippedPoint(screen);
    g_cursorPos = screen;
    // Any button or wheel event ends a lone Alt press, so releasing Alt afterwards does not go to
    // the menu bar.
    if (message != WM_MOUSEMOVE)
        g_altAlone = false;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: SetKey(VK_LBUTTON, message == WM_LBUTTONDOWN); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: SetKey(VK_RBUTTON, message == WM_RBUTTONDOWN); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: SetKey(VK_MBUTTON, message == WM_MBUTTONDOWN); break;
    }
    if (isWheel) {
        HWND target = nullptr;
        // The wheel goes to the foreground thread's focus window, or its active one, and to the
        // window under the pointer only when there is neither.
        if (auto* q = QueueIfExists(g_foreground))
            target = q->focus ? q->focus : q->active;
        if (!target)
            target = WindowFromPoint(screen);
        if (!target)
            return FALSE;
        Enqueue(target, message, MAKEWPARAM(MouseKeys(), static_cast<WORD>(mouseData)), MAKELPARAM(screen.x, screen.y),
                screen);
        return TRUE;
    }
    // A capturing window gets everything without a hit test. The hit stays HTCLIENT, so it
    // receives client coordinates, which may be negative or beyond its size.
    HWND target = g_capture;
    LRESULT hit = HTCLIENT;
    if (!target) {
        HWND under = WindowFromPoint(screen);
        target = MouseTarget(under);
        // Something is under the pointer but disabled: the press itself is lost, and the popup
        // that blocks the window comes up instead.
        if (!target && under && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN))
            ActivateEnabledPopup(RootOf(under));
        if (target) {
            hit = SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
            // The hit test runs the window's own code, which may have destroyed it.
            if (!IsWindow(target))
                return FALSE;
        }
        // Called even without a target, so that a tracked window learns the mouse has left it.
        FollowTracking(target, target ? hit : HTNOWHERE, screen);
        if (!target)
            return FALSE;
        bool buttonDown = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        if (buttonDown) {
            HWND root = RootOf(target);
            auto rw = Find(root);
            ThreadQueue* q = rw ? QueueIfExists(rw->thread) : nullptr;
            // A press on any window but the active one asks it (and through
            // it its parents) whether it activates: an inactive top-level
            // window comes forward, an MDI child or a view of an active one
            // becomes the active child or view.
            if (q && q->active != target && rw->thread == GetCurrentThreadId()) {
                LRESULT ma = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                          MAKELPARAM(static_cast<WORD>(hit), message));
                if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && q->active != root)
                    SetActiveWindow(root);
                // The two EAT answers swallow the press: nothing is queued, though the key table
                // already shows the button down.
                if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                    return TRUE;
            }
        }
        if (IsWindow(target))
            SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                         MAKELPARAM(static_cast<WORD>(hit), message));
        // The cursor and activation messages ran handlers as well, so the target is checked again
        // before it is used.
        if (!IsWindow(target))
            return FALSE;
    } else if (GetTrackedWindow()) {
        // The capture takes the mouse; the tracked window still learns
        // whether the mouse is over it.
        HWND under = WindowFromPoint(screen);
        // The hit test is sent only to the tracked window; for any other one FollowTracking finds
        // the mouse outside whatever the code.
        LRESULT underHit = under && under == GetTrackedWindow()
                               ? SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y))
                               : HTNOWHERE;
        FollowTracking(under, underHit, screen);
    }
    UINT m = message;
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        // Double clicks: same button, same window, close in time and place.
        ULONGLONG now = Now();
        bool dbl = g_lastClick.hwnd == target && g_lastClick.message == message &&
                   now - g_lastClick.time <= GetDoubleClickTime() &&
                   std::abs(screen.x - g_lastClick.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(screen.y - g_lastClick.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        bool classDbl = (GetClassLongA(target, GCL_STYLE) & CS_DBLCLKS) != 0;
        // Client areas get double clicks only if their class asks for them, the frame without
        // asking. Otherwise the press is remembered as a new first click.
        if (dbl && (classDbl || hit != HTCLIENT)) {
            m = message + 2;  // WM_xBUTTONDBLCLK
            // Cleared so that a third quick press begins a new pair instead of making another
            // double click.
            g_lastClick = LastClick{};
        } else {
            g_lastClick = LastClick{target, message, now, screen};
        }
    }
    if (hit == HTCLIENT) {
        POINT c = screen;
        ScreenToClient(target, &c);
        Enqueue(target, m, MouseKeys(), MAKELPARAM(c.x, c.y), screen);
    } else {
        // Frame messages have the same order as client ones, a fixed distance lower: 0x200 - 0xA0
        // = 0x160, so WM_LBUTTONDOWN, 0x201, becomes 0xA1, WM_NCLBUTTONDOWN.
        Enqueue(target, m - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y),
                screen);
    }
    return TRUE;
}

namespace {

BOOL InjectKeyWithText(UINT vk, bool down, const std::string* text)
{
    vk &= 0xFF;
    // Read before the table is updated; afterwards a repeat could not be told from a first press.
    bool wasDown = Down(static_cast<int>(vk));
    SetKeyPair(g_keys, static_cast<int>(vk), down);
    ThreadQueue* q = QueueIfExists(g_foreground);
    if (!q)
        return FALSE;
    HWND target = q->focus;
    // The table already has the new state, so on the release of Alt it no longer shows Alt down;
    // the test of vk keeps that a system key.
    bool sys = Down(VK_MENU) || vk == VK_F10 || vk == VK_MENU;
    if (!target) {
        target = q->active;
        sys = true;  // keys without a focus window are system keys
    }
    if (!target)
        return FALSE;
    // Bits 0 to 15 hold the repeat count, 1, and bits 16 to 23 the key code itself. Releasing A
    // (0x41) without Alt gives 0xC0410001, with the two top bits added below.
    LPARAM lp = 1 | (static_cast<LPARAM>(vk) << 16);
    if (Down(VK_MENU))
        lp |= 1 << 29;
    if (down && wasDown)
        lp |= 1 << 30;  // a repeat: the key was down already
    if (!down)
        lp |= static_cast<LPARAM>(0xC0000000u);
    // A repeat of Alt neither sets nor clears the mark, so holding the key for long still counts
    // as Alt alone.
    if (vk == VK_MENU && down && !wasDown) {
        g_altAlone = true;
    } else if (vk == VK_MENU && !down) {
        // The mark travels with the message, because by the time the release is taken from the
        // queue other keys may have changed g_altAlone.
        if (g_altAlone)
            lp |= kAltAloneFlag;
        g_altAlone = false;
    } else if (down && vk != VK_MENU) {
        g_altAlone = false;
    }
    UINT m = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The cast through DWORD leaves the upper half of a 64-bit LPARAM at zero whatever the top bit
    // is.
    Enqueue(target, m, vk, static_cast<LPARAM>(static_cast<DWORD>(lp)), g_cursorPos, text);
    return TRUE;
}

}  // namespace

BOOL InjectKey(UINT vk, bool down)
{
    return InjectKeyWithText(vk, down, nullptr);
}

BOOL winsys::InjectDisplayKey(UINT vk, bool down, const std::string& text)
{
    // The text is passed even when it is empty, which tells the receiver that the display had its
    // say about this key.
    return InjectKeyWithText(vk, down, &text);
}

void winsys::ResyncKeyState(const std::vector<UINT>& down, bool capsLock)
{
    std::lock_guard g(Lock());
    // Both tables are set alike, so GetKeyState and GetAsyncKeyState agree afterwards. No messages
    // are queued for the keys that changed.
    for (BYTE* keys : {g_keys, g_syncKeys}) {
        for (int vk = 0; vk < 256; ++vk) {
            // The mouse buttons are not keys of the keyboard: a focus change
            // leaves a held button held.
            if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == VK_XBUTTON1 || vk == VK_XBUTTON2)
                continue;
            keys[vk] &= 0x01;  // up, toggles kept
        }
        for (UINT vk : down)
            SetKeyPair(keys, static_cast<int>(vk & 0xFF), true);
        // Has to come last: if Caps Lock is among the held keys, SetKeyPair above has flipped its
        // toggle, and this puts in the state the display reported.
        keys[VK_CAPITAL] = static_cast<BYTE>((keys[VK_CAPITAL] & 0x80) | (capsLock ? 1 : 0));
    }
}

void winsys::DisplayLayoutChanged(HKL layout, bool tellActiveWindow)
{
    auto v = reinterpret_cast<uintptr_t>(layout);
    bool russian = v == 0x04190419;
    // Any layout other than the Russian one counts as US here; no change means no message.
    if (russian == g_russian)
        return;
    g_russian = russian;
    if (!tellActiveWindow)
        return;
    if (HWND active = GetActiveWindow())
        SendMessageA(active, WM_INPUTLANGCHANGE, russian ? 204 : 0, reinterpret_cast<LPARAM>(GetKeyboardLayout(0)));
}

BOOL InjectKeyPress(UINT vk)
{
    return InjectKey(vk, true) && InjectKey(vk, false);
}

// Clears keys, cursor place, clip, double click and layout. Capture, mouse tracking and the focus
// and activation of the queues are left as they are.
void ResetInputState()
{
    std::memset(g_keys, 0, sizeof g_keys);
    std::memset(g_syncKeys, 0, sizeof g_syncKeys);
    g_cursorPos = POINT{0, 0};
    g_cursorClipped = false;
    g_lastClick = LastClick{};
    g_russian = false;
}

// ---- the cursor's place -------------------------------------------------------------------------

BOOL GetCursorPos(POINT* pt)
{
    if (!pt)
        return FALSE;
    *pt = g_cursorPos;
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    if (!rect) {
        g_cursorClipped = false;
        return TRUE;
    }
    // Held inside the screen too.
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Cut to the part on the screen, so a clip from -50 to 100 becomes 0 to 100.
    RECT clip{std::max(rect->left, screen.left), std::max(rect->top, screen.top), std::min(rect->right, screen.right),
              std::min(rect->bottom, screen.bottom)};
    // Nothing left on the screen is refused, and a clip set earlier stays in force.
    if (clip.right <= clip.left || clip.bottom <= clip.top) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_cursorClip = clip;
    g_cursorClipped = true;
    // A cursor outside the new clip is moved in at once, through SetCursorPos so that the display
    // hears of it.
    const POINT inside = ClippedPoint(g_cursorPos);
    if (inside.x != g_cursorPos.x || inside.y != g_cursorPos.y)
        SetCursorPos(inside.x, inside.y);
    return TRUE;
}

BOOL GetClipCursor(RECT* rect)
{
    if (!rect)
        return FALSE;
    *rect = g_cursorClipped ? g_cursorClip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    // Held to the screen first and then to the clip; as ClipCursor keeps the clip on the screen,
    // the result meets both. No mouse message is queued for the move here, only the display is
    // told.
    g_cursorPos = ClippedPoint(POINT{std::clamp(x, 0, GetSystemMetrics(SM_CXSCREEN) - 1),
                                     std::clamp(y, 0, GetSystemMetrics(SM_CYSCREEN) - 1)});
    if (auto* backend = CurrentDisplayBackend())
        backend->PointerMoved(g_cursorPos);
    return TRUE;
}
