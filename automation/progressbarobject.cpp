/*
 * Gives scripts the progress bar's numbers and its updatebar call. Each call fetches the control
 * through Bar and answers OLE_E_BLANK when that yields null. After that updatebar (1380) is
 * handled on its own, and ids 380 to 384 split into reads and puts that go straight to the bar, so
 * this object keeps no copy of the values.
 */
#include "automation/progressbarobject.h"

#include "automation/variantout.h"
#include "forms/controls/commonprogress.h"
#include "forms/vocabulary.h"

const IID IID_IProgressBar = {0xCA384E51, 0x0BD1, 0x400C, {0xA1, 0xB6, 0x1D, 0xEF, 0xC7, 0xAC, 0xF7, 0x32}};

CoIProgressBar::CoIProgressBar()
{
    m_classIID = IID_IProgressBar;
    m_controlType = kControlProgressBar;
    m_className = "PROGRESSBAR";
}

bool CoIProgressBar::Answers(REFIID iid) const
{
    return iid == IID_IProgressBar || IWindow::Answers(iid);
}

const CoIControlObject::MemberName* CoIProgressBar::OwnNames(int32_t* count) const
{
    static const MemberName kNames[] = {
        {"base", 380}, {"value", 381}, {"percent", 382}, {"style", 383}, {"barwidth", 384}, {"updatebar", 1380},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

CCommonProgress* CoIProgressBar::Bar() const
{
    return WrappedAs<CCommonProgress>();
}

HRESULT CoIProgressBar::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CCommonProgress* bar = Bar();
    if (!bar)
        return SetError(OLE_E_BLANK);
    if (id == 1380) {
        // Both arguments are optional: with none the value becomes 0, and without the second no
        // redraw is asked for. So updatebar(40, true) sets 40 and redraws, while updatebar(40)
        // only sets it.
        const UINT n = params->cArgs;
        if (n > 2)
            return SetError(E_INVALIDARG);
        const int32_t value = n > 0 ? TruncatedInteger(params->rgvarg[0]) : 0;
        const bool redraw = n > 1 && VariantToBool(&params->rgvarg[1]) == VARIANT_TRUE;
        bar->SetValue(value, redraw ? TRUE : FALSE);
        return S_OK;
    }
    if (id < 380 || id > 384)
        return S_OK;
    if (!put.put) {
        switch (id) {
        case 380: SetVariantLong(result, bar->GetMaximum()); break;
        case 381: SetVariantLong(result, bar->GetValue()); break;
        case 382: SetVariantLong(result, bar->GetPercent()); break;
        case 383: SetVariantLong(result, bar->m_style); break;
        case 384: SetVariantLong(result, bar->m_blockWidth); break;
        default: break;
        }
        return S_OK;
    }
    // These puts pass FALSE where updatebar passes its redraw flag, so a script can set several
    // members before one updatebar call shows them.
    switch (id) {
    case 380: bar->SetMaximum(put.integer, FALSE); break;
    case 381: bar->SetValue(put.integer, FALSE); break;
    case 382: bar->SetPercent(put.integer, FALSE); break;
    // The painter reads these at the next repaint.
    case 383: bar->m_style = put.integer; break;
    case 384: bar->m_blockWidth = put.integer; break;
    default: break;
    }
    return S_OK;
}
