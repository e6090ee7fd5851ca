/*
 * Keeps one entry for each control of a form, so that the form can place, show, draw and describe
 * its controls without asking whether they are real windows or objects it paints itself.
 * CreateObjects makes the automation object first, gets the control through it, applies the
 * descriptions and calls Realise when the form already has a window; otherwise Realise has to
 * follow later. Most methods branch on the control's type: labels, group boxes, images and
 * separators are handled directly, and the rest go through GetWindow, which gives null for a
 * control that is gone. The entry's own rectangle says where a window will be created and is read
 * back after a move. Page frames also keep lists of the items on their pages here.
 */
#include "formwindow/formcontrols.h"

#include <new>

#include "automation/factory.h"
#include "automation/object.h"
#include "core/base/object.h"
#include "core/base/process.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "forms/controls/drawnkeys.h"
#include "forms/formresources.h"
#include "forms/libraryres.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/layout.h"
#include "formwindow/separator.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"
#include "ui/controls/tabctrl/tabctrl.h"

// Types drawn by the form, without a window handle. GetWindow relies on this list: a drawn type
// missing from it would be cast to CGWnd.
bool IsDrawnControlType(int32_t type)
{
    return type == kControlLabel || type == kControlGroupBox || type == kControlImage || type == kControlFormSeparator;
}

namespace {

// Relies on the order of the type numbers. A type numbered after kControlProgressBar would get no
// automation object in CreateObjects, and without that object no control is made.
bool IsKnownType(int32_t type)
{
    return type >= kControlButton && type <= kControlProgressBar;
}

// The IObject face of an automation object, with one reference the caller
// releases; null when it is not one of ours.
IObject* AsObject(IDispatch* object)
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IObject, &found)) || !found)
        return nullptr;
    // The pointer goes back through IDispatch before the cast down. A direct cast from void* would
    // be off if IDispatch were not the first base of IObject.
    return static_cast<IObject*>(static_cast<IDispatch*>(found));
}

// The window object a layout index stands for: its layout window, else the
// form itself.
CGWnd* HostOfLayout(CForm* form, int32_t layout)
{
    if (!form)
        return nullptr;
    // A layout window counts only once it has a handle; until then, and for a negative index, the
    // form is the host.
    if (layout >= 0)
        if (CFormLayoutWindow* window = form->GetLayoutWindow(layout); window && window->GetSafeHwnd())
            return window;
    return form;
}

}  // namespace

// ---- CFormControl ------------------------------------------------------------

CFormControl::CFormControl(CForm* form, CFormControlsArray* list, CEvaluate* evaluator, int32_t layout,
                           const char* classId, const char* objectName, int32_t type)
    : m_classId(classId ? classId : ""),
      m_internalName(MakeUniqueName("CTRL")),
      m_objectName(objectName && *objectName ? objectName : ""),
      m_form(form),
      m_list(list),
      m_evaluator(evaluator),
      m_layout(layout),
      m_type(type)
{
    // A null or empty name has become an empty text above, so missing and blank names both get a
    // unique one here.
    if (m_objectName.IsBlank())
        m_objectName = MakeUniqueName("OBJ");
}

CFormControl::~CFormControl()
{
    // The member is cleared before the delete, so a call that reaches this entry meanwhile gets
    // null from GetWindow instead of a half-destroyed control.
    CObject* window = m_window;
    m_window = nullptr;
    // An entry of type kControlForm does not own its window. The live check covers a control that
    // was already deleted elsewhere.
    if (m_type != kControlForm && IsLiveObject(window)) {
        NotifyWrappedDestroyed(window);  // its automation object forgets it
        delete window;
    }
    // Gives back the reference CreateObjects got from the factory, once the control is gone.
    if (m_object) {
        IDispatch* object = m_object;
        m_object = nullptr;
        object->Release();
    }
}

// The control is made by or attached to its automation object, so without that object there is no
// control.
CObject* CFormControl::CreateWindowObject(int32_t type, const char* branchList, IDispatch* object)
{
    IObject* face = AsObject(object);
    if (!face)
        return nullptr;
    CObject* made = nullptr;
    if (type == kControlFormSeparator) {
        // The separator is the form window's own drawn object.
        auto* separator = new (std::nothrow)
            CFormSeparator(m_classId.GetText(), m_internalName.GetText(), m_form ? m_form->m_metadata : nullptr);
        if (separator)
            made =
                face->AttachWrapped(type, separator, m_classId.GetText(), m_classId.GetText(), m_objectName.GetText());
    } else {
        made = face->CreateWrapped(type, m_classId.GetText(), m_classId.GetText(), m_objectName.GetText(), branchList);
    }
    // Gives back only the reference AsObject took; the caller's reference to object is untouched.
    face->Release();
    return made;
}

