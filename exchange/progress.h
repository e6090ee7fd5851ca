// Progress of exchange and transport jobs: six messages posted to the job's
// owner window (the job's id or index as lParam), each after the value was
// stored in the job's counters.
#pragma once

#include "platform/kernel/windef.h"

enum : UINT {
    kMsgObjectCount = 1150,    // mail: number of messages
    kMsgCurrentObject = 1151,  // mail: the message being processed
    kMsgCurrentCount = 1152,   // size of the message or spool file
    kMsgCurrentLine = 1153,    // bytes transferred
    kMsgTextChanged = 1154,    // the job's message text changed (wParam 0)
    kMsgResult = 1155,         // result code
};

// Posts a message to a window when it exists; programs with windows install
// the window manager's PostMessage here, and without one nothing is posted.
using ProgressPoster = bool (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetProgressPoster(ProgressPoster poster);
bool PostProgress(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
