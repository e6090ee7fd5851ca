// Window classes, atoms, the window table, creation and destruction, window
// data, relations and geometry. The default window procedure is in
// defwnd.cpp, window DCs and surfaces in windc.cpp.
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "platform/window/display_backend.h"
#include "platform/window/mdi.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace winsys {

namespace {

// Holds the process-wide tables of window classes, atoms and windows, and implements the window
// calls on top of them. CreateWindowExA finds a class, enters a Window in the table and then runs
// the creation messages; DestroyWindow sends the destruction messages and unlinks the window
// again. One recursive lock guards the tables, so helpers may take it while a caller already holds
// it. Messages and callbacks run outside that lock, on copied handle lists, because a procedure
// may destroy any window. For that reason code looks a handle up again after sending, while its
// shared pointer keeps the object itself alive.
struct Tables {
    std::recursive_mutex lock;
    // Owns the windows; entries leave in UnlinkWindow. Other holders of a WindowPtr can outlive
    // the entry and must look at the destroyed flag.
    std::unordered_map<uintptr_t, WindowPtr> windows;
    std::vector<std::shared_ptr<WindowClass>> classes;
    // In z-order, topmost first, like each window's list of children.
    std::vector<HWND> topLevel;
    // Grows by 4 for each window and never goes back, so a stale handle cannot come to mean a
    // newer window.
    uintptr_t nextHandle = 0x10010;
    // Atoms: upper-cased name -> {atom, references, name as given}.
    struct Atom {
        ATOM atom;
        int refs;
        std::string name;
    };
    std::map<std::string, Atom> atoms;
    // Maps back from the number to the upper-cased key in atoms; the two maps gain and lose
    // entries together.
    std::map<ATOM, std::string> atomNames;
    ATOM nextAtom = 0xC000;
};

Tables& T()
{
    static Tables* t = new Tables;  // lives to the end of the process
    return *t;
}

// Folds ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::recursive_mutex& Lock()
{
    return T().lock;
}

namespace {
// Bumped whenever a window leaves the table.
std::atomic<uint64_t> g_tableGeneration{1};

// Set when the thread's last-found cache below is destroyed. A thread's
// objects are torn down in no fixed order: its queue owner destroys the
// thread's windows and looks them up after the cache is gone, so from then
// on the table alone answers. A plain flag stays readable to the end.
thread_local bool t_lastFoundGone = false;

// One cached lookup per thread. It holds a shared pointer, so a destroyed window's object may live
// on until this thread caches another window or ends.
struct LastFound {
    HWND handle = nullptr;
    WindowPtr window;
    uint64_t generation = 0;
    ~LastFound() { t_lastFoundGone = true; }
};
}  // namespace

// Returns whatever the table holds, without testing the destroyed flag; Find adds that test.
WindowPtr FindAny(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // Window procedures ask for the same window again and again: the last
    // one found is kept per thread until a window leaves the table (handles
    // are never reused, so nothing else can make it wrong).
    LastFound* last = nullptr;
    if (!t_lastFoundGone) {
        thread_local LastFound found;
        last = &found;
    }
    // Read before the table is searched. If a window leaves in between, the entry is stored under
    // the old number and the next lookup misses the cache instead of trusting it.
    uint64_t generation = g_tableGeneration.load(std::memory_order_acquire);
    if (last && last->handle == hWnd && last->generation == generation)
        return last->window;
    std::lock_guard g(Lock());
    auto it = T().windows.find(reinterpret_cast<uintptr_t>(hWnd));
    if (it == T().windows.end())
        return nullptr;
    if (last) {
        last->handle = hWnd;
        last->window = it->second;
        last->generation = generation;
    }
    return it->second;
}

// The usual lookup for API calls: a window counts as existing until UnlinkWindow marks it
// destroyed, so it is still found while its destruction messages run.
WindowPtr Find(HWND hWnd)
{
    auto w = FindAny(hWnd);
    return w && !w->destroyed ? w : nullptr;
}

// Takes no lock and adds no reference: the caller must hold Lock() and may use the pointer only as
// long as it does.
Window* FindLocked(HWND hWnd)
{
    auto it = T().windows.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == T().windows.end() || it->second->destroyed ? nullptr : it->second.get();
}

namespace {
std::atomic<uint64_t> g_layoutGeneration{1};
std::atomic<uint64_t> g_paintGeneration{1};
}  // namespace

// Call after the tree, a rectangle or a style has changed, not before: ChildShapes would otherwise
// store the old shapes under the new number. Layout affects painting too, so both counters move.
void LayoutChanged()
{
    ++g_layoutGeneration;
    ++g_paintGeneration;
}

uint64_t LayoutGeneration()
{
    return g_layoutGeneration;
}

void PaintNeedsChanged()
{
    ++g_paintGeneration;
}

uint64_t PaintGeneration()
{
    return g_paintGeneration;
}

std::vector<HWND>& TopLevel()
{
    return T().topLevel;
}

// Returns a reference into the parent's own list, or the top-level list when there is no parent or
// it is no longer in the table. Hold Lock() while using it.
std::vector<HWND>& Siblings(const Window& w)
{
    if (w.parent)
        if (auto p = FindAny(w.parent))
            return p->children;
    return T().topLevel;
}

// Child rectangles are relative to the parent's client area, so the origins add up along the
// chain. A child client at (10, 10) in a top-level client at (104, 122) gives (114, 132).
POINT ClientOrigin(const Window& w)
{
    POINT o{w.client.left, w.client.top};
    if (w.parent)
        if (auto p = FindAny(w.parent)) {
            POINT po = ClientOrigin(*p);
            o.x += po.x;
            o.y += po.y;
        }
    return o;
}

// Only the first step uses the window rectangle; from the parent upwards client origins count,
// because that is what a child's position is measured from.
POINT WindowOrigin(const Window& w)
{
    POINT o{w.window.left, w.window.top};
    if (w.parent)
        if (auto p = FindAny(w.parent)) {
            POINT po = ClientOrigin(*p);
            o.x += po.x;
            o.y += po.y;
        }
    return o;
}

// ---- atoms ---------------------------------------------------------------

static ATOM AtomFromIntName(LPCSTR name, bool* isInt)
{
    *isInt = false;
    // An integer name carries its value in the pointer itself and must not be read as a string.
    if (IS_INTRESOURCE(name)) {
        *isInt = true;
        return static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    }
    // Reads the "#123" form as integer 123. Text such as "#12a" or "#49152" leaves isInt false, so
    // callers go on to treat it as an ordinary string name.
    if (name[0] == '#' && name[1]) {
        unsigned long v = 0;
        for (const char* p = name + 1; *p; ++p) {
            if (!std::isdigit(static_cast<unsigned char>(*p)))
                return 0;
            v = v * 10 + static_cast<unsigned long>(*p - '0');
            // Tested after each digit, so a long run of digits stops here before the value can
            // overflow.
            if (v >= 0xC000)
                return 0;
        }
        *isInt = true;
        return static_cast<ATOM>(v);
    }
    return 0;
}

// Names compare without regard to case and the first spelling is kept. With addRef false an
// existing atom gains no reference, but a newly made one still starts with a count of one.
ATOM AddStringAtom(LPCSTR name, bool addRef)
{
    bool isInt;
    ATOM a = AtomFromIntName(name, &isInt);
    if (isInt)
        return a < 0xC000 ? a : 0;
    if (!*name || std::strlen(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard g(Lock());
    auto key = Upper(name);
    auto it = T().atoms.find(key);
    if (it != T().atoms.end()) {
        if (addRef)
            ++it->second.refs;
        return it->second.atom;
    }
    // The 16-bit counter wraps to 0 after 0xFFFF. Numbers are not handed out twice, so 0x4000 new
    // names use up the range even if some were deleted.
    if (T().nextAtom == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ATOM atom = T().nextAtom++;
    T().atoms[key] = {atom, 1, name};
    T().atomNames[atom] = key;
    return atom;
}

}  // namespace winsys

using namespace winsys;

ATOM AddAtomA(LPCSTR name)
{
    if (!name)
        return 0;
    return AddStringAtom(name, true);
}

ATOM FindAtomA(LPCSTR name)
{
    if (!name)
        return 0;
    bool isInt;
    ATOM a = AtomFromIntName(name, &isInt);
    if (isInt)
        return a;
    std::lock_guard g(Lock());
    auto it = T().atoms.find(Upper(name));
    if (it == T().atoms.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return it->second.atom;
}

// Zero means success, also for integer atoms, which have no count to lower; an unknown string atom
// is returned unchanged. Each counted AddStringAtom needs one call here before the name goes.
ATOM DeleteAtom(ATOM atom)
{
    if (atom < 0xC000)
        return 0;
    std::lock_guard g(Lock());
    auto n = T().atomNames.find(atom);
    if (n == T().atomNames.end())
        return atom;
    auto it = T().atoms.find(n->second);
    if (--it->second.refs <= 0) {
        T().atoms.erase(it);
        T().atomNames.erase(n);
    }
    return 0;
}

UINT GetAtomNameA(ATOM atom, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    std::string name;
    if (atom < 0xC000) {
        // Integer atoms are not stored anywhere, so their name is rebuilt from the number: 123
        // becomes "#123".
        name.assign(1, '#').append(std::to_string(atom));
    } else {
        std::lock_guard g(Lock());
        auto n = T().atomNames.find(atom);
        if (n == T().atomNames.end())
            return 0;
        name = T().atoms[n->second].name;
    }
    // One byte is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns 3.
    size_t len = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), len);
    buffer[len] = 0;
    return static_cast<UINT>(len);
}

// The message number is the atom of the name, so equal names, in whatever case, share a number
// from 0xC000 up. A "#12" name resolves to an integer atom and is turned down with 0.
UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM a = AddStringAtom(name, true);
    return a >= 0xC000 ? a : 0;
}

// ---- classes ---------------------------------------------------------------

namespace winsys {

// An integer name is compared with the class atom, so the atom returned by registration works
// wherever a class name does.
static bool NameMatches(const WindowClass& c, LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return Upper(c.name) == Upper(name);
}

// A class of the instance first, then a process-wide (null-instance or
// global) class.
static std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance)
{
    if (!name)
        return nullptr;
    std::lock_guard g(Lock());
    // A process-wide match is only remembered while the search goes on, since a class of the
    // instance itself may come later in the list. Among several process-wide matches the last one
    // registered wins.
    std::shared_ptr<WindowClass> global;
    for (auto& c : T().classes) {
        if (!NameMatches(*c, name))
            continue;
        if (c->instance == instance)
            return c;
        if (!c->instance || (c->style & CS_GLOBALCLASS))
            global = c;
    }
    return global;
}

}  // namespace winsys

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
        (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard g(Lock());
    // Uniqueness is per name and instance: two instances may each register a class of the same
    // name.
    for (auto& c : T().classes)
        if (NameMatches(*c, wc->lpszClassName) && c->instance == wc->hInstance) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WindowClass>();
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        c->atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(wc->lpszClassName));
        // Gives a class registered by number a printable name, so number 5 can be found as "#5"
        // and reported that way by GetClassNameA.
        c->name.assign(1, '#').append(std::to_string(c->atom));
    } else {
        c->name = wc->lpszClassName;
        // The class holds a reference on its name's atom as long as it is registered.
        c->atom = AddStringAtom(wc->lpszClassName, true);
        if (!c->atom)
            return 0;
    }
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->menuName = wc->lpszMenuName;
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    T().classes.push_back(c);
    return c->atom;
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Filled by position, so the order must follow WNDCLASSEXA; the trailing null is the small
    // icon, which the older structure lacks.
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    if (!className)
        return FALSE;
    std::lock_guard g(Lock());
    auto& cs = T().classes;
    for (auto it = cs.begin(); it != cs.end(); ++it) {
        // The instance must match exactly; the process-wide fallback of FindClass does not apply
        // here.
        if (!NameMatches(**it, className) || (*it)->instance != instance)
            continue;
        // A class stays while a live window uses it. Windows already marked destroyed do not
        // count, even if someone still holds their object.
        for (auto& [h, w] : T().windows)
            if (w->cls == *it && !w->destroyed) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        if (!IS_INTRESOURCE(className))
            DeleteAtom((*it)->atom);
        cs.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* wc)
{
    auto c = FindClass(className, instance);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = c->menuName;
    // Hands back the caller's own name pointer, not the stored name, so it lasts as long as the
    // caller's string does.
    wc->lpszClassName = className;
    wc->hIconSm = c->iconSmall;
    // The result is the class atom where there is one; test it for non-zero rather than comparing
    // it with TRUE.
    return c->atom ? c->atom : TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc)
{
    WNDCLASSEXA ex{};
    // Reads into a local structure first, so a null wc still answers whether the class exists. The
    // small icon is dropped in the copy.
    BOOL r = GetClassInfoExA(instance, className, &ex);
    if (r && wc)
        *wc = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                        ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return r;
}

