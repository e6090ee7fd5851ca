// CTreeCtrl: the forms engine's owner-drawn tree with columns (control type
// TREEVIEW 7). The node store (treestore.cpp) keeps the nodes, the column
// table, an id map, a key map (several nodes may share a key: the earliest
// added answers) and the list of shown rows; the description keys
// (treekeys.cpp) and the loaders (treeload.cpp) fill it; treedraw.cpp
// measures and paints, treeinput.cpp handles keys, mouse, incremental
// search, drag and drop and the in-place editor.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text/cstring.h"
#include "forms/tree/treenode.h"
#include "ui/framework/control.h"

class CDataCursor;
class CDataSource;
class CEvalValue;
class CEvaluate;
class CTreeInPlaceEdit;
class CTreeTip;
struct DescriptionRecord;

// Owner notifications of the tree (NotifyOwner codes).
enum TreeNotification : int {
    kTreeNotifyNodeClick = -10000,
    kTreeNotifyNodeDblClick = -10001,
    kTreeNotifyInteractiveChange = -10002,
    kTreeNotifyExpanding = -10003,
    kTreeNotifyExpanded = -10004,
    kTreeNotifyCollapsing = -10005,
    kTreeNotifyCollapsed = -10006,
    kTreeNotifyMark = -10007,
    kTreeNotifyWhen = -10008,
    kTreeNotifyValid = -10009,
    kTreeNotifyDrop = -10010,
    kTreeNotifyFillPopup = -10011,
};

// Form events of the tree without a name in the framework's list.
inline constexpr int kTreeEventMark = 54;
inline constexpr int kTreeEventFillPopup = 69;
inline constexpr int kTreeEventWhen = 77;
inline constexpr int kTreeEventValid = 78;

// The end-of-edit notification of the in-place editor and its control id.
inline constexpr int kTreeEditEndCode = -411;
inline constexpr int kTreeEditControlId = 8;

// Timers of the tree.
inline constexpr UINT_PTR kTreeSearchTimer = 4;
inline constexpr UINT_PTR kTreeDropExpandTimer = 10;

// One shown row: its top from the first row and its node.
struct CTreeRow {
    int32_t top = 0;
    CTreeNode* node = nullptr;
};

// What the in-place editor gets and gives back.
struct CTreeEditParams {
    int32_t column = 0;
    int32_t nodeId = 0;
    CString text;
    CTreeCtrl* tree = nullptr;
    RECT rect{};
    CGFontInfo font;
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    COLORREF selTextColor = 0;
    COLORREF selBackColor = 0;
    int32_t controlId = kTreeEditControlId;
    bool cancelled = false;
    bool changed = false;
};

// The notification the editor sends the tree when it ends.
struct CTreeEditNotify {
    NMHDR hdr{};
    CTreeEditParams* params = nullptr;
};

// Hit zones.
enum TreeHitZone : int32_t { kTreeHitNothing = 0, kTreeHitRow = 1, kTreeHitButton = 2, kTreeHitMark = 3 };

class CTreeCtrl : public CGControl {
public:
    static constexpr int32_t kMargin = 5;
    static constexpr int32_t kButtonSize = 11;
    static constexpr int32_t kMarkSize = 16;

    CTreeCtrl();
    // With the creation arguments; applies the object's descriptions and
    // runs the identity load when `applyDescriptions` and a description
    // was applied.
    CTreeCtrl(CDataSource* source, const char* branchList, const char* objectId, const char* objectName,
              CMetaData* metadata, CEvaluate* evaluator, bool applyDescriptions = true);
    ~CTreeCtrl() override;
    CTreeCtrl(const CTreeCtrl&) = delete;
    CTreeCtrl& operator=(const CTreeCtrl&) = delete;

