/*
 * Implements events, waits on kernel objects and critical sections on top of standard mutexes and
 * condition variables. One process-wide wait lock guards the signal states of local events and the
 * list of waits in progress. A wait first tries to take its signals itself and otherwise joins the
 * list; whoever changes a state then walks the list, takes signals on behalf of the waits it can
 * complete and wakes just those threads. Named events are found through a table of weak
 * references, while "Global\" names go to GlobalEventObject, whose changes in other processes have
 * to be polled for. Critical sections are separate from all this and wrap a recursive pthread
 * mutex.
 */
#include "platform/kernel/sync.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/globalevent.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// The wait state outlives the program's static objects: a thread that ends
// while the program exits (a report run still going, say) still signals
// its handle through it.
std::mutex g_waitMutex;

// One thread's wait in progress, registered under the wait lock so that a
// state change can satisfy it at once, in the order the waits began. Each
// wait sleeps on a condition of its own and is woken only when it is
// satisfied: with hundreds of threads waiting (a crowd of sessions), one
// event set wakes one of them, not all to look again.
struct Waiter {
    // Plain pointers: WaitForObjects holds the shared references that keep these objects alive
    // during the wait.
    std::vector<KernelObject*> objects;
    bool waitAll = false;
    // Set under the wait lock once the signals are taken. The sleeping thread tests it, so a
    // spurious wake-up does not end the wait.
    bool done = false;
    // Preset, so that a poll that finds nothing can return it as it stands.
    DWORD result = WAIT_TIMEOUT;
    std::condition_variable wake;
};

// Never freed, so threads still running at exit can use it. The entries point to Waiter objects on
// the stacks of waiting threads, and each wait removes its own before it returns.
std::list<Waiter*>& g_waiters = *new std::list<Waiter*>;

// Completes the wait if the objects' states allow it now, consuming the
// signals it takes. Wait lock held.
bool TrySatisfy(Waiter& waiter)
{
    // Checks all objects before consuming from the first, so a wait-all that cannot complete takes
    // no signal away from other waits.
    if (waiter.waitAll) {
        for (KernelObject* object : waiter.objects) {
            if (!object->IsSignalled())
                return false;
        }
        for (KernelObject* object : waiter.objects)
            object->ConsumeSignal();
        waiter.result = WAIT_OBJECT_0;
    } else {
        // The lowest signalled index wins and only that object is consumed: with objects 1 and 2
        // signalled the result is WAIT_OBJECT_0 + 1, and object 2 keeps its signal.
        size_t index = 0;
        while (index < waiter.objects.size() && !waiter.objects[index]->IsSignalled())
            ++index;
        if (index == waiter.objects.size())
            return false;
        waiter.objects[index]->ConsumeSignal();
        waiter.result = WAIT_OBJECT_0 + static_cast<DWORD>(index);
    }
    waiter.done = true;
    return true;
}

// Satisfies registered waits after a state change. Wait lock held.
void SatisfyWaiters()
{
    // A completed wait stays in the list until its thread wakes and removes it. Without the done
    // test, a second SetEvent in that gap would be spent on the same wait instead of the next one.
    for (Waiter* waiter : g_waiters) {
        if (!waiter->done && TrySatisfy(*waiter))
            waiter->wake.notify_one();
    }
}

// An event within this process. Its signal state is read and consumed by TrySatisfy, which runs
// under the wait lock, so the methods that change the state take that lock too.
class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}
    ~EventObject() override;

    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return m_signalled; }
    void ConsumeSignal() override
    {
        // An auto-reset signal is used up by the one wait that takes it; a manual-reset signal
        // stays until Reset or Pulse.
        if (!m_manualReset)
            m_signalled = false;
    }

    void Set()
    {
        auto lock = WaitLock();
        m_signalled = true;
        // Runs under the same lock as the change: if a wait can take an auto-reset signal, the
        // event is unsignalled again before any other thread sees it.
        NotifyWaiters();
    }
    void Reset()
    {
        auto lock = WaitLock();
        m_signalled = false;
    }
    void Pulse()
    {
        auto lock = WaitLock();
        m_signalled = true;
        // A wait-all whose other objects are not signalled gets nothing from a pulse.
        for (Waiter* waiter : g_waiters) {
            if (waiter->done || !TrySatisfy(*waiter))
                continue;
            waiter->wake.notify_one();
            if (!m_signalled)  // an auto-reset event released its one thread
                break;
        }
        // A signal that no wait took is dropped here, so a thread that starts waiting later does
        // not see the pulse.
        m_signalled = false;
    }

    std::u16string m_name;  // empty for an unnamed event

