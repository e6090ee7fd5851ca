// The widget cell and cell-style objects: bound to a panel and a cell
// index, checked at every call.
#include <cstring>
#include <iterator>
#include <string>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/treeformat.h"
#include "automation/variantout.h"
#include "automation/widgetobject.h"
#include "core/base/object.h"
#include "forms/formatspec.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "forms/widget/widgetctrl.h"
#include "platform/kernel/muldiv.h"

// Gives scripts access to one cell of a widget panel and to that cell's style. Neither object
// keeps a cell pointer: Bind stores the panel and an index, and CheckBinding looks the cell up
// again for each member call, so Bind has to come first. Both InvokeMember methods pass foreign
// ids to the base, put the arguments in order, reset the error, look up the cell, split the
// arguments and then switch on the id. The cell's style member hands out a style object bound to
// the same panel and index, and its put copies one cell's style into another.
const IID IID_IWidgetCell = {0x441ECA6C, 0xD2F4, 0x43EA, {0x95, 0x7C, 0xB0, 0xBC, 0x33, 0xAC, 0x07, 0x2B}};
const IID IID_IWidgetCellStyle = {0xE2563F80, 0x306C, 0x4630, {0x9B, 0x02, 0x7C, 0x6E, 0x03, 0x86, 0xB5, 0x94}};

namespace {

const char kWidgetBlankText[] = "Объект не был корректно инициализирован.";

// These ids must agree with the range test and the switch in CoIWidgetCell::InvokeMember. A new id
// outside 900 to 907 and 1500 would go to the base class until that test is widened.
const DispatchName kWidgetCellNames[] = {
    {"expression", 900}, {"text", 901},  {"commanid", 902},     {"command", 903},  {"visible", 904},
    {"enabled", 905},    {"style", 906}, {"cellinterval", 907}, {"refresh", 1500},
};

const DispatchName kWidgetStyleNames[] = {
    {"fontname", 230},    {"fontsize", 231},         {"fontbold", 232},
    {"fontitalic", 233},  {"fontunderline", 246},    {"fontstrikeout", 247},
    {"fontcharset", 234}, {"alignment", 235},        {"imagealignment", 236},
    {"image", 237},       {"imageset", 238},         {"imagesetname", 239},
    {"transparent", 240}, {"transparentcolor", 241}, {"backcolor", 242},
    {"forecolor", 243},   {"tooltip", 244},          {"wrap", 245},
    {"addformat", 1230},  {"removeformat", 1231},    {"clearformats", 1232},
};

// Points at 120 units per inch, as the style's font height keeps them.
int32_t HeightOfPoints(int32_t points)
{
    // The minus sign follows the font convention in which a negative height means character
    // height. MulDiv rounds to nearest: 12 points give -20, and 10 points give 1200 / 72 = 16.67,
    // stored as -17.
    return -MulDiv(points, 120, 72);
}

int32_t PointsOfHeight(int32_t height)
{
    // Undoes HeightOfPoints: -17 gives 1224 / 120 = 10.2, so 10 points again. A unit is 0.6 of a
    // point, so the rounding of the height is too small to change a whole point size on the way
    // back.
    return -MulDiv(height, 72, 120);
}

// A number, or a text decoded as an alignment word.
uint8_t AlignmentOf(const VARIANT& value)
{
    if (value.vt == VT_BSTR)
        return static_cast<uint8_t>(AlignmentFromName(TextOfVariant(value).c_str()));
    // Only the low 8 bits are kept, so 257 is stored as 1.
    return static_cast<uint8_t>(PutInteger(value));
}

// The style's formats are the cell's own list.
DataFormatList* FormatsOf(CellStyle* style)
{
    // The style holds a const pointer, and the format members need to edit the list behind it. The
    // result is null when the style has no list, which is why the callers test it.
    return const_cast<DataFormatList*>(style->formats);
}

}  // namespace

// ---- the shared part ------------------------------------------------------------

CoIWidgetPart::CoIWidgetPart(const IID& iid, const char* className, const DispatchName* names, size_t count)
    : m_iid(iid),
      m_names(names),
      m_count(count)
{
    // The name table is kept by pointer, not copied, so it must outlive the object; both derived
    // classes pass arrays of static lifetime.
    m_classIID = iid;
    m_className = className;
}

