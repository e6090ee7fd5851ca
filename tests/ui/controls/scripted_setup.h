// A print-setup window that runs a test's script inside its modal loop as
// soon as it is up, with the user's steps: choosing a selector item,
// typing into a box and leaving it, clicking a button.
#pragma once

#include "platform/window/dialog.h"
#include "ui/controls/printsetup/printsetup.h"
#include "ui/controls/textbox/textbox.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

// Runs a script inside the window's modal loop, as soon as it is up.
class ScriptedSetup : public CPrintSetup {
public:
    using CPrintSetup::CPrintSetup;
    static constexpr UINT kRun = WM_USER + 500;
    std::function<void(ScriptedSetup&)> script;
    // The user's steps in a dialog the window opens (the printer's property
    // sheet): one each time its modal loop waits for input.
    std::deque<std::function<void(HWND dialog)>> dialogSteps;

    // The user's choice of a selector item by its value.
    void Choose(UINT id, const char* value)
    {
        CPSComboBox* box = Selector(id);
        ASSERT_NE(box, nullptr) << id;
        ASSERT_TRUE(box->SelectString(value)) << value;
        SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(box->m_hWnd));
    }
    // The user typed into a box and left it.
    void Type(UINT id, const char* text)
    {
        auto* box = dynamic_cast<CCTextBox*>(Control(id));
        ASSERT_NE(box, nullptr) << id;
        ::SetFocus(box->m_hWnd);
        box->SelectAll(true);
        for (const char* c = text; *c; ++c)
            SendMessageA(box->m_hWnd, WM_CHAR, static_cast<unsigned char>(*c), 0);
        // Leaving the box.
        ::SetFocus(m_hWnd);
    }
    void Click(UINT id) { SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    RECT Placed(UINT id) const
    {
        RECT r{};
        if (CGWnd* w = Control(id)) {
            GetWindowRect(w->m_hWnd, &r);
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        }
        return r;
    }

protected:
    int OnCreate(CREATESTRUCTA* cs) override
    {
        const int made = CPrintSetup::OnCreate(cs);
        PostMessageA(m_hWnd, kRun, 0, 0);
        return made;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX && !dialogSteps.empty()) {
            auto step = std::move(dialogSteps.front());
            dialogSteps.pop_front();
            step(reinterpret_cast<HWND>(lParam));
            return 0;
        }
        if (message == kRun) {
            if (script)
                script(*this);
            // Whatever the script did, the window does not stay open.
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            return 0;
        }
        return CPrintSetup::WindowProc(message, wParam, lParam);
    }
};

// A record's page list as {from, to} pairs.
inline std::vector<std::pair<int, int>> PagePairs(const PrintParams& p)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < p.pageRangeCount; ++i)
        out.emplace_back(p.pageRanges[i].from, p.pageRanges[i].to);
    return out;
}
using Pairs = std::vector<std::pair<int, int>>;
