// calvexhost: a small host program of the extension library. It loads
// libcalvex.so with dlopen, binds its own unixODBC connection with
// kz_sethdbc, owns a top-level window of the window layer it shares with
// the library (the parent of report views and the receiver of the
// redirected progress and wait messages), pumps its messages, and runs a
// command script:
//   an expression          evaluated by calvex, the result read from the
//                          result symbols
//   remote BRANCH SQL      sent to the branch's data-management server
//   report CODE [PARAMS]   the report template CODE run into a slot under
//                          the window (its connection: CALVEXHOST_CONNECT)
//   save SLOT FILE         the report's grid as an HTML page
//   destroy SLOT           the report stopped and destroyed (message 1167)
//   csv FILE [SEPARATOR]   a delimited text file into a temporary table
//   xml TABLE FILE         an XML document into the temporary table #TABLE
//   picker                 the directory's picker of users and groups (the
//                          directory's settings: platform/directory/)
//   info X Y TEXT          the information window at the screen point ('#'
//                          starts a line) until Esc, Enter or a click
//                          closes it (Ctrl+C copies its text)
//   picture FILE W H N OUT the picture strip FILE cut into W x H cells, cell
//                          N saved to the BMP file OUT
//   editor MS TEXT         the host's script editor over the window with
//                          TEXT for MS milliseconds or until Esc (its keys:
//                          Ctrl+F, F3, Ctrl+H/L ...); its text printed
//   pause MS               messages pumped for MS milliseconds
//
//   calvexhost [--library PATH] [--png FILE] [--seconds N] SCRIPT
//
// --png writes the window to a PNG file after the script (headless);
// --seconds keeps the window up after the script until it is closed or the
// seconds have passed (on the X display when DISPLAY is set).
//
// The connection comes from the environment, never from the command line
// (a password there would show in the process list): CALVEXHOST_CONNECT is
// the ODBC connect string of the host's own connection and, when set,
// CALVEXHOST_BRANCHES the connect string the branch server list is read
// with (sprbranch). Texts are code page 1251 inside and UTF-8 on the
// terminal.
#include <dlfcn.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "examples/example_main.h"
#include "platform/kernel/odbc.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/timeapi.h"
#include "platform/window/winuser.h"

