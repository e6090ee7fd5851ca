// Kernel-object handles: files, threads, events and the other waitable
// objects are reached through HANDLE values kept in one process-wide table.
//
// A handle value refers to a shared reference of a KernelObject. Closing a
// handle drops that reference; the object itself is destroyed once no handle
// and no call in progress holds it any more (a thread waiting on an event
// that another thread closes keeps the event alive until the wait returns).
// Handle values are never reused, so a stale handle fails with
// ERROR_INVALID_HANDLE instead of reaching a newer object.
#pragma once

#include "platform/kernel/windef.h"

#include <memory>
#include <mutex>

// Base of every object a HANDLE can refer to.
//
// Waits: WaitForSingleObject and WaitForMultipleObjects ask IsSignalled() of
// each object and, once the wait is satisfied, call ConsumeSignal() on the
// object(s) that satisfied it (an auto-reset event resets itself there).
// Both are called with the process-wide wait lock held (WaitLock()) and
// must not take it themselves. An object that changes its signalled state
// does so under that lock and then calls NotifyWaiters() before releasing it.
class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject();

    // Whether the object can be waited on at all (files cannot).
    virtual bool IsWaitable() const { return false; }
    // Whether a wait on the object would be satisfied now. Wait lock held.
    virtual bool IsSignalled() const { return false; }
    // The wait returned because of this object. Wait lock held.
    virtual void ConsumeSignal() {}
    // Whether another process can change the state (a global event): waits
    // that include such an object look at it again every few milliseconds.
    virtual bool ChangesElsewhere() const { return false; }

    // The lock under which signalled states change and waits check them.
    static std::unique_lock<std::mutex> WaitLock();
    // Satisfies, in the order they began, the waits that the new state lets
    // return, and wakes them. Call with WaitLock() held.
    static void NotifyWaiters();
};

// Adds a handle for the object and returns it; nullptr for a null object.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object a handle refers to, or null with ERROR_INVALID_HANDLE.
// The pseudo handle of GetCurrentThread() gives the calling thread's object.
std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle);

// The object a handle refers to if it is of type T, or null with
// ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> ObjectFromHandleAs(HANDLE handle);

// Number of open handles (for tests that check nothing leaks).
size_t OpenHandleCount();

BOOL CloseHandle(HANDLE hObject);

// Pseudo handles, valid only in the calling process or thread.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

// Same-process duplication: the new handle refers to the same object.
// The process handles must be GetCurrentProcess(); the access mask is not
// enforced. Duplicating GetCurrentThread() gives a real handle to the
// calling thread.
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     HANDLE* lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);

// Sets ERROR_INVALID_HANDLE; for the template below.
void SetInvalidHandleError();

template <class T>
std::shared_ptr<T> ObjectFromHandleAs(HANDLE handle)
{
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(ObjectFromHandle(handle));
    if (!typed)
        SetInvalidHandleError();
    return typed;
}
