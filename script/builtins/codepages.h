// Conversions between the code pages TRANSLATE knows and UTF-16, through
// fixed tables (never the machine's locale): 1251 (the ANSI code page),
// 866 (the OEM code page), 20866 (KOI8-R), 42 (the symbol code page),
// 65001 (UTF-8) and 1200 (UTF-16, little-endian).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kCodePageAnsi = 0;
inline constexpr int32_t kCodePageOem = 1;
inline constexpr int32_t kCodePageSymbol = 42;
inline constexpr int32_t kCodePage866 = 866;
inline constexpr int32_t kCodePage1251 = 1251;
inline constexpr int32_t kCodePageUtf16 = 1200;
inline constexpr int32_t kCodePageKoi8r = 20866;
inline constexpr int32_t kCodePageUtf8 = 65001;

// The code page a number stands for: 0 is the ANSI code page (1251), 1 the
// OEM code page (866); other numbers stand for themselves.
int32_t ResolveCodePage(int32_t codePage);

// True for the code pages listed above (after ResolveCodePage).
bool IsKnownCodePage(int32_t codePage);

// Bytes of a code page as UTF-16. Malformed UTF-8 gives U+FFFD. False for
// an unknown code page or UTF-16 (out then empty).
bool DecodeToUtf16(int32_t codePage, std::string_view bytes, std::u16string& out);

// UTF-16 text in a code page. A character the code page lacks becomes '?'
// (U+FFFD in UTF-8 for a lone surrogate). False for an unknown code page
// or UTF-16 (out then empty).
bool EncodeFromUtf16(int32_t codePage, std::u16string_view text, std::string& out);
