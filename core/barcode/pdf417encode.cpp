// PDF417 encoding: runs of compaction modes, text, byte and numeric
// compaction, the choice of level and width, padding, the Reed-Solomon
// error correction over GF(929) and the row indicators.
#include "core/barcode/pdf417encode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/text/charclass.h"

namespace {

// Text sub-modes as bit flags.
constexpr int kAlpha = 1, kLower = 2, kMixed = 4, kPunct = 8;

// Latch and shift values of text compaction.
constexpr int kLatchLower = 27, kShiftAlpha = 27, kLatchMixed = 28, kLatchAlpha = 28, kLatchPunct = 25,
              kShiftPunct = 29, kPadValue = 29;

// One entry of the text table. A single value is enough for characters in several sub-modes
// because each has the same value in every sub-mode that holds it; sets of 0 marks a byte text
// compaction can't express.
struct TextChar {
    uint8_t sets = 0;  // sub-modes that hold the character
    uint8_t value = 0;
};

// Runs at compile time and is indexed by unsigned byte. Every byte that Pdf417CharMode calls text,
// digits included, gets an entry here, so a new text byte there needs one here too.
constexpr std::array<TextChar, 256> BuildTextTable()
{
    std::array<TextChar, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = {kAlpha, static_cast<uint8_t>(c - 'A')};
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = {kLower, static_cast<uint8_t>(c - 'a')};
    for (int c = '0'; c <= '9'; ++c)
        t[c] = {kMixed, static_cast<uint8_t>(c - '0')};
    // Space is missing from punctuation, so a blank met in that sub-mode forces a latch.
    t[' '] = {kAlpha | kLower | kMixed, 26};
    // Mixed only, punctuation only, and both (same value in both).
    const char mixedOnly[] = {'&', 10, '#', 15, '+', 20, '%', 21, '=', 23, '^', 24};
    // The lists hold pairs of character and value, hence the step of 2.
    for (size_t i = 0; i < sizeof mixedOnly; i += 2)
        t[static_cast<unsigned char>(mixedOnly[i])] = {kMixed, static_cast<uint8_t>(mixedOnly[i + 1])};
    const char punctOnly[] = {';', 0,  '<', 1,  '>', 2,  '@', 3,  '[', 4,  '\\', 5,  ']', 6,
                              '_', 7,  '`', 8,  '~', 9,  '!', 10, 10,  15, '"',  20, '|', 21,
                              '(', 23, ')', 24, '?', 25, '{', 26, '}', 27, '\'', 28};
    for (size_t i = 0; i < sizeof punctOnly; i += 2)
        t[static_cast<unsigned char>(punctOnly[i])] = {kPunct, static_cast<uint8_t>(punctOnly[i + 1])};
    const char both[] = {13, 11, 9, 12, ',', 13, ':', 14, '-', 16, '.', 17, '$', 18, '/', 19, '*', 22};
    for (size_t i = 0; i < sizeof both; i += 2)
        t[static_cast<unsigned char>(both[i])] = {kMixed | kPunct, static_cast<uint8_t>(both[i + 1])};
    return t;
}

constexpr std::array<TextChar, 256> kText = BuildTextTable();

// Picks the target when several sub-modes would do, preferring alpha, then lower, mixed and
// punctuation. An empty set falls back to alpha.
int FirstSubMode(int sets)
{
    for (int mode : {kAlpha, kLower, kMixed, kPunct})
        if (sets & mode)
            return mode;
    return kAlpha;
}

// Appends the values that move the decoder from one sub-mode to another for good, in up to two
// steps where there is no direct latch. The caller must then record the new sub-mode itself.
void AppendLatch(int from, int to, std::vector<int>* values)
{
    auto add = [values](std::initializer_list<int> list) { values->insert(values->end(), list); };
    switch (from) {
    case kAlpha:
        // Punctuation is reached from alpha through mixed, as 28 then 25, because only mixed has a
        // latch to it.
        if (to == kLower)
            add({kLatchLower});
        else if (to == kMixed)
            add({kLatchMixed});
        else if (to == kPunct)
            add({kLatchMixed, kLatchPunct});
        break;
    case kLower:
        // In lower, 27 is a one-character shift to alpha and not a latch, so a lasting return goes
        // through mixed: 28, then 28 again.
        if (to == kAlpha)
            add({kLatchMixed, kLatchAlpha});
        else if (to == kMixed)
            add({kLatchMixed});
        else if (to == kPunct)
            add({kLatchMixed, kLatchPunct});
        break;
    case kMixed:
        if (to == kAlpha)
            add({kLatchAlpha});
        else if (to == kLower)
            add({kLatchLower});
        else if (to == kPunct)
            add({kLatchPunct});
        break;
    default:  // punctuation: 29 latches to alpha first
        if (to == kAlpha)
            add({29});
        else if (to == kLower)
            add({29, kLatchLower});
        else if (to == kMixed)
            add({29, kLatchMixed});
        break;
    }
}

// Turns characters into values 0..29 and packs two to a codeword. It starts in alpha, the sub-mode
// in force at the start of a symbol and after latch 900. Example: "Ab" gives 0, 27 (latch lower),
// 1 and the pad 29, so the codewords are 0*30+27=27 and 1*30+29=59.
void TextCompaction(const unsigned char* text, size_t length, std::vector<int32_t>* out)
{
    std::vector<int> values;
    int mode = kAlpha;
    for (size_t i = 0; i < length; ++i) {
        const TextChar ch = kText[text[i]];
        if (ch.sets & mode) {
            values.push_back(ch.value);
            continue;
        }
        int target = ch.sets;
        // Looks one character ahead: if the next one shares a sub-mode with this one, a latch
        // serves both; otherwise a shift for this character alone is tried first. The last
        // character has no successor and counts as sharing nothing.
        const int common = i + 1 < length ? ch.sets & kText[text[i + 1]].sets : 0;
        if (common) {
            // The current sub-mode can't be in common, since ch.sets was just found not to contain
            // it.
            target = common;
        } else if (mode == kLower && (ch.sets & kAlpha)) {
            // A shift covers one character, so mode stays as it is.
            values.push_back(kShiftAlpha);
            values.push_back(ch.value);
            continue;
        } else if (ch.sets & kPunct) {
            values.push_back(kShiftPunct);
            values.push_back(ch.value);
            continue;
        }
        const int next = FirstSubMode(target);
        AppendLatch(mode, next, &values);
        values.push_back(ch.value);
        mode = next;
    }
    // Codewords take values in pairs, so an odd count is filled with 29, which is a shift or latch
    // with no character after it and so adds nothing to the text.
    if (values.size() % 2)
        values.push_back(kPadValue);
    for (size_t i = 0; i < values.size(); i += 2)
        out->push_back(30 * values[i] + values[i + 1]);
}

void ByteCompaction(const unsigned char* bytes, size_t length, std::vector<int32_t>* out)
{
    // 913 shifts to byte mode for a single byte, so a lone byte costs two codewords.
    if (length == 1) {
        out->push_back(913);
        out->push_back(bytes[0]);
        return;
    }
    // The latch tells the decoder how the run ends: 924 promises whole groups of six bytes, 901
    // allows a remainder. With 901, seven bytes give the latch, five codewords and one byte
    // written as it is.
    out->push_back(length % 6 == 0 ? 924 : kPdf417ByteMode);
    size_t i = 0;
    for (; i + 6 <= length; i += 6) {
        // Six bytes form a 48-bit number, and 900^5 is larger than 2^48, so five base-900 digits
        // always hold it. They are filled from the end to put the most significant first.
        uint64_t v = 0;
        for (size_t k = 0; k < 6; ++k)
            v = (v << 8) | bytes[i + k];
        int32_t group[5];
        for (int k = 4; k >= 0; --k) {
            group[k] = static_cast<int32_t>(v % 900);
            v /= 900;
        }
        out->insert(out->end(), group, group + 5);
    }
    for (; i < length; ++i)
        out->push_back(bytes[i]);
}

// Digits in groups of at most 44, each read with a leading 1 and written in
// base 900, most significant first.
void NumericCompaction(const unsigned char* digits, size_t length, std::vector<int32_t>* out)
{
    out->push_back(kPdf417NumericMode);
    for (size_t start = 0; start < length; start += 44) {
        const size_t n = std::min<size_t>(44, length - start);
        // The leading 1 keeps leading zeros: "0" becomes 10 and "00" becomes 100. For "900" the
        // number is 1900, which gives the codewords 2 and 100.
        std::vector<int> decimal(1, 1);
        for (size_t k = 0; k < n; ++k)
            decimal.push_back(digits[start + k] - '0');
        std::vector<int32_t> group;
        while (!decimal.empty()) {
            // Long division of the decimal number by 900.
            std::vector<int> quotient;
            int remainder = 0;
            for (int d : decimal) {
                remainder = remainder * 10 + d;
                const int q = remainder / 900;
                remainder %= 900;
                // Leading zeros of the quotient are dropped, so it becomes empty once the number
                // falls below 900, and that ends the outer loop.
                if (!quotient.empty() || q)
                    quotient.push_back(q);
            }
            // Remainders arrive least significant first, which is why the group is inserted in
            // reverse below.
            group.push_back(remainder);
            decimal.swap(quotient);
        }
        out->insert(out->end(), group.rbegin(), group.rend());
    }
}

// Joins neighbouring runs that have come to share a mode. The lengths still add up to the whole
// text, which Pdf417DataCodewords relies on to find each run's bytes.
void MergeRuns(std::vector<Pdf417Run>* runs)
{
    std::vector<Pdf417Run> merged;
    for (const Pdf417Run& run : *runs) {
        if (!merged.empty() && merged.back().mode == run.mode)
            merged.back().length += run.length;
        else
            merged.push_back(run);
    }
    runs->swap(merged);
}

// GF(929) coefficients of the generator polynomial (x - 3)(x - 3^2)...(x -
// 3^k), lowest power first, without the leading 1.
std::vector<int32_t> GeneratorCoefficients(int k)
{
    // Each pass multiplies g by (x - root), with 929 - root standing for the negative root so
    // values stay in 0..928. For k = 2 the roots are 3 and 9, g ends as 1, 917, 27, and the result
    // is {27, 917}.
    std::vector<int64_t> g(1, 1);  // highest power first
    int64_t root = 1;
    for (int i = 0; i < k; ++i) {
        root = root * 3 % 929;
        std::vector<int64_t> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] = (next[j] + g[j]) % 929;
            next[j + 1] = (next[j + 1] + (929 - root) * g[j]) % 929;
        }
        g.swap(next);
    }
    std::vector<int32_t> coefficients(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j)
        coefficients[static_cast<size_t>(j)] = static_cast<int32_t>(g[static_cast<size_t>(k - j)]);
    return coefficients;
}