    // ---- node store ----
    // Id of the new node, -1 when the parent id is unknown.
    int32_t AddNode(int32_t parentId, const char* text, int32_t key, const char* parameter, int32_t siblingKey,
                    bool after, bool first);
    bool MoveNode(int32_t nodeId, int32_t newParentId, int32_t siblingKey, bool after, bool first);
    bool RemoveNode(CTreeNode* node, bool keep);
    void ClearNodes();
    CTreeNode* FindNodeById(int32_t id) const;
    // The earliest added live node with that key.
    CTreeNode* FindNodeByKey(int32_t key) const;
    CTreeNode* FindNodeByParameter(const char* text, int32_t startId, int32_t depth, bool topLevelOnly) const;
    int32_t GetNodeCount() const { return static_cast<int32_t>(m_idMap.size()); }
    CTreeNode* GetRoot() { return &m_root; }
    CTreeNode* GetHeader() { return &m_header; }
    bool ExpandNode(CTreeNode* node);
    bool CollapseNode(CTreeNode* node);
    void SelectNode(CTreeNode* node, bool bringIntoView, bool redraw, int32_t viewMode);
    void MarkNode(CTreeNode* node, int32_t value, int32_t subtree, bool redraw);
    // The drop-highlight and track-select (hot) nodes a script names; the
    // tree is redrawn.
    void SetDropHighlightNode(CTreeNode* node);
    void SetHotNode(CTreeNode* node);
    // Invalidates the client area without erasing (nothing without a
    // window).
    void Redraw();
    void BeginScan();
    CTreeNode* Scan();
    CTreeColumn* GetColumnAt(int32_t index);
    int32_t GetColumnCount() const { return static_cast<int32_t>(m_columns.size()); }
    void SetColumnCount(int32_t count);
    int32_t GetColumnWidth(int32_t index) const;
    void SetColumnWidth(int32_t index, int32_t width);
    void RebuildRows(bool redraw);
    int32_t RowAtY(int32_t y) const;
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rows.size()); }
    const CTreeRow& GetRowEntry(int32_t i) const { return m_rows[static_cast<size_t>(i)]; }
    bool FillNodeCursor(bool markedOnly, int32_t startId, CDataCursor* cursor, int32_t parameterWidth,
                        int32_t textWidth);
    CTreeNode* GetCurrentNode() const { return m_current; }
    CTreeNode* GetDropHighlightNode() const { return m_dropHighlight; }
    CTreeNode* GetHotNode() const { return m_hot; }
    void LockRefresh(bool on);
    bool IsRefreshLocked() const { return m_refreshLock; }
    void LockExtent(bool on) { m_extentLock = on; }
    bool IsExtentLocked() const { return m_extentLock; }

    // Tree-level style setters (-1: every column).
    void SetColumnFont(int32_t column, uint32_t flags, const CTreeFontValues& values);
    void SetColumnColor(int32_t column, uint32_t flags, int32_t color);
    void SetColumnBorder(int32_t column, uint32_t flags, int32_t width);
    void SetColumnBorderColor(int32_t column, uint32_t flags, int32_t color);
    int32_t GetColumnBorder(int32_t column, uint32_t flags);
    int32_t GetColumnBorderColor(int32_t column, uint32_t flags);
    void SetColumnAlignment(int32_t column, int32_t alignment);
    void SetColumnFormatFlags(int32_t column, int32_t flags);
    CTreeFormat& DefaultFormat() { return m_defaultFormat; }
    CTreeBorders& DefaultBorders() { return m_defaultBorders; }
    // A node read from a description, appended under the parent (the root
    // when null) and entered in both maps.
    void InsertDescribedNode(CTreeNode* node, CTreeNode* parent);

    // ---- description and loading (treekeys.cpp, treeload.cpp) ----
    BOOL ApplyDescription(const char* text, int layer) override;
    // A description read element by element (the form's reader): the
    // reading state lives from Begin to End, which fills and redraws.
    BOOL BeginDescription(int layer) override;
    BOOL EndDescription(int layer) override;
    // The description chain; with an identity field the tree is filled
    // once, by the identity load when its window is created.
    BOOL ApplyObjectDescriptions() override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;
    // The refresh from the data source.
    bool RefreshFromSource();
    // The window with the style less its visible bit; the description, the
    // EVENT_INIT of the form (a veto destroys the window: false).
    bool CreateFromDescription(CGWnd* form, CGWnd* parent, const char* description, UINT id, DWORD style);
    bool LoadTreeFromCursor(CDataCursor* cursor, const char* idField, const char* parentField, const char* textField,
                            const char* parameterField, const char* folderField, const char* markField,
                            const char* markedFolders, const char* markedLeaves);
    bool FillTreeFromQuery(const char* branchList, const char* sql, const char* idField, const char* parentField,
                           const char* textField, const char* parameterField, const char* folderField,
                           const char* markField, const char* markedFolders, const char* markedLeaves,
                           CDataSource* source);
    bool FillTreeFromDictionary(const char* branchList, const char* code, const char* markedFolders,
                                const char* markedLeaves, CDataSource* source);
    bool FillTreeFromList(const char* branchList, uint32_t sourceKind, const char* sourceText, const char* markedLeaves,
                          CDataSource* source);
    // The batch FillTreeFromDictionary sends; false (nothing built) for a
    // directory code or tree kind that cannot be a literal of the batch.
    bool BuildDictionaryBatch(const char* code, CString* batch) const;
    void RunIdentityLoad(bool branchListGiven);
    const CString& GetErrorText() const { return m_errorText; }

    // ---- events (each vetoable: false) ----
    virtual bool OnNodeClick(CTreeNode* node, bool byKeyboard, CEvalValue* result = nullptr);
    virtual bool OnInteractiveChange(CEvalValue* result = nullptr);
    virtual bool OnNodeDblClick(CTreeNode* node, bool byKeyboard, CEvalValue* result = nullptr);
    virtual bool OnItemExpanding(CTreeNode* node, CEvalValue* result = nullptr);
    virtual bool OnItemExpanded(CTreeNode* node, CEvalValue* result = nullptr);
    virtual bool OnItemCollapsing(CTreeNode* node, CEvalValue* result = nullptr);
    virtual bool OnItemCollapsed(CTreeNode* node, CEvalValue* result = nullptr);
    virtual bool OnItemMark(CTreeNode* node, CEvalValue* result = nullptr);
    virtual bool OnItemWhen(CTreeNode* node, int32_t column, CEvalValue* result = nullptr);
    virtual bool OnItemValid(CTreeNode* node, int32_t column, const char* text, CEvalValue* result = nullptr);
    virtual bool FillPopup(CTreeNode* node);
    virtual bool ShowNodePopup(CTreeNode* node, int x, int y);
    virtual void DrawCurrentHighlight(HDC dc);
    virtual void DrawDropHighlight(HDC dc);
    virtual void DrawHotHighlight(HDC dc);

    // ---- geometry and drawing (treedraw.cpp) ----
    int32_t FirstCellOffset(int32_t depth) const;
    int32_t FirstColumnLimit() const;
    bool GetRowRect(CTreeNode* node, RECT* out) const;
    void RecalcLayout();
    // While locked, a layout recalculation measures the content but leaves
    // the scroll ranges and bars alone; unlocking recalculates them.
    void LockScrollBars(bool lock);
    bool IsScrollBarsLocked() const { return m_scrollBarsLocked; }
    // 1 inside the visible band, 2 partly, 0 not.
    int32_t IsNodeVisible(CTreeNode* node) const;
    void EnsureNodeVisible(CTreeNode* node, int32_t mode);
    void EnsureColumnVisible(int32_t column, int32_t mode);
    // Paints the whole client area into dc (the off-screen picture).
    void PaintTree(HDC dc);
    void SetClientSizeForTest(int32_t width, int32_t height);
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    int32_t GetScrollX() const { return m_scrollX; }
    int32_t GetScrollY() const { return m_scrollY; }
    void ScrollVertical(UINT code, int32_t position);
    void ScrollHorizontal(UINT code, int32_t position);
    // A step kept until the next layout recalculation.
    void SetScrollStep(bool vertical, int32_t step);
    int32_t GetVertStep() const { return m_vertStep; }
    int32_t GetHorzStep() const { return m_horzStep; }
    int32_t GetContentWidth() const { return m_contentWidth; }
    int32_t GetContentHeight() const { return m_contentHeight; }
    bool IsVertBarShown() const { return m_vertBarShown; }
    bool IsHorzBarShown() const { return m_horzBarShown; }
    COLORREF GridColor() const { return m_gridColor; }
    // The alpha of a highlight on the window's back colour.
    int32_t HighlightAlpha(int32_t alpha) const;

    // ---- input (treeinput.cpp) ----
    int32_t HitTest(POINT client, CTreeNode** node);
    int32_t ColumnAtX(int32_t x) const;
    int32_t DividerAtX(int32_t x, int32_t y) const;
    int32_t BestColumnWidth(int32_t column);
    bool IncrementalSearch(char c);
    const CString& GetSearchText() const { return m_searchText; }
    int32_t GetCurrentColumn() const { return m_currentColumn; }
    void SetCurrentColumn(int32_t column) { m_currentColumn = column; }
    bool BeginEdit(CTreeNode* node, int32_t column, char initial);
    void EndEdit(CTreeEditParams* params);
    bool IsEditing() const;
    // The Enter that ended an edit: its character, should it reach the
    // tree, does not open the editor again.
    void SwallowReturnChar() { m_swallowReturn = true; }
    int32_t GetLastEditColumn() const { return m_lastEditColumn; }
    // Key down as the window gets it; true when the tree handled the key.
    bool HandleKey(UINT key, bool ctrl);
    bool HandleChar(UINT c);
    void HandleLButtonDown(int x, int y, bool dragAllowedByButton);
    void HandleMouseMove(UINT flags, int x, int y);
    bool IsDragging() const { return m_dragStarted; }
    int32_t GetHeaderState() const { return m_headerState; }
    // Drag over/scroll decisions, separable from the OLE machinery.
    DWORD DragOverAt(void* dataObject, POINT pt);
    DWORD DragScrollAt(void* dataObject, POINT pt);
    bool DropAt(void* dataObject, POINT pt);
    void ExpandDropHighlight();
    // What a timer of the tree does (4 clears the search, 10 expands the
    // drop-highlight node).
    void Tick(UINT_PTR id);
    // The text of a tip for the hot node, empty when it fits.
    CString TipTextFor(CTreeNode* node);
    // The tip the hot node shows now (empty: none).
    const CString& GetTipText() const { return m_tipText; }
    // The text the last drag carried, and the effect its target took (0
    // when none took it).
    const CString& GetDragText() const { return m_dragText; }
    DWORD GetLastDragEffect() const { return m_lastDragEffect; }
    // The tip window of the rows whose first text is cut (null until a tip
    // was first shown).
    CTreeTip* GetTipWindow() const { return m_tip.get(); }
    void HideTip();
    // The column-resize cursor: made once per process, kept until it ends.
    static HCURSOR ResizeCursor();

    // ---- settings ----
    int32_t m_imageWidth = 17;
    int32_t m_imageHeight = 17;
    int32_t m_imageSet = -1;
    int32_t m_headerHeight = 0;
    int32_t m_indent = 15;
    bool m_drawParentLines = true;
    bool m_drawRootLines = true;
    bool m_mark = false;
    bool m_markSubTree = false;
    bool m_markSubTreeEvent = false;
    bool m_trackSelect = false;
    bool m_lineSelect = false;
    bool m_hideSelection = false;
    bool m_oneClickExpand = false;
    int32_t m_expandTimeOut = 1500;
    bool m_changeByKeys = true;
    bool m_incrementalSearch = false;
    bool m_nodeClickOnDelete = false;
    bool m_showItemTips = false;
    bool m_columnsOwnedItems = false;
    bool m_editable = false;
    bool m_allowDragDrop = false;
    bool m_autoHideScrollBar = false;
    int32_t m_treeAlignment = 1;
    uint32_t m_sourceKind = 0;
    CString m_source;
    CString m_identityField;
    CString m_parentField;
    CString m_folderExpression;
    CString m_textExpression;
    CString m_paramExpression;
    CString m_markExpression;
    CString m_collapsedImageExpr;
    CString m_collapsedDisabledImageExpr;
    CString m_expandedImageExpr;
    CString m_expandedDisabledImageExpr;
    // Folder then leaf defaults: collapsed, expanded, inactive collapsed,
    // inactive expanded, selected.
    int32_t m_folderImages[5] = {-1, -1, -1, -1, -1};
    int32_t m_leafImages[5] = {-1, -1, -1, -1, -1};
    CString m_dictionaryTreeKind;
    int32_t m_dictionaryLevel = 0;
    bool m_dictionaryFlag1 = false;
    bool m_dictionaryFlag2 = false;
    int32_t m_wheelLines = 3;

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnSize(UINT type, int width, int height) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnVScroll(UINT code, int position, HWND bar) override;
    void OnHScroll(UINT code, int position, HWND bar) override;
    void OnCaptureChanged(HWND window) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    UINT OnGetDlgCode(LPARAM) override;
    BOOL OnMouseLeave(int x, int y) override;
    BOOL OnMouseEnter(UINT, int, int) override { return TRUE; }
    BOOL OnSetCursor(HWND window, UINT hit, UINT message) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    // The tip goes with the window.
    void OnDestroy() override;
    DWORD OnDragOver(void* dataObject, DWORD keys, POINT pt) override;
    void OnDragLeave() override;
    BOOL OnDrop(void* dataObject, DWORD effect, POINT pt) override;
    DWORD OnDragScroll(DWORD keys, POINT pt) override;

