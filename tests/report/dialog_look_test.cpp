// How the designer's dialogs look: every button, check box and radio
// button is wide enough for its caption (a caption too long wraps and its
// second line is cut off), and the dialog's face is the button face its
// labels and check boxes stand on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/find_replace.h"
#include "report/report_settings.h"
#include "report/section_properties.h"
#include "report/select_object.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "ui/controls/button/button.h"

namespace {

using DialogLook = DesignerDialogTest;

// The buttons of a dialog whose caption, as the button draws it (wrapped
// at its width), reaches past its edges, as "caption: drawn (l, t, r, b)
// in w x h".
std::vector<std::string> CutCaptions(HWND dialog)
{
    std::vector<std::string> cut;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        auto* button = dynamic_cast<CCButton*>(CGWnd::FromHandle(child));
        if (!button || button->GetCaption().IsEmpty() || !IsWindowVisible(child))
            continue;
        RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT client{};
        GetClientRect(child, &client);
        const RECT& drawn = button->m_captionRect;
        if (drawn.left < client.left || drawn.top < client.top || drawn.right > client.right ||
            drawn.bottom > client.bottom)
            cut.push_back(std::string(button->GetCaption().GetText()) + ": drawn (" + std::to_string(drawn.left) +
                          ", " + std::to_string(drawn.top) + ", " + std::to_string(drawn.right) + ", " +
                          std::to_string(drawn.bottom) + ") in " + std::to_string(client.right) + " x " +
                          std::to_string(client.bottom));
    }
    return cut;
}

// Runs the dialog and looks at it once it waits for the user.
template <class Dialog>
void Look(ScriptedDialog<Dialog>& d, const std::function<void(HWND)>& before = nullptr)
{
    std::vector<std::string> cut;
    COLORREF face = 0;
    d.step = [&](ScriptedDialog<Dialog>& s) {
        if (before)
            before(s.m_hWnd);
        cut = CutCaptions(s.m_hWnd);
        face = s.m_colors.GetBackColorFor(true);
        s.EndDialog(IDCANCEL);
    };
    d.DoModal();
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));
}

}  // namespace

TEST_F(DialogLook, FindAndReplaceShowsItsWholeCaptions)
{
    ScriptedDialog<CR_FindReplace> d(&owner);
    d.m_replaceMode = 1;
    d.m_showSelectionOnly = 1;
    Look(d);
}

TEST_F(DialogLook, ReportSettingsShowItsWholeCaptions)
{
    ScriptedDialog<CR_ReportSettings> d(&owner);
    Look(d);
}

TEST_F(DialogLook, SectionPropertiesShowItsWholeCaptions)
{
    ScriptedDialog<CR_SectionProperties> d(&owner);
    Look(d);
}

TEST_F(DialogLook, ThePickerShowsItsWholeCaptions)
{
    ScriptedDialog<CR_SelectObject> d(&owner, 3);
    Look(d);
}
