// The selection window: a borderless popup under the control that asked
// for it, listing a source's rows for the user to pick one (or mark
// several). The result goes back to the owner with a registered message:
// the chosen text on acceptance, null on cancel. The view follows the
// source kind: a list (reference books, source lists), a tree (kind bit
// 0x10), a grid (a query) or a text field (kind 8).
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/cstring.h"
#include "forms/controls/editboxform.h"
#include "forms/grid/gridctrl.h"
#include "forms/tree/treectrl.h"
#include "ui/controls/button/button.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/framework/wnd.h"

class CDataSource;
class CEvaluate;
class CMetaData;

// View types: the control type codes of the forms engine.
enum SelectViewType : int32_t {
    kSelectViewNone = 0,
    kSelectViewList = 3,
    kSelectViewTree = 7,
    kSelectViewGrid = 9,
    kSelectViewEdit = 15,
};

// Every view's control identifier.
constexpr UINT kSelectViewId = 0xE010;
// View notifications carried as WM_COMMAND codes: chosen and cancelled.
constexpr int kSelectViewChosen = 2;
constexpr int kSelectViewCancelled = 3;

using SelectFillCallback = void (*)(CGWnd* view, int32_t viewType, void* context);
using SelectAfterLoadCallback = bool (*)(CGWnd* view, int32_t viewType, void* context);
using SelectAcceptCallback = void (*)(CGWnd* view, int32_t viewType, void* context, CString* result);

// What the caller asks of the window; texts may be null (blank).
struct SelectFromQueryParams {
    CGWnd* owner = nullptr;
    CDataSource* dataSource = nullptr;
    CMetaData* formMetadata = nullptr;
    CEvaluate* evaluator = nullptr;
    RECT screenRect{};  // left/top place it; the size is its first size
    HFONT font = nullptr;
    uint32_t sourceKind = 0;  // 1 book, 2 list, 4 query, 8 edit, 0x10 tree, 0x80 evaluate
    const char* initialCode = nullptr;
    const char* initialText = nullptr;
    const char* sourceText = nullptr;
    const char* codeField = nullptr;
    const char* nameField = nullptr;
    const char* emptyText = nullptr;
    const char* emptyCode = nullptr;
    const char* context = nullptr;
    int32_t contextType = 0;
    const char* order = nullptr;
    const char* addCondition = nullptr;
    const char* parameters = nullptr;
    const char* viewDescription = nullptr;
    const char* resultExpression = nullptr;
    const char* branchList = nullptr;
    const char* chosenCodes = nullptr;
    const char* chosenFolders = nullptr;
    UINT resultMessage = 0;
    COLORREF backColor = RGB(255, 255, 255);
    int32_t ownerKeys = 1;  // 2: typed keys go to the owner
    int32_t mode = 0;       // 1: resolving typed text
    bool showTitle = false;
    const char* title = nullptr;
    bool showButtons = false;
    // The buttons' pictures: the image set and the two picture numbers;
    // below 1 the form resources' set "SystemAcceptButtons" (0 and 2).
    CGImageList* imageList = nullptr;
    int32_t buttonImageSet = -1;
    int32_t acceptImage = -1;
    int32_t cancelImage = -1;
    SelectFillCallback fillCallback = nullptr;
    SelectAfterLoadCallback afterLoadCallback = nullptr;
    SelectAcceptCallback acceptCallback = nullptr;
    void* callbackContext = nullptr;
    void* acceptContext = nullptr;
    bool showMarks = false;
};

// The list view: Enter/double click choose, Esc cancels, losing the focus
// chooses; in mark mode Space and Enter mark.
class CSFQListBox : public CCListBox {
public:
    bool m_markMode = false;

protected:
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnKillFocus(HWND next) override;

private:
    void NotifyOwner(int code);
};

// The grid view: read-only, its keys taken by the window (Enter and Space
// choose unless it marks, Esc cancels), a row it activates (a double
// click) chosen likewise; the grid itself reports a focus loss to the
// window as NM_KILLFOCUS.
class CSFQGridCtrl : public CGridCtrl {
public:
    bool m_markMode = false;
};

// The tree view: Enter and Space choose unless it marks, Esc cancels, a
// double click on a node without children chooses; a focus loss is
// reported to the window as NM_KILLFOCUS.
class CSFQTreeCtrl : public CTreeCtrl {
public:
    bool m_markMode = false;

protected:
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnKillFocus(HWND next) override;
};

