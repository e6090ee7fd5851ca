// Fields of a printer's DEVMODE block as the grid reads and writes it (the
// Windows layout: a 32-byte device name, then the versions, the sizes and
// the settings), little-endian 16-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lvdevmode {

constexpr size_t kDmSize = 36;
constexpr size_t kDmDriverExtra = 38;
constexpr size_t kDmFields = 40;
constexpr size_t kDmOrientation = 44;
constexpr size_t kDmPaperSize = 46;
constexpr size_t kDmPaperLength = 48;
constexpr size_t kDmPaperWidth = 50;
constexpr size_t kDmCopies = 54;
constexpr size_t kDmFieldsEnd = 48;
constexpr size_t kDmCopiesEnd = 56;

inline int32_t Get16(const uint8_t* at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

inline void Put16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Sets (or with `clear` removes) field flags of a DEVMODE's dmFields.
inline void MarkFields(uint8_t* dm, uint32_t fields, bool clear)
{
    uint32_t v = 0;
    std::memcpy(&v, dm + kDmFields, sizeof v);
    v = clear ? v & ~fields : v | fields;
    std::memcpy(dm + kDmFields, &v, sizeof v);
}

}  // namespace lvdevmode
