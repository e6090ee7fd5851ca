/*
 * Keeps colour values by role together with the RGBs they resolve to. Setters replace -26 by the
 * role's default, store the value and resolve it through ResolveColor, which looks up system
 * codes. The cached RGBs do not follow a change of the system colours by themselves: Resolve must
 * run again. CGColorSet holds its roles in arrays, while CGShapeColors maps role numbers to named
 * fields through Slot.
 */
#include "ui/framework/colorset.h"

#include "platform/window/winuser.h"

namespace {

// System colour index of the codes -1 to -24.
constexpr int kSystemColors[24] = {
    COLOR_3DDKSHADOW,
    COLOR_BTNFACE,
    COLOR_BTNHIGHLIGHT,
    COLOR_3DLIGHT,
    COLOR_BTNSHADOW,
    COLOR_ACTIVEBORDER,
    COLOR_ACTIVECAPTION,
    COLOR_APPWORKSPACE,
    COLOR_BACKGROUND,
    COLOR_BTNTEXT,
    COLOR_CAPTIONTEXT,
    COLOR_GRAYTEXT,
    COLOR_HIGHLIGHT,
    COLOR_HIGHLIGHTTEXT,
    COLOR_INACTIVEBORDER,
    COLOR_INACTIVECAPTION,
    COLOR_INACTIVECAPTIONTEXT,
    COLOR_INFOBK,
    COLOR_INFOTEXT,
    COLOR_MENU,
    COLOR_MENUTEXT,
    COLOR_SCROLLBAR,
    COLOR_WINDOW,
    COLOR_WINDOWFRAME,
};

// In role order. The background's -23, for example, takes kSystemColors[22], which is
// COLOR_WINDOW.
constexpr CGColorValue kSetDefaults[CGColorSet::kRoles] = {-23, -10, -2, -12, -5, -3, -13, -14};

}  // namespace

COLORREF ResolveColor(CGColorValue value)
{
    // Code -1 maps to index 0 and -24 to index 23, so the range test also guards the table.
    if (value >= -24 && value <= -1)
        return GetSysColor(kSystemColors[-value - 1]);
    return static_cast<COLORREF>(value);
}

CGColorSet::CGColorSet()
{
    InitDefaults();
}

void CGColorSet::InitDefaults()
{
    // The defaults are written too, since the setters read m_default when they are given -26.
    for (int i = 0; i < kRoles; ++i)
        m_value[i] = m_default[i] = kSetDefaults[i];
    Resolve();
}

COLORREF CGColorSet::SetColor(int role, CGColorValue value)
{
    if (role < 1 || role > kRoles)
        return 0;
    int i = role - 1;
    m_value[i] = value == kCGDefaultColor ? m_default[i] : value;
    m_rgb[i] = ResolveColor(m_value[i]);
    return m_rgb[i];
}

void CGColorSet::SetColors(const CGColorValue values[kRoles])
{
    for (int i = 0; i < kRoles; ++i)
        m_value[i] = values[i] == kCGDefaultColor ? m_default[i] : values[i];
    Resolve();
}

COLORREF CGColorSet::GetColor(int role) const
{
    if (role < 1 || role > kRoles)
        return 0;
    // Resolves afresh but leaves m_rgb as it was, so this answer can differ from the cached RGB
    // until Resolve runs.
    return ResolveColor(m_value[role - 1]);
}

void CGColorSet::Resolve()
{
    for (int i = 0; i < kRoles; ++i)
        m_rgb[i] = ResolveColor(m_value[i]);
}

void CGShapeColors::InitDefaults()
{
    m_background = -23;
    m_text = -10;
    m_disabledText = -12;
    m_shadow = -5;
    m_light = -3;
    Resolve();
}

// Finds the fields and default of a role. On false the three outputs are left unset, so callers
// must test the result before using them. The defaults here repeat those of InitDefaults and must
// be changed together with them.
bool CGShapeColors::Slot(int role, CGColorValue** value, COLORREF** rgb, CGColorValue* fallback)
{
    switch (role) {
    case 1: *value = &m_background, *rgb = &m_backgroundRgb, *fallback = -23; return true;
    case 2: *value = &m_text, *rgb = &m_textRgb, *fallback = -10; return true;
    case 4: *value = &m_disabledText, *rgb = &m_disabledTextRgb, *fallback = -12; return true;
    case 5: *value = &m_shadow, *rgb = &m_shadowRgb, *fallback = -5; return true;
    case 6: *value = &m_light, *rgb = &m_lightRgb, *fallback = -3; return true;
    default: return false;
    }
}

COLORREF CGShapeColors::SetColor(int role, CGColorValue value)
{
    CGColorValue* stored;
    COLORREF* rgb;
    CGColorValue fallback;
    if (!Slot(role, &stored, &rgb, &fallback))
        return 0;
    *stored = value == kCGDefaultColor ? fallback : value;
    *rgb = ResolveColor(*stored);
    return *rgb;
}

void CGShapeColors::Resolve()
{
    m_backgroundRgb = ResolveColor(m_background);
    m_textRgb = ResolveColor(m_text);
    m_disabledTextRgb = ResolveColor(m_disabledText);
    m_shadowRgb = ResolveColor(m_shadow);
    m_lightRgb = ResolveColor(m_light);
}

const CGColorValue* CGShapeColors::Value(int role) const
{
    CGColorValue* value;
    COLORREF* rgb;
    CGColorValue fallback;
    // The cast is only needed to call Slot, which takes addresses and changes no field.
    return const_cast<CGShapeColors*>(this)->Slot(role, &value, &rgb, &fallback) ? value : nullptr;
}

COLORREF CGShapeColors::Rgb(int role) const
{
    CGColorValue* value;
    COLORREF* rgb;
    CGColorValue fallback;
    // Answers the cached RGB, unlike CGColorSet::GetColor. A 0 can mean black as well as an
    // unknown role.
    return const_cast<CGShapeColors*>(this)->Slot(role, &value, &rgb, &fallback) ? *rgb : 0;
}
