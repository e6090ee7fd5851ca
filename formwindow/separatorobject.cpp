/*
 * Answers a script's calls on a form separator in two steps: GetIDsOfNames turns a member name
 * into a number, and InvokeMember reads or writes the wrapped CFormSeparator by that number.
 * Separator and object point at each other once AttachSeparator has run; until then property calls
 * fail with OLE_E_BLANK. Destroying the object also destroys the separator if the two are still
 * paired. Names and numbers not handled here go on to IObject.
 */
#include "formwindow/separatorobject.h"

#include <string>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/variantout.h"
#include "core/text/textutil.h"
#include "core/value/variantconv.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/separator.h"

namespace {

// Each number here has a case of the same number in InvokeMember. A name added without its case
// would be found, but its calls would end in the default branch and do nothing.
const DispatchName kSeparatorNames[] = {
    {"visible", 251}, {"backcolor", 252}, {"orientation", 253}, {"left", 254},      {"top", 255},
    {"width", 256},   {"height", 257},    {"startanchor", 260}, {"endanchor", 261}, {"refresh", 1250},
};

}  // namespace

CoIFormSeparator::CoIFormSeparator()
{
    m_classIID = IID_IFormSeparator;
}

CoIFormSeparator::~CoIFormSeparator()
{
    // A separator whose object this is goes with it.
    CFormSeparator* separator = GetSeparatorObject();
    // The separator may have been given another object since, and then it is left alone. Both
    // links are cut before the delete, so that the separator does not reach back into an object
    // that is half destroyed.
    if (separator && separator->GetObject() == static_cast<IDispatch*>(this)) {
        DetachWrapped();
        separator->m_object = nullptr;
        delete separator;
    }
}

bool CoIFormSeparator::Answers(REFIID iid) const
{
    return iid == IID_IFormSeparator || IObject::Answers(iid);
}

void CoIFormSeparator::AttachSeparator(CFormSeparator* separator)
{
    if (!separator)
        return;
    // Type 13 even when attached: the base takes any other code for a
    // window and would treat the separator as one.
    AttachWrapped(13, separator, "", "", "");
    separator->SetObject(this);
}

CFormSeparator* CoIFormSeparator::GetSeparatorObject() const
{
    // Null both when nothing is wrapped and when the wrapped thing is not a separator, so callers
    // must test the result.
    return dynamic_cast<CFormSeparator*>(GetWrapped());
}

HRESULT CoIFormSeparator::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        // The separator's own names are tried before those of IObject. The catch keeps C++
        // exceptions from crossing the COM boundary, where callers expect an HRESULT.
        if (FindOwnDispatchIds(kSeparatorNames, names, count, ids))
            return S_OK;
        return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT CoIFormSeparator::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // This comes before the arguments are reversed, so the base receives them in the order in
    // which they arrived.
    if (id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    CFormSeparator* separator = GetSeparatorObject();
    if (!separator)
        return SetError(OLE_E_BLANK);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    int32_t number = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (put) {
        const VARIANT* named = PutValueOf(params);
        if (!named)
            return SetError(E_INVALIDARG);
        const VARIANT& value = *named;
        // Fractions are cut off before the flag is derived, so number and flag agree: a put of 0.7
        // gives number 0 and flag false.
        if (value.vt == VT_R4 || value.vt == VT_R8) {
            number = TruncatedInteger(value);
            flag = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            number = VariantToInt(&value);
            flag = VariantToBool(&value);
        }
    }
    SetError(S_OK);
    auto answer = [result](int32_t n) {
        if (result)
            SetVariantLong(result, n);
        return S_OK;
    };
    switch (id) {
    case 251:
        if (!put) {
            if (result)
                SetVariantBool(result, separator->m_visible != FALSE);
            return S_OK;
        }
        // Already so: nothing to do; else the form shows or hides the
        // entry of this separator's name, so the layout follows.
        if ((flag == VARIANT_TRUE && separator->m_visible) || (number == 0 && !separator->m_visible))
            return S_OK;
        {
            // The change goes through the form's entry where there is one; a separator without a
            // form or an entry just has its own flag set. The layout runs only once the form has a
            // window.
            CForm* form = separator->m_form;
            CFormControlsArray* controls = form ? form->GetControls() : nullptr;
            CFormControl* entry = controls ? controls->FindSeparatorByInternalName(separator->m_vertical ? 1 : 0,
                                                                                   separator->m_objectName.GetText())
                                           : nullptr;
            if (entry)
                entry->SetVisible(flag == VARIANT_TRUE);
            else
                separator->m_visible = flag == VARIANT_TRUE;
            if (form && form->GetSafeHwnd())
                form->LayoutSeparators(-1, -1);
        }
        return S_OK;
    case 252:
        if (put) {
            separator->m_colors.SetColor(1, static_cast<CGColorValue>(number));
            return S_OK;
        }
        return answer(static_cast<int32_t>(separator->m_colors.m_background));
    case 253:
        if (put) {
            // Any nonzero value means vertical. Only the size across the line is reset to
            // kThickness, the width of a vertical separator or the height of a horizontal one; the
            // other size keeps its value.
            separator->m_vertical = number != 0;
            if (separator->m_vertical)
                separator->SetWidth(CFormSeparator::kThickness);
            else
                separator->SetHeight(CFormSeparator::kThickness);
            return S_OK;
        }
        return answer(separator->m_vertical ? 1 : 0);
    case 254:
        if (put)
            return separator->SetLeft(number), S_OK;
        return answer(separator->m_left);
    case 255:
        if (put)
            return separator->SetTop(number), S_OK;
        return answer(separator->m_top);
    case 256:
        if (put)
            return separator->SetWidth(number), S_OK;
        return answer(separator->m_width);
    case 257:
        if (put)
            return separator->SetHeight(number), S_OK;
        return answer(separator->m_height);
    case 260:
        if (put) {
            // All negative values collapse into one, so a put of -5 reads back as -1. The end
            // anchor does the same with kEdgeAnchor.
            separator->m_startAnchor = number < 0 ? -1 : number;
            return S_OK;
        }
        return answer(separator->m_startAnchor);
    case 261:
        if (put) {
            separator->m_endAnchor = number < 0 ? CFormSeparator::kEdgeAnchor : number;
            return S_OK;
        }
        return answer(separator->m_endAnchor);
    case 1250: separator->Invalidate(TRUE); return S_OK;
    // An unknown number succeeds and leaves the result untouched.
    default: return S_OK;
    }
}
