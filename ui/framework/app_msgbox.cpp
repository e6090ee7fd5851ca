// Message boxes of the application, and the executable's path that serves
// as their default caption.
#include "ui/framework/app.h"

#include "core/base/process.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/strtable.h"
#include "ui/framework/wnd.h"

CString GetExecutablePath()
{
    char buffer[4096];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    if (n == 0 || n >= sizeof(buffer))
        return CString();
    return CString(buffer);
}

int ShowMessageBox(const char* text, const char* caption, UINT type, CGWnd* owner)
{
    if ((type & 0xF0u) == 0) {
        const UINT buttons = type & 0x0Fu;
        if (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_YESNO)
            type |= MB_ICONWARNING;
    }
    CString path;
    if (!caption || !*caption) {
        path = GetExecutablePath();
        caption = path;
    }
    // The box belongs to the window the owner's user works in: the owner's
    // top-level window, or the modal window that window waits for, so that
    // it stands above that one and not behind it.
    HWND hOwner = IsLiveObject(owner) ? owner->GetSafeHwnd() : nullptr;
    if (hOwner) {
        HWND root = GetAncestor(hOwner, GA_ROOT);
        HWND popup = GetLastActivePopup(root);
        if (popup && popup != root && IsWindowVisible(popup) && IsWindowEnabled(popup))
            hOwner = popup;
    }
    // The owner is enabled again afterwards when it was before; one that a
    // modal window of its own still disables stays so.
    const bool wasEnabled = hOwner && IsWindowEnabled(hOwner);
    const int result = MessageBoxA(hOwner, text, caption, type);
    if (wasEnabled && IsWindow(hOwner))
        EnableWindow(hOwner, TRUE);
    return result;
}

int ShowAppMessage(const char* text, UINT type, UINT helpId)
{
    CGWinApp* app = GetApp();
    if (!app)
        return ShowMessageBox(text, nullptr, type, nullptr);
    // The help context of the box while it is shown.
    const DWORD context = app->m_dwPromptContext;
    if (helpId)
        app->m_dwPromptContext = helpId;
    const int result = ShowMessageBox(text, app->m_strTitle, type, app->m_pMainWnd);
    app->m_dwPromptContext = context;
    return result;
}

int ShowMessageById(UINT stringId, UINT type, UINT helpId)
{
    char text[256] = {};
    if (LoadStringA(nullptr, stringId, text, sizeof(text)) <= 0)
        return 0;
    return ShowAppMessage(text, type, helpId == static_cast<UINT>(-1) ? stringId : helpId);
}
