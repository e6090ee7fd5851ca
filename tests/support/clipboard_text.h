// The clipboard's text for tests: reading CF_TEXT and putting a text there.
#pragma once

#include <cstring>
#include <string>

#include "platform/window/winuser.h"

namespace testsupport {

// The clipboard's CF_TEXT; empty when there is none or the clipboard cannot
// be opened.
inline std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

// Replaces the clipboard's contents with the text; false when the clipboard
// cannot be opened.
inline bool SetClipboardText(const char* text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    const size_t n = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(block), text, n);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    return true;
}

}  // namespace testsupport