// Level 0 gives 2 codewords, level 2 gives 8 and level 8 gives 512.
int32_t EccCount(int32_t level)
{
    return 1 << (level + 1);
}

}  // namespace

int32_t Pdf417CharMode(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return kPdf417NumericMode;
    if ((c >= 32 && c <= 126) || c == 9 || c == 10 || c == 13)
        return kPdf417TextMode;
    return kPdf417ByteMode;
}

std::vector<Pdf417Run> Pdf417BuildRuns(const unsigned char* text, size_t length)
{
    std::vector<Pdf417Run> runs;
    for (size_t i = 0; i < length; ++i) {
        const int32_t mode = Pdf417CharMode(text[i]);
        if (!runs.empty() && runs.back().mode == mode)
            ++runs.back().length;
        else
            runs.push_back({mode, 1});
    }
    // Neighbours always differ in mode here and only numeric runs are changed, so the outcome
    // doesn't depend on the order of the loop. A digit run between two text runs stays numeric at
    // any length.
    const size_t n = runs.size();
    for (size_t i = 0; i < n; ++i) {
        Pdf417Run& run = runs[i];
        if (run.mode != kPdf417NumericMode)
            continue;
        if (i == 0 && n > 1 && runs[1].mode == kPdf417TextMode && run.length < 8)
            run.mode = kPdf417TextMode;
        else if (i == n - 1 && n > 1 && runs[i - 1].mode == kPdf417TextMode && run.length < 7)
            run.mode = kPdf417TextMode;
        else if (i > 0 && i + 1 < n && runs[i - 1].mode == kPdf417ByteMode && runs[i + 1].mode == kPdf417ByteMode &&
                 run.length < 4)
            run.mode = kPdf417ByteMode;
    }
    MergeRuns(&runs);
    // Works on the merged runs, since only there is the last run's length final. Absorbing the
    // byte saves a latch back to text.
    if (runs.size() > 1 && runs.back().mode == kPdf417TextMode && runs.back().length == 1 &&
        runs[runs.size() - 2].mode == kPdf417ByteMode) {
        runs.back().mode = kPdf417ByteMode;
        MergeRuns(&runs);
    }
    return runs;
}

