// Whether a block of the process's memory can be read, asked of the kernel
// (process_vm_readv) instead of touching it: an unmapped or unreadable
// page gives false, never a fault, and nothing is ever written, so another
// thread may be changing the block meanwhile.
#pragma once

#include <cstddef>

// False for a null pointer or any unreadable byte; true for a count of 0.
// `writeBack` asked for the bytes to be written back unchanged; the probe
// never writes, so it only reads.
bool ProbeMemory(const void* pointer, size_t count, bool writeBack);
