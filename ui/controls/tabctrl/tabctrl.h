// CTabCtrl: the owner-drawn strip of tabs of the system's dialogs. Each tab
// has an id, a caption, tooltips, an optional picture in one of nine
// positions and an optional close button; the selected tab shows its own
// child items (windows, labels, group boxes, pictures) and hides those of
// the others. Tabs are reordered by dragging, picked from a list (button
// 0 at the right end) when the strip is too narrow, switched by keys, and
// switched by resting a dragged object on them.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/stream.h"
#include "ui/framework/control.h"

#include <memory>
#include <vector>

class CStatic;
class CGroupBox;
class CImageCtrl;

// A control shown only while its tab is selected. The entry may hold the
// control's automation object: a counted reference, so that the object it
// hands out stays valid after the control left the page or was destroyed.
struct CTabItem {
    enum Kind : int { kWindow = 1, kLabel = 2, kGroupBox = 3, kPicture = 4, kSeparator = 5 };
    int kind = kWindow;
    void* control = nullptr;  // null once the control was removed from the page
    CString name;
    bool visible = true;  // the item's own flag

    CTabItem() = default;
    CTabItem(int kind_, void* control_, const char* name_, bool visible_, IUnknown* object_ = nullptr)
        : kind(kind_),
          control(control_),
          name(name_),
          visible(visible_)
    {
        SetObject(object_);
    }
    CTabItem(const CTabItem& other) { *this = other; }
    CTabItem& operator=(const CTabItem& other)
    {
        if (this != &other) {
            kind = other.kind;
            control = other.control;
            name = other.name;
            visible = other.visible;
            SetObject(other.m_object);
        }
        return *this;
    }
    ~CTabItem() { SetObject(nullptr); }

    IUnknown* Object() const { return m_object; }
    // Holds `object` (one reference), releasing the one held before.
    void SetObject(IUnknown* object)
    {
        if (object)
            object->AddRef();
        if (m_object)
            m_object->Release();
        m_object = object;
    }

private:
    IUnknown* m_object = nullptr;
};

struct CTabRecord {
    int32_t id = 0;
    CString caption;
    CString tooltip;
    CString closeTooltip;
    CString key;
    int32_t picturePosition = 0;
    int32_t picture = -1;
    int32_t pictureSet = -1;
    int32_t closeSet = -1;
    bool hasClose = false;
    bool closeHot = false;
    CGFontInfo font;
    int32_t width = 0, height = 0;
    bool enabled = true, selected = false, hot = false, visible = true;
    bool highlight = false;
    int32_t textHeight = 0;
    RECT textRect{}, pictureRect{};
    std::vector<CTabItem> items;
};

class CTabCtrl : public CGControl {
    CG_DECLARE_DYNCREATE(CTabCtrl)

public:
    // Hit parts (the low byte of a hit code; the index is above it).
    enum Hit : int { kHitNone = 0, kHitCaption = 1, kHitPicture = 2, kHitClose = 3, kHitButton = 4, kHitEmpty = 5 };
    static constexpr UINT_PTR kDragOverTimer = 10;
    static constexpr int kListCommand = 4096;
    static constexpr int kCloseSize = 18;
    static constexpr int kButtonSize = 16;

    CTabCtrl();
    CTabCtrl(CGWnd* parent, UINT id);
    ~CTabCtrl() override;

    // Child, visible, clip siblings, clip children, tab stop (0x56010000).
    BOOL CreateTabs(CGWnd* parent, UINT id);

