// Window objects: creation through the creation hook, automatic control
// ids, the handle map, attaching and subclassing, destruction, and the
// modal loop.
#include "ui/framework/wnd.h"

#include "platform/kernel/winerror.h"
#include "ui/framework/wndmap.h"
#include "wnd_fixture.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

// Follows window objects through their whole life: joined to a handle by creation, Attach or
// SubclassWindow, reached through CGWndProc, parted from the handle at WM_NCDESTROY, and run in a
// modal loop. Small probe classes override handlers and write down what reaches them, and the
// tests compare these records with what they expect. Records kept in static members outlast a
// test, so they are reset before use. The modal tests steer themselves: a handler called by the
// running loop posts the message that ends it.
class WindowObject : public FrameworkWindowTest {};

// A plain Win32 class whose procedure records what reaches it.
struct PlainClass {
    // Static because a window procedure has no object to write to.
    static inline std::vector<UINT> messages;
    // Installed on the window by the class procedure itself at WM_NCDESTROY.
    static inline WNDPROC replaceAtNcDestroy = nullptr;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        messages.push_back(m);
        // Acts while the framework is passing WM_NCDESTROY down to this procedure, which imitates
        // other code taking over the window at the last moment.
        if (m == WM_NCDESTROY && replaceAtNcDestroy)
            SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(replaceAtNcDestroy));
        return DefWindowProcA(h, m, w, l);
    }
    static constexpr const char* kName = "WndTestPlain";
    PlainClass()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = kName;
        RegisterClassA(&wc);
        messages.clear();
    }
    // The next test registers the same name again, so it is released here. UnregisterClassA fails
    // while a window of the class exists, so tests destroy theirs first.
    ~PlainClass()
    {
        replaceAtNcDestroy = nullptr;
        UnregisterClassA(kName, nullptr);
    }
    // The parent decides the style, since a WS_CHILD window cannot be created without one.
    static HWND Create(HWND parent = nullptr)
    {
        return CreateWindowExA(0, kName, "plain", parent ? WS_CHILD : WS_POPUP, 0, 0, 20, 20, parent, nullptr, nullptr,
                               nullptr);
    }
};

// ---- creation ----------------------------------------------------------------

class CCreateProbe : public CGWnd {
public:
    bool attachedAtNcCreate = false;
    HWND innerPlain = nullptr;  // created by plain code while handling WM_CREATE
    CGWnd innerFramework;       // created by framework code while handling WM_CREATE
    bool refuse = false;
    int postNcDestroys = 0;

    BOOL OnNcCreate(CREATESTRUCTA* cs) override
    {
        // WM_NCCREATE arrives before the creating call has returned, so a handle found here can
        // only come from the creation hook.
        attachedAtNcCreate = m_hWnd != nullptr && FromHandle(m_hWnd) == this;
        return CGWnd::OnNcCreate(cs);
    }
    int OnCreate(CREATESTRUCTA* cs) override
    {
        // Both windows are made while the outer creation is still under way, the moment when a
        // hook left active could attach the wrong window to this object.
        innerPlain = PlainClass::Create(m_hWnd);
        innerFramework.Create(this, static_cast<DWORD>(-1), 0);
        return CGWnd::OnCreate(cs);
    }
    // FALSE calls the creation off before any window exists.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override { return refuse ? FALSE : CGWnd::PreCreateWindow(cs); }
    // Only counts and does not delete the object, which the tests keep on the stack and use again.
    void PostNcDestroy() override { ++postNcDestroys; }
};

TEST_F(WindowObject, CreationAttachesOnlyTheFirstWindow)
{
    PlainClass plain;
    CCreateProbe w;
    ASSERT_TRUE(CreateTop(w));
    EXPECT_TRUE(w.attachedAtNcCreate);
    EXPECT_EQ(CGWnd::FromHandle(w.m_hWnd), &w);
    char cls[32];
    GetClassNameA(w.m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "CGWINDOW");
    // The class was registered with CGWndProc, so nothing has to be replaced and there is no
    // previous procedure to remember.
    EXPECT_EQ(GetWindowLongA(w.m_hWnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&CGWndProc));
    EXPECT_EQ(w.m_prevWndProc, nullptr);  // the class procedure is the framework's own

    // A window made by plain code inside WM_CREATE is neither attached nor
    // subclassed.
    ASSERT_NE(w.innerPlain, nullptr);
    EXPECT_EQ(CGWnd::FromHandle(w.innerPlain), nullptr);
    EXPECT_EQ(GetWindowLongA(w.innerPlain, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&PlainClass::Proc));
    // A framework child made there belongs to its own object.
    ASSERT_NE(w.innerFramework.m_hWnd, nullptr);
    EXPECT_EQ(CGWnd::FromHandle(w.innerFramework.m_hWnd), &w.innerFramework);
    EXPECT_EQ(GetParent(w.innerFramework.m_hWnd), w.m_hWnd);
    // The hook is gone once creation ends.
    HWND later = PlainClass::Create();
    EXPECT_EQ(CGWnd::FromHandle(later), nullptr);
    DestroyWindow(later);
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.m_hWnd, nullptr);
    // Destroying the parent takes its child windows along, and the child's object must lose its
    // handle too.
    EXPECT_EQ(w.innerFramework.m_hWnd, nullptr);
    EXPECT_EQ(w.postNcDestroys, 1);

    // The object can have a window again.
    ASSERT_TRUE(CreateTop(w));
    // OnCreate runs again here and creates innerFramework a second time, which needs the cleared
    // handle checked above.
    EXPECT_EQ(CGWnd::FromHandle(w.m_hWnd), &w);
    w.DestroyWindow();
}

