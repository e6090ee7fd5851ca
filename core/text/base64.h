// Base64 text of bytes and back, with the standard alphabet (A-Z, a-z, 0-9,
// '+', '/') and MIME lines of 76 characters. The functions work on
// buffers the caller supplies and allocate nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Encoder flags.
inline constexpr int32_t kBase64NoPad = 1;   // no '=' after a last short group
inline constexpr int32_t kBase64NoCrlf = 2;  // one line, no CR LF breaks

// The buffer size the encoder demands for n bytes: an upper bound of the
// text it writes (it reserves a break after the last line). Computed in 64
// bits; 0 for n <= 0 without line breaks.
int64_t Base64EncodedLength(int64_t n, int32_t flags);

// Writes the text of n bytes to dst (not zero-terminated) and the count of
// characters written to *length. False, with nothing written, for a null
// pointer, a negative n or *length below Base64EncodedLength(n, flags).
bool Base64Encode(const uint8_t* src, int32_t n, char* dst, int32_t* length, int32_t flags);

// 0..63 for a character of the alphabet, -1 for any other.
int32_t Base64CharValue(char ch);

// Decodes len characters of text, skipping every character outside the
// alphabet ('=', line breaks, blanks, ...). Groups are written to dst while
// they fit into the *count bytes given; *count receives the full decoded
// size. True only when dst was given and everything fit, so a null dst
// asks for the size.
bool Base64Decode(const char* text, int32_t len, uint8_t* dst, int32_t* count);

// The same on whole strings: the text of the bytes (empty when it would
// not fit 32-bit lengths), and the bytes a text decodes to.
std::string Base64EncodeString(std::string_view bytes, int32_t flags);
std::string Base64DecodeString(std::string_view text);
