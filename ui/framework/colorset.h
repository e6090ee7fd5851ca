// Colour values of windows and windowless items: RGB values or negative
// codes standing for system colours, so that the system's scheme is
// followed until a colour is set explicitly.
#pragma once

#include "platform/kernel/windef.h"

#include <cstdint>

// 0x00BBGGRR, or -1 to -24 for a system colour; -26 given to a setter
// means the role's default.
using CGColorValue = int32_t;

constexpr CGColorValue kCGDefaultColor = -26;

// The RGB of a colour value: -1 to -24 through GetSysColor, every other
// value unchanged (so -25 and -26 come back as they are).
COLORREF ResolveColor(CGColorValue value);

// Eight colour roles of a window: 1 background, 2 text, 3 disabled
// background, 4 disabled text, 5 shadow edge, 6 light edge, 7 selection
// background, 8 selection text.
class CGColorSet {
public:
    static constexpr int kRoles = 8;

    CGColorSet();

    void InitDefaults();
    // Stores and resolves the value of one role (-26: its default) and
    // answers the RGB; another role number changes nothing and answers 0.
    COLORREF SetColor(int role, CGColorValue value);
    // Eight values in role order.
    void SetColors(const CGColorValue values[kRoles]);
    // The stored value resolved now, so a changed system colour shows at
    // once; 0 for another role.
    COLORREF GetColor(int role) const;
    void Resolve();

    COLORREF GetTextColorFor(bool enabled) const { return enabled ? m_rgb[1] : m_rgb[3]; }
    COLORREF GetBackColorFor(bool enabled) const { return enabled ? m_rgb[0] : m_rgb[2]; }

    // Indexed by role - 1. Painting code reads the resolved RGBs directly.
    CGColorValue m_value[kRoles];
    COLORREF m_rgb[kRoles];
    CGColorValue m_default[kRoles];
};

// Five colour roles of a windowless item, numbered as in CGColorSet
// (1, 2, 4, 5, 6) with fixed defaults.
class CGShapeColors {
public:
    CGShapeColors() { InitDefaults(); }

    void InitDefaults();
    // Roles 3, 7 and 8 and others outside the set change nothing and
    // answer 0.
    COLORREF SetColor(int role, CGColorValue value);
    void Resolve();
    // The stored value and RGB of a role; null outside the set.
    const CGColorValue* Value(int role) const;
    COLORREF Rgb(int role) const;

    CGColorValue m_background, m_text, m_disabledText, m_shadow, m_light;
    COLORREF m_backgroundRgb, m_textRgb, m_disabledTextRgb, m_shadowRgb, m_lightRgb;

private:
    bool Slot(int role, CGColorValue** value, COLORREF** rgb, CGColorValue* fallback);
};
