// Positioned reads and writes of the dBASE files and their little-endian
// header fields.
#pragma once

#include <cstdint>

#include "platform/kernel/fileapi.h"

// Each transfer carries its own 64-bit offset, split into the two halves of an OVERLAPPED, so
// callers never seek first, and a transfer shorter than asked counts as a failure. The field
// helpers build and split numbers byte by byte, so the pointer needs no alignment.
inline bool DbfReadAt(HANDLE h, int64_t offset, void* data, uint32_t size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(h, data, size, &got, &at) && got == size;
}

inline bool DbfWriteAt(HANDLE h, int64_t offset, const void* data, uint32_t size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    // Zero bytes succeed without calling WriteFile.
    return size == 0 || (WriteFile(h, data, size, &done, &at) && done == size);
}

inline uint32_t DbfLe32(const uint8_t* p)
{
    // Bytes 00 02 00 00 give 512; each is widened before its shift, so a high top byte never
    // reaches a sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline uint16_t DbfLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline void DbfPutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void DbfPutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}
