// The application object: construction, start-up, the loop's replaced
// steps and the services it lends to window code.
#include "ui/framework/app.h"

#include "core/base/process.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/strtable.h"
#include "ui/framework/sqlerrorwnd.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndclass.h"

#include <string>

// Ties the application object to the window layer and gives it its start-up, idle and exit
// behaviour. The constructor installs the object, its start-up listener, its SQL error sink and a
// table of link functions; the destructor takes them back. Through that table window code reaches
// the calling thread's object for pumping messages, or a plain fallback when the thread has none.
// InitInstance later completes the names and start-up values that the message loop and the other
// services rely on.
CG_IMPLEMENT_DYNAMIC(CGWinApp, CGWinThread)

namespace {

const StringResource kAppStrings[] = {
    {CG_IDS_ALL_FILES, "Все файлы (*.*)"},
    {CG_IDS_UNREGISTERED, "System registry entries have been removed and the INI file (if any) was deleted."},
    {CG_IDS_UNREGISTER_FAILED, "Not all of the system registry entries (or INI file) were removed."},
};

const char* ReadTitle(const CGWinApp* app)
{
    return app->m_strTitle;
}
const char* ReadExeName(const CGWinApp* app)
{
    return app->m_strExeName;
}

// What window code asks of the calling thread's object. A thread without
// one (another thread than the one that made the application object, or
// any thread of a library whose application object is no thread's) lets
// its windows see their messages first, as a program without an
// application object does.
BOOL LinkPumpMessage()
{
    if (CGWinThread* thread = GetCurrentThreadApp())
        return thread->PumpMessage();
    MSG* msg = GetWndThreadLink().currentMessage();
    if (!GetMessageA(msg, nullptr, 0, 0))
        return FALSE;
    if (WalkPreTranslateTree(nullptr, msg))
        return TRUE;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL LinkIsIdleMessage(const MSG* msg)
{
    if (CGWinThread* thread = GetCurrentThreadApp())
        return thread->IsIdleMessage(msg);
    return msg->message != WM_PAINT && msg->message != WM_TIMER && msg->message != WM_SYSTIMER;
}

// One per thread, so threads without an object do not overwrite each other's current message.
thread_local MSG t_spareMessage{};

MSG* LinkCurrentMessage()
{
    if (CGWinThread* thread = GetCurrentThreadApp())
        return &thread->m_msgCur;
    return &t_spareMessage;
}

void LinkWindowGone(CGWnd* wnd)
{
    CGWinThread* thread = GetCurrentThreadApp();
    if (!thread || !wnd || thread->m_pMainWnd != wnd)
        return;
    // The thread's loop ends with its main window: the program's when it
    // is the application's (closed with Alt+F4, the window manager's close
    // or the program's own Exit command), a secondary thread's otherwise.
    if (static_cast<CGWinThread*>(GetApp()) != thread)
        PostThreadMessageA(thread->m_nThreadID, WM_QUIT, 0, 0);
    else
        PostQuitMessage(0);
    // Once cleared, a second report of the same window fails the test above and posts no further
    // quit message.
    thread->m_pMainWnd = nullptr;
}

const CGWndThreadLink kThreadLink = {&LinkPumpMessage, &LinkIsIdleMessage, &LinkCurrentMessage, &LinkWindowGone};

void TakeStartupValues(const CGFrameworkStartup& startup)
{
    if (CGWinApp* app = GetApp()) {
        app->m_hInstance = startup.instance;
        app->m_hPrevInstance = startup.prevInstance;
        app->m_lpCmdLine = startup.commandLine.c_str();
        app->m_nCmdShow = startup.showCommand;
    }
}

// The window form of SQL error reports, while an application object lives.
CSQLErrorWindowSink g_sqlErrorSink;
// The sink the constructor replaced, kept for the destructor to put back; it is not owned.
CSQLErrorSink* g_previousSqlSink = nullptr;

}  // namespace

CGWinApp::CGWinApp()
{
    RegisterStringResources(kAppStrings, static_cast<int>(sizeof(kAppStrings) / sizeof(kAppStrings[0])));
    InitGlobalLock();
    SetApp(this, &ReadTitle, &ReadExeName);
    RegisterThreadObject(this);
    SetWndThreadLink(&kThreadLink);
    SetFrameworkInitListener(&TakeStartupValues);
    g_previousSqlSink = SetSQLErrorSink(&g_sqlErrorSink);
}

CGWinApp::~CGWinApp()
{
    SetSQLErrorSink(g_previousSqlSink);
    g_previousSqlSink = nullptr;
    // Read before SetApp clears it below. The shared links are removed only while this object is
    // still the registered application.
    const bool current = static_cast<CGWinApp*>(GetApp()) == this;
    if (current) {
        SetFrameworkInitListener(nullptr);
        SetWndThreadLink(nullptr);
    }
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (m_hDevMode)
        GlobalFree(m_hDevMode);
    if (m_hDevNames)
        GlobalFree(m_hDevNames);
    m_hDevMode = m_hDevNames = nullptr;
    if (m_atomApp)
        DeleteAtom(m_atomApp);
    if (m_atomSystemTopic)
        DeleteAtom(m_atomSystemTopic);
    // Information lent by a caller belongs to that caller and must not be deleted here.
    if (!m_cmdInfoLent)
        delete m_pCmdInfo;
    m_pCmdInfo = nullptr;
    if (m_pLogFile) {
        m_pLogFile->Close();
        delete m_pLogFile;
        m_pLogFile = nullptr;
    }
    DeleteGlobalLock();
    if (current)
        SetApp(nullptr, nullptr, nullptr);
    // Removes every entry of the object, which matters because InitInstance registers it a second
    // time.
    UnregisterThreadObject(this);
}

BOOL CGWinApp::InitInstance()
{
    const CGFrameworkStartup& startup = GetFrameworkStartup();
    m_hInstance = startup.instance;
    m_hPrevInstance = startup.prevInstance;
    m_lpCmdLine = startup.commandLine.c_str();
    m_nCmdShow = startup.showCommand;
    RegisterThreadObject(this);
    // Names set beforehand are kept. Otherwise a path ending in \prog.exe gives prog.exe,
    // extension included; this has to come before the title, which falls back to it.
    if (m_strExeName.IsEmpty()) {
        const CString path = GetExecutablePath();
        const std::string text = path.GetText();
        const size_t slash = text.find_last_of("/\\");
        m_strExeName = (slash == std::string::npos ? text : text.substr(slash + 1)).c_str();
    }
    if (m_strTitle.IsEmpty()) {
        char title[257] = {};
        if (LoadStringA(m_hInstance, CG_IDS_APP_TITLE, title, sizeof(title)) > 0)
            m_strTitle = title;
        else
            m_strTitle = m_strExeName;
    }
    return TRUE;
}

int CGWinApp::Run()
{
    // Without a main window nothing would end the loop, so the quit message is posted before it
    // starts.
    if (!m_pMainWnd)
        PostQuitMessage(0);
    return CGWinThread::Run();
}

BOOL CGWinApp::OnIdle(LONG count)
{
    if (count <= 1)
        CGWinThread::OnIdle(count);
    // Asks for exactly one more idle call: count 0 does the base work and answers true, count 1
    // does it again and answers false.
    return count <= 0;
}

int CGWinApp::ExitInstance()
{
    // Saving after an unregister command would write back settings that the command is meant to
    // remove.
    if (!m_pCmdInfo || m_pCmdInfo->m_nShellCommand != CG_SHELL_APP_UNREGISTER)
        SaveStdProfileSettings();
    return static_cast<int>(m_msgCur.wParam);
}

void CGWinApp::SetPrinterHandles(HGLOBAL devNames, HGLOBAL devMode, BOOL freeOld)
{
    // A handle passed in again is left alone; freeing it as the old one would leave the member
    // pointing at released memory.
    if (devNames != m_hDevNames) {
        if (freeOld && m_hDevNames)
            GlobalFree(m_hDevNames);
        m_hDevNames = devNames;
    }
    if (devMode != m_hDevMode) {
        if (freeOld && m_hDevMode)
            GlobalFree(m_hDevMode);
        m_hDevMode = devMode;
    }
}

void CGWinApp::HideMainWindow()
{
    HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    if (!main)
        return;
    struct Owned {
        HWND owner;
        static BOOL Hide(HWND h, LPARAM lParam)
        {
            if (GetWindow(h, GW_OWNER) == reinterpret_cast<Owned*>(lParam)->owner)
                ShowWindow(h, SW_HIDE);
            return TRUE;
        }
    } owned{main};
    // Windows owned by the main window are top-level and do not vanish when it is hidden this way,
    // so they are hidden one by one first. EnumWindows returns only after the last callback, so
    // the local struct outlives its use.
    EnumWindows(&Owned::Hide, reinterpret_cast<LPARAM>(&owned));
    SetWindowPos(main, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

BOOL CGWinApp::CreateLogFile(const char* path)
{
    // The CFile object survives CloseLogFile and is reused here; only the destructor deletes it.
    if (!m_pLogFile)
        m_pLogFile = new CFile;
    else if (m_pLogFile->IsOpen())
        m_pLogFile->Close();
    return m_pLogFile->Create(path);
}

void CGWinApp::WriteLogLine(const char* text)
{
    // Without an open log the line is dropped silently; a null text is written as an empty line.
    if (m_pLogFile && m_pLogFile->IsOpen())
        m_pLogFile->WriteLine(text ? text : "");
}

void CGWinApp::CloseLogFile()
{
    if (m_pLogFile)
        m_pLogFile->Close();
}
