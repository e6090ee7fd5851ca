// Message digests (OpenSSL), in place of the hash functions of the Windows
// cryptography interface.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMd5Size = 16;
inline constexpr int kSha1Size = 20;
inline constexpr int kSha256Size = 32;

// Each writes the digest of the bytes into out (its size above); false only
// when the library cannot compute it.
bool Md5Digest(const void* data, size_t length, uint8_t* out);
bool Sha1Digest(const void* data, size_t length, uint8_t* out);
bool Sha256Digest(const void* data, size_t length, uint8_t* out);
