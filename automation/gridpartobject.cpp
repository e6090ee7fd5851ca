/*
 * Dispatches script calls on the objects that stand for a part of a grid. A call enters
 * InvokeMember, has its arguments put in written order and its put value picked out, is bound
 * again to its part, and then goes to the derived object's InvokePart. Derived objects hand style
 * members to StyleMember, where a null value means a get that fills result and any other value
 * means a put that changes the CellStyle in place. The free functions translate names, judge
 * logical puts, prune format lists and make part objects.
 */
#include "automation/gridpartobject.h"

#include <cstring>
#include <string>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/formats/dataformat.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "forms/cellstyle.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridlists.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "platform/kernel/muldiv.h"

// The pointer is not owned and can outlast its grid, so IsLiveObject is asked before the pointer
// is handed out for use.
CGridCtrl* CoIGridPart::LiveGrid() const
{
    return m_grid && IsLiveObject(m_grid) ? m_grid : nullptr;
}

HRESULT CoIGridPart::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Base and dynamic members leave before the reversal below, so IObject receives the arguments
    // in the order they came.
    if ((id >= 0 && id <= 11) || id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    // Automation passes arguments last first. After this rgvarg[0] is the first one written, an
    // order the code below relies on.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    const VARIANT* value = nullptr;
    if (flags & DISPATCH_PROPERTYPUT) {
        value = PutValueOf(params);
        if (!value)
            return SetError(E_INVALIDARG);
    }
    // Binding is repeated on each call because the part may have gone since the last one. It comes
    // after the argument checks, so a malformed put answers E_INVALIDARG even when the part is
    // gone.
    if (!Bind())
        return SetError(0x80040007);
    // Clears the error of an earlier call. The base members returned above, so asking for
    // errorcode does not pass through this reset.
    SetError(S_OK);
    // Only the low 16 bits of the id go on, so a negative id such as -4 would arrive as 65532.
    return InvokePart(id & 0xFFFF, value, params, result);
}

// Finds the put's value by address, not by content, so value must point into rgvarg. With a null
// value, as in a get, nothing is skipped.
void CoIGridPart::IndexArguments(const DISPPARAMS* params, const VARIANT* value, const VARIANT** out, int32_t* count)
{
    *count = 0;
    for (UINT i = 0; i < params->cArgs; ++i) {
        if (&params->rgvarg[i] == value)
            continue;
        // Counting goes on after the two slots of out are full: three indexes give *count 3 with
        // the first two listed, which lets a caller refuse the surplus.
        if (*count < 2)
            out[*count] = &params->rgvarg[i];
        ++*count;
    }
}

int32_t GridCellTypeOfName(const char* name)
{
    static const struct {
        const char* name;
        int32_t type;
    } kTypes[] = {{"TEXTBOX", 16}, {"IMAGETEXTBOX", 32}, {"IMAGE", 48}, {"SELECTBOX", 64}};
    for (const auto& entry : kTypes)
        if (SameTextNoCase(name, entry.name))
            return entry.type;
    return -1;
}

int32_t GridStretchOfName(const char* name)
{
    // The position in this array is the mode number that gets stored, so reordering the names
    // changes their meaning.
    static const char* const kModes[] = {"clip", "isometric", "stretch"};
    for (int32_t i = 0; i < 3; ++i)
        if (SameTextNoCase(name, kModes[i]))
            return i;
    return -1;
}

// Needs a living grid when m_grid is set, since the pointer is tested for null only.
void CoIGridPart::AdoptGridEnvironment(bool evaluator)
{
    if (!m_grid)
        return;
    // A grid without metadata leaves the object's own in place, and metadata already shared is not
    // set again.
    if (m_grid->m_metadata && GetMetaData() != m_grid->m_metadata)
        SetMetaData(m_grid->m_metadata);
    if (evaluator && m_grid->m_evaluator)
        SetEvaluator(m_grid->m_evaluator);
}

