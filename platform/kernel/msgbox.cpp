/*
 * Passes message boxes to one process-wide handler, or prints them as UTF-8 when none is set; the
 * pointer is atomic, so it can be swapped while another thread shows a box.
 */
#include "platform/kernel/msgbox.h"

#include "platform/kernel/codepage.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<MessageBoxHandler> g_handler{nullptr};
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return g_handler.exchange(handler);
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const char* text = lpText ? lpText : "";
    const char* caption = lpCaption ? lpCaption : "";
    if (MessageBoxHandler handler = g_handler.load())
        return handler(hWnd, text, caption, uType);
    std::fprintf(stderr, "[%s] %s\n", Cp1251ToUtf8(caption).c_str(), Cp1251ToUtf8(text).c_str());
    return IDOK;
}
