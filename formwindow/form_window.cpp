// The form's window: creation with its own frame or the system's, the
// modal run, the form's own events and the host's private messages.
#include <cstring>
#include <new>

#include "automation/factory.h"
#include "automation/object.h"
#include "core/base/object.h"
#include "core/base/process.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "forms/events.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/formobject.h"
#include "formwindow/layout.h"
#include "formwindow/layoutbounds.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/sysparams.h"
#include "ui/framework/oledroptarget.h"
#include "ui/framework/wnd_util.h"
#include "ui/framework/wndclass.h"

// The map has no entries: the host's private messages are taken in WindowProc, and the handlers
// here that add nothing of their own pass straight on to CGView.
CG_BEGIN_MESSAGE_MAP(CForm, CGView)
CG_END_MESSAGE_MAP()

namespace {

constexpr DWORD kDsModalFrame = 0x80;
constexpr DWORD kDsNoIdleMsg = 0x100;
// What a form without a system frame draws itself.
constexpr DWORD kOwnFrameStyles =
    WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | kDsModalFrame | WS_BORDER;

// EVENT_INIT with the initial parameters as the script's first parameter.
bool FireInitWithParameters(CForm* form, const CEvalValue* params)
{
    // Parameters from createform win: when there are any, params is not looked at.
    if (!form->m_initArguments.empty()) {
        // The parameters a script gave createform, unnamed and in order.
        ScriptArguments arguments(form->m_initArguments.size());
        // The event gets pointers into m_initArguments, so that list has to stay unchanged until
        // the handler has returned.
        for (size_t i = 0; i < arguments.size(); ++i)
            arguments[i].value = &form->m_initArguments[i];
        return FireEventWithParams(form, kEventInit, form->GetWindowObject(), form->m_objectName.GetText(), &arguments);
    }
    // CreateFormWindow comes here only with a non-empty initParams or a filled m_initArguments, so
    // at this point params is not null.
    ScriptArguments arguments(1);
    arguments[0].value = params;
    return FireEventWithParams(form, kEventInit, form->GetWindowObject(), form->m_objectName.GetText(), &arguments);
}

// EVENT_DRAGOVER or EVENT_DRAGDROP of the form itself.
bool FireFormDragEvent(CForm* form, int event, void* dataObject, POINT pt)
{
    DragEventRecord record;
    record.event = event;
    record.sender = form->GetWindowObject();
    record.senderName = form->m_objectName.GetText();
    record.sourceData = dataObject;
    record.x = pt.x;
    record.y = pt.y;
    return FireDragDropEvent(form, record);
}

// Only the exact marker value falls back: with a fallback of 40 the marker gives 40, and any other
// value is returned as it stands.
int CoordinateOr(int value, int fallback)
{
    return value == CGWnd::kUnsetCoordinate ? fallback : value;
}

}  // namespace

BOOL CForm::CreateWithParentObject(CGWnd* parent, const char* branchList, const char* description, UINT id, DWORD style,
                                   DWORD exStyle, const CEvalValue* initParams)
{
    // Run finds the window it has to disable through this pointer, so it is stored before anything
    // else.
    m_parentObject = parent;
    if (!GetOwner())
        SetOwner(parent);
    return CreateFormWindow(parent, branchList, description, id, style, exStyle, initParams);
}

