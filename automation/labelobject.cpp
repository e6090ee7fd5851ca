/*
 * Lets scripts read and change a drawn label through IDispatch. Names are looked up in the label's
 * own table first and then in IObject's, and the ids found there come back to InvokeMember. That
 * method orders the arguments, fetches the label anew, converts the put value once to a number and
 * a logical, and then acts on the CStatic. The object holds no copy of the label's state, so a get
 * reads the item itself.
 */
#include "automation/labelobject.h"

#include <string>

#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/value/variantconv.h"
#include "ui/controls/items/static.h"

const IID IID_ILabelCtrl = {0x7FEBEF56, 0x3E35, 0x4944, {0x8D, 0xD8, 0x0D, 0x25, 0xA9, 0x1C, 0x26, 0xFE}};

namespace {

// Two names share 375. Names such as fontname resolve here although InvokeMember has no case for
// them, so a script gets the explaining E_NOTIMPL and not an unknown name.
const DispatchName kLabelNames[] = {
    {"caption", 375},    {"text", 375},          {"alignment", 351},
    {"visible", 352},    {"enabled", 353},       {"fontname", 354},
    {"fontsize", 355},   {"fontcharset", 356},   {"fontbold", 357},
    {"fontitalic", 358}, {"fontunderline", 378}, {"fontstrikeout", 379},
    {"forecolor", 359},  {"backcolor", 360},     {"disabledforecolor", 361},
    {"left", 362},       {"top", 363},           {"width", 364},
    {"height", 365},     {"maxheight", 366},     {"minheight", 367},
    {"maxwidth", 368},   {"minwidth", 369},      {"maxleft", 370},
    {"maxtop", 371},     {"minleft", 372},       {"mintop", 373},
    {"anchor", 374},     {"autosize", 376},      {"transparent", 377},
    {"refresh", 1350},
};

}  // namespace

CoILabelCtrl::CoILabelCtrl()
{
    m_classIID = IID_ILabelCtrl;
    m_controlType = 5;
    m_className = "STATIC";
}

bool CoILabelCtrl::Answers(REFIID iid) const
{
    return iid == IID_ILabelCtrl || IObject::Answers(iid);
}

// Null both when there is no label and when the item is not a CStatic; InvokeMember answers
// OLE_E_BLANK for either.
CStatic* CoILabelCtrl::Label() const
{
    return dynamic_cast<CStatic*>(GetLabel());
}

HRESULT CoILabelCtrl::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    // No C++ exception may cross the COM boundary into the caller, so each one becomes an error
    // code.
    try {
        if (FindOwnDispatchIds(kLabelNames, names, count, ids))
            return S_OK;
        return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT CoILabelCtrl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // The base must see its arguments unreversed, so foreign ids leave before ReverseVariantArgs.
    if (id < 351 || (id > 379 && id != 1350))
        return IObject::InvokeMember(id, flags, params, result);
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    CStatic* label = Label();
    if (!label)
        return SetError(OLE_E_BLANK);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    const VARIANT* value = put ? PutValueOf(params) : nullptr;
    if (put && !value)
        return SetError(E_INVALIDARG);
    // A caption takes a text only; the others read the value as an
    // integer (reals truncated) and as a logical (only VARIANT_TRUE).
    if (put && id == 375 && value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    // Stays 0 for a get and for a caption, whose text is not read as a number.
    const int32_t number = put && id != 375 ? TruncatedInteger(*value) : 0;
    // A VT_BOOL counts as true only when it holds VARIANT_TRUE. Other types go by the truncated
    // number, so 2 is true and 0.9 is false.
    const bool flag = put && value->vt == VT_BOOL ? value->boolVal == VARIANT_TRUE : number != 0;
    SetError(S_OK);
    // A caller that ignores the answer may pass a null result, which IDispatch allows, so both
    // helpers test it.
    auto answer = [result](int32_t n) {
        if (result)
            SetVariantLong(result, n);
        return S_OK;
    };
    auto answerFlag = [result](bool on) {
        if (result)
            SetVariantBool(result, on);
        return S_OK;
    };
    // Moves and resizes within the label's limits, the old and the new
    // area repainted.
    auto place = [label](int left, int top, int width, int height) {
        label->Invalidate(false);
        label->SetRect(left, top, width, height, true);
        label->Invalidate(false);
        return S_OK;
    };
    switch (id) {
    case 375:
        if (put) {
            label->SetText(TextOfVariant(*value).c_str());
            return S_OK;
        }
        if (result)
            SetVariantText(result, label->GetText().GetText());
        return S_OK;
    case 351:
        if (!put)
            return answer(label->m_alignment);
        // Nine alignments, 0 to 8, are accepted. The test comes before the store, so a refused 9
        // leaves the old one.
        if (number < 0 || number > 8)
            return SetError(E_INVALIDARG);
        label->m_alignment = number;
        label->Invalidate(false);
        return S_OK;
    case 352:
        if (!put)
            return answerFlag(label->m_visible);
        label->SetVisible(flag);
        label->Invalidate(false);
        return S_OK;
    // Each of these four puts changes one value: the position not being set is passed back as it
    // is, and a size not being set is passed as -1.
    case 362: return put ? place(number, label->m_top, -1, -1) : answer(label->m_left);
    case 363: return put ? place(label->m_left, number, -1, -1) : answer(label->m_top);
    case 364: return put ? place(label->m_left, label->m_top, number, -1) : answer(label->m_width);
    case 365: return put ? place(label->m_left, label->m_top, -1, number) : answer(label->m_height);
    case 376:
        if (!put)
            return answerFlag(label->m_autoSize);
        label->m_autoSize = flag;
        // Switching on fits the label at once, repainting the area before and after the resize.
        // Switching off keeps the present size.
        if (flag) {
            label->Invalidate(false);
            label->AutoSize();
            label->Invalidate(false);
        }
        return S_OK;
    case 377:
        if (!put)
            return answerFlag(label->m_transparent);
        label->m_transparent = flag;
        label->Invalidate(false);
        return S_OK;
    case 1350: label->Invalidate(true); return S_OK;
    // Reached by ids within the accepted range that have no case, such as 354, for gets and puts
    // alike. The error set here replaces the S_OK recorded above.
    default: return SetErrorWithText(E_NOTIMPL, "This member of the label object is not built yet.");
    }
}