TEST_F(WindowObject, RuntimeClasses)
{
    const CGRuntimeClass* rc = CG_RUNTIME_CLASS(CGWnd);
    EXPECT_STREQ(rc->m_className, "CGWnd");
    EXPECT_EQ(rc->m_baseClass, CG_RUNTIME_CLASS(CCmdTarget));
    // CreateObject hands over a new object that the caller must delete.
    std::unique_ptr<CObject> made(rc->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(CG_RUNTIME_CLASS(CGWnd)));
    EXPECT_EQ(static_cast<CGWnd*>(made.get())->m_modalResult, -1);
    EXPECT_EQ(CG_RUNTIME_CLASS(CGWindow)->m_baseClass, CG_RUNTIME_CLASS(CGWnd));
    CGWindow window;
    EXPECT_TRUE(window.IsKindOf(CG_RUNTIME_CLASS(CGWnd)));
    EXPECT_FALSE(CGWnd().IsKindOf(CG_RUNTIME_CLASS(CGWindow)));
    // The first window object registered the private system-key message.
    EXPECT_EQ(GetInternalSysKeyMessage(), RegisterWindowMessageA("CG_INTERNAL_SYS_KEY_DOWN_0105"));
}

// The thread object's services, as the application library installs them.
struct LinkProbe {
    static inline std::vector<CGWnd*> gone;
    static inline int pumps = 0;
    static BOOL Pump()
    {
        ++pumps;
        // The message is read into the thread's current-message record. The modal test's link sets
        // only pumpMessage, so currentMessage has to be usable through GetWndThreadLink even then.
        MSG* m = GetWndThreadLink().currentMessage();
        // GetMessageA answers 0 for WM_QUIT, so FALSE tells the caller that a quit was taken from
        // the queue.
        if (!GetMessageA(m, nullptr, 0, 0))
            return FALSE;
        DispatchMessageA(m);
        return TRUE;
    }
    static void Gone(CGWnd* w) { gone.push_back(w); }
};

class CDropTarget : public CCmdTarget {
public:
    static inline int deleted = 0;
    ~CDropTarget() override { ++deleted; }
};

TEST_F(WindowObject, NcDestroyTellsTheThreadAndDropsTheDropTarget)
{
    CGWndThreadLink link{};
    link.windowGone = &LinkProbe::Gone;
    link.pumpMessage = &LinkProbe::Pump;
    SetWndThreadLink(&link);
    LinkProbe::gone.clear();
    LinkProbe::pumps = 0;
    CDropTarget::deleted = 0;

    CGWnd w;
    ASSERT_TRUE(CreateTop(w));
    // Ownership passes to the window object: the test never deletes the target, yet expects
    // exactly one deletion.
    w.m_dropTarget = new CDropTarget;
    w.DestroyWindow();
    EXPECT_EQ(LinkProbe::gone, std::vector<CGWnd*>{&w});
    EXPECT_EQ(CDropTarget::deleted, 1);
    // The object outlives its window, so a pointer left here would refer to a deleted target.
    EXPECT_EQ(w.m_dropTarget, nullptr);
    // Removed while the local link still exists, so that later tests do not call into this probe.
    SetWndThreadLink(nullptr);
    EXPECT_NE(GetWndThreadLink().pumpMessage, &LinkProbe::Pump);
}

TEST_F(WindowObject, CreatingAWindowOfAnotherClassSubclassesIt)
{
    PlainClass plain;
    CGWnd w;
    ASSERT_TRUE(w.CreateEx(0, "x", WS_POPUP, 0, 0, 30, 30, nullptr, 0, nullptr, PlainClass::kName));
    // Here the class has a foreign procedure, so creation puts CGWndProc in its place and keeps
    // the old one for messages nobody handles.
    EXPECT_EQ(GetWindowLongA(w.m_hWnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&CGWndProc));
    EXPECT_EQ(w.m_prevWndProc, &PlainClass::Proc);
    // Unhandled messages end in the class's own procedure.
    PlainClass::messages.clear();
    // No handler exists for this number, so it must travel through CGWndProc to the class
    // procedure. The record is cleared first because creation has already filled it.
    SendMessageA(w.m_hWnd, WM_USER + 77, 0, 0);
    EXPECT_EQ(PlainClass::messages, std::vector<UINT>{WM_USER + 77});
    w.DestroyWindow();
}

