// Drop target registry and the modal drag loop.
#include "platform/window/dragdrop.h"

#include <map>
#include <mutex>

#include "platform/window/winmsg.h"

namespace {

// Guards g_targets. It is not recursive, so code that may call back into the registry has to run
// after it is let go, as in RevokeDragDrop.
std::mutex g_lock;
// Each entry owns one reference to its target, taken by RegisterDragDrop and given back by
// RevokeDragDrop.
std::map<HWND, IDropTarget*> g_targets;

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 50;
const char kTrackerClass[] = "TavroDragTracker";

// The pointer comes back without a new reference, so a caller that keeps it must take its own, as
// Tracking::Move does.
IDropTarget* TargetOf(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_targets.find(hWnd);
    return it == g_targets.end() ? nullptr : it->second;
}

// The window under the point with a registered target, up the parent chain.
HWND TargetWindowAt(POINT pt)
{
    // The innermost registered window wins: a registered child hides a registered parent.
    for (HWND h = WindowFromPoint(pt); h; h = GetParent(h)) {
        if (!IsWindow(h))
            break;
        if (TargetOf(h))
            return h;
    }
    return nullptr;
}

// A message-only window that owns the tick timer and takes the capture when the drag starts over
// no window.
HWND CreateTracker()
{
    // The class is registered once, on the first drag; a failure is remembered, and later drags
    // then fail as well.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kTrackerClass;
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowExA(0, kTrackerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

bool IsMouseMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The target currently under the pointer and what it last answered.
struct Tracking {
    // Not referenced here: DoDragDrop holds a reference for as long as the Tracking lives.
    IDataObject* data;
    DWORD allowed;
    HWND window = nullptr;
    IDropTarget* target = nullptr;  // referenced while current
    DWORD effect = DROPEFFECT_NONE;

    void Leave()
    {
        // DragLeave comes before Release, which may give up the last reference. With no current
        // target this only resets the fields.
        if (target) {
            target->DragLeave();
            target->Release();
        }
        target = nullptr;
        window = nullptr;
        effect = DROPEFFECT_NONE;
    }

    void Move(POINT pt, DWORD keyState)
    {
        HWND h = TargetWindowAt(pt);
        POINTL p{pt.x, pt.y};
        // The second test catches a window that got another target while the pointer stayed over
        // it.
        if (h != window || (h && TargetOf(h) != target)) {
            Leave();
            IDropTarget* t = h ? TargetOf(h) : nullptr;
            if (!t)
                return;
            // Our own reference keeps the target alive if its window revokes it during one of the
            // calls below.
            t->AddRef();
            window = h;
            target = t;
            DWORD e = allowed;
            // The answer is cut to what the source allows, plus the scroll bit. With copy and move
            // allowed (3), an answer of link (4) becomes 0. A failed DragEnter also gives 0, but
            // the target stays current and gets DragOver next.
            effect = SUCCEEDED(t->DragEnter(data, keyState, p, &e)) ? (e & (allowed | DROPEFFECT_SCROLL)) : 0;
            return;
        }
        if (!target)
            return;
        DWORD e = allowed;
        effect = SUCCEEDED(target->DragOver(keyState, p, &e)) ? (e & (allowed | DROPEFFECT_SCROLL)) : 0;
    }
};

}  // namespace

HRESULT RegisterDragDrop(HWND hWnd, IDropTarget* target)
{
    if (!hWnd || !IsWindow(hWnd))
        return DRAGDROP_E_INVALIDHWND;
    if (!target)
        return E_INVALIDARG;
    // Lookup and insertion share one lock, so two threads cannot both register the same window.
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_targets.find(hWnd);
    if (it != g_targets.end())
        return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    g_targets[hWnd] = target;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hWnd)
{
    IDropTarget* target = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_targets.find(hWnd);
        if (it == g_targets.end())
            return DRAGDROP_E_NOTREGISTERED;
        target = it->second;
        g_targets.erase(it);
    }
    // Released after the lock is gone: the target's destructor may call back into the registry,
    // which would deadlock on g_lock.
    target->Release();
    return S_OK;
}

IDropTarget* GetRegisteredDropTarget(HWND hWnd)
{
    return TargetOf(hWnd);
}

DWORD GetDragKeyState()
{
    DWORD state = 0;
    if (GetKeyState(VK_LBUTTON) < 0)
        state |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0)
        state |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0)
        state |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0)
        state |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        state |= MK_CONTROL;
    return state;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect)
{
    if (!data || !source || !effect)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    HWND tracker = CreateTracker();
    if (!tracker)
        return E_OUTOFMEMORY;
    // Target and source callbacks and dispatched messages run arbitrary code, so both objects are
    // held until the loop is over.
    data->AddRef();
    source->AddRef();
    // The capture goes to the window the drag starts over, so that the display
    // reports the pointer and the release wherever they happen; without one,
    // to the tracker. The loop takes every mouse message itself.
    POINT start{};
    GetCursorPos(&start);
    HWND over = WindowFromPoint(start);
    HWND captured = over ? over : tracker;
    SetCapture(captured);
    // The tick makes GetMessageA return while the pointer rests, so the source is still asked and
    // the target still gets DragOver.
    SetTimer(tracker, kTickTimer, kTickMs, nullptr);

    Tracking tracking{data, allowedEffects};
    POINT pt{};
    GetCursorPos(&pt);
    DWORD keyState = GetDragKeyState();
    // The window under the starting point gets DragEnter before the source is first asked, so the
    // first feedback already shows its answer.
    tracking.Move(pt, keyState);

    HRESULT result = DRAGDROP_S_CANCEL;
    bool escape = false;
    for (;;) {
        HRESULT go = source->QueryContinueDrag(escape ? TRUE : FALSE, keyState);
        if (go == DRAGDROP_S_DROP) {
            result = DRAGDROP_S_DROP;
            // The scroll bit alone is no acceptance; such a target gets DragLeave instead of Drop.
            if (tracking.target && (tracking.effect & ~DROPEFFECT_SCROLL)) {
                DWORD e = allowedEffects;
                POINTL p{pt.x, pt.y};
                if (SUCCEEDED(tracking.target->Drop(data, keyState, p, &e)))
                    *effect = e & allowedEffects;
                // Drop ends the target's part in the drag, so the reference is released by hand
                // here; Leave would send a DragLeave too.
                tracking.target->Release();
                tracking.target = nullptr;
                tracking.window = nullptr;
            } else {
                tracking.Leave();
            }
            break;
        }
        // Any other answer, failure codes included, ends the drag with the cancel result set
        // above.
        if (go != S_OK) {
            tracking.Leave();
            break;
        }
        if (source->GiveFeedback(tracking.effect & ~DROPEFFECT_SCROLL) == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));

        MSG msg{};
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            tracking.Leave();
            break;
        }
        // Escape counts for one pass only; the next message clears it.
        escape = false;
        const UINT m = msg.message;
        if (IsMouseMessage(m)) {
            pt = msg.pt;
            keyState = GetDragKeyState();
            tracking.Move(pt, keyState);
        } else if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
            escape = m == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
            keyState = GetDragKeyState();
            // On Escape the target is left alone, as the source is about to be asked whether to
            // cancel.
            if (!escape)
                tracking.Move(pt, keyState);
        } else if (m == WM_TIMER && msg.hwnd == tracker) {
            // The buttons as they are now: a release that no window took
            // (outside every window, before the capture) still ends the drag.
            keyState = GetDragKeyState() & ~(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
            if (GetAsyncKeyState(VK_LBUTTON) < 0)
                keyState |= MK_LBUTTON;
            if (GetAsyncKeyState(VK_RBUTTON) < 0)
                keyState |= MK_RBUTTON;
            if (GetAsyncKeyState(VK_MBUTTON) < 0)
                keyState |= MK_MBUTTON;
            tracking.Move(pt, keyState);
        } else if (m != WM_CHAR && m != WM_SYSCHAR) {
            // Painting, other timers and posted work go on during the drag; mouse, key and
            // character messages stop here.
            DispatchMessageA(&msg);
        }
    }

    KillTimer(tracker, kTickTimer);
    // The capture may have moved to another window meanwhile, and that one keeps it.
    if (GetCapture() == captured)
        ReleaseCapture();
    DestroyWindow(tracker);
    source->Release();
    data->Release();
    return result;
}
