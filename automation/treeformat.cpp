// Reads of the per-column format members of the tree and node objects.
#include "automation/treeformat.h"

#include <string>

#include "ui/framework/colorset.h"
#include "ui/framework/fontinfo.h"

void ReadTreeFormat(CTreeColumn* column, TreeFormatMember member, VARIANT* result)
{
    const bool text = member == TreeFormatMember::kFontName;
    const bool logical = member == TreeFormatMember::kBold || member == TreeFormatMember::kItalic ||
                         member == TreeFormatMember::kUnderline || member == TreeFormatMember::kStrikeOut ||
                         member == TreeFormatMember::kEditable;
    // With no column the answer still has the member's own type, so a script that expects text or
    // a logical never gets a number.
    if (!column) {
        if (text)
            SetVariantText(result, "");
        else if (logical)
            SetVariantBool(result, false);
        else
            SetVariantLong(result, 0);
        return;
    }
    // This flag sits on the column record and not in its format, so it is answered before Format()
    // is asked for.
    if (member == TreeFormatMember::kEditable) {
        SetVariantBool(result, column->editable);
        return;
    }
    CTreeFormat& format = column->Format();
    const CGFontInfo* font = format.font.get();
    // A format without a font leaves lf null, and each font member below then reads as an empty
    // text, 0 or false.
    const LOGFONTA* lf = font ? &font->m_logFont : nullptr;
    switch (member) {
    case TreeFormatMember::kFontName: SetVariantText(result, font ? font->GetFaceName().c_str() : ""); break;
    case TreeFormatMember::kFontSize: SetVariantLong(result, font ? font->m_points : 0); break;
    // 700 is the Windows weight for bold, so a semibold font of 600 reads as not bold.
    case TreeFormatMember::kBold: SetVariantBool(result, lf && lf->lfWeight >= 700); break;
    case TreeFormatMember::kItalic: SetVariantBool(result, lf && lf->lfItalic != 0); break;
    case TreeFormatMember::kUnderline: SetVariantBool(result, lf && lf->lfUnderline != 0); break;
    case TreeFormatMember::kStrikeOut: SetVariantBool(result, lf && lf->lfStrikeOut != 0); break;
    case TreeFormatMember::kCharSet: SetVariantLong(result, lf ? lf->lfCharSet : 0); break;
    case TreeFormatMember::kBackColor: SetVariantLong(result, static_cast<int32_t>(format.Colors().GetColor(1))); break;
    case TreeFormatMember::kForeColor: SetVariantLong(result, static_cast<int32_t>(format.Colors().GetColor(2))); break;
    case TreeFormatMember::kSelBackColor:
        SetVariantLong(result, static_cast<int32_t>(format.Colors().GetColor(7)));
        break;
    case TreeFormatMember::kAlignment: SetVariantLong(result, format.alignment); break;
    case TreeFormatMember::kFormatFlags: SetVariantLong(result, format.textFormat); break;
    // The border members end here and read 0; their real values come through ReadTreeBorderMember.
    default: SetVariantLong(result, 0); break;
    }
}

// Only the upper bound is tested, so the index must not be negative.
int32_t MemberArgs::Int(int32_t i, int32_t fallback) const
{
    return i < count ? PutInteger(*args[i]) : fallback;
}

bool MemberArgs::Bool(int32_t i, bool fallback) const
{
    return i < count ? PutBoolean(*args[i]) : fallback;
}

// The result points into params, so it may be used only while params lives. In a put with two
// arguments and the value named at index 0, value is rgvarg[0], args[0] is rgvarg[1] and count is
// 1.
bool SplitMemberArgs(const DISPPARAMS* params, bool put, MemberArgs* out)
{
    *out = MemberArgs{};
    if (!params)
        return !put;
    int32_t at = -1;
    if (put) {
        for (UINT i = 0; params->rgdispidNamedArgs && i < params->cNamedArgs; ++i)
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
                // A name's index is also its value's index in rgvarg, so both arrays must be in
                // step on entry.
                at = static_cast<int32_t>(i);
                break;
            }
        if (at < 0 || at >= static_cast<int32_t>(params->cArgs))
            return false;
        out->value = &params->rgvarg[at];
    }
    for (UINT i = 0; i < params->cArgs; ++i) {
        // On a read this index stays -1 and no argument is skipped.
        if (static_cast<int32_t>(i) == at)
            continue;
        // A put may carry twelve arguments besides its value, since the value is not counted.
        if (out->count == MemberArgs::kMost)
            return false;
        out->args[out->count++] = &params->rgvarg[i];
    }
    return true;
}

int32_t PutInteger(const VARIANT& value)
{
    return TruncatedInteger(value);
}

bool PutBoolean(const VARIANT& value)
{
    // A real is cut to an integer and only its low 16 bits are tested: 0.9 is false, 65536.0 is
    // false and 65537.0 is true.
    if (value.vt == VT_R4 || value.vt == VT_R8)
        return (TruncatedInteger(value) & 0xFFFF) != 0;
    return VariantToBool(&value) == VARIANT_TRUE;
}
