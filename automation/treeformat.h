// The per-column format members the tree object and its node objects
// share: reads from a column record's format and puts through the
// setters the tree and the node both have (SetColumnFont ... ), column -1
// meaning every column.
#pragma once

#include <cstdint>

#include "automation/variantout.h"
#include "forms/tree/treenode.h"
#include "platform/ole/oleauto.h"

enum class TreeFormatMember : int32_t {
    kFontName,
    kFontSize,
    kBold,
    kItalic,
    kUnderline,
    kStrikeOut,
    kCharSet,
    kBackColor,
    kForeColor,
    kSelBackColor,
    kBorderColor,
    kBorderWidth,
    kAlignment,
    kFormatFlags,
    kEditable,
};

// Whether the member takes a border selector before the column.
inline bool TakesBorderArgument(TreeFormatMember m)
{
    return m == TreeFormatMember::kBorderColor || m == TreeFormatMember::kBorderWidth;
}

// The value of a member read from a column record (null: a negative
// column, which reads 0, false or an empty text).
void ReadTreeFormat(CTreeColumn* column, TreeFormatMember member, VARIANT* result);

// Border reads go through the owner's getter (it picks the first side).
template <typename Owner>
void ReadTreeBorderMember(Owner* owner, TreeFormatMember member, int32_t column, uint32_t sides, VARIANT* result)
{
    if (column < 0 && column != -1) {
        SetVariantLong(result, 0);
        return;
    }
    SetVariantLong(result, member == TreeFormatMember::kBorderColor ? owner->GetColumnBorderColor(column, sides)
                                                                    : owner->GetColumnBorder(column, sides));
}

// A put of a member through the owner's setters. `text` is the value of a
// text member, `integer` and `boolean` the converted value.
template <typename Owner>
void PutTreeFormat(Owner* owner, TreeFormatMember member, int32_t column, uint32_t sides, const char* text,
                   int32_t integer, bool boolean)
{
    CTreeFontValues font;
    switch (member) {
    case TreeFormatMember::kFontName:
        font.face = text;
        owner->SetColumnFont(column, kTreeFontFace, font);
        break;
    case TreeFormatMember::kFontSize:
        font.points = integer;
        owner->SetColumnFont(column, kTreeFontSize, font);
        break;
    case TreeFormatMember::kBold:
        font.bold = boolean;
        owner->SetColumnFont(column, kTreeFontBold, font);
        break;
    case TreeFormatMember::kItalic:
        font.italic = boolean;
        owner->SetColumnFont(column, kTreeFontItalic, font);
        break;
    case TreeFormatMember::kUnderline:
        font.underline = boolean;
        owner->SetColumnFont(column, kTreeFontUnderline, font);
        break;
    case TreeFormatMember::kStrikeOut:
        font.strikeOut = boolean;
        owner->SetColumnFont(column, kTreeFontStrikeOut, font);
        break;
    case TreeFormatMember::kCharSet:
        font.charSet = integer;
        owner->SetColumnFont(column, kTreeFontCharSet, font);
        break;
    case TreeFormatMember::kBackColor: owner->SetColumnColor(column, kTreeColorBack, integer); break;
    case TreeFormatMember::kForeColor: owner->SetColumnColor(column, kTreeColorText, integer); break;
    case TreeFormatMember::kSelBackColor: owner->SetColumnColor(column, kTreeColorSelectionBack, integer); break;
    case TreeFormatMember::kBorderColor: owner->SetColumnBorderColor(column, sides, integer); break;
    case TreeFormatMember::kBorderWidth: owner->SetColumnBorder(column, sides, integer); break;
    case TreeFormatMember::kAlignment: owner->SetColumnAlignment(column, integer); break;
    case TreeFormatMember::kFormatFlags: owner->SetColumnFormatFlags(column, integer); break;
    case TreeFormatMember::kEditable: break;  // the caller sets the record's flag
    }
}

// The arguments of a member call, after ReverseVariantArgs: a put's value
// (the argument named DISPID_PROPERTYPUT) and the others in script order.
struct MemberArgs {
    static constexpr int32_t kMost = 12;
    const VARIANT* value = nullptr;
    const VARIANT* args[kMost] = {};
    int32_t count = 0;

    const VARIANT& operator[](int32_t i) const { return *args[i]; }
    // Argument i as an integer (reals truncated), `fallback` when missing.
    int32_t Int(int32_t i, int32_t fallback) const;
    // Argument i as a logical, `fallback` when missing.
    bool Bool(int32_t i, bool fallback) const;
    bool IsText(int32_t i) const { return i < count && args[i]->vt == VT_BSTR; }
};

// False for a put without its value or with more arguments than kMost.
bool SplitMemberArgs(const DISPPARAMS* params, bool put, MemberArgs* out);
// A put's value as an integer and as a logical (reals truncated; a real's
// logical is its low 16 bits, anything else the evaluator's conversion).
int32_t PutInteger(const VARIANT& value);
bool PutBoolean(const VARIANT& value);