std::vector<int32_t> Pdf417DataCodewords(const unsigned char* text, size_t length)
{
    std::vector<int32_t> out;
    size_t position = 0;
    bool first = true;
    for (const Pdf417Run& run : Pdf417BuildRuns(text, length)) {
        const unsigned char* part = text + position;
        const auto n = static_cast<size_t>(run.length);
        if (run.mode == kPdf417TextMode) {
            // A symbol starts in text compaction, so a first text run needs no latch; later ones
            // do. Byte and numeric runs write their own.
            if (!first)
                out.push_back(kPdf417TextMode);
            TextCompaction(part, n, &out);
        } else if (run.mode == kPdf417ByteMode) {
            ByteCompaction(part, n, &out);
        } else {
            NumericCompaction(part, n, &out);
        }
        position += n;
        first = false;
    }
    return out;
}

// Divides the data polynomial by the generator with a shift register c, whose last element holds
// the highest power, and returns the negated remainder. Example: data {1} at level 0 leaves c =
// {902, 12} and gives 917, 27. The data must already include the length descriptor and padding.
std::vector<int32_t> Pdf417ErrorCorrection(const std::vector<int32_t>& data, int32_t level)
{
    const int k = EccCount(level);
    const std::vector<int32_t> a = GeneratorCoefficients(k);
    std::vector<int32_t> c(static_cast<size_t>(k), 0);
    for (int32_t d : data) {
        const int32_t t1 = (d + c[static_cast<size_t>(k - 1)]) % 929;
        // Runs downwards so that c[j - 1] is still the value from the previous step when it is
        // read.
        for (int j = k - 1; j >= 1; --j) {
            const int32_t t2 = t1 * a[static_cast<size_t>(j)] % 929;
            c[static_cast<size_t>(j)] = (c[static_cast<size_t>(j - 1)] + 929 - t2) % 929;
        }
        c[0] = (929 - t1 * a[0] % 929) % 929;
    }
    std::vector<int32_t> ecc;
    // Zero is kept as 0 because 929 - 0 would lie outside the field.
    for (int j = k - 1; j >= 0; --j)
        ecc.push_back(c[static_cast<size_t>(j)] ? 929 - c[static_cast<size_t>(j)] : 0);
    return ecc;
}

