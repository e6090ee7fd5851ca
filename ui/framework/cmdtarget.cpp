/*
 * Routes commands to member functions, counts references, finds interfaces and updates the state
 * of menu items and controls. OnCmdMsg walks the message maps from the object's class to the root,
 * FindMessageEntry picks an entry, and DispatchCmdMsg calls its handler or only reports it.
 * CGCmdUI::DoUpdate uses the same path twice: code -1 reaches an update handler, then a query with
 * code 0 tells whether a command handler exists. The reference functions come in pairs, one
 * working on m_refCount and one that hands over to m_outerUnknown when that is set.
 */
#include "ui/framework/cmdtarget.h"

#include "ui/framework/wnd.h"

#include <cstring>
#include <string>

CG_IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

constexpr UINT kBmSetCheck = 0x00F1;

const CGMessageMapEntry kNoEntries[] = {{0, 0, 0, 0, nullptr, 0}};
const CGInterfaceMapEntry kNoInterfaces[] = {{nullptr, 0}};

}  // namespace

// Entries are tried in array order and the first match wins, so an entry for one id must stand
// before a range that covers it.
const CGMessageMapEntry* FindMessageEntry(const CGMessageMapEntry* entries, UINT message, int32_t code, UINT id)
{
    for (; entries && entries->message != 0; ++entries)
        if (entries->message == message && entries->code == code && entries->firstId <= id && id <= entries->lastId)
            return entries;
    return nullptr;
}

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const CGMessageMap* CCmdTarget::GetThisMessageMap()
{
    // The null baseMap is what ends the walk in OnCmdMsg.
    static const CGMessageMap map = {nullptr, kNoEntries};
    return &map;
}

const CGMessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const CGInterfaceMap* CCmdTarget::GetThisInterfaceMap()
{
    static const CGInterfaceMap map = {nullptr, kNoInterfaces};
    return &map;
}

const CGInterfaceMap* CCmdTarget::GetInterfaceMap() const
{
    return GetThisInterfaceMap();
}

void CCmdTarget::OnFinalRelease()
{
    delete this;
}

