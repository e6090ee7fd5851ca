// Code page conversions: code page 1251 (the system's ANSI code page),
// UTF-16 and UTF-8, through fixed tables that do not depend on the locale
// of the machine.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/windef.h"

#define CP_ACP 0
#define CP_1251 1251
#define CP_UTF8 65001

// The ANSI code page of the system: always 1251.
UINT GetACP();

// Win32-style conversions. Code pages: CP_ACP (= 1251), 1251 and CP_UTF8.
// srcLen -1 converts up to and including the terminating NUL. With dstLen 0
// the size needed is returned; a buffer too small, an unknown code page or
// a null source give 0. Characters that code page 1251 lacks become
// defaultChar ('?' when null) and set *usedDefaultChar.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR defaultChar,
                        BOOL* usedDefaultChar);

// One byte of code page 1251 as a UTF-16 unit, and back ('\0' with ok false
// when the character has no byte).
char16_t Cp1251ToUnicode(unsigned char c);
char Cp1251FromUnicode(char16_t u, bool* ok = nullptr);
// A code page 1251 letter in upper case (Latin, Cyrillic and Ё); other
// bytes unchanged. For comparisons without case below the core library.
unsigned char Cp1251Upper(unsigned char c);

// Whole texts, for file names, terminal output and UTF-8 peers. Invalid
// UTF-8 becomes U+FFFD on the way in and '?' in code page 1251.
std::string Cp1251ToUtf8(std::string_view text);
// The bytes Cp1251ToUtf8 makes of text, and the same conversion appended
// to out (a large text converted straight into its place).
size_t Cp1251Utf8Size(std::string_view text);
void AppendCp1251AsUtf8(std::string& out, std::string_view text);
std::string Utf8ToCp1251(std::string_view text);
// The same into a caller's buffer with room for text.size() bytes (code
// page 1251 never takes more bytes than UTF-8); returns the bytes written.
size_t Utf8ToCp1251(std::string_view text, char* out);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