int32_t Pdf417EncodeSymbol(const unsigned char* text, size_t length, int32_t level, int32_t columns,
                           Pdf417Symbol* symbol)
{
    try {
        if (!text)
            return kPdf417NoText;
        // Text that is empty or all blanks is refused, but leading blanks of other text are still
        // encoded.
        size_t blank = 0;
        while (blank < length && IsBlankChar(text[blank]))
            ++blank;
        if (blank == length)
            return kPdf417NoText;
        std::vector<int32_t> data = Pdf417DataCodewords(text, length);
        const auto n = static_cast<int32_t>(data.size());
        if (level < 0)
            level = n <= 40 ? 2 : n <= 160 ? 3 : n <= 320 ? 4 : 5;
        // Every level above 8 is lowered the same way: it never fits.
        level = std::min(level, 9);
        int32_t c = columns;
        if (c > 30)
            c = 30;
        // The width follows from the level asked for and isn't recomputed if the level falls. For
        // 83 data codewords the automatic level is 3, total is 83+16+1=100 and c becomes 3.
        if (c < 1) {
            const double total = n + EccCount(level) + 1;
            c = std::max(1, static_cast<int32_t>((std::sqrt(204.0 * total + 4761.0) - 69.0) / 26.153846153846153));
        }
        int32_t code = 0;
        int32_t total = n + EccCount(level) + 1;
        int32_t rows = (total + c - 1) / c;
        // Tests whole rows, not total, because the last row is padded out. With 10 data codewords,
        // level 9 and automatic width, total is 1035 and c is 15; level 8 then gives 523 and 35
        // rows, which fit.
        while (static_cast<int64_t>(rows) * c > 928 && level > 0) {
            --level;
            code = kPdf417LevelLowered;
            total = n + EccCount(level) + 1;
            rows = (total + c - 1) / c;
        }
        if (static_cast<int64_t>(rows) * c > 928)
            return kPdf417TooLong;
        if (rows > 90)
            return kPdf417TooManyRows;
        // Fills the last row, or fills up to three rows, the minimum of the format, when there are
        // fewer. Total 100 with c = 3 needs 2 pads and makes 34 rows.
        const int32_t padding = total / c > 2 ? (c - total % c) % c : 3 * c - total;
        rows = (total + padding) / c;
        std::vector<int32_t> body;
        body.reserve(static_cast<size_t>(rows * c));
        // The length descriptor counts itself, the data and the padding, but not the error
        // correction: 83+2+1=86.
        body.push_back(n + padding + 1);
        body.insert(body.end(), data.begin(), data.end());
        body.insert(body.end(), static_cast<size_t>(padding), kPdf417TextMode);
        // Must come after the padding, since the correction covers the descriptor, data and pads.
        const std::vector<int32_t> ecc = Pdf417ErrorCorrection(body, level);
        body.insert(body.end(), ecc.begin(), ecc.end());

        symbol->columns = c;
        symbol->rows = rows;
        symbol->level = level;
        symbol->codewords.clear();
        symbol->codewords.reserve(static_cast<size_t>(rows * (c + 2)));
        for (int32_t i = 0; i < rows; ++i) {
            // The indicators spread row count, level and width over each three rows, so any three
            // neighbouring rows carry all of them. With 34 rows, 3 columns and level 3, the first
            // rows have left 11, 9, 2 and right 2, 11, 9.
            const int32_t x = 30 * (i / 3);
            int32_t left = 0, right = 0;
            switch (i % 3) {
            case 0:
                left = x + (rows - 1) / 3;
                right = x + c - 1;
                break;
            case 1:
                left = x + 3 * level + (rows - 1) % 3;
                right = x + (rows - 1) / 3;
                break;
            default:
                left = x + c - 1;
                right = x + 3 * level + (rows - 1) % 3;
                break;
            }
            symbol->codewords.push_back(left);
            const auto from = body.begin() + static_cast<ptrdiff_t>(i) * c;
            symbol->codewords.insert(symbol->codewords.end(), from, from + c);
            symbol->codewords.push_back(right);
        }
        return code;
    } catch (const std::bad_alloc&) {
        return kPdf417NoMemory;
    }
}

