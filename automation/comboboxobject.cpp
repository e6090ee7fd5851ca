/*
 * Carries out script calls on a form's combo box by reading, changing or calling the wrapped
 * CFormComboBox and its drop-down list. OwnNames ties member names to ids; the base class resolves
 * a name, prepares the arguments, decodes a put and then enters InvokeOwn, which sends the id on
 * to Indexed, Property or Method. The values live in the box and its list, not in this object, so
 * a handler fetches them afresh on each call. Changes to the selection or to item texts end in
 * RefreshBox, which brings the closed box back in line with its list.
 */
#include "automation/comboboxobject.h"

#include <algorithm>

#include "automation/datasourceobject.h"
#include "automation/dispargs.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "forms/automationtext.h"
#include "forms/controls/formcombobox.h"
#include "forms/events.h"
#include "forms/vocabulary.h"
#include "ui/framework/formslink.h"

const IID IID_ICombobox = {0xB947DDB8, 0x9790, 0x4444, {0x9C, 0x48, 0x70, 0x59, 0x62, 0x5C, 0x94, 0xFC}};

namespace {

// A text argument when given, else empty; false for a given non-text.
bool OptionalTexts(const DISPPARAMS* params, UINT from, UINT to)
{
    // Arguments that were not passed count as valid, since the loop also stops at cArgs. With from
    // 4, to 9 and six arguments, only 4 and 5 are tested.
    for (UINT i = from; i < to && i < params->cArgs; ++i)
        if (!IsTextArgument(params->rgvarg[i]))
            return false;
    return true;
}

std::string TextAt(const DISPPARAMS* params, UINT i)
{
    // The returned string is a temporary, so its c_str() holds only until the end of the calling
    // statement. The fills below therefore use it directly inside the call.
    return i < params->cArgs ? TextOfVariant(params->rgvarg[i]) : std::string();
}

// After a change of the list: the value and display texts, the picture
// and the text part follow it.
void RefreshBox(CFormComboBox* box)
{
    if (!box->GetList())
        return;
    box->UpdateTextFromList();
    box->UpdateSelectionText();
    box->UpdatePicture();
    box->InvalidateTextPart();
}

}  // namespace

CoICombobox::CoICombobox()
{
    m_classIID = IID_ICombobox;
    m_controlType = kControlComboBox;
    m_className = "COMBOBOX";
}

bool CoICombobox::Answers(REFIID iid) const
{
    return iid == IID_ICombobox || IWindow::Answers(iid);
}

