// The file dialog: the folders and the files of the chosen type in one
// list (folders in brackets first), the name box, the type box, and the
// folder shown above. A double click or Enter on a folder opens it; ".."
// goes up.
#include "core/text/cstring.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/app.h"
#include "ui/framework/commdlg.h"
#include "ui/framework/wndutil.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// DoModal builds the dialog's template in memory and runs it; the handlers below work while it is
// open. m_folder is the folder on show, and Fill rebuilds the list from it and from the patterns
// of the selected type, so a change of either ends in a call to Fill. OK and a double click on a
// file both pass through Accept, which checks the name and writes the chosen path to the buffer
// behind m_ofn. GetNextPathName reads that buffer, while GetPathName prefers the name box as long
// as the window exists.
CG_IMPLEMENT_DYNCREATE(CGFileDialog, CGCommonDialog)

namespace {

constexpr int kFolder = 300;
constexpr int kList = 301;
constexpr int kName = 302;
constexpr int kType = 303;

// "/a/b.txt" gives "/a" and "/b.txt" gives "/", so the root is not lost. A bare "b.txt" gives an
// empty string, which OnInitDialog takes to mean that no folder was preset.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Adds a slash only where the folder does not end in one, so "/" and "x.txt" give "/x.txt" and not
// "//x.txt".
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + "/" + name;
}

std::string CurrentFolder()
{
    char buf[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf[0] ? buf : "/";
}

bool IsFolder(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    // The failure value has every bit set, the directory bit too, so it must be ruled out first or
    // a missing path would pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The text of the list's selected entry; empty when none.
std::string SelectedEntry(HWND list)
{
    const auto index = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    const auto length =
        index < 0 ? LB_ERR : static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    // Covers three cases at once: no selection (LB_ERR is negative), a failed length query and an
    // empty entry.
    if (length <= 0)
        return {};
    // LB_GETTEXT also writes a terminating zero, hence the extra byte; the resize below takes it
    // off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())) <= 0)
        return {};
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string TitleOf(HWND h)
{
    char buf[128] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

}  // namespace

// The list sends these notifications because DoModal creates it with LBS_NOTIFY.
CG_BEGIN_MESSAGE_MAP(CGFileDialog, CGCommonDialog)
CG_ON_CONTROL(LBN_SELCHANGE, kList, OnListSelect)
CG_ON_CONTROL(LBN_DBLCLK, kList, OnListOpen)
CG_ON_CONTROL(CBN_SELCHANGE, kType, OnTypeSelect)
CG_END_MESSAGE_MAP()

CGFileDialog::CGFileDialog(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags,
                           const char* filter, CGWnd* parent)
    : CGCommonDialog(parent),
      m_open(open)
{
    m_ofn.lStructSize = 88;
    // m_ofn points into this object's own buffers and strings, so its pointers hold only while the
    // dialog object lives.
    m_ofn.lpstrFile = m_fileBuffer;
    m_ofn.nMaxFile = sizeof m_fileBuffer;
    m_ofn.lpstrFileTitle = m_fileTitle;
    m_ofn.nMaxFileTitle = sizeof m_fileTitle;
    // The hook flag and lpfnHook go together: DoModal returns IDCANCEL at once if either is
    // absent.
    m_ofn.Flags = flags | OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_SHOWHELP;
    m_ofn.lpfnHook = &CommonDialogHook;
    m_helpId = open ? 28676 : 28677;
    if (defaultExtension) {
        // The member keeps the text alive for lpstrDefExt after the caller's string is gone.
        m_defaultExtension = defaultExtension;
        m_ofn.lpstrDefExt = m_defaultExtension.c_str();
    }
    if (fileName) {
        // At most the buffer's 260 characters; a name that fills it leaves
        // no room for the terminating zero, and DoModal refuses it.
        const size_t n = strnlen(fileName, sizeof m_fileBuffer);
        std::memcpy(m_fileBuffer, fileName, n);
    }
    if (filter) {
        // "Text|*.txt|All|*.*||" becomes zero-terminated pairs of a name and its patterns. The
        // closing '|' is needed: it yields the empty string at which the walks in OnInitDialog and
        // Pattern stop.
        m_filter = filter;
        m_filterList = filter;
        std::replace(m_filterList.begin(), m_filterList.end(), '|', '\0');
        m_ofn.lpstrFilter = m_filterList.c_str();
    }
}

CGFileDialog::~CGFileDialog() = default;

INT_PTR CGFileDialog::DoModal()
{
    if (!(m_ofn.Flags & OFN_ENABLEHOOK) || !m_ofn.lpfnHook || !m_ofn.lpstrFile)
        return IDCANCEL;
    const size_t used = strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile);
    if (used + 1 > m_ofn.nMaxFile)
        return IDCANCEL;
    // Clears everything behind the preset name. GetNextPathName tells a single path from a list by
    // what follows the first zero, so old bytes left there would read as further names.
    std::memset(m_ofn.lpstrFile + used, 0, m_ofn.nMaxFile - used);
    HWND focus = GetFocus();
    const std::string savedFolder = CurrentFolder();
    const char* title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_open ? "Открыть" : "Сохранить как");
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 260, 190, title);
    t.AddItem(SS_LEFT | SS_NOPREFIX, 8, 6, 244, 10, kFolder, "STATIC", "");
    // There is no LBS_SORT, so the list keeps the order in which Fill adds the entries, folders
    // before files.
    t.AddItem(WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 8, 20, 244, 110, kList, "LISTBOX", "");
    t.AddItem(SS_LEFT, 8, 138, 60, 10, 0xFFFF, "STATIC", "&Имя файла:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 70, 136, 182, 12, kName, "EDIT", "");
    t.AddItem(SS_LEFT, 8, 154, 60, 10, 0xFFFF, "STATIC", "&Тип файлов:");
    t.AddItem(WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 70, 152, 182, 60, kType, "COMBOBOX", "");
    t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 170, 60, 14, IDOK, "BUTTON", m_open ? "&Открыть" : "&Сохранить");
    t.AddItem(WS_TABSTOP, 192, 170, 60, 14, IDCANCEL, "BUTTON", "Отмена");
    const int answer = RunBuiltDialog(t);
    // Runs after OK and Cancel alike, so the caller's relative paths mean the same after the
    // dialog as before it.
    SetCurrentDirectoryA(savedFolder.c_str());
    // The window that had the focus may have been destroyed while the dialog was open.
    if (focus && IsWindow(focus))
        ::SetFocus(focus);
    return answer;
}