// Works in a fixed order: description, explicit styles, frame flags, the hidden window, its size
// and place, the layout, then EVENT_INIT. Only after the script has agreed is the window shown.
BOOL CForm::CreateFormWindow(CGWnd* parent, const char* branchList, const char* description, UINT id, DWORD style,
                             DWORD exStyle, const CEvalValue* initParams)
{
    if (branchList && !IsBlankText(branchList)) {
        m_branchList = branchList;
        if (m_controls)
            m_controls->SetBranchList(branchList);
    }
    BOOL result = TRUE;
    // A description that fails does not stop the creation; its result is kept and returned at the
    // very end.
    if (description && *description)
        result = ApplyDescription(description, 0);
    // All bits set means the caller gave no style. Coming after the description, an explicit style
    // replaces the one the description set.
    if (style != static_cast<DWORD>(-1))
        m_windowStyle = style;
    if (exStyle != static_cast<DWORD>(-1))
        m_windowExStyle = exStyle;

    const char* windowClass =
        RegisterPrivateWindowClass(0x808, LoadCursorA(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(6), m_icon);
    if (!windowClass)
        return FALSE;
    m_windowClassName = windowClass;

    // A place or size set for this creation goes before the one from the design, and each of the
    // four values is chosen separately.
    const int left = CoordinateOr(m_createLeft, m_designLeft);
    const int top = CoordinateOr(m_createTop, m_designTop);
    const int width = CoordinateOr(m_createWidth, m_designWidth);
    const int height = CoordinateOr(m_createHeight, m_designHeight);

    // WS_VISIBLE is taken out so that nothing shows before EVENT_INIT has run; the end of the
    // method tests the caller's style for it instead.
    DWORD s = m_windowStyle & ~(WS_VISIBLE | 0x1u);
    DWORD ex = m_windowExStyle;
    // A form that is neither popup nor child gets the system's frame. WS_CAPTION | WS_SYSMENU
    // alone gives TRUE; with WS_POPUP added it gives FALSE and the form draws its frame itself.
    m_systemFrame = (s & (WS_POPUP | WS_CHILD)) ? FALSE : TRUE;
    // The style bits only switch these flags on: a flag that is already TRUE stays so without its
    // bit. They must be read before the frame bits are cleared further down.
    if (s & WS_MAXIMIZEBOX)
        m_maxButton = TRUE;
    if (s & WS_MINIMIZEBOX)
        m_minButton = TRUE;
    if (s & WS_SYSMENU)
        m_closable = TRUE;
    if (s & WS_BORDER)
        m_border = TRUE;
    if (s & WS_THICKFRAME)
        m_thickFrame = m_sizable = TRUE;
    if (m_systemFrame || (s & (WS_BORDER | WS_DLGFRAME))) {
        m_titlebar = TRUE;
        m_moveable = TRUE;
    }
    // With the system's frame the flags also work the other way and put their bits back into the
    // style. The two box buttons bring WS_SYSMENU with them, because Windows does not show them
    // without it.
    if (m_systemFrame) {
        if (m_maxButton)
            s |= WS_MAXIMIZEBOX | WS_SYSMENU;
        if (m_minButton)
            s |= WS_MINIMIZEBOX | WS_SYSMENU;
        if (m_closable)
            s |= WS_SYSMENU;
        if (m_sizable)
            s |= WS_THICKFRAME;
        m_sizable = (s & WS_THICKFRAME) ? TRUE : FALSE;
        // A modal-frame form ends with WS_THICKFRAME in its style but m_sizable FALSE. Ask
        // m_sizable, not the style, whether the form can be sized; the default minimum sizes below
        // go by it too.
        if ((s & kDsModalFrame) || (ex & WS_EX_DLGMODALFRAME)) {
            s |= WS_THICKFRAME;
            m_sizable = FALSE;
        }
    }
    if (m_scrollBarsMode & 1)
        s |= WS_VSCROLL;
    // The flags above now hold what these bits said. Left in the style, they would make Windows
    // draw a frame besides the form's own.
    if (!m_systemFrame) {
        s &= ~kOwnFrameStyles;
        ex &= ~WS_EX_DLGMODALFRAME;
    }
    if (m_sizable) {
        // A negative minimum means none was given. With a small caption of 20 and a frame of 4, a
        // form with a title bar gets 20 + 2 * 4 = 28.
        if (m_minHeight < 0)
            m_minHeight = (m_titlebar ? GetSystemMetrics(SM_CYSMCAPTION) : 0) + 2 * GetSystemMetrics(SM_CYFRAME);
        // With three buttons of width 30 and a frame of 4, a form with a title bar gets 50 + 90 +
        // 8 = 148.
        if (m_minWidth < 0) {
            const int buttons = (m_minButton ? 1 : 0) + (m_maxButton ? 1 : 0) + (m_closable ? 1 : 0);
            m_minWidth =
                (m_titlebar ? 50 : 0) + GetSystemMetrics(SM_CXSIZE) * buttons + 2 * GetSystemMetrics(SM_CXFRAME);
        }
    }
    // Only a child gets an automatic id. For other windows CreateWindowEx takes this argument as a
    // menu handle, so zero must stay zero.
    UINT_PTR windowId = id;
    if (!windowId && (s & WS_CHILD))
        windowId = static_cast<UINT_PTR>(NextAutoControlId());
    m_disabledLook = (s & WS_DISABLED) ? TRUE : FALSE;
    // The form's own events come to itself unless it lies on another form.
    if (!m_ownerForm)
        m_ownerForm = this;

    HWND parentWindow = CGWnd::SafeHwnd(parent);
    if (!DoCreateWindowEx(ex, windowClass, m_caption.GetText(), s, left, top, width, height, parentWindow, windowId,
                          nullptr))
        return FALSE;

    // The description's size is the client size.
    RECT outer{}, client{};
    ::GetWindowRect(m_hWnd, &outer);
    ::GetClientRect(m_hWnd, &client);
    // What the frame and scroll bars take is added to the wanted size. A width of 300 that leaves
    // a client width of 284 gives 16 extra, so the window becomes 316 wide and its client area
    // 300.
    const int extraWidth = (outer.right - outer.left) - client.right;
    const int extraHeight = (outer.bottom - outer.top) - client.bottom;
    MoveWindowClamped(left, top, width + extraWidth, height + extraHeight, TRUE);
    if (m_autoCenter) {
        // A child is centred in its parent's client area, another form over its parent's whole
        // window, and a form without a parent on the work area of the screen.
        RECT area{};
        if (parentWindow && (s & WS_CHILD))
            ::GetClientRect(parentWindow, &area);
        else if (parentWindow)
            ::GetWindowRect(parentWindow, &area);
        else
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        ::GetWindowRect(m_hWnd, &outer);
        const int w = outer.right - outer.left, h = outer.bottom - outer.top;
        // For a parent from 100 to 900 and a form 300 wide this is 100 + (800 - 300) / 2 = 350. A
        // form larger than the area gets a place before the area's start.
        int x = area.left + (area.right - area.left - w) / 2;
        int y = area.top + (area.bottom - area.top - h) / 2;
        if (s & WS_CHILD) {
            x -= area.left;
            y -= area.top;
        }
        // Kept as the form's place too, so a size set later (an EVENT_INIT
        // script's Height or ClientHeight) leaves the form centred.
        SetWindowPosClamped(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // From here the stored styles are those the window was made with: WS_VISIBLE is gone, and so
    // are the frame bits of a form that draws its own frame.
    m_windowStyle = s;
    m_windowExStyle = ex;
    // Bit 0 follows the final style and the other bits are kept: a mode of 2 with WS_VSCROLL in
    // the style becomes 3.
    m_scrollBarsMode = (s & WS_VSCROLL) ? (m_scrollBarsMode | 1) : (m_scrollBarsMode & ~1);
    if (s & WS_VSCROLL)
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
    if (s & WS_HSCROLL)
        ::ShowScrollBar(m_hWnd, SB_HORZ, TRUE);
    // Afterwards the flag tells whether the registration worked. If it failed, the target is
    // deleted here and OnDragOver and OnDrop leave everything to the view.
    if (m_allowDragAndDrop) {
        auto* target = new COleDropTarget;
        m_allowDragAndDrop = target->Register(this);
        if (!m_allowDragAndDrop)
            delete target;
    }
    EnableToolTips(TRUE);
    // The layout and the page frames are brought up before EVENT_INIT, so the script runs on a
    // form whose controls are already placed.
    LayoutOnCreate();
    if (m_controls)
        m_controls->RefreshPageFrames();

    const bool withParams = (initParams && initParams->GetType() != VT_EMPTY) || !m_initArguments.empty();
    const bool init = withParams ? FireInitWithParameters(this, initParams) : FireWindowEvent(this, kEventInit, this);
    // The script may have destroyed the form, so no member may be touched before this check.
    if (!IsLiveObject(this))
        return FALSE;
    // A script that answers false refuses the form: its window goes and the caller gets FALSE.
    if (!init) {
        DestroyWindow();
        return FALSE;
    }
    // Tests the style argument, not m_windowStyle, which has lost WS_VISIBLE. Without an explicit
    // visible style the window stays hidden and the caller has to show it. SW_SHOWNA shows it
    // without activating it.
    if (style != static_cast<DWORD>(-1) && (style & WS_VISIBLE) && m_hWnd) {
        ShowWindow(m_hWnd, SW_SHOWNA);
        if (!m_paintSuspended)
            UpdateWindow(m_hWnd);
    }
    return result;
}

BOOL CForm::PreCreateWindow(CREATESTRUCTA& cs)
{
    // A popup or system-frame form follows the plain window's rules; a
    // child form the view's.
    if (cs.style & WS_CHILD)
        return CGView::PreCreateWindow(cs);
    return CGWnd::PreCreateWindow(cs);
}

// Disables the owner, runs the loop, hides the form and brings the owner back. The window must
// exist already; without one the result is -1.
int CForm::Run(BOOL destroyAfterwards)
{
    if (!m_hWnd || !IsWindow(m_hWnd)) {
        m_modalResult = -1;
        return -1;
    }
    HWND owner = GetTopLevelHwnd(CGWnd::SafeHwnd(m_parentObject), nullptr);
    // A form that is its own top-level window has no owner to block; disabling it would lock the
    // form itself.
    if (owner == m_hWnd)
        owner = nullptr;
    m_savedOwner = owner;
    bool ownerDisabled = false;
    if (owner && IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ::EnableWindow(m_hWnd, TRUE);
        ownerDisabled = true;
    }
    ShowWindow(m_hWnd, SW_SHOW);
    DWORD flags = m_modalFlags;
    if (GetWindowLongA(m_hWnd, GWL_STYLE) & kDsNoIdleMsg)
        flags |= CGMLF_NOIDLEMSG;
    // The loop's own result is returned only when the form is gone after the run. Otherwise
    // m_modalResult is the answer.
    int result = -1;
    try {
        result = RunModalLoop(flags);
    } catch (...) {
        result = -1;
        if (IsLiveObject(this))
            m_modalResult = -1;
    }
    // The form was deleted during the loop. Only the locals owner and result may be used now,
    // which is why owner is held outside the member.
    if (!IsLiveObject(this)) {
        if (owner && IsWindow(owner))
            ::EnableWindow(owner, TRUE);
        return result;
    }
    if (m_hWnd && IsWindow(m_hWnd))
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    m_closed = TRUE;
    if (ownerDisabled && IsWindow(owner)) {
        ::EnableWindow(owner, TRUE);
        // The hidden form can still be the active window, so activation is handed to the owner
        // before the form's window is destroyed.
        if (m_hWnd && GetActiveWindow() == m_hWnd)
            SetActiveWindow(owner);
    }
    if (destroyAfterwards && m_hWnd)
        DestroyWindow();
    if (m_savedOwner && IsWindow(m_savedOwner))
        ::EnableWindow(m_savedOwner, TRUE);
    m_savedOwner = nullptr;
    return m_modalResult;
}

BOOL CForm::CreateAutomationObject()
{
    if (m_formObject)
        return TRUE;
    // The events pass this name to the script as the sender's name, so a form without one gets a
    // unique name here.
    if (m_objectName.IsEmpty())
        m_objectName = MakeUniqueName("FORM");
    // The form holds its object and is not owned by it (ReleaseFormObject
    // lets it go).
    auto* object = new (std::nothrow) CoIForm;
    if (!object)
        return FALSE;
    // This is the form's own reference; ReleaseFormObject gives it back.
    object->AddRef();
    object->AttachWrapped(kControlForm, this, m_objectId.GetText(), m_objectId.GetText(), m_objectName.GetText());
    m_formObject = object;
    SetWindowObject(object);
    return TRUE;
}

void ReleaseFormObject(CForm* form)
{
    IDispatch* object = form->m_formObject;
    if (!object)
        return;
    // Cleared before anything is released, so a nested call for the same form returns at once.
    form->m_formObject = nullptr;
    if (form->m_formObjectBorrowed) {
        // The object owns the form and holds itself: it only forgets it.
        form->m_formObjectBorrowed = FALSE;
        if (IObject* wrapper = IObject::FromWrapped(form))
            wrapper->DetachWrapped();
        return;
    }
    if (form->GetWindowObject() == object)
        form->SetWindowObject(nullptr);
    // Others may still hold the object after the form's reference is gone, so it must forget the
    // form before the Release.
    if (IObject* wrapper = IObject::FromWrapped(form))
        wrapper->DetachWrapped();
    object->Release();
}

int CForm::ShowModalAndGetProperty(const char* description, DWORD style, DWORD exStyle, UINT id, CGWnd* parent,
                                   const char* property, CEvalValue* value)
{
    // The object has to be there before the window, because EVENT_INIT already passes it to the
    // script as the sender.
    if (!CreateAutomationObject())
        return -1;
    int result = -1;
    if (CreateWithParentObject(parent, "", description, id, style, exStyle, nullptr)) {
        ShowWindow(m_hWnd, SW_SHOW);
        if (!m_paintSuspended)
            UpdateWindow(m_hWnd);
        // TRUE destroys the window after the run; a window that could not be created leaves the
        // result at -1.
        result = Run(TRUE);
    }
    // The form's object outlives the window, so the property is read after
    // the run.
    if (property && !IsBlankText(property) && value && m_formObject) {
        CEvalOleObject* wrapper = CEvalOleObject::FromDispatch(m_formObject);
        wrapper->GetPropertySimple(property, value);
        wrapper->Release();
    }
    return result;
}

// ---- the form's own events ------------------------------------------------

void CForm::OnDestroy()
{
    // A modal run ends with 0 when its window goes.
    if (m_stateFlags & CGWF_MODALLOOP)
        EndModalLoop(0);
    CGView::OnDestroy();
}

void CForm::OnNcDestroy()
{
    // WM_NCDESTROY is the last message a window gets, so the child windows are already destroyed
    // when the unload script runs. The script may also delete the form, hence the check before the
    // base call.
    FireWindowEvent(this, kEventUnload, this);
    if (!IsLiveObject(this))
        return;
    CGView::OnNcDestroy();
}

// Does nothing, so the C++ object outlives its window. Run still reads m_savedOwner and
// m_modalResult after DestroyWindow.
void CForm::PostNcDestroy() {}

void CForm::OnClose()
{
    CGView::OnClose();
}

void CForm::OnMove(int x, int y)
{
    CGView::OnMove(x, y);
}

void CForm::OnActivate(UINT state, HWND other, BOOL minimized)
{
    // The script gets 1 for activation by mouse or otherwise and 0 for WA_INACTIVE.
    FireEventArg1(this, kEventActivate, GetWindowObject(), m_objectName.GetText(), state != WA_INACTIVE ? 1 : 0);
    if (IsLiveObject(this))
        CGView::OnActivate(state, other, minimized);
}

void CForm::OnKillFocus(HWND next)
{
    FireWindowEvent(this, kEventLostFocus, this);
    if (IsLiveObject(this))
        CGView::OnKillFocus(next);
}

void CForm::OnPaint()
{
    // Layout index -1 stands for the form itself rather than one of its layout windows.
    PaintLayoutArea(this, m_controls, -1);
}

BOOL CForm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return CGView::OnCommand(wParam, lParam);
}

DWORD CForm::OnDragOver(void* dataObject, DWORD keys, POINT pt)
{
    if (!m_allowDragAndDrop)
        return CGView::OnDragOver(dataObject, keys, pt);
    return FireFormDragEvent(this, kEventDragOver, dataObject, pt) ? 1 : 0;
}

BOOL CForm::OnDrop(void* dataObject, DWORD effect, POINT pt)
{
    if (!m_allowDragAndDrop)
        return CGView::OnDrop(dataObject, effect, pt);
    const bool dropped = FireFormDragEvent(this, kEventDragDrop, dataObject, pt);
    // The drop script may have deleted the form, so the live check has to stand before
    // m_focusOnDrop is read.
    if (dropped && IsLiveObject(this) && m_focusOnDrop)
        ::SetFocus(m_hWnd);
    return dropped ? TRUE : FALSE;
}

// ---- the host's private messages ---------------------------------------------

LRESULT CForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A case that returns keeps its message from CGView; one that breaks passes it on.
    switch (message) {
    case WM_MOUSELEAVE: ResetCaptionButtons(); return 0;
    case WM_NCMOUSELEAVE:
        // The caption buttons are the form's own only when neither the system nor the host draws
        // the frame.
        if (m_systemFrame || m_externalFrame)
            break;
        ResetCaptionButtons();
        return 0;
    case FORM_SETHOSTNUMBER: m_hostNumber = static_cast<int32_t>(wParam); return 0;
    case FORM_GETHOSTNUMBER: return m_hostNumber;
    case FORM_GETMAXBUTTON: return m_maxButton ? 1 : 0;
    case FORM_GETMINBUTTON: return m_minButton ? 1 : 0;
    case FORM_GETONTOP: return m_onTop ? 1 : 0;
    // These four answer with the design values, not with where the window stands now.
    case FORM_GETLEFT: return m_designLeft;
    case FORM_GETTOP: return m_designTop;
    case FORM_GETHEIGHT: return m_designHeight;
    case FORM_GETWIDTH: return m_designWidth;
    case FORM_SETACTIVELOOK: SetActiveLook(wParam != 0); return 0;
    case FORM_SHOWNOACTIVATE: ShowWindow(m_hWnd, SW_SHOWNA); return 0;
    case FORM_SETEXTERNALFRAME: SetExternalFrame(wParam != 0); return 0;
    case FORM_GETEXTERNALFRAME: return m_externalFrame ? 1 : 0;
    // The pointer is read as it stands, so it must be valid in this process. Null sets an empty
    // text.
    case FORM_SETHOSTTEXT: m_hostText = lParam ? reinterpret_cast<const char*>(lParam) : ""; return 0;
    case FORM_GETHOSTTEXT: {
        // At most size - 1 characters and the terminating zero within the
        // buffer; nothing for a size below 2.
        char* buffer = reinterpret_cast<char*>(lParam);
        // Taken as signed, so a size sent as -1 counts as too small instead of as a huge buffer.
        const int64_t size = static_cast<int64_t>(wParam);
        if (!buffer || size < 2) {
            if (buffer && size == 1)
                buffer[0] = '\0';
            return 0;
        }
        int64_t count = m_hostText.GetLength();
        // For the text HELLO and a size of 4 the buffer gets HEL and the zero, and 3 is returned.
        if (count > size - 1)
            count = size - 1;
        std::memcpy(buffer, m_hostText.GetText(), static_cast<size_t>(count));
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    // The length leaves out the terminating zero, so a caller needs a buffer one larger to get the
    // whole text.
    case FORM_GETHOSTTEXTLENGTH: return m_hostText.GetLength();
    case FORM_COMPAREHOSTTEXT:
        return SameTextNoCase(m_hostText.GetText(), lParam ? reinterpret_cast<const char*>(lParam) : "") ? 1 : 0;
    case FORM_BARCODE: FireBarcodeEvent(lParam ? reinterpret_cast<const char*>(lParam) : ""); return 0;
    default: break;
    }
    return CGView::WindowProc(message, wParam, lParam);
}

void CForm::FireBarcodeEvent(const char* text)
{
    FireTextEvent(this, kEventBarcode, GetWindowObject(), m_objectName.GetText(), text ? text : "");
}
