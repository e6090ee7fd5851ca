/*
 * Builds, copies, writes and reads packets in their wire form. For sending, a setter replaces the
 * data block and Serialize lays the header, strings and data into a caller's buffer. For
 * receiving, SetHeader must run before Parse, because Parse takes the declared total from the
 * stored header; Unpack, LoadTable, GetDataText or GetDataInt then interpret the data. The
 * unpacked length links both directions: above 0 it marks the data as packed, otherwise the data
 * is the image itself. The size cap is the only state shared between packets.
 */
#include "net/tdmpacket.h"

#include <atomic>
#include <cstring>

#include "core/tables/table.h"
#include "core/text/alloc.h"
#include "net/imagepack.h"

namespace {

// Atomic because sessions parse and unpack on their own threads while the limit may be set from
// another.
std::atomic<int32_t> g_maxPacket{kTdmDefaultMaxPacket};

void PutInt(uint8_t*& p, int32_t value)
{
    std::memcpy(p, &value, 4);
    p += 4;
}

// Neither this nor PutInt checks for room: Serialize has already compared the buffer with the
// total from BodyLength, which counts the same parts.
void PutString(uint8_t*& p, const CString& s)
{
    const int32_t n = s.GetLength();
    PutInt(p, n);
    if (n > 0) {
        std::memcpy(p, s.GetText(), static_cast<size_t>(n));
        p += n;
    }
}

// Moves the cursor only on success. The bytes are copied rather than read through a cast pointer
// because an integer that follows a string may lie at any alignment.
bool GetInt(const uint8_t*& p, const uint8_t* end, int32_t& value)
{
    if (end - p < 4)
        return false;
    std::memcpy(&value, p, 4);
    p += 4;
    return true;
}

}  // namespace

void SetTdmMaxPacketLength(int32_t bytes)
{
    g_maxPacket = bytes < kTdmMinPacketSize ? kTdmMinPacketSize : bytes;
}

int32_t GetTdmMaxPacketLength()
{
    return g_maxPacket.load();
}

CTDMPacket::CTDMPacket() : m_header{kTdmMagic, 0, 0, 0, kTdmMinPacketSize} {}

CTDMPacket::CTDMPacket(int32_t sequence, int32_t sessionId, int8_t kind, int32_t n, const void* data) : CTDMPacket()
{
    m_header.sequence = sequence;
    m_header.sessionId = sessionId;
    m_kind = kind;
    if (n > 0 && data) {
        m_data = static_cast<uint8_t*>(MemRealloc(nullptr, static_cast<size_t>(n), false));
        if (m_data) {
            std::memcpy(m_data, data, static_cast<size_t>(n));
            m_dataLength = n;
        }
    }
    // Computed from what was really stored, so a failed allocation gives 45 rather than 45 + n.
    // The setters below don't refresh this field; whoever sends the packet must do so after
    // changing the body.
    m_header.totalLength = BodyLength() + kTdmHeaderSize;
}

CTDMPacket::CTDMPacket(const CTDMPacket& other) : CTDMPacket()
{
    CopyFrom(other);
}

