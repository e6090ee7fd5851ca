/*
 * Turns a list of texts into Code 128 symbols and paints them as bars. Adding a text starts a full
 * re-encoding: the symbol list is emptied, data symbols are appended while the current code set is
 * tracked, and the check symbol and stop pattern close the list. The symbols are copies of records
 * from one shared table, found by set A character, set B character or set C value. Painting just
 * reads the finished list and needs a resolution set beforehand, since the default of 0 gives bars
 * of zero width.
 */
#include "ui/controls/cells/code128.h"

#include <array>
#include <cmath>

namespace {

// Element widths of values 0..105, bar first.
constexpr const char* kWidths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};

Code128Symbol MakeSymbol(int32_t value)
{
    Code128Symbol s;
    s.value = value;
    // Set A has characters 32..95 at values 0..63 and the control characters 0..31 at 64..95; set
    // B runs straight through. Value 65 is therefore character 1 in set A and 'a' (97) in set B.
    s.charA = value < 64 ? value + 32 : value < 96 ? value - 64 : -1;
    s.charB = value < 96 ? value + 32 : -1;
    s.valueC = value <= 102 ? value : -1;
    s.count = 6;
    for (int i = 0; i < 6; ++i)
        s.widths[i] = static_cast<uint8_t>(kWidths[value][i] - '0');
    return s;
}

const std::array<Code128Symbol, 106>& Table()
{
    static const std::array<Code128Symbol, 106> table = [] {
        std::array<Code128Symbol, 106> t{};
        for (int32_t v = 0; v < 106; ++v)
            t[static_cast<size_t>(v)] = MakeSymbol(v);
        return t;
    }();
    return table;
}

// Result of a failed lookup. Its value is -1 and its six widths are zero, so it would add no
// modules to the symbol list.
const Code128Symbol& Empty()
{
    static const Code128Symbol empty;
    return empty;
}

bool IsStart(const Code128Symbol& s)
{
    // The range test must come first, because the value is then used as a table index; the stop
    // pattern with its -1 ends here.
    return s.value >= Code128Encoder::kStartA && s.value <= Code128Encoder::kStartC &&
           s.EqualWidths(Table()[static_cast<size_t>(s.value)]);
}

}  // namespace

int32_t Code128Symbol::GetElement(int32_t index, bool* isBar) const
{
    if (isBar)
        *isBar = index % 2 == 0;
    return index >= 0 && index < count ? widths[index] : 0;
}

void Code128Symbol::CopyWidths(const Code128Symbol& other)
{
    // Value and characters stay as they were. All seven slots are copied, whatever the count.
    count = other.count;
    for (int i = 0; i < 7; ++i)
        widths[i] = other.widths[i];
}

bool Code128Symbol::EqualWidths(const Code128Symbol& other) const
{
    if (count != other.count)
        return false;
    for (int i = 0; i < count; ++i)
        if (widths[i] != other.widths[i])
            return false;
    return true;
}

Code128Encoder::~Code128Encoder() = default;

const Code128Symbol& Code128Encoder::FindByValue(int32_t valueC)
{
    // The test for a non-negative argument keeps -1 from matching the start symbols, whose valueC
    // is -1. The two character lookups guard their own -1 entries in the same way.
    for (const Code128Symbol& s : Table())
        if (s.valueC == valueC && valueC >= 0)
            return s;
    return Empty();
}

const Code128Symbol& Code128Encoder::FindByCharA(int32_t c)
{
    for (const Code128Symbol& s : Table())
        if (s.charA == c && c >= 0)
            return s;
    return Empty();
}

const Code128Symbol& Code128Encoder::FindByCharB(int32_t c)
{
    for (const Code128Symbol& s : Table())
        if (s.charB == c && c >= 0)
            return s;
    return Empty();
}

const Code128Symbol& Code128Encoder::StopPattern()
{
    static const Code128Symbol stop = [] {
        Code128Symbol s;
        // The seventh element is a closing bar, which makes this pattern 13 modules wide.
        s.count = 7;
        const uint8_t w[7] = {2, 3, 3, 1, 1, 1, 2};
        for (int i = 0; i < 7; ++i)
            s.widths[i] = w[i];
        return s;
    }();
    return stop;
}

void Code128Encoder::AddText(const char* text)
{
    if (!text)
        return;
    m_texts.emplace_back(text);
    Encode();
}

void Code128Encoder::Clear()
{
    ClearTexts();
    ClearSymbols();
    m_set = 0;
}

int32_t Code128Encoder::CountDigitRun(const CString& text, int32_t i)
{
    const char* p = text.GetText();
    int32_t n = 0;
    for (int32_t k = i; k < text.GetLength() && p[k] >= '0' && p[k] <= '9'; ++k)
        ++n;
    // Set C packs two digits into one symbol, so an odd last digit is left for another set:
    // "12345" gives 4.
    return n - n % 2;
}

