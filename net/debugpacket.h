// CDebugPacket: the unit of the debugger protocol. A 24-byte header (magic
// "DBGQ", 4096, sequence, kind, session, total length), the kind byte, the
// data length, the unpacked length, the data and 16 zero bytes; the total
// length is the data length + 49. Table and value data above 1000 bytes
// travel packed with bzip2 (net/imagepack.h).
#pragma once

#include <cstdint>

#include "core/base/binary.h"
#include "core/text/cstring.h"

class CEvalValue;
class CTable;
class CDebugState;
class CDebugBreakpoint;
class CDebugFrame;

enum DebugPacketKind : int8_t {
    kDebugAck = 0,
    kDebugMessage = 1,
    kDebugDataQuery = 2,
    kDebugTable = 3,
    kDebugErrorText = 4,
    kDebugHello = 5,
    kDebugSignal = 6,
    kDebugBye = 7,
    kDebugKeepAlive = 8,
    kDebugValue = 9,
    kDebugValueQuery = 10,
    kDebugBreakpoints = 11,
    kDebugModuleRequest = 12,
    kDebugModule = 13,
    kDebugPosition = 14,
    kDebugWatch = 15,
    kDebugWatchValue = 16,
    kDebugVariablesQuery = 17,
    kDebugVariables = 18,
    kDebugRunState = 19,
    kDebugRunTo = 20,
    kDebugNewText = 21,
    kDebugBreakReport = 22,
    kDebugFrameKind = 23,
    kDebugCommand = 24,
};

inline constexpr uint32_t kDebugMagic = 0x44424751u;     // bytes Q, G, B, D
inline constexpr uint32_t kDebugMagicAlt = 0x44424750u;  // bytes P, G, B, D (accepted)
inline constexpr int32_t kDebugVersion = 4096;
inline constexpr int32_t kDebugHeaderSize = 24;
inline constexpr int32_t kDebugEmptySize = 49;
// The largest packet a receiver takes (and the largest image it unpacks).
inline constexpr int32_t kDebugMaxPacket = 256 * 1024 * 1024;

struct DebugPacketHeader {
    uint32_t magic = kDebugMagic;
    int32_t version = kDebugVersion;
    int32_t sequence = 0;
    int32_t headerKind = 0;
    int32_t sessionId = 0;
    int32_t totalLength = kDebugEmptySize;
};

class CDebugPacket {
public:
    CDebugPacket() = default;
    CDebugPacket(int32_t sequence, int32_t sessionId, int8_t kind, int32_t n, const void* data);

    // Data length + 25 (the total is that + 24).
    int32_t BodyLength() const { return m_data.GetLength() + 25; }
    int32_t TotalLength() const { return m_data.GetLength() + kDebugEmptySize; }
    // Takes the six header integers of 24 received bytes; false for null.
    bool SetHeader(const void* bytes);
    bool HasKnownMagic() const { return m_header.magic == kDebugMagic || m_header.magic == kDebugMagicAlt; }

    // Null buffer: the total length. Else 0 when size is too small, 1 after
    // writing the packet (zero-filled, so it ends with 16 zero bytes).
    int32_t Serialize(void* buffer, int32_t size) const;
    // A whole received packet of size bytes: false when the declared total
    // is under 49, differs from size, or the data length or its end run
    // past the total.
    bool Parse(const void* buffer, int32_t size);

    // Data setters: each replaces the data, sets the kind and returns the
    // data length (0 and no data for a null object).
    int32_t SetTextData(const char* text, int8_t kind);  // null: an empty text
    int32_t SetIntData(int32_t n, int8_t kind);
    int32_t SetValueData(const CEvalValue* value, int8_t kind);
    int32_t SetTableData(CTable* table, int8_t kind);
    int32_t SetImageData(const void* image, int32_t n, int8_t kind);
    int32_t SetStateData(const CDebugState* state, int8_t kind);
    int32_t SetBreakpointData(const CDebugBreakpoint* breakpoint, int8_t kind);
    int32_t SetFrameData(const CDebugFrame* frame, int8_t kind);
    int32_t SetRawData(const void* data, int32_t n, int8_t kind);

    // The image the data carries (unpacked when packed); false for a bad
    // or oversized stream.
    bool GetImage(CBinary& image) const;
    // Text data up to its first NUL, never past the data.
    CString GetDataText() const;
    // The first 4 data bytes (0 when shorter).
    int32_t GetDataInt() const;

    DebugPacketHeader m_header;
    int8_t m_kind = 0;
    int32_t m_unpackedLength = 0;
    CBinary m_data;
};
