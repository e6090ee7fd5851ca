// The drop target: registration, forwarding and drag scrolling.
#include "ui/framework/oledroptarget.h"

#include "platform/window/display.h"
#include "platform/window/dragdrop.h"
#include "platform/window/scrollinfo.h"
#include "ui/framework/oledropsource.h"
#include "ui/framework/wnd.h"

// Connects one window to the OLE drag loop: the loop calls DragEnter, DragOver, DragLeave and
// Drop, which convert the point to client coordinates and pass the call to the window through the
// virtual On... methods. DragEnter and DragOver first ask OnDragScroll, and the window's own enter
// or over operation runs when that answer has no DROPEFFECT_SCROLL bit. Between calls the object
// keeps a referenced data object with its wrapper, and the state of the edge scrolling. Register
// must succeed before drag calls find a window; Revoke undoes it and also runs from the
// destructor.
CG_IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

// The idle value cannot be 0, because 0 is a real code: SB_LINEUP and SB_LINELEFT are both 0, so
// the top left corner packs to 0x0000.
constexpr UINT kNoScroll = 0xFFFF;
constexpr UINT kNone = 0xFF;

}  // namespace

COleDropTarget::COleDropTarget()
{
    GetDragSettings();  // read once, when the first object is built
}

COleDropTarget::~COleDropTarget()
{
    COleDropTarget::Revoke();
    ReleaseCurrentData();
}

const CGInterfaceMap* COleDropTarget::GetInterfaceMap() const
{
    static const CGInterfaceMapEntry entries[] = {
        {&IID_IDropTarget, CGMemberOffset(this, &m_xDropTarget)},
        {nullptr, 0},
    };
    static const CGInterfaceMap map = {CCmdTarget::GetThisInterfaceMap(), entries};
    return &map;
}

BOOL COleDropTarget::Register(CGWnd* window)
{
    HWND hWnd = CGWnd::SafeHwnd(window);
    if (!hWnd || m_hWnd)
        return FALSE;
    // The external lock keeps the target referenced while it is registered. It is taken before
    // RegisterDragDrop and given back if that call fails.
    IUnknown* self = GetDropTarget();
    CoLockObjectExternal(self, TRUE, FALSE);
    if (FAILED(RegisterDragDrop(hWnd, GetDropTarget()))) {
        CoLockObjectExternal(self, FALSE, FALSE);
        return FALSE;
    }
    m_hWnd = hWnd;
    // The window's former target is deleted after the registration has succeeded, so a failed
    // Register leaves the window as it was.
    if (window->m_dropTarget != this) {
        delete window->m_dropTarget;
        window->m_dropTarget = this;
    }
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!m_hWnd)
        return;
    HWND hWnd = m_hWnd;
    // Cleared before the calls below, so that a nested or second Revoke returns at once and the
    // external lock is released once per registration.
    m_hWnd = nullptr;
    RevokeDragDrop(hWnd);
    CoLockObjectExternal(GetDropTarget(), FALSE, TRUE);
    if (CGWnd* window = CGWnd::FromHandle(hWnd))
        if (window->m_dropTarget == this)
            window->m_dropTarget = nullptr;
}

CGWnd* COleDropTarget::Window() const
{
    return m_hWnd ? CGWnd::FromHandle(m_hWnd) : nullptr;
}

void COleDropTarget::ReleaseCurrentData()
{
    // The wrapper lets go first, since it was attached without auto-release and relies on the
    // reference held in m_currentData.
    m_dataObject.Release();
    ReleaseInterface(&m_currentData);
}

