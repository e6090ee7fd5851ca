// Root of the framework's classes: run-time class records, dynamic creation
// and the process-wide registry of live objects.
#pragma once

#include <cstddef>
#include <cstdint>

class CObject;

// One static record per class: what GetRuntimeClass returns.
struct CGRuntimeClass {
    const char* m_className;
    int32_t m_objectSize;
    uint32_t m_schema;                  // 0xFFFF for every class
    CObject* (*m_createObject)();       // null: not creatable by name
    const CGRuntimeClass* m_baseClass;  // null for CObject

    // A new default-constructed object, or null when the class has no
    // creation function.
    CObject* CreateObject() const;
    // True when this record is `base` or derives from it.
    bool IsDerivedFrom(const CGRuntimeClass* base) const;
};

#define CG_RUNTIME_CLASS(cls) (&cls::class##cls)

// In the class body: the record and GetRuntimeClass.
#define CG_DECLARE_DYNAMIC(cls)                                                                                        \
public:                                                                                                                \
    static const CGRuntimeClass class##cls;                                                                            \
    const CGRuntimeClass* GetRuntimeClass() const override;

// As CG_DECLARE_DYNAMIC, plus a creation function for CreateObject.
#define CG_DECLARE_DYNCREATE(cls)                                                                                      \
    CG_DECLARE_DYNAMIC(cls)                                                                                            \
    static CObject* CreateInstance();

#define CG_IMPLEMENT_RUNTIMECLASS(cls, base, create)                                                                   \
    const CGRuntimeClass cls::class##cls = {#cls, static_cast<int32_t>(sizeof(cls)), 0xFFFF, create,                   \
                                            CG_RUNTIME_CLASS(base)};                                                   \
    const CGRuntimeClass* cls::GetRuntimeClass() const                                                                 \
    {                                                                                                                  \
        return &cls::class##cls;                                                                                       \
    }

#define CG_IMPLEMENT_DYNAMIC(cls, base) CG_IMPLEMENT_RUNTIMECLASS(cls, base, nullptr)

#define CG_IMPLEMENT_DYNCREATE(cls, base)                                                                              \
    CObject* cls::CreateInstance()                                                                                     \
    {                                                                                                                  \
        return new cls;                                                                                                \
    }                                                                                                                  \
    CG_IMPLEMENT_RUNTIMECLASS(cls, base, &cls::CreateInstance)

// Every object registers itself in the live-object registry while it exists
// (see IsLiveObject). Virtual slots: GetRuntimeClass, destructor.
class CObject {
public:
    static const CGRuntimeClass classCObject;

    CObject();
    CObject(const CObject&);
    CObject& operator=(const CObject&);
    virtual const CGRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();

    bool IsKindOf(const CGRuntimeClass* classRecord) const;

protected:
    // Free for the class's own use; the block, when set, is a MemRealloc
    // block that the destructor frees.
    uint32_t m_objectWord = 0;
    void* m_objectBlock = nullptr;
};

// True when `object` is not null, the registry is active and the object is
// registered (constructed and not yet destroyed). Window code asks it before
// touching an object that a handler may have destroyed.
bool IsLiveObject(const void* object);

// A count that moves on whenever an object leaves the registry (or the
// registry turns inactive): an object found live stays live while the
// count stands, so a caller asking again and again about one object may
// ask IsLiveObject only when it moved.
uint64_t LiveObjectRemovals();

// Number of registered objects (for diagnostics and tests).
int LiveObjectCount();

// Marks the registry inactive, as happens when it is destroyed at exit:
// objects are then neither added nor removed and IsLiveObject answers false.
// `active` true turns it back on (tests only; objects created meanwhile are
// not registered).
void SetObjectRegistryActive(bool active);

// Root for small framework objects that must not be tracked by the registry:
// they are allocated zero-filled on the plain heap and never registered.
class CGNoTrackObject {
public:
    virtual ~CGNoTrackObject() = default;
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
};
