// The bar-group model shared by the EAN-13, EAN-8 and UPC-A painters: a
// symbol is a list of bar groups (runs of modules with a height and a top
// offset) and a list of digit texts placed in modules, sized by the
// published dimensions in millimetres, the painter's resolutions (device
// units per inch) and its magnification.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

struct BarcodeBarGroup {
    int32_t digit = -1;  // the digit, or -1 for guards and zones
    CString name;        // "EAN13_LEFT_FREE_ZONE", "Group A", ...
    CString pattern;     // '1' a dark module, '0' a light one
    int32_t height = 0;  // device units
    int32_t top = 0;     // offset from the symbol's top
};

struct BarcodeText {
    CString text;
    int32_t x = 0;  // modules from the symbol's left edge, may be negative
    int32_t y = 0;  // device units from the symbol's top
};

class CEanSymbol {
public:
    virtual ~CEanSymbol();
    CEanSymbol(const CEanSymbol&) = delete;
    CEanSymbol& operator=(const CEanSymbol&) = delete;

    // Rebuilds the groups and texts from the code.
    virtual void Encode() = 0;
    // Outside the painter's range the magnification is ignored (false).
    bool SetMagnification(double magnification);
    void SetResolutionX(double unitsPerInch);
    void SetResolutionY(double unitsPerInch);
    // Paints with the top-left corner at (x, y).
    void Draw(HDC dc, int x, int y);
    // Replaces the digit font by one made from `font`.
    void SetFont(const LOGFONTA* font);

    // Dimensions in device units (truncated); the module width unrounded.
    double ModuleWidth() const;
    int32_t TotalWidth() const;
    int32_t BarHeight() const;
    int32_t GuardBarHeight() const;
    int32_t TextTop() const;
    int32_t AddOnBarHeight() const;
    int32_t AddOnBarTop() const;
    int32_t ModuleCount() const;

    // Deletes the groups and texts.
    void FreeGroups();

    // Module patterns of digit d in sets A (odd parity), B (even) and C
    // (right-hand).
    static const char* DigitBarsA(int d);
    static const char* DigitBarsB(int d);
    static const char* DigitBarsC(int d);

    CString m_code;
    int32_t m_digits[13] = {};
    CString m_addOn;
    double m_magnification = 1.0;
    double m_barHeight = 0;  // millimetres; 0 the default
    double m_resolutionX = 0, m_resolutionY = 0;
    bool m_quietZones = true;
    bool m_extendedGuards = true;
    bool m_showText = false;
    bool m_fillSpaces = false;
    HFONT m_digitFont = nullptr;
    std::vector<BarcodeBarGroup> m_groups;
    std::vector<BarcodeText> m_texts;
    COLORREF m_foreground = 0, m_background = 0xFFFFFF;

protected:
    CEanSymbol(double defaultBarHeight, double minMagnification);

    // Clears code, digits, add-on, groups and texts.
    void Reset();
    // Takes a code of `shortLength` (check digit computed) or shortLength + 1
    // digits; false for anything else.
    bool TakeDigits(const char* code, int32_t shortLength);
    // The add-on when it has 2 or 5 characters.
    void TakeAddOn(const char* addOn);
    virtual int32_t CheckDigit() const = 0;
    // Made before the first painting when there is no digit font yet.
    virtual void CreateObjects() {}

    void AddGroup(int32_t digit, const char* name, const char* pattern, int32_t height, int32_t top = 0);
    void AddText(const char* text, int32_t n, int32_t x, int32_t y);
    // The 2- or 5-digit add-on behind the main symbol; `prefix` names its
    // groups (EAN13, UPC_A), `gap` the light modules put before it when the
    // symbol has no quiet zones, `textStep` the text's x after the last
    // main text. A character other than a digit drops the add-on.
    void EncodeAddOn(const char* prefix, const char* gap, int32_t textStep2, int32_t textStep5, int32_t lastTextX);
    int32_t Units(double millimetres, double resolution) const;

    double m_defaultBarHeight;
    double m_minMagnification;
};

// The font the painters draw digits with by default: 8-point Arial at the
// given vertical resolution.
HFONT CreateBarcodeDigitFont(int points, int resolutionY);