CTDMPacket& CTDMPacket::operator=(const CTDMPacket& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CTDMPacket::~CTDMPacket()
{
    FreeData();
}

void CTDMPacket::CopyFrom(const CTDMPacket& other)
{
    if (this == &other)
        return;
    m_header = other.m_header;
    m_tag = other.m_tag;
    m_sender = other.m_sender;
    m_answeredTag = other.m_answeredTag;
    m_recipient = other.m_recipient;
    m_kind = other.m_kind;
    FreeData();
    if (other.m_data && other.m_dataLength > 0) {
        m_data = static_cast<uint8_t*>(MemRealloc(nullptr, static_cast<size_t>(other.m_dataLength), false));
        if (m_data) {
            std::memcpy(m_data, other.m_data, static_cast<size_t>(other.m_dataLength));
            m_dataLength = other.m_dataLength;
        }
    }
    // Without data the length must be 0, or Unpack would take the empty block for a packed stream.
    m_unpackedLength = m_data ? other.m_unpackedLength : 0;
}

// Drops the data pointer without freeing it, so a packet that owns data has to go through
// DestroyBody, which frees first.
void CTDMPacket::InitBody()
{
    m_tag.Empty();
    m_sender.Empty();
    m_answeredTag.Empty();
    m_recipient.Empty();
    m_kind = 0;
    m_data = nullptr;
    m_dataLength = 0;
    m_unpackedLength = 0;
}

void CTDMPacket::DestroyBody()
{
    FreeData();
    InitBody();
}

void CTDMPacket::FreeData()
{
    if (m_data)
        MemRealloc(m_data, 0, false);
    m_data = nullptr;
    m_dataLength = 0;
    m_unpackedLength = 0;
}

int32_t CTDMPacket::BodyLength() const
{
    return kTdmBodyFixedSize + m_tag.GetLength() + m_sender.GetLength() + m_answeredTag.GetLength() +
           m_recipient.GetLength() + m_dataLength;
}

bool CTDMPacket::SetHeader(const void* bytes)
{
    if (!bytes)
        return false;
    std::memcpy(&m_header, bytes, sizeof m_header);
    return true;
}

int32_t CTDMPacket::SetTableData(CTable* table, int8_t kind)
{
    if (!table)
        return 0;
    FreeData();
    m_kind = 0;
    // First pass with no destination yields the size; the second writes the image and must report
    // the same size, or the packet is left without data.
    const int n = table->SaveImage(nullptr);
    if (n <= 0)
        return 0;
    CBinary image;
    uint8_t* buffer = image.GetBufferSetLength(n);
    if (!buffer || table->SaveImage(&buffer) != n)
        return 0;
    return SetImageData(buffer, n, kind);
}

int32_t CTDMPacket::SetImageData(const void* image, int32_t n, int8_t kind)
{
    if (image && static_cast<const uint8_t*>(image) >= m_data &&
        static_cast<const uint8_t*>(image) < m_data + m_dataLength)
        return 0;  // an image inside our own data would be freed under us
    FreeData();
    m_kind = 0;
    if (!image || n <= 0)
        return 0;
    // An image of 1000 bytes goes raw, one of 1001 is tried packed. When packing yields nothing or
    // memory for the result runs out, control falls through to the raw copy, whose unpacked length
    // stays 0.
    if (n > kTdmPackThreshold) {
        CBinary packed;
        if (PackImage(image, n, packed) > 0) {
            auto* out = static_cast<uint8_t*>(MemRealloc(nullptr, static_cast<size_t>(packed.GetLength()), false));
            if (out) {
                std::memcpy(out, packed.GetData(), static_cast<size_t>(packed.GetLength()));
                m_data = out;
                m_dataLength = packed.GetLength();
                m_unpackedLength = n;
                m_kind = kind;
                return m_dataLength;
            }
        }
    }
    return SetRawData(image, n, kind);
}

// Frees the old data before copying, so the source must not point into this packet's own block;
// SetTextData makes a copy first for that reason.
int32_t CTDMPacket::SetRawData(const void* data, int32_t n, int8_t kind)
{
    FreeData();
    m_kind = 0;
    if (!data || n <= 0)
        return 0;
    m_data = static_cast<uint8_t*>(MemRealloc(nullptr, static_cast<size_t>(n), false));
    if (!m_data)
        return 0;
    std::memcpy(m_data, data, static_cast<size_t>(n));
    m_dataLength = n;
    m_kind = kind;
    return n;
}

int32_t CTDMPacket::SetTextData(const char* text, int8_t kind)
{
    if (!text)
        return 0;
    const size_t n = std::strlen(text) + 1;
    // Keeps the length with its NUL, plus the 45 fixed bytes, within a 32-bit total.
    if (n > static_cast<size_t>(INT32_MAX - kTdmMinPacketSize))
        return 0;
    CBinary copy(text, static_cast<int>(n));  // the text may live in our own data
    return SetRawData(copy.GetData(), copy.GetLength(), kind);
}

// The header goes out exactly as stored, including its total length. For example, a 2-character
// tag and 10 data bytes with the other strings empty need 45 + 2 + 10 = 57 bytes.
int32_t CTDMPacket::Serialize(void* buffer, int32_t size) const
{
    const int32_t total = BodyLength() + kTdmHeaderSize;
    if (!buffer)
        return total;
    if (size < total)
        return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    std::memset(p, 0, static_cast<size_t>(total));
    std::memcpy(p, &m_header, sizeof m_header);
    p += sizeof m_header;
    PutString(p, m_tag);
    PutString(p, m_sender);
    PutString(p, m_answeredTag);
    PutString(p, m_recipient);
    *p++ = static_cast<uint8_t>(m_kind);
    PutInt(p, m_dataLength);
    PutInt(p, m_unpackedLength);
    if (m_dataLength > 0 && m_data)
        std::memcpy(p, m_data, static_cast<size_t>(m_dataLength));
    return 1;
}

bool CTDMPacket::ReadCountedString(const uint8_t*& pos, const uint8_t* end, CString& out)
{
    int32_t n = 0;
    if (!GetInt(pos, end, n))
        return false;
    if (n <= 0) {
        out.Empty();
        return true;
    }
    // Compares with the bytes left instead of forming pos + n, which a huge declared length could
    // push far outside the buffer.
    if (end - pos < n)
        return false;
    out.SetString(reinterpret_cast<const char*>(pos), n);
    pos += n;
    return true;
}

// Reads everything into locals and changes the packet only once all checks and the allocation have
// succeeded, so a rejected packet keeps its previous body. A declared total from 25 to 44 passes
// the first test but fails in the reads: 30 leaves 10 body bytes, enough for two empty strings but
// not for the third length.
int32_t CTDMPacket::Parse(const void* buffer, int32_t size)
{
    const int32_t total = m_header.totalLength;
    if (!buffer || total < kTdmBodyFixedSize || total > size || total > GetTdmMaxPacketLength() ||
        total < kTdmHeaderSize)
        return 0;
    const auto* p = static_cast<const uint8_t*>(buffer) + kTdmHeaderSize;
    const uint8_t* end = static_cast<const uint8_t*>(buffer) + total;
    CString tag, sender, answered, recipient;
    if (!ReadCountedString(p, end, tag) || !ReadCountedString(p, end, sender) || !ReadCountedString(p, end, answered) ||
        !ReadCountedString(p, end, recipient) || end - p < 1)
        return 0;
    const int8_t kind = static_cast<int8_t>(*p++);
    int32_t dataLength = 0, unpacked = 0;
    if (!GetInt(p, end, dataLength) || !GetInt(p, end, unpacked))
        return 0;
    // Rejecting negative lengths here keeps the later conversion to size_t from turning them into
    // enormous sizes.
    if (dataLength < 0 || end - p < dataLength)
        return 0;
    uint8_t* data = nullptr;
    if (dataLength > 0) {
        data = static_cast<uint8_t*>(MemRealloc(nullptr, static_cast<size_t>(dataLength), false));
        if (!data)
            return 0;
        std::memcpy(data, p, static_cast<size_t>(dataLength));
    }
    FreeData();
    m_tag = tag;
    m_sender = sender;
    m_answeredTag = answered;
    m_recipient = recipient;
    m_kind = kind;
    m_data = data;
    m_dataLength = dataLength;
    m_unpackedLength = unpacked;
    return 1;
}

CTDMPacket::UnpackResult CTDMPacket::Unpack(CBinary& image) const
{
    image.Clear();
    if (m_unpackedLength <= 0) {
        if (m_dataLength > 0 && m_data && !image.Assign(m_data, m_dataLength))
            return kUnpackNoMemory;
        return kUnpackOk;
    }
    const ImageUnpackResult rc = UnpackImage(m_data, m_dataLength, m_unpackedLength, GetTdmMaxPacketLength(), image);
    return rc == kImageUnpackOk ? kUnpackOk : rc == kImageUnpackNoMemory ? kUnpackNoMemory : kUnpackFailed;
}

// A false return with kUnpackOk in the result means that the table was null or refused the image,
// not that unpacking failed.
bool CTDMPacket::LoadTable(CTable* table, UnpackResult* result) const
{
    CBinary image;
    const UnpackResult rc = Unpack(image);
    if (result)
        *result = rc;
    if (rc != kUnpackOk || !table)
        return false;
    return table->LoadImage(image.GetData(), image.GetLength());
}

CString CTDMPacket::GetDataText() const
{
    if (!m_data || m_dataLength <= 0)
        return CString();
    // The search is bounded by the data length because a received text need not contain a NUL;
    // without one, the whole block is the text.
    const void* nul = std::memchr(m_data, 0, static_cast<size_t>(m_dataLength));
    const int32_t n = nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - m_data) : m_dataLength;
    return CString(reinterpret_cast<const char*>(m_data), n);
}

int32_t CTDMPacket::GetDataInt() const
{
    int32_t value = 0;
    if (m_data && m_dataLength >= 4)
        std::memcpy(&value, m_data, 4);
    return value;
}
