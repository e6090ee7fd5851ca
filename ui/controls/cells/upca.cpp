/*
 * Turns the digits of a UPC-A code into bar groups and text positions, in order from left to
 * right. SetCode clears the old state, takes the digits and the optional add-on, then calls
 * Encode, which rebuilds everything from the stored code.
 */
#include "ui/controls/cells/upca.h"

#include <cmath>

UPC_A::UPC_A() : CEanSymbol(22.85, 0.8) {}

int32_t UPC_A::CheckDigit() const
{
    int odd = 0, even = 0;
    for (int i = 0; i < 11; ++i)
        (i % 2 ? even : odd) += m_digits[i];
    // Indexes 0, 2, 4 and so on weigh 3. For 03600029145 the sums are 14 and 16, 3 * 14 + 16 = 58,
    // so the digit is 2. The outer % 10 turns a 10 into 0.
    return (10 - (3 * odd + even) % 10) % 10;
}

bool UPC_A::SetCode(const char* code, const char* addOn)
{
    Reset();
    if (!TakeDigits(code, 11))
        return false;
    TakeAddOn(addOn);
    Encode();
    return true;
}

void UPC_A::CreateObjects()
{
    m_digitFont = CreateBarcodeDigitFont(static_cast<int>(8 * m_magnification), static_cast<int>(m_resolutionY));
}

void UPC_A::Encode()
{
    FreeGroups();
    // The old groups are already gone here, so a code of another length leaves no bars.
    if (m_code.GetLength() != 12)
        return;
    const int32_t bar = BarHeight(), guard = GuardBarHeight(), textTop = TextTop();
    if (m_quietZones)
        AddGroup(-1, "UPC_A_LEFT_FREE_ZONE", "000000000", bar);
    AddGroup(-1, "UPC_A_SEPARATOR", "101", guard);
    const char* digits = m_code.GetText();
    int32_t x = m_quietZones ? 2 : -9;
    AddText(digits, 1, x, textTop);
    for (int i = 0; i < 6; ++i)
        AddGroup(m_digits[i], "Group A", DigitBarsA(m_digits[i]), bar);
    x += 20;
    AddText(digits + 1, 5, x, textTop);
    AddGroup(-1, "UPC_A_MIDDLE", "01010", guard);
    for (int i = 6; i < 11; ++i)
        AddGroup(m_digits[i], "Group C", DigitBarsC(m_digits[i]), bar);
    AddGroup(m_digits[11], "Checksum (Group C)", DigitBarsC(m_digits[11]), bar);
    AddGroup(-1, "UPC_A_SEPARATOR", "101", guard);
    x += 42;
    AddText(digits + 6, 5, x, textTop);
    x += 42;
    AddText(digits + 11, 1, x, textTop);
    if (m_quietZones)
        AddGroup(-1, "UPC_A_RIGHT_FREE_ZONE", "000000000", bar);
    EncodeAddOn("UPC_A", "000000000", 8, 8, x);
}
