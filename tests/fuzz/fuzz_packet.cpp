// The data-management stream as a session reads it: headers, bodies,
// packed images, and the dispatch of every packet a client end handles
// (requests, which start database work, are only parsed).
#include <cstdint>
#include <cstring>

#include "core/base/binary.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "net/tdmclient.h"
#include "net/tdmpacket.h"

namespace {

CTDMClient* g_session = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Packets and images up to 16 MB: the sizes the readers check stay
    // within reach of the inputs.
    SetTdmMaxPacketLength(16 << 20);
    g_session = new CTDMClient("/dev/null", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* p = data;
    size_t left = size;
    while (left >= static_cast<size_t>(kTdmHeaderSize)) {
        TDMPacketHeader header;
        std::memcpy(&header, p, sizeof header);
        if (!CTDMPacket::IsKnownMagic(header.magic) || header.totalLength < kTdmMinPacketSize) {
            p += kTdmHeaderSize;
            left -= kTdmHeaderSize;
            continue;
        }
        if (header.totalLength > GetTdmMaxPacketLength() || static_cast<size_t>(header.totalLength) > left)
            break;  // a session waits for the rest, or ends
        CTDMPacket packet;
        packet.SetHeader(&header);
        if (packet.Parse(p, header.totalLength) == 1) {
            CTDMPacket copy(packet);
            CBinary image;
            if (copy.Unpack(image) == CTDMPacket::kUnpackOk && image.GetLength() > 0) {
                CEvalValue value;
                CEvalValue::Deserialize(&value, image.GetData(), image.GetLength());
            }
            (void)packet.GetDataText();
            (void)packet.GetDataInt();
            // Routing needs a database: every packet is taken as ours.
            packet.m_recipient.Empty();
            if (packet.m_kind != kTdmSqlRequest && packet.m_kind != kTdmValueRequest) {
                g_session->ResetEvents();
                g_session->DispatchPacket(packet);
            }
        }
        p += header.totalLength;
        left -= static_cast<size_t>(header.totalLength);
    }
    return 0;
}
