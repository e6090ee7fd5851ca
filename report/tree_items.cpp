/*
 * Reads and writes one tree view item by message. Each reader asks for a single field through
 * ReadItem, which adds the item handle and reports failure, so a null item or a refused message
 * ends in that reader's fallback value.
 */
#include "report/tree_items.h"

namespace {

bool ReadItem(HWND tree, HTREEITEM item, TVITEMA* it)
{
    it->hItem = item;
    it->mask |= TVIF_HANDLE;
    return item && SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(it));
}

}  // namespace

CString TreeItemText(HWND tree, HTREEITEM item)
{
    char text[512] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    return ReadItem(tree, item, &it) ? CString(text) : CString();
}

int TreeItemPicture(HWND tree, HTREEITEM item)
{
    TVITEMA it{};
    it.mask = TVIF_IMAGE;
    return ReadItem(tree, item, &it) ? it.iImage : -1;
}

LPARAM TreeItemValue(HWND tree, HTREEITEM item)
{
    TVITEMA it{};
    it.mask = TVIF_PARAM;
    return ReadItem(tree, item, &it) ? it.lParam : 0;
}

void SetTreeItemText(HWND tree, HTREEITEM item, const char* text)
{
    if (!item)
        return;
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    // TVITEMA serves reading too, so its text pointer is not const; setting an item only reads the
    // text.
    it.pszText = const_cast<char*>(text);
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}
