/*
 * Records which CObject instances currently exist and answers questions about their classes. Each
 * constructor puts the object's address into one sorted array and the destructor takes it out, so
 * a liveness question is a binary search on the address that never reads the object itself. One
 * mutex guards the array, its count and the active flag, while an atomic removal counter can be
 * read without it. Class questions follow the base links of the class records up to CObject.
 */
#include "core/base/object.h"

#include "core/text/alloc.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Sorted array of the addresses of live objects. It is constant-initialised,
// so it is usable before any static constructor runs, and turns inactive
// when it is destroyed at exit: objects destroyed after that are ignored.
class CObjectRegistry {
public:
    constexpr CObjectRegistry() = default;
    ~CObjectRegistry()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_active = false;
        // Moves the count so that a caller who remembers a live answer asks again and now gets
        // false.
        m_removals.fetch_add(1, std::memory_order_release);
        MemRealloc(m_items, 0, false);
        m_items = nullptr;
        m_count = m_capacity = 0;
    }

    void Add(const void* object)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_active)
            return;
        uintptr_t key = reinterpret_cast<uintptr_t>(object);
        uintptr_t* end = m_items + m_count;
        uintptr_t* at = std::lower_bound(m_items, end, key);
        if (at != end && *at == key)
            return;
        // Kept as an index because growing may move the array and leave the pointer from the
        // search dangling.
        int index = static_cast<int>(at - m_items);
        // Out of memory: the object stays unregistered and reads as not live.
        if (!GrowArray(&m_items, m_count, &m_capacity, 100, false))
            return;
        // Opens a gap that keeps the order Find depends on: adding 20 to 10, 30 gives index 1 and
        // moves one key from slot 1 to slot 2.
        std::memmove(m_items + index + 1, m_items + index, static_cast<size_t>(m_count - index) * sizeof(uintptr_t));
        m_items[index] = key;
        ++m_count;
    }

    void Remove(const void* object)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_active)
            return;
        int index = Find(reinterpret_cast<uintptr_t>(object));
        if (index < 0)
            return;
        std::memmove(m_items + index, m_items + index + 1,
                     static_cast<size_t>(m_count - index - 1) * sizeof(uintptr_t));
        --m_count;
        m_removals.fetch_add(1, std::memory_order_release);
    }

    bool Contains(const void* object)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_active && Find(reinterpret_cast<uintptr_t>(object)) >= 0;
    }

    int Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_active ? m_count : 0;
    }

    void SetActive(bool active)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_active = active;
        m_removals.fetch_add(1, std::memory_order_release);
    }

    uint64_t Removals() const { return m_removals.load(std::memory_order_acquire); }

private:
    // The caller must already hold m_lock, which is not recursive.
    int Find(uintptr_t key) const
    {
        const uintptr_t* end = m_items + m_count;
        const uintptr_t* at = std::lower_bound(static_cast<const uintptr_t*>(m_items), end, key);
        return at != end && *at == key ? static_cast<int>(at - m_items) : -1;
    }

    std::mutex m_lock;
    uintptr_t* m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    bool m_active = true;
    std::atomic<uint64_t> m_removals{0};
};

constinit CObjectRegistry g_registry;

}  // namespace

CObject* CGRuntimeClass::CreateObject() const
{
    return m_createObject ? m_createObject() : nullptr;
}

bool CGRuntimeClass::IsDerivedFrom(const CGRuntimeClass* base) const
{
    // Starts at this record itself, so a class counts as derived from itself; a null base matches
    // nothing and gives false.
    for (const CGRuntimeClass* c = this; c; c = c->m_baseClass) {
        if (c == base)
            return true;
    }
    return false;
}

const CGRuntimeClass CObject::classCObject = {"CObject", static_cast<int32_t>(sizeof(CObject)), 0xFFFF, nullptr,
                                              nullptr};

CObject::CObject()
{
    g_registry.Add(this);
}

// The copy starts with a zero word and a null block instead of the source's, so no block is freed
// twice.
CObject::CObject(const CObject&)
{
    g_registry.Add(this);
}

CObject& CObject::operator=(const CObject&)
{
    // The registration and the owned block belong to each object itself.
    return *this;
}

CObject::~CObject()
{
    // Derived destructors have finished by now, so a registered object still reads as live while
    // they run.
    g_registry.Remove(this);
    if (m_objectBlock)
        MemRealloc(m_objectBlock, 0, false);
}

const CGRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CObject::IsKindOf(const CGRuntimeClass* classRecord) const
{
    return GetRuntimeClass()->IsDerivedFrom(classRecord);
}

bool IsLiveObject(const void* object)
{
    return object && g_registry.Contains(object);
}

uint64_t LiveObjectRemovals()
{
    return g_registry.Removals();
}

int LiveObjectCount()
{
    return g_registry.Count();
}

void SetObjectRegistryActive(bool active)
{
    g_registry.SetActive(active);
}

void* CGNoTrackObject::operator new(std::size_t size)
{
    // A zero size still asks for one byte, since calloc may answer null for zero and that would
    // look like a failure.
    void* p = std::calloc(1, size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void CGNoTrackObject::operator delete(void* block) noexcept
{
    std::free(block);
}