int32_t CoIGridPart::ImageSetOfValue(const VARIANT& value)
{
    if (value.vt == VT_BSTR)
        return LoadImageSet(AnsiFromBSTR(value.bstrVal).c_str());
    return VariantToInt(&value);
}

void CoIGridPart::ImageSetNameResult(int32_t set, VARIANT* result)
{
    CString name;
    if (CMetaData* metadata = GetMetaData())
        metadata->GetImageSetName(set, &name);
    SetVariantText(result, name.GetText());
}

// For reals, 0.9 truncates to 0 and is false, 2.5 is true, and 65536.0 is false because its low 16
// bits are zero.
bool PutIsTrue(const VARIANT* value)
{
    // A real counts by its integer part, as the other objects' flags do.
    if (value->vt == VT_R4 || value->vt == VT_R8)
        return (TruncatedInteger(*value) & 0xFFFF) != 0;
    return VariantToBool(value) == VARIANT_TRUE;
}

namespace {

// A byte field of a style: the low 8 bits of a put.
void ByteMember(uint8_t* field, const VARIANT* value, VARIANT* result)
{
    // A put of 300 stores 44 and a put of -1 stores 255, and a later get answers those numbers.
    if (value)
        *field = static_cast<uint8_t>(VariantToInt(value) & 0xFF);
    else
        SetVariantLong(result, *field);
}

void IntMember(int32_t* field, const VARIANT* value, VARIANT* result)
{
    if (value)
        *field = VariantToInt(value);
    else
        SetVariantLong(result, *field);
}

// A flag byte: 1 only for VARIANT_TRUE; a get is true for nonzero (or, raw,
// the stored byte as the logical).
void FlagMember(uint8_t* field, const VARIANT* value, VARIANT* result, bool raw)
{
    if (value) {
        *field = PutIsTrue(value) ? 1 : 0;
    } else if (raw) {
        // Releases what result held before its type is overwritten. A stored 1 is then answered as
        // 1, not as VARIANT_TRUE, which is -1.
        VariantClear(result);
        result->vt = VT_BOOL;
        result->boolVal = static_cast<VARIANT_BOOL>(*field);
    } else {
        SetVariantBool(result, *field != 0);
    }
}

}  // namespace

