// The folder dialog: the folder shown above, its sub-folders in a list
// ("[..]" first to leave it), buttons for the roots "/" and the home
// folder, OK and Cancel. A double click or Enter on a folder opens it; OK
// takes the folder shown.
#include "core/text/cstring.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/app.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/wndutil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// DoModal hands the choice to an installed runner or else builds and runs its own dialog. While
// that is open, Enter is the way to another folder: it checks the path, stores it in m_folder and
// has Fill rebuild the list. The list, the two root buttons and OnInitDialog all go through it.
// m_folder follows the browsing itself, so it counts as chosen only if DoModal returned IDOK.
CG_IMPLEMENT_DYNCREATE(CGFolderDialog, CGCommonDialog)

namespace {

constexpr int kFolderLabel = 300;
constexpr int kFolderList = 301;
constexpr int kRootButton = 304;
constexpr int kHomeButton = 305;

// Shared by all folder dialogs of the process; null means that the built-in dialog is used.
CGFolderDialogRunner g_folderRunner = nullptr;

bool IsFolderPath(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has the directory bit set as well, so it is excluded before that bit
    // is looked at.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// An unset and an empty HOME both lead to "/", so there is a folder to start from in either case.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

std::string ListEntry(HWND list)
{
    const auto index = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    const auto length =
        index < 0 ? LB_ERR : static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    if (length <= 0)
        return {};
    // Room for the zero that LB_GETTEXT appends; it is cut off below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())) <= 0)
        return {};
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

// Hands back the earlier runner so that a caller can install its own for a while and then restore
// the old one.
CGFolderDialogRunner SetFolderDialogRunner(CGFolderDialogRunner runner)
{
    CGFolderDialogRunner previous = g_folderRunner;
    g_folderRunner = runner;
    return previous;
}

CGFolderDialogRunner GetFolderDialogRunner()
{
    return g_folderRunner;
}

CG_BEGIN_MESSAGE_MAP(CGFolderDialog, CGCommonDialog)
CG_ON_CONTROL(LBN_DBLCLK, kFolderList, OnListOpen)
CG_ON_CONTROL(BN_CLICKED, kRootButton, OnRoot)
CG_ON_CONTROL(BN_CLICKED, kHomeButton, OnHome)
CG_END_MESSAGE_MAP()

CGFolderDialog::CGFolderDialog(const char* initialFolder, const char* title, CGWnd* parent)
    : CGCommonDialog(parent),
      m_folder(initialFolder && *initialFolder ? initialFolder : ""),
      m_title(title && *title ? title : "Выбор папки")
{}

CGFolderDialog::~CGFolderDialog() = default;

INT_PTR CGFolderDialog::DoModal()
{
    if (g_folderRunner) {
        // The runner works on a copy, so m_folder keeps its value unless the answer is IDOK. Every
        // other answer is reported as IDCANCEL.
        std::string chosen = m_folder;
        const int answer = g_folderRunner(chosen);
        if (answer == IDOK)
            m_folder = chosen;
        return answer == IDOK ? IDOK : IDCANCEL;
    }
    HWND focus = GetFocus();
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 240, 190,
                            m_title.c_str());
    t.AddItem(SS_LEFT | SS_NOPREFIX, 8, 6, 224, 10, kFolderLabel, "STATIC", "");
    // Without LBS_SORT the list keeps the order of Fill, which puts "[..]" first.
    t.AddItem(WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 8, 20, 224, 130, kFolderList, "LISTBOX", "");
    t.AddItem(WS_TABSTOP, 8, 170, 30, 14, kRootButton, "BUTTON", "/");
    t.AddItem(WS_TABSTOP, 42, 170, 50, 14, kHomeButton, "BUTTON", "Домой");
    t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 108, 170, 60, 14, IDOK, "BUTTON", "OK");
    t.AddItem(WS_TABSTOP, 172, 170, 60, 14, IDCANCEL, "BUTTON", "Отмена");
    const int answer = RunBuiltDialog(t);
    if (focus && IsWindow(focus))
        ::SetFocus(focus);
    return answer;
}

BOOL CGFolderDialog::OnInitDialog()
{
    CGCommonDialog::OnInitDialog();
    // Enter fills the list as well, so one successful call is enough. The home folder is tried
    // when no start folder was given or it cannot be opened.
    if (m_folder.empty() || !Enter(m_folder))
        Enter(HomeFolder());
    CenterWindowOver(m_hWnd, nullptr, -1, -1);
    ::SetFocus(GetDlgItem(m_hWnd, kFolderList));
    // FALSE keeps the focus on the list, where it was just put.
    return FALSE;
}

// On false, m_folder and the list are unchanged; OnInitDialog uses this to fall back to the home
// folder.
bool CGFolderDialog::Enter(const std::string& folder)
{
    if (!IsFolderPath(folder))
        return false;
    char full[MAX_PATH] = {};
    if (!GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr))
        return false;
    m_folder = full;
    // "/home/" becomes "/home", while "/" stays because of the size test. Fill compares with "/"
    // to find the root, and OnListOpen cuts at the last slash, which with "/home/" would lead back
    // to the same folder.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    Fill();
    return true;
}

void CGFolderDialog::Fill()
{
    // Without a window there are no controls to fill, and Enter then just sets the folder.
    if (!m_hWnd)
        return;
    SetDlgItemTextA(m_hWnd, kFolderLabel, m_folder.c_str());
    HWND list = GetDlgItem(m_hWnd, kFolderList);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> folders;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(JoinFolder(m_folder, "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back("[" + name + "]");
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    std::sort(folders.begin(), folders.end());
    // Inserted after the sort, which could otherwise put a name such as "[-a]" ahead of it. The
    // root has no parent and gets no such entry.
    if (m_folder != "/")
        folders.insert(folders.begin(), "[..]");
    for (const std::string& name : folders)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Selects the first entry, so that Enter on the list has something to open straight away.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void CGFolderDialog::OnListOpen()
{
    const std::string entry = ListEntry(GetDlgItem(m_hWnd, kFolderList));
    // Also catches the empty string that ListEntry gives when nothing is selected.
    if (entry.size() < 3 || entry.front() != '[' || entry.back() != ']')
        return;
    const std::string name = entry.substr(1, entry.size() - 2);
    if (name == "..") {
        // "/home/u" has its last slash at 5 and leads to "/home"; "/home" has it at 0, where the
        // cut would leave nothing, so "/" is used.
        const size_t slash = m_folder.find_last_of('/');
        Enter(slash == 0 || slash == std::string::npos ? "/" : m_folder.substr(0, slash));
    } else {
        Enter(JoinFolder(m_folder, name));
    }
}

void CGFolderDialog::OnRoot()
{
    Enter("/");
}

void CGFolderDialog::OnHome()
{
    Enter(HomeFolder());
}

void CGFolderDialog::OnOK()
{
    // Enter on the list opens the folder under the cursor; the OK button
    // (or Enter elsewhere) takes the folder shown.
    if (GetFocus() == GetDlgItem(m_hWnd, kFolderList)) {
        // OnListOpen returns nothing, so a changed m_folder is the sign that a folder was opened
        // and the dialog stays. With no entry selected, or one that cannot be opened, the folder
        // shown is accepted instead.
        const std::string before = m_folder;
        OnListOpen();
        if (m_folder != before)
            return;
    }
    EndDialog(IDOK);
}
