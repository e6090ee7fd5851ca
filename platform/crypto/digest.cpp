/*
 * Computes MD5, SHA-1 and SHA-256 digests in a single call through one OpenSSL helper.
 */
#include "platform/crypto/digest.h"

#include <openssl/evp.h>

namespace {

// Nothing checks the size of out: the caller must provide 16, 20 or 32 bytes respectively.
bool Digest(const EVP_MD* md, const void* data, size_t length, uint8_t* out)
{
    unsigned int size = 0;
    return md && out && EVP_Digest(data, length, out, &size, md, nullptr) == 1;
}

}  // namespace

bool Md5Digest(const void* data, size_t length, uint8_t* out)
{
    return Digest(EVP_md5(), data, length, out);
}

bool Sha1Digest(const void* data, size_t length, uint8_t* out)
{
    return Digest(EVP_sha1(), data, length, out);
}

bool Sha256Digest(const void* data, size_t length, uint8_t* out)
{
    return Digest(EVP_sha256(), data, length, out);
}