namespace {

// The picture's image list: the form resources' image sets, else the
// shared list; a set that is none of them is one of the library's strips.
void PrepareImageSet(CImageCtrl* image, CForm* form)
{
    CFormResources* resources = form && form->m_metadata ? form->m_metadata->GetResources() : nullptr;
    if (!image->m_images)
        image->m_images = resources ? &resources->GetImageList() : GetSharedImageList();
    const int set = image->m_settings[0];
    // There is nothing to load for a set of 0 or less or for a strip the list already has. This
    // lets DrawDrawnObject call the function at each paint without loading again.
    if (set <= 0 || image->m_images->FindStrip(set) >= 0)
        return;
    // Only the form resources' own list is filled through the resources; a different list that the
    // image already had gets the strip directly.
    if (resources && image->m_images == &resources->GetImageList())
        resources->LoadBuiltinImageSet(set, kLibraryStripCell, kLibraryStripCell);
    else
        image->m_images->LoadBitmapStrip(LibraryModuleHandle(), set, kLibraryStripCell, kLibraryStripCell, CLR_INVALID,
                                         0);
}

}  // namespace

// Drawn controls are finished inside the switch. Window controls go on below it to get their
// identity, their descriptions and, if the form has a window, their own.
void CFormControl::CreateObjects(CForm* form, const char* description, const char* branchList)
{
    m_form = form;
    if (IsKnownType(m_type) && m_type != kControlForm) {
        void* made = nullptr;
        if (SUCCEEDED(ObjectFactory(InterfaceOfControlType(m_type), &made)) && made)
            m_object = static_cast<IDispatch*>(made);
    }
    // With an unknown type or a failed factory m_object is null, so m_window becomes null too and
    // the entry stays without a control.
    m_window = CreateWindowObject(m_type, branchList, m_object);
    if (!m_window)
        return;
    const bool hasDescription = description && *description;
    CGWnd* host = HostOfLayout(form, m_layout);
    switch (m_type) {
    case kControlLabel: {
        auto* label = static_cast<CStatic*>(m_window);
        label->m_owner = host;
        // The entry takes over the label's rectangle as both its design and its current place: 10,
        // 20, 110, 40 gives left 10, top 20, width 100 and height 20.
        const RECT r = label->GetRect();
        m_designLeft = m_left = r.left;
        m_designTop = m_top = r.top;
        m_designWidth = m_width = r.right - r.left;
        m_designHeight = m_height = r.bottom - r.top;
        return;
    }
    case kControlGroupBox: {
        auto* box = static_cast<CGroupBox*>(m_window);
        box->m_owner = host;
        m_designLeft = m_left = box->m_rect.left;
        m_designTop = m_top = box->m_rect.top;
        m_designWidth = m_width = box->m_rect.right - box->m_rect.left;
        m_designHeight = m_height = box->m_rect.bottom - box->m_rect.top;
        return;
    }
    case kControlImage: {
        auto* image = static_cast<CImageCtrl*>(m_window);
        image->m_owner = host;
        // The form resources' image sets; a number that is none of them is
        // one of the library's strips.
        PrepareImageSet(image, form);
        // Has to come before the copies below, which take whatever width and height the image has
        // by then.
        if (image->m_state[0])
            image->UpdateImageSize();
        m_designLeft = m_left = image->m_x;
        m_designTop = m_top = image->m_y;
        m_designWidth = m_width = image->m_width;
        m_designHeight = m_height = image->m_height;
        return;
    }
    case kControlFormSeparator: {
        auto* separator = static_cast<CFormSeparator*>(m_window);
        separator->SetObject(m_object);
        if (form) {
            separator->m_colors.SetColor(1, static_cast<CGColorValue>(form->m_colors.GetColor(1)));
            separator->m_host = form;
        }
        if (hasDescription)
            separator->ApplyDescription(description, 0);
        // A separator belongs to the form itself and not to a layout window, whatever layout the
        // entry was made with.
        m_layout = -1;
        separator->m_form = form;
        return;
    }
    default: break;
    }
    CGWnd* wnd = GetWindow();
    if (!wnd)
        return;
    // The window takes its identity in the form: its class's descriptions,
    // its scripts under the internal name, the form's environment.
    wnd->m_objectId = m_classId;
    wnd->m_objectName = m_internalName;
    if (form) {
        wnd->m_metadata = form->m_metadata;
        wnd->m_dataSource = form->m_dataSource;
    }
    wnd->m_evaluator = m_evaluator;
    wnd->m_branchList = branchList ? branchList : "";
    wnd->m_ownerForm = form;
    if (m_object && wnd->GetWindowObject() != m_object)
        wnd->SetWindowObject(m_object);
    // The class's descriptions come first and the control's own description after them, so the
    // latter has the last word. A control without a class is only entered in the metadata under
    // its internal name.
    if (!m_classId.IsBlank())
        wnd->ApplyObjectDescriptions();
    else if (wnd->m_metadata)
        wnd->m_metadata->AddObject("", wnd->m_objectName.GetText());
    // A description that fails leaves the control made but without a window.
    if (hasDescription && !wnd->ApplyDescription(description, 0))
        return;
    if (form && form->GetSafeHwnd()) {
        // Only the left edge is tested for the marker. If it is unset, the entry keeps its own
        // rectangle for the creation.
        if (wnd->m_left != CGWnd::kUnsetCoordinate) {
            m_designLeft = m_left = wnd->m_left;
            m_designTop = m_top = wnd->m_top;
            m_designWidth = m_width = wnd->m_width;
            m_designHeight = m_height = wnd->m_height;
        }
        Realise(form, nullptr);
    }
}