TEST_F(WindowObject, ChildrenGetAutomaticIdsAndTheirParentAsOwner)
{
    CGWnd parent, owner;
    ASSERT_TRUE(CreateTop(parent));
    ASSERT_TRUE(CreateTop(owner));
    EXPECT_EQ(parent.m_controlId, 0);  // top-level windows keep id 0

    CGWnd a, b, c, d;
    // Id 0 on a child asks for an automatic id, while c below keeps its explicit 55.
    ASSERT_TRUE(a.Create(&parent, static_cast<DWORD>(-1), 0));
    ASSERT_TRUE(b.Create(&parent, static_cast<DWORD>(-1), 0));
    // Creation makes the parent the owner only where none is set, so this call has to come before
    // Create.
    c.SetOwner(&owner);
    ASSERT_TRUE(c.Create(&parent, WS_CHILD | WS_DISABLED, 55));
    EXPECT_NE(a.m_controlId, 0);
    EXPECT_NE(b.m_controlId, 0);
    EXPECT_NE(a.m_controlId, b.m_controlId);
    // The id is held twice, in the object and in the window, and both must agree.
    EXPECT_EQ(GetDlgCtrlID(a.m_hWnd), a.m_controlId);
    EXPECT_EQ(GetDlgCtrlID(b.m_hWnd), b.m_controlId);
    EXPECT_EQ(c.m_controlId, 55);

    // Style -1 is a visible clipping child.
    const DWORD expected = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(a.m_hWnd, GWL_STYLE)) & expected, expected);

    EXPECT_EQ(a.GetParentWnd(), &parent);
    EXPECT_EQ(a.GetOwner(), &parent);
    EXPECT_EQ(c.GetOwner(), &owner);  // an owner set before creation stays
    EXPECT_TRUE(a.IsEnabledState());
    EXPECT_FALSE(c.IsEnabledState());
    EXPECT_EQ(GetParent(a.m_hWnd), parent.m_hWnd);

    // Ids only grow, even after windows go.
    a.DestroyWindow();
    ASSERT_TRUE(d.Create(&parent, static_cast<DWORD>(-1), 0));
    // The id freed by a is not handed out again: d gets one above b's, so an old id cannot come to
    // mean a new window.
    EXPECT_GT(d.m_controlId, b.m_controlId);
    parent.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(WindowObject, CreationFailureShowsTheErrorBox)
{
    MessageBoxRecorder boxes;
    CCreateProbe w;
    EXPECT_FALSE(w.CreateEx(0, "x", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr, "NoSuchClassAnywhere"));
    EXPECT_EQ(w.m_hWnd, nullptr);
    ASSERT_EQ(MessageBoxRecorder::boxes.size(), 1u);
    const auto& box = MessageBoxRecorder::boxes[0];
    // The number in the text is the Windows error code in decimal.
    EXPECT_EQ(box.text, "Ошибка создания окна № 1407");  // ERROR_CANNOT_FIND_WND_CLASS
    EXPECT_EQ(box.caption, "Ошибка создания окна");
    EXPECT_EQ(box.owner, nullptr);
    // The mask keeps only the icon bits of the type, leaving the buttons unchecked.
    EXPECT_EQ(box.type & 0xF0u, MB_ICONWARNING);

    // A refusal of PreCreateWindow is quiet and ends in PostNcDestroy.
    w.refuse = true;
    EXPECT_FALSE(CreateTop(w));
    // Two creations have failed by now and the count is 1, so the unknown class did not lead to
    // PostNcDestroy; only the refusal did.
    EXPECT_EQ(w.postNcDestroys, 1);
    EXPECT_EQ(MessageBoxRecorder::boxes.size(), 1u);

    // The object can be created again afterwards.
    w.refuse = false;
    EXPECT_TRUE(CreateTop(w));
    w.DestroyWindow();
}

// ---- the handle map, attaching and subclassing ------------------------------

TEST_F(WindowObject, AttachRefusals)
{
    PlainClass plain;
    HWND h1 = PlainClass::Create();
    HWND h2 = PlainClass::Create();
    CGWnd first, second;
    EXPECT_FALSE(first.Attach(nullptr));
    EXPECT_TRUE(first.Attach(h1));
    // The map pairs one handle with one object, so both a second handle and a second object are
    // turned away, and the existing pair stays.
    EXPECT_FALSE(first.Attach(h2));   // the object already has a window
    EXPECT_FALSE(second.Attach(h1));  // the handle already has an object
    EXPECT_EQ(CGWnd::FromHandle(h1), &first);
    EXPECT_EQ(second.m_hWnd, nullptr);
    EXPECT_EQ(CGWnd::FromHandle(h2), nullptr);  // plain windows have no object
    // Attaching does not subclass.
    EXPECT_EQ(GetWindowLongA(h1, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&PlainClass::Proc));

    // Set only to show that Detach clears the owner along with the handle.
    first.SetOwner(&second);
    EXPECT_EQ(first.Detach(), h1);
    EXPECT_EQ(first.m_hWnd, nullptr);
    EXPECT_EQ(first.GetOwner(), nullptr);
    EXPECT_EQ(CGWnd::FromHandle(h1), nullptr);
    EXPECT_TRUE(IsWindow(h1));  // detaching leaves the window alone

    CGWnd byConstructor(h2);
    EXPECT_EQ(CGWnd::FromHandle(h2), &byConstructor);
    // These windows were attached without subclassing, so the framework's procedure would not see
    // them go. The objects are detached before the handles are destroyed.
    EXPECT_EQ(byConstructor.Detach(), h2);
    DestroyWindow(h1);
    DestroyWindow(h2);
}

