/*
 * Gives scripts the members of a list box. InvokeOwn makes sure the list exists and sends each id
 * to one of four handlers: plain properties, properties indexed by position, fills from a data
 * source, and the remaining methods. The handlers work directly on the wrapped CCListBox and treat
 * CFormListBox as an optional extension. Changes that move the selection end in Moved, which tells
 * the owner form, except where the list or the fill raises that event itself.
 */
#include "automation/listboxobject.h"

#include <algorithm>
#include <string>

#include "automation/datasourceobject.h"
#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "forms/controls/listboxform.h"
#include "forms/controls/listfill.h"
#include "forms/events.h"
#include "forms/vocabulary.h"
#include "ui/controls/listbox/listbox.h"

const IID IID_IListbox = {0x89B89C38, 0xFF83, 0x4361, {0x9F, 0x2A, 0x19, 0xCC, 0x27, 0xB6, 0xB4, 0x69}};

namespace {

// Checks the half-open range [from, to), cut to the arguments given, so omitted trailing arguments
// pass. With six arguments, a check of 4 to 9 looks at 4 and 5. Only a real VT_BSTR counts as text
// here.
bool TextsFrom(const DISPPARAMS* params, UINT from, UINT to)
{
    for (UINT i = from; i < to && i < params->cArgs; ++i)
        if (params->rgvarg[i].vt != VT_BSTR)
            return false;
    return true;
}

// An omitted argument reads as an empty text, so the fills can always pass their full set of
// parameters.
std::string ListTextAt(const DISPPARAMS* params, UINT i)
{
    return i < params->cArgs ? TextOfVariant(params->rgvarg[i]) : std::string();
}

// A fill's boolean: true as 1 where the member says so.
void SetFillResult(VARIANT* out, bool done, bool asOne)
{
    VariantClear(out);
    out->vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a script that compares the result with a number can tell the two
    // forms of true apart.
    out->boolVal = done ? (asOne ? 1 : VARIANT_TRUE) : VARIANT_FALSE;
}

}  // namespace

CoIListbox::CoIListbox()
{
    m_classIID = IID_IListbox;
    m_controlType = kControlListBox;
    m_className = "LISTBOX";
}

bool CoIListbox::Answers(REFIID iid) const
{
    return iid == IID_IListbox || IWindow::Answers(iid);
}

