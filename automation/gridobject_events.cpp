// The grid object's event methods: a script raises one of the grid's form
// events itself, with arguments of its choosing, and reads the value the
// event script returned.
#include "automation/dispargs.h"
#include "automation/gridobject.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "core/value/variantconv.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"

namespace {

// How an event method fires: its event, the number of its arguments and
// the firing operation (0 none, 1-4 that many integers, 5 the cell event,
// 6 the first two arguments swapped, 7 three given, two passed).
struct EventMethodRow {
    DISPID id;
    int event;
    UINT arguments;
    int form;
};

constexpr int kNoArguments = 0;
constexpr int kCellEvent = 5;
constexpr int kSwapped = 6;
constexpr int kThreeGivenTwoPassed = 7;

const EventMethodRow kEventMethods[] = {
    {1982, kGridEventAppend, 0, kNoArguments},
    {1983, kEventColumnMoved, 1, 1},
    {1984, kEventColumnResizing, 2, 2},
    {1985, kGridEventHideColumn, 2, 2},
    {1986, kEventSorted, 3, 3},
    {1987, kGridEventBeforeSetFilter, 3, 3},
    {1988, kGridEventSetFilter, 3, kThreeGivenTwoPassed},
    {1989, kGridEventBeforeSort, 3, 3},
    {1990, kGridEventMark, 2, kSwapped},
    {1991, kGridEventRowState, 2, 2},
    {1992, kGridEventFillPopup, 3, 3},
    {1993, kEventAfterRowColChanged, 3, 3},
    {1994, kEventBeforeRowColChanged, 3, 3},
    {1995, 59, 4, 4},  // EVENT_PRINT
    {1996, 60, 4, 4},  // EVENT_PRINTPREPARE
    {1997, 61, 4, 4},  // EVENT_PRINTBEGIN
    {1998, 62, 4, 4},  // EVENT_PRINTCHECKPAGE
    {1999, 63, 4, 4},  // EVENT_PRINTSTARTPAGE
    {2000, 64, 4, 4},  // EVENT_PRINTPAGEHEADER
    {2001, 65, 4, 4},  // EVENT_PRINTPAGE
    {2002, 66, 4, 4},  // EVENT_PRINTPAGEFOOTER
    {2003, 67, 4, 4},  // EVENT_PRINTEND
    {2004, 68, 4, 4},  // EVENT_PRINTPREVIEW
    {2005, kEventGridWhen, 6, kCellEvent},
    {2006, kEventGridValid, 6, kCellEvent},
    {2026, kEventSelected, 2, kSwapped},
};

}  // namespace

HRESULT CoIGridCtrl::EventMethod(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    const EventMethodRow* row = nullptr;
    for (const EventMethodRow& entry : kEventMethods)
        if (entry.id == id)
            row = &entry;
    if (!row)
        return S_OK;
    if (params->cArgs != row->arguments)
        return SetError(E_INVALIDARG);
    const VARIANT* args = params->rgvarg;
    if (row->form == kCellEvent && args[3].vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    CGridCtrl* grid = Grid();
    CGWnd* form = grid->m_ownerForm;
    if (!grid->GetSafeHwnd() || !form || !IsLiveObject(form))
        return S_FALSE;
    int32_t n[4] = {0, 0, 0, 0};
    for (UINT i = 0; i < row->arguments && i < 4; ++i)
        n[i] = VariantToInt(&args[i]);
    IDispatch* sender = grid->GetWindowObject();
    const char* name = grid->m_objectName.GetText();
    // An event that does not run leaves no result, not an earlier one.
    form->m_eventResult.Clear();
    {
        GridExpressionScope scope(grid, false);
        switch (row->form) {
        case kNoArguments: FireEvent(form, row->event, sender, name); break;
        case 1: FireEventArg1(form, row->event, sender, name, n[0]); break;
        case 2: FireEventArgs2(form, row->event, sender, name, n[0], n[1]); break;
        case kSwapped: FireEventArgs2(form, row->event, sender, name, n[1], n[0]); break;
        case kThreeGivenTwoPassed: FireEventArgs2(form, row->event, sender, name, n[0], n[1]); break;
        case 3: FireEventArgs3(form, row->event, sender, name, n[0], n[1], n[2]); break;
        case 4: FireEventArgs4(form, row->event, sender, name, n[0], n[1], n[2], n[3]); break;
        default:
            FireGridCellEvent(form, row->event, sender, name, n[0], n[1], n[2], AnsiFromBSTR(args[3].bstrVal).c_str(),
                              &args[4], VariantToInt(&args[5]));
            break;
        }
    }
    if (result && IsLiveObject(form))
        EvalValueToVariant(&form->m_eventResult, result);
    return S_OK;
}
