#include "forms/controls/controlkeys.h"

#include "core/text/textutil.h"
#include "ui/framework/wnd.h"

bool IsKey(const char* key, const char* name)
{
    return key && SameTextNoCase(key, name);
}

bool OfferMemberAndMenu(CGWnd* wnd, ControlReadState* state, const char* key, const char* value, int end)
{
    if (!wnd || !state || !key)
        return false;
    MemberTarget target;
    target.object = wnd->GetWindowObject();
    target.formObject = wnd->m_ownerForm ? wnd->m_ownerForm->GetWindowObject() : nullptr;
    target.objectName = wnd->m_objectName.GetText();
    target.metadata = wnd->m_metadata;
    target.evaluator = wnd->m_evaluator;
    const char* text = value ? value : "";
    return ParseMemberElement(key, text, end, &state->members, target) ||
           ParseMenuElement(key, text, end, &state->menu, wnd, wnd->m_metadata, wnd->m_resourceTexts != FALSE);
}

void ReadControlValue(const char* key, const char* value, ControlKeyCall* call)
{
    call->key = key;
    call->value = value ? value : "";
    call->number = DescriptionInt(value);
    call->truth = DescriptionBool(value);
    call->code = 0;
}

ControlKeyStep ReadControlKey(CGWnd* wnd, ControlReadState* state, DescriptionRecord* record, const char* key,
                              const char* value, int end, ControlKeyCall* call)
{
    if (!record || !wnd || !state || !call)
        return ControlKeyStep::kDone;
    ReadControlValue(key, value, call);
    if (OfferMemberAndMenu(wnd, state, key, value, end))
        return ControlKeyStep::kDone;
    if (!end || IsBlankText(key) || IsBlankText(value))
        return ControlKeyStep::kDone;
    record->metadata = wnd->m_metadata;
    if (ParseCommonControlProperty(key, value, record, &call->code, wnd->m_resourceTexts != FALSE))
        return ControlKeyStep::kCommon;
    return ControlKeyStep::kOwn;
}

bool ApplySharedCommonKey(CGWnd* wnd, int32_t code, const DescriptionRecord& r)
{
    if (!wnd)
        return false;
    switch (code) {
    case 1: wnd->m_createLeft = wnd->m_left = r.left; return true;
    case 2: wnd->m_createWidth = wnd->m_width = r.width; return true;
    case 3: wnd->m_createTop = wnd->m_top = r.top; return true;
    case 4: wnd->m_createHeight = wnd->m_height = r.height; return true;
    case 7: wnd->SetAlignment(r.alignment); return true;
    case 8: wnd->m_colors.SetColor(2, static_cast<CGColorValue>(r.foreColor)); return true;
    case 9: wnd->m_colors.SetColor(1, static_cast<CGColorValue>(r.backColor)); return true;
    case 41: wnd->m_colors.SetColor(4, static_cast<CGColorValue>(r.disabledForeColor)); return true;
    case 42: wnd->m_colors.SetColor(3, static_cast<CGColorValue>(r.disabledBackColor)); return true;
    case 12: wnd->SetTipText(r.toolTip.GetText()); return true;
    case 13: wnd->m_textFont.SetFaceName(r.fontName.GetText()); return true;
    case 14: wnd->m_textFont.SetPointSize(r.fontSize); return true;
    case 15: wnd->m_textFont.SetBold(r.fontBold != 0); return true;
    case 16: wnd->m_textFont.m_logFont.lfItalic = r.fontItalic ? 1 : 0; return true;
    case 39: wnd->m_textFont.SetUnderline(r.fontUnderline != 0); return true;
    case 40: wnd->m_textFont.m_logFont.lfStrikeOut = r.fontStrikeout ? 1 : 0; return true;
    case 17: wnd->m_textFont.SetCharSet(r.fontCharSet); return true;
    case 31: {
        wnd->m_initiallyVisible = r.visible ? TRUE : FALSE;
        const DWORD style = wnd->m_windowStyle ? wnd->m_windowStyle : 0x56010000u;
        wnd->m_windowStyle = r.visible ? (style | WS_VISIBLE) : (style & ~static_cast<DWORD>(WS_VISIBLE));
        return true;
    }
    case 32: wnd->SetEnabledState(r.enabled ? TRUE : FALSE); return true;
    case 37: wnd->m_menuAtCursor = r.showMenuOnCursor ? TRUE : FALSE; return true;
    default: return false;
    }
}