// Gives the entry's control its window or, for a drawn control, its host. It can be called again:
// a control that already has a window returns TRUE and nothing changes.
BOOL CFormControl::Realise(CForm* form, CGWnd* parent)
{
    CGWnd* wnd = GetWindow();
    if (wnd && wnd->GetSafeHwnd())
        return TRUE;
    // The form's window must exist first, since the control is created on it or on one of its
    // layout windows.
    if (!form || !form->GetSafeHwnd() || !m_window || m_type == kControlForm)
        return FALSE;
    // A parent given by the caller goes before the window of the entry's layout.
    CGWnd* host = parent ? parent : HostOfLayout(form, m_layout);
    switch (m_type) {
    case kControlLabel: static_cast<CStatic*>(m_window)->m_owner = host; return TRUE;
    case kControlGroupBox: static_cast<CGroupBox*>(m_window)->m_owner = host; return TRUE;
    case kControlImage: static_cast<CImageCtrl*>(m_window)->m_owner = host; return TRUE;
    // The separator takes the form even when a parent was given; host is not used for it.
    case kControlFormSeparator:
        static_cast<CFormSeparator*>(m_window)->m_host = form;
        static_cast<CFormSeparator*>(m_window)->m_form = form;
        return TRUE;
    default: break;
    }
    if (!wnd)
        return FALSE;
    // The window is created where the entry stands now.
    wnd->m_createLeft = m_left;
    wnd->m_createTop = m_top;
    wnd->m_createWidth = m_width;
    wnd->m_createHeight = m_height;
    // A style of 0 counts as not set and takes the default, which contains WS_VISIBLE, so such a
    // control comes up visible.
    const DWORD style = wnd->m_windowStyle ? wnd->m_windowStyle : 0x56010000u;
    const bool visible = (style & WS_VISIBLE) != 0;
    if (!visible)
        wnd->m_windowStyle = style;  // CreateInForm keeps a hidden control hidden
    return wnd->CreateInForm(form, host, visible ? TRUE : FALSE);
}

