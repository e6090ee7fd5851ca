// Transfer encodings of mail: uuencode, quoted-printable for bodies, and the
// Q and B encoded words of header fields. Free functions on byte buffers
// that allocate nothing: the caller gives the output buffer and its
// capacity, and a function that fails (a null pointer, a buffer too small,
// malformed input) returns false. An encoder checks its capacity before it
// writes, so it never writes past the capacity passed to it.
#pragma once

#include <cstdint>

// uuencode flags.
inline constexpr int32_t kUuBegin = 1;       // a "begin 666 name" line first
inline constexpr int32_t kUuEnd = 2;         // the "`" and "end" trailer last
inline constexpr int32_t kUuDoubleDots = 4;  // a "." length character written twice (SMTP data)

// quoted-printable flags.
inline constexpr int32_t kQpDoubleDots = 1;    // a "." at a line start written twice (SMTP data)
inline constexpr int32_t kQpSoftBreakEnd = 2;  // a final soft break (a chunk that text follows)

// The buffer the uuencoder asks for n bytes: 4n/3 + 3(n/45) + 281.
int32_t UuencodedLength(int32_t n);
// Lines of 45 bytes each led by its length character; 0 is written as '`'
// and a short last group is filled with blanks. With kUuBegin, name (only
// its file name part, shorter than 260 characters) goes on the "begin"
// line. *length: the capacity in, the bytes written out. False when the
// capacity is below UuencodedLength(n) or below what the lines take.
bool UuencodeLines(const uint8_t* src, int32_t n, char* dst, int32_t* length, const char* name, int32_t flags);
// Decodes uuencoded lines ("begin" and "end" lines are skipped); dst holds
// at least len bytes. False on a null pointer or a line that ends before the
// bytes its length character declares.
bool UudecodeText(const char* text, int32_t len, uint8_t* dst, int32_t* decoded);

// The buffer the quoted-printable encoder asks for n bytes:
// 3(3n/68 + n + 1).
int32_t QuotedPrintableEncodedLength(int32_t n);
// What the encoder writes for these bytes at most, whatever they are.
int32_t QuotedPrintableMaxLength(int32_t n);
// Bytes 0x21-0x7E but '=' stay, blanks and TABs stay below column 64, all
// else (CR and LF too) becomes "=XX"; a soft break "=\r\n" follows when a
// line reaches 65 characters. False when the capacity is below
// QuotedPrintableEncodedLength(n) or below what the text takes.
bool QuotedPrintableEncode(const uint8_t* src, int32_t n, char* dst, int32_t* length, int32_t flags);
// Decodes "=XX" (two hexadecimal digits) and drops soft breaks ("=" before
// CR LF or LF); dst holds at least len bytes. False for any other "="
// sequence.
bool QuotedPrintableDecode(const char* text, int32_t len, uint8_t* dst, int32_t* decoded, int32_t flags);

// Bytes below 0x20 read as signed (so every byte 0x80-0xFF), and DEL; TAB,
// LF and CR do not count.
int32_t CountNonPrintable(const char* bytes, int32_t len);

// "=?charset?Q?...?=" with a terminating zero that is not counted; '?', '_',
// blanks and bytes outside 0x21-0x7E are "=XX". eightBit (optional)
// receives the count of bytes outside 0x20-0x7E. False when the capacity is
// below QuotedPrintableEncodedLength(len) + 57 or below the word.
bool EncodeWordQ(const char* text, int32_t len, char* dst, int32_t* length, const char* charset, int32_t* eightBit);
// "=?charset?B?...?=" (base64 on one line) with a terminating zero that is
// not counted. False when the capacity is below
// Base64EncodedLength(len, 0) + 57 or below the word.
bool EncodeWordB(const char* text, int32_t len, char* dst, int32_t* length, const char* charset);
