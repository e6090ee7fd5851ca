// Process-wide helpers: the global lock, unique names, the values kept by
// the framework start-up, the application object and process-local objects.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

#include <type_traits>

class CGWinApp;

// The global lock serialises appends to shared log files and changes of
// shared lists. It exists for the whole life of the process: InitGlobalLock
// and DeleteGlobalLock are kept for the application object's constructor and
// destructor, but entering never depends on them.
void InitGlobalLock();
void DeleteGlobalLock();
void EnterGlobalLock();
void LeaveGlobalLock();

// Holds the global lock for a scope.
class CGlobalLockGuard {
public:
    CGlobalLockGuard() { EnterGlobalLock(); }
    ~CGlobalLockGuard() { LeaveGlobalLock(); }
    CGlobalLockGuard(const CGlobalLockGuard&) = delete;
    CGlobalLockGuard& operator=(const CGlobalLockGuard&) = delete;
};

// A new name for a temporary object: the prefix (its first 10 characters;
// '_' for null) and 16 hexadecimal digits from the UTC time of day, the date
// and a 16-bit counter, so that names made in the same millisecond differ.
CString MakeUniqueName(const char* prefix);

// Values kept at start-up. The framework's entry routine sets them.
void SetStartupValues(HINSTANCE instance, HINSTANCE prevInstance, const char* commandLine, int showCommand);
HINSTANCE GetInstanceHandle();
HINSTANCE GetPrevInstanceHandle();
const char* GetCommandLineText();  // never null
int GetShowCommand();

// The application object. Its constructor registers it with SetApp, giving
// the readers of its title and executable name; its destructor calls
// SetApp(nullptr, nullptr, nullptr).
using AppTextReader = const char* (*)(const CGWinApp* app);
void SetApp(CGWinApp* app, AppTextReader title, AppTextReader exeName);
CGWinApp* GetApp();           // null before the application object exists
const char* GetAppTitle();    // null without an application object
const char* GetAppExeName();  // null without an application object

// What a program's entry routine runs before anything else: the case maps
// and the global lock.
void InitProcessGlobals();

// One lazily created object per process, deleted at program exit. The
// objects are created on the user-interface thread; GetData takes no lock.
template <class T>
class CGProcessLocal {
public:
    using CreateFn = T* (*)();

    explicit CGProcessLocal(CreateFn create = nullptr) : m_create(create) {}
    ~CGProcessLocal() { delete m_object; }
    CGProcessLocal(const CGProcessLocal&) = delete;
    CGProcessLocal& operator=(const CGProcessLocal&) = delete;

    // The held object; created on first use unless create is false.
    T* GetData(bool create = true)
    {
        if (!m_object && create) {
            if (m_create)
                m_object = m_create();
            else if constexpr (std::is_default_constructible_v<T>)
                m_object = new T();
        }
        return m_object;
    }

private:
    CreateFn m_create;
    T* m_object = nullptr;
};
