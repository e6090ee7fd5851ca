// CWidgetCtrl: the widget panel of the forms (control type WIDGET 11,
// window class "CWIDGET"). A small window that draws its own frame, a
// caption band and up to three caption buttons (close, dock, expand), and
// whose body is a vertical list of cells (CWidgetCell) computed from
// expressions, refreshed on a timer; a cell with a command is a link. The
// panel can collapse to its caption, dock (no moving or sizing), hide, and
// serve as an info window that goes on Esc or when the focus leaves it.
//
// widgetcells.cpp holds the cells (array, refresh, layout, body painting,
// commands), widgetframe.cpp the non-client side (sizes, region, buttons,
// hit test, frame painting), widgetinput.cpp keys, mouse, focus and the
// timer, widgetkeys.cpp the description keys.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "forms/widget/widgetcell.h"
#include "ui/framework/control.h"

class CDataSource;
class CEvaluate;
class CGImageList;
class CMetaData;
struct CCellPaintInfo;
struct DescriptionRecord;

// The refresh timer of the panel.
inline constexpr UINT_PTR kWidgetRefreshTimer = 57635;

// Hit-test codes of the caption buttons.
enum WidgetButtonCode : int {
    kWidgetButtonClose = 240,
    kWidgetButtonExpand = 241,
    kWidgetButtonDock = 242,
};

// The ten glyph masks of the caption buttons: 17 x 17 amounts, rows from
// the top. `kind` 0 close, 1 dock, 2 expand; `state` for dock is docked,
// for expand expanded (ignored for close).
const int32_t* WidgetGlyphMask(int kind, bool state, bool hot);

class CWidgetCtrl : public CGControl {
public:
    static constexpr int kButtonSize = 17;
    static constexpr int kCellStep = 5;

    CWidgetCtrl();
    // With the creation arguments of the object model; applies the stored
    // descriptions of the object named `objectName` (a blank name: none).
    CWidgetCtrl(CDataSource* source, const char* branchList, const char* objectId, const char* objectName,
                CMetaData* metadata, CEvaluate* evaluator, bool applyDescriptions = true);
    ~CWidgetCtrl() override;
    CWidgetCtrl(const CWidgetCtrl&) = delete;
    CWidgetCtrl& operator=(const CWidgetCtrl&) = delete;

    // ---- cells (widgetcells.cpp) ----
    // Index of the new cell, -1 when memory runs out (nothing changed).
    int32_t AddCell();
    void RemoveCell(int32_t index);
    void ClearCells();
    CWidgetCell* GetCell(int32_t index) const;
    CellStyle* GetCellStyle(int32_t index) const;
    int32_t GetCellCount() const { return m_cellCount; }
    int32_t GetCellCapacity() const { return m_cellCapacity; }
    int32_t CellFromPoint(POINT client) const;
    bool RefreshCell(int32_t index, bool repaint);
    bool RefreshAllCells();
    CString GetCellCommand(int32_t index) const;
    void ExecuteHotCell();
    bool CalcOptimalRect(RECT* out, bool place);
    bool AdjustSize(bool onlyLayout);
    // Paints the body into any DC of that size.
    void PaintBody(HDC dc, int width, int height);

    void SetCellExpression(int32_t index, const char* text);
    void SetCellCommand(int32_t index, const char* text);
    void SetCellCommandID(int32_t index, int32_t id);
    void SetCellInterval(int32_t index, int32_t pixels);
    void SetCellVisible(int32_t index, bool on);
    void SetCellEnabled(int32_t index, bool on);
    void SetCellKind(int32_t index, int32_t kind);
    void SetCellToolTip(int32_t index, const char* text);
    void SetCellFontName(int32_t index, const char* face);
    void SetCellFontSize(int32_t index, int32_t points);
    void SetCellFontBold(int32_t index, bool on);
    void SetCellFontItalic(int32_t index, bool on);
    void SetCellFontUnderline(int32_t index, bool on);
    void SetCellFontStrikeout(int32_t index, bool on);
    CellStyle* SetCellFontCharSet(int32_t index, int32_t charSet);
    void SetCellForeColor(int32_t index, int32_t colour);
    CWidgetCell* SetCellBackColor(int32_t index, int32_t colour);
    void SetCellAlignment(int32_t index, int32_t code);
    void SetCellImage(int32_t index, int32_t image);
    void SetCellImageSet(int32_t index, int32_t set);
    void SetCellTransparent(int32_t index, int32_t flag);
    void SetCellTransparentColor(int32_t index, int32_t colour);