private:
    bool m_manualReset;
    bool m_signalled;
};

// Named objects of the process: name -> object, removed when it dies.
struct NameTable {
    std::mutex lock;
    // Weak references, so that the table does not keep an event alive after its last handle is
    // closed.
    std::unordered_map<std::u16string, std::weak_ptr<KernelObject>> objects;
};

NameTable& Names()
{
    // Never freed, because events destroyed during program exit still look themselves up here.
    static NameTable* table = new NameTable;
    return *table;
}

EventObject::~EventObject()
{
    if (m_name.empty())
        return;
    NameTable& names = Names();
    std::lock_guard<std::mutex> guard(names.lock);
    auto found = names.objects.find(m_name);
    // Between the loss of the last reference and this lock, another thread may have created a new
    // event under the same name. Its entry is not expired and must stay.
    if (found != names.objects.end() && found->second.expired())
        names.objects.erase(found);
}

std::u16string NormalizeName(std::u16string name)
{
    // "Local\Ready" becomes "Ready". A bare "Local\" becomes empty, which CreateEventNamed treats
    // as unnamed.
    static const std::u16string kLocal = u"Local\\";
    if (name.compare(0, kLocal.size(), kLocal) == 0)
        name.erase(0, kLocal.size());
    return name;
}

std::u16string NameFromAnsi(LPCSTR name)
{
    std::u16string wide;
    // Bytes are read as unsigned, since those from 0x80 up could be negative as char. Converting
    // to UTF-16 lets the A and W functions find the same event by name.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        wide.push_back(Cp1251ToUnicode(*p));
    return NormalizeName(std::move(wide));
}

const std::u16string kGlobal = u"Global\\";

bool IsGlobalName(const std::u16string& name)
{
    // A bare "Global\" with nothing after it does not count and is handled as an ordinary name of
    // this process.
    return name.compare(0, kGlobal.size(), kGlobal) == 0 && name.size() > kGlobal.size();
}

