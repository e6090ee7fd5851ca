// CTRMKPacket: the node packet. One packet is a message of the online
// exchange between nodes and, written to disk, one node file (".dex").
// Layout, little-endian: "TRMK", total length (56 + data length), type,
// 20-byte node code, two dates, then the length block (data length,
// reserved 0) and the data.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

class CFile;

// The packet types.
enum : int32_t {
    kNodeKeepAlive = 0,
    kNodeRequestNext = 1,
    kNodeData = 2,
    kNodeAnnounce = 3,
    kNodeRequestData = 4,
    kNodeChunk = 5,
    kNodeLastChunk = 6,
    kNodeConfirmed = 7,
    kNodeNothingMore = 8,
    kNodeEnd = 9,
    kNodeErrorText = 10,
    kNodeFileFailed = 11,
};

constexpr int32_t kNodeHeaderBytes = 48;  // magic to second date
constexpr int32_t kNodePacketBytes = 56;  // header and length block
constexpr int32_t kNodeChunkBytes = 100000;
constexpr int32_t kNodeMaxNameBytes = 255;
// The largest packet taken from a peer: a file record with the longest name
// and a full chunk; error texts may be longer.
constexpr int32_t kNodeMaxPacketBytes = kNodePacketBytes + 8 + kNodeMaxNameBytes + kNodeChunkBytes;
constexpr int32_t kNodeMaxErrorPacketBytes = kNodePacketBytes + (1 << 20);
constexpr int32_t kNodeCodeBytes = 20;  // at most 19 characters and a NUL

class CTRMKPacket {
public:
    CTRMKPacket();
    CTRMKPacket(int32_t type, const char* nodeCode, int32_t dataLength, const void* data);
    CTRMKPacket(int32_t type, const char* nodeCode, const CDateTime& first, const CDateTime& second, int32_t dataLength,
                const void* data);
    CTRMKPacket(const CTRMKPacket&) = delete;
    CTRMKPacket& operator=(const CTRMKPacket&) = delete;

    // Type, code (at most 19 characters kept), both dates validated (a date
    // that does not exist is stored empty) and a copy of the data.
    void Set(int32_t type, const char* nodeCode, const CDateTime& first, const CDateTime& second, int32_t dataLength,
             const void* data);
    // Magic set, total length and type 0, no data; code and dates kept.
    void Reset();

    int32_t GetTotalLength() const { return kNodePacketBytes + m_dataLength; }
    // The total length field as it stands (a parsed packet without data
    // keeps the received one).
    int32_t GetTotalField() const;
    int32_t GetType() const;
    int32_t GetDataLength() const { return m_dataLength; }
    const uint8_t* GetData() const { return m_data.get(); }
    CString GetNodeCode() const;
    CDateTime GetFirstDate() const { return GetDate(32); }
    CDateTime GetSecondDate() const { return GetDate(40); }
    bool IsValid() const;

    // Without a buffer: the data length. A buffer smaller than the data: 0.
    int32_t CopyData(void* buffer, int32_t size) const;
    // Without a buffer: the total length. A buffer smaller than it: 0.
    int32_t Serialize(void* buffer, int32_t size) const;
    // A received packet; the buffer is never read past size.
    bool Parse(const void* buffer, int32_t size);

    // The header and the length block at the file's position (no data).
    bool WriteTo(CFile& file) const;
    // The data length the length block states without holding the data: the
    // header of a ".data" file written before its data.
    void SetStatedDataLength(int32_t n) { m_statedLength = n; }
    bool SaveToFile(const char* path) const;
    // The header of a file of at least 56 bytes with the right magic.
    bool LoadHeader(const char* path);
    // The whole packet; the stated data length must fit in the file.
    bool LoadFromFile(const char* path);
    // {folder}{code}_{peer}_{YYYYMMDDHHMMSS}.dex; the folder ends with a
    // separator. The full name goes to *path when given.
    bool SaveAsNodeFile(const char* peerCode, const char* folder, CString* path = nullptr) const;

    // Validates a date as the packet stores it.
    static CDateTime ValidDate(const CDateTime& value);

private:
    CDateTime GetDate(int offset) const;
    void SetField(int offset, int32_t value);
    int32_t GetField(int offset) const;
    void WriteLengthBlock(uint8_t* out) const;

    uint8_t m_header[kNodeHeaderBytes];
    int32_t m_dataLength = 0;
    int32_t m_statedLength = -1;  // -1: the data length
    std::unique_ptr<uint8_t[]> m_data;
};

// Little-endian 32-bit fields of packets and file records.
int32_t ReadNodeInt(const uint8_t* p);
void WriteNodeInt(uint8_t* p, int32_t value);