// Moves the control and then the entry. -1 keeps a value: left -1, top 50, width -1, height -1 on
// 10, 20, 100, 30 gives 10, 50, 100, 30. A coordinate of exactly -1 therefore cannot be set.
BOOL CFormControl::SetRect(int left, int top, int width, int height, BOOL redraw, BOOL repaint)
{
    if (m_type == 0 || !m_window)
        return FALSE;
    const int l = left == -1 ? m_left : left;
    const int t = top == -1 ? m_top : top;
    const int w = width == -1 ? m_width : width;
    const int h = height == -1 ? m_height : height;
    switch (m_type) {
    case kControlLabel: {
        auto* label = static_cast<CStatic*>(m_window);
        // Invalidated before and after the move, so that both the old and the new area are painted
        // again.
        if (redraw)
            label->Invalidate(false);
        label->SetRect(l, t, w, h, true);
        // The entry takes what the label reports back, which need not be the rectangle asked for.
        const RECT r = label->GetRect();
        m_left = r.left;
        m_top = r.top;
        m_width = r.right - r.left;
        m_height = r.bottom - r.top;
        if (redraw)
            label->Invalidate(repaint != FALSE);
        return TRUE;
    }
    case kControlGroupBox: {
        auto* box = static_cast<CGroupBox*>(m_window);
        if (redraw)
            box->Invalidate(false);
        // The box stores edges, not a size: 10, 20, 100, 30 becomes right 110 and bottom 50.
        box->m_rect = RECT{l, t, l + w, t + h};
        m_left = l;
        m_top = t;
        m_width = w;
        m_height = h;
        if (redraw)
            box->Invalidate(repaint != FALSE);
        return TRUE;
    }
    case kControlImage: {
        auto* image = static_cast<CImageCtrl*>(m_window);
        if (redraw)
            image->Invalidate(false);
        image->m_x = l;
        image->m_y = t;
        image->m_width = w;
        image->m_height = h;
        m_left = l;
        m_top = t;
        m_width = w;
        m_height = h;
        if (redraw)
            image->Invalidate(repaint != FALSE);
        return TRUE;
    }
    case kControlFormSeparator: {
        auto* separator = static_cast<CFormSeparator*>(m_window);
        if (redraw)
            separator->Invalidate(FALSE);
        separator->SetRect(l, t, w, h, FALSE);
        m_left = separator->m_left;
        m_top = separator->m_top;
        m_width = separator->m_width;
        m_height = separator->m_height;
        if (redraw)
            separator->Invalidate(repaint);
        return TRUE;
    }
    default: break;
    }
    CGWnd* wnd = GetWindow();
    if (!wnd)
        return FALSE;
    // Before the window exists only the stored rectangle changes; afterwards the window itself is
    // moved.
    if (wnd->GetSafeHwnd())
        wnd->MoveWindowClamped(l, t, w, h, redraw);
    else
        wnd->SetRectClamped(l, t, w, h, FALSE, TRUE);
    // Both calls may clamp the values, so the rectangle is read back rather than taken from l, t,
    // w and h.
    const RECT r = GetCurrentRect();
    m_left = r.left;
    m_top = r.top;
    m_width = r.right - r.left;
    m_height = r.bottom - r.top;
    return TRUE;
}

BOOL CFormControl::DeferMove(int dx, int dy, HDWP* batch, BOOL redraw)
{
    if (m_type == 0 || !m_window)
        return FALSE;
    // A drawn control has no window to put into the batch, so it is moved at once and batch may be
    // null.
    if (IsDrawnControlType(m_type)) {
        SetVisible(FALSE);
        SetRect(m_left + dx, m_top + dy, m_width, m_height, FALSE, FALSE);
        SetVisible(TRUE);
        return TRUE;
    }
    CGWnd* wnd = GetWindow();
    if (!wnd)
        return FALSE;
    // For a window the offset goes only into the batch: with m_left 10 and dx 5 the window is sent
    // to 15 while the entry stays at 10.
    wnd->SetRectClamped(m_left, m_top, m_width, m_height, FALSE, FALSE);
    if (!batch || !*batch || !wnd->GetSafeHwnd())
        return FALSE;
    UINT flags = SWP_NOZORDER | SWP_NOOWNERZORDER;
    if (!redraw)
        flags |= SWP_NOSIZE;
    *batch = ::DeferWindowPos(*batch, wnd->GetSafeHwnd(), nullptr, m_left + dx, m_top + dy, m_width, m_height, flags);
    // DeferWindowPos may return a different handle, so the caller must go on with the one stored
    // in batch. Null means the batch has failed and must not be ended.
    return *batch != nullptr;
}

