// What the built-ins ask of the windows of the program that runs the
// script: the file dialog of FILEOPEN and FILESELECT, the progress and
// status windows of PROGRESSBAR and SYSTEMMESSAGE, and window messages.
// The language sits below the window framework, so a program with windows
// installs these services at start-up; without them a built-in that needs
// a window reports that the program has none.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"

#define OFN_ALLOWMULTISELECT_FLAG 0x00000200u
#define OFN_NOCHANGEDIR_FLAG 0x00000008u

struct CScriptFileDialogRequest {
    bool open = true;
    uint32_t flags = 0;
    // Pairs of description and pattern separated by '|'.
    CString filter;
    CString defaultExtension;
    CString fileName;
    // The full paths the user chose (several with OFN_ALLOWMULTISELECT_FLAG).
    std::vector<CString> chosen;
};

// Shows the dialog; true when the user confirmed a choice.
using ScriptFileDialog = bool (*)(CScriptFileDialogRequest& request);

// Installs the dialog (null removes it); returns the previous one.
ScriptFileDialog SetScriptFileDialog(ScriptFileDialog dialog);
ScriptFileDialog GetScriptFileDialog();

// The windows of PROGRESSBAR, SYSTEMMESSAGE, SENDMESSAGE, POSTMESSAGE and
// PROCESSEVENTS. Window handles and message numbers are 32-bit integers.
class CScriptWindows {
public:
    virtual ~CScriptWindows() = default;

    // The one progress window of the process: made with a title, the value
    // that is 100 % and a subtitle (false when it cannot be made), moved to
    // a position with a new subtitle (and title unless null), closed.
    virtual bool OpenProgress(const char* title, int32_t base, const char* subtitle) = 0;
    virtual bool HasProgress() = 0;
    virtual void SetProgress(int32_t position, const char* subtitle, const char* title) = 0;
    virtual void CloseProgress() = 0;
    // The one status window of the calling evaluator: shown with a text (or
    // its text replaced and painted at once), or removed.
    virtual void ShowStatus(const char* text) = 0;
    virtual void HideStatus() = 0;

    // Whether the window belongs to this process.
    virtual bool IsOwnWindow(int32_t window) = 0;
    virtual int32_t SendWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    virtual bool PostWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    // One waiting message of the calling thread: the next one (number 0),
    // or the next of that number, taken out of the queue; false when none.
    struct Message {
        uint32_t message = 0;
        int32_t window = 0;
        int32_t wParam = 0;
        int32_t lParam = 0;
        int32_t x = 0;
        int32_t y = 0;
    };
    virtual bool TakeMessage(uint32_t number, Message* out) = 0;
    virtual void DispatchWindowMessage(const Message& message) = 0;
};

// Installs the windows (not owned; null removes them); the previous ones.
CScriptWindows* SetScriptWindows(CScriptWindows* windows);
CScriptWindows* GetScriptWindows();
