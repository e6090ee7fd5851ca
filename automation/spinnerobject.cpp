/*
 * Makes a spinner scriptable as a text box with a range, a step, a repeat delay and a layout.
 * InvokeOwn first hands over what belongs to the text box, including emptyvalue under its old id,
 * and only then fetches the spinner. What is left is two methods (1320 and 1321) and the settings
 * 320 to 327, read from and written to the spinner's fields.
 */
#include "automation/spinnerobject.h"

#include "automation/variantout.h"
#include "forms/vocabulary.h"
#include "ui/controls/spinner/spinnerbox.h"

const IID IID_ISpinner = {0x76B6D701, 0x3BDA, 0x4EF0, {0xB1, 0xF6, 0xA4, 0x0E, 0xC4, 0xB6, 0x74, 0xDE}};

namespace {

// A range or step put: reals as they are, anything else as an integer.
double SpinnerNumber(const VARIANT& v)
{
    if (v.vt == VT_R8)
        return v.dblVal;
    if (v.vt == VT_R4)
        return v.fltVal;
    return VariantToInt(&v);
}

}  // namespace

CoISpinner::CoISpinner()
{
    m_classIID = IID_ISpinner;
    m_controlType = kControlSpinner;
    m_className = "SPINNER";
}

bool CoISpinner::Answers(REFIID iid) const
{
    return iid == IID_ISpinner || CoITextbox::Answers(iid);
}

const CoIControlObject::MemberName* CoISpinner::OwnNames(int32_t* count) const
{
    // Emptyvalue moves from the text box's 320 to 326, because 320 is the button colour here.
    static const std::vector<MemberName> kNames = NamesWith({{"emptyvalue", 326}}, {{"buttoncolor", 320},
                                                                                    {"minvalue", 321},
                                                                                    {"maxvalue", 322},
                                                                                    {"step", 323},
                                                                                    {"timerinterval", 324},
                                                                                    {"timerstarted", 325},
                                                                                    {"horizontal", 327},
                                                                                    {"changeandsetvalue", 1320},
                                                                                    {"checkvalue", 1321}});
    *count = static_cast<int32_t>(kNames.size());
    return kNames.data();
}

bool CoISpinner::TakesText(DISPID id) const
{
    // 320 is kept from the base, which would answer for its own emptyvalue, a text, while here the
    // id takes a colour number.
    return id == 326 || (id != 320 && CoITextbox::TakesText(id));
}

CSpinnerBox* CoISpinner::Spinner() const
{
    return WrappedAs<CSpinnerBox>();
}

HRESULT CoISpinner::InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    // Must stand before the range test, since 326 lies within 320 to 327 and would otherwise be
    // taken for a spinner setting.
    if (id == 326)
        return TextboxMember(320, params, put, result);
    if ((id < 320 || id > 327) && id != 1320 && id != 1321)
        return TextboxMember(id, params, put, result);
    CSpinnerBox* spinner = Spinner();
    if (!spinner)
        return SetError(OLE_E_BLANK);
    (void)flags;
    if (id == 1320) {
        if (params->cArgs != 1)
            return SetError(E_INVALIDARG);
        spinner->SetValue(VariantToDouble(&params->rgvarg[0]));
        return S_OK;
    }
    if (id == 1321) {
        SetVariantBool(result, false);  // the spinner does not check its value
        return S_OK;
    }
    if (!put.put) {
        switch (id) {
        case 320: SetVariantLong(result, static_cast<int32_t>(spinner->m_buttonColour)); break;
        case 321:
        case 322:
        case 323:
            // Clearing releases whatever the result held before its type is overwritten, so the
            // result must be an initialised VARIANT. The three members are always returned as
            // doubles, even for whole numbers.
            VariantClear(result);
            result->vt = VT_R8;
            result->dblVal = id == 321 ? spinner->m_minimum : id == 322 ? spinner->m_maximum : spinner->m_step;
            break;
        case 324: SetVariantLong(result, spinner->m_repeatDelay); break;
        case 325: SetVariantBool(result, false); break;  // not kept by the spinner
        case 327: SetVariantBool(result, spinner->m_horizontal); break;
        default: break;
        }
        return S_OK;
    }
    switch (id) {
    case 320:
        spinner->m_buttonColour = static_cast<COLORREF>(put.integer);
        spinner->Invalidate(FALSE);
        break;
    // The limits and the step are stored as given: they are not compared with each other, and the
    // current value is not adjusted here.
    case 321: spinner->m_minimum = SpinnerNumber(*put.value); break;
    case 322: spinner->m_maximum = SpinnerNumber(*put.value); break;
    case 323: spinner->m_step = SpinnerNumber(*put.value); break;
    case 324: spinner->m_repeatDelay = put.integer; break;
    case 327: {
        spinner->m_horizontal = put.IsTrue();
        // The left button takes the height of the box beside the text.
        spinner->m_marginX = spinner->m_horizontal ? spinner->GetClientSize().cy + 3 : 3;
        // Comes last because the new layout and margin must be in place when the view is updated.
        // With a client height of 20 the margin is 23 when horizontal, and 3 otherwise.
        spinner->UpdateView(true, true);
        break;
    }
    default: break;  // timerstarted is read only
    }
    return S_OK;
}
