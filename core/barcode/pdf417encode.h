// PDF417 encoding (ISO/IEC 15438): a text becomes the codewords of a
// symbol, rows of a chosen width with their row indicators, and the
// decimal rows that barcode cells paint (three digits a codeword, one line
// feed after every row). Compaction modes, error correction and the choice
// of rows and columns are made here; painting is the cell's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text/cstring.h"

// Compaction modes, named by their latch codewords.
inline constexpr int32_t kPdf417TextMode = 900;
inline constexpr int32_t kPdf417ByteMode = 901;
inline constexpr int32_t kPdf417NumericMode = 902;

// Result codes of the encoder (0 success).
inline constexpr int32_t kPdf417NoText = 1;
inline constexpr int32_t kPdf417TooLong = 2;
inline constexpr int32_t kPdf417TooManyRows = 3;
inline constexpr int32_t kPdf417NoFont = 4;
inline constexpr int32_t kPdf417LevelLowered = 10;
inline constexpr int32_t kPdf417NoMemory = -1;

// One run of consecutive bytes of one compaction mode.
struct Pdf417Run {
    int32_t mode;
    int32_t length;
};

// A finished symbol: `rows` rows of `columns` data columns, each row held
// as left indicator, the columns and right indicator (columns + 2 values).
struct Pdf417Symbol {
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t level = 0;
    std::vector<int32_t> codewords;

    int32_t At(int32_t row, int32_t column) const
    {
        return codewords[static_cast<size_t>(row * (columns + 2) + column)];
    }
};

// The compaction mode of one byte: digits numeric, 32..126, TAB, LF and CR
// text, everything else byte.
int32_t Pdf417CharMode(unsigned char c);
// The runs of a text after the rules that move short numeric runs into
// their neighbours' modes and a lone trailing text byte into byte mode.
std::vector<Pdf417Run> Pdf417BuildRuns(const unsigned char* text, size_t length);
// The data codewords of a text (no length descriptor, padding or error
// correction).
std::vector<int32_t> Pdf417DataCodewords(const unsigned char* text, size_t length);
// The 2^(level+1) error-correction codewords of `data` (level 0..8), in
// the order they follow the data.
std::vector<int32_t> Pdf417ErrorCorrection(const std::vector<int32_t>& data, int32_t level);
// Encodes text into a symbol. level < 0 chooses the level from the amount
// of data; columns < 1 chooses the width. Answers the result code: 0, 10
// (the level was lowered to fit: the symbol is still made), or 1, 2, 3, -1
// with no symbol.
int32_t Pdf417EncodeSymbol(const unsigned char* text, size_t length, int32_t level, int32_t columns,
                           Pdf417Symbol* symbol);
// The built-in's form: the decimal rows for any type but 'S'; 'S' asks for
// the text of a PDF417 barcode font, which this system has not, and
// answers code 4 with an empty text. *code receives the result code; the
// text is empty for every code but 0 and 10.
CString Pdf417Encode(const char* text, int32_t length, char type, int32_t level, int32_t columns, int32_t* code);
// The Russian text of a result code.
const char* Pdf417ErrorText(int32_t code);