void CFormControl::Invalidate(BOOL updateNow)
{
    switch (GetType()) {
    case kControlLabel: static_cast<CStatic*>(m_window)->Invalidate(updateNow != FALSE); break;
    case kControlGroupBox: static_cast<CGroupBox*>(m_window)->Invalidate(updateNow != FALSE); break;
    case kControlImage: static_cast<CImageCtrl*>(m_window)->Invalidate(updateNow != FALSE); break;
    case kControlFormSeparator: static_cast<CFormSeparator*>(m_window)->Invalidate(updateNow); break;
    case 0: break;
    default:
        if (CGWnd* wnd = GetWindow())
            wnd->Invalidate(TRUE, updateNow);
        break;
    }
}

// First of two painting passes. It paints the control and cuts its area out of region, so that the
// background filled later does not cover it. DrawOverlay is the second pass.
void CFormControl::DrawDrawnObject(HDC dc, HRGN region, COLORREF background)
{
    RECT r{};
    bool visible = false;
    switch (GetType()) {
    case kControlLabel: {
        auto* label = static_cast<CStatic*>(m_window);
        // Labels above layer 0 are painted over the rest (DrawOverlay).
        if (label->IsOverlay())
            return;
        visible = label->m_visible;
        label->Paint(dc, background);
        r = label->GetRect();
        break;
    }
    case kControlGroupBox:
        // Drawn over the background with the overlays (DrawOverlay): the
        // box keeps no area of its own from the background fill.
        return;
    case kControlImage: {
        auto* image = static_cast<CImageCtrl*>(m_window);
        visible = image->IsVisible();
        // The description may name its set after creation.
        PrepareImageSet(image, m_form);
        image->Draw(dc, background);
        r = image->GetRect();
        break;
    }
    case kControlFormSeparator: {
        auto* separator = static_cast<CFormSeparator*>(m_window);
        if (separator->m_visible)
            separator->Paint(dc);
        if (region)
            separator->ExcludeFromRegion(region);
        return;
    }
    default: return;
    }
    // A hidden control stays in the region and its place is filled with background. For 10, 10,
    // 60, 30 the cut reaches up to, but not including, column 60 and row 30.
    if (visible && region) {
        HRGN cut = ::CreateRectRgn(r.left, r.top, r.right, r.bottom);
        ::CombineRgn(region, region, cut, RGN_DIFF);
        ::DeleteObject(cut);
    }
}

void CFormControl::DrawOverlay(HDC dc, COLORREF background)
{
    // A group box frames the controls inside it and lets the background
    // show through: it is drawn once the background is filled.
    if (GetType() == kControlGroupBox) {
        auto* box = static_cast<CGroupBox*>(m_window);
        if (box->m_visible)
            box->Draw(dc);
        return;
    }
    // The same IsOverlay test as in DrawDrawnObject, turned round, so a label is painted in one of
    // the two passes and not in both.
    if (GetType() == kControlLabel) {
        auto* label = static_cast<CStatic*>(m_window);
        if (label->IsOverlay())
            label->Paint(dc, background);
    }
}

// Hands one key of a description to the control, by the way its type takes it: separators and
// windows get the arguments unchanged, the other drawn objects a shorter set.
void CFormControl::ApplyElement(DescriptionRecord* record, const char* owner, int kind, const char* key,
                                const char* value, int end, CTagTextParser* reader)
{
    switch (GetType()) {
    case 0: return;
    case kControlFormSeparator:
        static_cast<CFormSeparator*>(m_window)->SetProperty(record, owner, kind, key, value, end, reader);
        return;
    case kControlLabel:
    case kControlGroupBox:
    case kControlImage:
        // The end value counts only for kind 0 and is otherwise passed as 0. Without a form the
        // resource texts are taken as on.
        ApplyDrawnObjectKey(m_window, GetType(), record, key, value, kind == 0 ? end : 0,
                            m_form ? m_form->m_resourceTexts != FALSE : true);
        return;
    default:
        if (CGWnd* wnd = GetWindow())
            wnd->SetProperty(record, owner, kind, key, value, end, reader);
        return;
    }
}

BOOL CFormControl::BeginDescription(int layer)
{
    CGWnd* wnd = GetWindow();
    // A drawn control has nothing to prepare, so TRUE lets the description go on.
    return wnd ? wnd->BeginDescription(layer) : TRUE;
}

BOOL CFormControl::EndDescription(int layer)
{
    CGWnd* wnd = GetWindow();
    return wnd ? wnd->EndDescription(layer) : TRUE;
}

