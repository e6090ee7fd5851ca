// EAN-13 (with 2- and 5-digit add-ons) and EAN-8 painters.
#pragma once

#include "ui/controls/cells/eansymbol.h"

class EAN13 : public CEanSymbol {
public:
    // The digit font is 8-point Arial at the screen's resolution.
    EAN13();

    // Clears everything; takes 12 digits (check digit computed) or 13 (the
    // given check digit is not verified) and an add-on of 2 or 5
    // characters (others are dropped); false for anything else.
    bool SetCode(const char* code, const char* addOn);
    void Encode() override;
    int32_t CheckDigit() const override;
};

class EAN8 : public CEanSymbol {
public:
    EAN8();

    // 7 digits (check digit computed) or 8.
    bool SetCode(const char* code);
    void Encode() override;
    int32_t CheckDigit() const override;
};
