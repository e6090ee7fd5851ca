// Key events of the X display: the virtual key comes from the key's symbol
// in the first group (as VirtualKeyFromKeysym names keys), the characters
// from the symbol the event's own group and modifiers give, through its
// Unicode value to code page 1251.
#include "platform/x11/x11_keyboard.h"

#include "platform/kernel/codepage.h"
#include "platform/window/winmsg.h"
#include "platform/x11/x11display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <xkbcommon/xkbcommon.h>

#define XK_MISCELLANY
#include <X11/keysymdef.h>

#include <algorithm>
#include <cstring>

namespace {

// The handle is a plain number cast to a pointer type, with the language identifier in both
// halves. It is compared by value and must not be dereferenced.
HKL LayoutHandle(bool russian)
{
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(russian ? 0x04190419 : 0x04090409));
}

// Windows' characters of Ctrl with a key (by virtual key, whatever the
// layout): Ctrl+A..Z are 1..26.
std::string ControlText(UINT vk)
{
    // The key C (67) gives 67 - 65 + 1 = 3. A key that neither this range nor the switch covers
    // gives an empty string.
    if (vk >= 'A' && vk <= 'Z')
        return std::string(1, static_cast<char>(vk - 'A' + 1));
    switch (vk) {
    case VK_BACK: return "\x7F";
    case VK_RETURN: return "\n";
    case VK_OEM_4: return "\x1B";
    }
    return {};
}

}  // namespace

// Must run before the other methods that use dpy_. Afterwards xkbEvent_ doubles as the sign that
// XKB is present: the other methods test it for a negative value.
void X11Keyboard::Attach(Display* display)
{
    dpy_ = display;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(dpy_, &opcode, &xkbEvent_, &error, &major, &minor)) {
        // Only group changes are asked for, so pressing Shift or Ctrl alone does not send a state
        // event.
        XkbSelectEventDetails(dpy_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
        rulesNames_ = XInternAtom(dpy_, "_XKB_RULES_NAMES", False);
        // XSelectInput replaces this connection's whole event mask for the root window, so any
        // further root events have to be added to this same mask.
        XSelectInput(dpy_, DefaultRootWindow(dpy_), PropertyChangeMask);
    } else {
        xkbEvent_ = -1;
    }
}

void X11Keyboard::ReadKey(XKeyEvent* event, UINT* vk, std::string* text)
{
    // Index 0 is the unshifted symbol of the first group, so with "us,ru" a letter key keeps its
    // Latin virtual key while Russian is active. The event's own symbol is only the fallback.
    KeySym first = XLookupKeysym(event, 0);
    char latin[16];
    KeySym sym = NoSymbol;
    // Called for sym alone; the bytes written to latin are not used.
    XLookupString(event, latin, sizeof latin, &sym, nullptr);
    *vk = VirtualKeyFromKeysym(first);
    if (!*vk)
        *vk = VirtualKeyFromKeysym(sym);
    // The keypad's digits with Num Lock on are the number keys of the pad.
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        *vk = static_cast<UINT>(VK_NUMPAD0 + (sym - XK_KP_0));
    text->clear();
    bool ctrl = (event->state & ControlMask) != 0, alt = (event->state & Mod1Mask) != 0;
    // Ctrl together with Alt goes on to the symbol's own character.
    if (ctrl && !alt) {
        *text = ControlText(*vk);
        return;
    }
    if (sym == XK_Delete || sym == XK_KP_Delete)
        return;  // Delete has no character on Windows
    uint32_t ucs = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
    // The upper limit protects the cast to char16_t below: U+10041 would otherwise be cut to
    // U+0041 and come out as "A".
    if (ucs == 0 || ucs == 0x7F || ucs > 0xFFFF)
        return;
    bool ok = false;
    char c = Cp1251FromUnicode(static_cast<char16_t>(ucs), &ok);
    if (ok)
        text->assign(1, c);
}