int GetClassNameA(HWND hWnd, LPSTR name, int maxCount)
{
    auto w = Find(hWnd);
    if (!w || !name || maxCount <= 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    size_t len = std::min(w->cls->name.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(name, w->cls->name.data(), len);
    name[len] = 0;
    return static_cast<int>(len);
}

// ---- non-client geometry ------------------------------------------------------

namespace winsys {

// The frame's widths on each side and the caption/menu height on top.
static RECT FrameInsets(DWORD style, DWORD exStyle, bool menu)
{
    RECT r{0, 0, 0, 0};
    auto grow = [&](int d) {
        r.left += d;
        r.top += d;
        r.right += d;
        r.bottom += d;
    };
    if (style & WS_THICKFRAME)
        grow(GetSystemMetrics(SM_CXFRAME));
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        grow(GetSystemMetrics(SM_CXDLGFRAME));
    else if (style & WS_BORDER)
        grow(GetSystemMetrics(SM_CXBORDER));
    // WS_CAPTION is made of WS_BORDER and WS_DLGFRAME, so both bits must be set; testing for
    // either one would give a plain bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    if (menu)
        r.top += GetSystemMetrics(SM_CYMENU);
    if (exStyle & WS_EX_CLIENTEDGE)
        grow(GetSystemMetrics(SM_CXEDGE));
    if (exStyle & WS_EX_STATICEDGE)
        grow(GetSystemMetrics(SM_CXBORDER));
    return r;
}

}  // namespace winsys

// Goes from a wanted client area to the window around it. With insets 4, 22, 4, 4 the rectangle
// (0, 0, 100, 100) becomes (-4, -22, 104, 104). Only the menu flag counts; a menu bar that wraps
// onto more rows is not allowed for.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    RECT in = FrameInsets(style, exStyle, menu);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

// ---- creation ------------------------------------------------------------------

namespace winsys {

static void SetWindowRects(Window& w, const RECT& window)
{
    // The procedure's WM_NCCALCSIZE decides the client area.
    w.window = window;
    NCCALCSIZE_PARAMS p{};
    // With wParam FALSE the message carries a single rectangle: the window rectangle goes in and
    // the client rectangle comes out in the same place.
    p.rgrc[0] = window;
    SendMessageA(w.handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
    RECT c = p.rgrc[0];
    // A frame larger than the window would turn the client area inside out; it is held at zero
    // size instead.
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    // The procedure may have destroyed the window during the message, in which case there is
    // nothing left to store.
    if (auto live = Find(w.handle))
        live->client = c;
}

MINMAXINFO QueryMinMaxInfo(HWND hWnd)
{
    MINMAXINFO mmi{};
    // The fields are filled with the system's values before sending, so a procedure that ignores
    // the message leaves usable limits.
    mmi.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageA(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return mmi;
}

// Finds the list through w.parent, so it has to run before the parent is changed, with Lock()
// held.
static void RemoveFromSiblings(Window& w)
{
    auto& s = Siblings(w);
    s.erase(std::remove(s.begin(), s.end(), w.handle), s.end());
}

static void FinishDestroy(HWND hWnd);

}  // namespace winsys

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto cls = FindClass(className, instance);
    if (!cls) {
        // The layer's standard classes come on first use.
        RegisterStandardControls();
        RegisterMdiClientClass();
        cls = FindClass(className, instance);
    }
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent == HWND_MESSAGE)
        parent = nullptr;
    WindowPtr parentWnd;
    HWND owner = nullptr;
    if (parent) {
        parentWnd = Find(parent);
        if (!parentWnd) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    } else if (style & WS_CHILD) {
        // A child needs a parent. This also catches WS_CHILD together with HWND_MESSAGE, which was
        // turned into a null parent above.
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (!(style & WS_CHILD)) {
        // A top-level window's "parent" is its owner: always a top-level window.
        if (parent)
            owner = GetAncestor(parent, GA_ROOT);
        parentWnd = nullptr;
        // Neither child nor popup means an overlapped window, which gets a caption even if the
        // caller did not ask for one.
        if (!(style & WS_POPUP)) {
            style |= WS_CAPTION | WS_CLIPSIBLINGS;
            exStyle |= WS_EX_WINDOWEDGE;
        }
    }
    // Only x is tested, and the y given with it is ignored; in the same way a default width
    // decides the height as well.
    if (x == CW_USEDEFAULT) {
        x = y = (style & WS_CHILD) ? 0 : 24;
    }
    if (width == CW_USEDEFAULT) {
        width = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
        height = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;

    // The creating thread gets its message queue now, so that the end of
    // the thread (for the main thread: the process's exit) takes its
    // windows along, even when it never read a message.
    CurrentQueue();
    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    // The window starts hidden even if WS_VISIBLE was asked for. The local style keeps the bit,
    // and ShowWindow sets it at the end, once the creation messages have run.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parentWnd ? parent : nullptr;
    w->owner = owner;
    w->instance = instance;
    w->thread = GetCurrentThreadId();
    // For a child the menu argument is not a menu but the control id that GetDlgItem looks for.
    w->id = (style & WS_CHILD) ? static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu)) : 0;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->window = RECT{x, y, x + width, y + height};
    w->client = w->window;
    {
        std::lock_guard g(Lock());
        // The handle enters the table before any hook or message runs, since they receive it and
        // may call back with it.
        w->handle = reinterpret_cast<HWND>(T().nextHandle);
        T().nextHandle += 4;
        T().windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
        // A new child goes below its siblings (creation order is tab order
        // and GW_CHILD answers the first child created); a new top-level
        // window goes on top.
        auto& s = Siblings(*w);
        if (w->parent)
            s.push_back(w->handle);
        else
            s.insert(s.begin(), w->handle);
    }
    LayoutChanged();
    HWND h = w->handle;
    // The menu argument of a window that is not a child is its menu bar.
    if (!(style & WS_CHILD) && menu && IsMenu(menu))
        SetMenu(h, menu);

    CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    CBT_CREATEWNDA cbt{&cs, HWND_TOP};
    // Undoes a creation that was refused. DestroyWindow sends the full set of messages;
    // FinishDestroy sends WM_NCDESTROY only if ncCreated is set, so a window refused by a hook
    // vanishes without any of them.
    auto fail = [&](bool sendDestroy) -> HWND {
        if (Find(h)) {
            if (sendDestroy)
                DestroyWindow(h);
            else
                FinishDestroy(h);
        }
        return nullptr;
    };
    if (CallCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cbt)))
        return fail(false);
    // From here on each call out may destroy the window, so the handle is checked after each one.
    // w stays valid as an object, but it may no longer stand for a window.
    if (!Find(h))
        return nullptr;
    // Hooks may have changed the requested geometry.
    w->window = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
        // The requested size is held within the tracking limits.
        MINMAXINFO mmi = QueryMinMaxInfo(h);
        if (!Find(h))
            return nullptr;
        auto& r = w->window;
        // The minimum is applied last and so wins over a smaller maximum. A width of 50 with
        // limits 112 and 1000 becomes 112.
        LONG cx = std::max(std::min(r.right - r.left, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
        LONG cy = std::max(std::min(r.bottom - r.top, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
        r.right = r.left + cx;
        r.bottom = r.top + cy;
        // WM_NCCREATE and WM_CREATE get this structure, so they must see the size as limited, not
        // as requested.
        cs.cx = cx;
        cs.cy = cy;
    }
    // Set before sending, so that a window that refuses, or is destroyed inside the message, still
    // gets its WM_NCDESTROY.
    w->ncCreated = true;
    if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
        return fail(false);
    if (!Find(h))
        return nullptr;
    // Needs WM_NCCREATE done and must precede WM_CREATE, whose handler may already ask for the
    // client area.
    SetWindowRects(*w, w->window);
    // Set before WM_CREATE for the same reason as ncCreated: a handler that returns -1 is still
    // sent WM_DESTROY by SendDestroy.
    w->created = true;
    if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
        return fail(true);
    if (!Find(h))
        return nullptr;
    SendMessageA(h, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if (!Find(h))
        return nullptr;
    SendMessageA(h, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
    if (!Find(h))
        return nullptr;
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parent)
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id), reinterpret_cast<LPARAM>(h));
    if (!Find(h))
        return nullptr;
    if (style & WS_VISIBLE) {
        ShowWindow(h, SW_SHOW);
        if (!Find(h))
            return nullptr;
    }
    return h;
}

// ---- destruction -----------------------------------------------------------------

namespace winsys {

// Parents hear WM_DESTROY before their children. The list of children is copied only after the
// window's own message, so it reflects what the handler added or removed.
static void SendDestroy(HWND hWnd)
{
    auto w = FindAny(hWnd);
    if (!w)
        return;
    // A window that never reached WM_CREATE gets no WM_DESTROY.
    if (w->created)
        SendMessageA(hWnd, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    {
        std::lock_guard g(Lock());
        kids = w->children;
    }
    for (HWND k : kids)
        SendDestroy(k);
}

// Timers, input state and the clipboard let go of a window being destroyed.
static void ReleaseWindowState(HWND hWnd)
{
    KillWindowTimers(hWnd);
    ForgetWindowInput(hWnd);
    ForgetClipboardOwner(hWnd);
}

// The last step of destroying: the menu goes, the window leaves every
// table, and a top-level window's surface goes and the display hears of it.
static void UnlinkWindow(HWND hWnd, Window& w)
{
    DestroyWindowMenu(hWnd);
    {
        std::lock_guard g(Lock());
        // Tells those who still hold a pointer, including the per-thread caches, that the window
        // is gone.
        w.destroyed = true;
        w.invalid = gdi::Region{};
        RemoveFromSiblings(w);
        w.children.clear();
        T().windows.erase(reinterpret_cast<uintptr_t>(hWnd));
        // Comes after the erase, so a cache that sees the new number searches a table without this
        // window. The release pairs with the acquire load in FindAny.
        g_tableGeneration.fetch_add(1, std::memory_order_release);
    }
    LayoutChanged();
    if (!w.parent)
        ReleaseWindowSurface(hWnd);  // a top-level window's surface goes with it
    if (auto* backend = CurrentDisplayBackend(); backend && !w.parent)
        backend->TopLevelDestroyed(hWnd);
}

// WM_NCDESTROY children first, then the window leaves every table.
static void FinishDestroy(HWND hWnd)
{
    auto w = FindAny(hWnd);
    if (!w || w->destroyed)
        return;
    std::vector<HWND> kids;
    {
        std::lock_guard g(Lock());
        kids = w->children;
    }
    for (HWND k : kids)
        FinishDestroy(k);
    // Done before WM_NCDESTROY, so timers and input state are already gone when the procedure gets
    // its last message.
    ReleaseWindowState(hWnd);
    if (w->ncCreated)
        SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
    UnlinkWindow(hWnd, *w);
}

// A window of a thread that has ended leaves every table without any
// message: its thread can no longer run the procedure. Children go first.
static void DestroyQuietly(HWND hWnd)
{
    auto w = FindAny(hWnd);
    if (!w || w->destroyed)
        return;
    std::vector<HWND> kids;
    {
        std::lock_guard g(Lock());
        // Makes a DestroyWindow call on this handle return at once instead of starting a second
        // destruction that sends messages.
        w->destroying = true;
        kids = w->children;
    }
    for (HWND k : kids)
        DestroyQuietly(k);
    ReleaseWindowState(hWnd);
    UnlinkWindow(hWnd, *w);
}

void DestroyThreadWindows(DWORD thread)
{
    // Each round removes one tree and then searches from the beginning, because the removal
    // changes the map being walked. The loop ends when no window of the thread is left.
    for (;;) {
        HWND next = nullptr;
        {
            std::lock_guard g(Lock());
            for (auto& [handle, w] : T().windows) {
                if (w->thread != thread || w->destroyed)
                    continue;
                // The outermost window of the thread, so that its children
                // go with it.
                WindowPtr top = w;
                while (top->parent) {
                    auto p = FindAny(top->parent);
                    // The climb stops below a parent that belongs to another thread: that parent
                    // stays and only this thread's branch is removed.
                    if (!p || p->destroyed || p->thread != thread)
                        break;
                    top = p;
                }
                next = top->handle;
                break;
            }
        }
        if (!next)
            return;
        // Called after the lock taken for the search has been let go. Children go with the tree
        // whichever thread made them.
        DestroyQuietly(next);
    }
}

}  // namespace winsys

BOOL DestroyWindow(HWND hWnd)
{
    auto w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A nested call, for instance from a WM_DESTROY handler, reports success and leaves the work
    // to the outer call.
    if (w->destroying)
        return TRUE;
    // A hook can veto, so it is asked before the window is marked; marked first, a refused window
    // could never be destroyed later.
    if (CallCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0))
        return FALSE;
    w->destroying = true;
    // Owned windows go first.
    if (!w->parent) {
        // Collected first, because destroying an owned window removes it from the very list being
        // read. Owners of further windows are handled by the recursion.
        std::vector<HWND> owned;
        {
            std::lock_guard g(Lock());
            for (HWND t : T().topLevel)
                if (auto o = FindAny(t); o && o->owner == hWnd)
                    owned.push_back(t);
        }
        for (HWND o : owned)
            DestroyWindow(o);
    }
    if (w->style & WS_VISIBLE)
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (w->parent && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id), reinterpret_cast<LPARAM>(hWnd));
    // The flag is read through the held pointer: hiding or notifying the parent may already have
    // unlinked the window.
    if (w->destroyed)
        return TRUE;
    ReleaseInputBeforeDestroy(hWnd);
    if (w->destroyed)
        return TRUE;
    // Two passes over the tree: a parent P with child C gets WM_DESTROY in the order P, C and then
    // WM_NCDESTROY in the order C, P.
    SendDestroy(hWnd);
    FinishDestroy(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    return Find(hWnd) != nullptr;
}

// Looks through all levels of parents. A window is not its own child, and ownership does not
// count.
BOOL IsChild(HWND parent, HWND hWnd)
{
    auto w = Find(hWnd);
    while (w && w->parent) {
        if (w->parent == parent)
            return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

// The window's own visible bit is not enough: one hidden ancestor makes it invisible.
BOOL IsWindowVisible(HWND hWnd)
{
    auto w = Find(hWnd);
    if (!w)
        return FALSE;
    for (; w; w = w->parent ? Find(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    auto w = Find(hWnd);
    return w && !(w->style & WS_DISABLED);
}

// Returns whether the window was disabled before, not whether the call worked. A call that changes
// nothing sends no message.
BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    auto w = Find(hWnd);
    if (!w)
        return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessageA(hWnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // Sent while the window is still enabled, so that it can end a drag or menu; it may also
        // destroy itself here.
        SendMessageA(hWnd, WM_CANCELMODE, 0, 0);
        if (!Find(hWnd))
            return FALSE;
        w->style |= WS_DISABLED;
        // Focus also leaves when a descendant has it, since input to a child of a disabled window
        // must stop as well.
        if (GetFocus() == hWnd || IsChild(hWnd, GetFocus()))
            SetFocus(nullptr);
        if (GetCapture() == hWnd)
            ReleaseCapture();
        SendMessageA(hWnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowUnicode(HWND)
{
    return FALSE;
}

BOOL IsIconic(HWND hWnd)
{
    auto w = Find(hWnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hWnd)
{
    auto w = Find(hWnd);
    return w && (w->style & WS_MAXIMIZE);
}

DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId)
{
    auto w = Find(hWnd);
    if (!w)
        return 0;
    if (processId)
        *processId = GetCurrentProcessId();
    return w->thread;
}

// ---- window data -------------------------------------------------------------------

LONG_PTR GetWindowLongA(HWND hWnd, int index)
{
    // Zero can be a stored value as well as a failure; the last error is set only on failure.
    auto w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index >= 0) {
        // The whole value must fit. With an 8-byte LONG_PTR and 8 extra bytes, index 0 passes and
        // index 4 fails, as 12 is more than 8.
        if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR v;
        // Copied bytewise because the caller's offset need not be aligned for a LONG_PTR.
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // One index serves both relations: the parent of a child, otherwise the owner of a top-level
    // window.
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongA(HWND hWnd, int index, LONG_PTR value)
{
    auto w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    if (index >= 0) {
        if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // A null procedure is ignored, so the window always keeps one that can be called; the old
        // value is returned either way.
        if (value)
            w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWL_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        // A child's parent is not changed here; moving a window in the tree takes SetParent, which
        // also updates the sibling lists.
        if (!w->parent)
            w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // A reference into the window, which w keeps alive through both messages.
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        old = static_cast<LONG_PTR>(field);
        struct {
            DWORD oldStyle, newStyle;
        } ss{field, static_cast<DWORD>(value)};
        // The visible bit is ShowWindow's.
        if (index == GWL_STYLE)
            ss.newStyle = (ss.newStyle & ~WS_VISIBLE) | (field & WS_VISIBLE);
        // The procedure may edit newStyle before it is stored, so the value written below can
        // differ from the one passed in.
        SendMessageA(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        if (!Find(hWnd))
            return old;
        field = ss.newStyle;
        // ChildShapes keeps a copy of the styles, so visible regions would go on using the old
        // clipping bits without this.
        LayoutChanged();
        SendMessageA(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return old;
    }
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongW(HWND hWnd, int index, LONG_PTR value)
{
    return SetWindowLongA(hWnd, index, value);
}

ULONG_PTR GetClassLongA(HWND hWnd, int index)
{
    auto w = Find(hWnd);
    if (!w)
        return 0;
    auto& c = *w->cls;
    switch (index) {
    case GCL_STYLE: return c.style;
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    }
    return 0;
}

// Changes the class, shared by all its windows. A new procedure reaches only windows created
// later, as each window copied the procedure at creation; the background and cursor belong to the
// class alone.
ULONG_PTR SetClassLongA(HWND hWnd, int index, LONG_PTR value)
{
    auto w = Find(hWnd);
    if (!w)
        return 0;
    auto& c = *w->cls;
    // Read before the change. An index not handled here changes nothing and gives 0.
    ULONG_PTR old = GetClassLongA(hWnd, index);
    switch (index) {
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    }
    return old;
}

int GetDlgCtrlID(HWND hWnd)
{
    auto w = Find(hWnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Searches direct children only, in z-order, so with duplicate ids the topmost one is returned.
HWND GetDlgItem(HWND parent, int id)
{
    auto p = Find(parent);
    if (!p)
        return nullptr;
    std::lock_guard g(Lock());
    for (HWND k : p->children)
        if (auto w = Find(k); w && w->id == id)
            return k;
    return nullptr;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text)
{
    if (!Find(hWnd))
        return FALSE;
    // The text goes through the procedure, which may store it elsewhere or refuse it.
    BOOL done = static_cast<BOOL>(SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
    // Only top-level windows have a title on the display. If the handler destroyed the window,
    // GetAncestor gives null and the display is not told.
    if (auto* backend = CurrentDisplayBackend(); backend && GetAncestor(hWnd, GA_ROOT) == hWnd)
        backend->TopLevelChanged(hWnd, kChangedText);
    return done;
}

int GetWindowTextA(HWND hWnd, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // Leaves an empty string for a bad handle or a procedure that writes nothing.
    buffer[0] = 0;
    if (!Find(hWnd))
        return 0;
    return static_cast<int>(
        SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hWnd)
{
    return Find(hWnd) ? static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

// ---- relations ---------------------------------------------------------------------

HWND GetParent(HWND hWnd)
{
    auto w = Find(hWnd);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    // An overlapped window reports no parent even when it has an owner; GetWindow with GW_OWNER
    // still shows it.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hWnd, UINT flags)
{
    auto w = Find(hWnd);
    if (!w)
        return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
        while (w->parent)
            w = Find(w->parent);
        return w->handle;
    case GA_ROOTOWNER: {
        HWND h = GetAncestor(hWnd, GA_ROOT);
        // Follows owners upwards: for C owned by B owned by A the result is A.
        for (auto r = Find(h); r && r->owner; r = Find(r->owner))
            h = r->owner;
        return h;
    }
    }
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent)
{
    auto w = Find(child);
    // Refuses a new parent that is the window itself or lies below it, since that would make a
    // loop in the tree and the walks up the parents would not end.
    if (!w || (newParent && !Find(newParent)) || child == newParent || IsChild(child, newParent))
        return nullptr;
    HWND old = w->parent ? w->parent : GetDesktopWindow();
    bool visible = w->style & WS_VISIBLE;
    // Hidden under the old parent and shown again under the new one, so that each place is handled
    // with the window still in it.
    if (visible)
        ShowWindow(child, SW_HIDE);
    {
        std::lock_guard g(Lock());
        // The old list is found through w->parent, so removal precedes the assignment and
        // insertion follows it, all under one lock. The window lands on top of its new siblings;
        // its rectangle and style bits are left alone.
        RemoveFromSiblings(*w);
        w->parent = newParent;
        auto& s = Siblings(*w);
        s.insert(s.begin(), child);
    }
    LayoutChanged();
    if (visible)
        ShowWindow(child, SW_SHOWNA);
    return old;
}

// Window handles begin at 0x10010 and only grow, so this one never meets them; Find returns null
// for it.
HWND GetDesktopWindow()
{
    // The desktop is not a window of the table; its handle is fixed.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10008));
}

HWND GetWindow(HWND hWnd, UINT cmd)
{
    auto w = Find(hWnd);
    if (!w)
        return nullptr;
    std::lock_guard g(Lock());
    if (cmd == GW_OWNER)
        return w->owner;
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    auto& s = Siblings(*w);
    auto it = std::find(s.begin(), s.end(), hWnd);
    switch (cmd) {
    case GW_HWNDFIRST: return s.front();
    case GW_HWNDLAST: return s.back();
    // Next means further down in z-order, previous further up; the ends of the list give null
    // rather than wrapping round.
    case GW_HWNDNEXT: return (it == s.end() || it + 1 == s.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == s.begin() || it == s.end()) ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND hWnd)
{
    if (!hWnd || hWnd == GetDesktopWindow()) {
        std::lock_guard g(Lock());
        return T().topLevel.empty() ? nullptr : T().topLevel.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

// Depth first, each window before its children. Handles in the copied list that have died
// meanwhile are skipped, and a callback returning zero ends the whole walk, not just its level.
static bool EnumTree(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam, bool deep)
{
    for (HWND h : list) {
        if (!Find(h))
            continue;
        if (!proc(h, lParam))
            return false;
        if (deep) {
            // Copied after the callback for h, so children it created are visited too.
            std::vector<HWND> kids;
            if (auto w = Find(h)) {
                std::lock_guard g(Lock());
                kids = w->children;
            }
            if (!EnumTree(kids, proc, lParam, true))
                return false;
        }
    }
    return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    auto p = Find(parent);
    if (!p || !proc)
        return FALSE;
    std::vector<HWND> kids;
    {
        std::lock_guard g(Lock());
        kids = p->children;
    }
    // The walk's result is dropped: a callback that stops early still makes the call return TRUE.
    EnumTree(kids, proc, lParam, true);
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> top;
    {
        std::lock_guard g(Lock());
        top = T().topLevel;
    }
    EnumTree(top, proc, lParam, false);
    return TRUE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    std::lock_guard g(Lock());
    // Goes from the topmost window down, so the first match is the one nearest the front. A null
    // argument matches anything.
    for (HWND h : T().topLevel) {
        auto w = Find(h);
        if (!w)
            continue;
        if (className && !NameMatches(*w->cls, className))
            continue;
        // Compares the stored text, case included, without sending WM_GETTEXT, so no procedure
        // runs while the lock is held.
        if (windowName && w->text != windowName)
            continue;
        return h;
    }
    return nullptr;
}

// ---- rectangles ----------------------------------------------------------------------

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom)
{
    if (!rc)
        return FALSE;
    *rc = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rc)
{
    return SetRect(rc, 0, 0, 0, 0);
}

BOOL CopyRect(RECT* dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rc)
{
    // Zero or negative width or height counts as empty, and so does a null pointer.
    return !rc || rc->left >= rc->right || rc->top >= rc->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rc, POINT pt)
{
    // Left and top edges belong to the rectangle, right and bottom do not: in (0, 0, 10, 10) the
    // point (9, 9) is inside and (10, 9) is not.
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL OffsetRect(RECT* rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
    return TRUE;
}

// Each side moves, so the width changes by twice dx: (10, 10, 20, 20) by 2 gives (8, 8, 22, 22).
// Negative values shrink and are not held at zero size.
BOOL InflateRect(RECT* rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Built in a local, so dst may be one of the sources, as VisibleRegion uses it. Rectangles
    // that only touch share no area and count as empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // An empty source is left out; its coordinates would otherwise stretch the result towards a
    // place that covers nothing.
    if (IsRectEmpty(a)) {
        if (IsRectEmpty(b)) {
            SetRectEmpty(dst);
            return FALSE;
        }
        *dst = *b;
        return TRUE;
    }
    if (IsRectEmpty(b)) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// The result must be one rectangle. From (0, 0, 10, 10), taking (0, 0, 4, 10) leaves (4, 0, 10,
// 10), but taking (3, 0, 7, 10) would leave two pieces, so nothing is cut off.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        // Only a full cover of one whole side shrinks the rectangle.
        if (i.top == r.top && i.bottom == r.bottom) {
            // A full cover also comes this way: left moves to the right edge and the test below
            // reports the result as empty.
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        }
    }
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
