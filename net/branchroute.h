// The branch server list of the process: the online branches of sprbranch
// with the host and port of their data-management servers. Sessions look a
// packet's recipient up in it to open child sessions (CTDMClient's
// GetBranchClient and ForwardToBranch). The list is loaded on the first
// forwarding attempt and reloaded only while it is empty; one load runs at
// a time, and no process-wide lock is held while it logs in.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"

// The statement that reads the online branches.
extern const char* const kBranchServerListSql;

// Empties the list.
void ClearBranchServers();
// Opens a connection on the connect string and fills the list from
// sprbranch. False when the connection or the query fails (the list is
// unchanged) or when no branch is online (the list is emptied).
bool LoadBranchServers(const char* connect);
int GetBranchServerCount();

// A copy of one entry.
struct BranchServerInfo {
    CString code;
    CString host;
    int32_t port = 0;
    int32_t idleTimeout = 0;
};
// Looks a branch code up, ignoring case; loads the list first (with the
// connect string) when it is empty. True when an entry with a host and a
// port was found.
bool FindBranchServer(const char* code, const char* connect, BranchServerInfo& info);
