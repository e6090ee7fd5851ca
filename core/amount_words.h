// Amounts in Russian words for printed documents, and the choice of a noun
// form for a count.
#pragma once

#include <cstdint>

#include "core/cstring.h"

// Grammatical gender of the caller's unit word.
enum AmountGender : int32_t {
    kAmountMasculine = 0,
    kAmountFeminine = 1,
    kAmountNeuter = 2,
};

// The integer part of x in words, the unit word in the form its count takes,
// a blank and fractionDigits digits of the fraction ("05" for five kopecks;
// nothing when fractionDigits is below 1, so the text then ends with the
// blank). gender applies to the unit word (1 feminine, 2 neuter, any other
// value masculine). Values of 10^15 or more (and NaN) give an empty text.
CString AmountInWords(double x, const char* unitOne, const char* unitFew, const char* unitMany, int fractionDigits,
                      int gender);

// one for 1, 21, 101 ...; few for 2-4, 22-24 ...; many otherwise, and for
// every count whose last two digits lie within 10..20.
const char* PluralForm(int64_t n, const char* one, const char* few, const char* many);
