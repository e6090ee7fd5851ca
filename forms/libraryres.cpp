/*
 * Registers the library's picture strips under its module handle and answers their cell counts
 * from the same table, which is kept by hand and not read from the pictures.
 */
#include "forms/libraryres.h"

#include <dlfcn.h>

#include <string>

#include "platform/window/dialog.h"

namespace {

const struct {
    int32_t id;
    int32_t cells;
} kStrips[] = {{131, 226}, {135, 174}, {149, 21}, {200, 164}};

void* RegisterStrips()
{
    Dl_info info{};
    void* module = nullptr;
    // The address of a function in this code makes dladdr report the loaded object that contains
    // it.
    if (dladdr(reinterpret_cast<void*>(&LibraryStripCells), &info))
        module = info.dli_fbase;
    if (!module)
        return nullptr;
    for (const auto& strip : kStrips) {
        const unsigned char* bytes = nullptr;
        size_t size = 0;
        const std::string file = std::to_string(strip.id) + ".bmp";
        if (LibraryResourceFile(file.c_str(), &bytes, &size))
            RegisterModuleResource(static_cast<HMODULE>(module), MAKEINTRESOURCEA(strip.id), RT_BITMAP, bytes, size);
    }
    return module;
}

}  // namespace

void* LibraryModuleHandle()
{
    // The static initializer runs once, so a null result is kept as well.
    static void* const module = RegisterStrips();
    return module;
}

int32_t LibraryStripCells(int32_t id)
{
    for (const auto& strip : kStrips)
        if (strip.id == id)
            return strip.cells;
    return 0;
}
