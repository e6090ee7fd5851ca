/*
 * Packs and unpacks the file record inside node packets. Build and Take must agree on one layout:
 * two integers of four bytes each, then the name without a terminator, then the chunk.
 */
#include "service/nodes/filerecord.h"

#include <cstring>

#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"

// For the name "a.dex" the record length is 8 + 5 = 13, and the chunk starts at byte 13; the chunk
// is not counted in that length.
std::vector<uint8_t> CRMKFileRecord::Build(const char* name, int32_t value, const uint8_t* chunk, int32_t chunkLength)
{
    const auto nameLength = static_cast<int32_t>(std::strlen(name ? name : ""));
    std::vector<uint8_t> out(static_cast<size_t>(8 + nameLength + (chunk ? chunkLength : 0)));
    WriteNodeInt(out.data(), 8 + nameLength);
    WriteNodeInt(out.data() + 4, value);
    if (nameLength > 0)
        std::memcpy(out.data() + 8, name, static_cast<size_t>(nameLength));
    if (chunk && chunkLength > 0)
        std::memcpy(out.data() + 8 + nameLength, chunk, static_cast<size_t>(chunkLength));
    return out;
}

// The fields are cleared first, so a refused record leaves no old name or chunk behind.
bool CRMKFileRecord::Take(const uint8_t* data, int32_t length, bool withChunk)
{
    m_name.Empty();
    m_value = 0;
    m_chunk = nullptr;
    if (!data || length < 8)
        return false;
    const int32_t recordLength = ReadNodeInt(data);
    const int32_t value = ReadNodeInt(data + 4);
    if (recordLength < 8 || recordLength > length)
        return false;
    const int32_t nameLength = recordLength - 8;
    if (!IsSafeNodeFileName(reinterpret_cast<const char*>(data + 8), nameLength))
        return false;
    // Subtracting keeps the check free of overflow, which recordLength + value could cause.
    if (withChunk && (value < 0 || value > kNodeChunkBytes || value > length - recordLength))
        return false;
    m_name = CString(reinterpret_cast<const char*>(data + 8), nameLength);
    m_value = value;
    // Not a copy: the pointer is valid only while the caller's data lives.
    if (withChunk)
        m_chunk = data + recordLength;
    return true;
}
