// The report slots' side of unload, and the message the host gets when a
// destroyed report's window may go.
#pragma once

#include "platform/kernel/windef.h"

// Posted to a report's parent once its run has stopped after
// kz_report_destroy: wParam the view's window, which the host destroys.
constexpr UINT kMsgReportDestroyed = 1167;

// Unload: asks every run to stop, destroys the views' windows, waits for
// the destroy threads and the pending deletions.
void ReportsShutDown();

// The framework's window classes for this library's windows (report views,
// the editor's find dialog), registered once.
void EnsureReportFramework();
