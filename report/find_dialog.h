// The find dialog of a computed report: the text to find and the option
// to select every cell that holds it.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

inline constexpr const char* kFindTitle = "Найти";
inline constexpr const char* kSelectAllMatches = "Выделить все найденные ячейки";
inline constexpr int kFindTextId = 41003;
inline constexpr int kFindOptionId = 41001;

struct FindRequest {
    CString text;
    bool option = false;
};

// Runs the dialog modally over `owner`; true when the user chose Find
// (the request then holds the entered text and the option's state).
bool RunFindDialog(HWND owner, FindRequest* request);