// The text view: Enter makes a new line, Ctrl+Enter chooses (the window
// takes it), Esc cancels; a focus loss is reported as NM_KILLFOCUS.
class CSFQEditCtrl : public CEdit {
protected:
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnKillFocus(HWND next) override;
};

class CSelectFromQuery : public CGWnd {
    // IDOK and IDCANCEL (with its buttons), and the view's notifications 2
    // (chosen) and 3 (cancelled).
    CG_DECLARE_MESSAGE_MAP()

public:
    explicit CSelectFromQuery(const SelectFromQueryParams& params);
    ~CSelectFromQuery() override;

    // Builds the window and its view, places and shows it. False when
    // nothing was shown: no view for the kind, a failed creation, a fill
    // that already accepted or cancelled, or an after-load callback that
    // said no.
    bool Open();
    bool IsShown() const { return m_shown; }
    bool IsAccepted() const { return m_accepted; }
    bool IsClosing() const { return m_closing; }
    // Off for callers that run the modal loop: they delete the object.
    bool m_selfDelete = true;

    void Accept();
    void Cancel();
    void Close();
    // The list's prefix search from the current item, wrapping.
    void SearchText(const char* text);

    CGWnd* GetView() const { return m_view.get(); }
    int32_t GetViewType() const { return m_viewType; }
    CCListBox* GetListView() const;
    CSFQGridCtrl* GetGridView() const;
    CSFQTreeCtrl* GetTreeView() const;
    CSFQEditCtrl* GetEditView() const;
    // The Accept (id 1) and Cancel (id 2) buttons; null without buttons.
    CCButton* GetAcceptButton() const { return m_acceptButton.get(); }
    CCButton* GetCancelButton() const { return m_cancelButton.get(); }

    // The grid view's rows narrowed to a code (equal) or else a name
    // (contained, case ignored); reset shows every row first.
    void FilterGrid(const char* code, const char* name, bool reset);
    // The grid view's current row: the first with the code (case ignored),
    // else the first containing the name, else the first row.
    void LocateInGrid(const char* code, const char* name);
    int GetTitleHeight() const { return m_titleHeight; }
    SIZE GetMinSize() const { return {m_minWidth, m_minHeight}; }
    SIZE GetMaxSize() const { return {m_maxWidth, m_maxHeight}; }
    const CString& LastFailure() const { return m_failure; }
    const CString& GetSourceText() const { return m_sourceText; }

    // Frame zone of a client point: 0 none, 2 right edge, 3 move, 4 bottom
    // edge, 5 corner.
    int ZoneAt(int x, int y) const;
    // Resizes by (dx, dy) within the limits; the top-left corner stays.
    void ResizeBy(int dx, int dy);

    // The registry value names of a view type ("ISFQList"); null for none.
    static const char* RegistryPrefix(int32_t viewType);

    // Ctrl+Shift+arrows resize, Esc cancels, Enter (Ctrl+Enter with
    // buttons or in the text view) accepts.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    bool OnButtonCommand(UINT id);
    void OnViewChosen();
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnKillFocus(HWND next) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    BOOL OnSetCursor(HWND wnd, UINT hit, UINT message) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;

private:
    bool BuildListView();
    bool BuildGridView();
    // Grid columns without a view description fit their contents and the
    // window widens to them; false when the window went meanwhile.
    bool WidenGridToColumns(CSFQGridCtrl* grid);
    bool CreateButtons();
    bool BuildTreeView();
    bool BuildEditView();
    void FillTree(CSFQTreeCtrl* tree);
    // The grid cursor's code and name fields (-1 without a cursor).
    void GridColumns(int* code, int* name) const;
    void FillList(CSFQListBox* list);
    void ApplyStoredSize(int32_t viewType);
    void StoreSize();
    bool FocusInside(HWND wnd) const;
    void SendResult(const char* text);
    void EvaluateTexts();

    SelectFromQueryParams m_params;
    CString m_initialCode, m_initialText, m_sourceText, m_viewDescription, m_resultExpression, m_branchList;
    CString m_title, m_failure;
    std::unique_ptr<CGWnd> m_view;
    std::unique_ptr<CCButton> m_acceptButton, m_cancelButton;
    int32_t m_viewType = kSelectViewNone;
    int m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
    int m_titleHeight = 0;
    int m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0, m_maxHeight = 0;
    int m_dragZone = 0;
    POINT m_dragStart{};
    RECT m_dragRect{};
    bool m_closing = false;
    bool m_accepted = false;
    bool m_shown = false;
    bool m_placing = false;
};
