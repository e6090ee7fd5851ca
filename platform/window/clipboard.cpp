// The process-wide clipboard with the two text formats, each made from the
// other on request. On a display with a clipboard of its own (X), what the
// program puts here is offered there when the clipboard is closed, and
// while another program holds the display's clipboard, reading a text here
// asks that program.
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "platform/window/display_backend.h"
#include "platform/window/dropfiles.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace winsys;

namespace {

struct Clipboard {
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HGLOBAL> data;  // blocks the clipboard owns
    std::set<UINT> made;           // formats made from another one
    bool changed = false;          // the program put data on it since it opened it
    bool fetched = false;          // the data came from another program of the display
    bool lostWhileOpen = false;    // another program took the display's clipboard meanwhile
    bool announcing = false;       // the program's new data is being offered to the display
    bool lostWhileAnnouncing = false;
    DWORD sequence = 0;  // counts the times the contents went
};

Clipboard& C()
{
    static auto* c = new Clipboard;
    return *c;
}

bool OpenedByMe()
{
    return C().open && C().openThread == GetCurrentThreadId();
}

void FreeAll()
{
    for (auto& [f, h] : C().data)
        if (h)
            GlobalFree(h);
    C().data.clear();
    C().made.clear();
    C().fetched = false;
    ++C().sequence;
}

HGLOBAL CopyBlock(const void* bytes, size_t n)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!h)
        return nullptr;
    std::memcpy(GlobalLock(h), bytes, n);
    GlobalUnlock(h);
    return h;
}

// Text of a block up to its terminator (or its end).
template <class Char>
std::basic_string<Char> BlockText(HGLOBAL h)
{
    size_t n = GlobalSize(h) / sizeof(Char);
    const Char* p = static_cast<const Char*>(GlobalLock(h));
    std::basic_string<Char> s;
    if (p) {
        size_t len = 0;
        while (len < n && p[len])
            ++len;
        s.assign(p, len);
    }
    GlobalUnlock(h);
    return s;
}

// Makes a missing text format from the other one.
HGLOBAL Synthesize(UINT format)
{
    auto& d = C().data;
    if (format == CF_UNICODETEXT) {
        auto it = d.find(CF_TEXT);
        if (it == d.end() || !it->second)
            return nullptr;
        std::string a = BlockText<char>(it->second);
        std::u16string w;
        w.reserve(a.size());
        for (unsigned char c : a)
            w.push_back(Cp1251ToUnicode(c));
        return CopyBlock(w.c_str(), (w.size() + 1) * sizeof(char16_t));
    }
    if (format == CF_TEXT) {
        auto it = d.find(CF_UNICODETEXT);
        if (it == d.end() || !it->second)
            return nullptr;
        std::u16string w = BlockText<char16_t>(it->second);
        std::string a;
        a.reserve(w.size());
        for (char16_t u : w) {
            bool ok;
            char c = Cp1251FromUnicode(u, &ok);
            a.push_back(ok ? c : '?');
        }
        return CopyBlock(a.c_str(), a.size() + 1);
    }
    return nullptr;
}

}  // namespace

