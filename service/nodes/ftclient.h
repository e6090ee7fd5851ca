// CTRMKFTClient: one online exchange of node files with one node over one
// TCP connection. Both sides run the same protocol: each offers its ready
// ".dex" files for the other one at a time, the other pulls each file in
// chunks of at most 100,000 bytes, resuming from what it already holds, and
// confirms it. The worker runs on its own thread and deletes itself when the
// exchange ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/workers/basethread.h"
#include "platform/kernel/winsock.h"
#include "service/nodes/noderecord.h"

class CTRMKPacket;

class CTRMKFTClient : public CBaseProcessing {
public:
    // An accepted connection: the worker takes the socket, asks the peer for
    // its next file and starts. The worker owns itself from here (also when
    // it cannot start: then it is gone and false comes back).
    static bool StartAccepted(const CRMKNodeRecord& record, SOCKET socket, CString* peerAddress = nullptr);
    // A connection to record.host:record.port. False when the connection
    // cannot be made (logged); the worker is then gone.
    static bool StartOutgoing(const CRMKNodeRecord& record);

    DWORD Run() override;
    void CancelWork() override;

    static constexpr int kSilentPollsToEnd = 20;

private:
    explicit CTRMKFTClient(const CRMKNodeRecord& record);
    ~CTRMKFTClient() override;

    bool Connect();
    bool SendPacket(const CTRMKPacket& packet);
    bool SendType(int32_t type, const void* data = nullptr, int32_t length = 0);
    bool SendRecord(int32_t type, const char* name, int32_t value, const uint8_t* chunk = nullptr,
                    int32_t chunkLength = 0);
    // Takes what the socket has; a whole packet goes to HandlePacket.
    bool ReceiveInput();
    void HandlePacket(const CTRMKPacket& packet);
    // Whether an accepted peer that names that code may exchange files;
    // a refused one is logged and its connection ends.
    bool IsKnownPeer(const CString& code);
    // Whether the host (a name or a dotted address) has that address.
    static bool IsHostAddress(const CString& host, const CString& address);
    // Whether a file name of a peer's record of that type belongs to this
    // pair of nodes.
    bool IsNameInScope(int32_t type, const CString& name) const;

    void OfferNextFile();
    void PrepareReception(const CString& name);
    void SendChunk(const CString& name, int32_t offset);
    void StoreChunk(const CString& name, const uint8_t* bytes, int32_t count, bool last);
    void RetireFile(const CString& name);
    void Finish();
    // The system error report: logged, sent as type 10, then Finish.
    void ReportSystemError(DWORD code);
    void ReportError(const CString& text);
    void EndWithSocketError();
    CString Path(const CString& name, const char* suffix = "") const;
    CString Route() const;

    CRMKNodeRecord m_record;
    SOCKET m_socket = INVALID_SOCKET;
    CString m_peerAddress;
    bool m_connected = false;
    int m_silentPolls = 0;
    HANDLE m_transferSearch = nullptr;
    HANDLE m_dexSearch = nullptr;
    bool m_ownEndSent = false;
    bool m_peerEndReceived = false;
    bool m_finished = false;
    // The bytes of the packet being received: its header first, then the
    // whole packet once the header's length is known.
    std::vector<uint8_t> m_input;
    int32_t m_inputWanted = 0;
};
