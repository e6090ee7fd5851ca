// CTDMPacket: the unit of the data-management protocol. A fixed 20-byte
// header, four counted strings that address the packet, a kind byte and an
// optional data block; table and value images above 1000 bytes travel packed
// with bzip2.
//
// Wire layout (32-bit little-endian integers, strings without terminator):
//   0 magic, 4 sequence, 8 header kind, 12 session id, 16 total length L,
//   then s1 tag, s2 sender, s3 answered tag, s4 recipient (each a 32-bit
//   length and its characters), the kind byte, the data length d, the
//   unpacked length o and the d data bytes. L = 45 + s1 + s2 + s3 + s4 + d.
//
// Everything read from the network is bounded by the bytes received: Parse
// and Unpack never read past them and reject a packet whose parts run past
// its declared total, whose lengths exceed the configured cap, or whose bzip2
// stream does not unpack to exactly the declared length.
#pragma once

#include <cstdint>

#include "core/base/binary.h"
#include "core/text/cstring.h"

class CTable;

// Packet kinds.
enum TDMPacketKind : int8_t {
    kTdmAcknowledgement = 0,
    kTdmNotice = 1,
    kTdmSqlRequest = 2,
    kTdmTableImage = 3,
    kTdmErrorText = 4,
    kTdmUnused5 = 5,
    kTdmGreeting = 6,
    kTdmBye = 7,
    kTdmKeepAlive = 8,
    kTdmValueImage = 9,
    kTdmValueRequest = 10,
};

// "TDMQ" and "TDMP" as little-endian integers whose top byte is 'T': the
// bytes on the wire run Q, M, D, T (P, M, D, T).
constexpr uint32_t kTdmMagic = 0x54444D51u;
constexpr uint32_t kTdmMagicAlt = 0x54444D50u;
constexpr int32_t kTdmHeaderSize = 20;
// The fixed part of the body: four string lengths, kind, data and unpacked length.
constexpr int32_t kTdmBodyFixedSize = 25;
// The smallest packet on the wire.
constexpr int32_t kTdmMinPacketSize = kTdmHeaderSize + kTdmBodyFixedSize;
// Images up to this size travel unpacked.
constexpr int32_t kTdmPackThreshold = 1000;
// Default limit of a packet's total length and of an unpacked image (bytes).
constexpr int32_t kTdmDefaultMaxPacket = 512 * 1024 * 1024;

// The process-wide limit applied to received packets: a header declaring a
// larger total length, or a packed image declaring a larger unpacked length,
// is rejected. Values below kTdmMinPacketSize are raised to it.
void SetTdmMaxPacketLength(int32_t bytes);
int32_t GetTdmMaxPacketLength();

#pragma pack(push, 1)
struct TDMPacketHeader {
    uint32_t magic;
    int32_t sequence;
    int32_t headerKind;
    int32_t sessionId;
    int32_t totalLength;
};
#pragma pack(pop)
static_assert(sizeof(TDMPacketHeader) == kTdmHeaderSize);

class CTDMPacket {
public:
    // Outcome of Unpack.
    enum UnpackResult { kUnpackOk = 0, kUnpackNoMemory = 1, kUnpackFailed = 2 };

    // Magic "TDMQ", all numbers 0, total length 45, empty strings, no data.
    CTDMPacket();
    // As the default, then the sequence number, session id and kind; copies
    // n bytes of data when n > 0 and data is not null; total length from
    // the body length.
    CTDMPacket(int32_t sequence, int32_t sessionId, int8_t kind, int32_t n, const void* data);
    CTDMPacket(const CTDMPacket& other);
    CTDMPacket& operator=(const CTDMPacket& other);
    ~CTDMPacket();

    void CopyFrom(const CTDMPacket& other);
    // Four empty strings, kind 0, no data, lengths 0.
    void InitBody();
    // Frees the data and empties the strings.
    void DestroyBody();

    // 25 + the four string lengths + the data length.
    int32_t BodyLength() const;
    // Copies 20 bytes into the header; false for a null pointer.
    bool SetHeader(const void* bytes);
    bool HasKnownMagic() const { return IsKnownMagic(m_header.magic); }
    static bool IsKnownMagic(uint32_t magic) { return magic == kTdmMagic || magic == kTdmMagicAlt; }

    // Replaces the data with the table's image (packed above 1000 bytes when
    // bzip2 shrinks it) and sets the kind. Returns the data length; a null
    // table returns 0 and changes nothing; an empty image leaves no data and
    // kind 0.
    int32_t SetTableData(CTable* table, int8_t kind);
    // The same packing rule for an image already in memory (the value image
    // of the expression language, or any other image of n bytes).
    int32_t SetImageData(const void* image, int32_t n, int8_t kind);
    // Replaces the data with the text and its NUL and sets the kind. A null
    // text returns 0 and changes nothing.
    int32_t SetTextData(const char* text, int8_t kind);
    // Replaces the data with n raw bytes (unpacked) and sets the kind.
    int32_t SetRawData(const void* data, int32_t n, int8_t kind);

    // Null buffer: the total length needed (body + 20). Otherwise 1 after
    // writing the wire form into a buffer of at least that size, 0 when it is
    // too small.
    int32_t Serialize(void* buffer, int32_t size) const;
    // Reads the body from offset 20 of a whole received packet of `size`
    // bytes; the header taken by SetHeader is not read again. 0 when the
    // declared total is under 25, above `size` or above the cap, when a
    // string or the data runs past the declared total, or when memory runs
    // out; 1 otherwise.
    int32_t Parse(const void* buffer, int32_t size);
    // Reads a 32-bit length and that many characters at *pos, never beyond
    // end; a length of 0 or below gives an empty string. False when the
    // length or the characters run past end.
    static bool ReadCountedString(const uint8_t*& pos, const uint8_t* end, CString& out);

    // The image the data carries: the data itself when the unpacked length
    // is 0 or below, otherwise the bzip2 stream unpacked, which must end
    // with exactly the unpacked length (capped) of bytes.
    UnpackResult Unpack(CBinary& image) const;
    // Unpack, then CTable::LoadImage into the table.
    bool LoadTable(CTable* table, UnpackResult* result = nullptr) const;
    // The data as text: up to its first NUL, never past the data length.
    CString GetDataText() const;
    // The 4-byte session id carried by greetings, byes and keep-alives
    // (0 when the data is shorter).
    int32_t GetDataInt() const;

    TDMPacketHeader m_header;
    CString m_tag;          // string 1
    CString m_sender;       // string 2
    CString m_answeredTag;  // string 3
    CString m_recipient;    // string 4
    int8_t m_kind = 0;
    int32_t m_dataLength = 0;
    uint8_t* m_data = nullptr;  // owned, MemRealloc
    int32_t m_unpackedLength = 0;

private:
    void FreeData();
};
