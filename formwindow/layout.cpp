// The layout of a form: regions from separators and their rectangles
// (layoutbounds.h, layout.h). The layout windows themselves are in
// layoutwnd.cpp.
#include "formwindow/layout.h"

#include <new>

#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layoutbounds.h"
#include "formwindow/separator.h"

// Turns a form's separators into rectangles and keeps one child window for each. The separators
// are read into two lists, BuildLayoutBounds expresses every region as indexes into those lists,
// and LayoutRectOf turns the indexes into pixels from the separators' current positions. The
// windows store the indexes, so a moved separator or a resized form needs just Recalculate, while
// a changed set of separators needs Build again. Build makes objects without system windows;
// CreateWindows adds those.
CG_IMPLEMENT_DYNAMIC(CFormLayout, CObject)

namespace {

constexpr int kLayoutEdgeEnd = CFormSeparator::kEdgeAnchor;

bool SpansIndex(const CFormSeparator* separator, int index)
{
    // Open at the start, closed at the end: anchors -1 and 0 hold index 0 only. A null separator
    // spans nothing, so empty list entries drop out of every search.
    return separator && separator->m_startAnchor < index && index <= separator->m_endAnchor;
}

// The first separator of the list, searching backwards from `from`, whose
// span holds `index`; -1 when none.
int NearestSpanning(const std::vector<CFormSeparator*>& list, int from, int index)
{
    // A start beyond the list is pulled back to its last entry. A start of -1, as row 0 passes,
    // skips the loop and yields -1, the form's own edge.
    if (from >= static_cast<int>(list.size()))
        from = static_cast<int>(list.size()) - 1;
    for (int i = from; i >= 0; --i)
        if (SpansIndex(list[static_cast<size_t>(i)], index))
            return i;
    return -1;
}

const CFormSeparator* SeparatorAt(const std::vector<CFormSeparator*>& list, int index)
{
    // The edge marks -1 and kLayoutEdgeEnd land outside the list and give null, which makes
    // LayoutRectOf keep the client edge on that side.
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

}  // namespace

int SeparatorThicknessOf(const CFormSeparator* separator)
{
    return separator && separator->m_visible ? CFormSeparator::kThickness : 0;
}

FormSeparatorLists SeparatorListsOf(const CFormControlsArray* controls)
{
    FormSeparatorLists lists;
    if (!controls)
        return lists;
    for (int32_t list = 0; list < 2; ++list)
        for (int32_t i = 0; i < controls->GetSeparatorCount(list); ++i) {
            CFormControl* entry = controls->GetSeparator(list, i);
            // An entry without a separator is stored as null, not skipped, because bounds and
            // anchors are positions in these lists and would shift otherwise.
            CFormSeparator* separator = entry ? entry->GetSeparator() : nullptr;
            (list == 1 ? lists.vertical : lists.horizontal).push_back(separator);
        }
    return lists;
}

std::vector<FormLayoutBounds> BuildLayoutBounds(const FormSeparatorLists& lists)
{
    const int rows = static_cast<int>(lists.horizontal.size());
    const int columns = static_cast<int>(lists.vertical.size());
    std::vector<FormLayoutBounds> out;
    out.reserve(static_cast<size_t>((rows + 1) * (columns + 1)));
    // Every row, the one below the last horizontal separator included, is
    // cut by the vertical separators whose span holds it.
    for (int row = 0; row <= rows; ++row) {
        const int bottom = row < rows ? row : kLayoutEdgeEnd;
        int left = -1;
        for (int k = 0; k < columns; ++k) {
            if (!SpansIndex(lists.vertical[static_cast<size_t>(k)], row))
                continue;
            // Each cut closes the region on its left and becomes the left bound of the next one.
            // The top is the nearest horizontal separator above that reaches this column; one that
            // stops short is passed over.
            out.push_back({left, NearestSpanning(lists.horizontal, row - 1, k), k, bottom});
            left = k;
        }
        if (row == rows)
            left = NearestSpanning(lists.vertical, columns - 1, rows);
        // The last region of a row runs to the right edge. One horizontal separator across the
        // whole form and no vertical ones give (-1, -1, end, 0) and (-1, 0, end, end): region 0
        // above it, region 1 below.
        out.push_back({left, NearestSpanning(lists.horizontal, row - 1, columns), kLayoutEdgeEnd, bottom});
    }
    return out;
}

RECT LayoutRectOf(const FormLayoutBounds& bounds, const FormSeparatorLists& lists, int width, int height)
{
    RECT r{0, 0, width, height};
    // A region starts behind its left separator and ends where its right one begins. A visible
    // separator at 100 ends one region at 100 and starts the next at 105; an invisible one puts
    // both at 100.
    if (const CFormSeparator* s = SeparatorAt(lists.vertical, bounds.left))
        r.left = s->m_left + (s->m_vertical ? SeparatorThicknessOf(s) : s->m_width);
    if (const CFormSeparator* s = SeparatorAt(lists.vertical, bounds.right))
        r.right = s->m_left;
    if (const CFormSeparator* s = SeparatorAt(lists.horizontal, bounds.top))
        r.top = s->m_top + (s->m_vertical ? s->m_height : SeparatorThicknessOf(s));
    if (const CFormSeparator* s = SeparatorAt(lists.horizontal, bounds.bottom))
        r.bottom = s->m_top;
    return r;
}

CFormLayout::CFormLayout(CForm* form, CFormControlsArray* controls) : m_form(form), m_controls(controls) {}

CFormLayout::~CFormLayout()
{
    for (CFormLayoutWindow* w : m_windows) {
        // The system window goes first, while the object that handles its messages still exists.
        if (w && w->GetSafeHwnd())
            w->DestroyWindow();
        delete w;
    }
    m_windows.clear();
}

int32_t CFormLayout::Build()
{
    for (CFormLayoutWindow* w : m_windows) {
        if (w && w->GetSafeHwnd())
            w->DestroyWindow();
        delete w;
    }
    m_windows.clear();
    if (!m_controls)
        return -1;
    const std::vector<FormLayoutBounds> bounds = BuildLayoutBounds(SeparatorListsOf(m_controls));
    m_windows.reserve(bounds.size());
    for (size_t i = 0; i < bounds.size(); ++i) {
        const FormLayoutBounds& b = bounds[i];
        // A failed allocation leaves a null slot, so the other windows keep the index that matches
        // their position; the loops over m_windows test for it.
        m_windows.push_back(new (std::nothrow) CFormLayoutWindow(static_cast<int32_t>(i), b.left, b.top, b.right,
                                                                 b.bottom, m_controls));
    }
    return static_cast<int32_t>(m_windows.size());
}

void CFormLayout::CreateWindows()
{
    for (CFormLayoutWindow* w : m_windows)
        if (w && !w->GetSafeHwnd())
            w->Create(m_form);
}

void CFormLayout::Recalculate(int width, int height)
{
    const FormSeparatorLists lists = SeparatorListsOf(m_controls);
    for (CFormLayoutWindow* w : m_windows) {
        if (!w)
            continue;
        const FormLayoutBounds bounds{w->m_leftBound, w->m_topBound, w->m_rightBound, w->m_bottomBound};
        const RECT r = LayoutRectOf(bounds, lists, width, height);
        // A value outside the window's limits is refused and the old one
        // stays.
        w->SetLeftChecked(r.left);
        w->SetTopChecked(r.top);
        w->SetWidthChecked(r.right - r.left);
        w->SetHeightChecked(r.bottom - r.top);
        // The members are passed on, not r, because a refused value makes them differ. A changed
        // size sends WM_SIZE during the move, so OnSize has re-anchored the controls before the
        // redraw is requested.
        if (HWND h = w->GetSafeHwnd()) {
            ::MoveWindow(h, w->m_left, w->m_top, w->m_width, w->m_height, FALSE);
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
    }
}

CFormLayoutWindow* CFormLayout::GetWindow(int32_t index) const
{
    if (!IsLiveObject(this) || index < 0 || index >= GetCount())
        return nullptr;
    return m_windows[static_cast<size_t>(index)];
}

void PaintLayoutArea(CGWnd* window, CFormControlsArray* controls, int layout)
{
    HWND h = window->GetSafeHwnd();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // BeginPaint and EndPaint run even while painting is suspended: they validate the area, and
    // without them WM_PAINT would keep coming.
    if (dc && !window->m_paintSuspended) {
        RECT client{};
        ::GetClientRect(h, &client);
        HRGN rest = CreateRectRgnIndirect(&client);
        const COLORREF background = window->m_colors.GetColor(1);
        if (controls)
            controls->DrawLayout(dc, layout, rest, background);
        HBRUSH brush = CreateSolidBrush(background);
        // Filling just what the drawn objects left over avoids painting them twice; the overlays
        // come after the fill so that it can't cover them.
        FillRgn(dc, rest, brush);
        DeleteObject(brush);
        DeleteObject(rest);
        if (controls)
            controls->DrawLayoutOverlays(dc, layout, background);
    }
    EndPaint(h, &ps);
}
