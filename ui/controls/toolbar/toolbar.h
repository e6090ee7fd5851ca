// CToolBar: a control bar holding a row of real child controls (buttons
// drawing from an image list, combo boxes, text boxes and separators). It
// lays them out in one line while docked and wraps them into rows while it
// floats, paints a gripper while docked, and asks its frame to drag it
// when pressed or to toggle its docking when double-clicked.
#pragma once

#include "ui/framework/ctrlbar.h"

#include <vector>

class CToolBar : public CControlBar {
    CG_DECLARE_DYNCREATE(CToolBar)

public:
    enum ItemKind : BYTE { kButton = 0, kComboBox = 1, kTextBox = 2, kSeparator = 3 };

    struct Item {
        int id = 0;
        BYTE flag = 0;
        BYTE shown = 0;
        BYTE kept1 = 1;
        BYTE kept2 = 1;
        BYTE kind = 0;
        int width = 0;
        int height = 0;
        int spare1 = 0;
        int spare2 = 0;
        CGWnd* control = nullptr;  // owned
    };

    CToolBar();
    // Deletes every item's control.
    ~CToolBar() override;

    // Adds an item and its control (an id of 0 or less becomes the item's
    // 1-based position; a separator is 5 pixels wide). The new item count,
    // or 0 when no control was made.
    int InsertControl(int kind, int id, int width, int height, BYTE flag, BYTE shown);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const Item& GetItem(int index) const { return m_items[static_cast<size_t>(index)]; }
    // The control of the item with the id, or null.
    CGWnd* GetItemControl(int id) const;

    // One line: 12 pixels for the gripper at the start and end, 3 across.
    SIZE CalcFixedLayout(BOOL horizontal, int mode) override;
    // Rows no wider than `width` (negative: one line).
    SIZE CalcDynamicLayout(int width, int height, int mode) override;
    // Enables, checks and disables the items' commands from the target's
    // handlers.
    void OnUpdateCmdUI(CGFrame* target, BOOL disableIfNoHandler) override;

    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnNcLButtonDown(UINT hitTest, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnNcLButtonDblClk(UINT hitTest, int x, int y) override;

    int m_buttonWidth = 24;
    int m_buttonHeight = 24;

private:
    void DrawGripperRidges(HDC dc, const RECT& rc) const;
    std::vector<Item> m_items;
};