    // ---- panel ----
    void Expand();
    void Collapse();
    void Dock();
    // An info window whose window went (Esc, the focus elsewhere) while its
    // form keeps the object: makes the window again, hidden, where the
    // panel stands now, so that showing it pops it up again. False when
    // there is nothing to make again or it cannot be made.
    BOOL RecreateInfoWindow();
    void Undock();
    void SetInterval(int32_t ms);
    void SetCaptionHeight(int32_t height);
    void SetCaptionStyle(int32_t style);
    void SetActive(bool active);
    void SetDockable(bool on);
    void SetCloseable(bool on);
    void SetBorderCX(int32_t pixels);
    void SetBorderCY(int32_t pixels);
    int32_t GetHotIndex() const { return m_hotIndex; }
    void SetHotIndex(int32_t index);
    // Up (false) or Down (true) past separators, wrapping; -1 when every
    // cell is a separator.
    int32_t NextHotIndex(bool down) const;

    // ---- frame (widgetframe.cpp) ----
    // The client rectangle inside a window rectangle of that size.
    RECT ClientInside(int width, int height) const;
    // The rectangle of a caption button in a window of that width, or
    // (-1, -1, -1, -1) for a hidden button.
    RECT GetButtonRect(int code, int width, bool pressed) const;
    // Hit code of a point relative to a window of that size.
    int HitTestAt(int x, int y, int width, int height) const;
    // Hit code of a screen point (0 without a window).
    int HitTestFrame(POINT screen) const;
    // The region of a window of that size: cut top corners, and bottom
    // ones unless an info window. The caller owns it.
    HRGN MakeRegion(int width, int height) const;
    void SetWindowRegion();
    void PaintFrame();
    // Paints the whole frame of a window of that size into `dc`.
    void PaintFrameTo(HDC dc, int width, int height);

    // ---- description (widgetkeys.cpp) ----
    BOOL ApplyDescription(const char* text, int layer) override;
    BOOL BeginDescription(int layer) override;
    BOOL EndDescription(int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;
    // Refresh every cell, then fit the panel.
    bool FillFromSource();
    int32_t GetDescriptionContext() const { return m_context; }
    int32_t GetDescribedCell() const { return m_describedCell; }

    // ---- state ----
    CString m_captionText;
    CGFontInfo m_captionFont;
    int32_t m_cellBackColor;
    int32_t m_cellForeColor = 0;
    int32_t m_imageSetDefault = -1;
    int32_t m_imageDefault = -1;
    int32_t m_transparentDefault = 1;
    int32_t m_transparentColorDefault = -2;
    int32_t m_captionHeight = 0;
    int32_t m_captionStyle = 0;
    int32_t m_borderCX = 3;
    int32_t m_borderCY = 3;
    int32_t m_curBorderCX = 3;
    int32_t m_curBorderCY = 3;
    bool m_autoSize = false;
    bool m_infoWindow = false;
    bool m_expanded = true;
    bool m_docked = false;
    bool m_dockable = true;
    bool m_closeable = true;
    bool m_active = false;
    bool m_hot[3] = {false, false, false};  // close, expand, dock
    bool m_pressed[3] = {false, false, false};
    int32_t m_interval = 0;
    RECT m_floating{0, 0, 0, 0};  // left, top, width, height
    SIZE m_expandedSize{0, 0};
    // Without a window the body is this wide (tests, layout before
    // creation); 0: the window's client width.
    int32_t m_bodyWidthForTest = 0;

protected:
    // The size one cell needs (CCell::CalcSize with the context filled).
    virtual SIZE MeasureCell(HDC dc, CWidgetCell* cell, CCellPaintInfo* info);
    // The form's image list, where ImageSet and ImageSetName load the
    // lines' pictures; the shared one without a form.
    CGImageList* Images() const;

    HWND SetFocus() override;
    BOOL ProcessShortcutKey(WPARAM key) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND newWnd) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnSize(UINT type, int width, int height) override;
    void OnShowWindow(BOOL show, LPARAM status) override;
    LRESULT OnNcCalcSize(BOOL calcValid, LPARAM lParam) override;
    void OnNcPaint(HRGN region) override;
    void OnNcLButtonDown(UINT hit, int x, int y) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    void OnWindowPosChanged(WINDOWPOS* pos) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnSetCursor(HWND wnd, UINT hit, UINT message) override;
    int OnMouseActivate(HWND top, UINT hit, UINT message) override;
    LRESULT OnNcHitTest(UINT x, UINT y) override;
    BOOL OnNcActivate(BOOL active) override;
    void PostNcDestroy() override;
    BOOL OnMouseEnter(UINT flags, int x, int y) override;
    BOOL OnMouseLeave(int x, int y) override;

private:
    friend struct WidgetKeys;
    void InitDefaults();
    void FreeParseState();
    int32_t BodyWidth() const;
    void InvalidateBody();
    void ClearButtonFlags();
    void RepaintFrameIfVisible();
    bool ButtonFlag(const bool (&flags)[3], int code) const;

    CWidgetCell** m_cells = nullptr;
    int32_t m_cellCount = 0;
    int32_t m_cellCapacity = 0;
    int32_t m_hotIndex = -1;
    bool m_trackingLeave = false;  // a non-client leave notice is asked for
    int32_t m_context = 0;
    int32_t m_describedCell = -1;
    void* m_parse = nullptr;  // the description reading's member and menu state
};