// Reads the window procedure while its window is going.
class CProcWatcher : public CGWnd {
public:
    // Kept separately because m_hWnd is already null when PostNcDestroy runs.
    HWND watched = nullptr;
    LONG_PTR procAtPostNcDestroy = 0;
    bool detachedAtPostNcDestroy = false;
    void PostNcDestroy() override
    {
        // The window is still inside its WM_NCDESTROY, so its procedure can still be read here.
        procAtPostNcDestroy = GetWindowLongA(watched, GWL_WNDPROC);
        detachedAtPostNcDestroy = m_hWnd == nullptr && FromHandle(watched) == nullptr;
    }
};

// Differs from the class procedure only by its address, which is all the test compares.
LRESULT CALLBACK OtherProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProcA(h, m, w, l);
}

TEST_F(WindowObject, SubclassedWindowGetsItsProcedureBackAtNcDestroy)
{
    PlainClass plain;
    // The first round leaves the procedure alone and expects the class's own back. In the second,
    // the class procedure installs OtherProc during WM_NCDESTROY.
    for (bool replacedAgain : {false, true}) {
        SCOPED_TRACE(replacedAgain ? "changed while the message was passed on" : "nobody changed it");
        HWND h = PlainClass::Create();
        CProcWatcher w;
        w.watched = h;
        ASSERT_TRUE(w.SubclassWindow(h));
        EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&CGWndProc));
        EXPECT_EQ(w.m_prevWndProc, &PlainClass::Proc);
        PlainClass::replaceAtNcDestroy = replacedAgain ? &OtherProc : nullptr;
        PlainClass::messages.clear();
        DestroyWindow(h);
        // The class procedure still saw the destruction messages.
        EXPECT_NE(std::find(PlainClass::messages.begin(), PlainClass::messages.end(), WM_NCDESTROY),
                  PlainClass::messages.end());
        EXPECT_TRUE(w.detachedAtPostNcDestroy);
        EXPECT_EQ(w.m_hWnd, nullptr);
        EXPECT_EQ(w.m_prevWndProc, nullptr);
        // The framework may put the old procedure back only if its own is still installed;
        // otherwise it would throw out OtherProc, which came later.
        LONG_PTR expected =
            replacedAgain ? reinterpret_cast<LONG_PTR>(&OtherProc) : reinterpret_cast<LONG_PTR>(&PlainClass::Proc);
        EXPECT_EQ(w.procAtPostNcDestroy, expected);
    }
}

TEST_F(WindowObject, SubclassingTwiceKeepsTheFirstReplacedProcedure)
{
    PlainClass plain;
    HWND h = PlainClass::Create();
    CGWnd w;
    ASSERT_TRUE(w.SubclassWindow(h));
    EXPECT_FALSE(w.SubclassWindow(h));  // attached already
    // Detach parts the object from the handle but leaves CGWndProc on the window, which sets up
    // the case below.
    w.Detach();
    // Subclassing again: the framework procedure is not remembered as the
    // previous one.
    ASSERT_TRUE(w.SubclassWindow(h));
    // Had CGWndProc been stored as the previous procedure, an unhandled message would be passed
    // from it to itself without end.
    EXPECT_EQ(w.m_prevWndProc, &PlainClass::Proc);
    DestroyWindow(h);
    EXPECT_EQ(w.m_hWnd, nullptr);
}

class CNotifyRecorder : public CGWnd {
public:
    std::vector<std::pair<HWND, int>> codes;
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        // The header belongs to the sender and is read only during the call, so its fields are
        // copied out.
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        codes.emplace_back(hdr->hwndFrom, static_cast<int>(hdr->code));
        *result = 0;
        // TRUE marks the notification as handled, with the answer in result.
        return TRUE;
    }
};

