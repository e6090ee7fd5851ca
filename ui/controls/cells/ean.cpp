/*
 * Lays out EAN-13 and EAN-8 codes as bar groups and digit texts, which the base class then paints.
 * SetCode clears the old state, has the base class validate the digits and fill in a check digit
 * through the virtual CheckDigit, and then encodes. Encode appends groups strictly from left to
 * right, because a group's horizontal position follows from the groups before it. The text
 * positions are separate module counts and must be kept in step with the group widths by hand.
 */
#include "ui/controls/cells/ean.h"

namespace {

// Parity of the left half of EAN-13 by the first digit.
constexpr const char* kLeftParity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                         "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

int ScreenResolutionY()
{
    HDC screen = CreateScreenDC();
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        DeleteDC(screen);
    return dpi;
}

}  // namespace

EAN13::EAN13() : CEanSymbol(22.85, 0.0)
{
    m_digitFont = CreateBarcodeDigitFont(8, ScreenResolutionY());
}

int32_t EAN13::CheckDigit() const
{
    // Digits at odd indices weigh 3. For 123456789012 the sums are 22 and 26, so 3*22 + 26 = 92
    // and the check digit is 8.
    int odd = 0, even = 0;
    for (int i = 0; i < 12; ++i)
        (i % 2 ? odd : even) += m_digits[i];
    return (10 - (3 * odd + even) % 10) % 10;
}

bool EAN13::SetCode(const char* code, const char* addOn)
{
    // Resetting first means that a rejected code leaves an empty symbol, not the previous one.
    Reset();
    if (!TakeDigits(code, 12))
        return false;
    TakeAddOn(addOn);
    Encode();
    return true;
}

void EAN13::Encode()
{
    FreeGroups();
    // The resolution and magnification setters also call Encode, possibly before a code was set.
    if (m_code.GetLength() != 13)
        return;
    const int32_t bar = BarHeight(), guard = GuardBarHeight(), textTop = TextTop();
    if (m_quietZones)
        AddGroup(-1, "EAN13_LEFT_FREE_ZONE", "00000000000", bar);
    AddGroup(-1, "EAN13_SEPARATOR", "101", guard);
    const char* digits = m_code.GetText();
    // The left zone is 11 modules wide, so without it the texts move 11 to the left and the first
    // digit falls outside the bars.
    int32_t x = m_quietZones ? 2 : -9;
    AddText(digits, 1, x, textTop);
    // The first digit has no bars of its own; it is carried by the A/B pattern of the next six.
    const char* parity = kLeftParity[m_digits[0]];
    for (int i = 1; i <= 6; ++i) {
        const bool setA = parity[i - 1] == 'A';
        AddGroup(m_digits[i], setA ? "Group A" : "Group B", setA ? DigitBarsA(m_digits[i]) : DigitBarsB(m_digits[i]),
                 bar);
    }
    x += 18;
    AddText(digits + 1, 6, x, textTop);
    AddGroup(-1, "EAN13_MIDDLE", "01010", guard);
    for (int i = 7; i <= 11; ++i)
        AddGroup(m_digits[i], "Group C", DigitBarsC(m_digits[i]), bar);
    AddGroup(m_digits[12], "Checksum (Group C)", DigitBarsC(m_digits[12]), bar);
    AddGroup(-1, "EAN13_SEPARATOR", "101", guard);
    x += 46;
    AddText(digits + 7, 6, x, textTop);
    if (m_quietZones)
        AddGroup(-1, "EAN13_RIGHT_FREE_ZONE", "0000000", bar);
    // This must come last, as the add-on is appended behind the groups laid so far.
    EncodeAddOn("EAN13", "0000000", 52, 57, x);
}

EAN8::EAN8() : CEanSymbol(18.23, 0.0)
{
    m_digitFont = CreateBarcodeDigitFont(8, ScreenResolutionY());
}

int32_t EAN8::CheckDigit() const
{
    // With seven data digits the weight 3 falls on the even indices, the reverse of EAN13. 1234567
    // gives 3*16 + 12 = 60, and the outer modulo turns 10 into 0.
    const int odd = m_digits[0] + m_digits[2] + m_digits[4] + m_digits[6];
    const int even = m_digits[1] + m_digits[3] + m_digits[5];
    return (10 - (3 * odd + even) % 10) % 10;
}

bool EAN8::SetCode(const char* code)
{
    Reset();
    if (!TakeDigits(code, 7))
        return false;
    Encode();
    return true;
}

void EAN8::Encode()
{
    FreeGroups();
    if (m_code.GetLength() != 8)
        return;
    const int32_t bar = BarHeight(), guard = GuardBarHeight(), textTop = TextTop();
    if (m_quietZones)
        AddGroup(-1, "EAN8_LEFT_FREE_ZONE", "0000000", bar);
    AddGroup(-1, "EAN8_SEPARATOR", "101", guard);
    const char* digits = m_code.GetText();
    int32_t x = m_quietZones ? 3 : -3;
    // The empty text holds the slot that the first digit has in EAN13, so the two digit blocks are
    // texts 1 and 2 in both classes.
    AddText("", 0, x, textTop);
    for (int i = 0; i < 4; ++i)
        AddGroup(m_digits[i], "Group A", DigitBarsA(m_digits[i]), bar);
    x += 12;
    AddText(digits, 4, x, textTop);
    AddGroup(-1, "EAN8_MIDDLE", "01010", guard);
    for (int i = 4; i < 7; ++i)
        AddGroup(m_digits[i], "Group C", DigitBarsC(m_digits[i]), bar);
    AddGroup(m_digits[7], "Checksum (Group C)", DigitBarsC(m_digits[7]), bar);
    AddGroup(-1, "EAN8_SEPARATOR", "101", guard);
    x += 30;
    AddText(digits + 4, 4, x, textTop);
    if (m_quietZones)
        AddGroup(-1, "EAN8_RIGHT_FREE_ZONE", "0000000", bar);
}
