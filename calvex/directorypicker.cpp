/*
 * Shows a modal dialog, built in memory, that searches the directory by name and returns the GUIDs
 * of the chosen objects as one text. The entry point keeps the state on its stack and passes its
 * address as the dialog's init parameter; the dialog procedure stores that pointer in the window
 * and hands it to the helpers that fill the list and collect the selection. List items carry an
 * index into the state's GUID vector, so the two are emptied and filled together. Confirming
 * writes the answer into the state before the dialog ends, and the entry point reads it after
 * IDOK.
 */
#include "calvex/directorypicker.h"

#include <vector>

#include "platform/directory/directory.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"

namespace {

constexpr int kNameBox = 101;
constexpr int kFindButton = 102;
constexpr int kObjectList = 103;
// Most objects one search lists.
constexpr size_t kMostObjects = 500;
// A GUID read back is cut to this many characters.
constexpr size_t kGuidWidth = 50;

struct PickerState {
    CDirectory directory;
    std::vector<std::string> guids;  // of the list's items, by index
    std::string answer;
};

// The name as the list shows it: without "CN=".
std::string ShownName(const std::string& name)
{
    std::string out = name;
    // "cn=Admins" is shown as "Admins". The length must exceed 3, so a bare "CN=" stays as it is
    // instead of becoming an empty item.
    if (out.size() > 3 && (out[0] == 'C' || out[0] == 'c') && (out[1] == 'N' || out[1] == 'n') && out[2] == '=')
        out.erase(0, 3);
    return out;
}

void FillList(HWND dialog, PickerState* state)
{
    // The buffer holds a prefix of at most 255 characters and its terminator.
    char prefix[256] = {};
    GetDlgItemTextA(dialog, kNameBox, prefix, sizeof prefix);
    // The items and their GUIDs go before the search, so a search that finds nothing leaves an
    // empty list.
    SendDlgItemMessageA(dialog, kObjectList, LB_RESETCONTENT, 0, 0);
    state->guids.clear();
    std::vector<DirectoryObject> objects;
    state->directory.FindUsersAndGroups(prefix, kMostObjects, &objects);
    for (const DirectoryObject& o : objects) {
        // The answer is made of GUIDs, so an object without one could not be returned and is not
        // listed.
        if (o.guid.empty())
            continue;
        const std::string shown = ShownName(o.name);
        const LRESULT index =
            SendDlgItemMessageA(dialog, kObjectList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        // LB_ERR and LB_ERRSPACE are negative. Leaving before the push keeps GUIDs of unlisted
        // objects out of the vector.
        if (index < 0)
            continue;
        // The item data is the place the GUID takes on the next line. If the second of three
        // objects is skipped, the third gets 1 and its GUID lands in guids[1].
        SendDlgItemMessageA(dialog, kObjectList, LB_SETITEMDATA, static_cast<WPARAM>(index),
                            static_cast<LPARAM>(state->guids.size()));
        state->guids.push_back(o.guid.substr(0, kGuidWidth));
    }
}

// The GUIDs of the selected items, in the list's order.
std::string SelectedGuids(HWND dialog, const PickerState* state)
{
    const LRESULT count = SendDlgItemMessageA(dialog, kObjectList, LB_GETSELCOUNT, 0, 0);
    if (count <= 0)
        return {};
    std::vector<int> items(static_cast<size_t>(count));
    const LRESULT got = SendDlgItemMessageA(dialog, kObjectList, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                            reinterpret_cast<LPARAM>(items.data()));
    std::string answer;
    // LB_ERR in got is -1, so the loop then does not run and the answer stays empty.
    for (LRESULT i = 0; i < got; ++i) {
        const LRESULT data = SendDlgItemMessageA(dialog, kObjectList, LB_GETITEMDATA,
                                                 static_cast<WPARAM>(items[static_cast<size_t>(i)]), 0);
        if (data < 0 || static_cast<size_t>(data) >= state->guids.size())
            continue;
        if (!answer.empty())
            answer += ",";
        answer += state->guids[static_cast<size_t>(data)];
    }
    return answer;
}

INT_PTR PickerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<PickerState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // lParam is the PickerState address given to DialogBoxIndirectParamA. Until it is stored
        // the pointer reads as null, which the WM_COMMAND branch tests for.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The name box starts empty, so the first list comes from a search with an empty prefix.
        FillList(dialog, reinterpret_cast<PickerState*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (!state)
            return FALSE;
        switch (LOWORD(wParam)) {
        case kFindButton: FillList(dialog, state); return TRUE;
        case kObjectList:
            // A double click confirms the dialog like the OK button; the list's other
            // notifications are left unhandled.
            if (HIWORD(wParam) != LBN_DBLCLK)
                return FALSE;
            [[fallthrough]];
        case IDOK:
            state->answer = SelectedGuids(dialog, state);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

}  // namespace

std::string PickDirectoryObjects()
{
    if (!X11DisplayInUse())
        return {};
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 240, 200,
                            "Выбор пользователей и групп");
    // The label must stay directly before the name box: its mnemonic moves the focus to the next
    // control that can take it.
    t.AddItem(SS_LEFT, 8, 10, 40, 10, 0xFFFF, "STATIC", "&Имя:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 50, 8, 124, 12, kNameBox, "EDIT", "");
    t.AddItem(WS_TABSTOP | BS_PUSHBUTTON, 180, 7, 52, 14, kFindButton, "BUTTON", "&Найти");
    // LBS_EXTENDEDSEL is what makes LB_GETSELCOUNT and LB_GETSELITEMS usable, and LBS_NOTIFY is
    // what sends the double click.
    t.AddItem(WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL, 8, 28, 224, 142, kObjectList,
              "LISTBOX", "");
    t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 124, 178, 52, 14, IDOK, "BUTTON", "ОК");
    t.AddItem(WS_TABSTOP | BS_PUSHBUTTON, 180, 178, 52, 14, IDCANCEL, "BUTTON", "Отмена");
    PickerState state;
    // Cancelling and a dialog that could not be created both give something other than IDOK, so
    // both return an empty text.
    if (DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, PickerProc, reinterpret_cast<LPARAM>(&state)) != IDOK)
        return {};
    return state.answer;
}
