/*
 * Applies description keys to the drawn objects of a form: labels, group boxes and images.
 * ApplyDrawnObjectKey filters the call, lets the common key parser put the value in the record,
 * and passes the code to the function for the object's type; a key that is not common goes to
 * ApplyOwnKey. The type number alone decides the static casts, so it must match the real class of
 * the item. The tables for the types send codes they do not list to the shared colour function,
 * and for labels and group boxes also to the font function.
 */
#include "forms/controls/drawnkeys.h"

#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "forms/vocabulary.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"

namespace {

// The limits of the label (and of the group box through the form's entry):
// MinLeft, MinTop, MaxLeft, MaxTop, MinWidth, MinHeight, MaxWidth,
// MaxHeight, in the label's order.
int LimitIndex(const char* key)
{
    // The position in this table is the index into the label's m_limits, so the order must not
    // change: MaxLeft gives 2.
    static const char* const kLimits[] = {"MinLeft",  "MinTop",    "MaxLeft",  "MaxTop",
                                          "MinWidth", "MinHeight", "MaxWidth", "MaxHeight"};
    for (int i = 0; i < 8; ++i)
        if (SameTextNoCase(key, kLimits[i]))
            return i;
    return -1;
}

// Sets one font field by its common code and ignores codes that are not font codes. withLines
// tells whether the object takes underline and strikeout: group boxes pass true, labels pass
// false, and for a label those two keys are accepted but change nothing.
void ApplyFont(CGFontInfo* font, int32_t code, const DescriptionRecord& r, bool withLines)
{
    switch (code) {
    case 13: font->SetFaceName(r.fontName.GetText()); break;
    case 14: font->SetPointSize(r.fontSize); break;
    case 15: font->SetBold(r.fontBold != 0); break;
    case 16: font->m_logFont.lfItalic = r.fontItalic ? 1 : 0; break;
    case 17: font->SetCharSet(r.fontCharSet); break;
    case 39:
        if (withLines)
            font->SetUnderline(r.fontUnderline != 0);
        break;
    case 40:
        if (withLines)
            font->m_logFont.lfStrikeOut = r.fontStrikeout ? 1 : 0;
        break;
    default: break;
    }
}

// Colour roles 2, 1, 4 for fore, back and disabled fore; the disabled
// background has no meaning for drawn objects.
void ApplyColour(CGShapeColors* colors, int32_t code, const DescriptionRecord& r)
{
    switch (code) {
    case 8: colors->SetColor(2, static_cast<CGColorValue>(r.foreColor)); break;
    case 9: colors->SetColor(1, static_cast<CGColorValue>(r.backColor)); break;
    case 41: colors->SetColor(4, static_cast<CGColorValue>(r.disabledForeColor)); break;
    default: break;
    }
}

void ApplyLabel(CStatic* label, int32_t code, const DescriptionRecord& r)
{
    switch (code) {
    case 1: label->m_left = r.left; break;
    case 3: label->m_top = r.top; break;
    case 2: label->m_width = r.width; break;
    case 4: label->m_height = r.height; break;
    case 7: label->m_alignment = r.alignment; break;
    case 11: label->m_transparent = r.transparent != 0; break;
    case 31: label->m_visible = r.visible; break;
    case 32: label->m_enabled = r.enabled; break;
    case 33:
        label->m_autoSize = r.autoSize;
        // The sizing runs as soon as the key is read, so it works with the fields as the earlier
        // keys left them. Switching the flag off does not bring back an earlier size.
        if (label->m_autoSize)
            label->AutoSize();
        break;
    case 34: label->SetText(r.text.GetText(), false); break;
    default:
        // Both functions can be called with any code, since each ignores the codes of the other.
        ApplyColour(&label->m_colors, code, r);
        ApplyFont(&label->m_font, code, r, false);
        break;
    }
}

void ApplyGroupBox(CGroupBox* box, int32_t code, const DescriptionRecord& r)
{
    // The box keeps edges, not a width and a height, so Left and Top shift the whole rectangle
    // while Width and Height move only the right and bottom edges. From 0..100 across, Left 20
    // gives 20..120 and then Width 80 gives 20..100; the other order ends the same.
    RECT& rc = box->m_rect;
    switch (code) {
    case 1: OffsetRect(&rc, r.left - rc.left, 0); break;
    case 3: OffsetRect(&rc, 0, r.top - rc.top); break;
    case 2: rc.right = rc.left + r.width; break;
    case 4: rc.bottom = rc.top + r.height; break;
    case 7: box->m_alignment = r.alignment; break;
    case 11: box->m_transparent = r.transparent != 0; break;
    case 31: box->m_visible = r.visible; break;
    case 32: box->m_enabled = r.enabled; break;
    default:
        ApplyColour(&box->m_colors, code, r);
        ApplyFont(&box->m_font, code, r, true);
        break;  // Text is not a group box key: the caption stays
    }
}

// The image's fields: stretch mode (m_setting1), border (m_setting2), image
// set, active and inactive pictures (m_settings 0-2), transparent colour
// (m_colour), auto size, enabled, visible, transparent (m_state 0-3).
void ApplyImage(CImageCtrl* image, int32_t code, const DescriptionRecord& r)
{
    switch (code) {
    case 1: image->m_x = r.left; break;
    case 3: image->m_y = r.top; break;
    case 2: image->m_width = r.width; break;
    case 4: image->m_height = r.height; break;
    case 6: image->m_setting2 = r.borderStyle; break;
    case 7: image->m_value = r.alignment; break;
    case 10: image->m_colour = r.transparentColor; break;
    case 11: image->m_state[3] = r.transparent != 0; break;
    case 20: image->m_settings[0] = r.imageSet; break;
    case 31: image->m_state[2] = r.visible; break;
    case 32: image->m_state[1] = r.enabled; break;
    case 33: image->m_state[0] = r.autoSize; break;
    // Font and text codes also end here and change nothing on an image.
    default: ApplyColour(&image->m_colors, code, r); break;
    }
}

bool ApplyOwnKey(CObject* item, int32_t type, const char* key, const char* value)
{
    // Read once for all the number keys below; only Stretch goes back to the text, because it also
    // takes words.
    const int32_t n = DescriptionInt(value);
    if (type == kControlLabel) {
        auto* label = static_cast<CStatic*>(item);
        // The limits are tried first, and -1 passes the key on to the layer and the margins.
        if (const int i = LimitIndex(key); i >= 0) {
            label->m_limits[i] = n;
        } else if (SameTextNoCase(key, "Layer")) {
            label->m_layer = n;
        } else if (SameTextNoCase(key, "MarginLeft")) {
            label->m_offsetLeft = n;
        } else if (SameTextNoCase(key, "MarginRight")) {
            label->m_offsetRight = n;
        } else if (SameTextNoCase(key, "MarginTop")) {
            label->m_offsetTop = n;
        } else if (SameTextNoCase(key, "MarginBottom")) {
            label->m_offsetBottom = n;
        } else {
            return false;
        }
        return true;
    }
    if (type == kControlImage) {
        auto* image = static_cast<CImageCtrl*>(item);
        // Both names write the same slot, so the one read later wins.
        if (SameTextNoCase(key, "ImageNumber") || SameTextNoCase(key, "ActiveImage"))
            image->m_settings[1] = n;
        else if (SameTextNoCase(key, "InactiveImage"))
            image->m_settings[2] = n;
        else if (SameTextNoCase(key, "Stretch"))
            ApplyStretchWord(value, &image->m_setting1);
        else
            return false;
        return true;
    }
    return false;  // the group box's limits are kept by the form's entry
}

}  // namespace

