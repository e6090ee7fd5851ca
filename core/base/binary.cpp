/*
 * Keeps one heap block with a used length and a capacity, and moves bytes, text and numbers into
 * and out of it. Growth goes through Reserve, which the writing methods call before they fill
 * m_data and change m_length. A source that starts inside the block is found by Overlaps and
 * copied to a temporary first, because growing can move the block. Code that fills the bytes
 * itself calls GetBufferSetLength and can then cut the length with ReleaseBuffer.
 */
#include "core/base/binary.h"

#include <bit>
#include <climits>
#include <cstring>
#include <string>

#include "core/text/alloc.h"
#include "core/text/cstring.h"
#include "platform/kernel/hexdigit.h"

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

// A character that is not a hex digit reads as 0.
int HexValue(char c)
{
    const int value = HexDigitValue(c);
    return value < 0 ? 0 : value;
}

// The bytes go out lowest first whatever the machine's own order, so int 1 is stored as 01 00 00
// 00.
template <class T>
void StoreLittleEndian(uint8_t* out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) {
        if constexpr (std::endian::native == std::endian::little)
            out[i] = bytes[i];
        else
            out[i] = bytes[sizeof(T) - 1 - i];
    }
}
}  // namespace

CBinary::CBinary()
{
    Reserve(0);
}

CBinary::CBinary(const CBinary& other) : CObject()
{
    Reserve(0);
    Assign(other.m_data, other.m_length);
}

CBinary::CBinary(const void* data, int n)
{
    Reserve(0);
    if (data && n > 0)
        Assign(data, n);
}

CBinary::CBinary(int n)
{
    // For a negative or too large n the object still tries to get the default 32 bytes.
    if (!Reserve(n))
        Reserve(0);
}

CBinary::CBinary(char value, int n)
{
    Reserve(0);
    if (n > 0 && Reserve(n)) {
        std::memset(m_data, static_cast<unsigned char>(value), static_cast<size_t>(n));
        m_length = n;
    }
}

CBinary::CBinary(const char* hexText)
{
    Reserve(0);
    SetHex(hexText);
}

CBinary::~CBinary()
{
    MemRealloc(m_data, 0, false);
}

bool CBinary::Reserve(int n)
{
    if (n < 0)
        return false;
    // Worked out in 64 bits so that rounding up cannot overflow: n = 31 gives 32 and n = 32 gives
    // 64, while n = 2147483616 would give 2147483648 and is refused below.
    long long wanted = (static_cast<long long>(n) / 32 + 1) * 32;
    if (m_capacity >= wanted)
        return true;
    if (wanted > INT_MAX)
        return false;
    void* p = MemRealloc(m_data, static_cast<size_t>(wanted), true);
    if (!p)
        return false;
    m_data = static_cast<uint8_t*>(p);
    m_capacity = static_cast<int32_t>(wanted);
    return true;
}

bool CBinary::Overlaps(const void* p) const
{
    auto* b = static_cast<const uint8_t*>(p);
    // Tests against the capacity, not the length, because the bytes past the length move with the
    // block too.
    return m_data && b >= m_data && b < m_data + m_capacity;
}

bool CBinary::Assign(const void* data, int n)
{
    if (n < 0)
        return false;
    if (data && Overlaps(data) && n > 0) {
        // The source lies in this buffer and may move when it grows.
        std::string copy(static_cast<const char*>(data), static_cast<size_t>(n));
        return Assign(copy.data(), n);
    }
    if (!Reserve(n))
        return false;
    if (data && n > 0)
        std::memmove(m_data, data, static_cast<size_t>(n));
    m_length = n;
    return true;
}

CBinary& CBinary::operator=(const CBinary& other)
{
    if (this != &other)
        Assign(other.m_data, other.m_length);
    return *this;
}

CBinary& CBinary::operator=(const char* text)
{
    if (!text)
        Clear();
    else
        Assign(text, static_cast<int>(std::strlen(text)));
    return *this;
}

CBinary& CBinary::operator=(char value)
{
    Assign(&value, 1);
    return *this;
}

CBinary& CBinary::operator=(int value)
{
    uint8_t bytes[4];
    StoreLittleEndian(bytes, static_cast<int32_t>(value));
    Assign(bytes, 4);
    return *this;
}

CBinary& CBinary::operator=(double value)
{
    uint8_t bytes[8];
    StoreLittleEndian(bytes, value);
    Assign(bytes, 8);
    return *this;
}

