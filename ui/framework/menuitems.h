// The menu items a window carries and the context menu built from them:
// texts with images, check marks, default items, disabled images and
// sub-menus. The menu is owner-drawn by the window (the layer draws menus
// itself, so the classic owner-draw path is the one used): each item's
// data is its index in the list, and the window measures and draws it.
#pragma once

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

#include <vector>

class CGImageList;
class CGWnd;

class CGMenuItem {
public:
    ~CGMenuItem();
    // The reset values: a free slot.
    void Reset();
    // Deletes the old item bitmap and keeps the new one.
    void SetBitmap(HBITMAP bitmap);
    CString GetText() const { return m_text; }
    bool IsFree() const { return m_id == 0 && !m_separator; }

    int m_id = 0;
    CString m_text;
    CString m_hintText;
    bool m_grayed = false;
    bool m_default = false;
    bool m_disabled = false;
    bool m_checkMark = false;
    bool m_separator = false;
    int m_bitmapId = -1;
    int m_image = -1;
    int m_disabledImage = -1;
    HMENU m_subMenu = nullptr;
    HBITMAP m_itemBitmap = nullptr;  // owned
    int m_parentId = 0;
    bool m_inPopup = false;
    CGImageList* m_imageList = nullptr;
    int m_transparency = -2;
};

// The values of one item, as AddItem and FillItem take them.
struct CGMenuItemSpec {
    const char* text = "";
    int id = -1;  // -1: an automatic id
    const char* hintText = "";
    bool isDefault = false;
    bool grayed = false;
    bool disabled = false;
    bool checkMark = false;
    bool separator = false;
    int bitmapId = -1;
    int image = -1;
    int disabledImage = -1;
    int parentId = 0;
    CGImageList* imageList = nullptr;
    int transparency = -2;
};

class CGMenuItems {
public:
    static constexpr int kMaxDepth = 100;

    CGMenuItems() { Init(); }
    ~CGMenuItems();
    CGMenuItems(const CGMenuItems&) = delete;
    CGMenuItems& operator=(const CGMenuItems&) = delete;

    // Empty, images 16 by 16.
    void Init();
    // The slot index of the new item, or -1.
    int AddItem(const CGMenuItemSpec& spec);
    // Fills the record at an index (making it when the slot is empty); -1
    // for an index outside the list.
    int FillItem(int index, const CGMenuItemSpec& spec);
    // Every item with the id and everything below it become free slots.
    bool RemoveItem(int id);
    // RemoveItem for the item at an index; false outside the list.
    bool RemoveItemAt(int index);
    // The first item in use with the id, or null.
    const CGMenuItem* FindItemById(int id) const;
    // Frees, depth first, the items below `parentId`; false for 0 or a
    // depth above 100.
    bool ResetSubItems(int parentId, int depth);
    // Destroys the built menu and every item.
    void Clear();
    // The hint text of the first item with the id; empty when none.
    CString GetItemText(int id) const;
    // The (owner-drawn) menu of the items under `parentId`; null above
    // depth 100 or when no item lies there.
    HMENU BuildPopupMenu(int parentId, bool popup, int depth);
    // The item at an index from 0 to count - 1, else null.
    CGMenuItem* GetItem(int index) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCapacity() const { return m_capacity; }
    int GetLastId() const { return m_lastId; }

    HMENU m_menu = nullptr;
    int m_cellWidth = 16;
    int m_cellHeight = 16;

private:
    int NextId() const;
    void ResetTree(int id, int depth);

    std::vector<CGMenuItem*> m_items;
    int m_capacity = 0;
    int m_lastId = 0;
};

// The hint text of the window's item with the id's low 16 bits; empty for
// a null window.
CString GetIdMappedText(const CGWnd* wnd, UINT id);
// The owner-drawn menu being tracked (frames skip its command update).
HMENU GetTrackedMenu();
