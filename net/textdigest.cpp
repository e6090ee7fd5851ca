/*
 * Cuts trailing blanks off a text and hashes what remains with MD5, so texts that differ only
 * there share a digest.
 */
#include "net/textdigest.h"

#include <cstring>

#include "core/text/charclass.h"
#include "platform/crypto/digest.h"

void DebugTextDigest(uint8_t out[16], const char* text)
{
    std::memset(out, 0, 16);
    if (!text)
        return;
    size_t length = std::strlen(text);
    while (length > 0 && IsBlankChar(static_cast<unsigned char>(text[length - 1])))
        --length;
    if (length > 0)
        Md5Digest(text, length, out);
}
