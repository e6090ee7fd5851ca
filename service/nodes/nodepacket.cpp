/*
 * Builds, checks and stores the packets that nodes exchange in memory and as files. The header is
 * kept as raw little-endian bytes and read through field offsets, while the data sits in a
 * separate buffer owned by the packet. Set, Parse and LoadFromFile fill a packet, and Serialize
 * and the save methods write it out. A stated length can stand in for the real one, so that a
 * header can be written for data the packet does not hold.
 */
#include "service/nodes/nodepacket.h"

#include <cstring>
#include <new>

#include "core/files/file.h"
#include "platform/kernel/timeapi.h"

namespace {

// Four characters without a closing NUL, so it is compared and copied by length, not as a string.
constexpr char kMagic[4] = {'T', 'R', 'M', 'K'};

}  // namespace

int32_t ReadNodeInt(const uint8_t* p)
{
    // Built byte by byte, so neither the machine's byte order nor the alignment of p matters: 38
    // 00 00 00 in hex reads as 56. The unsigned casts keep the top byte from being shifted into a
    // sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void WriteNodeInt(uint8_t* p, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

CTRMKPacket::CTRMKPacket()
{
    // The header array has no initial value of its own; the other constructors delegate here, so
    // they start from zeros as well.
    std::memset(m_header, 0, sizeof m_header);
    std::memcpy(m_header, kMagic, 4);
}

CTRMKPacket::CTRMKPacket(int32_t type, const char* nodeCode, int32_t dataLength, const void* data) : CTRMKPacket()
{
    Set(type, nodeCode, CDateTime(), CDateTime(), dataLength, data);
}

CTRMKPacket::CTRMKPacket(int32_t type, const char* nodeCode, const CDateTime& first, const CDateTime& second,
                         int32_t dataLength, const void* data)
    : CTRMKPacket()
{
    Set(type, nodeCode, first, second, dataLength, data);
}

// Rebuilds the date and compares, so a value that the constructor changes is refused. Time is in
// milliseconds of the day, from 0 to 86,399,999.
CDateTime CTRMKPacket::ValidDate(const CDateTime& value)
{
    const CDateTime checked(value.date, value.time);
    if (checked.date != value.date || checked.time != value.time || value.time < 0 || value.time >= 86400000)
        return CDateTime();
    return checked;
}

// The old data is released before the new is copied, so data must not point into this packet's own
// buffer. If memory runs out, the packet stays consistent but has no data; a caller can see this
// from GetDataLength.
void CTRMKPacket::Set(int32_t type, const char* nodeCode, const CDateTime& first, const CDateTime& second,
                      int32_t dataLength, const void* data)
{
    std::memcpy(m_header, kMagic, 4);
    SetField(8, type);
    // Clearing the field first and copying at most 19 bytes keeps a NUL at its end and leaves
    // nothing of a longer earlier code.
    std::memset(m_header + 12, 0, kNodeCodeBytes);
    if (nodeCode)
        std::memcpy(m_header + 12, nodeCode, strnlen(nodeCode, kNodeCodeBytes - 1));
    const CDateTime dates[2] = {ValidDate(first), ValidDate(second)};
    for (int i = 0; i < 2; ++i) {
        // Each date takes 8 bytes, day then time: the first at 32 and 36, the second at 40 and 44.
        SetField(32 + 8 * i, static_cast<int32_t>(dates[i].date));
        SetField(36 + 8 * i, dates[i].time);
    }
    m_data.reset();
    m_dataLength = 0;
    m_statedLength = -1;
    if (dataLength > 0 && data) {
        m_data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(dataLength)]);
        if (m_data) {
            std::memcpy(m_data.get(), data, static_cast<size_t>(dataLength));
            m_dataLength = dataLength;
        }
    }
    // Comes last because the total depends on the data length that was really stored.
    SetField(4, GetTotalLength());
}

void CTRMKPacket::Reset()
{
    std::memcpy(m_header, kMagic, 4);
    SetField(4, 0);
    SetField(8, 0);
    m_data.reset();
    m_dataLength = 0;
    m_statedLength = -1;
}

int32_t CTRMKPacket::GetField(int offset) const
{
    return ReadNodeInt(m_header + offset);
}

void CTRMKPacket::SetField(int offset, int32_t value)
{
    WriteNodeInt(m_header + offset, value);
}

int32_t CTRMKPacket::GetTotalField() const
{
    return GetField(4);
}

int32_t CTRMKPacket::GetType() const
{
    return GetField(8);
}

CString CTRMKPacket::GetNodeCode() const
{
    const auto* code = reinterpret_cast<const char*>(m_header + 12);
    // A received header may fill all 20 bytes without a NUL, so the search for the end is bounded.
    return CString(code, static_cast<int>(strnlen(code, kNodeCodeBytes)));
}

// Returns the two fields as they stand. Dates are validated in Set, not when a packet is parsed or
// loaded, so a received date may be one that does not exist.
CDateTime CTRMKPacket::GetDate(int offset) const
{
    CDateTime value;
    value.date = static_cast<uint32_t>(GetField(offset));
    value.time = GetField(offset + 4);
    return value;
}

bool CTRMKPacket::IsValid() const
{
    return std::memcmp(m_header, kMagic, 4) == 0;
}

// A result of 0 can mean an empty packet or too small a buffer; GetDataLength tells them apart.
int32_t CTRMKPacket::CopyData(void* buffer, int32_t size) const
{
    if (!buffer)
        return m_dataLength;
    if (size < m_dataLength)
        return 0;
    if (m_dataLength > 0)
        std::memcpy(buffer, m_data.get(), static_cast<size_t>(m_dataLength));
    return m_dataLength;
}

