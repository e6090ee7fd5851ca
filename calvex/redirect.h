// The progress and status windows of the evaluator's built-ins PROGRESSBAR
// and SYSTEMMESSAGE, redirected to a host window when the host asks for it
// (kz_redirectprogressbar, kz_redirectwaitwindow): the built-ins then send
// the host's own messages instead of showing windows of their own.
#pragma once

// Installs the library's script windows over those the process had.
void InstallCalvexWindows();
void RemoveCalvexWindows();
// The calling thread's built-ins show their own windows from now on (the
// thread of an embedded report run).
void ClearRedirectionsOnThisThread();
