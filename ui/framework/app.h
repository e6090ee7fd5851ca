// The thread object with its message loop, and the application object: the
// one object of a program that holds its start-up values, main window,
// title, settings location, log file and the standard commands.
//
// Thread objects are found through a registry keyed by the real id of the
// thread that registered them, so every thread finds its own object (and a
// thread that registered none finds nothing).
#pragma once

#include "core/files/file.h"
#include "core/text/cstring.h"
#include "platform/kernel/registry.h"
#include "ui/framework/app_cmdline.h"
#include "ui/framework/cmdtarget.h"

#include <string>

class CGWnd;

// Command and string identifiers the application object uses.
#define CG_ID_FILE_NEW 0xE100u
#define CG_ID_FILE_PRINT 0xE107u
#define CG_ID_FILE_PRINT_DIRECT 0xE108u
#define CG_ID_FILE_MRU_FIRST 0xE110u
#define CG_ID_HELP 0xE146u
#define CG_ID_DEFAULT_HELP 0xE147u
#define CG_IDS_APP_TITLE 0xE000u
#define CG_IDS_ALL_FILES 0xF002u
#define CG_IDS_UNREGISTERED 0xF10Bu
#define CG_IDS_UNREGISTER_FAILED 0xF10Cu
#define CG_HELP_CONTEXT_NONE 0x3F107u

// Help commands (the WinHelp command values).
#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_INDEX 0x0003u
#define HELP_HELPONHELP 0x0004u
#define HELP_FINDER 0x000Bu

// The hooks of a recent-file list; programs of this system create none.
class CGRecentFileList {
public:
    virtual ~CGRecentFileList() = default;
    virtual void Add(const char* path) = 0;
    virtual CString GetEntry(int index) const = 0;
    virtual void Remove(int index) = 0;
    // Writes the list into the settings.
    virtual void WriteList() = 0;
};

// ---- thread object ---------------------------------------------------------
class CGWinThread : public CCmdTarget {
    CG_DECLARE_DYNAMIC(CGWinThread)

public:
    CGWinThread();
    // Removes the object's entries from the thread registry.
    ~CGWinThread() override;

    virtual BOOL InitThread() { return TRUE; }
    // The message loop with idle processing; answers ExitInstance's code.
    virtual int Run();
    // Thread commands, the main window's WM_DESTROY, then FilterMessage.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Takes one message into the current message and dispatches it unless
    // pre-translation consumed it; false on WM_QUIT.
    virtual BOOL PumpMessage();
    // Command-state updates of the main window and its descendants when
    // count is 0 or less; answers whether count is below 0.
    virtual BOOL OnIdle(LONG count);
    // Whether a message restarts idle processing: not paint, timers or a
    // mouse move repeated at the same point.
    virtual BOOL IsIdleMessage(const MSG* msg);
    // The exit code: wParam of the last message (the WM_QUIT).
    virtual int ExitInstance();
    virtual CGWnd* GetMainWnd();
    // Deletes the object when auto-delete is set.
    virtual void Delete();
    // Posts WM_QUIT when the main window goes.
    virtual void OnWindowDestroyed(HWND hWnd);
    // A thread message WM_COMMAND: OnCmdMsg(low word of wParam, 0).
    virtual BOOL OnThreadCommand(WPARAM wParam, LPARAM lParam);

    // Tooltips, the pre-translation walk up to the main window, then the
    // main window itself when the message's window lies outside it.
    BOOL FilterMessage(MSG* msg);

    CGWnd* m_pMainWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};       // the message last taken from the queue
    UINT m_nMsgLast = 0;  // the last mouse move seen by IsIdleMessage
    POINT m_ptCursorLast{-1, -1};
    HWND m_hWndDataExchange = nullptr;  // the dialog exchanging data now
};

// The calling thread's object (the one it registered last), or null.
CGWinThread* GetCurrentThreadApp();
// The thread's application when it is a CGWinApp, else null.
class CGWinApp* CurrentWinApp();
// The main window of that object, or null.
CGWnd* GetMainWindow();
// The current message of that object with the current message time and
// cursor position stored into it; null without an object.
MSG* GetThreadCurrentMessage();
// Registers the object for the calling thread (again: it becomes the
// newest entry); removes every entry of the object.
void RegisterThreadObject(CGWinThread* thread);
void UnregisterThreadObject(CGWinThread* thread);

// Dispatches what waits in the calling thread's queue. With skipInput,
// keyboard and mouse messages are taken and dropped and the rest is
// dispatched; otherwise the thread object's PumpMessage runs. Meeting
// WM_QUIT posts it again and answers false.
BOOL PumpWaitingMessages(BOOL skipInput);

// ---- application object ----------------------------------------------------

// What DoPromptFileName asks of the file dialog.
struct CGFileDialogRequest {
    bool open = true;
    DWORD flags = 0;
    CString title;
    // Pairs of description and pattern, each ended by a NUL; the list ends
    // with one more NUL.
    std::string filter;
    int32_t customFilterCount = 0;
    int32_t filterIndex = 1;  // 1-based, set by the dialog
    char file[MAX_PATH] = {};
};
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_FILEMUSTEXIST 0x00001000u