BOOL OpenClipboard(HWND owner)
{
    std::lock_guard g(Lock());
    if (C().open && !OpenedByMe()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    C().open = true;
    C().openThread = GetCurrentThreadId();
    C().openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    bool announce;
    {
        std::lock_guard g(Lock());
        if (!OpenedByMe()) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        C().open = false;
        C().openWindow = nullptr;
        announce = C().changed;
        // Another program's data is asked for afresh each time.
        if ((C().lostWhileOpen || C().fetched) && !announce)
            FreeAll();
        C().changed = false;
        C().lostWhileOpen = false;
        C().announcing = announce && CurrentDisplayBackend();
    }
    // What the program put there is offered to the display's programs.
    auto* backend = CurrentDisplayBackend();
    if (!backend || !announce)
        return TRUE;
    backend->ClipboardAnnounce();
    // A loss noticed meanwhile may be that of the data before: it counts
    // only when another program holds the clipboard now.
    bool lostMeanwhile;
    {
        std::lock_guard g(Lock());
        lostMeanwhile = C().lostWhileAnnouncing;
        C().announcing = false;
        C().lostWhileAnnouncing = false;
    }
    if (lostMeanwhile && backend->ClipboardOwnedElsewhere())
        winsys::ClipboardTakenElsewhere();
    return TRUE;
}

BOOL EmptyClipboard()
{
    HWND oldOwner;
    {
        std::lock_guard g(Lock());
        if (!OpenedByMe()) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        oldOwner = C().owner;
        FreeAll();
        C().owner = C().openWindow;
        C().changed = true;
    }
    if (oldOwner && IsWindow(oldOwner))
        SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    std::lock_guard g(Lock());
    if (!OpenedByMe()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto& d = C().data;
    auto it = d.find(format);
    if (it != d.end() && it->second && it->second != data)
        GlobalFree(it->second);
    d[format] = data;
    C().made.erase(format);
    C().changed = true;
    C().fetched = false;
    // A text format given anew replaces what was made from the old one.
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
        if (auto o = d.find(other); o != d.end() && C().made.count(other)) {
            if (o->second)
                GlobalFree(o->second);
            d.erase(o);
            C().made.erase(other);
        }
    }
    return data;
}

namespace {

bool IsText(UINT format)
{
    return format == CF_TEXT || format == CF_UNICODETEXT;
}

// The text of another program of the display, taken into the clipboard
// while it is open (the lock is released while that program answers).
void FetchFromDisplay(std::unique_lock<std::recursive_mutex>& g)
{
    auto* backend = CurrentDisplayBackend();
    auto settled = [] {
        return (!C().data.empty() && !C().fetched) || C().data.count(CF_UNICODETEXT) || C().data.count(CF_TEXT);
    };
    if (!backend || settled())
        return;
    g.unlock();
    std::u16string text;
    bool got = backend->ClipboardOwnedElsewhere() && backend->ClipboardFetchText(&text);
    g.lock();
    if (!got || !OpenedByMe() || settled())
        return;
    if (HGLOBAL h = CopyBlock(text.c_str(), (text.size() + 1) * sizeof(char16_t))) {
        C().data[CF_UNICODETEXT] = h;
        C().fetched = true;
    }
}

// Another program's data of a registered format (asked for under its name)
// or its file list (text/uri-list, made into a DROPFILES block), taken into
// the clipboard while it is open.
void FetchFormatFromDisplay(std::unique_lock<std::recursive_mutex>& g, UINT format)
{
    auto* backend = CurrentDisplayBackend();
    if (!backend || C().data.count(format) || (!C().data.empty() && !C().fetched))
        return;
    char name[256] = {};
    if (format == CF_HDROP)
        std::strcpy(name, "text/uri-list");
    else if (GetAtomNameA(static_cast<ATOM>(format), name, sizeof name) == 0)
        return;
    g.unlock();
    std::string bytes;
    const bool got = backend->ClipboardOwnedElsewhere() && backend->ClipboardFetchTarget(name, &bytes);
    g.lock();
    if (!got || !OpenedByMe() || C().data.count(format) || (!C().data.empty() && !C().fetched))
        return;
    HGLOBAL h = nullptr;
    if (format == CF_HDROP) {
        const std::vector<std::string> paths = PathsOfUriList(bytes);
        if (paths.empty())
            return;
        h = MakeDropFilesBlock(paths);
    } else {
        h = CopyBlock(bytes.data(), bytes.size());
    }
    if (h) {
        C().data[format] = h;
        C().fetched = true;
    }
}

}  // namespace

HANDLE GetClipboardData(UINT format)
{
    std::unique_lock g(Lock());
    if (!OpenedByMe()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (IsText(format))
        FetchFromDisplay(g);
    else if (format == CF_HDROP || format >= 0xC000)
        FetchFormatFromDisplay(g, format);
    auto& d = C().data;
    auto it = d.find(format);
    if (it != d.end())
        return it->second;
    HGLOBAL made = Synthesize(format);
    if (made) {
        d[format] = made;
        C().made.insert(format);
    }
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    {
        std::lock_guard g(Lock());
        auto& d = C().data;
        if (d.count(format))
            return TRUE;
        if (format == CF_TEXT && d.count(CF_UNICODETEXT))
            return TRUE;
        if (format == CF_UNICODETEXT && d.count(CF_TEXT))
            return TRUE;
        if (!d.empty() || !IsText(format))
            return FALSE;
    }
    // Another program of the display may hold text.
    auto* backend = CurrentDisplayBackend();
    return backend && backend->ClipboardOwnedElsewhere() && backend->ClipboardHasText() ? TRUE : FALSE;
}

DWORD GetClipboardSequenceNumber()
{
    std::lock_guard g(Lock());
    return C().sequence;
}

HWND GetClipboardOwner()
{
    std::lock_guard g(Lock());
    return C().owner;
}

HWND GetOpenClipboardWindow()
{
    std::lock_guard g(Lock());
    return C().open ? C().openWindow : nullptr;
}

UINT RegisterClipboardFormatA(LPCSTR name)
{
    return RegisterWindowMessageA(name);
}

bool winsys::ClipboardSnapshotText(std::u16string* text)
{
    std::lock_guard g(Lock());
    auto& d = C().data;
    if (auto it = d.find(CF_UNICODETEXT); it != d.end() && it->second) {
        *text = BlockText<char16_t>(it->second);
        return true;
    }
    if (auto it = d.find(CF_TEXT); it != d.end() && it->second) {
        std::string a = BlockText<char>(it->second);
        text->clear();
        for (unsigned char c : a)
            text->push_back(Cp1251ToUnicode(c));
        return true;
    }
    return false;
}

bool winsys::ClipboardSnapshotHtml(std::string* html)
{
    const UINT format = RegisterClipboardFormatA("HTML Format");
    std::lock_guard g(Lock());
    auto& d = C().data;
    auto it = d.find(format);
    if (it == d.end() || !it->second)
        return false;
    const std::string block = BlockText<char>(it->second);
    // The header's byte offsets of the document; both within the block.
    auto offset = [&](const char* key) -> size_t {
        const size_t at = block.find(key);
        if (at == std::string::npos)
            return std::string::npos;
        return static_cast<size_t>(std::strtoul(block.c_str() + at + std::strlen(key), nullptr, 10));
    };
    const size_t start = offset("StartHTML:"), end = offset("EndHTML:");
    if (start == std::string::npos || end == std::string::npos || start > end || end > block.size())
        return false;
    *html = block.substr(start, end - start);
    return true;
}

void winsys::ClipboardSnapshotRegistered(std::vector<std::pair<std::string, std::string>>* formats)
{
    formats->clear();
    const UINT html = RegisterClipboardFormatA("HTML Format");
    std::lock_guard g(Lock());
    for (const auto& [format, block] : C().data) {
        if (format < 0xC000 || format == html || !block)
            continue;
        char name[256] = {};
        if (GetAtomNameA(static_cast<ATOM>(format), name, sizeof name) == 0)
            continue;
        const size_t size = GlobalSize(block);
        const char* bytes = static_cast<const char*>(GlobalLock(block));
        formats->emplace_back(name, bytes ? std::string(bytes, size) : std::string());
        GlobalUnlock(block);
    }
}

bool winsys::ClipboardSnapshotUriList(std::string* list)
{
    std::lock_guard g(Lock());
    auto it = C().data.find(CF_HDROP);
    if (it == C().data.end() || !it->second)
        return false;
    const std::vector<std::string> paths = DropFilesPaths(it->second);
    if (paths.empty())
        return false;
    *list = UriListOfPaths(paths);
    return true;
}

void winsys::ClipboardTakenElsewhere()
{
    HWND oldOwner;
    {
        std::lock_guard g(Lock());
        if (C().announcing) {
            C().lostWhileAnnouncing = true;  // settled when the offer is made
            return;
        }
        if (C().open) {
            C().lostWhileOpen = true;  // settled when the program closes it
            return;
        }
        oldOwner = C().owner;
        FreeAll();
        C().owner = nullptr;
    }
    // Posted: the display's reader thread never waits for the owner.
    if (oldOwner)
        PostMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
}

void winsys::ForgetClipboardOwner(HWND hWnd)
{
    std::lock_guard g(Lock());
    if (C().owner == hWnd)
        C().owner = nullptr;
    if (C().openWindow == hWnd)
        C().openWindow = nullptr;
}

// ---- the primary selection ----------------------------------------------------------------------

namespace {

std::string& HeadlessPrimary()
{
    static auto* text = new std::string;
    return *text;
}

}  // namespace

BOOL SetPrimarySelectionText(const char* text)
{
    if (!text)
        return FALSE;
    if (auto* backend = CurrentDisplayBackend()) {
        backend->PrimaryOffer(Utf8ToUtf16(Cp1251ToUtf8(text)));
        return TRUE;
    }
    std::lock_guard g(Lock());
    HeadlessPrimary() = text;
    return TRUE;
}

BOOL GetPrimarySelectionText(std::string* text)
{
    if (!text)
        return FALSE;
    if (auto* backend = CurrentDisplayBackend()) {
        std::u16string w;
        if (!backend->PrimaryFetchText(&w))
            return FALSE;
        *text = Utf8ToCp1251(Utf16ToUtf8(w));
        return TRUE;
    }
    std::lock_guard g(Lock());
    *text = HeadlessPrimary();
    return !text->empty();
}
