/*
 * Takes one description call for a windowed control from its text to a changed window field.
 * BeginControlKey fills the call and offers it to the member and menu readers, ReadCommonKey
 * parses a common key into the record and yields its code, and ApplyCommonWindowKey copies the
 * field for that code to the window. The record carries the value between the last two, so they
 * must be given the same one. ControlReadState lasts from call to call, because members and menus
 * are spread over several.
 */
#include "forms/controls/controlkeys.h"

#include "core/text/textutil.h"
#include "forms/formwnd.h"
#include "ui/framework/control.h"
#include "ui/framework/wnd.h"

namespace {

// The window's rectangle in the form: a coordinate given alone keeps the
// others (or 0 when none was given yet).
void StoreCoordinate(CGWnd* wnd, int32_t code, const DescriptionRecord& r)
{
    // m_left alone tells whether the rectangle is still unset. A first Width of 120 gives
    // 0,0,120,0, and a later Left of 10 changes only the left side.
    if (wnd->m_left == CGWnd::kUnsetCoordinate) {
        wnd->m_left = 0;
        wnd->m_top = 0;
        wnd->m_width = 0;
        wnd->m_height = 0;
    }
    switch (code) {
    case 1: wnd->m_left = r.left; break;
    case 2: wnd->m_width = r.width; break;
    case 3: wnd->m_top = r.top; break;
    case 4: wnd->m_height = r.height; break;
    default: break;
    }
}

}  // namespace

bool BeginControlKey(CGWnd* wnd, ControlReadState* state, DescriptionRecord* record, const char* owner, const char* key,
                     const char* value, int end, CTagTextParser* reader, ControlKeyCall* call)
{
    (void)owner;
    // On this exit *call is left untouched, so the caller must not use it after false.
    if (!record || !wnd || !state || !call)
        return false;
    call->record = record;
    call->key = key;
    call->value = value;
    call->integer = DescriptionInt(value);
    call->truth = DescriptionBool(value);
    call->reader = reader;
    MemberTarget target;
    target.object = wnd->GetWindowObject();
    // A window without an owner form passes a null form object to the member reader.
    target.formObject = wnd->m_ownerForm ? wnd->m_ownerForm->GetWindowObject() : nullptr;
    target.objectName = wnd->m_objectName.GetText();
    target.metadata = wnd->m_metadata;
    target.evaluator = wnd->m_evaluator;
    // Both readers are asked before the end test below, so element starts and attributes reach
    // them too. The menu reader sees only what the member reader did not take.
    if (ParseMemberElement(key, value, end, &state->members, target))
        return false;
    if (ParseMenuElement(key, value, end, &state->menu, wnd, wnd->m_metadata, wnd->m_resourceTexts != FALSE))
        return false;
    // Attributes, element starts and empty elements set nothing.
    return end && !IsBlankText(key) && !IsBlankText(value);
}

bool ReadCommonKey(CGWnd* wnd, const ControlKeyCall& call, int32_t* code)
{
    return ParseCommonControlProperty(call.key, call.value, call.record, code, wnd && wnd->m_resourceTexts != FALSE);
}

bool ApplyCommonWindowKey(CGWnd* wnd, int32_t code, const DescriptionRecord& r)
{
    // True means that the code belongs to this table, not that something changed.
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4: StoreCoordinate(wnd, code, r); return true;
    case 7: wnd->SetAlignment(r.alignment); return true;
    case 8: wnd->m_colors.SetColor(2, static_cast<CGColorValue>(r.foreColor)); return true;
    case 9: wnd->m_colors.SetColor(1, static_cast<CGColorValue>(r.backColor)); return true;
    case 41: wnd->m_colors.SetColor(4, static_cast<CGColorValue>(r.disabledForeColor)); return true;
    case 42: wnd->m_colors.SetColor(3, static_cast<CGColorValue>(r.disabledBackColor)); return true;
    case 10:
        // Only a CGControl has this field; for other windows the key counts as applied and has no
        // effect.
        if (auto* control = dynamic_cast<CGControl*>(wnd))
            control->m_imageTransparency = r.transparentColor;
        return true;
    case 12: wnd->SetTipText(r.toolTip.GetText()); return true;
    case 13: wnd->m_textFont.SetFaceName(r.fontName.GetText()); return true;
    case 14: wnd->m_textFont.SetPointSize(r.fontSize); return true;
    case 15: wnd->m_textFont.SetBold(r.fontBold != 0); return true;
    case 16: wnd->m_textFont.m_logFont.lfItalic = r.fontItalic ? 1 : 0; return true;
    case 39: wnd->m_textFont.SetUnderline(r.fontUnderline != 0); return true;
    case 40: wnd->m_textFont.m_logFont.lfStrikeOut = r.fontStrikeout ? 1 : 0; return true;
    case 17: wnd->m_textFont.SetCharSet(r.fontCharSet); return true;
    // Only the flag is stored; the window is neither shown nor hidden here.
    case 31: wnd->m_initiallyVisible = r.visible ? TRUE : FALSE; return true;
    case 32: wnd->SetEnabledState(r.enabled ? TRUE : FALSE); return true;
    case 37: wnd->m_menuAtCursor = r.showMenuOnCursor ? TRUE : FALSE; return true;
    default: return false;
    }
}

void ApplyWindowStyleKey(CGWnd* wnd, const ControlKeyCall& call)
{
    ParseWindowStyleProperty(call.key, call.value, wnd);
}
