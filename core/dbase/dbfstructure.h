// The structure text of a new dBASE table ("NAME C(20), PRICE N(10,2), QTY
// I, D1 D, OK L, NOTE M") read into the field list the dBASE library
// creates the file from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One field of a new table: a name of at most 10 characters, the stored
// type letter (C, D, F, L, M, N), the length and the decimals.
struct CDbfFieldSpec {
    std::string name;
    char type = 'C';
    int32_t length = 0;
    int32_t decimals = 0;
};

inline constexpr int32_t kDbfMaxFields = 256;
inline constexpr int32_t kDbfMaxCharLength = 254;
inline constexpr int32_t kDbfMaxNumericLength = 19;

// Codes of the parser (the dBASE library's own where they mean the same).
inline constexpr int32_t kDbfStructureError = -1;  // blank text, no ')', too many fields
inline constexpr int32_t kDbfUnknownFieldType =
    -106;  // a type letter outside the table, or a length the format cannot hold

// 0 with the fields, or a negative code. Names longer than 10 characters
// are cut; a cut name that repeats an earlier one becomes its first 8
// characters and a two-digit number. A length or decimals count the format
// cannot store (C over 254, N over 19, decimals not below the length) is
// refused with -106 rather than cut down.
int32_t ParseDbfStructure(const char* text, std::vector<CDbfFieldSpec>* fields);

// The words of a field list ("NAME, PRICE QTY"), upper-cased: each is a
// field name and the name of a variable.
std::vector<std::string> DbfFieldWords(const char* list);