DROPEFFECT COleDropTarget::OnDragEnter(CGWnd* window, COleDataObject* dataObject, DWORD keyState, POINT point)
{
    return window ? window->OnDragEnter(dataObject, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CGWnd* window, COleDataObject* dataObject, DWORD keyState, POINT point)
{
    return window ? window->OnDragOver(dataObject, keyState, point) : DROPEFFECT_NONE;
}

BOOL COleDropTarget::OnDrop(CGWnd* window, COleDataObject* dataObject, DROPEFFECT effect, POINT point)
{
    return window ? window->OnDrop(dataObject, effect, point) : FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CGWnd* window, COleDataObject* dataObject, DROPEFFECT effect, DROPEFFECT allowed,
                                    POINT point)
{
    // -1 means "not handled" and sends Drop on to OnDrop; 0 would count as a finished drop without
    // effect.
    return window ? window->OnDropEx(dataObject, effect, allowed, point) : static_cast<DROPEFFECT>(-1);
}

void COleDropTarget::OnDragLeave(CGWnd* window)
{
    if (window)
        window->OnDragLeave();
}

DROPEFFECT COleDropTarget::OnDragScroll(CGWnd* window, DWORD keyState, POINT point)
{
    if (!window)
        return DROPEFFECT_NONE;
    // DROPEFFECT_SCROLL alone asks for the default scrolling below. Any other answer ends the
    // method, and if it carries the SCROLL bit together with an effect, DragOver does not call the
    // window's OnDragOver.
    const DROPEFFECT own = window->OnDragScroll(keyState, point);
    if (own != DROPEFFECT_SCROLL)
        return own;  // the window handles it

    const CGDragSettings& s = GetDragSettings();
    RECT client{};
    ::GetClientRect(window->m_hWnd, &client);
    RECT inner = client;
    InflateRect(&inner, -s.scrollInset, -s.scrollInset);
    UINT code = kNoScroll;
    // The band is the client area minus the inner rectangle. With a client width of 200 and an
    // inset of 11, inner runs from 11 to 189, so x = 10 and x = 189 lie in the band and x = 188
    // does not.
    if (PtInRect(&client, point) && !PtInRect(&inner, point)) {
        UINT horizontal = kNone;
        if (point.x < inner.left)
            horizontal = SB_LINELEFT;
        else if (point.x >= inner.right)
            horizontal = SB_LINERIGHT;
        UINT vertical = kNone;
        if (point.y < inner.top)
            vertical = SB_LINEUP;
        else if (point.y >= inner.bottom)
            vertical = SB_LINEDOWN;
        // The vertical code goes into the high byte and the horizontal one into the low byte, with
        // 0xFF for a direction that does not scroll. The right edge alone gives 0xFF01, the top
        // edge alone 0x00FF.
        code = (vertical << 8) | horizontal;
    }
    // OnScroll is called with FALSE here as a query and with TRUE below for the actual step, so a
    // window that refuses the direction falls through to the end of scrolling.
    if (code != kNoScroll && code != ((kNone << 8) | kNone) && window->OnScroll(code, 0, FALSE)) {
        const DWORD now = GetWindowClock();
        if (m_lastScroll == kNoScroll)
            OnDragLeave(window);  // the window drops its feedback while scrolling
        // A new direction restarts the clock with the longer wait; the same direction scrolls when
        // the wait is over. With a delay of 50 and an interval of 20, entering at 1000 scrolls at
        // 1050 at the earliest and again from 1070. Steps happen during drag calls, as there is no
        // timer here. The unsigned subtraction stays right when the clock wraps.
        if (code != m_lastScroll) {
            m_lastTick = now;
            m_wait = static_cast<DWORD>(s.scrollDelay);
        } else if (now - m_lastTick >= m_wait) {
            window->OnScroll(code, 0, TRUE);
            m_lastTick = now;
            m_wait = static_cast<DWORD>(s.scrollInterval);
        }
        m_lastScroll = code;
        DROPEFFECT effect = DROPEFFECT_MOVE;
        if ((keyState & MK_CONTROL) && (keyState & MK_SHIFT))
            effect = DROPEFFECT_LINK;
        else if (keyState & MK_CONTROL)
            effect = DROPEFFECT_COPY;
        return DROPEFFECT_SCROLL | effect;
    }
    // Scrolling has just ended: the window was sent OnDragLeave when it began, so it must enter
    // again before it gets further OnDragOver calls. The effect is dropped because the caller asks
    // for one itself after the 0 returned here.
    if (m_lastScroll != kNoScroll) {
        OnDragEnter(window, &m_dataObject, keyState, point);
        m_lastScroll = kNoScroll;
    }
    return DROPEFFECT_NONE;
}

// An effect sharing a bit with the allowed ones passes unchanged. Otherwise the order of the tests
// decides: MOVE with COPY and LINK allowed becomes COPY. LINK has no substitute and becomes 0.
DROPEFFECT COleDropTarget::FilterDropEffect(DROPEFFECT effect, DROPEFFECT allowed)
{
    if (effect & allowed)
        return effect;
    switch (effect & ~DROPEFFECT_SCROLL) {
    case DROPEFFECT_MOVE:
        if (allowed & DROPEFFECT_COPY)
            return DROPEFFECT_COPY;
        if (allowed & DROPEFFECT_LINK)
            return DROPEFFECT_LINK;
        break;
    case DROPEFFECT_COPY:
        if (allowed & DROPEFFECT_MOVE)
            return DROPEFFECT_MOVE;
        if (allowed & DROPEFFECT_LINK)
            return DROPEFFECT_LINK;
        break;
    default: break;
    }
    return DROPEFFECT_NONE;
}

HRESULT COleDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    CGWnd* window = Window();
    if (!window) {
        *effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    // Drops data left from an earlier drag before the new pointer replaces it.
    ReleaseCurrentData();
    if (data)
        data->AddRef();
    m_currentData = data;
    m_dataObject.Attach(data, FALSE);
    POINT pt{point.x, point.y};
    ::ScreenToClient(m_hWnd, &pt);
    // On entry *effect holds the effects the source allows and on return the chosen one, so it is
    // read by the filter before it is overwritten.
    DROPEFFECT answer = OnDragScroll(window, keyState, pt);
    if (!(answer & DROPEFFECT_SCROLL))
        answer = OnDragEnter(window, &m_dataObject, keyState, pt);
    *effect = FilterDropEffect(answer, *effect);
    return S_OK;
}

HRESULT COleDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    CGWnd* window = Window();
    if (!window || !m_currentData) {
        *effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    POINT pt{point.x, point.y};
    ::ScreenToClient(m_hWnd, &pt);
    DROPEFFECT answer = OnDragScroll(window, keyState, pt);
    if (!(answer & DROPEFFECT_SCROLL))
        answer = OnDragOver(window, &m_dataObject, keyState, pt);
    *effect = FilterDropEffect(answer, *effect);
    return S_OK;
}

HRESULT COleDropTarget::DragLeave()
{
    CGWnd* window = Window();
    // Reset even when the window is gone, so that the next drag starts with the full scroll delay.
    m_lastScroll = kNoScroll;
    if (window)
        OnDragLeave(window);
    ReleaseCurrentData();
    return window ? S_OK : E_UNEXPECTED;
}

HRESULT COleDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    CGWnd* window = Window();
    if (!window) {
        *effect = DROPEFFECT_NONE;
        ReleaseCurrentData();
        return E_UNEXPECTED;
    }
    // The drop may bring another data object than the one entered with; the stored reference and
    // the wrapper then move to it.
    if (data && data != m_currentData) {
        ReleaseCurrentData();
        data->AddRef();
        m_currentData = data;
        m_dataObject.Attach(data, FALSE);
    }
    m_lastScroll = kNoScroll;
    const DROPEFFECT allowed = *effect;
    POINT pt{point.x, point.y};
    ::ScreenToClient(m_hWnd, &pt);
    // The effect is worked out afresh at the drop point, without asking OnDragScroll, so a drop in
    // the scrolling band still gets the window's real effect.
    DROPEFFECT answer = FilterDropEffect(OnDragOver(window, &m_dataObject, keyState, pt), allowed);
    // OnDropEx has the first say and its answer is final unless it is -1. After -1, a nonzero
    // effect goes to OnDrop, where FALSE turns the result into 0; with no effect the window gets
    // OnDragLeave to end its feedback.
    DROPEFFECT dropped = OnDropEx(window, &m_dataObject, answer, allowed, pt);
    if (dropped == static_cast<DROPEFFECT>(-1)) {
        if (answer) {
            if (!OnDrop(window, &m_dataObject, answer, pt))
                answer = DROPEFFECT_NONE;
        } else {
            OnDragLeave(window);
        }
    } else {
        answer = dropped;
    }
    ReleaseCurrentData();
    *effect = answer;
    return S_OK;
}
