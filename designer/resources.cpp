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
    {168, RT_CURSOR, "168.cur"},      // the template view: over a page break
    {30990, RT_CURSOR, "30990.cur"},  // an insertion tool
    {30980, RT_CURSOR, "30980.cur"},  // over a vertical section strip
    {30981, RT_CURSOR, "30981.cur"},  // over a horizontal section strip
    {30991, RT_CURSOR, "30991.cur"},  // style paste
    {30992, RT_CURSOR, "30992.cur"},  // moving cells
    {24083, RT_BITMAP, "24083.bmp"},  // the chart placeholder of chart cells
    {135, RT_BITMAP, "135.bmp"},      // the tool bar buttons
    {136, RT_BITMAP, "136.bmp"},      // the main menu's items
    {172, RT_BITMAP, "172.bmp"},      // the error list's levels
    {149, RT_BITMAP, "149.bmp"},      // the template dialog's folders and templates
    {179, RT_BITMAP, "179.bmp"},      // the about box's picture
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
