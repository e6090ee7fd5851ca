// An editor window made by CreateEditorWindow in a parent that records the
// notifications it gets and passes them to EditorOnNotify, on the headless
// display with the virtual clock.
#pragma once

#include "tests/ui/framework/wnd_fixture.h"
#include "ui/editor/editor.h"
#include "ui/editor/editorsetup.h"

#include <string>
#include <vector>

// Runs each test against a live editor window and gives short calls that drive it by messages.
// SetUp makes the parent, then the editor inside it, and drains the queue once size and focus are
// set. The parent's window procedure records the editor's notifications and, while routing is on,
// hands them to the setup code; a test that wants the component's bare behaviour turns routing off
// first.
class EditorTest : public FrameworkWindowTest {
protected:
    // Static because the window procedure has no fixture object to reach; SetUp therefore resets
    // both for each test.
    static inline std::vector<SCNotification> notices;
    static inline bool routeToSetup = true;

    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
    {
        if (msg == WM_NOTIFY) {
            auto* scn = reinterpret_cast<const SCNotification*>(l);
            // Left out of the list, so Count gives 0 for this code, yet still routed below.
            if (scn->nmhdr.code != SCN_UPDATEUI)
                notices.push_back(*scn);
            if (routeToSetup)
                EditorOnNotify(scn->nmhdr.hwndFrom, scn);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, w, l);
    }

    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // A window class outlives the test and a second registration of its name fails, so only a
        // success is remembered.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "EditorTestParent";
            registered = RegisterClassA(&wc) != 0;
        }
        notices.clear();
        routeToSetup = true;
        parent = CreateWindowExA(0, "EditorTestParent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        editor = CreateEditorWindow(parent, 100, true);
        ASSERT_NE(editor, nullptr);
        MoveWindow(editor, 0, 0, 480, 360, TRUE);
        SetFocus(editor);
        DrainQueue();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        FreeEditorWordLists();
        FrameworkWindowTest::TearDown();
    }

    LRESULT Sci(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(editor, msg, w, l); }
    LRESULT SciText(UINT msg, WPARAM w, const char* text) { return Sci(msg, w, reinterpret_cast<LPARAM>(text)); }
    void SetText(const char* text) { SciText(SCI_SETTEXT, 0, text); }
    std::string Text()
    {
        // The size asked for with a null buffer includes the terminator, which the last resize
        // drops: "abc" gives 4, then 3.
        std::string text(EditorGetText(editor, nullptr, 0), '\0');
        EditorGetText(editor, text.data(), static_cast<int>(text.size()));
        text.resize(text.size() - 1);
        return text;
    }
    void Type(const std::string& text)
    {
        // Unsigned, so that bytes above 0x7F are not sign-extended in WPARAM.
        for (unsigned char c : text) {
            if (c == '\n')
                SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
            else
                SendMessageA(editor, WM_CHAR, c, 0);
        }
    }
    void Key(UINT vk) { SendMessageA(editor, WM_KEYDOWN, vk, 0); }
    int Caret() { return static_cast<int>(Sci(SCI_GETCURRENTPOS)); }
    CCodeEditor& Component() { return *EditorFromWindow(editor); }
    int Count(UINT code) const
    {
        int n = 0;
        for (const auto& scn : notices)
            n += scn.nmhdr.code == code;
        return n;
    }

    HWND parent = nullptr;
    HWND editor = nullptr;
};
