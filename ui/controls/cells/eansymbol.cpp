/*
 * Holds the sizes, digit tables, add-on encoding and painting that the concrete symbols share. A
 * derived Encode fills the lists of bar groups and texts, and Draw walks them with a running
 * horizontal position. Heights and text offsets are stored in device units at encoding time, so a
 * change of resolution or magnification must encode again, as the setters do. Code that assigns
 * m_barHeight, m_quietZones or m_extendedGuards directly has to call Encode itself. The digit font
 * is owned by the symbol.
 */
#include "ui/controls/cells/eansymbol.h"

#include <cstring>

#include "platform/kernel/muldiv.h"

namespace {

// Sets A and B begin light and end dark, set C the reverse. C is the complement of A, and B is C
// read backwards: for 0, 0001101, 1110010 and 0100111.
constexpr const char* kSetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                   "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char* kSetB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                   "0111001", "0000101", "0010001", "0001001", "0010111"};
constexpr const char* kSetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                   "1001110", "1010000", "1000100", "1001000", "1110100"};

// Parity of the 5-digit add-on by its check value; of the 2-digit add-on
// by its value modulo 4.
constexpr const char* kAddOn5Parity[10] = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                           "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};
constexpr const char* kAddOn2Parity[4] = {"AA", "AB", "BA", "BB"};

bool AllDigits(const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

}  // namespace