BOOL CGFileDialog::OnInitDialog()
{
    CGCommonDialog::OnInitDialog();
    const std::string preset(m_ofn.lpstrFile);
    // The start folder comes from the preset path first, then from lpstrInitialDir, and last from
    // the current directory.
    if (!FolderOf(preset).empty())
        m_folder = FolderOf(preset);
    else if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
        m_folder = m_ofn.lpstrInitialDir;
    else
        m_folder = CurrentFolder();
    const size_t slash = preset.find_last_of('/');
    SetDlgItemTextA(m_hWnd, kName, slash == std::string::npos ? preset.c_str() : preset.c_str() + slash + 1);
    HWND types = GetDlgItem(m_hWnd, kType);
    // Only the names go into the box. The walk stops at the same places as the one in Pattern, so
    // an index in the box picks the matching patterns there.
    for (const char* p = m_ofn.lpstrFilter; p && *p;) {
        const char* pattern = p + std::strlen(p) + 1;
        SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
        if (!*pattern)
            break;
        p = pattern + std::strlen(pattern) + 1;
    }
    // nFilterIndex counts from 1 and the box from 0: 2 selects entry 1, and 0 (not set) selects
    // the first entry.
    const int index = m_ofn.nFilterIndex ? static_cast<int>(m_ofn.nFilterIndex) - 1 : 0;
    SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Must follow the selection in the type box, since Fill asks Pattern which entry is selected.
    Fill();
    OnInitDone();
    HWND name = GetDlgItem(m_hWnd, kName);
    ::SetFocus(name);
    SendMessageA(name, EM_SETSEL, 0, -1);
    // FALSE tells the dialog manager to leave the focus where it was just set, on the name box.
    return FALSE;
}

void CGFileDialog::OnInitDone()
{
    CenterWindowOver(m_hWnd, nullptr, -1, -1);
}

// Counts through the pairs until n meets the selected index: with "Text", "*.txt", "All", "*.*"
// and index 1, the second pair is returned. No selection is negative, never equals n and falls
// through to "*.*".
std::string CGFileDialog::Pattern() const
{
    const auto index = static_cast<int>(SendDlgItemMessageA(m_hWnd, kType, CB_GETCURSEL, 0, 0));
    int n = 0;
    for (const char* p = m_ofn.lpstrFilter; p && *p; ++n) {
        const char* pattern = p + std::strlen(p) + 1;
        if (!*pattern)
            break;
        if (n == index)
            return pattern;
        p = pattern + std::strlen(pattern) + 1;
    }
    return "*.*";
}

