// The pool of data-management clients of the remote query entry points:
// one client per branch code, made on first use and kept until cleanup.
#pragma once

class CTDMClient;

// The pooled client of a branch (connected again when it was not), or a
// new one when create is set; null when the branch has no server entry with
// a host and a port, or when connecting fails.
CTDMClient* GetRemoteClient(const char* branch, const char* connect, const char* logName, bool create);
// Disconnects every pooled client (they reconnect on next use).
void RemoteDisconnectAll();
// Deletes every pooled client.
void RemoteDeleteAll();