TEST_F(WindowObject, DestructorNotifiesTheOwnerAndDestroysTheWindow)
{
    CNotifyRecorder owner;
    ASSERT_TRUE(CreateTop(owner));
    auto child = std::make_unique<CGWnd>();
    ASSERT_TRUE(child->Create(&owner, static_cast<DWORD>(-1), 0));
    // Saved before the object goes, as the checks below need the handle afterwards.
    HWND h = child->m_hWnd;
    child.reset();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CGWnd::FromHandle(h), nullptr);
    ASSERT_EQ(owner.codes.size(), 1u);
    // The sender is still the real handle, so the destructor notifies the owner before it lets go
    // of the window.
    EXPECT_EQ(owner.codes[0].first, h);
    EXPECT_EQ(owner.codes[0].second, -32);

    // An object whose window is already gone notifies nobody.
    auto gone = std::make_unique<CGWnd>();
    ASSERT_TRUE(gone->Create(&owner, static_cast<DWORD>(-1), 0));
    gone->DestroyWindow();
    gone.reset();
    EXPECT_EQ(owner.codes.size(), 1u);
    owner.DestroyWindow();
}

// A handler that deletes its own object and window in the middle of a
// message.
class CSelfDeleting : public CGWnd {
    CG_DECLARE_MESSAGE_MAP()

public:
    // Static so that the count can be read after the object is gone.
    static inline int destroyed = 0;
    ~CSelfDeleting() override { ++destroyed; }
    LRESULT OnSuicide(WPARAM, LPARAM)
    {
        // The destructor also destroys the window, in the middle of its own message. From here on
        // no member may be touched, so the result is a constant.
        delete this;
        return 5;
    }
};

CG_BEGIN_MESSAGE_MAP(CSelfDeleting, CGWnd)
CG_ON_MESSAGE(WM_USER + 20, OnSuicide)
CG_END_MESSAGE_MAP()

TEST_F(WindowObject, HandlerDestroyingItsOwnObjectIsSafe)
{
    CSelfDeleting::destroyed = 0;
    auto* w = new CSelfDeleting;
    ASSERT_TRUE(CreateTop(*w));
    HWND h = w->m_hWnd;
    // The 5 has to come back through the dispatching code after the object has died, so that code
    // must not use the object once the handler returns.
    EXPECT_EQ(SendMessageA(h, WM_USER + 20, 0, 0), 5);
    EXPECT_EQ(CSelfDeleting::destroyed, 1);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(CGWnd::FromHandle(h), nullptr);
    // Nothing reaches the dead object any more.
    EXPECT_EQ(SendMessageA(h, WM_USER + 20, 0, 0), 0);
}

TEST_F(WindowObject, OperationsWithoutAWindowDoNothing)
{
    CGWnd w;
    EXPECT_FALSE(w.DestroyWindow());
    EXPECT_FALSE(w.EnableWindow(FALSE));
    EXPECT_FALSE(w.IsEnabledState());
    // Without a window the enabled state lives in the object alone: it starts as FALSE and is read
    // back as set.
    w.SetEnabledState(TRUE);
    EXPECT_TRUE(w.IsEnabledState());
    EXPECT_EQ(w.RunModalLoop(0), -1);
    EXPECT_FALSE(w.ContinueModal());
    EXPECT_EQ(CGWnd::SafeHwnd(nullptr), nullptr);
    RECT rc{1, 2, 3, 4};
    w.CalcWindowRect(&rc);
    EXPECT_EQ(rc.right, 3);
}

TEST(WndMap, KeepsBothOrdersAndReplacesOldPairs)
{
    CGWndMap map;
    // Objects are only addresses here.
    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<std::pair<HWND, CGWnd*>> pairs;
    for (int i = 0; i < 250; ++i) {
        storage.emplace_back(new char[8]);
        // Handles step by 3 from 0x5000, so 0x5001 falls between two entries, and the last one,
        // 0x5000 + 747, stays well below the 0x9999 used later.
        pairs.emplace_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5000 + i * 3)),
                           reinterpret_cast<CGWnd*>(storage.back().get()));
    }
    // The set seed makes the order repeatable, and shuffling keeps the map from relying on handles
    // or objects that arrive sorted.
    std::mt19937 random(7);
    std::shuffle(pairs.begin(), pairs.end(), random);
    for (auto& p : pairs)
        map.Insert(p.first, p.second);
    EXPECT_EQ(map.Count(), 250);
    for (auto& p : pairs) {
        EXPECT_EQ(map.Lookup(p.first), p.second);
        // Each pair must be found from either side, so both orders have to be kept in step by
        // every insertion and removal.
        EXPECT_EQ(map.LookupObject(p.second), p.first);
    }
    EXPECT_EQ(map.Lookup(reinterpret_cast<HWND>(0x5001)), nullptr);

    auto [h0, w0] = pairs[0];
    auto [h1, w1] = pairs[1];
    // Both known: nothing changes.
    map.Insert(h0, w1);
    EXPECT_EQ(map.Lookup(h0), w0);
    EXPECT_EQ(map.Lookup(h1), w1);
    // A known object with a new handle: its old pair goes.
    HWND fresh = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x9999));
    map.Insert(fresh, w0);
    EXPECT_EQ(map.Lookup(fresh), w0);
    EXPECT_EQ(map.Lookup(h0), nullptr);
    // One pair went and one came, so the count stays at 250.
    EXPECT_EQ(map.Count(), 250);
    // Removal by either side closes both.
    map.RemoveHandle(fresh);
    EXPECT_EQ(map.LookupObject(w0), nullptr);
    map.RemoveObject(w1);
    EXPECT_EQ(map.Lookup(h1), nullptr);
    EXPECT_EQ(map.Count(), 248);
    // Entries 0 and 1 are gone, which makes 248; the rest must have survived the removals
    // unchanged.
    for (size_t i = 2; i < pairs.size(); ++i)
        EXPECT_EQ(map.Lookup(pairs[i].first), pairs[i].second);
}

