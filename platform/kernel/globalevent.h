// Events in the "Global\" namespace: reached by every process of the
// computer. The state lives in a POSIX shared-memory object (mode 0666, so
// any user's process may open and set it) holding a process-shared mutex,
// a condition variable, the reset mode and the signalled flag. The object
// is removed when the last handle of any process is closed.
#pragma once

#include <memory>
#include <string>

#include "platform/kernel/handle.h"
#include "platform/kernel/windef.h"

class GlobalEventObject : public KernelObject {
public:
    ~GlobalEventObject() override;

    // Creates the event or opens an existing one (*existed set then; the
    // mode and initial state are those of the existing event). Null with
    // the last error set on failure.
    static std::shared_ptr<GlobalEventObject> Create(const std::u16string& name, bool manualReset, bool signalled,
                                                     bool* existed);
    // Null with ERROR_FILE_NOT_FOUND when no process has the event.
    static std::shared_ptr<GlobalEventObject> Open(const std::u16string& name);

    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override;
    void ConsumeSignal() override;
    bool ChangesElsewhere() const override { return true; }

    void Set();
    void Reset();
    void Pulse();
    // Waits on this event alone (the shared condition variable).
    bool WaitAlone(DWORD milliseconds);

    struct Shared;

private:
    GlobalEventObject() = default;
    static std::shared_ptr<GlobalEventObject> Map(const std::u16string& name, bool create, bool manualReset,
                                                  bool signalled, bool* existed);

    Shared* m_shared = nullptr;
    std::string m_shmName;
};

// The shared-memory name of a global event name (the part after
// "Global\"): "/tavro-event-" and the UTF-8 bytes in hex.
std::string GlobalEventShmName(const std::u16string& name);
