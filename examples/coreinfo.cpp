// The main job while the system is young: shows what the core can do on
// this machine. It grows into the service once the service exists.
#include "core/alloc.h"

#include <cstdio>

int main()
{
    void* block = MemRealloc(nullptr, 64, true);
    std::printf("tavro core: heap block of %zu bytes\n", MemSize(block));
    MemRealloc(block, 0, false);
    return 0;
}