private:
    friend class CTreeNode;
    friend struct TreeDescriptionState;
    void InitSettings();
    void FreeParseState();
    // The identity load that ends creation (once).
    void FinishCreation();
    // Node store helpers.
    void EnterMaps(CTreeNode* node);
    void LeaveMaps(CTreeNode* node);
    void LeaveMapsDeep(CTreeNode* node);
    void InsertChild(CTreeNode* parent, CTreeNode* node, int32_t siblingKey, bool after, bool first);
    static int32_t IndexInParent(const CTreeNode* node);
    static void Renumber(CTreeNode* parent, size_t from);
    void ReparentForLoad(CTreeNode* node, CTreeNode* parent, std::vector<CTreeNode*>* touched);
    static void CloseHoles(std::vector<CTreeNode*>* touched);
    void DetachChild(CTreeNode* node);
    // Frees the subtrees a keeping RemoveNode took out and nothing put back.
    void DeleteDetachedNodes();
    int32_t ShownDescendants(const CTreeNode* node) const;
    void InsertRowsAfter(int32_t row, CTreeNode* node, bool includeNode);
    void RemoveRowsOf(CTreeNode* node, bool includeNode);
    void RetopFrom(int32_t row);
    void AppendShown(CTreeNode* node);
    void ClearRowFields(CTreeNode* node);
    void PropagateHeight(CTreeNode* from, int32_t delta);
    int32_t RowWidth(const CTreeNode* node) const;
    void NoteRowWidth(const CTreeNode* node);
    void KeyChanged(CTreeNode* node, int32_t oldKey);
    bool FireNodeEvent(int event, int code, CTreeNode* node, int argc, int32_t b, CEvalValue* result);
    void LoadStrips();
    void ApplyWindowFormat();
    void PaintRow(HDC dc, CTreeNode* node, int32_t ox, int32_t oy);
    void DrawHighlight(HDC dc, CTreeNode* node, COLORREF colour, int32_t alpha, int32_t frameAlpha);
    void EndActiveEdit();
    // Moving to another node by a key.
    void MoveByKey(CTreeNode* target, int32_t mode);
    void MoveCellCursor(bool right);
    void EndColumnResize();
    void BeginDrag();
    // Shows the tip of the hot node (its text in m_tipText) over its row.
    void ShowTip(CTreeNode* node);

    CTreeNode m_root;
    CTreeNode m_header;
    std::vector<CTreeColumn> m_columns;
    std::vector<int32_t> m_columnWidths;
    CTreeFormat m_defaultFormat;
    CTreeBorders m_defaultBorders;
    std::unordered_map<int32_t, CTreeNode*> m_idMap;
    std::set<std::pair<int32_t, int32_t>> m_keyMap;  // (key, id)
    std::vector<CTreeRow> m_rows;
    CTreeNode* m_current = nullptr;
    CTreeNode* m_dropHighlight = nullptr;
    CTreeNode* m_hot = nullptr;
    CTreeNode* m_scanParent = nullptr;
    int32_t m_scanIndex = 0;
    bool m_refreshLock = false;
    bool m_extentLock = false;
    // Layout.
    bool m_inLayout = false;
    bool m_scrollBarsLocked = false;
    int32_t m_maxRowWidth = 0;
    bool m_maxRowWidthDirty = true;
    int32_t m_contentWidth = 0;
    int32_t m_contentHeight = 0;
    int32_t m_vertStep = 1;
    int32_t m_horzStep = 10;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    int32_t m_vertRange = 0;
    int32_t m_vertPage = 0;
    int32_t m_horzRange = 0;
    int32_t m_horzPage = 0;
    bool m_vertBarShown = false;
    bool m_horzBarShown = false;
    int32_t m_testWidth = -1;
    int32_t m_testHeight = -1;
    COLORREF m_gridColor = 0;
    bool m_focused = false;
    // Input.
    int32_t m_currentColumn = 0;
    POINT m_pressPoint{-1, -1};
    bool m_pressArmed = false;
    bool m_dragStarted = false;
    int32_t m_headerState = 0;
    int32_t m_resizeColumn = -1;
    CString m_searchText;
    bool m_spaceMarked = false;
    bool m_swallowReturn = false;
    void* m_droppedData = nullptr;
    int32_t m_lastZone = 0;
    int32_t m_lastZoneNode = 0;
    int32_t m_lastEditColumn = -1;
    bool m_lastEditChanged = false;
    CString m_tipText;
    CString m_dragText;
    DWORD m_lastDragEffect = 0;
    std::unique_ptr<CTreeTip> m_tip;
    CString m_errorText;
    // Description reading.
    void* m_parse = nullptr;
    bool m_descriptionApplied = false;
    bool m_creating = false;
    bool m_lastRefresh = true;
    bool m_branchListGiven = false;
};
