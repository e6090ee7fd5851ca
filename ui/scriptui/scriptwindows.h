// The windows a script's built-ins show in a program with windows: the
// progress window (CProgressBar) of PROGRESSBAR, the status window
// (CWaitWindow) of SYSTEMMESSAGE, window messages of SENDMESSAGE,
// POSTMESSAGE and PROCESSEVENTS, and the message box of MESSAGEBOX as a
// dialog of the window layer. Everything runs on the thread of the
// evaluator that asks.
#pragma once

#include <memory>

#include "platform/window/winuser.h"
#include "script/uiservices.h"

class CProgressBar;
class CWaitWindow;

class CScriptWindowsUi : public CScriptWindows {
public:
    CScriptWindowsUi();
    ~CScriptWindowsUi() override;

    bool OpenProgress(const char* title, int32_t base, const char* subtitle) override;
    bool HasProgress() override;
    void SetProgress(int32_t position, const char* subtitle, const char* title) override;
    void CloseProgress() override;
    void ShowStatus(const char* text) override;
    void HideStatus() override;

    bool IsOwnWindow(int32_t window) override;
    int32_t SendWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) override;
    bool PostWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) override;
    bool TakeMessage(uint32_t number, Message* out) override;
    void DispatchWindowMessage(const Message& message) override;

    // The status window shown now, or null.
    HWND StatusWindow() const;

private:
    std::unique_ptr<CProgressBar> m_progress;
    std::unique_ptr<CWaitWindow> m_status;
};

// Installs the windows above, ADDCONTEXT's wait box (querywait.h),
// CRYPTOGRAPHY's certificate selection window (certchooser.h) and the
// window layer's message boxes for the process's scripts; a program with
// windows calls it once at start-up, after the framework is up. The services stay until the process ends.
void InstallScriptUiServices();
