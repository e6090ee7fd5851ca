// Reading and writing one item of a tree view control (text, picture,
// item value), as the designer's dictionary windows do.
#pragma once

#include "core/text/cstring.h"
#include "platform/window/commctrl.h"

// The item's text (at most 511 bytes); empty for no item.
CString TreeItemText(HWND tree, HTREEITEM item);
// The item's picture index; -1 for no item.
int TreeItemPicture(HWND tree, HTREEITEM item);
// The item's value; 0 for no item.
LPARAM TreeItemValue(HWND tree, HTREEITEM item);
void SetTreeItemText(HWND tree, HTREEITEM item, const char* text);
