// Growable byte buffer for binary field values, packet data and images,
// with conversion to and from hexadecimal text. The capacity grows in
// 32-byte steps, is zero-filled when it grows, and never shrinks.
#pragma once

#include <cstdint>

#include "core/base/object.h"

class CString;

class CBinary : public CObject {
public:
    CBinary();  // empty, room for 32 bytes
    CBinary(const CBinary& other);
    CBinary(const void* data, int n);       // n bytes; empty for null data or n <= 0
    explicit CBinary(int n);                // empty, room for n bytes
    CBinary(char value, int n);             // n bytes of one value
    explicit CBinary(const char* hexText);  // bytes of hexadecimal text (SetHex)
    ~CBinary() override;

    // Capacity becomes the next multiple of 32 strictly above n unless it
    // is already that large. False for n < 0 or when memory runs out.
    bool Reserve(int n);

    // The buffer holds the n bytes at data (null data: only the length is
    // set). n < 0 is ignored. False when n < 0 or memory runs out; the
    // buffer is then unchanged.
    bool Assign(const void* data, int n);
    bool SetData(const void* data, int n) { return Assign(data, n); }
    CBinary& operator=(const CBinary& other);
    CBinary& operator=(const char* text);  // text without its NUL; null clears
    CBinary& operator=(char value);        // 1 byte
    CBinary& operator=(int value);         // 4 bytes, little-endian
    CBinary& operator=(double value);      // 8 bytes, little-endian

    // Appends n bytes; null data or n <= 0 appends nothing.
    bool Append(const void* data, int n);
    CBinary& operator+=(const CBinary& other);
    CBinary& operator+=(const char* text);  // text without its NUL

    // Zeroes the whole buffer; length 0, capacity kept.
    void Clear();
    // Frees the storage; capacity and length 0.
    void FreeStorage();

    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    int GetLength() const { return m_length; }
    int GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length <= 0; }

    // Room for n bytes, length n; returns the data (null when memory runs
    // out). n < 0 returns the data unchanged.
    uint8_t* GetBufferSetLength(int n);
    // Length becomes min(n, capacity); n < 0 is ignored.
    void ReleaseBuffer(int n);

    // "0x" and two upper-case hexadecimal digits per byte; empty text for an
    // empty buffer.
    CString ToHexString() const;
    // Bytes of hexadecimal text: an optional "0x"/"0X", digits in pairs (high
    // nibble first), any other character reads as 0, an odd last digit is a
    // high nibble. Null text clears the buffer. False when memory runs out.
    bool SetHex(const char* text);

    // Compares the bytes the two buffers have in common as unsigned bytes:
    // -1, 0 or 1. Lengths do not count, so a prefix equals the longer value.
    int CompareCommonPrefix(const CBinary& other) const;
    // Byte at i, 0 outside the data.
    uint8_t GetByteAt(int i) const;
    // Stores b at i, first extending the buffer with zero bytes when i lies
    // at or past the end; returns the previous byte (0 when extended or on
    // failure; a negative index changes nothing).
    uint8_t SetByteAt(int i, uint8_t b);

private:
    bool Overlaps(const void* p) const;

    int32_t m_capacity = 0;
    int32_t m_length = 0;
    uint8_t* m_data = nullptr;
};

CBinary operator+(const CBinary& a, const CBinary& b);
