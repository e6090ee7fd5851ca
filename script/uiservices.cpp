/*
 * Keeps three process-wide slots through which a program with windows offers its file dialog,
 * windows and wait notice maker to scripts. Each starts null. The setters swap atomically and
 * return the previous entry, so a caller can put it back later.
 */
#include "script/uiservices.h"

#include <atomic>

#include "script/waitnotice.h"

namespace {

std::atomic<ScriptFileDialog> g_fileDialog{nullptr};
std::atomic<CScriptWindows*> g_windows{nullptr};
std::atomic<QueryWaitNoticeMaker> g_waitNoticeMaker{nullptr};

}  // namespace

ScriptFileDialog SetScriptFileDialog(ScriptFileDialog dialog)
{
    return g_fileDialog.exchange(dialog);
}

ScriptFileDialog GetScriptFileDialog()
{
    return g_fileDialog.load();
}

CScriptWindows* SetScriptWindows(CScriptWindows* windows)
{
    return g_windows.exchange(windows);
}

CScriptWindows* GetScriptWindows()
{
    return g_windows.load();
}

QueryWaitNoticeMaker SetQueryWaitNoticeMaker(QueryWaitNoticeMaker maker)
{
    return g_waitNoticeMaker.exchange(maker);
}

QueryWaitNoticeMaker GetQueryWaitNoticeMaker()
{
    return g_waitNoticeMaker.load();
}
