// Code 128 barcodes: texts become the symbols of a GS1-128 barcode (every
// symbol starts with a start code and FNC1; texts are joined by FNC1),
// with code sets A, B and C chosen by a simple rule, FNC4 for bytes from
// 128 up, the modulo-103 check symbol and the stop pattern; painted as bars
// at a resolution the caller chooses so that the bars fill a width.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

// One symbol of the Code 128 table.
struct Code128Symbol {
    int32_t value = -1;   // 0..105; -1 for the stop pattern and the empty record
    int32_t charA = -1;   // the character in code set A, -1 when none
    int32_t charB = -1;   // the character in code set B, -1 when none
    int32_t valueC = -1;  // 0..99 in code set C, 100..102 the function symbols; -1 start and stop
    int32_t count = 6;    // elements: 6, 7 for the stop pattern
    uint8_t widths[7] = {};

    // Width in modules of element index (0..6); even elements are bars.
    int32_t GetElement(int32_t index, bool* isBar) const;
    void CopyFrom(const Code128Symbol& other) { *this = other; }
    void CopyWidths(const Code128Symbol& other);
    bool EqualWidths(const Code128Symbol& other) const;
};

class Code128Encoder {
public:
    static constexpr int32_t kStartA = 103, kStartB = 104, kStartC = 105, kFnc1 = 102;
    static constexpr int32_t kCodeA = 101, kCodeB = 100, kCodeC = 99;

    Code128Encoder() = default;
    virtual ~Code128Encoder();

    // Appends a copy of the text (nothing for null) and encodes again.
    void AddText(const char* text);
    void Encode();
    // Modules of all symbols, quiet zones not included.
    int32_t GetModuleCount() const;
    // Paints with the top-left corner at (x, y): a white field, then the
    // bars in `colour`.
    void Draw(HDC dc, int x, int y, int height, COLORREF colour) const;

    static const Code128Symbol& FindByValue(int32_t valueC);
    static const Code128Symbol& FindByCharA(int32_t c);
    static const Code128Symbol& FindByCharB(int32_t c);
    static const Code128Symbol& StopPattern();

    // 1 = A, 2 = B, 3 = C: a start symbol and FNC1 when none is there yet,
    // else the code-set symbol.
    void SwitchCodeSet(int32_t set);
    void AddSymbol(const Code128Symbol& symbol) { m_symbols.push_back(symbol); }
    void AddCheckSymbol();
    // Digits from position i, lowered to an even count.
    static int32_t CountDigitRun(const CString& text, int32_t i);
    void ClearSymbols() { m_symbols.clear(); }
    void ClearTexts() { m_texts.clear(); }
    void Clear();

    const std::vector<Code128Symbol>& Symbols() const { return m_symbols; }

    bool m_quietZones = true;
    float m_moduleWidth = 0.191f;  // millimetres
    int32_t m_leftQuietZone = 10, m_rightQuietZone = 10;
    int32_t m_checkValue = 0;
    double m_resolution = 0;  // dots per inch, set by the caller

private:
    std::vector<CString> m_texts;
    std::vector<Code128Symbol> m_symbols;
    int32_t m_set = 0;  // current code set, 0 none
};