HANDLE CreateEventNamed(BOOL manualReset, BOOL initialState, const std::u16string* name)
{
    if (name && IsGlobalName(*name)) {
        bool existed = false;
        auto event = GlobalEventObject::Create(name->substr(kGlobal.size()), manualReset != FALSE,
                                               initialState != FALSE, &existed);
        if (!event)
            return nullptr;
        HANDLE handle = RegisterHandle(std::move(event));
        // Set after RegisterHandle, so this is the value the caller reads. It is written on
        // success too, since a caller tells a new event from an existing one only by it.
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    }
    if (!name || name->empty()) {
        HANDLE handle = RegisterHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    // Declared outside the locked block on purpose: if this turns out to be the last reference,
    // ~EventObject runs after names.lock is released and can take it without deadlock.
    std::shared_ptr<KernelObject> object;
    bool existed = false;
    {
        NameTable& names = Names();
        std::lock_guard<std::mutex> guard(names.lock);
        // Adds an empty slot for an unknown name. A new slot and one whose event has died both
        // give null below, so both lead to a new event. Lookup and creation share one lock, so two
        // threads racing on a name end up with one event.
        std::weak_ptr<KernelObject>& slot = names.objects[*name];
        object = slot.lock();
        if (object) {
            existed = true;
            if (!std::dynamic_pointer_cast<EventObject>(object)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
        } else {
            auto event = std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
            event->m_name = *name;
            object = event;
            slot = object;
        }
    }
    HANDLE handle = RegisterHandle(std::move(object));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenEventNamed(const std::u16string& name)
{
    if (IsGlobalName(name)) {
        auto event = GlobalEventObject::Open(name.substr(kGlobal.size()));
        return event ? RegisterHandle(std::move(event)) : nullptr;
    }
    // Outside the locked block for the same reason as in CreateEventNamed.
    std::shared_ptr<KernelObject> object;
    {
        NameTable& names = Names();
        std::lock_guard<std::mutex> guard(names.lock);
        auto found = names.objects.find(name);
        // Gives null for an event that is just being destroyed, which is then reported as not
        // found.
        if (found != names.objects.end())
            object = found->second.lock();
    }
    if (!object) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<EventObject>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return RegisterHandle(std::move(object));
}

DWORD WaitForObjects(std::vector<std::shared_ptr<KernelObject>> objects, bool waitAll, DWORD milliseconds)
{
    Waiter waiter;
    waiter.waitAll = waitAll;
    bool elsewhere = false;
    for (const auto& object : objects) {
        waiter.objects.push_back(object.get());
        elsewhere = elsewhere || object->ChangesElsewhere();
    }
    // A single global event waits by its own means, outside the wait list. The cast relies on
    // ChangesElsewhere being true for GlobalEventObject alone. A poll with 0 milliseconds goes
    // through TrySatisfy instead.
    if (objects.size() == 1 && elsewhere && milliseconds != 0)
        return static_cast<GlobalEventObject*>(objects[0].get())->WaitAlone(milliseconds) ? WAIT_OBJECT_0
                                                                                          : WAIT_TIMEOUT;

    // Taken before the lock, so time spent getting the lock counts towards the timeout. For
    // INFINITE the value is not used.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(g_waitMutex);
    if (TrySatisfy(waiter) || milliseconds == 0)
        return waiter.result;
    // Joins the list under the same lock hold as the failed attempt above, so a SetEvent cannot
    // slip in between and be missed.
    g_waiters.push_back(&waiter);
    auto self = std::prev(g_waiters.end());
    if (elsewhere) {
        // Another process does not wake this one's waits: look again every
        // few milliseconds.
        constexpr auto kSlice = std::chrono::milliseconds(5);
        while (!waiter.done && (milliseconds == INFINITE || std::chrono::steady_clock::now() < deadline)) {
            // With a timeout of 12 ms and no signal, the looks come after about 5, 10 and 12 ms;
            // the last slice is cut to the deadline, and one more attempt follows it.
            auto until = std::chrono::steady_clock::now() + kSlice;
            if (milliseconds != INFINITE && deadline < until)
                until = deadline;
            waiter.wake.wait_until(lock, until, [&] { return waiter.done; });
            if (!waiter.done)
                TrySatisfy(waiter);
        }
    } else if (milliseconds == INFINITE) {
        waiter.wake.wait(lock, [&] { return waiter.done; });
    } else {
        waiter.wake.wait_until(lock, deadline, [&] { return waiter.done; });
    }
    // The lock is held again after the sleep. The entry must go before the Waiter leaves the
    // stack.
    g_waiters.erase(self);
    // Decided by done and not by how the sleep ended: a signal handed over just as the time ran
    // out has been consumed and would otherwise be lost.
    return waiter.done ? waiter.result : WAIT_TIMEOUT;
}

// Runs one state change on the event a handle names; FALSE for a bad handle.
BOOL ApplyToEvent(HANDLE handle, void (EventObject::*change)())
{
    // The shared reference keeps the event alive during the change even if another thread closes
    // the handle.
    auto event = ObjectFromHandleAs<EventObject>(handle);
    if (!event)
        return FALSE;
    ((*event).*change)();
    return TRUE;
}

}  // namespace

std::unique_lock<std::mutex> KernelObject::WaitLock()
{
    return std::unique_lock<std::mutex>(g_waitMutex);
}

void KernelObject::NotifyWaiters()
{
    // The caller must already hold the lock from WaitLock; it is not recursive, so it cannot be
    // taken again here.
    SatisfyWaiters();
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    (void)lpEventAttributes;
    if (!lpName)
        return CreateEventNamed(bManualReset, bInitialState, nullptr);
    std::u16string name = NameFromAnsi(lpName);
    return CreateEventNamed(bManualReset, bInitialState, &name);
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    (void)lpEventAttributes;
    if (!lpName)
        return CreateEventNamed(bManualReset, bInitialState, nullptr);
    std::u16string name = NormalizeName(lpName);
    return CreateEventNamed(bManualReset, bInitialState, &name);
}

HANDLE OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName)
{
    (void)dwDesiredAccess;
    (void)bInheritHandle;
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenEventNamed(NameFromAnsi(lpName));
}

HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName)
{
    (void)dwDesiredAccess;
    (void)bInheritHandle;
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenEventNamed(NormalizeName(lpName));
}

