// UPC-A painter (with 2- and 5-digit add-ons): the EAN bar-group model
// with 12 digits, a magnification of 0.8 to 2 and a digit font made at the
// first painting so that the digits scale with the symbol.
#pragma once

#include "ui/controls/cells/eansymbol.h"

class UPC_A : public CEanSymbol {
public:
    UPC_A();

    // 11 digits (check digit computed) or 12, and an add-on of 2 or 5.
    bool SetCode(const char* code, const char* addOn);
    void Encode() override;
    int32_t CheckDigit() const override;

protected:
    void CreateObjects() override;
};
