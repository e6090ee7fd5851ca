// The evaluator's conversions of automation arguments to an integer and a
// logical value, over every VARIANT type they name.
#include "core/value/variantconv.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: make builds the input, integer and logical are the results expected from
// VariantToInt and VariantToBool, and what is the label printed on a mismatch.
struct VariantCase {
    const char* what;
    // A function rather than a stored VARIANT, since a row may own a BSTR: each call allocates a
    // new one that the test frees.
    VARIANT (*make)();
    int32_t integer;
    VARIANT_BOOL logical;
};

// Sets only the type tag; a row then fills the union member that matches it. Rows that fill
// nothing, such as "I2 0" and "BSTR null", expect a zero or null payload.
VARIANT VariantOfType(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

const VariantCase kVariantCases[] = {
    {"I2 -7",
     [] {
         VARIANT v = VariantOfType(VT_I2);
         v.iVal = -7;
         return v;
     },
     -7, VARIANT_TRUE},
    {"I2 0", [] { return VariantOfType(VT_I2); }, 0, VARIANT_FALSE},
    {"I4",
     [] {
         VARIANT v = VariantOfType(VT_I4);
         v.lVal = 100000;
         return v;
     },
     100000, VARIANT_TRUE},
    {"R4 -2.9",
     [] {
         // Truncation goes toward zero: -2.9 gives -2, where rounding or flooring would give -3.
         VARIANT v = VariantOfType(VT_R4);
         v.fltVal = -2.9f;
         return v;
     },
     -2, VARIANT_TRUE},
    {"R8 0.5",
     [] {
         // The logical value is taken from the real itself: 0.5 is true although its integer is 0.
         VARIANT v = VariantOfType(VT_R8);
         v.dblVal = 0.5;
         return v;
     },
     0, VARIANT_TRUE},
    {"R8 1e12",
     [] {
         // 1e12 is above 2147483647, where a bare cast is undefined in C++, so the expected result
         // is the upper limit.
         VARIANT v = VariantOfType(VT_R8);
         v.dblVal = 1e12;
         return v;
     },
     INT32_MAX, VARIANT_TRUE},
    {"BSTR 42abc",
     [] {
         // Leading digits are read and the rest is ignored.
         VARIANT v = VariantOfType(VT_BSTR);
         v.bstrVal = SysAllocStringFromAnsi("42abc");
         return v;
     },
     42, VARIANT_TRUE},
    {"BSTR да",
     [] {
         // A word without digits is 0 as an integer but can still be logically true.
         VARIANT v = VariantOfType(VT_BSTR);
         v.bstrVal = SysAllocStringFromAnsi("да");
         return v;
     },
     0, VARIANT_TRUE},
    {"BSTR Истина",
     [] {
         VARIANT v = VariantOfType(VT_BSTR);
         v.bstrVal = SysAllocStringFromAnsi("Истина");
         return v;
     },
     0, VARIANT_TRUE},
    {"BSTR нет",
     [] {
         VARIANT v = VariantOfType(VT_BSTR);
         v.bstrVal = SysAllocStringFromAnsi("нет");
         return v;
     },
     0, VARIANT_FALSE},
    {"BSTR 0",
     [] {
         VARIANT v = VariantOfType(VT_BSTR);
         v.bstrVal = SysAllocStringFromAnsi("0");
         return v;
     },
     0, VARIANT_FALSE},
    {"BSTR null", [] { return VariantOfType(VT_BSTR); }, 0, VARIANT_FALSE},
    {"BOOL true",
     [] {
         VARIANT v = VariantOfType(VT_BOOL);
         // VARIANT_TRUE is stored as -1, yet the integer expected is 1.
         v.boolVal = VARIANT_TRUE;
         return v;
     },
     1, VARIANT_TRUE},
    {"BOOL 5",
     [] {
         VARIANT v = VariantOfType(VT_BOOL);
         v.boolVal = 5;
         return v;
     },
     1, 5},  // the stored value as it is
    {"BOOL false", [] { return VariantOfType(VT_BOOL); }, 0, VARIANT_FALSE},
    {"I1 -1",
     [] {
         // Plain char is unsigned on some platforms; the result must be -1 there too, not 255.
         VARIANT v = VariantOfType(VT_I1);
         v.cVal = static_cast<char>(-1);
         return v;
     },
     -1, VARIANT_TRUE},
    {"UI1 255",
     [] {
         VARIANT v = VariantOfType(VT_UI1);
         v.bVal = 255;
         return v;
     },
     255, VARIANT_TRUE},
    {"DATE",
     [] {
         VARIANT v = VariantOfType(VT_DATE);
         // A date is not converted, even a nonzero one: 45000 gives 0 and false.
         v.date = 45000;
         return v;
     },
     0, VARIANT_FALSE},
    {"EMPTY", [] { return VariantOfType(VT_EMPTY); }, 0, VARIANT_FALSE},
    {"UI4",
     [] {
         VARIANT v = VariantOfType(VT_UI4);
         v.ulVal = 3;
         return v;
     },
     0, VARIANT_FALSE},
};

TEST(VariantConversions, IntegerAndLogicalByType)
{
    for (const VariantCase& c : kVariantCases) {
        VARIANT v = c.make();
        // Both conversions read the same VARIANT, so neither may change or free it.
        EXPECT_EQ(VariantToInt(&v), c.integer) << c.what;
        EXPECT_EQ(VariantToBool(&v), c.logical) << c.what;
        // Frees the string of the BSTR rows.
        VariantClear(&v);
    }
    EXPECT_EQ(VariantToInt(nullptr), 0);
    EXPECT_EQ(VariantToBool(nullptr), VARIANT_FALSE);
}

TEST(VariantConversions, RealByType)
{
    struct Case {
        VARTYPE vt;
        // The number to store, for rows other than VT_BSTR, which take text instead.
        double in;
        const char* text;
        double out;
    };
    const Case cases[] = {
        {VT_I2, -7, nullptr, -7},
        {VT_I4, 65536, nullptr, 65536},
        {VT_R4, 0.5, nullptr, 0.5},
        {VT_R8, -2.75, nullptr, -2.75},
        {VT_I1, -3, nullptr, -3},
        {VT_UI1, 200, nullptr, 200},
        {VT_BOOL, 1, nullptr, 1},
        {VT_BOOL, 0, nullptr, 0},
        {VT_BSTR, 0, "12.5abc", 12.5},
        {VT_BSTR, 0, "Да", 0},
        {VT_DATE, 45000, nullptr, 0},
        {VT_EMPTY, 0, nullptr, 0},
        {static_cast<VARTYPE>(VT_I4 | VT_BYREF), 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        VARIANT v;
        VariantInit(&v);
        v.vt = c.vt;
        switch (c.vt) {
        case VT_I2: v.iVal = static_cast<SHORT>(c.in); break;
        // 65536 does not fit in 16 bits, so reading the wrong union member would show.
        case VT_I4: v.lVal = static_cast<LONG>(c.in); break;
        case VT_R4: v.fltVal = static_cast<float>(c.in); break;
        case VT_R8: v.dblVal = c.in; break;
        case VT_I1: v.cVal = static_cast<CHAR>(c.in); break;
        case VT_UI1: v.bVal = static_cast<BYTE>(c.in); break;
        case VT_BOOL: v.boolVal = static_cast<VARIANT_BOOL>(c.in); break;
        case VT_DATE: v.date = c.in; break;
        case VT_BSTR: v.bstrVal = SysAllocStringFromAnsi(c.text); break;
        // VT_EMPTY and the by-reference type store nothing. The latter must give 0 without its
        // pointer being followed.
        default: break;
        }
        // Exact comparison works because fractions such as 0.5, -2.75 and 12.5 have exact binary
        // forms.
        EXPECT_EQ(VariantToDouble(&v), c.out) << c.vt << " " << c.in;
        if (c.vt == VT_BSTR)
            VariantClear(&v);
    }
    EXPECT_EQ(VariantToDouble(nullptr), 0);
}

}  // namespace