void Code128Encoder::SwitchCodeSet(int32_t set)
{
    // Whether a start exists is read from the symbol list, not from m_set, so a list emptied
    // through ClearSymbols gets a start symbol again.
    bool started = false;
    for (const Code128Symbol& s : m_symbols)
        if (IsStart(s)) {
            started = true;
            break;
        }
    if (!started) {
        AddSymbol(Table()[static_cast<size_t>(set == 1 ? kStartA : set == 2 ? kStartB : kStartC)]);
        AddSymbol(Table()[kFnc1]);
    } else {
        AddSymbol(Table()[static_cast<size_t>(set == 1 ? kCodeA : set == 2 ? kCodeB : kCodeC)]);
    }
    m_set = set;
}

void Code128Encoder::Encode()
{
    // The symbols are rebuilt from the stored texts, and set 0 makes the first character choose a
    // set and so emit the start.
    ClearSymbols();
    m_set = 0;
    bool first = true;
    for (const CString& text : m_texts) {
        if (!first)
            AddSymbol(Table()[kFnc1]);
        first = false;
        const auto* p = reinterpret_cast<const unsigned char*>(text.GetText());
        const int32_t length = text.GetLength();
        for (int32_t i = 0; i < length;) {
            const int32_t digits = CountDigitRun(text, i);
            // A run shorter than four digits is encoded one character at a time, even when set C
            // is active. "12345" becomes the pairs 12 and 34 in set C, then a switch to B for the
            // 5.
            if (digits >= 4) {
                if (m_set != 3)
                    SwitchCodeSet(3);
                for (int32_t k = 0; k < digits; k += 2)
                    AddSymbol(FindByValue((p[i + k] - '0') * 10 + (p[i + k + 1] - '0')));
                i += digits;
                continue;
            }
            int32_t c = p[i++];
            const bool fnc4 = c >= 128;
            if (fnc4)
                c -= 128;
            // Set A has no characters from 96 up, so B must be selected before the test below,
            // which would otherwise stay in A.
            if (c >= 96 && m_set != 2)
                SwitchCodeSet(2);
            const Code128Symbol* symbol;
            // Control characters exist in A alone. Once in A, characters 32..95 stay there, which
            // saves a switch; from no set or from C they go to B.
            if (c < 32 || m_set == 1) {
                if (m_set != 1)
                    SwitchCodeSet(1);
                symbol = &FindByCharA(c);
            } else {
                if (m_set != 2)
                    SwitchCodeSet(2);
                symbol = &FindByCharB(c);
            }
            // FNC4 is 101 in set A and 100 in set B, so it can be chosen only after the switch.
            // Byte 233 becomes FNC4 and then character 105, 'i', in set B.
            if (fnc4)
                AddSymbol(Table()[static_cast<size_t>(m_set == 1 ? 101 : 100)]);
            AddSymbol(*symbol);
        }
    }
    // The order matters: the check sum covers whatever is in the list, so it has to follow the
    // data and precede the stop pattern.
    AddCheckSymbol();
    AddSymbol(StopPattern());
}

void Code128Encoder::AddCheckSymbol()
{
    // The start symbol has weight 1 and later symbols their position. "1234" gives 105 + 102*1 +
    // 12*2 + 34*3 = 333, and 333 % 103 = 24. The remainder is 0..102, which FindByValue finds.
    int64_t sum = 0;
    for (size_t i = 0; i < m_symbols.size(); ++i) {
        if (i == 0)
            sum += IsStart(m_symbols[0]) ? m_symbols[0].value : 0;
        else
            sum += static_cast<int64_t>(m_symbols[i].value) * static_cast<int64_t>(i);
    }
    m_checkValue = static_cast<int32_t>(sum % 103);
    AddSymbol(FindByValue(m_checkValue));
}

int32_t Code128Encoder::GetModuleCount() const
{
    int32_t n = 0;
    for (const Code128Symbol& s : m_symbols)
        for (int i = 0; i < s.count; ++i)
            n += s.widths[i];
    return n;
}

void Code128Encoder::Draw(HDC dc, int x, int y, int height, COLORREF colour) const
{
    // Bars as module intervals.
    std::vector<std::pair<int32_t, int32_t>> bars;
    // Positions are kept in modules, and `end` is the right edge of the last bar, so a space after
    // it would not widen the field.
    int32_t p = 0, end = 0;
    for (const Code128Symbol& s : m_symbols)
        for (int i = 0; i < s.count; ++i) {
            bool bar = false;
            const int32_t w = s.GetElement(i, &bar);
            if (bar && w > 0) {
                bars.emplace_back(p, p + w);
                end = p + w;
            }
            p += w;
        }
    const double r = m_resolution, m = m_moduleWidth;
    // Converting positions measured from the first bar, not single widths, keeps truncation errors
    // from adding up. At 300 dots per inch and 0.191 mm, module 3 lies at dot 6 and module 4 at
    // dot 9.
    auto device = [r, m](int32_t modules) { return static_cast<int>(r * modules * m / 25.4); };
    const int qL = m_quietZones ? device(m_leftQuietZone) : 0;
    const int qR = m_quietZones ? device(m_rightQuietZone) : 0;
    const int d = device(end) + qL + qR;
    const RECT field{x, y, x + d, y + height};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc, &field, white);
    DeleteObject(white);
    HBRUSH brush = CreateSolidBrush(colour);
    for (const auto& [from, to] : bars) {
        const RECT r{x + qL + device(from), y, x + qL + device(to), y + height};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
}