// The caller must hold mutex_, and keep it while using the returned reference, because a later
// read clears the vector.
const std::vector<std::string>& X11Keyboard::Layouts()
{
    if (layoutsKnown_)
        return layouts_;
    // Set before reading, so a failed read is remembered as an empty list until MappingChanged,
    // not repeated on every call.
    layoutsKnown_ = true;
    layouts_.clear();
    // The rules names on the root window: rules, model, layouts, variants,
    // options, each ended by a zero byte.
    Atom names = rulesNames_ ? rulesNames_ : XInternAtom(dpy_, "_XKB_RULES_NAMES", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length 1024 counts 32-bit units, so at most 4096 bytes are read.
    if (names != None &&
        XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), names, 0, 1024, False, XA_STRING, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8) {
        std::vector<std::string> fields;
        std::string field;
        for (unsigned long i = 0; i < count; ++i) {
            if (data[i] == 0) {
                fields.push_back(field);
                field.clear();
            } else {
                field += static_cast<char>(data[i]);
            }
        }
        // Keeps a last field that lacks its zero byte; after a final zero this only adds an empty
        // field.
        fields.push_back(field);
        if (fields.size() > 2) {
            std::string all = fields[2];
            size_t start = 0;
            // "us,ru" gives "us" from 0 to 2 and "ru" from 3 to 5, then start is 6 and the loop
            // ends. Empty entries are kept, so that an index stays equal to its group number.
            while (start <= all.size()) {
                size_t end = all.find(',', start);
                if (end == std::string::npos)
                    end = all.size();
                layouts_.push_back(all.substr(start, end - start));
                start = end + 1;
            }
        }
    }
    if (data)
        XFree(data);
    return layouts_;
}

HKL X11Keyboard::LayoutOfGroup(int group)
{
    std::lock_guard g(mutex_);
    const auto& layouts = Layouts();
    // A group outside the list, or an empty list, counts as not Russian.
    bool russian = group >= 0 && static_cast<size_t>(group) < layouts.size() && layouts[group].rfind("ru", 0) == 0;
    return LayoutHandle(russian);
}

// Returns the first match. With "us,de,ru" the Russian handle gives 2 and every other handle gives
// 0. LockGroup ignores the -1 of a failed search.
int X11Keyboard::GroupOfLayout(HKL layout)
{
    std::lock_guard g(mutex_);
    const auto& layouts = Layouts();
    bool russian = layout == LayoutHandle(true);
    for (size_t i = 0; i < layouts.size(); ++i)
        if ((layouts[i].rfind("ru", 0) == 0) == russian)
            return static_cast<int>(i);
    return -1;
}

int X11Keyboard::CurrentGroup()
{
    XkbStateRec state{};
    if (xkbEvent_ < 0 || XkbGetState(dpy_, XkbUseCoreKbd, &state) != Success)
        return 0;
    return state.group;
}

void X11Keyboard::LockGroup(int group)
{
    if (xkbEvent_ >= 0 && group >= 0) {
        XkbLockGroup(dpy_, XkbUseCoreKbd, static_cast<unsigned>(group));
        // Xlib buffers requests; the flush sends the change at once.
        XFlush(dpy_);
    }
}

bool X11Keyboard::HandleXkbEvent(const XEvent& event, int* group)
{
    *group = -1;
    if (event.type == PropertyNotify && rulesNames_ && event.xproperty.window == DefaultRootWindow(dpy_)) {
        if (event.xproperty.atom == rulesNames_) {
            MappingChanged();
            *group = CurrentGroup();
        }
        // Other property changes on the root window also end here, with *group still -1.
        return true;
    }
    // All XKB events share one event type; xkb_type tells them apart.
    if (xkbEvent_ < 0 || event.type != xkbEvent_)
        return false;
    const auto& any = reinterpret_cast<const XkbAnyEvent&>(event);
    if (any.xkb_type == XkbStateNotify) {
        const auto& st = reinterpret_cast<const XkbStateNotifyEvent&>(event);
        if (st.changed & XkbGroupStateMask)
            *group = st.group;
    } else if (any.xkb_type == XkbNewKeyboardNotify || any.xkb_type == XkbMapNotify) {
        MappingChanged();
        *group = CurrentGroup();
    }
    return true;
}

void X11Keyboard::MappingChanged()
{
    // Takes the lock itself and the mutex is not recursive, so it must not be called with mutex_
    // held.
    std::lock_guard g(mutex_);
    layoutsKnown_ = false;
}

void X11Keyboard::KeysDown(std::vector<UINT>* vks, bool* capsLock)
{
    vks->clear();
    char keys[32] = {};
    XQueryKeymap(dpy_, keys);
    // X keycodes start at 8, and the map holds one bit for each: keycode 38 is bit 6 of byte 4.
    // Keys without a virtual key are skipped.
    for (int code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8)))
            if (UINT vk = VirtualKeyFromKeysym(XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(code), 0, 0)))
                vks->push_back(vk);
    // Caps Lock is read from the locked modifiers, not the held keys, since it stays on after
    // release. Without XKB it is reported as off.
    XkbStateRec state{};
    *capsLock =
        xkbEvent_ >= 0 && XkbGetState(dpy_, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask) != 0;
}
