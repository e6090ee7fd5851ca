#include "designer/resources.h"

#include "platform/window/dialog.h"

namespace {

// The table of the program's resources.
const struct {
    WORD id;
    LPCSTR type;
    const char* file;
} kResources[] = {
    {41266, RT_BITMAP, "41266.bmp"},  // the login dialog's list buttons
    {30993, RT_CURSOR, "30993.cur"},  // the report window's waiting cursor
};

}  // namespace

bool RegisterDesignerResources()
{
    bool all = true;
    for (const auto& r : kResources) {
        const unsigned char* bytes = nullptr;
        size_t size = 0;
        all = DesignerResourceFile(r.file, &bytes, &size) &&
              RegisterResource(MAKEINTRESOURCEA(r.id), r.type, bytes, size) && all;
    }
    return all;
}
