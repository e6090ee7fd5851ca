// CCListBox: the system's own owner-drawn list (window class
// "CGLISTDOXWINDOW"): rows of text columns with an optional picture, an
// indent and a check mark, drawn entirely by the list with translucent
// highlights and the framework's embedded scroll bar; keys, mouse and wheel
// move the selection, typed characters search the first column with a
// small tip under the list, and the LB_* messages answer owners. The combo
// box shows one as its drop-down list (drop-down mode).
//
// LB_GETTEXT copies the whole item text and its zero into a buffer the
// caller sized with LB_GETTEXTLEN (plus one).
#pragma once

#include "core/text/cstring.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/control.h"

#include <cstdint>
#include <memory>
#include <vector>

// Notices of the list to its owner.
#define CGN_LISTSELCHANGE (-28)  // WM_NOTIFY: the user changed the selection
#define LBN_CHECKCHANGE 6        // WM_COMMAND: check marks changed

// The picture of one column of a row.
struct CCListColumnPicture {
    int picture = -1;
    int strip = 0;
    BYTE flag = 0;
};

// One row of the list (a field added here is reset in EmptyItemInPlace
// too).
struct CCListItem {
    std::vector<CString> texts;  // one per column; a missing text reads as empty
    int picture = -1;
    int columnCount = 1;
    int indent = 0;
    bool checked = false;
    int cx = 0;  // a number of the caller's per row
    std::vector<CCListColumnPicture> columnPictures;

    const char* Text(int column) const;
};

class CCListBox : public CGControl {
    CG_DECLARE_DYNCREATE(CCListBox)

public:
    static constexpr int kCapacityStep = 200;
    static constexpr UINT_PTR kAutoScrollTimer = 3;
    static constexpr UINT_PTR kSearchTimer = 4;
    static constexpr UINT kSearchTimeout = 1500;
    static constexpr int kCheckBoxSize = 17;
    static constexpr int kColumnGap = 5;

    // The tip under the list that shows the typed search text.
    class CSearchTips;

    CCListBox();
    // Creates the window unless `doNotCreate`.
    CCListBox(CGWnd* parent, UINT id, DWORD style, bool doNotCreate = false);
    ~CCListBox() override;

    // Style 0: WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
    // WS_VSCROLL | WS_TABSTOP. WS_VSCROLL allows the list's own bar and is
    // not given to the window.
    BOOL CreateList(CGWnd* parent, DWORD style, UINT id);
    void ResetDefaults();

    // ---- rows and columns ------------------------------------------------------
    // Refused (false) when the row would fill the last slot, unless auto
    // grow is on and the capacity grows by 200. The row becomes current
    // (silently through SetCurSel with `select`, else the index alone).
    bool AddItem(const char* text, int column = 0, bool select = false, bool checked = false);
    // Between the two, rows are added and their texts set without a repaint
    // or a scroll-bar update per row; the end does both once. They nest.
    void BeginBulkAdd() { ++m_bulkAdd; }
    void EndBulkAdd();
    bool Reserve(int n);
    // The capacity becomes n slots (so n - 1 rows), the storage following
    // it both ways, but never below the rows present plus one. False when
    // the storage cannot grow (nothing changes).
    bool SetCapacity(int n);
    // Item -1: the current row. Out-of-range rows or columns do nothing.
    void SetItemText(const char* text, int item, int column);
    void UpdateItemText(const char* text, int item, int column);
    CString GetItemText(int item, int column) const;
    CString GetCurText() const;
    // Item -1: every row and the default for new rows.
    void SetItemPicture(int picture, int item, bool redraw);
    int GetItemPicture(int item) const;
    void SetItemIndent(int item, int indent);
    // Item -1: every row. Rows outside the list change nothing (read 0).
    void SetItemCx(int value, int item);
    int GetItemCx(int item) const;
    void DeleteItem(int item);
    void ResetContent();
    bool SetColumnCount(int n);
    int GetColumnCount() const { return static_cast<int>(m_columnWidths.size()); }
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    bool SetImageList(int strip, int pictureWidth, int pictureHeight);
    // The rows' picture size for pictures of an image list the caller
    // gives; the text begins after the picture.
    void SetPictureSize(int width, int height);
    // Strip -1: the list's own.
    bool LoadImageStrip(int strip);
    void CheckAll(bool flag);
    // With check boxes: the current row's mark flips, or (range, with an
    // anchor) every row between the anchor and the current one takes the
    // anchor's mark; the owner gets code 6.
    void ToggleCheck(bool range);
    bool GetCheck(int item) const;
    void SetCheck(int item, bool checked);
    // The mark flag of a row, -1 the current row; a row outside the list is
    // ignored (and reads false). No repaint.
    void SetMark(int item, bool mark);
    bool GetMark(int item) const;
    // The picture of one column of a row (below 0: the current row);
    // ignored outside the rows or the columns.
    void SetColumnPicture(int strip, int picture, bool animated, int column, int item);
    // The row under a client y: -1 within 3 pixels of the top or bottom
    // edge; with `exact` -1 outside the rows, else the nearest row.
    int ItemFromY(int y, bool exact) const;
    // The row `from` taken out and put at `to` (-1 either: the current
    // row), which becomes current silently; nothing when they are equal or
    // either lies outside the list.
    void MoveItem(int from, int to);
    // Does nothing: rows are not exchanged in this list.
    void ExchangeItems(int, int) {}

