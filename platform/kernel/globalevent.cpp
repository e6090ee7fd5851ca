/*
 * Maps a named event's state into each process that uses it and guards changes with one
 * process-shared mutex. Map serves both Create and Open: the process that makes the object
 * exclusively also initialises it, while others wait first for its size and then for its magic.
 * Map then adds one to the process's handle count, and the destructor takes it back and removes
 * the name with the last one. Set, Reset, ConsumeSignal and WaitAlone work on the flag under
 * SharedLock, while IsSignalled reads it without the lock. Set wakes WaitAlone callers through the
 * shared condition variable, then calls NotifyWaiters under WaitLock.
 */
#include "platform/kernel/globalevent.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "platform/kernel/sync.h"
#include "platform/kernel/winerror.h"

// Entries are per process, not per handle. The number is part of the shared layout, so processes
// sharing an event must agree on it.
constexpr int kMaxUsers = 64;

struct GlobalEventObject::Shared {
    uint32_t magic;  // set last, once the rest is ready
    // Processes holding handles: a process that ends without closing its
    // handles (as on Windows, its handles close with it) is dropped when
    // its entry is looked at.
    struct {
        // 0 marks a free entry.
        int32_t pid;
        // Stays above zero while the entry is in use; CountHandles frees the entry when it falls
        // to zero.
        int32_t handles;
    } users[kMaxUsers];
    int32_t manualReset;
    int32_t signalled;
    uint32_t sets;  // counts Set calls: a wait sees a set that was reset at once
    pthread_mutex_t mutex;
    pthread_cond_t changed;
};

namespace {

constexpr uint32_t kMagic = 0x54564556;  // "VEVT"

// Holds the shared mutex for a scope. The mutex lives inside the mapping, so the scope must end
// before the mapping is unmapped.
class SharedLock {
public:
    explicit SharedLock(GlobalEventObject::Shared* shared) : m_shared(shared)
    {
        // A process that died holding the lock leaves it consistent: the
        // state is a flag and a count, valid at every step.
        if (pthread_mutex_lock(&m_shared->mutex) == EOWNERDEAD)
            pthread_mutex_consistent(&m_shared->mutex);
    }
    ~SharedLock() { pthread_mutex_unlock(&m_shared->mutex); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    GlobalEventObject::Shared* m_shared;
};

// Encodes each 16-bit unit by itself in one to three bytes. U+0416, for instance, takes the middle
// branch: 0xC0 | 0x10 and 0x80 | 0x16 give D0 96.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Run only by the process that created the object, before anyone else may touch the mutex. The
// process-shared attributes are needed because the mutex and condition variable are used through
// mappings in several processes.
void InitShared(GlobalEventObject::Shared* shared, bool manualReset, bool signalled)
{
    pthread_mutexattr_t mutexAttributes;
    pthread_mutexattr_init(&mutexAttributes);
    pthread_mutexattr_setpshared(&mutexAttributes, PTHREAD_PROCESS_SHARED);
    // With a robust mutex, the next locker gets EOWNERDEAD when the holder has died; an ordinary
    // one would leave it blocked forever.
    pthread_mutexattr_setrobust(&mutexAttributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&shared->mutex, &mutexAttributes);
    pthread_mutexattr_destroy(&mutexAttributes);
    pthread_condattr_t condAttributes;
    pthread_condattr_init(&condAttributes);
    pthread_condattr_setpshared(&condAttributes, PTHREAD_PROCESS_SHARED);
    // WaitAlone computes its deadline on the same clock, so setting the wall clock neither
    // shortens nor lengthens a wait.
    pthread_condattr_setclock(&condAttributes, CLOCK_MONOTONIC);
    pthread_cond_init(&shared->changed, &condAttributes);
    pthread_condattr_destroy(&condAttributes);
    shared->manualReset = manualReset ? 1 : 0;
    shared->signalled = signalled ? 1 : 0;
    for (auto& user : shared->users)
        user = {0, 0};
    shared->sets = 0;
    // The release store pairs with the acquire loads in Map: whoever sees kMagic also sees the
    // finished mutex, condition variable and flags.
    __atomic_store_n(&shared->magic, kMagic, __ATOMIC_RELEASE);
}

// Drops the entries of processes that have ended. Shared lock held.
void DropEndedUsers(GlobalEventObject::Shared* shared)
{
    for (auto& user : shared->users)
        if (user.pid != 0 && user.pid != getpid() && kill(user.pid, 0) != 0 && errno == ESRCH)
            user = {0, 0};
}

// Adds delta to this process's handle count; true when no process holds
// a handle any more. Shared lock held.
bool CountHandles(GlobalEventObject::Shared* shared, int delta)
{
    DropEndedUsers(shared);
    const int32_t self = getpid();
    auto* entry = &shared->users[0];
    bool found = false;
    for (auto& user : shared->users)
        if (user.pid == self) {
            entry = &user;
            found = true;
        }
    if (!found && delta > 0) {
        for (auto& user : shared->users)
            if (user.pid == 0) {
                entry = &user;
                found = true;
                break;
            }
    }
    if (found) {
        entry->pid = self;
        entry->handles += delta;
        // Freeing the entry at zero lets the final scan treat a nonzero pid as a process that
        // still holds handles.
        if (entry->handles <= 0)
            *entry = {0, 0};
    }
    for (const auto& user : shared->users)
        if (user.pid != 0)
            return false;
    return true;
}

}  // namespace

// Hex keeps slashes and other special characters of the event name out of the object name. "AB"
// becomes "/tavro-event-4142".
std::string GlobalEventShmName(const std::u16string& name)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "/tavro-event-";
    for (unsigned char c : Utf8(name)) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    // NAME_MAX is 255; longer names share a cut prefix.
    if (out.size() > 250)
        out.resize(250);
    return out;
}