// ---- the modal loop ---------------------------------------------------------

constexpr UINT kEndMsg = WM_USER + 10;

class CModalParent : public CGWnd {
public:
    int enterIdles = 0;
    HWND postEndTo = nullptr;
    void OnEnterIdle(WPARAM, LPARAM lParam) override
    {
        ++enterIdles;
        // WM_ENTERIDLE carries the handle of the modal window in lParam.
        lastIdleWindow = reinterpret_cast<HWND>(lParam);
        // Gives a loop that sends no idle ticks a way to end.
        if (postEndTo)
            PostMessageA(postEndTo, kEndMsg, 0, 0);
    }
    HWND lastIdleWindow = nullptr;
};

class CModalWnd : public CGWnd {
    CG_DECLARE_MESSAGE_MAP()

public:
    // Holds the idle count passed with each tick, so its values can start again at 0 while its
    // length keeps growing.
    std::vector<LPARAM> ticks;
    int endAtTick = 1;        // posts the end message at this tick
    int activityAtTick = -1;  // posts a plain message at this tick
    int endResult = 42;
    bool visibleAtFirstTick = false;
    // Starts at a value no loop in these tests returns, so a nested call that never ran would be
    // noticed.
    int nestedResult = -100;
    bool nestAtFirstTick = false;
    bool quitAtFirstTick = false;

    LRESULT OnIdleTick(WPARAM, LPARAM lParam)
    {
        if (ticks.empty()) {
            visibleAtFirstTick = IsWindowVisible(m_hWnd) != FALSE;
            // The tick is recorded only further down. A nested loop that really ran would come
            // back here with ticks still empty and nest again, so this depends on the inner call
            // returning at once.
            if (nestAtFirstTick)
                nestedResult = RunModalLoop(0);
            if (quitAtFirstTick)
                PostQuitMessage(3);
        }
        ticks.push_back(lParam);
        // The tick was just added, so size - 1 is its index. With activityAtTick or endAtTick at
        // -1 the comparison never matches and nothing is posted.
        if (static_cast<int>(ticks.size()) - 1 == activityAtTick)
            PostMessageA(m_hWnd, WM_USER + 30, 0, 0);
        if (static_cast<int>(ticks.size()) - 1 == endAtTick)
            PostMessageA(m_hWnd, kEndMsg, 0, 0);
        return 1;
    }
    LRESULT OnEnd(WPARAM, LPARAM)
    {
        // Reached through a posted message, so the loop is ended from within its own message
        // handling and not from the tick.
        EndModalLoop(endResult);
        return 0;
    }
};

CG_BEGIN_MESSAGE_MAP(CModalWnd, CGWnd)
CG_ON_MESSAGE(CGM_IDLETICK, OnIdleTick)
CG_ON_MESSAGE(kEndMsg, OnEnd)
CG_END_MESSAGE_MAP()

class ModalLoop : public FrameworkWindowTest {
protected:
    // The base part comes first because the framework must be initialised before the parent can be
    // created.
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(CreateTop(parent, WS_POPUP | WS_VISIBLE));
    }
    void TearDown() override
    {
        // Goes before the base part, which then drains whatever the destruction leaves in the
        // queue.
        parent.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    CModalParent parent;
};

