// The application's standard commands: the command line and its shell
// command, the wait cursor, recent files, help, exit and the file-name
// prompt.
#include "ui/framework/app.h"

#include "platform/kernel/msgbox.h"
#include "platform/kernel/strtable.h"
#include "ui/framework/wnd.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

std::atomic<CGFileDialogRunner> g_fileDialog{nullptr};

// Arguments separated by blanks; double quotes group (and are removed).
std::vector<std::string> SplitArguments(const char* text)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, have = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '"') {
            inQuotes = !inQuotes;
            have = true;
        } else if (!inQuotes && (*p == ' ' || *p == '\t')) {
            if (have)
                args.push_back(current);
            current.clear();
            have = false;
        } else {
            current += *p;
            have = true;
        }
    }
    if (have)
        args.push_back(current);
    return args;
}

}  // namespace

CGFileDialogRunner SetFileDialogRunner(CGFileDialogRunner runner)
{
    return g_fileDialog.exchange(runner);
}

CGFileDialogRunner GetFileDialogRunner()
{
    return g_fileDialog.load();
}

void CGWinApp::ParseCommandLine(CGCommandLineInfo& info)
{
    const std::vector<std::string> args = SplitArguments(m_lpCmdLine);
    for (size_t i = 0; i < args.size(); ++i) {
        const char* arg = args[i].c_str();
        const bool isSwitch = arg[0] == '-' || arg[0] == '/';
        info.ParseParam(isSwitch ? arg + 1 : arg, isSwitch, i + 1 == args.size());
    }
}

BOOL CGWinApp::ProcessShellCommand(CGCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CG_SHELL_FILE_NEW:
        if (!OnCmdMsg(CG_ID_FILE_NEW, 0, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CG_SHELL_FILE_OPEN: return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CG_SHELL_FILE_PRINT:
    case CG_SHELL_FILE_PRINT_TO: {
        m_nCmdShow = SW_HIDE;
        OpenDocumentFile(info.m_strFileName);
        // The printing code reads the printer from the kept information.
        CGCommandLineInfo* kept = m_pCmdInfo;
        const bool keptLent = m_cmdInfoLent;
        m_pCmdInfo = &info;
        m_cmdInfoLent = true;
        if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
            SendMessageA(m_pMainWnd->GetSafeHwnd(), WM_COMMAND, CG_ID_FILE_PRINT_DIRECT, 0);
        m_pCmdInfo = kept;
        m_cmdInfoLent = keptLent;
        return FALSE;
    }
    case CG_SHELL_FILE_DDE:
        m_nDdeShowCommand = m_nCmdShow;
        m_nCmdShow = SW_HIDE;
        return TRUE;
    case CG_SHELL_APP_UNREGISTER: {
        const BOOL removed = RemoveSettings();
        if (!info.m_bRunEmbedded)
            ShowMessageById(removed ? CG_IDS_UNREGISTERED : CG_IDS_UNREGISTER_FAILED, MB_OK);
        // ExitInstance must not write the settings again.
        if (!m_cmdInfoLent)
            delete m_pCmdInfo;
        m_pCmdInfo = new CGCommandLineInfo;
        m_cmdInfoLent = false;
        m_pCmdInfo->m_nShellCommand = CG_SHELL_APP_UNREGISTER;
        return FALSE;
    }
    default: return TRUE;
    }
}

void CGWinApp::DoWaitCursor(int delta)
{
    m_nWaitCursorCount += delta;
    if (m_nWaitCursorCount <= 0) {
        m_nWaitCursorCount = 0;
        SetCursor(m_hcurWaitCursorRestore);
        return;
    }
    HCURSOR replaced = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (delta > 0 && m_nWaitCursorCount == 1)
        m_hcurWaitCursorRestore = replaced;
}

void CGWinApp::AddToRecentFileList(const char* path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

BOOL CGWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList)
        return TRUE;
    const int index = static_cast<int>(id) - static_cast<int>(CG_ID_FILE_MRU_FIRST);
    if (!OpenDocumentFile(m_pRecentFileList->GetEntry(index)))
        m_pRecentFileList->Remove(index);
    return TRUE;
}

void CGWinApp::WinHelp(DWORD_PTR data, UINT command)
{
    if (m_pMainWnd)
        m_pMainWnd->WinHelp(data, command);
}

void CGWinApp::OnHelp()
{
    if (m_dwPromptContext == 0) {
        if (m_pMainWnd)
            m_pMainWnd->OnHelp();
    } else if (m_dwPromptContext != CG_HELP_CONTEXT_NONE) {
        WinHelp(m_dwPromptContext, HELP_CONTEXT);
    }
}

void CGWinApp::OnHelpIndex()
{
    WinHelp(0, HELP_INDEX);
}
void CGWinApp::OnHelpFinder()
{
    WinHelp(0, HELP_FINDER);
}
void CGWinApp::OnHelpUsing()
{
    WinHelp(0, HELP_HELPONHELP);
}

void CGWinApp::OnContextHelp()
{
    // Frames run their context-help mode here once they have one.
    m_bHelpMode = TRUE;
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        PostMessageA(m_pMainWnd->GetSafeHwnd(), CGM_IDLETICK, 0, 0);
}

void CGWinApp::OnAppExit()
{
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        SendMessageA(m_pMainWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

BOOL CGWinApp::DoPromptFileName(CString& path, UINT titleId, DWORD flags, BOOL open, const char* filter,
                                BOOL addExtension)
{
    CGFileDialogRequest request;
    request.open = open != FALSE;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | flags;
    if (titleId)
        request.title = CString(MAKEINTRESOURCEA(titleId));

    // "description:pattern;description:pattern" becomes NUL-separated pairs.
    CString filterText;
    if (filter && IS_INTRESOURCE(filter))
        filterText = CString(filter);
    else if (filter)
        filterText = filter;
    int32_t count = 0;
    for (const char* p = filterText.GetText(); *p; ++p) {
        if (*p == ':') {
            request.filter += '\0';
        } else if (*p == ';') {
            request.filter += '\0';
            ++count;
        } else {
            request.filter += *p;
        }
    }
    if (!request.filter.empty() && request.filter.back() != '\0') {
        request.filter += '\0';
        ++count;
    }
    request.filter += CString(MAKEINTRESOURCEA(CG_IDS_ALL_FILES)).GetText();
    request.filter += '\0';
    request.filter += "*.*";
    request.filter += '\0';
    request.filter += '\0';
    request.customFilterCount = count + 1;

    std::strncpy(request.file, path.GetText(), sizeof(request.file) - 1);
    CGFileDialogRunner runner = g_fileDialog.load();
    const int answer = runner ? runner(request) : IDCANCEL;
    request.file[sizeof(request.file) - 1] = '\0';
    path = request.file;

    if (answer == IDOK && addExtension && !std::strchr(request.file, '.')) {
        // The pattern of the chosen filter: every second text of the list.
        const char* p = request.filter.data();
        const char* end = p + request.filter.size();
        const char* pattern = nullptr;
        for (int n = 1; p < end && *p; ++n) {
            p += std::strlen(p) + 1;  // description
            if (p >= end)
                break;
            if (n == request.filterIndex) {
                pattern = p;
                break;
            }
            p += std::strlen(p) + 1;
        }
        if (pattern) {
            const char* dot = std::strchr(pattern, '.');
            if (dot) {
                const std::string ext(dot, strnlen(dot, 4));
                // A wildcard extension names no type.
                if (ext.size() > 1 && ext.find_first_of("*?") == std::string::npos) {
                    path += ext.c_str();
                }
            }
        }
    }
    return answer == IDOK;
}
