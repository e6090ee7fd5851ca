/*
 * Passes progress messages to a replaceable function.
 */
#include "exchange/progress.h"

#include <atomic>

namespace {
std::atomic<ProgressPoster> g_poster{nullptr};
}  // namespace

void SetProgressPoster(ProgressPoster poster)
{
    g_poster.store(poster);
}

bool PostProgress(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // One load, so the pointer tested is the one called.
    ProgressPoster poster = g_poster.load();
    return window && poster && poster(window, message, wParam, lParam);
}