namespace {

// The message the library posts when a destroyed report's window may go,
// and the host's numbers for the redirected progress and wait messages.
constexpr UINT kReportDestroyed = 1167;
constexpr UINT kProgressOpen = WM_APP + 1, kProgressStep = WM_APP + 2, kProgressClose = WM_APP + 3;
constexpr UINT kWaitShow = WM_APP + 4, kWaitSecond = WM_APP + 5, kWaitClose = WM_APP + 6;

std::string Convert(const std::string& text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string ToTerminal(const char* cp1251)
{
    return Convert(cp1251 ? cp1251 : "", "CP1251", "UTF-8");
}

std::string FromTerminal(const std::string& utf8)
{
    return Convert(utf8, "UTF-8", "CP1251");
}

// The library's exports the host uses.
struct Calvex {
    void* handle = nullptr;
    int32_t (*calvex)(const char*) = nullptr;
    bool (*sethdbc)(void*) = nullptr;
    void (*remoteSetConnectString)(const char*) = nullptr;
    int32_t (*remoteSendSQL)(const char*, const char*, bool, bool, void**, char*, int32_t) = nullptr;
    int32_t (*remoteRecCount)(void*) = nullptr;
    bool (*remoteGoTop)(void*) = nullptr;
    bool (*remoteEOF)(void*) = nullptr;
    int32_t (*remoteSkip)(void*, int32_t) = nullptr;
    bool (*remoteGetString)(void*, int32_t, char*, int32_t) = nullptr;
    int32_t (*errorCount)() = nullptr;
    const char* (*errorMessage)(int32_t) = nullptr;
    int32_t (*redirectProgress)(HWND, uint32_t, uint32_t, uint32_t) = nullptr;
    int32_t (*redirectWait)(HWND, uint32_t, uint32_t, uint32_t) = nullptr;
    int32_t (*reportRun)(const char*, const char*, const char*, HWND, bool) = nullptr;
    int32_t (*reportCheckRun)(int32_t) = nullptr;
    HWND (*reportHwnd)(int32_t) = nullptr;
    void (*reportMove)(int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
    void (*reportSave)(int32_t, const char*) = nullptr;
    void (*reportDestroy)(int32_t) = nullptr;
    int32_t (*reportDestroyWindow)(HWND) = nullptr;
    bool (*createTableFromCsv)(const char*, char) = nullptr;
    bool (*xmlParse)(const char*, const char*) = nullptr;
    bool (*adsPicker)() = nullptr;
    bool (*adsName)(const char*) = nullptr;
    bool (*initComApplication)(const char*, const char*, int32_t, const char*, const char*, const char*,
                               const char*) = nullptr;
    int32_t (*comFormDoModal)(const char*) = nullptr;
    int32_t (*comShowMessageBox)(const char*, const char*, const char*) = nullptr;
    int32_t (*menuAddItem)(const char*, int32_t, const char*, bool, bool, bool, bool, bool, int32_t, int32_t, int32_t,
                           int32_t) = nullptr;
    int32_t (*menuActivate)() = nullptr;
    const char* (*menuParameter)() = nullptr;
    HWND (*editorCreate)(HWND) = nullptr;
    void (*editorInitialise)(HWND) = nullptr;
    int32_t (*editorSetText)(HWND, const char*) = nullptr;
    const char* (*editorGetText)(HWND) = nullptr;
    int32_t (*editorNotify)(HWND, void*) = nullptr;
    int32_t (*editorKeyDown)(HWND, int32_t) = nullptr;
    char** str = nullptr;
    double* dbt = nullptr;

    template <typename F>
    bool Bind(F& target, const char* name)
    {
        target = reinterpret_cast<F>(dlsym(handle, name));
        if (!target)
            std::fprintf(stderr, "calvexhost: the library has no export %s\n", name);
        return target != nullptr;
    }
    bool Load(const std::string& path)
    {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "calvexhost: cannot load %s: %s\n", path.c_str(), dlerror());
            return false;
        }
        return Bind(calvex, "calvex") && Bind(sethdbc, "kz_sethdbc") &&
               Bind(remoteSetConnectString, "kz_remoteSetConnectString") && Bind(remoteSendSQL, "kz_remoteSendSQL") &&
               Bind(remoteRecCount, "kz_remoteRecCount") && Bind(remoteGoTop, "kz_remoteGoTop") &&
               Bind(remoteEOF, "kz_remoteEOF") && Bind(remoteSkip, "kz_remoteSkip") &&
               Bind(remoteGetString, "kz_remoteGetString") && Bind(errorCount, "calvex_errorcount") &&
               Bind(errorMessage, "calvex_errormessage") && Bind(str, "calvex_str") && Bind(dbt, "calvex_dbt") &&
               Bind(redirectProgress, "kz_redirectprogressbar") && Bind(redirectWait, "kz_redirectwaitwindow") &&
               Bind(reportRun, "kz_report_run") && Bind(reportCheckRun, "kz_report_checkrun") &&
               Bind(reportHwnd, "kz_report_hwnd") && Bind(reportMove, "kz_report_movewindow") &&
               Bind(reportSave, "kz_report_save") && Bind(reportDestroy, "kz_report_destroy") &&
               Bind(reportDestroyWindow, "kz_report_destroywindow") &&
               Bind(createTableFromCsv, "kz_createtablefromcsv") && Bind(xmlParse, "kz_xml_parse") &&
               Bind(adsPicker, "kz_getadspicker") && Bind(adsName, "kz_getadsname") &&
               Bind(initComApplication, "kz_initComApplication") && Bind(comFormDoModal, "kz_comFormDoModal") &&
               Bind(comShowMessageBox, "kz_comShowMessageBox") && Bind(menuAddItem, "kz_menuAddItem") &&
               Bind(menuActivate, "kz_menuActivate") && Bind(menuParameter, "kz_menuParameter") &&
               Bind(editorCreate, "kz_scilexer_createeditor") &&
               Bind(editorInitialise, "kz_scilexer_initialiseeditor") && Bind(editorSetText, "kz_scilexer_settext") &&
               Bind(editorGetText, "kz_scilexer_gettext") && Bind(editorNotify, "kz_scilexer_notify") &&
               Bind(editorKeyDown, "kz_scilexer_keydown");
    }
};

void Evaluate(Calvex& lib, const std::string& line)
{
    const int32_t before = lib.errorCount();
    const int32_t code = lib.calvex(FromTerminal(line).c_str());
    switch (code) {
    case 1: std::printf("  logical: %s\n", *lib.dbt != 0 ? "true" : "false"); break;
    case 2: std::printf("  integer: %.0f\n", *lib.dbt); break;
    case 3: std::printf("  number: %g\n", *lib.dbt); break;
    case 4: std::printf("  date: %s\n", ToTerminal(*lib.str).c_str()); break;
    case 5: std::printf("  text: %s\n", ToTerminal(*lib.str).c_str()); break;
    case 6: std::printf("  (no value)\n"); break;
    case 7: std::printf("  (binary value)\n"); break;
    default:
        std::printf("  failed\n");
        for (int32_t i = before; i < lib.errorCount(); ++i)
            std::printf("  %s\n", ToTerminal(lib.errorMessage(i)).c_str());
        break;
    }
}

void Remote(Calvex& lib, const std::string& rest)
{
    const size_t blank = rest.find(' ');
    const std::string branch = rest.substr(0, blank);
    const std::string sql = blank == std::string::npos ? "" : FromTerminal(rest.substr(blank + 1));
    void* client = nullptr;
    char error[512] = {};
    const int32_t rc = lib.remoteSendSQL(branch.c_str(), sql.c_str(), true, true, &client, error, sizeof error);
    if (rc != 0) {
        std::printf("  failed (%d): %s\n", rc, ToTerminal(error).c_str());
        return;
    }
    std::printf("  %d rows\n", lib.remoteRecCount(client));
    for (lib.remoteGoTop(client); !lib.remoteEOF(client); lib.remoteSkip(client, 1)) {
        std::string row;
        char value[256];
        for (int32_t field = 0; lib.remoteGetString(client, field, value, sizeof value - 1); ++field)
            row += (field ? " | " : "") + ToTerminal(value);
        std::printf("  %s\n", row.c_str());
    }
}

// A file named in the script: relative names are the script's neighbours.
std::string ScriptFile(const std::string& script, const std::string& name)
{
    const std::filesystem::path path(name);
    return path.is_absolute() ? name : (std::filesystem::path(script).parent_path() / path).string();
}

// "csv FILE [SEPARATOR]": the file into a temporary table of the host's
// connection; its name, row count and one value.
void ImportCsv(Calvex& lib, const std::string& script, const std::string& rest)
{
    const size_t blank = rest.find(' ');
    const std::string file = ScriptFile(script, rest.substr(0, blank));
    const char separator = blank == std::string::npos || blank + 1 >= rest.size() ? ';' : rest[blank + 1];
    if (!lib.createTableFromCsv(file.c_str(), separator)) {
        std::printf("  failed: %s\n", ToTerminal(*lib.str).c_str());
        return;
    }
    const std::string table = *lib.str;
    std::printf("  table %s\n", table.c_str());
    Evaluate(lib, "QUERY('SELECT COUNT(*) FROM " + table + "')");
    Evaluate(lib, "QUERY('SELECT field2 FROM " + table + " WHERE field1 = ''A2''')");
}

// "xml TABLE FILE": the document into the temporary table #TABLE; its row
// count and the text of the first item.
void ParseXml(Calvex& lib, const std::string& script, const std::string& rest)
{
    const size_t blank = rest.find(' ');
    const std::string table = rest.substr(0, blank);
    std::ifstream in(ScriptFile(script, blank == std::string::npos ? "" : rest.substr(blank + 1)), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || !lib.xmlParse(table.c_str(), text.c_str())) {
        std::printf("  failed\n");
        return;
    }
    Evaluate(lib, "QUERY('SELECT COUNT(*) FROM #" + table + "')");
    Evaluate(lib, "QUERY('SELECT value FROM #" + table + " WHERE object = ''item'' AND fclose = 0')");
}

// "picker": the directory's users and groups picked in the library's
// picker; their GUIDs and names.
void Picker(Calvex& lib)
{
    if (!lib.adsPicker()) {
        std::printf("  failed\n");
        return;
    }
    const std::string picked = *lib.str;
    std::printf("  picked: %s\n", picked.empty() ? "(none)" : picked.c_str());
    for (size_t start = 0; !picked.empty() && start <= picked.size();) {
        const size_t comma = std::min(picked.find(',', start), picked.size());
        const std::string guid = picked.substr(start, comma - start);
        std::printf("  %s: %s\n", guid.c_str(), lib.adsName(guid.c_str()) ? ToTerminal(*lib.str).c_str() : "?");
        start = comma + 1;
    }
}

// "picture FILE W H N OUT": one cell of a picture strip saved as a BMP.
void SavePictureCell(Calvex& lib, const std::string& args)
{
    auto load = reinterpret_cast<bool (*)(int32_t, const char*, int32_t, int32_t)>(dlsym(lib.handle, "kz_loadPicture"));
    auto count = reinterpret_cast<int32_t (*)()>(dlsym(lib.handle, "kz_getImageCount"));
    auto save = reinterpret_cast<bool (*)(const char*, int32_t)>(dlsym(lib.handle, "kz_savePicture"));
    char file[1024] = {}, out[1024] = {};
    int w = 0, h = 0, n = 0;
    if (!load || !count || !save || std::sscanf(args.c_str(), "%1023s %d %d %d %1023s", file, &w, &h, &n, out) < 5) {
        std::printf("  failed\n");
        return;
    }
    const bool loaded = load(0, file, w, h);
    std::printf("  loaded: %s, cells: %d, saved: %s\n", loaded ? "yes" : "no", count(), save(out, n) ? "yes" : "no");
}

// "msgbox TEXT": the forms engine's Yes/No box asking the question; the
// code of the button (6 Yes, 7 No, 0 closed).
void MessageBoxCommand(Calvex& lib, const std::string& text)
{
    std::printf("  answer: %d\n", lib.comShowMessageBox("Вопрос", FromTerminal(text).c_str(), ""));
}

// "form FILE": a form description run modally; its "MessageBoxResult".
void FormCommand(Calvex& lib, const std::string& script, const std::string& name)
{
    std::ifstream file(ScriptFile(script, name), std::ios::binary);
    if (!file) {
        std::printf("  cannot read %s\n", name.c_str());
        return;
    }
    const std::string description((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!lib.initComApplication("", nullptr, 0, nullptr, nullptr, nullptr, nullptr)) {
        std::printf("  the forms engine could not be set up\n");
        return;
    }
    std::printf("  result: %d\n", lib.comFormDoModal(description.c_str()));
}

// "menu": a context menu with a sub-menu at the mouse, pictures from the
// library's strip 131; the id chosen and its item's parameter (0 and
// nothing when dismissed).
void MenuCommand(Calvex& lib)
{
    lib.menuAddItem("Открыть", 1, "open", true, false, false, false, false, 131, 1, -1, 0);
    lib.menuAddItem("", -1, "", false, false, false, false, true, 0, -1, -1, 0);
    lib.menuAddItem("Экспорт", 2, "export", false, false, false, false, false, 131, 10, -1, 0);
    lib.menuAddItem("В HTML", 21, "html", false, false, false, false, false, 131, 15, -1, 2);
    lib.menuAddItem("В XML", 22, "xml", false, false, false, false, false, 0, -1, -1, 2);
    const int32_t chosen = lib.menuActivate();
    std::printf("  chosen: %d %s\n", chosen, lib.menuParameter());
}

Calvex* g_lib = nullptr;
std::vector<int32_t> g_slots;  // the reports run into the window
int g_destroyedWindows = 0;
HWND g_editor = nullptr;    // the script editor of the editor command, while it runs
bool g_editorDone = false;  // Esc the library did not take ends the command

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The editor's shortcut keys go to the library before the editor
        // sees them, as a host's key preview does.
        if (g_editor && msg.hwnd == g_editor && msg.message == WM_KEYDOWN) {
            if (g_lib->editorKeyDown(g_editor, static_cast<int32_t>(msg.wParam)))
                continue;
            if (msg.wParam == VK_ESCAPE) {
                g_editorDone = true;
                continue;
            }
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps the window's messages until done() or the milliseconds have passed.
template <typename Done>
bool PumpUntil(Done done, uint32_t ms)
{
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (static_cast<int32_t>(GetTickCount() - end) >= 0)
            return false;
        Pump();
        Sleep(10);
    }
    return true;
}

// The visible top-level windows of the display, in a list.
BOOL CALLBACK CollectVisible(HWND window, LPARAM list)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// "info X Y TEXT": the library's information window. It waits for a
// person, as the message box does: "shown: yes" once the window is on the
// screen, "closed" when Esc, Enter or a click has closed it; a window that
// never showed (a blank text) answers "shown: no".
void ShowInfo(Calvex& lib, const std::string& args)
{
    auto show = reinterpret_cast<void* (*)(const char*, int32_t, int32_t, int32_t, int32_t)>(
        dlsym(lib.handle, "kz_showInfoWindow"));
    int x = 0, y = 0, used = 0;
    if (!show || std::sscanf(args.c_str(), "%d %d %n", &x, &y, &used) < 2) {
        std::printf("  failed\n");
        return;
    }
    const std::vector<HWND> before = VisibleWindows();
    const bool made = show(FromTerminal(args.substr(static_cast<size_t>(used))).c_str(), x, y, -1, -1) != nullptr;
    Pump();
    HWND shown = nullptr;
    for (HWND window : VisibleWindows())
        if (std::find(before.begin(), before.end(), window) == before.end())
            shown = window;
    std::printf("  shown: %s\n", made && shown ? "yes" : "no");
    std::fflush(stdout);
    if (!made || !shown)
        return;
    PumpUntil([shown] { return !IsWindow(shown) || !IsWindowVisible(shown); }, 3600 * 1000);
    std::printf("  closed\n");
}

// The reports fill the window's client area.
void LayoutReports(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    for (int32_t slot : g_slots)
        g_lib->reportMove(slot, 0, 0, client.right, client.bottom);
}

const char* TextOf(LPARAM text)
{
    return text ? reinterpret_cast<const char*>(text) : "";
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kReportDestroyed:
        std::printf("  host: the library asks to destroy a report's window (1167): %s\n",
                    g_lib && g_lib->reportDestroyWindow(reinterpret_cast<HWND>(wParam)) ? "destroyed" : "none");
        ++g_destroyedWindows;
        return 0;
    case kProgressOpen:
        std::printf("  host window: progress \"%s\" of %d\n", ToTerminal(TextOf(lParam)).c_str(),
                    static_cast<int>(wParam));
        SetWindowTextA(window, TextOf(lParam));
        return 0;
    case kProgressStep:
        std::printf("  host window: progress %d %s\n", static_cast<int>(wParam), ToTerminal(TextOf(lParam)).c_str());
        return 0;
    case kProgressClose:
        std::printf("  host window: progress closed\n");
        SetWindowTextA(window, "calvexhost");
        return 0;
    case kWaitShow: std::printf("  host window: wait \"%s\"\n", ToTerminal(TextOf(lParam)).c_str()); return 0;
    case kWaitClose: std::printf("  host window: wait closed\n"); return 0;
    case WM_KEYDOWN: std::printf("  host window: key %u\n", static_cast<unsigned>(wParam)); return 0;
    case WM_SIZE:
        if (g_lib)
            LayoutReports(window);
        if (g_editor)
            MoveWindow(g_editor, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        // The editor fills the window: the keyboard goes on to it.
        if (g_editor)
            SetFocus(g_editor);
        return 0;
    case WM_NOTIFY:
        if (g_editor && lParam && reinterpret_cast<const NMHDR*>(lParam)->hwndFrom == g_editor)
            g_lib->editorNotify(g_editor, reinterpret_cast<void*>(lParam));
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND MakeHostWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &HostWindowProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "CalvexHostWindow";
    if (!RegisterClassA(&wc))
        return nullptr;
    return CreateWindowExA(0, "CalvexHostWindow", "calvexhost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 800, 600,
                           nullptr, nullptr, nullptr, nullptr);
}

void Report(Calvex& lib, HWND window, const std::string& rest, const char* connect)
{
    const size_t blank = rest.find(' ');
    const std::string code = FromTerminal(rest.substr(0, blank));
    const std::string parameters = blank == std::string::npos ? "" : FromTerminal(rest.substr(blank + 1));
    const int32_t slot = lib.reportRun(code.c_str(), parameters.c_str(), connect ? connect : "", window, true);
    if (slot < 0) {
        std::printf("  the report could not be started\n");
        return;
    }
    g_slots.push_back(slot);
    LayoutReports(window);
    const bool done = PumpUntil([&] { return lib.reportCheckRun(slot) == 1; }, 120000);
    std::printf("  report in slot %d: %s\n", slot, done ? "computed" : "still running after 2 minutes");
    InvalidateRect(lib.reportHwnd(slot), nullptr, TRUE);
    Pump();
}

// "editor MS TEXT": the library's script editor fills the window with TEXT
// for MS milliseconds or until an Esc the library leaves alone; a person
// types into it, and its text is printed.
void EditorCommand(Calvex& lib, HWND window, const std::string& args)
{
    int ms = 0, used = 0;
    if (std::sscanf(args.c_str(), "%d %n", &ms, &used) < 1 || ms < 0) {
        std::printf("  usage: editor MS TEXT\n");
        return;
    }
    HWND editor = lib.editorCreate(window);
    if (!editor) {
        std::printf("  the editor could not be made\n");
        return;
    }
    lib.editorInitialise(editor);
    lib.editorSetText(editor, FromTerminal(args.substr(static_cast<size_t>(used))).c_str());
    RECT client{};
    GetClientRect(window, &client);
    MoveWindow(editor, 0, 0, client.right, client.bottom, TRUE);
    ShowWindow(editor, SW_SHOW);
    SetFocus(editor);
    g_editor = editor;
    g_editorDone = false;
    std::printf("  editor: shown\n");
    std::fflush(stdout);
    PumpUntil([editor] { return g_editorDone || !IsWindow(editor); }, static_cast<uint32_t>(ms));
    if (IsWindow(editor)) {
        std::printf("  text: %s\n", ToTerminal(lib.editorGetText(editor)).c_str());
        DestroyWindow(editor);
    }
    g_editor = nullptr;
}

void Destroy(Calvex& lib, int32_t slot)
{
    const int before = g_destroyedWindows;
    lib.reportDestroy(slot);
    std::erase(g_slots, slot);
    if (!PumpUntil([before] { return g_destroyedWindows > before; }, 10000))
        std::printf("  no report in slot %d\n", slot);
}

std::string DefaultLibrary(const char* self)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical(self, ec);
    return (exe.parent_path().parent_path().parent_path() / "calvex" / "libcalvex.so").string();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string library;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else if ((std::strcmp(argv[i], "--png") == 0 || std::strcmp(argv[i], "--seconds") == 0) && i + 1 < argc)
            ++i;
        else
            script = argv[i];
    }
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (script.empty()) {
        std::fprintf(stderr, "usage: calvexhost [--library PATH] [--png FILE] [--seconds N] SCRIPT\n"
                             "  CALVEXHOST_CONNECT: ODBC connect string of the host's connection\n"
                             "  CALVEXHOST_BRANCHES: connect string of the branch server list\n");
        return 2;
    }
    if (library.empty())
        library = DefaultLibrary(argv[0]);
    std::ifstream in(script);
    if (!in) {
        std::fprintf(stderr, "calvexhost: cannot read %s\n", script.c_str());
        return 2;
    }
    if (!OpenExampleDisplay("calvexhost", options, false))
        return 1;
    Calvex lib;
    if (!lib.Load(library))
        return 1;
    g_lib = &lib;
    // The window the reports go into and the progress and wait messages
    // of the library's evaluator are sent to.
    HWND window = MakeHostWindow();
    if (!window) {
        std::fprintf(stderr, "calvexhost: the window could not be made\n");
        return 1;
    }
    lib.redirectProgress(window, kProgressOpen, kProgressStep, kProgressClose);
    lib.redirectWait(window, kWaitShow, kWaitSecond, kWaitClose);
    Pump();

    // The host's own connection, lent to the library.
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    bool connected = false;
    if (const char* connect = std::getenv("CALVEXHOST_CONNECT")) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        connected = SQL_SUCCEEDED(
            SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        if (!connected) {
            std::fprintf(stderr, "calvexhost: the host's connection failed\n");
            return 1;
        }
        std::printf("host: connected, the library is bound: %s\n", lib.sethdbc(dbc) ? "yes" : "no");
    }
    if (const char* branches = std::getenv("CALVEXHOST_BRANCHES"))
        lib.remoteSetConnectString(branches);

    const char* connect = std::getenv("CALVEXHOST_CONNECT");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::printf("> %s\n", line.c_str());
        if (line.rfind("remote ", 0) == 0)
            Remote(lib, line.substr(7));
        else if (line.rfind("report ", 0) == 0)
            Report(lib, window, line.substr(7), connect);
        else if (line.rfind("save ", 0) == 0 && line.find(' ', 5) != std::string::npos)
            lib.reportSave(std::atoi(line.c_str() + 5), line.substr(line.find(' ', 5) + 1).c_str());
        else if (line.rfind("destroy ", 0) == 0)
            Destroy(lib, std::atoi(line.c_str() + 8));
        else if (line.rfind("csv ", 0) == 0)
            ImportCsv(lib, script, line.substr(4));
        else if (line.rfind("xml ", 0) == 0)
            ParseXml(lib, script, line.substr(4));
        else if (line == "picker")
            Picker(lib);
        else if (line.rfind("info ", 0) == 0)
            ShowInfo(lib, line.substr(5));
        else if (line.rfind("picture ", 0) == 0)
            SavePictureCell(lib, line.substr(8));
        else if (line.rfind("msgbox ", 0) == 0)
            MessageBoxCommand(lib, line.substr(7));
        else if (line.rfind("form ", 0) == 0)
            FormCommand(lib, script, line.substr(5));
        else if (line == "menu")
            MenuCommand(lib);
        else if (line.rfind("editor ", 0) == 0)
            EditorCommand(lib, window, line.substr(7));
        else if (line.rfind("pause ", 0) == 0)
            PumpUntil([] { return false; }, static_cast<uint32_t>(std::atoi(line.c_str() + 6)));
        else
            Evaluate(lib, line);
        Pump();
        std::fflush(stdout);
    }
    if (options.png && !WriteExampleFrame(window, options.png))
        std::fprintf(stderr, "calvexhost: the window could not be written to %s\n", options.png);
    if (options.seconds > 0)
        RunExampleLoop(options);
    // The library is unloaded first (its report views go with it), then
    // the window; the host's connection is its own.
    dlclose(lib.handle);
    g_lib = nullptr;
    if (IsWindow(window))
        DestroyWindow(window);
    CloseX11Display();
    if (connected) {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    return 0;
}