HRESULT CoIGridPart::StyleMember(DISPID id, CellStyle* style, const VARIANT* value, VARIANT* result, bool rawFlags)
{
    LOGFONTA& font = style->font;
    switch (id) {
    case 230:
        if (!value) {
            SetVariantText(result, font.lfFaceName);
        } else {
            if (value->vt != VT_BSTR)
                return SetError(E_INVALIDARG);
            const std::string name = AnsiFromBSTR(value->bstrVal);
            // A name that is empty or only spaces and tabs keeps the old font and still succeeds.
            if (name.find_first_not_of(" \t") != std::string::npos) {
                // Zeroing first and copying one byte less than the array keeps the name
                // terminated; a longer name is cut.
                std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
                std::strncpy(font.lfFaceName, name.c_str(), sizeof font.lfFaceName - 1);
            }
        }
        return S_OK;
    // Scripts speak in points, the record holds a negative height. 10 points become -17 (16.67
    // rounded), and -17 reads back as 10.
    case 231:
        // The grid measures fonts at 120 units per inch.
        if (value)
            font.lfHeight = -MulDiv(VariantToInt(value), 120, 72);
        else
            SetVariantLong(result, -MulDiv(font.lfHeight, 72, 120));
        return S_OK;
    // A put stores just 700 or 400, but a get counts heavier weights such as 800 as bold too.
    case 232:
        if (value)
            font.lfWeight = PutIsTrue(value) ? 700 : 400;
        else
            SetVariantBool(result, font.lfWeight >= 700);
        return S_OK;
    case 233: FlagMember(&font.lfItalic, value, result, false); return S_OK;
    case 255: FlagMember(&font.lfUnderline, value, result, false); return S_OK;
    case 256: FlagMember(&font.lfStrikeOut, value, result, false); return S_OK;
    case 234: ByteMember(&font.lfCharSet, value, result); return S_OK;
    case 235:
    case 236: {
        uint8_t* field = id == 235 ? &style->alignment : &style->imageAlignment;
        if (value && value->vt == VT_BSTR)
            *field = static_cast<uint8_t>(AlignmentFromName(AnsiFromBSTR(value->bstrVal).c_str()) & 0xFF);
        else
            ByteMember(field, value, result);
        return S_OK;
    }
    // Four consecutive ids select the array slot, so 239 reaches borders[2]; the colours below
    // work alike.
    case 237:
    case 238:
    case 239:
    case 240: ByteMember(&style->borders[id - 237], value, result); return S_OK;
    case 241:
    case 242:
    case 243:
    case 244: IntMember(&style->borderColors[id - 241], value, result); return S_OK;
    case 245: IntMember(&style->image, value, result); return S_OK;
    case 246:
        if (value)
            style->imageSet = ImageSetOfValue(*value);
        else
            SetVariantLong(result, style->imageSet);
        return S_OK;
    case 247:
        if (!value) {
            ImageSetNameResult(style->imageSet, result);
            return S_OK;
        }
        if (value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        style->imageSet = ImageSetOfValue(*value);
        return S_OK;
    // The one member that heeds rawFlags; the font flags above always answer a normal logical.
    case 248: FlagMember(&style->transparent, value, result, rawFlags); return S_OK;
    case 249: IntMember(&style->transparentColor, value, result); return S_OK;
    case 250: IntMember(&style->backColor, value, result); return S_OK;
    case 251: IntMember(&style->foreColor, value, result); return S_OK;
    case 252:
        if (!value) {
            SetVariantText(result, style->GetToolTip() ? style->GetToolTip() : "");
            return S_OK;
        }
        if (value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        style->SetToolTip(AnsiFromBSTR(value->bstrVal).c_str());
        return S_OK;
    case 253:
        if (value && value->vt == VT_BSTR) {
            // Another word leaves the mode.
            if (const int32_t mode = GridStretchOfName(AnsiFromBSTR(value->bstrVal).c_str()); mode >= 0)
                style->stretch = static_cast<uint8_t>(mode);
        } else {
            ByteMember(&style->stretch, value, result);
        }
        return S_OK;
    // A known word stores its type and an unknown one changes nothing. A number is stored by its
    // low 8 bits without being compared with the named types.
    case 254:
        if (value && value->vt == VT_BSTR) {
            if (const int32_t type = GridCellTypeOfName(AnsiFromBSTR(value->bstrVal).c_str()); type >= 0)
                style->cellType = static_cast<uint8_t>(type);
        } else {
            ByteMember(&style->cellType, value, result);
        }
        return S_OK;
    default: return S_OK;
    }
}

void RemoveFormatsOfKind(DataFormatList* list, int32_t kind)
{
    if (!list)
        return;
    if (kind < 0) {
        list->DeleteAll();
        return;
    }
    // Runs from the end so that a removal does not shift entries still to be visited.
    for (int i = list->GetCount() - 1; i >= 0; --i)
        if (list->GetAt(i)->kind == kind)
            list->RemoveAt(i);
}

IObject* MakePartObject(REFIID iid, CEvaluate* evaluator, HRESULT* hr)
{
    void* made = nullptr;
    *hr = ObjectFactoryBorrowing(iid, evaluator, &made);
    // The factory can succeed and still make nothing, so callers should test the pointer and not
    // *hr alone.
    if (FAILED(*hr) || !made)
        return nullptr;
    // The factory's pointer is taken as an IDispatch first, so that the step down to IObject can
    // adjust the address if the two differ.
    return static_cast<IObject*>(static_cast<IDispatch*>(made));
}
