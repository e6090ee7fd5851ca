// The framework's window object. One CGWnd wraps at most one window handle;
// every message of that window comes through the framework window
// procedure (CGWndProc) to one of the object's virtual handlers. Windows
// are created through a per-thread creation hook that attaches the new
// handle to the object before the window gets its first message; a
// process-wide map answers the object of a handle.
//
// Every operation accepts an object without a window and then does
// nothing (answering 0, false or null).
#pragma once

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "ui/framework/cmdtarget.h"
#include "ui/framework/colorset.h"
#include "ui/framework/fontinfo.h"

class CGDC;
class CGImageList;
class CMetaData;
class CEvaluate;
class CDataSource;
class CTagTextParser;
struct DescriptionRecord;
struct IDispatch;
class CTTip;
class CScrollCtrl;
class CGMenuItems;
struct SCROLLINFO;

// The framework's private messages.
#define CGM_PROBE (WM_USER + 4)
#define CGM_LAYOUTBAR 0x0361u
#define CGM_STATUSTEXT 0x0362u
#define CGM_UPDATEUI 0x0363u
#define CGM_FIRSTUPDATE 0x0364u
#define CGM_HELPREQUEST 0x0365u
#define CGM_HELPHITTEST 0x0366u
#define CGM_LEAVEHELP 0x0367u
#define CGM_IDLETICK 0x036Au
#define CGM_CENTERTARGET 0x036Bu
#define CGM_SCROLLBARAUTO (WM_USER + 146)
#define CGM_SCROLLBARWIDTH (WM_USER + 147)
#define CGM_SCROLLBARHEIGHT (WM_USER + 148)
#define CGM_SCROLLBARLAYOUT (WM_USER + 149)

// Notification codes a window sends its owner (NotifyOwner).
#define CGN_LBUTTONDOWN (-2)
#define CGN_LBUTTONDBLCLK (-3)
#define CGN_RBUTTONDOWN (-5)
#define CGN_RBUTTONDBLCLK (-6)
#define CGN_SETFOCUS (-7)
#define CGN_KILLFOCUS (-8)
#define CGN_NCBUTTONDOWN (-25)
#define CGN_NCDBLCLK (-26)
#define CGN_SYSKEYDOWN (-27)
#define CGN_BUTTONUP (-29)
#define CGN_NCBUTTONUP (-30)
#define CGN_ESCAPE (-31)
#define CGN_DESTROYING (-32)

// State flags of a window object.
#define CGWF_MODALLOOP 0x08u      // a modal loop runs
#define CGWF_CONTINUEMODAL 0x10u  // the modal loop is to go on

// RunModalLoop flags.
#define CGMLF_NOIDLEMSG 0x1u   // no WM_ENTERIDLE to the parent
#define CGMLF_NOIDLETICK 0x2u  // no CGM_IDLETICK to the window
#define CGMLF_SHOWONIDLE 0x4u  // show a hidden window at the first idle moment