bool CoIWidgetPart::Answers(REFIID iid) const
{
    return iid == m_iid;
}

HRESULT CoIWidgetPart::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    // The own table is tried first, so a name found in it hides the same name in the base class.
    if (FindOwnDispatchIds(m_names, m_count, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

// Nothing is checked here. A null panel is accepted and reported by CheckBinding at the next
// member call.
void CoIWidgetPart::Bind(CWidgetCtrl* panel, int32_t index)
{
    m_panel = panel;
    m_index = index;
}

CWidgetCell* CoIWidgetPart::CheckBinding()
{
    // The order matters: a script may hold this object after its panel is destroyed, so the panel
    // must be known to be alive before GetCell is called on it. The object stands for whatever
    // cell has this index now, not for the one that had it when Bind ran.
    CWidgetCell* cell = m_panel && IsLiveObject(m_panel) ? m_panel->GetCell(m_index) : nullptr;
    if (!cell)
        SetErrorWithText(OLE_E_BLANK, kWidgetBlankText);
    return cell;
}

// ---- the cell ---------------------------------------------------------------------

CoIWidgetCell::CoIWidgetCell()
    : CoIWidgetPart(IID_IWidgetCell, "WIDGETCELL", kWidgetCellNames, std::size(kWidgetCellNames))
{}

HRESULT CoIWidgetCell::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (!((id >= 900 && id <= 907) || id == 1500))
        return IObject::InvokeMember(id, flags, params, result);
    // Automation passes arguments last first; after this a[0] is the first one. It follows the
    // range test so that the base class gets its parameters untouched.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    // Clears the error of an earlier call. It has to precede CheckBinding, or it would wipe out
    // the error set there; for the same reason the return below needs no SetError of its own.
    SetError(S_OK);
    CWidgetCell* cell = CheckBinding();
    if (!cell)
        return OLE_E_BLANK;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    MemberArgs a;
    if (!SplitMemberArgs(params, put, &a))
        return SetError(E_INVALIDARG);
    // TextOfVariant turns anything but a string into an empty text, so without this test putting a
    // number would silently erase the expression or the command.
    if (put && (id == 900 || id == 901 || id == 903) && a.value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    VARIANT scratch;
    // The Set functions look at the old type before they write, so scratch must start as VT_EMPTY.
    VariantInit(&scratch);
    VARIANT* out = result ? result : &scratch;
    const int32_t n = put ? PutInteger(*a.value) : 0;
    const bool on = put && PutBoolean(*a.value);
    switch (id) {
    case 900:
        if (put)
            cell->m_expression = TextOfVariant(*a.value).c_str();
        else
            SetVariantText(out, cell->m_expression.GetText());
        return S_OK;
    case 901:
        if (!put)
            SetVariantText(out, cell->GetTextValue());
        return S_OK;  // a put of a text changes nothing
    // This put and those of the other plain fields only store the value. The panel is asked to
    // refresh the cell by member 1500 and by a put of the style.
    case 902:
        if (put)
            cell->m_commandId = n;
        else
            SetVariantLong(out, cell->m_commandId);
        return S_OK;
    case 903:
        if (put)
            cell->m_command = TextOfVariant(*a.value).c_str();
        else
            SetVariantText(out, cell->m_command.GetText());
        return S_OK;
    case 904:
        if (put)
            cell->m_visible = on;
        else
            SetVariantBool(out, cell->m_visible);
        return S_OK;
    case 905:
        if (put)
            cell->m_enabled = on;
        else
            SetVariantBool(out, cell->m_enabled);
        return S_OK;
    case 907:
        if (put)
            cell->m_interval = n;
        else
            SetVariantLong(out, cell->m_interval);
        return S_OK;
    case 1500: m_panel->RefreshCell(m_index, true); return S_OK;
    default: break;
    }
    // 906: the style.
    if (!put) {
        // A style object made without a result to hold it would have no owner.
        if (!result)
            return SetError(E_INVALIDARG);
        VariantClear(result);
        void* made = nullptr;
        const HRESULT hr = ObjectFactory(IID_IWidgetCellStyle, &made);
        if (FAILED(hr))
            return hr;
        // The factory's void pointer is read as an IDispatch pointer, so the cast goes back
        // through that type first. Casting straight to the class could give a wrong address if its
        // bases lie at different offsets.
        auto* style = static_cast<CoIWidgetCellStyle*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        style->Bind(m_panel, m_index);
        style->SetEvaluator(GetEvaluator());
        result->vt = VT_DISPATCH;
        // The pointer is stored without another AddRef, so clearing the result releases the
        // object.
        result->pdispVal = static_cast<IDispatch*>(made);
        return S_OK;
    }
    if (a.value->vt != VT_DISPATCH || !a.value->pdispVal)
        return SetError(E_INVALIDARG);
    void* found = nullptr;
    // A successful query adds a reference. From here on the code records its outcome in answer
    // instead of returning early, so that the Release at the end is reached.
    const HRESULT hr = a.value->pdispVal->QueryInterface(IID_IWidgetCellStyle, &found);
    if (FAILED(hr) || !found)
        return SetError(FAILED(hr) ? hr : E_NOINTERFACE);
    auto* source = static_cast<CoIWidgetCellStyle*>(static_cast<IObject*>(static_cast<IDispatch*>(found)));
    HRESULT answer = S_OK;
    // When WasUsed is false the put still succeeds, but it neither changes nor refreshes the cell.
    if (source->WasUsed()) {
        // The source's cell is looked up again: one removed since gives
        // no record, and the put fails rather than read freed memory.
        if (CellStyle* from = source->CurrentStyle()) {
            // Putting a cell's own style back skips the copy, so m_formats is never both source
            // and target of CopyFormatList. The refresh below still happens.
            if (from != &cell->m_style) {
                cell->m_style = *from;
                // The copy points at the source's formats: the cell keeps
                // its own list and takes copies of the source's items.
                cell->m_style.formats = &cell->m_formats;
                CopyFormatList(&cell->m_formats, from->formats);
            }
            m_panel->RefreshCell(m_index, true);
        } else {
            // The failed lookup set the error on the source object; the script called this one, so
            // the error is set here as well.
            answer = SetErrorWithText(OLE_E_BLANK, kWidgetBlankText);
        }
    }
    source->Release();
    return answer;
}

// ---- the style ----------------------------------------------------------------------

CoIWidgetCellStyle::CoIWidgetCellStyle()
    : CoIWidgetPart(IID_IWidgetCellStyle, "WIDGETCELLSTYLE", kWidgetStyleNames, std::size(kWidgetStyleNames))
{}

// The pointer leads into the cell itself and is good only while that cell exists, so fetch it anew
// for each use. On null the error has already been set on this object.
CellStyle* CoIWidgetCellStyle::CurrentStyle()
{
    CWidgetCell* cell = CheckBinding();
    return cell ? &cell->m_style : nullptr;
}

HRESULT CoIWidgetCellStyle::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (!((id >= 230 && id <= 247) || (id >= 1230 && id <= 1232)))
        return IObject::InvokeMember(id, flags, params, result);
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    SetError(S_OK);
    // Set before the binding check, so even a call that then fails, or a mere read, counts as use.
    m_used = true;
    CWidgetCell* cell = CheckBinding();
    if (!cell)
        return OLE_E_BLANK;
    // A reference to the cell's own record: puts below take effect in the cell at once, with no
    // separate step to apply them.
    CellStyle& style = cell->m_style;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    MemberArgs a;
    if (!SplitMemberArgs(params, put, &a))
        return SetError(E_INVALIDARG);
    // Image set 238 is left out on purpose of this test: it takes a number or a name, while the
    // font name, image set name and tooltip must be strings.
    if (put && (id == 230 || id == 239 || id == 244) && a.value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    VARIANT scratch;
    VariantInit(&scratch);
    VARIANT* out = result ? result : &scratch;
    const VARIANT* value = a.value;
    const int32_t n = put ? PutInteger(*value) : 0;
    const bool on = put && PutBoolean(*value);
    // Stores exactly 1 or 0, while a read reports any nonzero byte as true.
    auto flag = [&](uint8_t& field) {
        if (put)
            field = on ? 1 : 0;
        else
            SetVariantBool(out, field != 0);
    };
    switch (id) {
    case 230:
        // A read tolerates one argument, which has no effect, and refuses two or more.
        if (!put && a.count > 1)
            return SetError(E_INVALIDARG);
        if (put) {
            const std::string face = TextOfVariant(*value);
            // An empty name leaves the current font as it is.
            if (!face.empty()) {
                // Clearing first removes the tail of a longer old name: "Arial" written over
                // "Courier New" would otherwise read "Arialer New". Copying at most 31 bytes
                // leaves the last of the 32 as the terminator.
                std::memset(style.font.lfFaceName, 0, sizeof style.font.lfFaceName);
                std::memcpy(style.font.lfFaceName, face.data(), std::min<size_t>(face.size(), 31));
            }
        } else {
            SetVariantText(out, style.font.lfFaceName);
        }
        break;
    case 231:
        if (put)
            style.font.lfHeight = HeightOfPoints(n);
        else
            SetVariantLong(out, PointsOfHeight(style.font.lfHeight));
        break;
    case 232:
        // A put replaces the weight by one of two values, but a read accepts any weight from 700
        // up, so 600 reads as not bold.
        if (put)
            style.font.lfWeight = on ? 700 : 400;
        else
            SetVariantBool(out, style.font.lfWeight > 699);
        break;
    case 233: flag(style.font.lfItalic); break;
    case 246: flag(style.font.lfUnderline); break;
    case 247: flag(style.font.lfStrikeOut); break;
    case 234:
        if (put)
            style.font.lfCharSet = static_cast<BYTE>(n);
        else
            SetVariantLong(out, style.font.lfCharSet);
        break;
    case 235:
        if (put)
            style.alignment = AlignmentOf(*value);
        else
            SetVariantLong(out, style.alignment);
        break;
    case 236:
        if (put)
            style.imageAlignment = AlignmentOf(*value);
        else
            SetVariantLong(out, style.imageAlignment);
        break;
    case 237:
        if (put)
            style.image = n;
        else
            SetVariantLong(out, style.image);
        break;
    case 238:
    // A read differs by id, a put by the type of the value: a string is loaded by name for either
    // member, and a number, possible only for 238, is stored as it is.
    case 239: {
        CMetaData* metadata = m_panel->m_metadata;
        if (!put) {
            if (id == 238) {
                SetVariantLong(out, style.imageSet);
            } else {
                CString name;
                if (metadata)
                    metadata->GetImageSetName(style.imageSet, &name);
                SetVariantText(out, name.GetText());
            }
        } else if (value->vt == VT_BSTR) {
            int32_t set = -1;
            CFormResources* resources = metadata ? metadata->GetResources() : nullptr;
            // Resets the number in case a failed load has changed it. An unknown name or missing
            // resources is no error: the style ends up with -1 and the call succeeds.
            if (!resources || !resources->LoadImageSet(TextOfVariant(*value).c_str(), &set))
                set = -1;
            style.imageSet = set;
        } else {
            style.imageSet = n;
        }
        break;
    }
    case 240:
        if (put)
            style.transparent = on ? 1 : 0;
        else
            SetVariantBool(out, style.transparent != 0);
        break;
    case 241:
        if (put)
            style.transparentColor = n;
        else
            SetVariantLong(out, style.transparentColor);
        break;
    case 242:
        if (put)
            style.backColor = n;
        else
            SetVariantLong(out, style.backColor);
        break;
    case 243:
        if (put)
            style.foreColor = n;
        else
            SetVariantLong(out, style.foreColor);
        break;
    case 244:
        if (put)
            style.SetToolTip(TextOfVariant(*value).c_str());
        else
            SetVariantText(out, style.GetToolTip());
        break;
    case 245: flag(style.wordWrap); break;
    case 1230:
        if (a.count != 1 || !a.IsText(0))
            return SetError(E_INVALIDARG);
        if (DataFormatList* formats = FormatsOf(&style))
            ParseFormatSpec(formats, TextOfVariant(a[0]).c_str());
        break;
    case 1231:
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        if (DataFormatList* formats = FormatsOf(&style)) {
            const int32_t kind = a.Int(0, 0);
            // Runs backward because removal shifts later items down. With kinds 2, 5, 5, a forward
            // loop removing index 1 would move the last 5 there and step past it.
            for (int i = formats->GetCount() - 1; i >= 0; --i)
                if (formats->GetAt(i)->kind == kind)
                    formats->RemoveAt(i);
        }
        break;
    case 1232:
        if (DataFormatList* formats = FormatsOf(&style))
            formats->DeleteAll();
        break;
    default: break;
    }
    // No style member asks for a refresh; a script calls the cell's refresh member to have its
    // changes shown.
    return S_OK;
}
