// The layout of a form: its separators (forms/formseparator.h) cut the
// client area into rectangular regions, each a layout window that holds
// the controls whose Layout key names it, scrolls them when they do not
// fit and hands the user's mouse and keys on to the form.
//
// Rows and columns: with H horizontal and V vertical separators, row i
// (i < H) is the band above horizontal separator i and row H the band below
// the last one; column k lies left of vertical separator k, column V right
// of the last one. A vertical separator spans the rows i with
// StartAnchor < i <= EndAnchor, a horizontal one the columns likewise; the
// rows below the last horizontal separator use the same test (a vertical
// separator whose EndAnchor is H ends above that row).
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/object.h"
#include "forms/formseparator.h"
#include "ui/framework/wnd.h"

class CFormControlsArray;

// The separators a layout is built from, in the order of their lists.
struct FormSeparatorLists {
    std::vector<CFormSeparator*> vertical;
    std::vector<CFormSeparator*> horizontal;
};

// The bounds of one region: separator indexes, -1 for the form's left or
// top edge and 32767 for its right or bottom edge.
struct FormLayoutBounds {
    int left = CFormSeparator::kEdgeStart;
    int top = CFormSeparator::kEdgeStart;
    int right = CFormSeparator::kEdgeEnd;
    int bottom = CFormSeparator::kEdgeEnd;
};

// The regions of the separators, numbered in creation order.
std::vector<FormLayoutBounds> BuildLayoutBounds(const FormSeparatorLists& lists);
// The rectangle (left, top, right, bottom) of a region in a client area of
// that size, from the separators' current positions.
RECT LayoutRectOf(const FormLayoutBounds& bounds, const FormSeparatorLists& lists, int width, int height);

// What a layout window needs of its form: the control list's operations
// on the controls of one layout index. The form implements it.
class CFormLayoutHost {
public:
    // Re-anchors the controls of the layout for its new size.
    virtual void ReanchorLayoutControls(int layout, int width, int height) = 0;
    // Moves the controls of the layout by dx, dy.
    virtual void MoveLayoutControls(int layout, int dx, int dy) = 0;
    // The largest right and bottom edges of the controls of the layout.
    virtual SIZE LayoutContentSize(int layout) = 0;
    // Creates the controls of the layout in the window, anchored to its size.
    virtual void CreateLayoutControls(int layout, CGWnd* window) = 0;
    // Draws the drawn objects of the layout (taking each out of the
    // region).
    virtual void DrawLayoutObjects(int layout, HDC dc, HRGN region) = 0;
    // The form's window and whether it is alive.
    virtual CGWnd* LayoutForm() = 0;

protected:
    ~CFormLayoutHost() = default;
};

class CFormLayoutWindow : public CGWnd {
    CG_DECLARE_DYNAMIC(CFormLayoutWindow)

public:
    static constexpr DWORD kStyle = 0x46000000u;  // child, clip siblings, clip children
    static constexpr int kLineStep = 20;

    CFormLayoutWindow(int index, const FormLayoutBounds& bounds, CFormLayoutHost* host);

    // Creates the window hidden in the form at its stored rectangle with the
    // form's background colour, then its controls; shows it by its window
    // state.
    BOOL CreateInLayout(CGWnd* form);
    // Decides and sets the scroll bars from the content size.
    void UpdateScrollBars();
    // Scrolls the rectangle (client coordinates of the content) into view;
    // position codes: 1, 5, 6 its left at the left edge, 2, 7, 8 its right
    // at the right edge, above 8 no horizontal change, others centred; 3,
    // 5, 7 its top at the top, 4, 6, 8 its bottom at the bottom, likewise.
    BOOL EnsureVisible(int left, int top, int width, int height, int position);
    int ContentWidth() const;
    int ContentHeight() const;

    int Index() const { return m_index; }
    const FormLayoutBounds& Bounds() const { return m_bounds; }
    int ScrollFlags() const { return m_scrollFlags; }
    int HorizontalExtent() const { return m_hExtent; }
    int VerticalExtent() const { return m_vExtent; }
    int HorizontalOffset() const { return m_hOffset; }
    int VerticalOffset() const { return m_vOffset; }
    int WheelLines() const { return m_wheelLines; }
    void SetWheelLines(int lines) { m_wheelLines = lines; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnHScroll(UINT code, int pos, HWND bar) override;
    void OnVScroll(UINT code, int pos, HWND bar) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;

    // Set while any layout window of the process lays out its controls, so
    // that moving controls does not start another pass.
    static bool s_layoutRunning;

private:
    void Scroll(bool vertical, UINT code, int track);
    void PlaceControls();
    SIZE ClientSizeNow() const;

    int m_index;
    FormLayoutBounds m_bounds;
    CFormLayoutHost* m_host;
    int m_scrollFlags = 0;  // 1 horizontal bar shown, 2 vertical bar shown
    int m_hBarHeight;
    int m_vBarWidth;
    int m_vExtent = 0;
    int m_hExtent = 0;
    int m_hOffset = 0;
    int m_vOffset = 0;
    int m_placedH = 0;  // the offsets the controls stand at
    int m_placedV = 0;
    int m_hLineStep = kLineStep;
    int m_vLineStep = kLineStep;
    int m_wheelLines;
    bool m_running = false;
};

class CFormLayout : public CObject {
    CG_DECLARE_DYNAMIC(CFormLayout)

public:
    explicit CFormLayout(CFormLayoutHost* host);
    ~CFormLayout() override;
    CFormLayout(const CFormLayout&) = delete;
    CFormLayout& operator=(const CFormLayout&) = delete;

    // Discards the windows and makes them anew from the separators; their
    // number.
    int Build(const FormSeparatorLists& lists);
    // Creates every layout window in the form.
    void CreateWindows(CGWnd* form);
    // Sets every window's rectangle from its bounds for a client area of
    // that size, and moves the windows that exist.
    void Recalculate(const FormSeparatorLists& lists, int width, int height);
    // Null when there is none of that index.
    CFormLayoutWindow* GetWindow(int index) const;
    int Count() const { return static_cast<int>(m_windows.size()); }

private:
    void Clear();

    CFormLayoutHost* m_host;
    std::vector<CFormLayoutWindow*> m_windows;  // owned
};