const CoIControlObject::MemberName* CoICombobox::OwnNames(int32_t* count) const
{
    // The table must stay static: the base class uses its address as the key of the name index
    // shared by the class. A new id must also fall into a range that InvokeOwn routes and get a
    // case in the handler it reaches; if its put takes a text, TakesText must list it too.
    static const MemberName kNames[] = {
        {"listcount", 400},
        {"index", 401},
        {"columncount", 402},
        {"maxitemcount", 403},
        {"boundcolumn", 404},
        {"columnlines", 405},
        {"lineheight", 406},
        {"listboxwidth", 407},
        {"listboxheight", 408},
        {"listboxsize", 409},
        {"list", 410},
        {"image", 411},
        {"imageset", 418},
        {"imagesetname", 419},
        {"imagewidth", 420},
        {"imageheight", 421},
        {"value", 412},
        {"text", 413},
        {"buttonwidth", 414},
        {"integralheight", 415},
        {"columnwidth", 416},
        {"additem", 1400},
        {"deleteitem", 1401},
        {"islistboxactive", 1402},
        {"clear", 1403},
        {"cx", 417},
        {"activatelist", 1404},
        {"deactivatelist", 1405},
        {"filllistfromspr", 1406},
        {"fillsourcelist", 1407},
        {"filllistfromquery", 1408},
        {"ondownclick", 1409},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

CFormComboBox* CoICombobox::Box() const
{
    return WrappedAs<CFormComboBox>();
}

HRESULT CoICombobox::InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    // These ids lie inside 400-421, so they have to be picked out first. Property has no case for
    // them and would answer S_OK without doing anything.
    if (id == 409 || id == 410 || id == 411 || id == 416 || id == 417)
        return Indexed(id, params, put, result);
    if (id >= 400 && id <= 421)
        return Property(id, flags, params, put, result);
    if (id >= 1400 && id <= 1409)
        return Method(id, params, result);
    // An own id outside the ranges, such as 500, succeeds and leaves the result as it was.
    return S_OK;
}

HRESULT CoICombobox::Property(DISPID id, WORD flags, DISPPARAMS*, const ControlPut& put, VARIANT* result)
{
    CFormComboBox* box = Box();
    if (!box)
        return SetError(OLE_E_BLANK);
    CCListBox* list = box->GetList();
    // Whatever is not a put counts as a read, even a call flagged only as a method; text (413) is
    // the one case that looks at the flags.
    if (!put.put) {
        switch (id) {
        case 400: SetVariantLong(result, list ? list->GetCount() : 0); break;
        // Without a list the index reads -1, as 0 would name a row.
        case 401: SetVariantLong(result, list ? list->GetCurSel() : -1); break;
        case 402: SetVariantLong(result, list ? list->GetColumnCount() : 0); break;
        case 403: SetVariantLong(result, list ? list->GetCapacity() : 0); break;
        case 404: SetVariantLong(result, list ? list->m_searchColumn : 0); break;
        case 405: SetVariantBool(result, list && list->m_separatorLines); break;
        case 406: SetVariantLong(result, list ? list->GetRowHeight() : 0); break;
        case 407: SetVariantLong(result, box->m_dropWidth); break;
        case 408: SetVariantLong(result, box->m_dropHeight); break;
        case 412: result->vt = VT_BSTR; return AnsiToBstr(&result->bstrVal, box->GetText().GetText());
        case 413:
            // Called purely as a method, text succeeds but gives no value.
            if (!(flags & DISPATCH_PROPERTYGET))
                return S_OK;
            result->vt = VT_BSTR;
            return AnsiToBstr(&result->bstrVal, box->GetDisplayText().GetText());
        case 414: SetVariantLong(result, box->m_buttonWidth); break;
        case 415: SetVariantBool(result, box->m_autoHeight); break;
        case 418: SetVariantLong(result, box->m_pictureStrip); break;
        case 419: return ImageSetNameResult(box->m_pictureStrip, result);
        case 420: SetVariantLong(result, box->m_pictureWidth); break;
        case 421: SetVariantLong(result, box->m_pictureHeight); break;
        default: break;
        }
        return S_OK;
    }
    // Already converted by InvokeMember, where a real loses its fraction: 2.9 arrives as 2.
    const int32_t n = put.integer;
    switch (id) {
    case 401:
        if (list) {
            list->SetCurSel(n, false);
            list->EnsureVisible();
            // The form's handler runs here, ahead of RefreshBox, so the refresh below also takes
            // in what the handler did to the list.
            if (IsLiveObject(list->m_ownerForm))
                FireWindowEvent(list->m_ownerForm, kEventProgrammaticChange, list);
            RefreshBox(box);
        }
        break;
    case 402:
        if (list)
            list->SetColumnCount(n);
        break;
    case 403:
        if (list)
            list->Reserve(n);
        break;
    case 404:
        if (list)
            list->m_searchColumn = n;
        break;
    case 405:
        if (list) {
            list->m_separatorLines = put.IsTrue();
            list->Invalidate(FALSE);
        }
        break;
    case 406:
        // A height of zero or less is dropped silently and the call still succeeds.
        if (list && n > 0)
            list->SetRowHeight(n);
        break;
    // The drop sizes are kept on the box, so they can be set before a list exists.
    case 407: box->m_dropWidth = n; break;
    case 408: box->m_dropHeight = n; break;
    // TakesText covers this id, so the value is known to be VT_BSTR by now.
    case 412: box->SetValue(TextOfVariant(*put.value).c_str()); break;
    case 414: box->m_buttonWidth = n; break;
    case 415: box->m_autoHeight = put.IsTrue(); break;
    // Takes the raw value instead of put.integer, because a set may be given by name as well as by
    // number. imagesetname below accepts a name only.
    case 418: box->m_pictureStrip = ImageSetOfArgument(*put.value); break;
    case 419: box->m_pictureStrip = LoadImageSet(TextOfVariant(*put.value).c_str()); break;
    case 420:
        box->m_pictureWidth = n;
        // Hands the list its own current height back, so that only the width changes.
        if (list)
            list->SetPictureSize(n, list->m_pictureHeight);
        break;
    case 421:
        box->m_pictureHeight = n;
        if (list)
            list->m_pictureHeight = n;
        break;
    default: break;  // listcount and text are read only
    }
    return S_OK;
}

// listboxsize, list, image, columnwidth and cx: their arguments are
// positions, not a plain value.
HRESULT CoICombobox::Indexed(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CFormComboBox* box = Box();
    if (!box)
        return SetError(OLE_E_BLANK);
    CCListBox* list = box->GetList();
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    // positions[k] is a slot in rgvarg, not the index value itself: with positions {2, 1}, at(0)
    // converts a[2] and at(1) converts a[1]. A position that was not listed falls back to slot 0.
    auto at = [&](int32_t k) { return VariantToInt(&a[k < put.positionCount ? put.positions[k] : 0]); };
    // Takes width and height as two plain arguments: listboxsize(200, 120) stores 200 and 120. It
    // returns before the put handling below.
    if (id == 409) {
        if (n != 2)
            return SetError(E_INVALIDARG);
        box->m_dropWidth = VariantToInt(&a[0]);
        box->m_dropHeight = VariantToInt(&a[1]);
        return S_OK;
    }
    if (id == 410) {
        if (put.put) {
            // Two positions and the new text make three arguments; the read below has no text and
            // so needs exactly two.
            if (n != 3)
                return SetError(E_INVALIDARG);
            if (list) {
                list->SetItemText(TextOfVariant(*put.value).c_str(), at(0), at(1));
                // The changed item may be the one the closed box is showing.
                RefreshBox(box);
            }
            return S_OK;
        }
        if (n != 2)
            return SetError(E_INVALIDARG);
        result->vt = VT_BSTR;
        return AnsiToBstr(&result->bstrVal, box->GetItemText(VariantToInt(&a[0]), VariantToInt(&a[1])).GetText());
    }
    if (put.put) {
        // One position and the value. The count is checked before the list, so a wrong call fails
        // even while there is no list.
        if (n != 2)
            return SetError(E_INVALIDARG);
        const int32_t index = at(0);
        if (!list)
            return S_OK;
        switch (id) {
        case 411: list->SetItemPicture(put.integer, index, true); break;
        case 416:
            // With three columns, indexes 0 to 2 are accepted; 3 or -1 changes nothing and still
            // returns S_OK.
            if (index >= 0 && index < list->GetColumnCount())
                list->SetColumnWidth(index, put.integer);
            break;
        case 417: list->SetItemCx(put.integer, index); break;
        default: break;
        }
        return S_OK;
    }
    if (n != 1)
        return SetError(E_INVALIDARG);
    const int32_t index = VariantToInt(&a[0]);
    switch (id) {
    case 411: SetVariantLong(result, list ? list->GetItemPicture(index) : -1); break;
    case 416:
        // The whole && chain is the condition, so GetColumnWidth runs only with a list and an
        // index in range; otherwise the answer is 0.
        SetVariantLong(result, list && index >= 0 && index < list->GetColumnCount() ? list->GetColumnWidth(index) : 0);
        break;
    case 417: SetVariantLong(result, list ? list->GetItemCx(index) : 0); break;
    default: break;
    }
    return S_OK;
}

HRESULT CoICombobox::Method(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CFormComboBox* box = Box();
    if (!box)
        return SetError(OLE_E_BLANK);
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    switch (id) {
    case 1400: {
        // The count is tested first, so a[0] is read only when it exists.
        if (n < 1 || n > 2 || !IsTextArgument(a[0]))
            return SetError(E_INVALIDARG);
        const int column = n > 1 ? VariantToInt(&a[1]) : 0;
        // A script may add rows before the list was ever needed, so it is requested here. GetList
        // is still checked afterwards, and a row that could not be added leaves the texts alone
        // without failing the call.
        box->CreateDropList();
        if (CCListBox* list = box->GetList(); list && list->AddItem(TextOfVariant(a[0]).c_str(), column))
            box->UpdateTextFromList();
        return S_OK;
    }
    case 1401:
        if (n > 1)
            return SetError(E_INVALIDARG);
        if (CCListBox* list = box->GetList()) {
            // Called without an argument, deleteitem passes -1 on to the list.
            list->DeleteItem(n == 1 ? VariantToInt(&a[0]) : -1);
            RefreshBox(box);
        }
        return S_OK;
    case 1402: SetVariantBool(result, box->IsOpen()); return S_OK;
    case 1403: box->ResetContent(); return S_OK;
    case 1404: box->OpenDropDown(); return S_OK;
    case 1405: box->CloseDropDown(); return S_OK;
    case 1406: {
        // Three texts, a number and up to five optional texts. The lower bound comes first, so
        // a[0] to a[2] exist when they are tested. With six arguments, slots 6 to 8 reach the fill
        // as empty texts.
        if (n < 4 || n > 9 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]) || !IsTextArgument(a[2]) ||
            !OptionalTexts(params, 4, 9))
            return SetError(E_INVALIDARG);
        const bool done = box->FillListFromSpr(
            TextAt(params, 0).c_str(), TextAt(params, 1).c_str(), TextAt(params, 2).c_str(), VariantToInt(&a[3]),
            TextAt(params, 4).c_str(), TextAt(params, 5).c_str(), TextAt(params, 6).c_str(), TextAt(params, 7).c_str(),
            TextAt(params, 8).c_str(), nullptr);
        // Releases what the result held before its type is overwritten. The value is then written
        // by hand: success gives 1, whereas VARIANT_TRUE is -1.
        VariantClear(result);
        result->vt = VT_BOOL;
        result->boolVal = done ? 1 : 0;  // 1, not VARIANT_TRUE
        return S_OK;
    }
    case 1407: {
        // The source is a text like the others: a non-text one is refused.
        if (n < 3 || n > 4 || !IsTextArgument(a[0]) || !IsTextArgument(a[2]) || !OptionalTexts(params, 3, 4))
            return SetError(E_INVALIDARG);
        // The second argument is converted whatever its type and then made unsigned, so -1 becomes
        // 4294967295.
        const bool done = box->FillSourceList(TextAt(params, 0).c_str(), static_cast<uint32_t>(VariantToInt(&a[1])),
                                              TextAt(params, 2).c_str(), TextAt(params, 3).c_str(), nullptr);
        VariantClear(result);
        result->vt = VT_BOOL;
        result->boolVal = done ? 1 : 0;
        return S_OK;
    }
    case 1408: return FillFromQuery(params, result);
    case 1409: return FireForResult(kEventDownClick, result);
    default: return S_OK;
    }
}