TEST_F(ModalLoop, FlagsChooseTheIdleMessages)
{
    struct Case {
        DWORD flags;
        bool parentEnds;  // the parent posts the end at WM_ENTERIDLE
        bool prePost;     // the end message waits before the loop starts
        std::vector<LPARAM> ticks;
        int enterIdles;
    };
    // Each row needs its own way out. With ticks, the window posts the end at tick 1; without
    // them, the parent posts it at WM_ENTERIDLE; with neither, the end message must already be
    // waiting, or the loop would have nothing to wake it.
    const Case cases[] = {
        {0, false, false, {0, 1}, 1},  // WM_ENTERIDLE only while the idle count is 0
        {CGMLF_NOIDLEMSG, false, false, {0, 1}, 0},
        {CGMLF_NOIDLETICK, true, false, {}, 1},
        {CGMLF_NOIDLEMSG | CGMLF_NOIDLETICK, false, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        CModalWnd w;
        ASSERT_TRUE(w.Create(&parent, WS_CHILD | WS_VISIBLE, 0));
        parent.enterIdles = 0;
        parent.postEndTo = c.parentEnds ? w.m_hWnd : nullptr;
        if (c.prePost)
            PostMessageA(w.m_hWnd, kEndMsg, 0, 0);
        EXPECT_EQ(w.RunModalLoop(c.flags), 42);
        EXPECT_EQ(w.ticks, c.ticks);
        EXPECT_EQ(parent.enterIdles, c.enterIdles);
        // The parent serves all rows and keeps the last window it heard of, so the handle is
        // compared only where WM_ENTERIDLE was expected.
        if (c.enterIdles) {
            EXPECT_EQ(parent.lastIdleWindow, w.m_hWnd);
        }
        // Both state bits must be clear after the loop, or the object would look as if it were
        // still running one.
        EXPECT_EQ(w.m_stateFlags & (CGWF_MODALLOOP | CGWF_CONTINUEMODAL), 0u);
        w.DestroyWindow();
    }
}

TEST_F(ModalLoop, ActivityRestartsTheIdleCount)
{
    CModalWnd w;
    ASSERT_TRUE(w.Create(&parent, WS_CHILD | WS_VISIBLE, 0));
    parent.enterIdles = 0;
    // Tick 1 posts a message (activity): the count starts again at 0 and
    // the parent hears WM_ENTERIDLE again.
    w.activityAtTick = 1;
    // Counts recorded ticks and not the idle count: index 3 is the second tick after the restart,
    // the one carrying 1. WM_ENTERIDLE comes with each count of 0, hence twice.
    w.endAtTick = 3;
    EXPECT_EQ(w.RunModalLoop(0), 42);
    EXPECT_EQ(w.ticks, (std::vector<LPARAM>{0, 1, 0, 1}));
    EXPECT_EQ(parent.enterIdles, 2);
    w.DestroyWindow();
}

TEST_F(ModalLoop, ShowsAHiddenWindowAtTheFirstIdleMoment)
{
    CModalWnd w;
    ASSERT_TRUE(w.CreateEx(0, "modal", WS_POPUP, 0, 0, 50, 50, &parent, 0));
    ASSERT_FALSE(IsWindowVisible(w.m_hWnd));
    EXPECT_EQ(w.RunModalLoop(CGMLF_SHOWONIDLE), 42);
    // Read inside the first tick, so the window has to be shown before that tick is sent and not
    // merely by the end of the loop.
    EXPECT_TRUE(w.visibleAtFirstTick);
    EXPECT_TRUE(IsWindowVisible(w.m_hWnd));

    // Without the flag the window stays hidden.
    CModalWnd hidden;
    ASSERT_TRUE(hidden.CreateEx(0, "modal", WS_POPUP, 0, 0, 50, 50, &parent, 0));
    EXPECT_EQ(hidden.RunModalLoop(0), 42);
    EXPECT_FALSE(hidden.visibleAtFirstTick);
    w.DestroyWindow();
    hidden.DestroyWindow();
}

TEST_F(ModalLoop, NestedLoopAndEarlyEnd)
{
    CModalWnd w;
    ASSERT_TRUE(w.Create(&parent, WS_CHILD | WS_VISIBLE, 0));
    // Ended before it runs: the result is stored, the loop still runs
    // until it is ended while running.
    w.EndModalLoop(7);
    EXPECT_EQ(w.m_modalResult, 7);
    EXPECT_FALSE(w.ContinueModal());
    w.nestAtFirstTick = true;
    w.endResult = 9;
    // The 7 stored beforehand is replaced when OnEnd stores 9 during the run.
    EXPECT_EQ(w.RunModalLoop(0), 9);
    // The second loop on the same object answered the current result at once.
    EXPECT_EQ(w.nestedResult, 7);
    // Ticks 0 and 1 of the outer loop; the nested call added none and did not stop it.
    EXPECT_EQ(w.ticks.size(), 2u);
    w.DestroyWindow();
}

TEST_F(ModalLoop, PumpsThroughTheThreadService)
{
    CGWndThreadLink link{};
    link.pumpMessage = &LinkProbe::Pump;
    SetWndThreadLink(&link);
    LinkProbe::pumps = 0;
    CModalWnd w;
    ASSERT_TRUE(w.Create(&parent, WS_CHILD | WS_VISIBLE, 0));
    EXPECT_EQ(w.RunModalLoop(CGMLF_NOIDLEMSG), 42);
    // Only a lower bound, because the number of other messages in the queue is not settled by the
    // test.
    EXPECT_GE(LinkProbe::pumps, 1);
    SetWndThreadLink(nullptr);
    w.DestroyWindow();
}

TEST_F(ModalLoop, QuitEndsTheLoopAndIsPostedAgain)
{
    CModalWnd w;
    ASSERT_TRUE(w.Create(&parent, WS_CHILD | WS_VISIBLE, 0));
    w.quitAtFirstTick = true;
    // No end message is ever posted, so WM_QUIT is the only way out of this loop.
    w.endAtTick = -1;
    // The answer is -1, not the exit code 3 given to PostQuitMessage.
    EXPECT_EQ(w.RunModalLoop(0), -1);
    EXPECT_EQ(w.m_stateFlags & (CGWF_MODALLOOP | CGWF_CONTINUEMODAL), 0u);
    MSG m{};
    // The loop used up WM_QUIT to end itself and must post it again, so that a loop further out
    // can end as well. PM_REMOVE takes it off the queue here.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    w.DestroyWindow();
}

// A modal window that takes its keys before they are dispatched.
class CKeyTakingModal : public CModalWnd {
public:
    int taken = 0;
    int dispatched = 0;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Everything but key presses goes on to dispatch, including the message that ends the
        // loop; TRUE below withholds the key from it.
        if (msg->message != WM_KEYDOWN)
            return FALSE;
        ++taken;
        return TRUE;
    }
    // Counts keys that arrive by dispatch, which must be none once PreTranslateMessage has taken
    // them.
    LRESULT OnKeyDown(WPARAM, LPARAM) override
    {
        ++dispatched;
        return 0;
    }
};