const CoIControlObject::MemberName* CoIListbox::OwnNames(int32_t* count) const
{
    // The ids must stay inside the ranges InvokeOwn tests, because an id outside them is answered
    // S_OK with nothing done. The table is static, so the returned pointer stays valid after the
    // call.
    static const MemberName kNames[] = {
        {"listcount", 700},
        {"searchprefix", 701},
        {"tracking", 702},
        {"incrementalsearch", 703},
        {"hideselection", 704},
        {"marking", 705},
        {"scrollonwheel", 706},
        {"columnwidth", 707},
        {"cx", 708},
        {"columncount", 709},
        {"maxitemcount", 710},
        {"integralheight", 711},
        {"list", 712},
        {"mark", 713},
        {"columnlines", 714},
        {"boundcolumn", 715},
        {"lineheight", 716},
        {"index", 717},
        {"image", 718},
        {"value", 719},
        {"autogrow", 721},
        {"imageset", 722},
        {"imagesetname", 723},
        {"animateinterval", 724},
        {"linenumber", 725},
        {"imagewidth", 726},
        {"imageheight", 727},
        {"clear", 1700},
        {"columnpicture", 1701},
        {"additem", 1702},
        {"deleteitem", 1703},
        {"removeitem", 1703},
        {"skipnline", 1704},
        {"isscrollbarvisible", 1705},
        {"search", 1706},
        {"filllistfromspr", 1707},
        {"fillsourcelist", 1708},
        {"filllistfromquery", 1709},
        {"exchangeitems", 1710},
        {"moveitem", 1711},
        {"moveitemup", 1712},
        {"moveitemdown", 1714},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

CCListBox* CoIListbox::List() const
{
    return WrappedAs<CCListBox>();
}

void CoIListbox::Moved(CCListBox* list)
{
    // The list is checked before its m_ownerForm is read, and the form before it is used. A list
    // without a living form raises no event.
    if (IsLiveObject(list) && IsLiveObject(list->m_ownerForm))
        FireWindowEvent(list->m_ownerForm, kEventProgrammaticChange, list);
}

HRESULT CoIListbox::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    // The handlers fetch the list again without testing it and rely on this check.
    if (!List())
        return SetError(OLE_E_BLANK);
    // These ids lie inside the 700 to 727 range, as the fills 1707 to 1709 lie inside the method
    // range, so the narrow tests must come before the wide ones.
    if (id == 707 || id == 708 || id == 712 || id == 713 || id == 718 || id == 725)
        return Indexed(id, params, put, result);
    if (id >= 700 && id <= 727)
        return Property(id, put, result);
    if (id >= 1707 && id <= 1709)
        return Fill(id, params, result);
    if (id >= 1700 && id <= 1714)
        return Method(id, params, result);
    return S_OK;
}

HRESULT CoIListbox::Property(DISPID id, const ControlPut& put, VARIANT* result)
{
    CCListBox* list = List();
    // Null when the list is not a form's list. The members kept in the form's class then answer
    // false or -1, and puts to them do nothing.
    auto* form = dynamic_cast<CFormListBox*>(list);
    if (!put.put) {
        switch (id) {
        case 700: SetVariantLong(result, list->GetCount()); break;
        case 701: SetVariantText(result, list->m_searchPrefix.GetText()); break;
        case 702: SetVariantBool(result, list->m_hotTracking); break;
        case 703: SetVariantBool(result, list->m_incrementalSearch); break;
        case 704: SetVariantBool(result, form ? form->m_hideSelection : false); break;
        case 705: SetVariantBool(result, list->m_checkBoxes); break;
        case 706: SetVariantBool(result, list->m_wheelScrolls); break;
        case 709: SetVariantLong(result, list->GetColumnCount()); break;
        case 710: SetVariantLong(result, list->GetCapacity()); break;
        case 711: SetVariantBool(result, form ? form->m_integralHeight : false); break;
        case 714: SetVariantBool(result, list->m_separatorLines); break;
        case 715: SetVariantLong(result, list->m_searchColumn); break;
        case 716: SetVariantLong(result, list->GetRowHeight()); break;
        // Values below -1 are raised to -1, so a script has a single number for no current row.
        case 717: SetVariantLong(result, std::max(list->GetCurSel(), -1)); break;
        case 719: SetVariantText(result, list->m_valueText.GetText()); break;
        case 721: SetVariantBool(result, list->m_autoGrow); break;
        case 722: SetVariantLong(result, list->m_pictureStrip); break;
        case 723: return ImageSetNameResult(list->m_pictureStrip, result);
        case 724: SetVariantLong(result, form ? form->m_animateInterval : -1); break;
        case 726: SetVariantLong(result, list->m_pictureWidth); break;
        case 727: SetVariantLong(result, list->m_pictureHeight); break;
        // An id without a case, such as 720, succeeds and leaves result untouched.
        default: break;
        }
        return S_OK;
    }
    const int32_t n = put.integer;
    switch (id) {
    case 701: list->m_searchPrefix = TextOfVariant(*put.value).c_str(); break;
    case 702: list->m_hotTracking = put.IsTrue(); break;
    case 703: list->m_incrementalSearch = put.IsTrue(); break;
    case 704:
        if (form)
            form->m_hideSelection = put.IsTrue();
        break;
    case 705: list->m_checkBoxes = put.IsTrue(); break;
    case 706: list->m_wheelScrolls = put.IsTrue(); break;
    case 709: list->SetColumnCount(n); break;
    case 710: list->Reserve(n); break;
    case 711:
        if (form)
            form->m_integralHeight = put.IsTrue();
        break;
    case 714:
        list->m_separatorLines = put.IsTrue();
        list->Invalidate(FALSE);
        break;
    case 715:
        // Keeps the column one that exists: with three columns 0 to 2 are taken, and others are
        // ignored without an error.
        if (n >= 0 && n < list->GetColumnCount())
            list->m_searchColumn = n;
        break;
    case 716:
        // Heights below one are ignored, and the old height stays.
        if (n >= 1)
            list->SetRowHeight(n);
        break;
    case 717:
        // The row is selected and scrolled into view before the event goes out, so a handler sees
        // the finished state.
        list->SetCurSel(n, false);
        list->EnsureVisible();
        Moved(list);
        break;
    case 719: {
        const std::string text = TextOfVariant(*put.value);
        // The text is stored before the column is tested, so it reads back even when no search is
        // possible. In that case the selection stays and no event is raised.
        list->m_valueText = text.c_str();
        if (list->m_searchColumn < 0 || list->m_searchColumn >= list->GetColumnCount())
            break;
        // The last exact match, else the selection routine's first row.
        if (!list->SelectString(text.c_str()))
            list->SetCurSel(-1, false);
        // Raised for a miss as well, after the current row has been set to -1.
        Moved(list);
        break;
    }
    case 721: list->m_autoGrow = put.IsTrue(); break;
    case 722:
        // This member takes a name but answers a number. Its neighbour 723 sets the same field,
        // and converts other types to text where this one refuses them.
        if (put.value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        list->m_pictureStrip = LoadImageSet(TextOfVariant(*put.value).c_str());
        break;
    case 723: list->m_pictureStrip = LoadImageSet(TextOfVariant(*put.value).c_str()); break;
    case 724:
        if (form)
            form->m_animateInterval = n;
        break;
    case 726: list->SetPictureSize(n, list->m_pictureHeight); break;
    case 727: list->m_pictureHeight = n; break;
    default: break;  // listcount is read only
    }
    return S_OK;
}

// columnwidth, cx, list, mark, image and linenumber: indexed by position.
HRESULT CoIListbox::Indexed(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CCListBox* list = List();
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    // Reads the k-th index of a put through put.positions, which says where that index stands
    // among the arguments. When fewer positions are known it falls back to argument 0.
    auto at = [&](int32_t k) { return VariantToInt(&a[k < put.positionCount ? put.positions[k] : 0]); };
    if (id == 725) {
        // The row under a height can only be asked for; a put is accepted and ignored.
        if (put.put)
            return S_OK;
        if (n < 1 || n > 2)
            return SetError(E_INVALIDARG);
        SetVariantLong(result, list->ItemFromY(VariantToInt(&a[0]), n > 1 && VariantToBool(&a[1]) == VARIANT_TRUE));
        return S_OK;
    }
    if (id == 712) {
        if (put.put) {
            // A put counts its value among the arguments, so it needs row, column and text where a
            // get needs two.
            if (n != 3)
                return SetError(E_INVALIDARG);
            list->SetItemText(TextOfVariant(*put.value).c_str(), at(0), at(1));
            return S_OK;
        }
        if (n != 2)
            return SetError(E_INVALIDARG);
        SetVariantText(result, list->GetItemText(VariantToInt(&a[0]), VariantToInt(&a[1])).GetText());
        return S_OK;
    }
    if (put.put) {
        // One index and the value.
        if (n != 2)
            return SetError(E_INVALIDARG);
        const int32_t index = at(0);
        switch (id) {
        case 707: list->SetColumnWidth(index, put.integer); break;
        // The list's methods differ in parameter order: the index comes first for SetColumnWidth
        // and SetMark, but second here and for SetItemPicture.
        case 708: list->SetItemCx(put.integer, index); break;
        case 713: list->SetMark(index, put.IsTrue()); break;
        // Any negative index is passed on as -1, so -5 and -1 do the same.
        case 718: list->SetItemPicture(put.integer, index < 0 ? -1 : index, true); break;
        default: break;
        }
        return S_OK;
    }
    if (n != 1)
        return SetError(E_INVALIDARG);
    const int32_t index = VariantToInt(&a[0]);
    switch (id) {
    case 707:
        // A column outside the list answers 0, and a row outside it answers -1 for the picture
        // below. The cx and mark gets hand their index to the list as given.
        SetVariantLong(result, index >= 0 && index < list->GetColumnCount() ? list->GetColumnWidth(index) : 0);
        break;
    case 708: SetVariantLong(result, list->GetItemCx(index)); break;
    case 713: SetVariantBool(result, list->GetMark(index)); break;
    case 718: SetVariantLong(result, index >= 0 && index < list->GetCount() ? list->GetItemPicture(index) : -1); break;
    default: break;
    }
    return S_OK;
}

HRESULT CoIListbox::Method(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CCListBox* list = List();
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    // Trailing arguments are optional. These two helpers supply the default for one that was left
    // out, so the checks on n decide how many are truly required.
    auto intAt = [&](UINT i, int32_t fallback) { return i < n ? VariantToInt(&a[i]) : fallback; };
    auto flagAt = [&](UINT i, bool fallback) { return i < n ? VariantToBool(&a[i]) == VARIANT_TRUE : fallback; };
    switch (id) {
    case 1700:
        list->ResetContent();
        Moved(list);
        return S_OK;
    case 1701:
        if (n < 4 || n > 5)
            return SetError(E_INVALIDARG);
        // The script's order differs from the list's: a call with 1, 2, 3, 4 becomes
        // SetColumnPicture(3, 4, false, 2, 1).
        list->SetColumnPicture(intAt(2, 0), intAt(3, -1), flagAt(4, false), intAt(1, 0), intAt(0, -1));
        return S_OK;
    case 1702: {
        if (n < 1 || n > 4 || !IsTextArgument(a[0]))
            return SetError(E_INVALIDARG);
        // Without the refresh argument a row is added with no scrolling and no event from here,
        // which keeps long runs of additions quiet. A failed addition still answers S_OK.
        const bool refresh = flagAt(2, false);
        if (list->AddItem(TextOfVariant(a[0]).c_str(), intAt(1, 0), refresh, flagAt(3, false)) && refresh) {
            list->EnsureVisible();
            Moved(list);
        }
        return S_OK;
    }
    case 1703: {
        if (n > 1)
            return SetError(E_INVALIDARG);
        // The count shows whether a row really went. If five rows become four and the current row
        // is then 3, the event is raised; a current row further up raises none.
        const int32_t before = list->GetCount();
        list->DeleteItem(intAt(0, -1));
        // The last row became current: the selection moved.
        if (list->GetCount() < before && list->GetCurSel() == list->GetCount() - 1)
            Moved(list);
        list->Invalidate(FALSE);
        return S_OK;
    }
    case 1704:
        if (n > 1)
            return SetError(E_INVALIDARG);
        // Without an argument the selection moves by one row.
        list->MoveSelection(intAt(0, 1), false);
        list->EnsureVisible();
        Moved(list);
        return S_OK;
    // Worked out from the row counts, not asked of a scroll bar: ten rows where ten fit answer
    // false, eleven answer true.
    case 1705: SetVariantBool(result, list->GetCount() > list->GetVisibleCount()); return S_OK;
    case 1706: {
        if (n < 1 || n > 2 || !IsTextArgument(a[0]))
            return SetError(E_INVALIDARG);
        // A form's list raises the change event itself when it finds a row.
        const int found = list->SearchItemPrefix(TextOfVariant(a[0]).c_str(), intAt(1, 0));
        // The type test prevents a second event for a form's list.
        if (found >= 0 && !dynamic_cast<CFormListBox*>(list))
            Moved(list);
        SetFillResult(result, found >= 0, true);
        return S_OK;
    }
    case 1710:
        if (n < 2 || n > 3)
            return SetError(E_INVALIDARG);
        list->ExchangeItems(intAt(0, 0), intAt(1, 0));
        if (flagAt(2, true))
            list->Invalidate(FALSE);
        return S_OK;
    case 1711:
    case 1712:
    case 1714: {
        // moveitem must name both rows. The up and down forms may omit everything and then move
        // the current row by one.
        if (id == 1711 ? (n < 2 || n > 3) : n > 3)
            return SetError(E_INVALIDARG);
        int32_t from = intAt(0, -1);
        if (from == -1)
            from = list->GetCurSel();
        int32_t to = 0;
        bool refresh = true;
        if (id == 1711) {
            to = intAt(1, 0);
            refresh = flagAt(2, true);
        } else {
            const int32_t count = intAt(1, 1);
            // The target is held inside the list: row 1 moved up by 3 goes to 0, and row 3 of five
            // moved down by 4 goes to 4.
            to = id == 1712 ? std::max(from - count, 0) : std::min(from + count, list->GetCount() - 1);
            refresh = flagAt(2, true);
        }
        // For moveitem a target of -1 means the current row, as it does for the source above.
        if (to == -1)
            to = list->GetCurSel();
        const int32_t count = list->GetCount();
        // Decided before the move: the event follows only when two different, existing rows are
        // involved. MoveItem is called in either case.
        const bool moves = from != to && from >= 0 && from < count && to >= 0 && to < count;
        list->MoveItem(from, to);
        if (moves)
            Moved(list);
        if (refresh)
            list->Invalidate(FALSE);
        return S_OK;
    }
    default: return S_OK;
    }
}

HRESULT CoIListbox::Fill(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CCListBox* list = List();
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    bool done = false;
    if (id == 1707) {
        // Four arguments are required. The one at index 3 is a number, so the text checks step
        // over it.
        if (n < 4 || n > 9 || !TextsFrom(params, 0, 3) || !TextsFrom(params, 4, 9))
            return SetError(E_INVALIDARG);
        done = FillListFromSpr(list, ListTextAt(params, 0).c_str(), ListTextAt(params, 1).c_str(),
                               ListTextAt(params, 2).c_str(), VariantToInt(&a[3]), ListTextAt(params, 4).c_str(),
                               ListTextAt(params, 5).c_str(), ListTextAt(params, 6).c_str(),
                               ListTextAt(params, 7).c_str(), ListTextAt(params, 8).c_str(), nullptr);
    } else if (id == 1708) {
        // The second argument is a number, passed on unsigned, and the fourth may be left out.
        if (n < 3 || n > 4 || !IsTextArgument(a[0]) || !IsTextArgument(a[2]) || !TextsFrom(params, 3, 4))
            return SetError(E_INVALIDARG);
        done = FillSourceList(list, ListTextAt(params, 0).c_str(), static_cast<uint32_t>(VariantToInt(&a[1])),
                              ListTextAt(params, 2).c_str(), ListTextAt(params, 3).c_str(), nullptr);
    } else {
        if (n < 2 || n > 7 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]) || !TextsFrom(params, 3, 7))
            return SetError(E_INVALIDARG);
        CDataSource* source = nullptr;
        if (n >= 3) {
            // Automation passes a skipped optional argument as VT_ERROR, so that counts as no
            // source, like empty and null. The fill then receives a null source.
            const VARIANT& given = a[2];
            if (given.vt == VT_DISPATCH)
                source = DataSourceOfObject(given.pdispVal);
            else if (given.vt != VT_EMPTY && given.vt != VT_NULL && !(given.vt == VT_ERROR))
                return SetError(E_INVALIDARG);  // neither an object nor empty
        }
        // Index 2 was the source and goes last; the texts after it keep their order.
        done = FillListFromQuery(list, ListTextAt(params, 0).c_str(), ListTextAt(params, 1).c_str(),
                                 ListTextAt(params, 3).c_str(), ListTextAt(params, 4).c_str(),
                                 ListTextAt(params, 5).c_str(), ListTextAt(params, 6).c_str(), source);
    }
    // A fill selects its first row and tells the form itself.
    if (done)
        list->EnsureVisible();
    // A fill that fails still answers S_OK and reports false here. True is 1 for the first two
    // fills and VARIANT_TRUE for filllistfromquery.
    SetFillResult(result, done, id != 1709);
    return S_OK;
}