// The framework window procedure of every framework class (defined with
// the dispatch).
LRESULT CGWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The number of "CG_INTERNAL_SYS_KEY_DOWN_0105" (registered by the first
// window object constructed; 0 before).
UINT GetInternalSysKeyMessage();

// Process-wide automatic control ids: 1, 2, 3, ...
int NextAutoControlId();

// What CGM_LAYOUTBAR carries in lParam: the bars take their room from
// `rect` and add what they need to `size`; positions go through
// `deferred` (null in query mode).
struct CGLayoutRecord {
    HDWP deferred = nullptr;
    RECT rect{};
    SIZE size{};
};

class CGWnd : public CCmdTarget {
    CG_DECLARE_DYNCREATE(CGWnd)
    CG_DECLARE_MESSAGE_MAP()

public:
    CGWnd();
    // Attaches the window (without subclassing it).
    explicit CGWnd(HWND hWnd);
    // Deletes tooltip and scroll bars; a window that still exists is
    // destroyed after its owner was notified (CGN_DESTROYING).
    ~CGWnd() override;
    CGWnd(const CGWnd&) = delete;
    CGWnd& operator=(const CGWnd&) = delete;

    // ---- attachment ------------------------------------------------------
    // Refused when the object has a window already, or the handle is null
    // or already has an object.
    BOOL Attach(HWND hWnd);
    // Leaves the map; forgets handle, owner and parent. Answers the handle.
    HWND Detach();
    // Attach, then the framework procedure is installed on the window.
    BOOL SubclassWindow(HWND hWnd);
    // The object attached to the handle, or null (no temporary objects).
    static CGWnd* FromHandle(HWND hWnd);
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The handle of a window object that may be null.
    static HWND SafeHwnd(const CGWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

    // ---- creation --------------------------------------------------------
    // Style -1: WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN.
    virtual BOOL Create(CGWnd* parent, DWORD style, UINT id, const char* text = nullptr,
                        const char* className = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, const char* text, DWORD style, int x, int y, int width, int height,
                          CGWnd* parent, UINT id, LPVOID param = nullptr, const char* className = nullptr);
    // Without a class name the class becomes "CGWINDOW".
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    virtual BOOL DestroyWindow();
    void OnFinalRelease() override;

    // ---- core operations -------------------------------------------------
    // Stores the enabled flag, then enables or disables the window.
    virtual BOOL EnableWindow(BOOL enable = TRUE);
    // Stores the flag and invalidates (the window itself stays enabled).
    void SetEnabledState(BOOL enable);
    // ---- the forms operations (forms/formwnd.h has the ones that need the
    // forms engine; without it they answer false) ------------------------
    // Controls that collect a description start and end it here.
    virtual BOOL BeginDescription(int /*layer*/) { return TRUE; }
    virtual BOOL EndDescription(int /*layer*/) { return TRUE; }
    virtual BOOL ApplyDescription(const char* /*text*/, int /*layer*/) { return FALSE; }
    // Records the owning form, creates the window hidden (style 0 means a
    // visible child with tab stop), fires EVENT_INIT (a veto destroys the
    // window: false) and shows it by the window state when `show` is set
    // and the style is visible.
    virtual BOOL CreateInForm(CGWnd* form, CGWnd* parent, BOOL show);
    // Registers the object in the metadata and applies its description
    // chain, root-most first (layer index = position in the chain).
    virtual BOOL ApplyObjectDescriptions();
    // One element or attribute of the description.
    virtual void SetProperty(DescriptionRecord* /*record*/, const char* /*owner*/, int /*kind*/, const char* /*key*/,
                             const char* /*value*/, int /*end*/, CTagTextParser* /*reader*/)
    {}
    virtual BOOL IsForm() const { return FALSE; }
    // Evaluates the text in the window's evaluator; the value is dropped.
    virtual void RunExpression(UINT id, const char* text);
    virtual BOOL CanEnter() { return TRUE; }
    virtual BOOL CheckValue() { return TRUE; }
    virtual BOOL ReservedFormOperation() { return TRUE; }
    virtual BOOL NeedsValidation() { return TRUE; }

    // What a form does for the controls on it (the form overrides them):
    // moves the focus to a control (false: refused), keeps each control's
    // rectangle, design coordinates (0 left, 1 top, 2 width, 3 height) and
    // anchoring by object name.
    virtual BOOL MoveFocusToControl(CGWnd* control);
    virtual void ReportControlRect(const char* /*name*/, int /*left*/, int /*top*/, int /*width*/, int /*height*/) {}
    virtual void StoreControlDesignValue(const char* /*name*/, int /*which*/, int /*value*/) {}
    virtual void SetControlAnchor(const char* /*name*/, int /*flags*/, const double* /*factors*/, const RECT& /*rect*/)
    {}
    virtual int GetControlAnchor(const char* /*name*/) const { return 0; }
    // The name a drawn item (label, group box, image) of the window's
    // controls is kept under in those calls; null when it is none of them.
    virtual const char* DrawnItemName(const CObject* /*item*/) const { return nullptr; }
    // Records a control's visibility under its object name.
    virtual BOOL SetControlVisible(const char* /*name*/, BOOL /*visible*/) { return FALSE; }
    // The focus comes to a control from another window (`from`): false
    // refuses it, and the form has put the focus back (its EVENT_WHEN
    // check). The focus is leaving a control for `to`: false keeps it
    // there (its EVENT_VALID check). Both allow by default.
    virtual BOOL AllowControlFocus(CGWnd* /*control*/, HWND /*from*/) { return TRUE; }
    virtual BOOL AllowControlFocusLeave(CGWnd* /*control*/, HWND /*to*/) { return TRUE; }

    // ---- rectangle and limits (parent client coordinates) --------------
    // Each coordinate is raised to its Min limit, then lowered to its Max
    // limit (a negative limit is none; Max wins when both apply).
    // A negative width or height keeps the current size; the clamped
    // values are stored, reported to the form and the window is moved.
    BOOL MoveWindowClamped(int x, int y, int width, int height, BOOL repaint = TRUE);
    // SWP_NOMOVE: nothing clamped, stored or reported; SWP_NOSIZE: only
    // the position.
    BOOL SetWindowPosClamped(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    // A negative width or height keeps the stored one.
    void SetRectClamped(int x, int y, int width, int height, BOOL moveNow, BOOL report);
    // False, and nothing changes, outside the coordinate's limits.
    BOOL SetLeftChecked(int value);
    BOOL SetTopChecked(int value);
    BOOL SetWidthChecked(int value);
    BOOL SetHeightChecked(int value);
    BOOL SetLeftAndMove(int value);
    BOOL SetTopAndMove(int value);
    BOOL SetWidthAndMove(int value);
    BOOL SetHeightAndMove(int value);
    void StoreLeftInForm(int value);
    void StoreTopInForm(int value);
    void StoreWidthInForm(int value);
    void StoreHeightInForm(int value);
    void SetAnchor(int flags, double left, double top, double width, double height);
    int GetAnchor() const;
    // The stored size while the window exists, else the creation size.
    int GetLayoutWidth() const;
    int GetLayoutHeight() const;
    // Bit 0: the embedded vertical bar; the horizontal one is removed.
    void SetScrollBarsMode(int mode);
    // 0 normal, 1 minimised, 2 maximised (clamped); shows the window when
    // its actual state differs.
    void SetWindowStateValue(int state);
    // The automation object (no reference for the caller), or null.
    IDispatch* GetWindowObject() const { return m_windowObject; }
    // The window's automation object. While the window exists (from its
    // creation to WM_NCDESTROY) the window object holds one reference on
    // it, so that a control on screen keeps its object; before and after,
    // it only points at it, so that an object that wraps this window
    // object can still delete it with itself (the two never keep each
    // other alive). The previous object's reference, if held, is released.
    void SetWindowObject(IDispatch* object);
    // A copy of the window's object id; empty for a null window.
    static CString CopyObjectId(const CGWnd* wnd) { return wnd ? wnd->m_objectId : CString(); }
    // The focus to this window (through the owning form), EVENT_
    // BEFOREACTIVATEPOPUP, the popup menu of the items under id 0, then
    // EVENT_AFTERDEACTIVATEPOPUP. False when refused, vetoed, nothing was
    // built or the window went.
    BOOL TrackFormPopupMenu();
    virtual HWND SetFocus();
    virtual void SetAlignment(int alignment);
    virtual void SetCheck(BOOL check);
    virtual BOOL ProcessShortcutKey(WPARAM) { return FALSE; }
    virtual BOOL IsFrameWnd() const { return FALSE; }
    // AdjustWindowRectEx with the window's styles; WS_EX_CLIENTEDGE only
    // when `adjustType` is 1.
    virtual void CalcWindowRect(RECT* rect, UINT adjustType = 0);
    virtual BOOL GetCursorClientPos(POINT* pt);
    // Paints the window: `client` is the usable client rectangle (without
    // embedded bars), `update` the part to paint. Default: fills from 0, 0
    // to the update rectangle's right and bottom with the background colour
    // (disabled background when disabled).
    virtual void OnDraw(CGDC* dc, const RECT& client, const RECT& update);
    // Keyboard (0x100..0x109) and mouse (0x200..0x20E) messages go to the
    // dialog manager; false for all others.
    virtual BOOL PreTranslateInput(MSG* msg);
    virtual BOOL CanTrackAt(POINT) { return TRUE; }
    virtual CGWnd* GetScrollBarCtrl(int) const { return nullptr; }
    virtual BOOL OnScroll(UINT, UINT, BOOL) { return FALSE; }
    virtual BOOL OnScrollBy(SIZE, BOOL) { return FALSE; }
    virtual DWORD OnDragEnter(void*, DWORD, POINT) { return 0; }
    virtual DWORD OnDragOver(void*, DWORD, POINT) { return 0; }
    virtual void OnDragLeave() {}
    // Takes the focus when focus-on-drop is set.
    virtual BOOL OnDrop(void* dataObject, DWORD effect, POINT pt);
    virtual DWORD OnDropEx(void* dataObject, DWORD effect, DWORD list, POINT pt);
    virtual DWORD OnDragScroll(DWORD, POINT) { return 0; }
    virtual void DoDataExchange(void*) {}
    // The visible child with a control id under the client point
    // (ChildWindowFromPointVisible): its id (low 16 bits), -1 when none.
    // With a TOOLINFOA the child is described as a tool of this window
    // whose text is asked for (LPSTR_TEXTCALLBACK); a child that is not a
    // button gets its tip centred (TTF_CENTERTIP and bit 31).
    virtual int OnToolHitTest(POINT pt, void* toolInfo) const;
    // Routes WM_COMMAND: see cmdtarget.h.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Messages the fixed switch does not know: the first map entry for the
    // message (code 0, id 0) from the object's class up; else Default.
    virtual LRESULT OnMessageMapMsg(UINT message, WPARAM wParam, LPARAM lParam);

    // The modal loop every window can run (flags CGMLF_*); answers the
    // modal result.
    int RunModalLoop(DWORD flags = 0);
    // Stores the result and lets a running loop end.
    void EndModalLoop(int result);
    BOOL ContinueModal() const;

    // The usable client size, kept up to date on WM_SIZE.
    SIZE GetClientSize() const { return m_clientSize; }

    // ---- geometry and related windows ---------------------------------------
    // A negative width or height keeps the window's current one.
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    // Keeps the width; no move, no z-order change.
    void SetHeight(int height);
    // The nearest ancestor frame, walking up through framework windows
    // only: the walk stops at the first ancestor without a window object.
    CGWnd* GetParentFrame() const;
    // This window when it is a frame, else its parent frame; then the
    // parent frame of that as long as there is one.
    CGWnd* GetTopLevelFrameWnd() const;
    // The object of the last window of the parent-or-owner chain.
    CGWnd* GetTopLevelParent() const;
    // The last active popup of the top-level parent is the foreground
    // window.
    BOOL IsTopLevelActive() const;

    // ---- moving the window with the mouse --------------------------------
    // Captures the mouse and starts tracking at the screen point: the
    // window rectangle becomes the drag rectangle, drawn as a 3-pixel frame
    // when CanTrackAt allows; the cursor shows whether it does.
    void BeginTrack(int x, int y);
    // Moves the drag rectangle by the distance from the last point and
    // draws it there (or erases it where tracking is not allowed).
    void TrackTo(int x, int y);
    // Releases a capture this window holds, erases the frame and clears
    // the tracking state.
    void EndTrack();
    // The cursors shown while tracking is allowed and refused (null: keep).
    void SetTrackCursors(HCURSOR canMove, HCURSOR cannotMove)
    {
        m_dragCursor = canMove;
        m_noDragCursor = cannotMove;
    }
    BOOL IsTracking() const { return m_dragging; }
    const RECT& GetTrackRect() const { return m_dragRect; }
    // Lays out the child framework windows whose ids lie in first..last
    // (each takes its room from the rectangle with CGM_LAYOUTBAR and a
    // CGLayoutRecord) within `client`, else the usable client area. Mode 0
    // places them and moves the window with `leftoverId` (0: none) into
    // what is left; mode 2 does the same with that rest shrunk by the
    // border in *rect; mode 1 moves nothing and answers in *rect the
    // rectangle left (with `stretch`) or 0, 0 to the size the bars take.
    void RepositionBars(int mode, UINT firstId, UINT lastId, UINT leftoverId, RECT* rect, const RECT* client,
                        BOOL stretch);

    // ---- embedded scroll bars ---------------------------------------------
    // Bar 0 horizontal, 1 vertical: made on first use (hidden until it has
    // something to scroll, or with `autoShow` until the mouse comes near the
    // edge); an existing bar only takes the auto-show mode. True when the
    // bar exists. The bars are laid out again.
    BOOL AddEmbeddedScrollBar(int bar, BOOL autoShow);
    // Places the bars along the right and bottom edges; the usable client
    // size shrinks by the visible ones. `remeasure`: from the client
    // rectangle, else from the usable size of the last WM_SIZE.
    void LayoutScrollBars(BOOL remeasure);
    // The scroll functions of the window: bar 1 with an embedded vertical
    // bar and bar 0 with a horizontal one address that bar (SB_CTL); any
    // other bar the window's own.
    int SetScrollPos(int bar, int position, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minimum, int* maximum) const;
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const;
    // Bar 3: the vertical bar, then (only when that worked) the horizontal.
    BOOL EnableScrollBar(int bar, UINT arrows);
    // Bar 3: vertical, then horizontal.
    void ShowScrollBar(int bar, BOOL show);
    // The range maximum less the page plus 1; the maximum without a page.
    int GetScrollLimit(int bar) const;
    // Enables a separate bar control (GetScrollBarCtrl), else shows or
    // hides the window's bar; bar 3 is 0 then 1.
    void EnableScrollBarCtrl(int bar, BOOL enable);

    // ---- popup menu ----------------------------------------------------------
    // The window's menu items, made on first use.
    CGMenuItems& MenuItems();
    // The screen point where the menu opens; -1 means none.
    void SetMenuPosition(int x, int y) { m_menuPos = POINT{x, y}; }
    // Takes the focus, builds the menu of the items under id 0 and runs it
    // (at the set position, else the cursor, else the window's top-left
    // corner plus the usable size); the chosen id arrives as WM_COMMAND.
    // False when nothing was built.
    BOOL TrackPopupMenu(BOOL unused = FALSE);
    // WM_CANCELMODE to the window and the built menu destroyed.
    BOOL DestroyPopupMenu();

    // ---- tooltips ----------------------------------------------------------
    // On: makes the tooltip when there is none; off: deletes it.
    void EnableToolTips(BOOL enable);
    // Every '#' becomes a line feed; the text goes to the tooltip and is
    // kept as the window's tooltip text.
    void SetTipText(const char* text);
    // Hides a shown tooltip; the state becomes idle (8).
    void HideToolTip();
    // Hides the tooltip, then (unless the text is blank) shows it at x, y
    // (-1: the cursor's x, and its y plus half the cursor height) after
    // `displayTime` ms; clicks on it reach this window.
    void ShowToolTipAt(int x, int y, const char* text, UINT displayTime);

    // ---- painting ----------------------------------------------------------
    // The window's client rectangle less the visible embedded bars.
    void GetClientRect(RECT* rect) const;
    // InvalidateRect of the whole client area; with `updateNow` (and
    // painting not suspended) UpdateWindow.
    void Invalidate(BOOL erase = TRUE, BOOL updateNow = FALSE);
    // After a size change: the 2-pixel strips at the right and bottom edges
    // of the smaller of the previous and current usable sizes, so that
    // borders drawn at the old edges are painted over.
    void InvalidateSizeEdges();
    // UpdateWindow, skipped while painting is suspended.
    BOOL SafeUpdateWindow();
    // 0, 0 to usable width + 1 by height + 1 in the background colour
    // (disabled background when disabled), or in a given colour.
    void FillClientBackground(HDC dc);
    void FillClient(HDC dc, COLORREF colour);
    // The bitmap at x, y, no larger than usable width - 2 by height - 2.
    void DrawBitmapClipped(HDC dc, int x, int y, HBITMAP bitmap);
    // Border styles: 0 none, 1 raised, 2 sunken, 3 and 4 (and others) flat,
    // 5 the window's own style, 6 etched.
    void SetBorderStyle(int style) { m_borderStyle = style; }
    void DrawBorder(HDC dc, const RECT* rect, int style);
    void DrawClientBorder(HDC dc, int style);
    CGWnd* GetOwner() const { return m_owner; }
    void SetOwner(CGWnd* owner) { m_owner = owner; }
    CGWnd* GetParentWnd() const { return m_parent; }
    BOOL IsEnabledState() const { return m_enabled; }

    // ---- handlers whose default passes the message on --------------------
    virtual void OnSetFocus(HWND) { Default(); }
    virtual void OnInternalSysKeyDown(WPARAM, LPARAM) { Default(); }
    virtual void OnSize(UINT, int, int) { Default(); }
    virtual BOOL OnInitDialogMsg() { return Default() != 0; }
    virtual void OnDestroy() { Default(); }
    virtual void OnFontChanged() {}
    virtual void OnUnusedOperation() {}
    virtual void OnEnableChanged() {}
    virtual void OnMove(int, int) { Default(); }
    virtual void OnActivate(UINT, HWND, BOOL) { Default(); }
    virtual void OnEnable(BOOL) { Default(); }
    // BeginPaint, OnDraw with the usable client rectangle unless painting
    // is suspended, EndPaint.
    virtual void OnPaint();
    virtual void OnClose() { Default(); }
    virtual void OnSysColorChange() { Default(); }
    virtual void OnEndSession(BOOL, LPARAM) { Default(); }
    virtual void OnShowWindow(BOOL, LPARAM) { Default(); }
    virtual void OnWinIniChange(WPARAM, LPARAM) { Default(); }
    virtual void OnDevModeChange(LPARAM) { Default(); }
    virtual void OnActivateApp(BOOL, LPARAM) { Default(); }
    virtual void PreSubclassWindow() {}
    virtual void OnFontChange() { Default(); }
    virtual void OnTimeChange() { Default(); }
    virtual void OnCancelMode() { Default(); }
    virtual void OnChildActivate() { Default(); }
    virtual void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    virtual void OnIconEraseBkgnd(HDC) { Default(); }
    virtual void OnSpoolerStatus(UINT, UINT) { Default(); }
    // Menu items (ODT_MENU) of the window's own list are measured and
    // drawn here; everything else goes on to Default.
    virtual void OnDrawItem(WPARAM wParam, LPARAM lParam);
    virtual void OnMeasureItem(WPARAM wParam, LPARAM lParam);
    virtual void OnDeleteItem(WPARAM, LPARAM) { Default(); }
    virtual void OnCompacting(UINT) { Default(); }
    // Forgets the main-window role, deletes the drop target, passes the
    // message on, puts the replaced window procedure back, detaches and
    // calls PostNcDestroy.
    virtual void OnNcDestroy();
    virtual LRESULT OnNcCalcSize(BOOL, LPARAM) { return Default(); }
    virtual void OnNcPaint(HRGN)
    {
        if (!m_noNcPaint)
            Default();
    }
    virtual void OnNcMouseMove(UINT, int, int) { Default(); }
    virtual void OnNcLButtonDown(UINT, int, int) { Default(); }
    virtual void OnNcLButtonUp(UINT, int, int) { Default(); }
    virtual void OnNcLButtonDblClk(UINT, int, int) { Default(); }
    virtual void OnNcRButtonDown(UINT, int, int) { Default(); }
    virtual void OnNcRButtonUp(UINT, int, int) { Default(); }
    virtual void OnNcRButtonDblClk(UINT, int, int) { Default(); }
    virtual void OnNcMButtonDown(UINT, int, int) { Default(); }
    virtual void OnNcMButtonUp(UINT, int, int) { Default(); }
    virtual void OnNcMButtonDblClk(UINT, int, int) { Default(); }
    virtual void OnDeadChar(WPARAM, LPARAM) { Default(); }
    virtual void OnSysDeadChar(WPARAM, LPARAM) { Default(); }
    virtual void OnSysCommand(WPARAM, LPARAM) { Default(); }
    virtual void OnTCard(WPARAM, LPARAM) { Default(); }
    virtual void OnTimer(WPARAM, LPARAM) { Default(); }
    virtual void OnHScroll(UINT, int, HWND) { Default(); }
    virtual void OnVScroll(UINT, int, HWND) { Default(); }
    virtual void OnInitMenu(HMENU) { Default(); }
    virtual void OnInitMenuPopup(HMENU, UINT, BOOL) { Default(); }
    virtual void OnMenuSelect(UINT, UINT, HMENU) { Default(); }
    virtual void OnEnterIdle(WPARAM, LPARAM) { Default(); }
    virtual void OnMouseMove(UINT, int, int) { Default(); }
    virtual void OnLButtonUp(UINT, int, int) { Default(); }
    virtual void OnLButtonDblClk(UINT, int, int) { Default(); }
    virtual void OnRButtonDown(UINT, int, int) { Default(); }
    virtual void OnRButtonUp(UINT, int, int) { Default(); }
    virtual void OnRButtonDblClk(UINT, int, int) { Default(); }
    virtual void OnMButtonDown(UINT, int, int) { Default(); }
    virtual void OnMButtonUp(UINT, int, int) { Default(); }
    virtual void OnMButtonDblClk(UINT, int, int) { Default(); }
    virtual void OnParentNotify(UINT, UINT, LPARAM) { Default(); }
    virtual void OnMDIActivate(BOOL, HWND, HWND) { Default(); }
    virtual void OnRenderFormat(UINT) { Default(); }
    virtual void OnRenderAllFormats() { Default(); }
    virtual void OnDestroyClipboard() { Default(); }
    virtual void OnDrawClipboard() { Default(); }
    virtual void OnPaintClipboard(WPARAM, LPARAM) { Default(); }
    virtual void OnVScrollClipboard(WPARAM, UINT, UINT) { Default(); }
    virtual void OnHScrollClipboard(WPARAM, UINT, UINT) { Default(); }
    virtual void OnSizeClipboard(WPARAM, LPARAM) { Default(); }
    virtual void OnAskCbFormatName(WPARAM, LPARAM) { Default(); }
    virtual void OnChangeCbChain(WPARAM, LPARAM) { Default(); }
    virtual void OnContextMenu(HWND, UINT, UINT) { Default(); }
    virtual void OnPaletteChanged(HWND) { Default(); }
    virtual void OnPaletteIsChanging(HWND) { Default(); }
    virtual void OnDropFiles(WPARAM) { Default(); }
    virtual void OnWindowPosChanging(WINDOWPOS*) { Default(); }
    virtual void OnWindowPosChanged(WINDOWPOS*) { Default(); }
    // Destroys the built popup menu, then the default handling.
    virtual void OnExitMenuLoop(BOOL popup);
    virtual void OnEnterMenuLoop(BOOL) { Default(); }
    virtual void OnStyleChanged(WPARAM, LPARAM) { Default(); }
    virtual void OnStyleChanging(WPARAM, LPARAM) { Default(); }
    virtual void OnMoving(WPARAM, RECT*) { Default(); }
    virtual void OnCaptureChanged(HWND) { Default(); }
    virtual int OnCreate(CREATESTRUCTA*) { return static_cast<int>(Default()); }
    virtual BOOL OnInitDialog() { return Default() != 0; }
    virtual BOOL OnNotify(WPARAM, LPARAM, LRESULT* result)
    {
        *result = Default();
        return TRUE;
    }
    virtual BOOL OnCopyData(HWND, LPARAM) { return Default() != 0; }
    virtual BOOL OnQueryEndSession(LPARAM) { return Default() != 0; }
    virtual BOOL OnQueryOpen() { return Default() != 0; }
    virtual BOOL OnEraseBkgnd(HDC) { return Default() != 0; }
    virtual HBRUSH OnCtlColor(HDC, HWND, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
    // Deactivation (low word of wParam 0) hides a shown tooltip.
    virtual void OnActivateTopLevel(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnSetCursor(HWND, UINT, UINT) { return Default() != 0; }
    virtual int OnMouseActivate(HWND, UINT, UINT) { return static_cast<int>(Default()); }
    virtual int OnCharToItem(UINT, HWND, UINT) { return static_cast<int>(Default()); }
    virtual int OnVKeyToItem(UINT, HWND, UINT) { return static_cast<int>(Default()); }
    virtual HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
    virtual int OnCompareItem(WPARAM, LPARAM) { return static_cast<int>(Default()); }
    virtual BOOL OnNcCreate(CREATESTRUCTA*) { return Default() != 0; }
    virtual LRESULT OnNcHitTest(UINT, UINT) { return Default(); }
    // 0 while no-non-client-activation is set.
    virtual BOOL OnNcActivate(BOOL) { return m_noNcActivate ? FALSE : Default() != 0; }
    virtual UINT OnGetDlgCode(LPARAM) { return static_cast<UINT>(Default()); }
    // A typed character in the window's owner-drawn popup menu: the item
    // whose text has that '&' mnemonic (without case) is chosen.
    virtual LRESULT OnMenuChar(UINT ch, UINT flags, HMENU menu);
    virtual void OnMouseWheel(WPARAM, LPARAM) { Default(); }
    virtual BOOL OnQueryNewPalette() { return Default() != 0; }
    virtual BOOL OnDeviceChange(WPARAM, LPARAM) { return Default() != 0; }
    virtual void PostNcDestroy() {}

    // ---- message dispatch ----
    // Messages reach the object through CGWndProc and CallWindowProc, which
    // puts the object's previous current message back afterwards, so that
    // Default inside a handler passes on the message that handler got.
    static LRESULT CallWindowProc(CGWnd* wnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The fixed switch from standard messages to the handlers; other
    // messages go to OnMessageMapMsg. False: not handled.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The replaced window procedure of a subclassed window, else
    // DefWindowProcA.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc with the current message.
    LRESULT Default();
    // A scroll bar dragging its thumb may take a mouse move; a wheel turn is
    // readdressed to the framework window under the cursor.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // WM_NOTIFY to the owner's window, else the parent object's, else the
    // window's own Win32 parent.
    LRESULT NotifyOwner(int code);
    // To the owner's window, else the parent object's; 0 without either.
    LRESULT SendToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    // A mouse message to the mouse target (a client point converted to the
    // target's client coordinates).
    LRESULT ForwardMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The width or height of an embedded bar that exists and is visible.
    LRESULT EmbeddedBarExtent(BOOL vertical, BOOL width) const;
    virtual void OnHelp();
    virtual void OnHelpIndex();
    virtual void OnHelpFinder();
    virtual void OnHelpUsing();
    virtual void WinHelp(DWORD_PTR data, UINT command);
    virtual BOOL OnHelpInfo(LPARAM helpInfo);
    // Notifies the owner (CGN_KILLFOCUS) when the focus leaves the window
    // and its children and notify-kill-focus is set.
    virtual void OnKillFocus(HWND newWnd);
    // Takes the focus when the window does not have it.
    virtual void OnLButtonDown(UINT flags, int x, int y);
    // The focus is on the window or one of its children; with
    // `includePopups` also on (or within) a framework popup whose parent
    // object is this window or lies inside it.
    virtual BOOL HasFocusWithin(BOOL includePopups) const;
    // Keys are copied to the owner first unless key forwarding is off.
    virtual LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
    virtual void OnChar(WPARAM wParam, LPARAM lParam);
    virtual void OnSysKeyDown(WPARAM wParam, LPARAM lParam);
    virtual void OnSysKeyUp(WPARAM wParam, LPARAM lParam);
    virtual void OnSysChar(WPARAM wParam, LPARAM lParam);
    // Clamps the sizing rectangle to the track limits when any is set.
    virtual void OnSizing(UINT edge, RECT* rect);
    // ---- end of message dispatch ----

    // ---- state -----------------------------------------------------------
    int m_controlId = 0;
    int m_commandId = -1;    // id put into WM_COMMAND instead of the control id
    DWORD m_stateFlags = 0;  // CGWF_*
    HWND m_hWnd = nullptr;
    CGWnd* m_owner = nullptr;
    CGWnd* m_parent = nullptr;
    CGFontInfo m_textFont;
    CGFontInfo m_captionFont;
    CGColorSet m_colors;
    CScrollCtrl* m_hScrollBar = nullptr;  // owned, created on first use
    CScrollCtrl* m_vScrollBar = nullptr;  // owned, created on first use
    POINT m_menuPos = {-1, -1};
    BOOL m_paintSuspended = FALSE;
    RECT m_dragRect{};
    RECT m_dragLimit{};
    POINT m_dragStart{};
    POINT m_dragLast{};
    POINT m_dragOffset{};
    HCURSOR m_dragCursor = nullptr;    // shown while tracking is allowed
    HCURSOR m_noDragCursor = nullptr;  // shown while it is not
    BOOL m_dragging = FALSE;
    BOOL m_dragAllowed = FALSE;
    BOOL m_dragFrameDrawn = FALSE;
    HCURSOR m_cursor = nullptr;  // the system arrow
    BOOL m_menuAtCursor = TRUE;
    HMENU m_popupMenu = nullptr;
    BOOL m_toolTipsEnabled = TRUE;
    uint16_t m_toolTipState = 8;  // 8 idle, 1 shown
    POINT m_toolTipPos{};
    CTTip* m_toolTip = nullptr;  // owned
    CString m_toolTipText;
    int m_modalResult = -1;
    BOOL m_enabled = TRUE;
    WNDPROC m_prevWndProc = nullptr;
    WNDPROC m_frameworkWndProc = &CGWndProc;
    int m_borderStyle = 0;
    SIZE m_clientSize{};
    SIZE m_prevClientSize{};
    BOOL m_hasFocus = FALSE;
    BOOL m_hasFocusSelf = FALSE;
    BOOL m_notifyKillFocus = FALSE;
    int m_alignment = 0;
    BOOL m_commandsLocked = FALSE;
    BOOL m_redirectKeys = FALSE;
    HWND m_keyTarget = nullptr;
    BOOL m_redirectMouse = FALSE;
    HWND m_mouseTarget = nullptr;
    BOOL m_noKeyForwarding = FALSE;
    BOOL m_checked = FALSE;
    BOOL m_focusOnDrop = FALSE;
    CGImageList* m_imageList = nullptr;
    CCmdTarget* m_dropTarget = nullptr;  // owned
    CGMenuItems* m_menuItems = nullptr;  // owned, made on first use
    int m_minTrackWidth = 0;
    int m_minTrackHeight = 0;
    int m_maxTrackWidth = 0;
    int m_maxTrackHeight = 0;
    BOOL m_noNcPaint = FALSE;
    BOOL m_noNcActivate = FALSE;
    BOOL m_wheelRedirect = TRUE;

    // ---- forms identity and state (forms/README.md) ---------------------
    static constexpr int kUnsetCoordinate = static_cast<int>(0x80000000u);
    CString m_objectId;
    CString m_objectName;
    CMetaData* m_metadata = nullptr;      // not owned
    CEvaluate* m_evaluator = nullptr;     // not owned
    CDataSource* m_dataSource = nullptr;  // not owned
    CString m_branchList;
    DWORD m_windowStyle = 0;  // 0: WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP
    DWORD m_windowExStyle = 0;
    CString m_caption;
    CString m_windowClassName;
    int m_createLeft = kUnsetCoordinate;
    int m_createTop = kUnsetCoordinate;
    int m_createWidth = kUnsetCoordinate;
    int m_createHeight = kUnsetCoordinate;
    BOOL m_initiallyVisible = FALSE;
    CGWnd* m_ownerForm = nullptr;         // receives this object's events; not owned
    IDispatch* m_windowObject = nullptr;  // referenced while m_windowObjectHeld
    BOOL m_windowObjectHeld = FALSE;      // the window exists and holds one reference on it
    CEvalValue m_unloadResult;
    CEvalValue m_eventResult;
    int m_left = kUnsetCoordinate;
    int m_top = kUnsetCoordinate;
    int m_width = kUnsetCoordinate;
    int m_height = kUnsetCoordinate;
    int m_maxHeight = -1;
    int m_maxWidth = -1;
    int m_minHeight = -1;
    int m_minWidth = -1;
    int m_maxLeft = -1;
    int m_maxTop = -1;
    int m_minLeft = -1;
    int m_minTop = -1;
    int m_scrollBarsMode = 0;
    int m_windowState = 0;
    int m_windowType = 0;
    BOOL m_entered = FALSE;
    BOOL m_validated = FALSE;
    BOOL m_noGenericClick = FALSE;
    BOOL m_resourceTexts = TRUE;
    BOOL m_messageStopped = FALSE;  // the forms engine stopped the current message

protected:
    // Fills the CREATESTRUCT, lets PreCreateWindow change it, then creates
    // the window with the creation hook armed for this object.
    BOOL DoCreateWindowEx(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y, int width,
                          int height, HWND parent, UINT_PTR id, LPVOID param);

private:
    void InitDefaults();
    // Reports the stored rectangle to the owning form.
    void ReportRect();
    // Builds and tracks the popup menu of the items under id 0.
    BOOL RunPopupMenu();
};

// CGWnd under its own class identity: the base of controls, frames, views
// and bars.
class CGWindow : public CGWnd {
    CG_DECLARE_DYNCREATE(CGWindow)

public:
    CGWindow() = default;
};

// ---- creation hook ---------------------------------------------------------
// Arms the calling thread's creation hook for `wnd`: the next window the
// thread creates is attached to it and subclassed.
void SetCreateHook(CGWnd* wnd);
// Disarms the hook; true when the armed object was attached.
bool RemoveCreateHook();

// ---- what window code asks of the calling thread's object ------------------
// The application library installs its thread object's services here;
// until then plain defaults serve (GetMessage, TranslateMessage and
// DispatchMessage; paint and timer messages are not activity; a repeated
// mouse move at the same point is not activity).
struct CGWndThreadLink {
    // Takes and dispatches one message into the current message; false on
    // WM_QUIT.
    BOOL (*pumpMessage)();
    // Whether the message counts as activity (idle processing restarts).
    BOOL (*isIdleMessage)(const MSG* msg);
    // The calling thread's current-message record.
    MSG* (*currentMessage)();
    // A window object's window is going (WM_NCDESTROY): the thread object
    // forgets it as its main window.
    void (*windowGone)(CGWnd* wnd);
};
// Null restores the defaults; members left null use the default too.
void SetWndThreadLink(const CGWndThreadLink* link);
const CGWndThreadLink& GetWndThreadLink();

// ---- message dispatch: the framework window procedure ----
// CGWndProc (declared above) is defined with the dispatch.
// ---- end of the framework window procedure ----
