// Command targets: the base of every object that receives commands or
// window messages. A class lists the commands and messages its member
// functions handle in a static message map; lookups walk the map of the
// object's class and then the maps of its base classes, so a derived
// class's entry wins over its base's.
#pragma once

#include "core/base/object.h"
#include "platform/kernel/stream.h"
#include "platform/window/winuser.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

class CCmdTarget;
class CGCmdUI;
class CGWnd;

// What a found handler is called with; each handler form takes its part.
struct CGHandlerArgs {
    UINT id;
    void* extra;
    WPARAM wParam;
    LPARAM lParam;
};

// A handler of a map entry: calls one member function of the target.
using CGMapHandler = LRESULT (*)(CCmdTarget* target, const CGHandlerArgs& args);

// How a handler is called (the entry's signature).
enum : int32_t {
    CGSig_Command = 0,      // command: no arguments; window message: (WPARAM, LPARAM) -> LRESULT
    CGSig_CommandUI = -1,   // command-state update: (CGCmdUI*)
    CGSig_CommandEx = -5,   // command: (UINT id) -> bool, the answer of the dispatch
    CGSig_CommandId = -7,   // command: (UINT id)
    CGSig_MessageVoid = 1,  // window message: no arguments, answers 1
};

struct CGMessageMapEntry {
    UINT message;  // WM_COMMAND for commands; 0 ends the array
    UINT firstId;
    UINT lastId;
    int32_t code;  // 0 command, -1 command-state update, else a notification code
    CGMapHandler handler;
    int32_t signature;
};

struct CGMessageMap {
    const CGMessageMap* (*baseMap)();  // null for the root
    const CGMessageMapEntry* entries;
};

// What DispatchCmdMsg fills instead of calling, when asked.
struct CGHandlerInfo {
    CCmdTarget* target;
    CGMapHandler handler;
};

struct CGInterfaceMapEntry {
    const IID* iid;  // null ends the array
    size_t offset;   // of the interface's table pointer inside the object
};

struct CGInterfaceMap {
    const CGInterfaceMap* base;
    const CGInterfaceMapEntry* entries;
};

// The first entry with this message and code whose id range holds `id`
// (unsigned compare); null when none before the end of the array.
const CGMessageMapEntry* FindMessageEntry(const CGMessageMapEntry* entries, UINT message, int32_t code, UINT id);

// ---- handler thunks ------------------------------------------------------
template <class T>
struct CGMemberOf;
template <class C, class R, class... A>
struct CGMemberOf<R (C::*)(A...)> {
    using Class = C;
};
template <class C, class R, class... A>
struct CGMemberOf<R (C::*)(A...) const> {
    using Class = C;
};

// Calls the member function `Fn` with the arguments its form takes.
template <auto Fn>
LRESULT CGMapCall(CCmdTarget* target, const CGHandlerArgs& args)
{
    using Class = typename CGMemberOf<decltype(Fn)>::Class;
    Class* object = static_cast<Class*>(target);
    using F = decltype(Fn);
    if constexpr (std::is_invocable_v<F, Class*>) {
        (object->*Fn)();
        return 1;
    } else if constexpr (std::is_invocable_v<F, Class*, CGCmdUI*>) {
        (object->*Fn)(static_cast<CGCmdUI*>(args.extra));
        return 1;
    } else if constexpr (std::is_invocable_v<F, Class*, WPARAM, LPARAM>) {
        return static_cast<LRESULT>((object->*Fn)(args.wParam, args.lParam));
    } else {
        static_assert(std::is_invocable_v<F, Class*, UINT>, "unsupported handler form");
        if constexpr (std::is_void_v<std::invoke_result_t<F, Class*, UINT>>) {
            (object->*Fn)(args.id);
            return 1;
        } else {
            return (object->*Fn)(args.id) ? 1 : 0;
        }
    }
}

// In the class body of a class with a map of its own.
#define CG_DECLARE_MESSAGE_MAP()                                                                                       \
public:                                                                                                                \
    static const CGMessageMap* GetThisMessageMap();                                                                    \
    const CGMessageMap* GetMessageMap() const override;

// The map, in the class's source file:
//   CG_BEGIN_MESSAGE_MAP(CMyWnd, CGWnd)
//       CG_ON_COMMAND(100, OnFileOpen)
//   CG_END_MESSAGE_MAP()
#define CG_BEGIN_MESSAGE_MAP(cls, base)                                                                                \
    const CGMessageMap* cls::GetMessageMap() const                                                                     \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const CGMessageMap* cls::GetThisMessageMap()                                                                       \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = cls;                                                                        \
        const CGMessageMap* (*baseMap)() = &base::GetThisMessageMap;                                                   \
        static const CGMessageMapEntry entries[] = {
#define CG_END_MESSAGE_MAP()                                                                                           \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr, 0                                                                                         \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const CGMessageMap map = {baseMap, entries};                                                                \
    return &map;                                                                                                       \
    }

