// The form's operations on its controls by internal name: the automation
// setters move, size, anchor and show controls through them, and every
// control window reports its rectangle to its entry here.
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layout.h"
#include "formwindow/separator.h"

namespace {

// The size of the control's layout window: its window size when it has a
// window, else its description size.
SIZE ReferenceSize(CForm* form, const CFormControl* entry)
{
    // An entry with a negative layout index, or whose layout window has no handle yet, falls
    // through to the description size below, so anchors can be set before any window exists.
    if (entry->m_layout >= 0)
        if (CFormLayoutWindow* window = form->GetLayoutWindow(entry->m_layout); window && window->GetSafeHwnd()) {
            RECT r{};
            ::GetClientRect(window->GetSafeHwnd(), &r);
            return SIZE{r.right - r.left, r.bottom - r.top};
        }
    return SIZE{form->GetDescriptionWidth(), form->GetDescriptionHeight()};
}

}  // namespace

BOOL CForm::SetControlRect(const char* internalName, int left, int top, int width, int height)
{
    CFormControl* entry = m_controls ? m_controls->FindByInternalName(internalName) : nullptr;
    if (!entry)
        return FALSE;
    // One value serves both of SetRect's last arguments, so a suspended form switches the two off
    // together.
    const BOOL redraw = m_paintSuspended ? FALSE : TRUE;
    return entry->SetRect(left, top, width, height, redraw, redraw);
}

BOOL CForm::SetControlLeft(const char* internalName, int value)
{
    // The other three values are passed as -1: a left of 40 becomes the call (40, -1, -1, -1). A
    // value of -1 therefore changes nothing, and no setter of this family can place a control at
    // exactly -1.
    return SetControlRect(internalName, value, -1, -1, -1);
}

BOOL CForm::SetControlTop(const char* internalName, int value)
{
    return SetControlRect(internalName, -1, value, -1, -1);
}

BOOL CForm::SetControlWidth(const char* internalName, int value)
{
    return SetControlRect(internalName, -1, -1, value, -1);
}

BOOL CForm::SetControlHeight(const char* internalName, int value)
{
    return SetControlRect(internalName, -1, -1, -1, value);
}

BOOL CForm::SetControlAnchors(const char* internalName, uint32_t flags, double left, double top, double width,
                              double height)
{
    CFormControl* entry = m_controls ? m_controls->FindByInternalName(internalName) : nullptr;
    if (!entry)
        return FALSE;
    const SIZE reference = ReferenceSize(this, entry);
    // The entry keeps a position and a size while SetAnchors takes edges, so left 10 with width 80
    // gives a right edge of 90. The present rectangle is the base here, not the m_design values.
    const RECT design{entry->m_left, entry->m_top, entry->m_left + entry->m_width, entry->m_top + entry->m_height};
    entry->SetAnchors(design, reference.cx, reference.cy, flags, left, top, width, height);
    return TRUE;
}

BOOL CForm::SetControlVisible(const char* internalName, BOOL visible)
{
    return m_controls ? m_controls->SetControlVisible(internalName, visible) : FALSE;
}

namespace {

// The four separator setters share this; each fills in one value and passes -1 for the rest. It
// does not call LayoutSeparators itself, so the call does not by itself run the placing of the
// other separators.
BOOL MoveSeparator(CForm* form, int32_t list, const char* internalName, int left, int top, int width, int height)
{
    CFormControlsArray* controls = form->GetControls();
    CFormControl* entry = controls ? controls->FindSeparatorByInternalName(list, internalName) : nullptr;
    if (!entry)
        return FALSE;
    const BOOL redraw = form->m_paintSuspended ? FALSE : TRUE;
    return entry->SetRect(left, top, width, height, redraw, redraw);
}

}  // namespace

BOOL CForm::SetSeparatorLeft(int32_t list, const char* internalName, int value)
{
    return MoveSeparator(this, list, internalName, value, -1, -1, -1);
}

BOOL CForm::SetSeparatorTop(int32_t list, const char* internalName, int value)
{
    return MoveSeparator(this, list, internalName, -1, value, -1, -1);
}

BOOL CForm::SetSeparatorWidth(int32_t list, const char* internalName, int value)
{
    return MoveSeparator(this, list, internalName, -1, -1, value, -1);
}

BOOL CForm::SetSeparatorHeight(int32_t list, const char* internalName, int value)
{
    return MoveSeparator(this, list, internalName, -1, -1, -1, value);
}

void CForm::ReportControlRect(const char* name, int left, int top, int width, int height)
{
    CFormControl* entry = m_controls ? m_controls->FindByInternalName(name) : nullptr;
    if (!entry)
        return;
    // The window has this rectangle already, so the fields are written directly instead of going
    // through SetRect. A -1 is stored here like any other number; it does not mean "keep" as it
    // does in SetControlRect. A name without an entry is ignored.
    entry->m_left = left;
    entry->m_top = top;
    entry->m_width = width;
    entry->m_height = height;
}

void CForm::StoreControlDesignValue(const char* name, int which, int value)
{
    CFormControl* entry = m_controls ? m_controls->FindByInternalName(name) : nullptr;
    if (!entry)
        return;
    // The codes 0 to 3 stand for left, top, width and height, and any other code changes nothing.
    // The present rectangle stays as it is; LayoutOnCreate later places the separators from these
    // design values.
    switch (which) {
    case 0: entry->m_designLeft = value; break;
    case 1: entry->m_designTop = value; break;
    case 2: entry->m_designWidth = value; break;
    case 3: entry->m_designHeight = value; break;
    default: break;
    }
}

void CForm::SetControlAnchor(const char* name, int flags, const double* factors, const RECT& rect)
{
    CFormControl* entry = m_controls ? m_controls->FindByInternalName(name) : nullptr;
    if (!entry)
        return;
    // The design rectangle comes from the caller, unlike in SetControlAnchors, which takes the
    // entry's own. Only the reference size is worked out here.
    const SIZE reference = ReferenceSize(this, entry);
    const double none[4] = {0, 0, 0, 0};
    // Without factors all four are 0. An array that is given must hold at least four numbers, in
    // the order left, top, width, height.
    const double* f = factors ? factors : none;
    entry->SetAnchors(rect, reference.cx, reference.cy, static_cast<uint32_t>(flags), f[0], f[1], f[2], f[3]);
}

int CForm::GetControlAnchor(const char* name) const
{
    CFormControl* entry = m_controls ? m_controls->FindByInternalName(name) : nullptr;
    // An unknown name gives 0, which the caller cannot tell from a control without anchor flags.
    return entry ? static_cast<int>(entry->m_anchor) : 0;
}

const char* CForm::DrawnItemName(const CObject* item) const
{
    if (!m_controls || !item)
        return nullptr;
    // The item is found by comparing object pointers, one entry after the other. The text returned
    // belongs to the entry, so it must not be kept beyond the entry's life or a change of its
    // name.
    for (int32_t i = 0; i < m_controls->GetCount(); ++i)
        if (const CFormControl* entry = m_controls->GetAt(i); entry && entry->GetObject() == item)
            return entry->m_internalName.GetText();
    return nullptr;
}
