// What built-in packages keep in an evaluator between calls: the sockets,
// FTP and HTTP connections and serial ports a script opened, FILEFINDFIRST's
// search, the dBASE tables, THREAD's runs. Each package names its own type;
// the evaluator holds one object of each type asked for, made on the first
// ask, and destroys them all before anything else of its own goes. The
// language core knows none of these types.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "platform/kernel/trynew.h"

class CEvalPackageStates {
public:
    CEvalPackageStates() = default;
    ~CEvalPackageStates() { Clear(); }
    CEvalPackageStates(const CEvalPackageStates&) = delete;
    CEvalPackageStates& operator=(const CEvalPackageStates&) = delete;

    // The state of type T, made (default-constructed) on the first ask.
    template <class T>
    T& Get()
    {
        const size_t slot = SlotOf<T>();
        if (slot >= m_states.size())
            m_states.resize(slot + 1);
        if (!m_states[slot])
            m_states[slot] = std::make_unique<Held<T>>();
        return static_cast<Held<T>&>(*m_states[slot]).value;
    }
    // Get, with null instead of std::bad_alloc when memory runs out.
    template <class T>
    T* TryGet()
    {
        const size_t slot = SlotOf<T>();
        try {
            if (slot >= m_states.size())
                m_states.resize(slot + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (!m_states[slot])
            m_states[slot].reset(TryNew<Held<T>>());
        return m_states[slot] ? &static_cast<Held<T>&>(*m_states[slot]).value : nullptr;
    }
    // The state of type T when it was made, else null.
    template <class T>
    T* Find() const
    {
        const size_t slot = SlotOf<T>();
        return slot < m_states.size() && m_states[slot] ? &static_cast<Held<T>&>(*m_states[slot]).value : nullptr;
    }
    // Destroys every state, the last slot first.
    void Clear()
    {
        while (!m_states.empty()) {
            m_states.back().reset();
            m_states.pop_back();
        }
    }

private:
    struct Base {
        virtual ~Base() = default;
    };
    template <class T>
    struct Held final : Base {
        T value;
    };
    // Slots are numbered per type in the order the types are first asked for.
    static size_t NewSlot()
    {
        static std::atomic<size_t> next{0};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    template <class T>
    static size_t SlotOf()
    {
        static const size_t slot = NewSlot();
        return slot;
    }

    std::vector<std::unique_ptr<Base>> m_states;
};