#define CG_ON_COMMAND(id, fn) {WM_COMMAND, (id), (id), 0, &CGMapCall<&ThisClass::fn>, CGSig_Command},
#define CG_ON_COMMAND_RANGE(first, last, fn)                                                                           \
    {WM_COMMAND, (first), (last), 0, &CGMapCall<&ThisClass::fn>, CGSig_CommandId},
#define CG_ON_COMMAND_EX(id, fn) {WM_COMMAND, (id), (id), 0, &CGMapCall<&ThisClass::fn>, CGSig_CommandEx},
#define CG_ON_COMMAND_EX_RANGE(first, last, fn)                                                                        \
    {WM_COMMAND, (first), (last), 0, &CGMapCall<&ThisClass::fn>, CGSig_CommandEx},
#define CG_ON_UPDATE_COMMAND_UI(id, fn) {WM_COMMAND, (id), (id), -1, &CGMapCall<&ThisClass::fn>, CGSig_CommandUI},
#define CG_ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                                 \
    {WM_COMMAND, (first), (last), -1, &CGMapCall<&ThisClass::fn>, CGSig_CommandUI},
#define CG_ON_CONTROL(code, id, fn) {WM_COMMAND, (id), (id), (code), &CGMapCall<&ThisClass::fn>, CGSig_Command},
// A window message: fn(WPARAM, LPARAM) -> LRESULT.
#define CG_ON_MESSAGE(message, fn) {(message), 0, 0, 0, &CGMapCall<&ThisClass::fn>, CGSig_Command},
// A window message whose handler takes nothing; the answer is 1.
#define CG_ON_MESSAGE_VOID(message, fn) {(message), 0, 0, 0, &CGMapCall<&ThisClass::fn>, CGSig_MessageVoid},

// ---- command target ------------------------------------------------------
class CCmdTarget : public CObject {
    CG_DECLARE_DYNAMIC(CCmdTarget)

public:
    CCmdTarget();
    ~CCmdTarget() override;

    // Walks the maps from the object's class up: the first entry for
    // WM_COMMAND, `code` and `id` is dispatched; false when none.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo);
    // Deletes the object (the last reference went).
    virtual void OnFinalRelease();
    virtual const CGInterfaceMap* GetInterfaceMap() const;
    virtual const CGMessageMap* GetMessageMap() const;

    static const CGMessageMap* GetThisMessageMap();
    static const CGInterfaceMap* GetThisInterfaceMap();

    // Calls a found handler by its signature; with a handler-info record
    // only fills it and answers true.
    static BOOL DispatchCmdMsg(CCmdTarget* target, CGMapHandler handler, int32_t signature, UINT id, void* extra,
                               CGHandlerInfo* handlerInfo);

    // Reference counting and interfaces.
    LONG IncrementRef();
    LONG ExternalAddRef();
    // 0 and nothing else when the count is already 0; the final release at 0.
    LONG DecrementRef();
    LONG ReleaseRef();
    // The address inside the object of the interface's table pointer, or
    // null. IUnknown answers the first entry whose pointer is set.
    void* FindInterface(const IID& iid);
    HRESULT GetInterface(const IID& iid, void** out);
    HRESULT QueryInterfaceRef(const IID& iid, void** out);

    // The message being handled by this object (window, message, wParam,
    // lParam, time, cursor point); all zero at construction.
    MSG m_currentMsg{};
    std::atomic<LONG> m_refCount{1};
    IUnknown* m_outerUnknown = nullptr;
    int32_t m_targetValue = 0;

protected:
    // Extra interfaces that no map lists; none here.
    virtual void* QueryExtraInterface(const IID& iid);
};

// The state of one command (a menu item or a control) while it is being
// updated: enable, check or retitle it.
class CGCmdUI {
public:
    CGCmdUI() = default;
    virtual ~CGCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int state = 1);
    virtual void SetRadioCheck(BOOL on = TRUE);
    virtual void SetText(const char* text);

    // Runs the target's update handler for the command; with
    // `disableIfNoHandler`, a command that nothing updates and nothing
    // handles is disabled. True when there was nothing to update.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_id = 0;
    HMENU m_menu = nullptr;
    UINT m_index = 0;
    HMENU m_subMenu = nullptr;     // when set, menu calls change nothing
    CGWnd* m_other = nullptr;      // the control, for a control
    BOOL m_enableChanged = FALSE;  // set by Enable
    UINT m_indexMax = 0;
    BOOL m_continueRouting = FALSE;
};

// Only records whether the command ends enabled.
class CTestCmdUI : public CGCmdUI {
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int) override {}
    void SetRadioCheck(BOOL) override {}
    void SetText(const char*) override {}

    BOOL m_enabled = TRUE;
};
