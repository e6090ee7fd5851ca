// What the list and format dialog tests read of a dialog's controls and
// how they press them, shared so that the test files can be built as one.
#pragma once

#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "platform/window/dialog.h"
#include "ui/controls/listbox/listbox.h"

namespace dialogtest {

// A command of control `id` with a notification code, as the control
// sends it.
inline void Command(HWND dialog, int id, int code = 0)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline std::string Text(HWND dialog, int id)
{
    char text[300] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

inline std::vector<std::string> Rows(const CCListBox& list, int column = 0)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i)
        rows.push_back(list.GetItemText(i, column).GetText());
    return rows;
}

}  // namespace dialogtest