HFONT CreateBarcodeDigitFont(int points, int resolutionY)
{
    // A negative height asks for the character height without internal leading. 8 points at 96
    // units per inch give MulDiv(8, 96, 72) = 11.
    return CreateFontA(-MulDiv(points, resolutionY, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

CEanSymbol::CEanSymbol(double defaultBarHeight, double minMagnification)
    : m_defaultBarHeight(defaultBarHeight),
      m_minMagnification(minMagnification)
{}

CEanSymbol::~CEanSymbol()
{
    FreeGroups();
    if (m_digitFont)
        DeleteObject(m_digitFont);
}

const char* CEanSymbol::DigitBarsA(int d)
{
    // Outside 0..9 the pattern is empty, so such a group would take up no modules.
    return d >= 0 && d <= 9 ? kSetA[d] : "";
}
const char* CEanSymbol::DigitBarsB(int d)
{
    return d >= 0 && d <= 9 ? kSetB[d] : "";
}
const char* CEanSymbol::DigitBarsC(int d)
{
    return d >= 0 && d <= 9 ? kSetC[d] : "";
}

void CEanSymbol::Reset()
{
    m_code.Empty();
    m_addOn.Empty();
    std::memset(m_digits, 0, sizeof m_digits);
    FreeGroups();
}

bool CEanSymbol::TakeDigits(const char* code, int32_t shortLength)
{
    if (!code)
        return false;
    const size_t n = std::strlen(code);
    // The input is checked completely before anything is written, so a rejected code leaves the
    // members alone. shortLength can be at most 12, because m_digits has 13 places.
    if ((n != static_cast<size_t>(shortLength) && n != static_cast<size_t>(shortLength) + 1) || !AllDigits(code, n))
        return false;
    for (size_t i = 0; i < n; ++i)
        m_digits[i] = code[i] - '0';
    // CheckDigit reads m_digits, so the digits must be stored before this call.
    if (n == static_cast<size_t>(shortLength))
        m_digits[shortLength] = CheckDigit();
    m_code.Empty();
    for (int32_t i = 0; i <= shortLength; ++i)
        m_code += static_cast<char>('0' + m_digits[i]);
    return true;
}

void CEanSymbol::TakeAddOn(const char* addOn)
{
    m_addOn.Empty();
    // Just the length is tested here; EncodeAddOn later drops an add-on with other characters than
    // digits.
    if (addOn && (std::strlen(addOn) == 2 || std::strlen(addOn) == 5))
        m_addOn = addOn;
}

bool CEanSymbol::SetMagnification(double magnification)
{
    if (magnification < m_minMagnification || magnification > 2.0)
        return false;
    FreeGroups();
    m_magnification = magnification;
    Encode();
    return true;
}

void CEanSymbol::SetResolutionX(double unitsPerInch)
{
    m_resolutionX = unitsPerInch;
    // The horizontal resolution matters to Encode too, since the add-on text's height offset is
    // one module width.
    Encode();
}

void CEanSymbol::SetResolutionY(double unitsPerInch)
{
    m_resolutionY = unitsPerInch;
    Encode();
}

void CEanSymbol::SetFont(const LOGFONTA* font)
{
    if (!font)
        return;
    // The new font is made before the old one is deleted, so a failure keeps the digits drawable.
    HFONT made = CreateFontIndirectA(font);
    if (!made)
        return;
    if (m_digitFont)
        DeleteObject(m_digitFont);
    m_digitFont = made;
}

int32_t CEanSymbol::Units(double millimetres, double resolution) const
{
    // Truncates: 22.85 mm at 96 units per inch and magnification 1 is 86.36, so 86.
    return static_cast<int32_t>(millimetres * resolution * m_magnification / 25.4);
}

double CEanSymbol::ModuleWidth() const
{
    return 0.33 * m_resolutionX * m_magnification / 25.4;
}

int32_t CEanSymbol::ModuleCount() const
{
    int32_t n = 0;
    for (const BarcodeBarGroup& g : m_groups)
        n += g.pattern.GetLength();
    return n;
}

int32_t CEanSymbol::TotalWidth() const
{
    // Truncated once, after multiplying. The count includes quiet zones and add-on; 113 modules at
    // 96 units per inch give 140.
    return static_cast<int32_t>(ModuleCount() * ModuleWidth());
}

int32_t CEanSymbol::BarHeight() const
{
    return Units(m_barHeight > 0 ? m_barHeight : m_defaultBarHeight, m_resolutionY);
}

int32_t CEanSymbol::GuardBarHeight() const
{
    if (!m_extendedGuards)
        return BarHeight();
    return Units((m_barHeight > 0 ? m_barHeight : m_defaultBarHeight) + 1.65, m_resolutionY);
}

int32_t CEanSymbol::TextTop() const
{
    // The digits start just below the digit bars, between the guard bars when these are extended.
    return Units((m_barHeight > 0 ? m_barHeight : m_defaultBarHeight) + 0.165, m_resolutionY);
}

int32_t CEanSymbol::AddOnBarHeight() const
{
    if (m_barHeight > 0)
        return Units(m_barHeight, m_resolutionY);
    // With the top offset of 2.6 mm these end level with the main symbol when its default height
    // is 22.85: 2.6 + 21.9 = 22.85 + 1.65 with extended guards, and 2.6 + 20.25 = 22.85 without.
    return Units(m_extendedGuards ? 21.9 : 20.25, m_resolutionY);
}

int32_t CEanSymbol::AddOnBarTop() const
{
    return m_barHeight > 0 ? 0 : Units(2.6, m_resolutionY);
}

void CEanSymbol::FreeGroups()
{
    m_groups.clear();
    m_texts.clear();
}

void CEanSymbol::AddGroup(int32_t digit, const char* name, const char* pattern, int32_t height, int32_t top)
{
    BarcodeBarGroup g;
    g.digit = digit;
    g.name = name;
    g.pattern = pattern;
    g.height = height;
    g.top = top;
    m_groups.push_back(g);
}

void CEanSymbol::AddText(const char* text, int32_t n, int32_t x, int32_t y)
{
    BarcodeText t;
    // The length is passed because callers point into the middle of the code, where the text does
    // not end after n characters.
    t.text.AssignBytes(text, n);
    t.x = x;
    t.y = y;
    m_texts.push_back(t);
}

void CEanSymbol::EncodeAddOn(const char* prefix, const char* gap, int32_t textStep2, int32_t textStep5,
                             int32_t lastTextX)
{
    const int32_t n = m_addOn.GetLength();
    if (n != 2 && n != 5)
        return;
    const char* a = m_addOn.GetText();
    if (!AllDigits(a, static_cast<size_t>(n))) {
        m_addOn.Empty();
        return;
    }
    const CString name = prefix;
    // With quiet zones on, the main symbol has already added its right zone, which does the
    // separating.
    if (!m_quietZones)
        AddGroup(-1, name + "_RIGHT_FREE_ZONE", gap, BarHeight());
    const int32_t height = AddOnBarHeight(), top = AddOnBarTop();
    AddGroup(-1, name + "_STOP_ADDON", "1011", height, top);
    const char* parity;
    if (n == 2) {
        // The add-on has no check digit; its value shows in the choice of sets. 53 % 4 = 1 selects
        // "AB".
        parity = kAddOn2Parity[((a[0] - '0') * 10 + (a[1] - '0')) % 4];
    } else {
        // For 52495 this is 3*(5+4+5) + 9*(2+9) = 141, so the check value is 1 and the parity
        // "BABAA".
        const int check = (3 * ((a[0] - '0') + (a[2] - '0') + (a[4] - '0')) + 9 * ((a[1] - '0') + (a[3] - '0'))) % 10;
        parity = kAddOn5Parity[check];
    }
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            AddGroup(-1, name + "_SEP_ADDON", "01", height, top);
        const int d = a[i] - '0';
        const bool setA = parity[i] == 'A';
        AddGroup(d, setA ? "Group A" : "Group B", setA ? DigitBarsA(d) : DigitBarsB(d), height, top);
    }
    if (m_quietZones)
        AddGroup(-1, name + "_RIGHT_ADDON_FREE_ZONE", "00000", BarHeight(), 0);
    // The add-on's digits go above its bars. With an explicit bar height these bars start at the
    // symbol's top and leave no room, so the text is omitted.
    if (m_barHeight <= 0)
        AddText(a, n, lastTextX + (n == 2 ? textStep2 : textStep5), -static_cast<int32_t>(ModuleWidth()));
}

void CEanSymbol::Draw(HDC dc, int x, int y)
{
    if (!m_digitFont)
        CreateObjects();
    const double mw = ModuleWidth();
    HGDIOBJ black = GetStockObject(BLACK_BRUSH), white = GetStockObject(WHITE_BRUSH);
    // The position stays a fraction and is truncated at the edges. Neighbouring runs share the
    // same edge value, so they neither overlap nor leave a gap, though single modules can differ
    // by one unit.
    double px = x;
    for (const BarcodeBarGroup& g : m_groups) {
        const char* p = g.pattern.GetText();
        const int32_t n = g.pattern.GetLength();
        // Runs of equal modules tile exactly as single modules would.
        for (int32_t i = 0; i < n;) {
            const char kind = p[i];
            const double from = px;
            int32_t k = i;
            for (; k < n && p[k] == kind; ++k)
                px += mw;
            // Unless m_fillSpaces is set, light modules are not painted and show the background
            // that is already there.
            if (kind == '1' || m_fillSpaces) {
                const RECT r{static_cast<LONG>(from), y + g.top, static_cast<LONG>(px), y + g.top + g.height};
                FillRect(dc, &r, static_cast<HBRUSH>(kind == '1' ? black : white));
            }
            i = k;
        }
    }
    if (!m_showText || m_texts.empty())
        return;
    HGDIOBJ oldFont = m_digitFont ? SelectObject(dc, m_digitFont) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, m_foreground);
    for (const BarcodeText& t : m_texts) {
        const int left = static_cast<int>(x + t.x * mw);
        // The rectangle is empty and serves as an anchor for the top-left corner; DT_NOCLIP lets
        // the text run beyond it.
        RECT r{left, y + t.y, left, y + t.y};
        DrawTextA(dc, t.text.GetText(), t.text.GetLength(), &r, DT_NOCLIP | DT_SINGLELINE | DT_NOPREFIX);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    // The font must not stay selected in the caller's device context, because SetFont and the
    // destructor delete it.
    if (oldFont)
        SelectObject(dc, oldFont);
}