bool CBinary::Append(const void* data, int n)
{
    if (!data || n <= 0)
        return true;
    // Subtracting keeps the test itself within int, which m_length + n might exceed.
    if (n > INT_MAX - m_length)
        return false;
    // Appending a buffer to itself ends up here. The copy lies outside the block, so the nested
    // call does not come back to this branch.
    if (Overlaps(data)) {
        std::string copy(static_cast<const char*>(data), static_cast<size_t>(n));
        return Append(copy.data(), n);
    }
    if (!Reserve(m_length + n))
        return false;
    std::memcpy(m_data + m_length, data, static_cast<size_t>(n));
    m_length += n;
    return true;
}

CBinary& CBinary::operator+=(const CBinary& other)
{
    Append(other.m_data, other.m_length);
    return *this;
}

CBinary& CBinary::operator+=(const char* text)
{
    if (text)
        Append(text, static_cast<int>(std::strlen(text)));
    return *this;
}

CBinary operator+(const CBinary& a, const CBinary& b)
{
    CBinary result(a);
    result += b;
    return result;
}

void CBinary::Clear()
{
    // Clears the full capacity because a shorter Assign leaves older bytes behind the length.
    if (m_data)
        std::memset(m_data, 0, static_cast<size_t>(m_capacity));
    m_length = 0;
}

void CBinary::FreeStorage()
{
    MemRealloc(m_data, 0, false);
    m_data = nullptr;
    m_capacity = m_length = 0;
}

uint8_t* CBinary::GetBufferSetLength(int n)
{
    if (n < 0)
        return m_data;
    if (!Reserve(n))
        return nullptr;
    // Nothing is cleared here, so bytes left past the old length show until the caller overwrites
    // them.
    m_length = n;
    return m_data;
}

void CBinary::ReleaseBuffer(int n)
{
    if (n < 0)
        return;
    // With a capacity of 32, n = 40 gives length 32.
    m_length = n < m_capacity ? n : m_capacity;
}

CString CBinary::ToHexString() const
{
    CString text;
    // The upper limit keeps 2 + 2 * m_length within int.
    if (m_length <= 0 || !m_data || m_length > (INT_MAX - 2) / 2)
        return text;
    int n = 2 + 2 * m_length;
    char* out = text.GetBufferSetLength(n);
    if (!out)
        return text;
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < m_length; ++i) {
        out[2 + 2 * i] = kHexDigits[m_data[i] >> 4];
        out[3 + 2 * i] = kHexDigits[m_data[i] & 15];
    }
    text.ReleaseBuffer(n);
    return text;
}

bool CBinary::SetHex(const char* text)
{
    if (!text) {
        Clear();
        return true;
    }
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    size_t digits = std::strlen(text);
    if (digits / 2 + 1 > static_cast<size_t>(INT_MAX - 32))
        return false;
    // Rounds up so that an odd last digit gets its own byte: "ABC" needs 2 bytes, AB and C0.
    int n = static_cast<int>((digits + 1) / 2);
    if (Overlaps(text)) {
        std::string copy(text, digits);
        return SetHex(copy.c_str());
    }
    if (!Reserve(n))
        return false;
    for (int i = 0; i < n; ++i) {
        size_t at = 2 * static_cast<size_t>(i);
        int high = HexValue(text[at]);
        int low = at + 1 < digits ? HexValue(text[at + 1]) : 0;
        m_data[i] = static_cast<uint8_t>(high << 4 | low);
    }
    m_length = n;
    return true;
}

int CBinary::CompareCommonPrefix(const CBinary& other) const
{
    int n = m_length < other.m_length ? m_length : other.m_length;
    if (n <= 0)
        return 0;
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    int r = std::memcmp(m_data, other.m_data, static_cast<size_t>(n));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

uint8_t CBinary::GetByteAt(int i) const
{
    return i >= 0 && i < m_length ? m_data[i] : 0;
}

uint8_t CBinary::SetByteAt(int i, uint8_t b)
{
    if (i < 0)
        return 0;
    uint8_t previous = 0;
    if (i >= m_length) {
        // INT_MAX is refused because i + 1 would overflow. With length 2, storing at 5 zeroes
        // bytes 2 to 5, sets the length to 6 and then writes byte 5.
        if (i == INT_MAX || !Reserve(i + 1))
            return 0;
        // Bytes between the old end and i read as zero.
        std::memset(m_data + m_length, 0, static_cast<size_t>(i + 1 - m_length));
        m_length = i + 1;
    } else {
        previous = m_data[i];
    }
    m_data[i] = b;
    return previous;
}