BOOL CCmdTarget::DispatchCmdMsg(CCmdTarget* target, CGMapHandler handler, int32_t signature, UINT id, void* extra,
                                CGHandlerInfo* handlerInfo)
{
    // A query stops here, before the signature is looked at, so no handler runs.
    if (handlerInfo) {
        handlerInfo->target = target;
        handlerInfo->handler = handler;
        return TRUE;
    }
    CGHandlerArgs args{id, extra, 0, 0};
    switch (signature) {
    case CGSig_CommandUI: {
        // An update handler may let the routing go on to the next target.
        auto* state = static_cast<CGCmdUI*>(extra);
        handler(target, args);
        if (!state || !state->m_continueRouting)
            return TRUE;
        // Cleared so that the next target has to ask again for routing to go on. FALSE makes this
        // target look as if it had no handler.
        state->m_continueRouting = FALSE;
        return FALSE;
    }
    case CGSig_Command:
    case CGSig_CommandId: handler(target, args); return TRUE;
    case CGSig_CommandEx: return handler(target, args) != 0;
    default: return FALSE;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo)
{
    for (const CGMessageMap* map = GetMessageMap(); map; map = map->baseMap ? map->baseMap() : nullptr) {
        // A match ends the walk even if its handler answers 0, as a CommandEx handler may; a base
        // class's entry is then not tried.
        if (const CGMessageMapEntry* e = FindMessageEntry(map->entries, WM_COMMAND, code, id))
            return DispatchCmdMsg(this, e->handler, e->signature, id, extra, handlerInfo);
    }
    return FALSE;
}

LONG CCmdTarget::IncrementRef()
{
    return ++m_refCount;
}

LONG CCmdTarget::ExternalAddRef()
{
    if (m_outerUnknown)
        return static_cast<LONG>(m_outerUnknown->AddRef());
    return IncrementRef();
}

LONG CCmdTarget::DecrementRef()
{
    LONG current = m_refCount.load();
    // A count of 0 stays 0: no second final release.
    do {
        // A failed exchange reloads current, so this test runs again on the fresh value before
        // each new try.
        if (current == 0)
            return 0;
    } while (!m_refCount.compare_exchange_weak(current, current - 1));
    if (current - 1 == 0)
        OnFinalRelease();
    // OnFinalRelease may have deleted the object, so the answer comes from the local copy and no
    // member is touched.
    return current - 1;
}

LONG CCmdTarget::ReleaseRef()
{
    if (m_outerUnknown)
        return static_cast<LONG>(m_outerUnknown->Release());
    return DecrementRef();
}

void* CCmdTarget::QueryExtraInterface(const IID&)
{
    return nullptr;
}

void* CCmdTarget::FindInterface(const IID& iid)
{
    // Asked before the maps, so an override can replace an interface that a map lists.
    if (void* extra = QueryExtraInterface(iid))
        return extra;
    bool unknown = iid == IID_IUnknown;
    char* self = reinterpret_cast<char*>(this);
    for (const CGInterfaceMap* map = GetInterfaceMap(); map; map = map->base) {
        for (const CGInterfaceMapEntry* e = map->entries; e && e->iid; ++e) {
            // The slot's address serves as the interface pointer, since a COM pointer points at a
            // table pointer. A slot still null is passed over and the search goes on.
            void** slot = reinterpret_cast<void**>(self + e->offset);
            if (*slot && (unknown || *e->iid == iid))
                return slot;
        }
    }
    return nullptr;
}

HRESULT CCmdTarget::GetInterface(const IID& iid, void** out)
{
    void* found = FindInterface(iid);
    if (!found) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ExternalAddRef();
    if (out)
        *out = found;
    return S_OK;
}

HRESULT CCmdTarget::QueryInterfaceRef(const IID& iid, void** out)
{
    // The outer object answers for the whole aggregate; GetInterface looks only inside this
    // object.
    if (m_outerUnknown)
        return m_outerUnknown->QueryInterface(iid, out);
    return GetInterface(iid, out);
}

// ---- command-state objects ------------------------------------------------

void CGCmdUI::Enable(BOOL on)
{
    if (m_menu) {
        if (!m_subMenu)
            EnableMenuItem(m_menu, m_index, MF_BYPOSITION | (on ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
    } else if (m_other && m_other->m_hWnd) {
        HWND control = m_other->m_hWnd;
        // A control losing its focus with its state hands the focus back
        // to the previous tab stop.
        if (!on && GetFocus() == control) {
            HWND prev = GetNextDlgTabItem(GetParent(control), control, TRUE);
            if (prev && prev != control)
                ::SetFocus(prev);
        }
        m_other->EnableWindow(on);
    }
    // Set even when a submenu or a missing control left nothing to change, so DoUpdate does not
    // then decide the state itself.
    m_enableChanged = TRUE;
}

void CGCmdUI::SetCheck(int state)
{
    if (m_menu) {
        if (!m_subMenu)
            CheckMenuItem(m_menu, m_index, MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
        return;
    }
    if (m_other && m_other->m_hWnd) {
        HWND control = m_other->m_hWnd;
        // Only a control that reports itself as a button is sent the check message.
        if (static_cast<UINT>(SendMessageA(control, WM_GETDLGCODE, 0, 0)) & DLGC_BUTTON)
            SendMessageA(control, kBmSetCheck, static_cast<WPARAM>(state), 0);
    }
}

void CGCmdUI::SetRadioCheck(BOOL on)
{
    SetCheck(on ? 1 : 0);
}

void CGCmdUI::SetText(const char* text)
{
    if (m_menu) {
        if (m_subMenu)
            return;
        // The item keeps its state; it becomes a plain text item.
        const UINT state = GetMenuState(m_menu, m_index, MF_BYPOSITION);
        if (state == static_cast<UINT>(-1))
            return;
        // The type bits go because the item becomes MF_STRING; bits such as checked and grayed
        // stay.
        const UINT keep = state & ~(MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP);
        ModifyMenuA(m_menu, m_index, MF_BYPOSITION | MF_STRING | keep, m_id, text ? text : "");
        return;
    }
    if (!m_other || !m_other->m_hWnd)
        return;
    HWND control = m_other->m_hWnd;
    const char* wanted = text ? text : "";
    // Replaced only when it differs, so that the control does not flicker.
    int length = GetWindowTextLengthA(control);
    // Equal lengths also keep the memcmp below inside both strings.
    if (length == static_cast<int>(std::strlen(wanted))) {
        std::string current(static_cast<size_t>(length) + 1, '\0');
        GetWindowTextA(control, current.data(), length + 1);
        if (std::memcmp(current.data(), wanted, static_cast<size_t>(length)) == 0)
            return;
    }
    SetWindowTextA(control, wanted);
}

BOOL CGCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (m_id == 0 || LOWORD(m_id) == 0xFFFF)
        return TRUE;
    m_enableChanged = FALSE;
    // A command with a handler but no update entry gets FALSE here and m_enableChanged stays
    // FALSE; the query below then finds the handler and enables it. With neither entry it is
    // disabled.
    BOOL handled = target->OnCmdMsg(m_id, -1, this, nullptr);
    if (!disableIfNoHandler || m_enableChanged)
        return handled;
    CGHandlerInfo info{};
    // Passing info makes this a lookup only, so updating a menu item never carries out its
    // command.
    Enable(target->OnCmdMsg(m_id, 0, this, &info));
    return handled;
}

void CTestCmdUI::Enable(BOOL on)
{
    m_enabled = on;
    // Without this, DoUpdate could call Enable again and overwrite the answer the update handler
    // gave.
    m_enableChanged = TRUE;
}
