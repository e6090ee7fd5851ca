// Whole-packet reads and writes on a connected socket, shared by the
// protocol sessions (data management, debugger).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/kernel/windef.h"
#include "platform/kernel/winsock.h"

// Waits up to ms for the socket to become readable: 1 readable (or
// closed by the peer), 0 time-out, -1 error.
int WaitSocketReadable(SOCKET s, DWORD ms);
// Sends all n bytes (a signal interrupting a send is no error): 0, or the
// socket error.
int SendAllBytes(SOCKET s, const uint8_t* bytes, int32_t n);
// Reads exactly n bytes, waiting in slices of sliceMs while keepGoing()
// holds; false when the peer closed, on an error, or when keepGoing() no
// longer holds.
bool ReceiveAllBytes(SOCKET s, uint8_t* buffer, int32_t n, DWORD sliceMs, const std::function<bool()>& keepGoing);
