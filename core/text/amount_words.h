// Amounts in Russian words for printed documents, and the choice of a noun
// form for a count.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

// Grammatical gender of the caller's unit word.
enum AmountGender : int32_t {
    kAmountMasculine = 0,
    kAmountFeminine = 1,
    kAmountNeuter = 2,
};

// The integer part of x in words ("минус" in front of a negative amount,
// "ноль" for a whole part of 0), a blank, the unit word in the form its
// count takes, a blank and the fraction: |x|'s fraction scaled by ten
// fractionDigits times and rounded half up, in decimal digits with a "0" in
// front of a single digit ("05" for five kopecks). When fractionDigits is
// below 1 there is no fraction and the text ends with the blank. Thousands
// are always feminine, millions and above masculine; gender applies to the
// units group (1 feminine, 2 neuter, any other value masculine). Values of
// 10^15 or more (and NaN) give an empty text.
CString AmountInWords(double x, const char* unitOne, const char* unitFew, const char* unitMany, int fractionDigits,
                      int gender);

// A rouble amount for documents: AmountInWords with рубль/рубля/рублей and
// no fraction, the first letter upper-cased, then the fraction of |x| scaled
// by ten fractionDigits times and rounded half up ("0" in front of a single
// digit, also when fractionDigits is below 1). With exactly 2 digits the
// kopeck word follows (" копейка", " копейки", " копеек"). Empty for the
// amounts AmountInWords leaves empty.
CString RubleAmountInWords(double x, int fractionDigits);

// one for 1, 21, 101 ...; few for 2-4, 22-24 ...; many otherwise, and for
// every count whose last two digits lie within 10..20.
const char* PluralForm(int64_t n, const char* one, const char* few, const char* many);
