// CReceiveBuffer: the growable byte block that receives HTTP bodies and
// socket data. The bytes received are always followed by a 0 byte when the
// block has room, so the data reads as a text too. From a megabyte on the
// block is a big block whose pages come in one go.
#pragma once

#include <cstdint>

struct CReceiveBuffer {
    uint8_t* data = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    int32_t position = 0;  // kept by the owner

    CReceiveBuffer() = default;
    ~CReceiveBuffer() { Free(); }
    CReceiveBuffer(const CReceiveBuffer&) = delete;
    CReceiveBuffer& operator=(const CReceiveBuffer&) = delete;

    // Makes the capacity at least n bytes (n = 0: the capacity plus 4096);
    // added bytes are zero. False when the memory cannot be had or n is
    // negative; the block is then unchanged.
    bool Reserve(int32_t n);
    bool Grow(int32_t n) { return Reserve(n); }
    // Appends the bytes and a 0 byte behind them, growing the block by at
    // least half its size when it must grow; false when it cannot.
    bool Append(const void* bytes, int32_t count);
    // used and position 0, the first byte 0.
    void Reset();
    void Free();
    const char* Text() const { return data ? reinterpret_cast<const char*>(data) : ""; }

private:
    bool m_big = false;  // data is a big block (platform/kernel/bigblock.h)
};
