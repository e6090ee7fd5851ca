// Plain-text routines on NUL-terminated code page 1251 texts.
//
// Routines that return new text return a zero-filled heap block of
// MemRealloc that the caller frees with MemRealloc(p, 0, false); null means
// failure or no result. Search positions are 1-based, 0 meaning not found.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/charclass.h"
#include "core/text/conversions.h"

// ANSI <-> UTF-16 into a buffer of n characters plus a terminator at index n.
void AnsiToWide(char16_t* wbuf, const char* text, int n);
void WideToAnsi(char* buf, const char16_t* wtext, int n);
// Conversion of a NUL-terminated text; returns the elements written with the
// terminator (at count - 1), 0 for a buffer of size 0, and the size needed
// when buf is null.
int AnsiToWideCP(char16_t* buf, const char* text, int n);
int WideToAnsiCP(char* buf, const char16_t* text, int n);

bool IsBlankText(const char* text);
// The text without the blanks at either end.
std::string_view TrimBlanks(std::string_view text);
bool IsIdentifier(const char* text);
char* StrUpper(char* text);
char* StrLower(char* text);
char* StrDup(const char* text);
char* StrDupN(const char* text, int n);
// Frees *field and stores a heap copy of text there.
char* CopyStringField(char** field, const char* text);

char* IntToText(int i);
char* Int64ToText(int64_t i);
// x with n decimals; point 0 means the run-time library's point ('.').
char* FixedToText(double x, int n, char point);
char* DoubleToText(double x, int n);

int StrAtChar(char ch, const char* text, int n = 1);
int StrAtCharNoCase(char ch, const char* text, int n = 1);
int StrAt(const char* sub, const char* text, int n = 1);
int StrAtNoCase(const char* sub, const char* text, int n = 1);
const char* StrStrNoCase(const char* text, const char* sub);
// True when text starts with prefix, without regard to case; false for null.
bool StrStartsNoCase(const char* text, const char* prefix);
// Equal through the upper-case map; false when either is null.
bool SameTextNoCase(const char* a, const char* b);

// SQL LIKE: '%' any run, '_' any character, [set], [^set] with ranges.
bool StrLike(const char* text, const char* pattern, bool noCase);
bool StrLikeNoCase(const char* text, const char* pattern);

char* StrReplace(const char* text, const char* from, const char* to, int first = 1, int count = 0);
char* StrReplaceNoCase(const char* text, const char* from, const char* to, int first = 1, int count = 0);
char* StrReplaceChar(char* text, char a, char b);
char* StrTrimRight(char* text);
char* StrCutTrimRight(char* text, int n);

// Extraction: n is 1-based; counting starts at offset; pos and len receive
// the item's start (from the beginning of the text) and length.
char* GetWordText(const char* text, const char* seps, int n, int offset = 0, int* pos = nullptr, int* len = nullptr);
char* GetFieldText(const char* text, const char* seps, int n, int offset = 0, int* pos = nullptr, int* len = nullptr);
char* GetWordByTextSep(const char* text, const char* sepText, int n, int offset = 0, int* pos = nullptr,
                       int* len = nullptr);
char* GetWordBetweenSets(const char* text, const char* startSet, const char* endSet, int n, int offset = 0,
                         int* pos = nullptr, int* len = nullptr);
char* StrExtractText(const char* text, const char* begin, const char* end, int n, int offset = 0, int* pos = nullptr,
                     int* len = nullptr);
