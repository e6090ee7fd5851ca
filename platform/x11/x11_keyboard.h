// The X keyboard for the X11 display (internal to it): key events become
// virtual keys and the characters of the event's layout group, the groups
// are named as keyboard layouts, and the keys held down can be read back
// after a focus change.
#pragma once

#include "platform/kernel/windef.h"

#include <X11/Xlib.h>

#include <mutex>
#include <string>
#include <vector>

struct HKL__;
using HKL = HKL__*;

class X11Keyboard {
public:
    // Asks for the XKB extension and its state events (group changes,
    // a new keymap).
    void Attach(Display* display);
    // Reads a key event, under the keymap the event was made with: its
    // virtual key (0: none) and the characters its layout group gives
    // (code page 1251; a character without a code page 1251 form is
    // dropped). With Ctrl (and not Alt) the characters are Windows'
    // control characters of the key.
    void ReadKey(XKeyEvent* event, UINT* vk, std::string* text);
    // The keyboard layout of a group: Russian (00000419) for a Russian
    // group, English (00000409) for every other.
    HKL LayoutOfGroup(int group);
    // The group that has a layout (-1: none).
    int GroupOfLayout(HKL layout);
    int CurrentGroup();
    void LockGroup(int group);
    // An XKB event, or a change of the layout names on the root window
    // (which a keymap tool writes after the keymap itself): true when it
    // was one; *group is the group now, or -1 when it did not change.
    bool HandleXkbEvent(const XEvent& event, int* group);
    // The keymap changed: layout names are read again.
    void MappingChanged();
    // The virtual keys held down now and whether Caps Lock is on.
    void KeysDown(std::vector<UINT>* vks, bool* capsLock);

private:
    const std::vector<std::string>& Layouts();

    Display* dpy_ = nullptr;
    int xkbEvent_ = -1;
    Atom rulesNames_ = 0;  // _XKB_RULES_NAMES
    std::mutex mutex_;
    std::vector<std::string> layouts_;  // per group, e.g. "us", "ru"
    bool layoutsKnown_ = false;
};
