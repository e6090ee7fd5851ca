// Threads as waitable kernel objects.
#pragma once

#include "platform/kernel/handle.h"
#include "platform/kernel/windef.h"

#include <memory>

struct SECURITY_ATTRIBUTES;  // defined with the file functions
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);

// Starts a thread running lpStartAddress(lpParameter); its result becomes
// the exit code. The handle is signalled once the routine has returned.
// *lpThreadId (when given) receives the new thread's id, the same value
// that GetCurrentThreadId answers inside it. A non-zero stack size is the
// size of the new thread's stack. With CREATE_SUSPENDED the routine starts
// at the first ResumeThread. Failure: null with ERROR_NOT_ENOUGH_MEMORY.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, size_t dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, DWORD* lpThreadId);
// Starts a thread created suspended. Returns the previous suspend count
// (1 the first time, 0 when it already runs) or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE hThread);

// The calling thread's system-wide id (the kernel's thread id): stable for
// the life of the thread and never 0.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// STILL_ACTIVE while the thread runs, then the routine's result.
BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode);
// The id of the thread a handle refers to; 0 with ERROR_INVALID_HANDLE.
DWORD GetThreadId(HANDLE hThread);

// The object of the calling thread (also for threads not started by
// CreateThread); it is signalled when the thread ends.
std::shared_ptr<KernelObject> CurrentThreadObject();
