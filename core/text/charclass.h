// Character classes and case maps of code page 1251 text.
#pragma once

#include <array>

// Upper-case and lower-case maps. They hold their contents from the first
// instruction on (constant-initialised); InitCaseMaps() writes them again at
// program start. Every case-insensitive comparison compares upper-case images.
extern std::array<unsigned char, 256> g_upperCaseMap;
extern std::array<unsigned char, 256> g_lowerCaseMap;

// Refills both maps with their built-in contents.
void InitCaseMaps();

namespace charclass_detail {
enum : unsigned char { kBlank = 1, kName = 2, kDigit = 4 };

constexpr std::array<unsigned char, 256> BuildClasses()
{
    std::array<unsigned char, 256> t{};
    for (int c = 9; c <= 13; ++c)
        t[c] |= kBlank;
    t[32] |= kBlank;
    t[160] |= kBlank;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] |= kName;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] |= kName;
    for (int c = 0xC0; c <= 0xFF; ++c)
        t[c] |= kName;
    for (int c = '0'; c <= '9'; ++c)
        t[c] |= kName | kDigit;
    t[0xA8] |= kName;
    t[0xB8] |= kName;
    t['_'] |= kName;
    t['#'] |= kName;
    t['@'] |= kName;
    t['.'] |= kName;
    return t;
}

inline constexpr std::array<unsigned char, 256> kClasses = BuildClasses();
}  // namespace charclass_detail

// Blank: bytes 9 to 13, space and the no-break space (160).
constexpr bool IsBlankChar(unsigned char c)
{
    return charclass_detail::kClasses[c] & charclass_detail::kBlank;
}

// Name character: Latin and Cyrillic letters (Ё and ё included), digits,
// '_', '#', '@' and '.'.
constexpr bool IsNameChar(unsigned char c)
{
    return charclass_detail::kClasses[c] & charclass_detail::kName;
}

constexpr bool IsDigitChar(unsigned char c)
{
    return charclass_detail::kClasses[c] & charclass_detail::kDigit;
}

inline char ToUpperChar(unsigned char c)
{
    return static_cast<char>(g_upperCaseMap[c]);
}

inline char ToLowerChar(unsigned char c)
{
    return static_cast<char>(g_lowerCaseMap[c]);
}

// True when the two bytes are equal through the upper-case map.
inline bool SameCharNoCase(unsigned char a, unsigned char b)
{
    return g_upperCaseMap[a] == g_upperCaseMap[b];
}
