// A drop target of the drag tests: a window that takes dropped Unicode
// text and keeps it (in code page 1251), and the reader of that text.
#pragma once

#include <string>

#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "ui/framework/oledataobject.h"
#include "ui/framework/wnd.h"

namespace treetest {

// The Unicode text a drop carries, in code page 1251 ("" when none); the
// size of its block goes to *blockSize when asked.
inline std::string DroppedUnicodeText(void* data, size_t* blockSize = nullptr)
{
    HGLOBAL h = data ? static_cast<COleDataObject*>(data)->GetGlobalData(CF_UNICODETEXT) : nullptr;
    if (!h)
        return std::string();
    const std::string text = Utf8ToCp1251(Utf16ToUtf8(static_cast<const WCHAR*>(GlobalLock(h))));
    if (blockSize)
        *blockSize = GlobalSize(h);
    GlobalUnlock(h);
    GlobalFree(h);
    return text;
}

class TextDropWindow : public CGWnd {
public:
    DWORD OnDragEnter(void* data, DWORD keys, POINT pt) override { return OnDragOver(data, keys, pt); }
    DWORD OnDragOver(void* data, DWORD, POINT) override
    {
        auto* object = static_cast<COleDataObject*>(data);
        return object && object->IsDataAvailable(CF_UNICODETEXT) ? answer : DROPEFFECT_NONE;
    }
    BOOL OnDrop(void* data, DWORD, POINT) override
    {
        dropped = DroppedUnicodeText(data, &blockSize);
        ++drops;
        return TRUE;
    }
    DWORD answer = DROPEFFECT_MOVE;
    std::string dropped;
    size_t blockSize = 0;
    int drops = 0;
};

}  // namespace treetest