// Runs the file dialog: IDOK or IDCANCEL. Until the framework's own common
// dialogs are installed the answer is IDCANCEL; tests preset answers here.
using CGFileDialogRunner = int (*)(CGFileDialogRequest& request);
CGFileDialogRunner SetFileDialogRunner(CGFileDialogRunner runner);
// The runner installed, or null.
CGFileDialogRunner GetFileDialogRunner();

class CGWinApp : public CGWinThread {
    CG_DECLARE_DYNAMIC(CGWinApp)

public:
    // Becomes the application object and registers itself for the calling
    // thread.
    CGWinApp();
    ~CGWinApp() override;

    // ---- replaced operations of the thread
    // PostQuitMessage(0) first when there is no main window.
    int Run() override;
    // The thread's idle work for count 0 or less and for 1; answers whether
    // count is 0 or less.
    BOOL OnIdle(LONG count) override;
    // Saves the standard settings unless the command line asked to
    // unregister.
    int ExitInstance() override;

    // ---- operations of the application
    // Start-up values, a second registration, the executable name and the
    // title (string 0xE000, else the executable name).
    virtual BOOL InitInstance();
    virtual void DoWaitCursor(int delta);
    virtual void AddToRecentFileList(const char* path);
    virtual BOOL OnOpenRecentFile(UINT id);
    virtual void WinHelp(DWORD_PTR data, UINT command);
    virtual void OnFileNew() {}
    // Filter: a string id (0xFFFF or less) or text of "description:pattern;"
    // pairs. Answers true when the dialog answered OK.
    virtual BOOL DoPromptFileName(CString& path, UINT titleId, DWORD flags, BOOL open, const char* filter,
                                  BOOL addExtension);
    // The document object of a file; none here.
    virtual CObject* OpenDocumentFile(const char*) { return nullptr; }
    virtual void OnContextHelp();
    virtual void OnHelp();
    virtual void OnHelpIndex();
    virtual void OnHelpFinder();
    virtual void OnHelpUsing();
    virtual void OnAppExit();

    // Command line.
    void ParseCommandLine(CGCommandLineInfo& info);
    BOOL ProcessShellCommand(CGCommandLineInfo& info);

    // Settings: HKEY_CURRENT_USER\software\<registry key>\<profile>\<section>
    // with REG_DWORD values, or the INI file named by the profile when there
    // is no registry key name.
    HKEY GetAppRegistryKey();
    HKEY GetSettingsSectionKey(const char* section);
    BOOL WriteSettingInt(const char* section, const char* entry, int value);
    // Reads a value back from where WriteSettingInt puts it.
    int GetSettingInt(const char* section, const char* entry, int defaultValue);
    void SaveStdProfileSettings();
    BOOL RemoveSettings();

    // Printer handles of the application (owned).
    void SetDevMode(HGLOBAL devMode) { m_hDevMode = devMode; }
    void SetDevNames(HGLOBAL devNames) { m_hDevNames = devNames; }
    void SetPrinterHandles(HGLOBAL devNames, HGLOBAL devMode, BOOL freeOld);

    void HideMainWindow();

    // Log file.
    BOOL CreateLogFile(const char* path);
    void WriteLogLine(const char* text);
    void CloseLogFile();

    HINSTANCE m_hInstance = nullptr;
    HINSTANCE m_hPrevInstance = nullptr;
    CString m_lpCmdLine;
    int m_nCmdShow = 0;
    int32_t m_nPreviewPages = 0;
    CString m_strTitle;
    DWORD m_dwPromptContext = 0;  // pending help context, 0 none
    BOOL m_bHelpMode = FALSE;
    CString m_strExeName;
    CString m_strHelpFilePath;
    CString m_strProfileName;
    CString m_strRegistryKey;
    ATOM m_atomApp = 0;
    ATOM m_atomSystemTopic = 0;
    CGCommandLineInfo* m_pCmdInfo = nullptr;  // owned
    int m_nDdeShowCommand = 0;                // the show command a DDE start kept
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;
    CFile* m_pLogFile = nullptr;  // owned, created on first use
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;
    CGRecentFileList* m_pRecentFileList = nullptr;  // owned

private:
    // Set while ProcessShellCommand lends the caller's information.
    bool m_cmdInfoLent = false;
};

// The full path of the running executable (code page 1251).
CString GetExecutablePath();

// A message box: MB_ICONWARNING is added when the type has no icon and its
// buttons are OK, OK-Cancel, Yes-No-Cancel or Yes-No; without a caption the
// executable's path is the caption; the box is owned by the owner's window,
// or by the modal window that window's top-level window waits for (its last
// active popup); the owner is enabled again afterwards when it was enabled
// before (one that a running modal window disables stays disabled).
int ShowMessageBox(const char* text, const char* caption, UINT type, CGWnd* owner);
// With an application object its title is the caption and its main window
// the owner; without one, neither.
int ShowAppMessage(const char* text, UINT type, UINT helpId);
// The string resource (up to 255 characters) through ShowAppMessage; 0 when
// there is no such string. helpId (UINT)-1 means the string id.
int ShowMessageById(UINT stringId, UINT type, UINT helpId = static_cast<UINT>(-1));

// Deletes the subkey and everything below it, depth first; answers the last
// registry status.
LSTATUS DeleteRegistryTree(HKEY key, const char* subkey);