void CGFileDialog::Fill()
{
    SetDlgItemTextA(m_hWnd, kFolder, m_folder.c_str());
    HWND list = GetDlgItem(m_hWnd, kList);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> folders, files;
    WIN32_FIND_DATAA found{};
    // Folders get a search of their own with "*", because the patterns of the chosen type would
    // hide most of them. "." is dropped, but ".." stays and shows as "[..]", the way up.
    HANDLE search = FindFirstFileA(Join(m_folder, "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == ".")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back("[" + name + "]");
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // A type may list several patterns separated by ';'.
    const std::string patterns = Pattern();
    size_t start = 0;
    // For "*.txt;*.log" (11 characters) the first round takes 0 to 5 and the second 6 to 11; start
    // then becomes 12 and the loop ends. An empty piece, as after a trailing ';', is not searched.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string one = patterns.substr(start, end - start);
        search = one.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA(Join(m_folder, one).c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    files.push_back(found.cFileName);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        start = end + 1;
    }
    // The order is by byte value, so capital Latin letters come before small ones.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    // A file that matches two patterns was collected twice; unique drops only neighbours, so the
    // sort has to come first.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const auto* group : {&folders, &files})
        for (const std::string& name : *group)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

// Leaves m_folder and the list as they were if the path is no folder or cannot be made full.
// GetFullPathNameA also resolves "..", so "/a/b/.." is kept as "/a" and the path does not grow
// with each step up.
void CGFileDialog::Enter(const std::string& folder)
{
    if (!IsFolder(folder))
        return;
    char full[MAX_PATH] = {};
    if (!GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr))
        return;
    m_folder = full;
    Fill();
    // Called last, so that the handler finds m_folder and the list already changed.
    OnFolderChange();
}

void CGFileDialog::OnListSelect()
{
    const std::string name = SelectedEntry(GetDlgItem(m_hWnd, kList));
    // A leading '[' marks a folder entry; selecting one leaves the typed name alone.
    if (!name.empty() && name[0] != '[') {
        SetDlgItemTextA(m_hWnd, kName, name.c_str());
        // The box is set before this call, so GetPathName already gives the new file inside the
        // handler.
        OnFileNameChange();
    }
}

void CGFileDialog::OnListOpen()
{
    const std::string name = SelectedEntry(GetDlgItem(m_hWnd, kList));
    if (name.empty())
        return;
    // "[docs]" has 6 characters, so 4 are taken from position 1: "docs". The size test keeps "[]"
    // from giving an empty name.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        Enter(Join(m_folder, name.substr(1, name.size() - 2)));
    else if (Accept(name))
        EndDialog(IDOK);
}

void CGFileDialog::OnTypeSelect()
{
    // Turns the box's index from 0 into the index from 1 that m_ofn uses; no selection (-1)
    // becomes 0.
    m_ofn.nFilterIndex = static_cast<DWORD>(SendDlgItemMessageA(m_hWnd, kType, CB_GETCURSEL, 0, 0) + 1);
    Fill();
    OnTypeChange();
}

// Returns true only when the dialog may close with this name. The steps build on each other: the
// path is completed first, then checked for existence and length, and only then written to the
// buffer.
bool CGFileDialog::Accept(const std::string& typed)
{
    if (typed.empty())
        return false;
    std::string path = typed.front() == '/' ? typed : Join(m_folder, typed);
    // A typed folder is opened rather than chosen, and the box is cleared for a file name in it.
    if (IsFolder(path)) {
        Enter(path);
        SetDlgItemTextA(m_hWnd, kName, "");
        return false;
    }
    const size_t slash = path.find_last_of('/');
    // The search for a dot starts at the last slash, so dots in folder names do not count: with
    // "txt", "/v1.2/readme" becomes "/v1.2/readme.txt". This precedes the existence test, so the
    // prompts speak of the file that will really be used.
    if (!m_defaultExtension.empty() && path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        path += "." + m_defaultExtension;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
        ShowMessageBox((path + "\nФайл не найден.").c_str(), TitleOf(m_hWnd).c_str(), MB_OK | MB_ICONWARNING, this);
        return false;
    }
    if (!m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists &&
        ShowMessageBox((path + " уже существует.\nЗаменить?").c_str(), TitleOf(m_hWnd).c_str(),
                       MB_YESNO | MB_ICONWARNING, this) != IDYES)
        return false;
    // The terminating zero needs a byte too: a buffer of 260 takes at most 259 characters.
    if (path.size() + 1 > m_ofn.nMaxFile) {
        ShowMessageBox("Слишком длинное имя файла.", TitleOf(m_hWnd).c_str(), MB_OK | MB_ICONWARNING, this);
        return false;
    }
    // The buffer holds the chosen path; OnFileNameOK may still refuse it.
    std::vector<char> previous(m_ofn.lpstrFile, m_ofn.lpstrFile + m_ofn.nMaxFile);
    std::memset(m_ofn.lpstrFile, 0, m_ofn.nMaxFile);
    std::memcpy(m_ofn.lpstrFile, path.c_str(), path.size());
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, the start of the name. For
    // "/a/b.txt" nameAt is 3 and nFileExtension 5; without a dot the latter points at the
    // terminating zero.
    const size_t nameAt = path.find_last_of('/') + 1;
    m_ofn.nFileOffset = static_cast<WORD>(nameAt);
    const size_t dot = path.find('.', nameAt);
    m_ofn.nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : dot + 1);
    if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle) {
        const std::string title = path.substr(nameAt, m_ofn.nMaxFileTitle - 1);
        std::memset(m_ofn.lpstrFileTitle, 0, m_ofn.nMaxFileTitle);
        std::memcpy(m_ofn.lpstrFileTitle, title.c_str(), title.size());
    }
    // A nonzero answer refuses the file. The path buffer then gets its earlier contents back, so a
    // later Cancel does not leave the refused path in it.
    if (OnFileNameOK()) {
        std::memcpy(m_ofn.lpstrFile, previous.data(), previous.size());
        return false;
    }
    return true;
}