BOOL SetEvent(HANDLE hEvent)
{
    // A bad handle gives null here as well and falls through to ApplyToEvent, which returns FALSE.
    if (auto global = std::dynamic_pointer_cast<GlobalEventObject>(ObjectFromHandle(hEvent))) {
        global->Set();
        return TRUE;
    }
    return ApplyToEvent(hEvent, &EventObject::Set);
}

BOOL ResetEvent(HANDLE hEvent)
{
    if (auto global = std::dynamic_pointer_cast<GlobalEventObject>(ObjectFromHandle(hEvent))) {
        global->Reset();
        return TRUE;
    }
    return ApplyToEvent(hEvent, &EventObject::Reset);
}

BOOL PulseEvent(HANDLE hEvent)
{
    if (auto global = std::dynamic_pointer_cast<GlobalEventObject>(ObjectFromHandle(hEvent))) {
        global->Pulse();
        return TRUE;
    }
    return ApplyToEvent(hEvent, &EventObject::Pulse);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    objects.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        std::shared_ptr<KernelObject> object = ObjectFromHandle(lpHandles[i]);
        // One bad handle fails the whole call before any signal is consumed.
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (bWaitAll) {
            // Compares objects, not handles, so two handles to the same event count as a
            // duplicate. A wait-any accepts duplicates and reports the lower index.
            for (const auto& earlier : objects) {
                if (earlier == object) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
        objects.push_back(std::move(object));
    }
    return WaitForObjects(std::move(objects), bWaitAll != FALSE, dwMilliseconds);
}

void Sleep(DWORD dwMilliseconds)
{
    // Zero only gives up the processor; INFINITE never returns.
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else if (dwMilliseconds != INFINITE)
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
    else
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
}

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A default mutex need not let its owner lock it again, but a critical section must.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&lpCriticalSection->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    lpCriticalSection->OwningThread = 0;
    lpCriticalSection->RecursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount)
{
    (void)dwSpinCount;
    InitializeCriticalSection(lpCriticalSection);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    pthread_mutex_lock(&lpCriticalSection->mutex);
    // The fields are written only once the mutex is held. A second entry by the owner raises the
    // count from 1 to 2.
    lpCriticalSection->OwningThread = GetCurrentThreadId();
    ++lpCriticalSection->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // Does not wait. It succeeds for the owning thread too, because the mutex is recursive.
    if (pthread_mutex_trylock(&lpCriticalSection->mutex) != 0)
        return FALSE;
    lpCriticalSection->OwningThread = GetCurrentThreadId();
    ++lpCriticalSection->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // The fields change before the unlock, since afterwards another thread may own them. Leaving
    // at count 2 keeps the owner; leaving at 1 clears it. Only the owning thread may call this.
    if (--lpCriticalSection->RecursionCount == 0)
        lpCriticalSection->OwningThread = 0;
    pthread_mutex_unlock(&lpCriticalSection->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // No thread may hold the section at this point: POSIX leaves destroying a locked mutex
    // undefined.
    pthread_mutex_destroy(&lpCriticalSection->mutex);
    lpCriticalSection->OwningThread = 0;
    lpCriticalSection->RecursionCount = 0;
}