    // ---- selection and scrolling ---------------------------------------------
    // Clamps to the rows (a negative index or an empty list gives 0); with
    // `notify` and outside drop-down mode WM_NOTIFY -28, then LBN_SELCHANGE.
    void SetCurSel(int index, bool notify);
    int GetCurSel() const { return m_current; }
    // No row current (SetCurSel keeps a row of a list that has one).
    void ClearCurSel();
    void MoveSelection(int n, bool notify) { SetCurSel(m_current + n, notify); }
    void EnsureVisible();
    void FitCurrentRow();
    void ScrollTo(int top);
    void UpdateScrollBar();
    // After the combo box sized its drop-down.
    void PrepareDropDown();
    // The height of the whole rows that fit `height` (at least one, at most
    // the row count) plus 6.
    int FitHeight(int height) const;
    // -1 outside the rows.
    int ItemFromPoint(int x, int y) const;
    bool IsInItemArea(int x, int y) const;
    void InvalidateItem(int item);
    void Refresh();

    // ---- search --------------------------------------------------------------------
    // From `start` (-1: 0) to the end, then from 0: the first row whose first
    // column equals the text without regard to case; -1 when none.
    int FindItem(int start, const char* text) const;
    // The last row whose search column equals the text exactly becomes
    // current (silently); false (selection reset) when none does.
    bool SelectString(const char* text);
    // From the current row to the last, then from the first to the one
    // before it: the first row whose column begins with the text (without
    // regard to case; a missing column is empty, an empty text matches the
    // first row looked at) becomes current silently and is scrolled into
    // view. Its index, or -1 (the selection unchanged) for no match or a
    // null text.
    virtual int SearchItemPrefix(const char* text, int column);
    void IncrementalSearch(char ch);
    void EndIncrementalSearch();
    bool IsSearching() const { return !m_typedText.IsEmpty(); }
    const CString& GetTypedText() const { return m_typedText; }
    CString GetSelectionText() const { return m_selectionText; }
    // The tip window while a search runs, else null.
    HWND GetSearchTipWindow() const;

    int GetCount() const { return m_count; }
    int GetCapacity() const { return static_cast<int>(m_items.size()); }
    // Rows moved to new storage by growth since the list was made.
    int64_t GetRelocatedItems() const { return m_relocatedItems; }
    int GetTopIndex() const { return m_top; }
    int GetVisibleCount() const { return m_visibleCount; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetRowOffset() const { return m_rowOffset; }
    void SetRowHeight(int height);
    // With the row height following the font: the font's height again.
    void FollowFont();
    int GetDropTarget() const { return m_dropTarget; }

    // The highlight's inner alpha by the brightness (R + G + B) of the
    // background: above 750 50, 721..750 30, else 10.
    static BYTE HighlightAlpha(COLORREF back);

    // Draws one cell's text; lists that draw their rows otherwise override it.
    virtual void DrawItemText(HDC dc, const char* text, RECT* rect, UINT format);

    // ---- settings --------------------------------------------------------------------
    int m_searchColumn = 0;
    bool m_separatorLines = false;
    bool m_hotTracking = false;
    bool m_incrementalSearch = false;
    bool m_focusRect = true;
    bool m_checkBoxes = false;
    bool m_wheelScrolls = true;
    bool m_autoGrow = false;
    bool m_dropDownMode = false;
    bool m_rowHeightFollowsFont = true;
    bool m_scrollBarAllowed = true;
    bool m_softFrame = false;
    CString m_searchPrefix;
    // The text a script last gave as the list's value.
    CString m_valueText;
    int m_defaultPicture = -1;
    int m_pictureStrip = 0;
    int m_pictureWidth = -1;
    int m_pictureHeight = -1;

protected:
    // The owner's notice (CGN_LISTSELCHANGE as WM_NOTIFY, the LBN_* codes
    // as commands); false when the list went during it.
    virtual bool Notify(int code);
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    DWORD OnDragOver(void* data, DWORD keys, POINT pt) override;
    void OnDragLeave() override;
    BOOL OnDrop(void* data, DWORD effect, POINT pt) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnFontChanged() override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnVScroll(UINT request, int position, HWND bar) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    LRESULT OnNcHitTest(UINT x, UINT y) override;
    BOOL OnNcActivate(BOOL active) override;
    // A drop-down list is never activated by a click: the combo box keeps
    // the focus.
    int OnMouseActivate(HWND top, UINT hit, UINT message) override;
    UINT OnGetDlgCode(LPARAM) override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMouseEnter(UINT flags, int x, int y) override;
    BOOL OnMouseLeave(int x, int y) override;

private:
    void DrawItems(HDC dc);
    void DrawRow(HDC dc, int item, int y);
    void DrawCheckBox(HDC dc, int x, int y, bool checked);
    void DrawDropTargetMark(HDC dc);
    void ShowSearchTip();
    void Navigate(UINT key);
    int FirstColumnWidth() const;
    void RecountVisible();

    std::vector<CCListItem> m_items;  // capacity slots
    int64_t m_relocatedItems = 0;
    int m_count = 0;
    int m_current = -1;
    int m_top = 0;
    int m_rowOffset = 0;
    int m_visibleCount = 1;
    int m_rowHeight = 16;
    int m_dropTarget = -1;
    int m_bulkAdd = 0;
    int m_checkAnchor = -1;
    int m_textOffset = 0;
    int m_autoScrollTicks = 0;
    bool m_autoScrollTimer = false;
    bool m_scrollBarVisible = false;
    bool m_dragPending = false;
    // The left button went down on this list; a release without that
    // press (the end of a click in a window that closed on it) selects
    // nothing.
    bool m_pressedHere = false;
    POINT m_dragStartPoint{};
    std::vector<int> m_columnWidths{0};
    CString m_selectionText;
    CString m_typedText;
    std::unique_ptr<CSearchTips> m_searchTip;
};
