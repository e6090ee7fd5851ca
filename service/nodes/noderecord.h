// CRMKNodeRecord: what the node exchange server hands to each online
// transfer worker, and CNodeWorkerGroup: the running workers of one
// server, counted so that the server can wait for any number of them and
// ask them all to stop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/text/cstring.h"

class CNodeWorkerGroup {
public:
    void Enter();
    void Leave();
    // Waits until no worker of the group runs.
    void WaitIdle();
    void RequestStop();
    bool IsStopping() const;
    int Count() const;
    // A worker for one peer: false (nothing counted) when that peer already
    // has one; LeavePeer ends it.
    bool EnterPeer(const char* peer);
    void LeavePeer(const char* peer);
    bool IsPeerIdle(const char* peer) const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    int m_count = 0;
    bool m_stopping = false;
    std::set<std::string> m_peers;
};

// A node of sprexchangenodes as the online transfer checks an accepted
// peer against it: its code, and the host it must connect from (empty:
// any).
struct CKnownNode {
    CString code;
    CString host;
};

struct CRMKNodeRecord {
    CString connect;
    CString ownCode;
    CString peerCode;  // empty for an accepted connection
    CString folder;    // ends with a separator
    CString logFileName;
    CString host;  // outgoing transfers only
    int32_t port = 0;
    bool deleteFiles = false;
    // Accepted connections only: the nodes the peer may name (null: the
    // peer is refused).
    std::shared_ptr<const std::vector<CKnownNode>> knownNodes;
    // The group the worker counts itself in while it runs (may be null).
    std::shared_ptr<CNodeWorkerGroup> group;
    // One poll of the socket; 1000 ms in the service, shorter in tests.
    int32_t pollMs = 1000;
};
