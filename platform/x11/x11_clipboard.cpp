// The CLIPBOARD selection mirrors the program's clipboard text. The display
// owns the selection and answers requests with the clipboard's current
// CF_UNICODETEXT (made from CF_TEXT when only that is there), as UTF-8 with
// "\n" line ends. When another X program takes the selection, its text is
// fetched into the clipboard (as CF_UNICODETEXT with "\r\n" line ends) and
// the display takes the selection back, so that what the program copies
// later is what X programs paste.
#include "platform/x11/x11_clipboard.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/winuser.h"

#include <X11/Xatom.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct State {
    Display* dpy = nullptr;
    Window window = 0;
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, plain = 0, incoming = 0;
};

State g_state;
std::mutex g_mutex;

State Snapshot()
{
    std::lock_guard g(g_mutex);
    return g_state;
}

// Another thread of the program may hold the clipboard open for a moment:
// try for up to a second, as Windows programs do.
bool OpenSoon()
{
    for (int i = 0; i < 100; ++i) {
        if (OpenClipboard(nullptr))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The clipboard's text as UTF-8 with "\n" line ends; false when there is
// none (or the clipboard stays open in another thread).
bool ClipboardText(std::string* out)
{
    if (!OpenSoon())
        return false;
    bool found = false;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        auto* p = static_cast<const char16_t*>(GlobalLock(h));
        size_t n = GlobalSize(h) / sizeof(char16_t), len = 0;
        while (p && len < n && p[len])
            ++len;
        std::string utf8 = p ? Utf16ToUtf8(std::u16string_view(p, len)) : std::string();
        GlobalUnlock(h);
        out->clear();
        for (size_t i = 0; i < utf8.size(); ++i)
            if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n'))
                *out += utf8[i];
        found = true;
    }
    CloseClipboard();
    return found;
}

// Puts UTF-8 text from the X side into the clipboard.
void TakeText(const std::string& utf8)
{
    std::string crlf;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            crlf += '\r';
        crlf += utf8[i];
    }
    std::u16string text = Utf8ToUtf16(crlf);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (!block)
        return;
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(block);
    if (!OpenSoon()) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, block))
        GlobalFree(block);
    CloseClipboard();
}

void Answer(const State& s, const XSelectionRequestEvent& req)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = None;
    // Old clients name no property: the target is the property then.
    Atom property = req.property != None ? req.property : req.target;
    std::string text;
    if (req.selection == s.clipboard && req.target == s.targets) {
        Atom list[] = {s.targets, s.utf8, s.text, s.plain};
        XChangeProperty(s.dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 4);
        reply.xselection.property = property;
    } else if (req.selection == s.clipboard &&
               (req.target == s.utf8 || req.target == s.text || req.target == s.plain) && ClipboardText(&text)) {
        XChangeProperty(s.dpy, req.requestor, property, req.target == s.text ? s.utf8 : req.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        reply.xselection.property = property;
    }
    XSendEvent(s.dpy, req.requestor, False, NoEventMask, &reply);
    XFlush(s.dpy);
}

void Fetched(const State& s, const XSelectionEvent& ev)
{
    if (ev.property != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // Texts sent in pieces (INCR) are not taken: the clipboard keeps
        // what it had.
        if (XGetWindowProperty(s.dpy, s.window, ev.property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            type == s.utf8 && format == 8 && data)
            TakeText(std::string(reinterpret_cast<const char*>(data), count));
        if (data)
            XFree(data);
    }
    XSetSelectionOwner(s.dpy, s.clipboard, s.window, CurrentTime);
    XFlush(s.dpy);
}

}  // namespace

void X11ClipboardAttach(Display* display)
{
    std::lock_guard g(g_mutex);
    State& s = g_state;
    s.dpy = display;
    s.window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    s.clipboard = XInternAtom(display, "CLIPBOARD", False);
    s.targets = XInternAtom(display, "TARGETS", False);
    s.utf8 = XInternAtom(display, "UTF8_STRING", False);
    s.text = XInternAtom(display, "TEXT", False);
    s.plain = XInternAtom(display, "text/plain;charset=utf-8", False);
    s.incoming = XInternAtom(display, "TAVRO_CLIPBOARD", False);
    XSetSelectionOwner(display, s.clipboard, s.window, CurrentTime);
    XFlush(display);
}

void X11ClipboardDetach()
{
    std::lock_guard g(g_mutex);
    if (g_state.dpy && g_state.window)
        XDestroyWindow(g_state.dpy, g_state.window);
    g_state = State{};
}

bool X11ClipboardHandle(const XEvent& event)
{
    State s = Snapshot();
    if (!s.dpy || event.xany.window != s.window)
        return false;
    switch (event.type) {
    case SelectionRequest: Answer(s, event.xselectionrequest); return true;
    case SelectionClear:
        // Another program copied: fetch its text.
        if (event.xselectionclear.selection == s.clipboard) {
            XConvertSelection(s.dpy, s.clipboard, s.utf8, s.incoming, s.window, CurrentTime);
            XFlush(s.dpy);
        }
        return true;
    case SelectionNotify:
        if (event.xselection.selection == s.clipboard)
            Fetched(s, event.xselection);
        return true;
    }
    return false;
}
