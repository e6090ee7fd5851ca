// A message-only window of the host that records the job messages
// 1150-1155 the library posts to it, with their parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/winuser.h"

namespace calvextest {

// Keeps the job messages a window procedure saw, so that a test can check them afterwards. They
// arrive only once the thread that made the window calls PumpMessages. The list is shared by the
// whole process and nothing here empties it, so a test clears it before it counts.
struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<PostedMessage>& RecordedMessages()
{
    static std::vector<PostedMessage> posted;
    return posted;
}

inline LRESULT CALLBACK RecordJobMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= 1150 && message <= 1155)
        RecordedMessages().push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

inline HWND MakeRecordingWindow()
{
    static bool registered = false;
    // Registering the same class name twice fails, so a success is remembered; after a failure the
    // next call tries again.
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordJobMessage;
        wc.lpszClassName = "CalvexJobRecorder";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "CalvexJobRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

inline int32_t WindowNumber(HWND window)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
}

inline void PumpMessages()
{
    MSG msg;
    // The null window also takes messages posted to the thread itself.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace calvextest