void CTRMKPacket::WriteLengthBlock(uint8_t* out) const
{
    // A stated length of 0 is a real value and is written as such; only a negative one falls back
    // to the data held.
    WriteNodeInt(out, m_statedLength >= 0 ? m_statedLength : m_dataLength);
    WriteNodeInt(out + 4, 0);
}

int32_t CTRMKPacket::Serialize(void* buffer, int32_t size) const
{
    const int32_t total = GetTotalLength();
    if (!buffer)
        return total;
    if (size < total)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, m_header, kNodeHeaderBytes);
    // The total is computed anew, since the stored field can differ, for instance after Reset or
    // after parsing a packet without data.
    WriteNodeInt(out + 4, total);
    WriteLengthBlock(out + kNodeHeaderBytes);
    if (m_dataLength > 0)
        std::memcpy(out + kNodePacketBytes, m_data.get(), static_cast<size_t>(m_dataLength));
    return total;
}

// Accepts a buffer longer than the packet and ignores the rest. A data length of zero or less
// gives a valid packet without data.
bool CTRMKPacket::Parse(const void* buffer, int32_t size)
{
    Reset();
    if (!buffer || size < kNodePacketBytes)
        return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    std::memcpy(m_header, in, kNodeHeaderBytes);
    if (!IsValid()) {
        // Reset keeps the code and the dates, so the foreign bytes just copied have to be wiped
        // first.
        std::memset(m_header, 0, sizeof m_header);
        Reset();
        return false;
    }
    const int32_t dataLength = ReadNodeInt(in + kNodeHeaderBytes);
    if (dataLength <= 0)
        return true;
    // Subtracting from size cannot overflow, as size is at least 56 here; adding 56 to a huge
    // received length could.
    if (dataLength > size - kNodePacketBytes) {
        Reset();
        return false;
    }
    m_data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(dataLength)]);
    if (!m_data) {
        Reset();
        return false;
    }
    std::memcpy(m_data.get(), in + kNodePacketBytes, static_cast<size_t>(dataLength));
    m_dataLength = dataLength;
    SetField(4, GetTotalLength());
    return true;
}

bool CTRMKPacket::WriteTo(CFile& file) const
{
    uint8_t head[kNodePacketBytes];
    std::memcpy(head, m_header, kNodeHeaderBytes);
    const int32_t stated = m_statedLength >= 0 ? m_statedLength : m_dataLength;
    // The total follows the stated length, not the data held: 10,000 stated bytes give 10,056,
    // though only 56 bytes are written here.
    WriteNodeInt(head + 4, kNodePacketBytes + stated);
    WriteLengthBlock(head + kNodeHeaderBytes);
    return file.Write(head, sizeof head) == sizeof head;
}

bool CTRMKPacket::SaveToFile(const char* path) const
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return false;
    bool ok = WriteTo(file);
    if (ok && m_dataLength > 0)
        ok = file.Write(m_data.get(), static_cast<uint32_t>(m_dataLength)) == static_cast<uint32_t>(m_dataLength);
    // Flush is called even after a failed write, and its own failure also makes the save fail.
    ok = file.Flush() && ok;
    file.Close();
    return ok;
}

bool CTRMKPacket::LoadHeader(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    // Reads into a local buffer, so a failed load leaves the packet as it was, unlike
    // LoadFromFile, which clears it first.
    uint8_t head[kNodeHeaderBytes];
    const bool ok = file.GetLength() >= kNodePacketBytes && file.Read(head, sizeof head) == sizeof head &&
                    std::memcmp(head, kMagic, 4) == 0;
    file.Close();
    if (ok) {
        std::memcpy(m_header, head, sizeof head);
        m_data.reset();
        m_dataLength = 0;
        m_statedLength = -1;
    }
    return ok;
}

bool CTRMKPacket::LoadFromFile(const char* path)
{
    Reset();
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    const int32_t length = file.GetLength();
    uint8_t head[kNodePacketBytes];
    bool ok =
        length >= kNodePacketBytes && file.Read(head, sizeof head) == sizeof head && std::memcmp(head, kMagic, 4) == 0;
    if (ok) {
        std::memcpy(m_header, head, kNodeHeaderBytes);
        const int32_t dataLength = ReadNodeInt(head + kNodeHeaderBytes);
        // The stated length must be in the file: a damaged header never
        // makes the reader allocate more than the file holds.
        if (dataLength > length - kNodePacketBytes) {
            ok = false;
        } else if (dataLength > 0) {
            m_data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(dataLength)]);
            ok = m_data &&
                 file.Read(m_data.get(), static_cast<uint32_t>(dataLength)) == static_cast<uint32_t>(dataLength);
            if (ok) {
                m_dataLength = dataLength;
                // The total field is set from the data taken, so extra bytes at the end of the
                // file are not counted.
                SetField(4, GetTotalLength());
            }
        }
    }
    file.Close();
    if (!ok)
        Reset();
    return ok;
}

// The sender in the name is the code stored in the header, so the packet must be set before it is
// saved.
bool CTRMKPacket::SaveAsNodeFile(const char* peerCode, const char* folder, CString* path) const
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    CString name(folder ? folder : "");
    name += GetNodeCode();
    name += "_";
    name += peerCode ? peerCode : "";
    name += "_";
    name += stamp;
    name += ".dex";
    // The name is handed back before saving, so the caller gets it even when the save fails.
    if (path)
        *path = name;
    return SaveToFile(name);
}
