// Watches the sizes that MemRealloc is asked for while it lives: tests show
// with it that an input cannot make a reader ask for more than it carries.
#pragma once

#include <atomic>
#include <cstddef>

#include "core/text/alloc.h"

namespace testsupport {

class LargestAllocationWatch {
public:
    LargestAllocationWatch()
    {
        Largest() = 0;
        SetMemFailHook(Record);
    }
    ~LargestAllocationWatch() { SetMemFailHook(nullptr); }
    LargestAllocationWatch(const LargestAllocationWatch&) = delete;
    LargestAllocationWatch& operator=(const LargestAllocationWatch&) = delete;

    // The largest request so far (of every thread).
    size_t Get() const { return Largest().load(); }

private:
    static std::atomic<size_t>& Largest()
    {
        static std::atomic<size_t> largest{0};
        return largest;
    }
    static bool Record(size_t n)
    {
        size_t seen = Largest().load();
        while (n > seen && !Largest().compare_exchange_weak(seen, n)) {
        }
        return false;
    }
};

}  // namespace testsupport