void CGFileDialog::OnOK()
{
    char typed[MAX_PATH] = {};
    GetDlgItemTextA(m_hWnd, kName, typed, sizeof typed);
    // Comes before Accept, so a failed data exchange keeps the dialog open with the buffer
    // untouched.
    if (!UpdateData(TRUE))
        return;
    if (Accept(typed))
        EndDialog(IDOK);
}

CString CGFileDialog::GetPathName() const
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        char typed[MAX_PATH] = {};
        GetDlgItemTextA(m_hWnd, kName, typed, sizeof typed);
        if (typed[0])
            return CString(Join(m_folder, typed).c_str());
    }
    // The length is bounded because a buffer filled to its end has no terminating zero.
    return CString(std::string(m_ofn.lpstrFile, strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile)).c_str());
}

// Call with position 1 first and go on until it comes back as 0. For "/d", "a", "b", each ended by
// a zero and the list by one more, the first call skips the folder, returns "/d/a" and sets
// position to 6; the second returns "/d/b" and sets 0.
CString CGFileDialog::GetNextPathName(size_t& position) const
{
    if (position == 0 || !m_ofn.lpstrFile)
        return CString("");
    const char* buffer = m_ofn.lpstrFile;
    const size_t size = m_ofn.nMaxFile;
    const bool explorer = (m_ofn.Flags & OFN_EXPLORER) != 0;
    const char separator = explorer ? '\0' : ' ';
    // Positions count from 1 so that 0 can mean none.
    size_t at = position - 1;
    auto entryEnd = [&](size_t from) {
        size_t i = from;
        while (i < size && buffer[i] && buffer[i] != separator)
            ++i;
        return i;
    };
    const size_t firstEnd = entryEnd(0);
    // A single choice is stored as one full path, not as a folder followed by names, so it is
    // returned whole.
    const bool single = !(m_ofn.Flags & OFN_ALLOWMULTISELECT) ||
                        (explorer ? (firstEnd + 1 >= size || buffer[firstEnd + 1] == 0) : buffer[firstEnd] == 0);
    if (at == 0 && single) {
        position = 0;
        return CString(std::string(buffer, strnlen(buffer, size)).c_str());
    }
    std::string folder(buffer, firstEnd);
    if (!explorer) {
        const size_t blank = folder.find(' ');
        if (blank != std::string::npos)
            folder.resize(blank);
    }
    if (at == 0)
        at = firstEnd + 1;
    const size_t end = entryEnd(at);
    const std::string name(buffer + at, end - at);
    const bool last = explorer ? (end + 1 >= size || buffer[end + 1] == 0) : (end >= size || buffer[end] == 0);
    // One step passes the separator and one more turns the offset into a position counted from 1.
    position = last ? 0 : end + 2;
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return CString((folder + name).c_str());
    // A folder in this system's form ('/') is joined with '/'.
    const char* join = folder.find('/') != std::string::npos ? "/" : "\\";
    return CString((folder + join + name).c_str());
}
