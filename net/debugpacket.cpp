/*
 * Builds, serialises and parses the debugger packets: a fixed header and prefix, then a body of
 * variable length. The typed setters turn their value into bytes and end in SetRawData, which sets
 * body, kind and lengths together; large images go through SetImageData, which may pack them.
 * Serialize writes the result out, and on the other end Parse checks the lengths before the
 * getters read the body. A positive unpacked length is the only mark that a body is packed.
 */
#include "net/debugpacket.h"

#include <cstring>

#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "net/debugrecords.h"
#include "net/imagepack.h"

namespace {

// Copies bytes in the machine's own order, so both ends must agree on it. memcpy is needed because
// fields such as those at offsets 25 and 29 are not aligned.
void Put(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

int32_t Get(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

CDebugPacket::CDebugPacket(int32_t sequence, int32_t sessionId, int8_t kind, int32_t n, const void* data)
{
    m_header.sequence = sequence;
    m_header.sessionId = sessionId;
    m_header.headerKind = kind;
    m_kind = kind;
    if (data && n > 0)
        m_data.Assign(data, n);
    // Comes last because the total depends on the body just assigned.
    m_header.totalLength = TotalLength();
}

// Reads 24 bytes, which the caller must provide. Only null is refused here; Parse judges the
// length.
bool CDebugPacket::SetHeader(const void* bytes)
{
    if (!bytes)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    std::memcpy(&m_header.magic, p, 4);
    m_header.version = Get(p + 4);
    m_header.sequence = Get(p + 8);
    m_header.headerKind = Get(p + 12);
    m_header.sessionId = Get(p + 16);
    m_header.totalLength = Get(p + 20);
    return true;
}

// Returns the size needed when the buffer is null, 0 when it is too small and 1 on success, so the
// result is not a byte count after writing.
int32_t CDebugPacket::Serialize(void* buffer, int32_t size) const
{
    const int32_t total = TotalLength();
    if (!buffer)
        return total;
    if (size < total)
        return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    std::memset(p, 0, static_cast<size_t>(total));
    std::memcpy(p, &m_header.magic, 4);
    Put(p + 4, m_header.version);
    Put(p + 8, m_header.sequence);
    // The kind travels twice, as an integer here and as a byte at 24; Parse takes the packet's
    // kind from the byte.
    Put(p + 12, m_kind);
    Put(p + 16, m_header.sessionId);
    Put(p + 20, total);
    p[24] = static_cast<uint8_t>(m_kind);
    Put(p + 25, m_data.GetLength());
    Put(p + 29, m_unpackedLength);
    if (m_data.GetLength())
        std::memcpy(p + 33, m_data.GetData(), static_cast<size_t>(m_data.GetLength()));
    return 1;
}

bool CDebugPacket::Parse(const void* buffer, int32_t size)
{
    if (!buffer || size < kDebugEmptySize)
        return false;
    const auto* p = static_cast<const uint8_t*>(buffer);
    // The header is overwritten before these checks, so a packet that failed to parse must not be
    // used.
    if (!SetHeader(p) || m_header.totalLength != size || m_header.totalLength < kDebugEmptySize)
        return false;
    const int32_t n = Get(p + 25);
    // Subtracting from size avoids an overflow that adding to n could cause. With size 5 above
    // kDebugEmptySize, n may be 0 to 5.
    if (n < 0 || n > size - kDebugEmptySize)
        return false;
    m_kind = static_cast<int8_t>(p[24]);
    m_unpackedLength = Get(p + 29);
    m_data.Clear();
    if (n && !m_data.Assign(p + 33, n))
        return false;
    return true;
}

// Null or empty data clears the body but still sets the kind, and returns 0 just as a failed copy
// does; the failed copy leaves the packet unchanged.
int32_t CDebugPacket::SetRawData(const void* data, int32_t n, int8_t kind)
{
    CBinary copy;  // the data may lie in our own block
    if (data && n > 0 && !copy.Assign(data, n))
        return 0;
    m_data = copy;
    m_unpackedLength = 0;
    m_kind = kind;
    m_header.headerKind = kind;
    m_header.totalLength = TotalLength();
    return m_data.GetLength();
}

int32_t CDebugPacket::SetTextData(const char* text, int8_t kind)
{
    const char* t = text ? text : "";
    // The terminator is sent too: "abc" makes 4 bytes, and null makes 1.
    return SetRawData(t, static_cast<int32_t>(std::strlen(t)) + 1, kind);
}

int32_t CDebugPacket::SetIntData(int32_t n, int8_t kind)
{
    uint8_t b[4];
    Put(b, n);
    return SetRawData(b, 4, kind);
}

int32_t CDebugPacket::SetImageData(const void* image, int32_t n, int8_t kind)
{
    if (!image || n <= 0)
        return 0;
    if (n > kImagePackThreshold) {
        CBinary packed;
        if (PackImage(image, n, packed) > 0) {
            SetRawData(packed.GetData(), packed.GetLength(), kind);
            // Must follow SetRawData, which resets this to 0; otherwise the receiver would take
            // the packed bytes for the plain image.
            m_unpackedLength = n;
            return m_data.GetLength();
        }
    }
    return SetRawData(image, n, kind);
}

int32_t CDebugPacket::SetValueData(const CEvalValue* value, int8_t kind)
{
    if (!value)
        return 0;
    CBinary image;
    uint8_t* p = image.GetBufferSetLength(CEvalValue::Serialize(value));
    // The first pass measures, the second writes through p. The image is then read from its own
    // start, as p is handed over by address.
    if (!p || CEvalValue::Serialize(value, &p) <= 0)
        return 0;
    return SetImageData(image.GetData(), image.GetLength(), kind);
}

int32_t CDebugPacket::SetTableData(CTable* table, int8_t kind)
{
    if (!table)
        return 0;
    const int n = table->SaveImage(nullptr);
    if (n <= 0)
        return 0;
    CBinary image;
    // The record number takes the first 4 bytes, so a table image of 100 bytes gives a body image
    // of 104.
    uint8_t* buffer = image.GetBufferSetLength(n + 4);
    if (!buffer)
        return 0;
    Put(buffer, table->GetRecNo());
    uint8_t* tail = buffer + 4;
    // A second pass of another size than the first is refused, since the buffer was sized by the
    // first.
    if (table->SaveImage(&tail) != n)
        return 0;
    return SetImageData(buffer, n + 4, kind);
}

int32_t CDebugPacket::SetStateData(const CDebugState* state, int8_t kind)
{
    if (!state)
        return 0;
    CBinary out;
    state->Write(out);
    return SetRawData(out.GetData(), out.GetLength(), kind);
}

int32_t CDebugPacket::SetBreakpointData(const CDebugBreakpoint* breakpoint, int8_t kind)
{
    if (!breakpoint)
        return 0;
    CBinary out;
    breakpoint->Write(out);
    return SetRawData(out.GetData(), out.GetLength(), kind);
}

int32_t CDebugPacket::SetFrameData(const CDebugFrame* frame, int8_t kind)
{
    if (!frame)
        return 0;
    CBinary out;
    frame->Write(out);
    return SetRawData(out.GetData(), out.GetLength(), kind);
}

bool CDebugPacket::GetImage(CBinary& image) const
{
    if (m_unpackedLength <= 0) {
        image = m_data;
        return true;
    }
    return UnpackImage(m_data.GetData(), m_data.GetLength(), m_unpackedLength, kDebugMaxPacket, image) ==
           kImageUnpackOk;
}

CString CDebugPacket::GetDataText() const
{
    const int32_t n = m_data.GetLength();
    if (!n)
        return CString();
    const void* nul = std::memchr(m_data.GetData(), 0, static_cast<size_t>(n));
    // Without a terminator the whole body is the text, so reading stays inside it; the bytes "ab",
    // 0, "c" give length 2.
    const int32_t length = nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - m_data.GetData()) : n;
    return CString(reinterpret_cast<const char*>(m_data.GetData()), length);
}

int32_t CDebugPacket::GetDataInt() const
{
    // A body under 4 bytes gives 0, which the caller cannot tell from a 0 that was sent.
    return m_data.GetLength() >= 4 ? Get(m_data.GetData()) : 0;
}
