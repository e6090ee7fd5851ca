// Packets over a raw loopback client: requests built and answers read with
// the packet class, so that the tests see exactly what travels.
#pragma once

#include <string>

#include "net/tdmpacket.h"
#include "service_process.h"

namespace servicetest {

inline std::string Wire(const CTDMPacket& packet)
{
    std::string bytes(static_cast<size_t>(packet.Serialize(nullptr, 0)), '\0');
    packet.Serialize(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

inline std::string SqlRequest(const char* sql)
{
    CTDMPacket p(0, 0, kTdmSqlRequest, 0, nullptr);
    p.SetTextData(sql, kTdmSqlRequest);
    p.m_header.headerKind = kTdmSqlRequest;
    p.m_header.totalLength = p.BodyLength() + kTdmHeaderSize;
    return Wire(p);
}

inline std::string KeepAlive()
{
    const int32_t id = 0;
    CTDMPacket p(0, 0, kTdmKeepAlive, 4, &id);
    p.m_header.headerKind = kTdmKeepAlive;
    return Wire(p);
}

// Reads one packet; false when the connection ends first. With
// skipKeepAlives, keep-alives (kind 8) are read past.
inline bool ReadPacket(Client& client, CTDMPacket& packet, bool skipKeepAlives = true)
{
    for (;;) {
        const std::string header = client.Receive(kTdmHeaderSize);
        if (header.size() != static_cast<size_t>(kTdmHeaderSize))
            return false;
        packet = CTDMPacket();
        packet.SetHeader(header.data());
        const int32_t total = packet.m_header.totalLength;
        if (total < kTdmMinPacketSize || total > (64 << 20))
            return false;
        const std::string rest = client.Receive(static_cast<size_t>(total - kTdmHeaderSize));
        if (rest.size() != static_cast<size_t>(total - kTdmHeaderSize))
            return false;
        const std::string whole = header + rest;
        if (!packet.Parse(whole.data(), total))
            return false;
        if (skipKeepAlives && packet.m_kind == kTdmKeepAlive)
            continue;
        return true;
    }
}

}  // namespace servicetest