// The one way from the entry to a CGWnd. The type is tested because drawn objects must not be
// cast, and the live check because a script can delete a control behind the entry's back. Ask
// again after running scripts instead of keeping the pointer.
CGWnd* CFormControl::GetWindow() const
{
    if (!m_window || IsDrawnControlType(m_type) || !IsLiveObject(m_window))
        return nullptr;
    return static_cast<CGWnd*>(m_window);
}

CStatic* CFormControl::GetLabel() const
{
    // This and the getters below give null when the entry is of another type, so a caller can use
    // them as a type test.
    return GetType() == kControlLabel ? static_cast<CStatic*>(m_window) : nullptr;
}

CGroupBox* CFormControl::GetGroupBox() const
{
    return GetType() == kControlGroupBox ? static_cast<CGroupBox*>(m_window) : nullptr;
}

CImageCtrl* CFormControl::GetImage() const
{
    return GetType() == kControlImage ? static_cast<CImageCtrl*>(m_window) : nullptr;
}

CFormSeparator* CFormControl::GetSeparator() const
{
    return GetType() == kControlFormSeparator ? static_cast<CFormSeparator*>(m_window) : nullptr;
}

CTabCtrl* CFormControl::GetPageFrame() const
{
    return GetType() == kControlPageFrame ? static_cast<CTabCtrl*>(m_window) : nullptr;
}