TEST_F(ModalLoop, WithoutAnApplicationTheWindowsSeeTheirKeysFirst)
{
    SetWndThreadLink(nullptr);
    CKeyTakingModal w;
    ASSERT_TRUE(w.Create(&parent, WS_CHILD | WS_VISIBLE, 0));
    // Waits in the queue before the loop starts, so the loop's own pump has to offer it to the
    // window.
    PostMessageA(w.m_hWnd, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(w.RunModalLoop(0), 42);
    EXPECT_EQ(w.taken, 1);
    EXPECT_EQ(w.dispatched, 0);
    w.DestroyWindow();
}

// ---- input pre-translation ---------------------------------------------------

class CKeyDialog : public CGWnd {
    CG_DECLARE_MESSAGE_MAP()

public:
    std::vector<UINT> commands;
    void OnOk() { commands.push_back(IDOK); }
    void OnCancel() { commands.push_back(IDCANCEL); }
};

CG_BEGIN_MESSAGE_MAP(CKeyDialog, CGWnd)
CG_ON_COMMAND(IDOK, OnOk)
CG_ON_COMMAND(IDCANCEL, OnCancel)
CG_END_MESSAGE_MAP()

TEST_F(WindowObject, PreTranslateInputRunsTheDialogKeysOnInputOnly)
{
    CKeyDialog dlg;
    ASSERT_TRUE(CreateTop(dlg, WS_POPUP | WS_VISIBLE));
    CGWnd first, second;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    ASSERT_TRUE(first.CreateEx(0, "a", style, 0, 0, 10, 10, &dlg, 1, nullptr, nullptr));
    ASSERT_TRUE(second.CreateEx(0, "b", style, 0, 20, 10, 10, &dlg, 2, nullptr, nullptr));
    // The rows below build on this focus.
    first.SetFocus();

    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        BOOL taken;
        HWND focusAfter;
        std::vector<UINT> commands;
    };
    // Order matters, as each row starts from the focus the last one left: Tab goes from first to
    // second, the next Tab wraps back, and the others expect it to stay there. TRUE also covers
    // input that was merely dispatched, so the caller must not dispatch it again.
    const Case cases[] = {
        {"Tab moves on", WM_KEYDOWN, VK_TAB, TRUE, second.m_hWnd, {}},
        {"and wraps", WM_KEYDOWN, VK_TAB, TRUE, first.m_hWnd, {}},
        {"Esc cancels", WM_KEYDOWN, VK_ESCAPE, TRUE, first.m_hWnd, {IDCANCEL}},
        {"Enter is IDOK", WM_KEYDOWN, VK_RETURN, TRUE, first.m_hWnd, {IDOK}},
        {"a character is dispatched", WM_CHAR, 'a', TRUE, first.m_hWnd, {}},
        {"a mouse click is dispatched", WM_LBUTTONDOWN, MK_LBUTTON, TRUE, first.m_hWnd, {}},
        {"past the keyboard range", 0x010Au, 0, FALSE, first.m_hWnd, {}},
        {"past the mouse range", 0x020Fu, 0, FALSE, first.m_hWnd, {}},
        {"not input", WM_TIMER, 1, FALSE, first.m_hWnd, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.commands.clear();
        // Aimed at whichever window has the focus now, as a real key would be.
        MSG m{GetFocus(), c.message, c.wParam, 0, 0, {0, 0}};
        EXPECT_EQ(dlg.PreTranslateInput(&m), c.taken);
        EXPECT_EQ(GetFocus(), c.focusAfter);
        EXPECT_EQ(dlg.commands, c.commands);
    }
    // A window without a handle takes nothing.
    CGWnd none;
    // The key is aimed at a real child of the dialog, so the refusal comes from the missing handle
    // of the object asked, and the focus must not move.
    MSG key{first.m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_FALSE(none.PreTranslateInput(&key));
    EXPECT_EQ(GetFocus(), first.m_hWnd);
    first.DestroyWindow();
    second.DestroyWindow();
    dlg.DestroyWindow();
}

}  // namespace
