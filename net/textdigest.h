// DebugTextDigest: the MD5 digest that identifies a text (script modules for
// the debugger, the MD5 built-in).
#pragma once

#include <cstdint>

// 16 zero bytes for a null text or one of blanks only; otherwise the MD5
// digest of the text without its trailing blanks (bytes 9 to 13, 32, 160).
void DebugTextDigest(uint8_t out[16], const char* text);