void CFormControl::SetVisible(BOOL visible)
{
    switch (GetType()) {
    case 0: return;
    case kControlLabel: SetItemVisible(static_cast<CStatic*>(m_window), visible != FALSE); return;
    case kControlGroupBox: SetItemVisible(static_cast<CGroupBox*>(m_window), visible != FALSE); return;
    case kControlImage: SetItemVisible(static_cast<CImageCtrl*>(m_window), visible != FALSE); return;
    case kControlFormSeparator: {
        auto* separator = static_cast<CFormSeparator*>(m_window);
        separator->m_visible = visible;
        separator->Invalidate(FALSE);
        return;
    }
    default: break;
    }
    CGWnd* wnd = GetWindow();
    if (!wnd)
        return;
    // The style is changed even before the window exists. Hiding a control with style 0 stores
    // 0x46010000; Realise then finds no WS_VISIBLE and creates it hidden.
    if (visible)
        wnd->m_windowStyle = (wnd->m_windowStyle ? wnd->m_windowStyle : 0x56010000u) | WS_VISIBLE;
    else
        wnd->m_windowStyle = (wnd->m_windowStyle ? wnd->m_windowStyle : 0x56010000u) & ~WS_VISIBLE;
    if (wnd->GetSafeHwnd())
        ::ShowWindow(wnd->GetSafeHwnd(), visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// The answer comes from the drawn object's flag, from the window, or from the stored style while
// there is no window.
BOOL CFormControl::IsVisible() const
{
    switch (GetType()) {
    case 0: return FALSE;
    case kControlLabel: return static_cast<CStatic*>(m_window)->m_visible;
    case kControlGroupBox: return static_cast<CGroupBox*>(m_window)->m_visible;
    case kControlImage: return static_cast<CImageCtrl*>(m_window)->IsVisible();
    case kControlFormSeparator: return static_cast<CFormSeparator*>(m_window)->m_visible;
    default: break;
    }
    CGWnd* wnd = GetWindow();
    if (!wnd)
        return FALSE;
    // IsWindowVisible also asks the parents, so a control on a hidden form or page answers FALSE
    // although its own style has WS_VISIBLE.
    if (wnd->GetSafeHwnd())
        return ::IsWindowVisible(wnd->GetSafeHwnd());
    const DWORD style = wnd->m_windowStyle ? wnd->m_windowStyle : 0x56010000u;
    return (style & WS_VISIBLE) != 0;
}

void CFormControl::SetEnabled(BOOL enabled)
{
    switch (GetType()) {
    case 0: return;
    case kControlLabel: static_cast<CStatic*>(m_window)->SetFlag(enabled != FALSE); return;
    case kControlGroupBox: static_cast<CGroupBox*>(m_window)->m_enabled = enabled != FALSE; return;
    case kControlImage: static_cast<CImageCtrl*>(m_window)->m_state[1] = enabled != FALSE; return;
    // A separator has no enabled state here, so the call leaves it as it is.
    case kControlFormSeparator: return;
    default: break;
    }
    if (CGWnd* wnd = GetWindow())
        wnd->EnableWindow(enabled);
}

void CFormControl::SetCommandId(int id)
{
    if (CGWnd* wnd = GetWindow()) {
        // Both stored ids are set before the window is looked at, and an existing window gets the
        // new id too. For a drawn control nothing happens.
        wnd->m_commandId = id;
        wnd->m_controlId = id;
        if (wnd->GetSafeHwnd())
            ::SetWindowLongPtrA(wnd->GetSafeHwnd(), GWLP_ID, id);
    }
}

BOOL CFormControl::IsValidWindow() const
{
    CGWnd* wnd = GetWindow();
    // A stored handle can outlast its window, so IsWindow is asked as well.
    return wnd && wnd->GetSafeHwnd() && ::IsWindow(wnd->GetSafeHwnd());
}

// Looks in three places: the real window, then the control's stored rectangle, then the entry's
// own. SetRect relies on it to read back a clamped move.
RECT CFormControl::GetCurrentRect() const
{
    CGWnd* wnd = GetWindow();
    if (wnd && wnd->GetSafeHwnd()) {
        RECT r{};
        ::GetWindowRect(wnd->GetSafeHwnd(), &r);
        // Screen coordinates become those of the parent's client area; the 2 converts both corners
        // at once. With the client area at 300, 200 on the screen, a window at 310, 220 gives 10,
        // 20.
        if (HWND parent = ::GetParent(wnd->GetSafeHwnd()))
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    if (wnd && wnd->m_left != CGWnd::kUnsetCoordinate)
        return RECT{wnd->m_left, wnd->m_top, wnd->m_left + wnd->m_width, wnd->m_top + wnd->m_height};
    return RECT{m_left, m_top, m_left + m_width, m_top + m_height};
}

// ---- pages ----------------------------------------------------------------------

void CFormControl::AddPage(int32_t pageId)
{
    // Page ids stay unique: adding one that exists changes nothing. A new page starts with -1,
    // meaning no current item.
    if (!FindPage(pageId))
        m_pages.push_back(FormPage{pageId, -1, {}});
}

// The result points into m_pages, so do not keep it across an AddPage.
FormPage* CFormControl::FindPage(int32_t pageId)
{
    for (FormPage& page : m_pages)
        if (page.pageId == pageId)
            return &page;
    return nullptr;
}

bool CFormControl::AddPageItem(int32_t pageId, const FormPageItem& item)
{
    FormPage* page = FindPage(pageId);
    // An item for an unknown page is refused rather than creating the page, so AddPage has to come
    // first.
    if (!page)
        return false;
    page->items.push_back(item);
    return true;
}

FormPageItem* CFormControl::GetPageItem(int32_t pageId, int32_t index)
{
    FormPage* page = FindPage(pageId);
    // An index outside the list gives null, as does an unknown page. An item that was dropped is
    // still returned, with its pointers null.
    if (!page || index < 0 || index >= static_cast<int32_t>(page->items.size()))
        return nullptr;
    return &page->items[static_cast<size_t>(index)];
}

void CFormControl::SetCurrentPageItem(CGWnd* window)
{
    if (!window)
        return;
    for (FormPage& page : m_pages)
        for (size_t i = 0; i < page.items.size(); ++i)
            if (page.items[i].kind == kPageItemWindow && page.items[i].object == window) {
                // The first page holding the window gets it as its current item, and the search
                // ends there. A window found nowhere leaves the pages as they were.
                page.current = static_cast<int32_t>(i);
                return;
            }
}

void CFormControl::DropPageItems(const CObject* object)
{
    if (!object)
        return;
    for (FormPage& page : m_pages)
        for (FormPageItem& item : page.items)
            if (item.object == object) {
                // The item is emptied but stays in the list, so the indexes of the others and the
                // page's current number still fit.
                item.object = nullptr;
                item.automation = nullptr;
            }
}

void CFormControl::SetPageItemsVisible(const CObject* object, bool visible)
{
    // Dropped items have a null object, so a null argument would match all of them.
    if (!object)
        return;
    // Sets the flag on each item that holds the object, on all pages. The control itself is not
    // shown or hidden here.
    for (FormPage& page : m_pages)
        for (FormPageItem& item : page.items)
            if (item.object == object)
                item.visible = visible;
}