    // An existing id adds nothing (true); id 0 takes the largest id + 1.
    bool AddTab(int id, const char* caption, const char* tooltip = nullptr, int picturePosition = 0,
                const char* closeTooltip = nullptr, int picture = -1, bool hasClose = false, bool repaint = true,
                const char* key = nullptr);
    // The page after it becomes current when the current one goes, unless
    // `selectNext` is false (then no page is current).
    bool RemoveTab(int id, bool selectNext = true);
    bool MoveTab(int id, int newIndex);
    CTabRecord* FindTab(int id, int* index = nullptr);
    CTabRecord* GetTab(int index);
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    int GetCurSel() const { return m_selected; }
    int GetHot() const { return m_hot; }
    // Unless `withoutAsking`, OnTabChanging may refuse (false).
    bool SetCurSel(int index, bool select = true, bool withoutAsking = false);
    // The tab list's choice: a tab that is not fully visible moves to the
    // front first.
    bool SelectFromList(int index);
    // Lists a control under a tab (false for an unknown tab or a null
    // control). A control the tab lists already keeps its one entry as it
    // is (true). With `applyNow` the new entry takes its tab's state at
    // once. Kinds outside 1-4 are kept but never shown or hidden.
    bool AttachItem(int tabId, const CTabItem& item, bool applyNow = true);
    // The page control entries under their usual name.
    bool AddPageControl(int tabId, const CTabItem& item, bool applyNow = true)
    {
        return AttachItem(tabId, item, applyNow);
    }
    // The index of the tab's first entry holding a control whose automation
    // object is `object`, or whose name is `name` (any case); -1 when none.
    int FindPageControl(int tabId, const IUnknown* object) const;
    int FindPageControl(int tabId, const char* name) const;
    // 1 + the visible tabs before it; -1 for a hidden tab, 0 for no such tab.
    int GetTabPosition(int id);
    // Moves the tab to the place reached after skipping `position` visible
    // tabs (the last place when the walk runs out); nothing for a negative
    // position or one not below the tab count.
    bool MoveTabToPosition(int id, int position);
    // Selects the tab of that id (the change is asked for and notified).
    bool ActivatePage(int id);
    // Ignored while the widths are equal; else at least 30 and at most the
    // strip width.
    void SetTabWidth(int id, int width);
    void SetJustified(bool on);
    // The tab's entry for the control (the first, by identity), or null.
    const CTabItem* FindLinkedControl(int tabId, const void* control) const;
    // Every listed control takes its tab's state again: shown on the
    // selected tab, hidden on the others (after their windows were made).
    void RefreshItems();
    void SetButtonCount(int n);
    int GetButtonCount() const { return m_buttonCount; }
    void CalcTabWidth();
    int GetStripHeight() const { return m_stripHeight; }

    // ---- geometry ------------------------------------------------------------
    RECT GetButtonRect(int button) const;
    int ButtonAreaLeft() const;
    // False for a hidden tab or one outside the list.
    bool GetTabRect(int index, RECT* rect) const;
    // Whether the tab's right edge stays left of the button area.
    bool IsFullyVisible(int index) const;
    // The hit code: the part in the low byte, the tab or button index above.
    int HitTest(int x, int y);
    static int HitPart(int code) { return code & 0xFF; }
    static int HitIndex(int code) { return code >> 8; }
    void MeasureTab(CTabRecord& tab);
    // The text and picture rectangles inside a tab of the strip's height.
    void LayoutTab(CTabRecord& tab) const;

    // ---- what derived controls decide ---------------------------------------
    virtual bool OnTabContextMenu(int tabId);
    virtual bool OnTabChanging(int tabId, bool byUser);
    virtual bool OnTabChanged(int tabId);
    // Button 0 opens the tab list.
    virtual void OnButtonClick(int button);
    virtual void CloseTab(int tabId);

    int m_style = 0;      // 0 flat, 1 rounded
    int m_placement = 0;  // 0 top, 1 bottom
    bool m_equalWidths = false;
    bool m_tooltipMode = false;
    bool m_showFocus = true;
    int m_gradient[2] = {80, 120};
    UINT m_dragOverDelay = 1500;
    int m_pictureWidth = 17, m_pictureHeight = 17;
    int m_pictureSet = -1;

    // Drags and drag-over (the window layer passes no OLE drags yet; these
    // are what its drop target will call).
    DWORD DragOver(POINT pt);
    void DragLeave();
    int GetDragIndex() const { return m_dragIndex; }

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    UINT OnGetDlgCode(LPARAM) override { return 0x81; }
    BOOL OnMouseEnter(UINT, int, int) override { return TRUE; }
    BOOL OnMouseLeave(int x, int y) override;
    DWORD OnDragOver(void*, DWORD, POINT pt) override { return DragOver(pt); }
    void OnDragLeave() override { DragLeave(); }

private:
    void ShowItems(CTabRecord& tab, bool show);
    static void ShowItem(CTabItem& item, bool show);
    void UpdateStripHeight();
    void Repaint();
    void DrawTab(HDC dc, int index);
    void DrawButtons(HDC dc);
    void DrawClose(HDC dc, int x, int y, bool hot);
    // Picks a tab by the user (click, right click): asks, then selects.
    bool PickTab(int index);

    std::vector<std::unique_ptr<CTabRecord>> m_tabs;
    int m_stripHeight = 0;
    int m_selected = -1;
    int m_hot = -1;
    int m_closeHot = -1;
    int m_dragIndex = -1;
    int m_dragStartX = -1, m_dragCurrentX = -1;
    int m_buttonCount = 1;
    int m_hotButton = -1;
    int m_lastHit = 0;
};
