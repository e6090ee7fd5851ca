// CCComboBox: the framework's drop-down selection box. The box is a drawn
// field (picture, text and an arrow button); its list is a CCListBox shown
// as a topmost popup under the box while it is open, and a low-level mouse
// hook closes it when the user clicks elsewhere. The box keeps two texts:
// the display text (the chosen row's first column, which it paints) and
// the value text (the list's key text, which callers read). Callers fill
// the list through GetList() and then call Refresh().
#pragma once

#include "core/text/cstring.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/control.h"

#include <memory>

class CCComboBox : public CGControl {
    CG_DECLARE_DYNCREATE(CCComboBox)

public:
    // The control id the open list reports with.
    static constexpr UINT kListId = 41001;

    CCComboBox();
    CCComboBox(CGWnd* parent, UINT id, DWORD style);
    ~CCComboBox() override;

    // Style 0: WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP.
    BOOL CreateBox(CGWnd* parent, DWORD style, UINT id);
    // Makes the list object (no window yet) when there is none.
    virtual void CreateDropList();
    // The drop-down list's object, its window not yet made (a derived box
    // gives its own kind of list).
    virtual std::unique_ptr<CCListBox> NewDropList();
    CCListBox* GetList() const { return m_list.get(); }

    // ---- refreshing after the list changed ---------------------------------------
    void UpdateTextFromList();
    void UpdateSelectionText();
    void UpdatePicture();
    void InvalidateTextPart();
    // The four above in order.
    void Refresh();

    CString GetText() const { return m_valueText; }
    const CString& GetDisplayText() const { return m_displayText; }
    int GetCount() const;
    int GetCurSel() const;
    CString GetItemText(int index, int column) const;
    // Below 0: no row chosen.
    void SetCurSel(int index);
    void SetItemText(const char* text, int index, int column);
    bool SelectString(const char* text);
    void ResetContent();
    // Among the rows from `start` (-1: 0) to the end, then from the first:
    // the first whose first column equals the text without regard to case.
    int FindStringExact(int start, const char* text) const;

    void OpenDropDown();
    void CloseDropDown();
    bool IsOpen() const { return m_open; }
    // Where the open list goes for the box's window rectangle: below it,
    // moved up (not flipped) when it would pass the bottom of the screen.
    RECT DropRect(const RECT& box, int listHeight) const;

    int m_dropWidth = -1;
    int m_dropHeight = 100;
    int m_visibleRows = 5;
    int m_buttonWidth;
    bool m_autoHeight = false;
    // The open list's row height; 0 follows the list's font.
    int m_listRowHeight = 0;
    bool m_highlight = false;
    bool m_readOnly = false;
    int m_pictureStrip = -1;
    // The module whose bitmap resource the strip is (null: the program).
    void* m_pictureModule = nullptr;
    int m_picture = -1;
    int m_defaultPicture = -1;
    int m_pictureWidth = -1;
    int m_pictureHeight = -1;
    int m_state = 8;  // 8 normal, 1 hot, 2 pressed

protected:
    virtual void DrawTextPart(HDC dc);
    virtual void DrawButtonPart(HDC dc);
    virtual void DrawArrow(HDC dc, int x, int y);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    void OnSysKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnFontChanged() override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // An open list takes Return (choose) and Escape (leave the value) from
    // the dialog or form around it.
    UINT OnGetDlgCode(LPARAM message) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMouseEnter(UINT flags, int x, int y) override;
    BOOL OnMouseLeave(int x, int y) override;
    BOOL HitTest(int x, int y) override;

private:
    // The list's window (hidden) when it has none yet; false when it
    // cannot be made.
    bool EnsureListWindow();
    void Choose();
    void Cancel();
    void AdjustHeight();
    void PlaceList();
    // Refresh and notice 9 when the list's selection moved from `before`.
    void AfterListMove(int before);
    static LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam);

protected:
    // The drop-down list (boxes with a list of their own kind replace it).
    std::unique_ptr<CCListBox> m_list;

private:
    CString m_displayText;
    CString m_valueText;
    bool m_open = false;
    bool m_forwarding = false;
    int m_textOffset = 0;
};