std::shared_ptr<GlobalEventObject> GlobalEventObject::Map(const std::u16string& name, bool create, bool manualReset,
                                                          bool signalled, bool* existed)
{
    const std::string shmName = GlobalEventShmName(name);
    bool created = false;
    int fd = -1;
    if (create) {
        // O_EXCL lets exactly one process succeed as creator, and that process alone runs
        // InitShared. When the name already exists, this fails and the plain open below takes
        // over.
        fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = fd >= 0;
        if (created) {
            // The process umask must not narrow who may open the event.
            fchmod(fd, 0666);
            // The bytes added here read as zero, so magic cannot match kMagic until InitShared
            // stores it.
            if (ftruncate(fd, sizeof(Shared)) != 0) {
                SetLastError(ErrnoToWin32Error(errno));
                close(fd);
                shm_unlink(shmName.c_str());
                return nullptr;
            }
        }
    }
    if (fd < 0)
        fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWin32Error(errno));
        return nullptr;
    }
    // A creator in another process may not have sized the object yet.
    struct stat info {};
    // Polls up to 200 times, 1 ms apart. Mapping an object that is still too short and touching it
    // would raise SIGBUS, so one that never reaches full size is refused below.
    for (int i = 0; i < 200 && fstat(fd, &info) == 0 && info.st_size < static_cast<off_t>(sizeof(Shared)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    void* memory = info.st_size >= static_cast<off_t>(sizeof(Shared))
                       ? mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    // The mapping stays valid without the descriptor.
    close(fd);
    if (memory == MAP_FAILED) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* shared = static_cast<Shared*>(memory);
    if (created)
        InitShared(shared, manualReset, signalled);
    // The size alone does not show that the mutex is ready, so opening waits for the magic as well
    // before taking the lock.
    for (int i = 0; i < 200 && __atomic_load_n(&shared->magic, __ATOMIC_ACQUIRE) != kMagic; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (__atomic_load_n(&shared->magic, __ATOMIC_ACQUIRE) != kMagic) {
        munmap(memory, sizeof(Shared));
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    {
        SharedLock lock(shared);
        CountHandles(shared, 1);
    }
    std::shared_ptr<GlobalEventObject> event(new GlobalEventObject());
    event->m_shared = shared;
    event->m_shmName = shmName;
    if (existed)
        *existed = !created;
    // Set last, after the calls above that may change it, so that a caller of Create can tell a
    // new event from an existing one.
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return event;
}

std::shared_ptr<GlobalEventObject> GlobalEventObject::Create(const std::u16string& name, bool manualReset,
                                                             bool signalled, bool* existed)
{
    return Map(name, true, manualReset, signalled, existed);
}

std::shared_ptr<GlobalEventObject> GlobalEventObject::Open(const std::u16string& name)
{
    return Map(name, false, false, false, nullptr);
}

GlobalEventObject::~GlobalEventObject()
{
    if (!m_shared)
        return;
    // Declared outside the block so that the lock is released before munmap takes the mutex's
    // memory away.
    bool last;
    {
        SharedLock lock(m_shared);
        last = CountHandles(m_shared, -1);
        // The name goes with the last handle; a later Create starts afresh.
        if (last)
            shm_unlink(m_shmName.c_str());
    }
    munmap(m_shared, sizeof(Shared));
}

bool GlobalEventObject::IsSignalled() const
{
    // An acquire load without the mutex: it only looks, and clearing an auto-reset event is left
    // to ConsumeSignal.
    return __atomic_load_n(&m_shared->signalled, __ATOMIC_ACQUIRE) != 0;
}

void GlobalEventObject::ConsumeSignal()
{
    SharedLock lock(m_shared);
    if (!m_shared->manualReset)
        m_shared->signalled = 0;
}

// The shared lock is released before WaitLock is taken, so this method never holds both at once.
void GlobalEventObject::Set()
{
    {
        SharedLock lock(m_shared);
        m_shared->signalled = 1;
        ++m_shared->sets;
        pthread_cond_broadcast(&m_shared->changed);
    }
    auto lock = WaitLock();
    NotifyWaiters();
}

void GlobalEventObject::Reset()
{
    SharedLock lock(m_shared);
    m_shared->signalled = 0;
}

// WaitAlone callers blocked at the Set are released even if they first run after the Reset,
// because the sets count has moved on.
void GlobalEventObject::Pulse()
{
    Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Reset();
}

// Returns true once the event is signalled or was set during the wait, false on timeout. The
// deadline is an absolute time, so spurious wake-ups do not extend the wait.
bool GlobalEventObject::WaitAlone(DWORD milliseconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // The nanoseconds must stay below one second, or the timed wait fails with EINVAL. Waiting
    // 1500 ms from 0.7 s gives 1 s and 1200000000 ns, carried to 2 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    SharedLock lock(m_shared);
    // If sets is 7 here and a Set followed at once by a Reset makes it 8, the loop ends although
    // the flag is 0 again.
    const uint32_t sets = m_shared->sets;
    while (!m_shared->signalled && m_shared->sets == sets) {
        int result;
        if (milliseconds == INFINITE)
            result = pthread_cond_wait(&m_shared->changed, &m_shared->mutex);
        else
            result = pthread_cond_timedwait(&m_shared->changed, &m_shared->mutex, &deadline);
        // The wait takes the mutex again on return, so a holder's death can show up here as well
        // as in SharedLock.
        if (result == EOWNERDEAD)
            pthread_mutex_consistent(&m_shared->mutex);
        else if (result == ETIMEDOUT)
            return false;
    }
    if (!m_shared->manualReset)
        m_shared->signalled = 0;
    return true;
}
