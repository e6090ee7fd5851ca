/*
 * Maps integer handle values to shared references of kernel objects in one mutex-guarded table.
 * Registering stores a reference under a fresh value, a lookup hands out a further reference, and
 * closing removes the stored one, so an object outlives its handle while a caller still holds it.
 * Duplication combines the three: look up, optionally close the source, register again. The two
 * pseudo handles are constants without a table entry.
 */
#include "platform/kernel/handle.h"

#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

#include <unordered_map>

namespace {

// Neither -1 nor -2 is a multiple of 4, so values counted up from 4 do not meet them.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Starting at 4 keeps 0 free for the null handle.
    uintptr_t next = 4;  // multiples of 4, as the system's handles are
};

HandleTable& Table()
{
    // Never destroyed: handles may still be closed by static destructors.
    static HandleTable* table = new HandleTable;
    return *table;
}

}  // namespace

KernelObject::~KernelObject() = default;

void SetInvalidHandleError()
{
    SetLastError(ERROR_INVALID_HANDLE);
}

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    if (!object)
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle)
{
    if (handle == kCurrentThread)
        return CurrentThreadObject();
    HandleTable& table = Table();
    {
        // The reference is copied under the lock, so a concurrent CloseHandle either comes first
        // and the lookup fails, or leaves the caller with a reference of its own.
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (found != table.objects.end())
            return found->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

size_t OpenHandleCount()
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.objects.size();
}

BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == kCurrentProcess || hObject == kCurrentThread)
        return TRUE;
    // Declared outside the locked scope so that the reference taken from the entry outlives the
    // guard.
    std::shared_ptr<KernelObject> object;
    HandleTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<uintptr_t>(hObject));
        if (found == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(found->second);
        table.objects.erase(found);
    }
    // The object may be destroyed here, outside the table lock, so that a
    // destructor can close handles of its own.
    object.reset();
    return TRUE;
}

HANDLE GetCurrentProcess()
{
    return kCurrentProcess;
}

HANDLE GetCurrentThread()
{
    return kCurrentThread;
}

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     HANDLE* lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions)
{
    (void)dwDesiredAccess;
    (void)bInheritHandle;
    if (hSourceProcessHandle != kCurrentProcess || hTargetProcessHandle != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<KernelObject> object = ObjectFromHandle(hSourceHandle);
    if (!object) {
        if (lpTargetHandle)
            *lpTargetHandle = nullptr;
        return FALSE;
    }
    // The local reference keeps the object alive even if the source was its last handle. With
    // source 4 and next at 8, entry 4 is erased and the target becomes 8.
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(hSourceHandle);
    if (lpTargetHandle)
        *lpTargetHandle = RegisterHandle(std::move(object));
    return TRUE;
}