void ApplyStretchWord(const char* value, int32_t* mode)
{
    // A trimmed copy is compared, so the caller's text stays as it is; null counts as empty.
    CString word(value ? value : "");
    word.TrimLeft();
    word.TrimRight();
    if (SameTextNoCase(word.GetText(), "clip"))
        *mode = kStretchClip;
    else if (SameTextNoCase(word.GetText(), "isometric"))
        *mode = kStretchIsometric;
    else if (SameTextNoCase(word.GetText(), "stretch"))
        *mode = kStretchStretch;
    else if (const char first = ToUpperChar(static_cast<unsigned char>(word.IsEmpty() ? 0 : word.GetText()[0]));
             first == 'C' || first == 'I' || first == 'S')
        return;
    else
        *mode = DescriptionInt(value);
}

bool ApplyDrawnObjectKey(CObject* item, int32_t type, DescriptionRecord* record, const char* key, const char* value,
                         int end, bool resourceTexts)
{
    // Only the end of an element with a key and a value sets something; false tells the caller
    // that the key was not taken.
    if (!item || !record || !end || IsBlankText(key) || IsBlankText(value))
        return false;
    // Other types are turned away before the record is written and before a cast is made.
    if (type != kControlLabel && type != kControlGroupBox && type != kControlImage)
        return false;
    int32_t code = 0;
    if (ParseCommonControlProperty(key, value, record, &code, resourceTexts)) {
        if (type == kControlLabel)
            ApplyLabel(static_cast<CStatic*>(item), code, *record);
        else if (type == kControlGroupBox)
            ApplyGroupBox(static_cast<CGroupBox*>(item), code, *record);
        else
            ApplyImage(static_cast<CImageCtrl*>(item), code, *record);
        // True is returned for every common key, even one the type has no use for, such as Text on
        // a group box.
        return true;
    }
    // Reached only by keys that are not common, so an own key that shares a common key's name
    // would never get here.
    return ApplyOwnKey(item, type, key, value);
}