// A null text or a length of zero or less answers kPdf417NoText. The symbol is made before type is
// looked at, so encoding errors take precedence over the missing font, while a lowered level is
// replaced by it.
CString Pdf417Encode(const char* text, int32_t length, char type, int32_t level, int32_t columns, int32_t* code)
{
    Pdf417Symbol symbol;
    int32_t result = text ? Pdf417EncodeSymbol(reinterpret_cast<const unsigned char*>(text),
                                               static_cast<size_t>(std::max(length, 0)), level, columns, &symbol)
                          : kPdf417NoText;
    CString out;
    if (result == 0 || result == kPdf417LevelLowered) {
        if (type == 'S') {
            // No PDF417 barcode font is installed with this system.
            result = kPdf417NoFont;
        } else if (!out.Reserve(symbol.rows * ((symbol.columns + 2) * 3 + 1))) {
            result = kPdf417NoMemory;
        } else {
            // Three digits with leading zeros keep every codeword the same width: 29 is written as
            // 029. The buffer has no terminator, so Append gets the length.
            char digits[4];
            for (int32_t r = 0; r < symbol.rows; ++r) {
                for (int32_t k = 0; k < symbol.columns + 2; ++k) {
                    const int32_t v = symbol.At(r, k);
                    digits[0] = static_cast<char>('0' + v / 100);
                    digits[1] = static_cast<char>('0' + v / 10 % 10);
                    digits[2] = static_cast<char>('0' + v % 10);
                    out.Append(digits, 3);
                }
                out += '\n';
            }
        }
    }
    if (code)
        *code = result;
    return out;
}

// Returns string literals, which the caller must not free. Code 0 has no case and gets the default
// text.
const char* Pdf417ErrorText(int32_t code)
{
    switch (code) {
    case kPdf417NoText: return "Не указана строка для кодирования.";
    case kPdf417TooLong: return "Входящая строка содержит слишком много данных (более 928 кодовых слов).";
    case kPdf417TooManyRows:
        return "Указанное количество кодовых слов на строку слишком мало. Результат содержит более 90 строк.";
    case kPdf417NoFont: return "Шрифт штрихкода PDF417 не установлен: текст для шрифта не формируется.";
    case kPdf417LevelLowered:
        return "Уровень коррекции ошибок был понижен, чтобы результат уместился в 928 кодовых слов "
               "(предупреждение).";
    case kPdf417NoMemory: return "Ошибка распределения памяти.";
    default: return "Неизвестная ошибка.";
    }
}