HRESULT CoICombobox::FillFromQuery(DISPPARAMS* params, VARIANT* result)
{
    // Not tested for null here: Method, the caller, has already done so.
    CFormComboBox* box = Box();
    const UINT n = params->cArgs;
    const VARIANT* a = params->rgvarg;
    // The optional texts start at 3 because slot 2 holds the data source, which has its own check
    // below.
    if (n < 2 || n > 7 || !IsTextArgument(a[0]) || !IsTextArgument(a[1]) || !OptionalTexts(params, 3, 7))
        return SetError(E_INVALIDARG);
    CDataSource* source = nullptr;
    if (n >= 3) {
        const VARIANT& given = a[2];
        if (given.vt == VT_DISPATCH) {
            source = DataSourceOfObject(given.pdispVal);
        } else if (given.vt == VT_BSTR ? given.bstrVal != nullptr
                                       : given.vt != VT_EMPTY && given.vt != VT_NULL && VariantToInt(&given) != 0) {
            return SetError(E_INVALIDARG);  // neither an object nor an empty value
        }
    }
    // The source is third in the script's call but last here, so slots 3 to 6 move up behind the
    // first two texts.
    const bool done =
        box->FillListFromQuery(TextAt(params, 0).c_str(), TextAt(params, 1).c_str(), TextAt(params, 3).c_str(),
                               TextAt(params, 4).c_str(), TextAt(params, 5).c_str(), TextAt(params, 6).c_str(), source);
    SetVariantBool(result, done);
    return S_OK;
}
