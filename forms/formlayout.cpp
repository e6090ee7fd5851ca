// The layout of a form: regions from separators and their rectangles
// (forms/formlayout.h). The layout windows themselves are in
// formlayoutwnd.cpp.
#include "forms/formlayout.h"

CG_IMPLEMENT_DYNAMIC(CFormLayout, CObject)

namespace {

bool SpansIndex(const CFormSeparator* separator, int index)
{
    // The start anchor is excluded and the end anchor included, because band i lies just before
    // separator i: anchors -1 and 1 hold indexes 0 and 1.
    return separator && separator->m_startAnchor < index && index <= separator->m_endAnchor;
}

// The first separator of the list, searching backwards from `from`, whose
// span holds `index`; -1 when none.
int NearestSpanning(const std::vector<CFormSeparator*>& list, int from, int index)
{
    // A start of -1, as the first row passes, skips the loop and returns -1, which is also the
    // marker of the form's top or left edge.
    if (from >= static_cast<int>(list.size()))
        from = static_cast<int>(list.size()) - 1;
    for (int i = from; i >= 0; --i)
        if (SpansIndex(list[static_cast<size_t>(i)], index))
            return i;
    return -1;
}

const CFormSeparator* SeparatorAt(const std::vector<CFormSeparator*>& list, int index)
{
    // The edge markers -1 and 32767 both fall outside the list and give null, so LayoutRectOf
    // keeps the client area's own edge on that side.
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

}  // namespace

std::vector<FormLayoutBounds> BuildLayoutBounds(const FormSeparatorLists& lists)
{
    const int rows = static_cast<int>(lists.horizontal.size());
    const int columns = static_cast<int>(lists.vertical.size());
    std::vector<FormLayoutBounds> out;
    // This is the upper limit; a vertical separator that does not span a row adds no region there.
    out.reserve(static_cast<size_t>((rows + 1) * (columns + 1)));
    // Every row, the one below the last horizontal separator included, is
    // cut by the vertical separators whose span holds it.
    for (int row = 0; row <= rows; ++row) {
        const int bottom = row < rows ? row : CFormSeparator::kEdgeEnd;
        int left = CFormSeparator::kEdgeStart;
        for (int k = 0; k < columns; ++k) {
            if (!SpansIndex(lists.vertical[static_cast<size_t>(k)], row))
                continue;
            // With one separator each way, both spanning everything, the regions (left, top,
            // right, bottom) come out as (-1, -1, 0, 0), (0, -1, 32767, 0), (-1, 0, 0, 32767) and
            // (0, 0, 32767, 32767). This order fixes the layout indexes, so changing it would move
            // controls to other regions.
            out.push_back({left, NearestSpanning(lists.horizontal, row - 1, k), k, bottom});
            left = k;
        }
        if (row == rows)
            left = NearestSpanning(lists.vertical, columns - 1, rows);
        out.push_back({left, NearestSpanning(lists.horizontal, row - 1, columns), CFormSeparator::kEdgeEnd, bottom});
    }
    return out;
}

RECT LayoutRectOf(const FormLayoutBounds& bounds, const FormSeparatorLists& lists, int width, int height)
{
    RECT r{0, 0, width, height};
    if (const CFormSeparator* s = SeparatorAt(lists.vertical, bounds.left))
        r.left = s->m_left + (s->m_vertical ? s->Thickness() : s->m_width);
    if (const CFormSeparator* s = SeparatorAt(lists.vertical, bounds.right))
        r.right = s->m_left;
    if (const CFormSeparator* s = SeparatorAt(lists.horizontal, bounds.top))
        r.top = s->m_top + (s->m_vertical ? s->m_height : s->Thickness());
    if (const CFormSeparator* s = SeparatorAt(lists.horizontal, bounds.bottom))
        r.bottom = s->m_top;
    return r;
}

CFormLayout::CFormLayout(CFormLayoutHost* host) : m_host(host) {}

CFormLayout::~CFormLayout()
{
    Clear();
}

void CFormLayout::Clear()
{
    // The window is destroyed before its object is deleted, so that messages sent during
    // destruction still find a live object.
    for (CFormLayoutWindow* w : m_windows) {
        if (w && w->GetSafeHwnd())
            w->DestroyWindow();
        delete w;
    }
    m_windows.clear();
}

int CFormLayout::Build(const FormSeparatorLists& lists)
{
    // Pointers obtained earlier from GetWindow are dangling after this.
    Clear();
    const std::vector<FormLayoutBounds> bounds = BuildLayoutBounds(lists);
    m_windows.reserve(bounds.size());
    // The position in the vector is also the index each window passes to the host. Only objects
    // are made here; CreateWindows adds the actual windows.
    for (size_t i = 0; i < bounds.size(); ++i)
        m_windows.push_back(new CFormLayoutWindow(static_cast<int>(i), bounds[i], m_host));
    return static_cast<int>(m_windows.size());
}

void CFormLayout::CreateWindows(CGWnd* form)
{
    // Windows that already exist are skipped, so a repeated call is harmless to them. New ones are
    // created at their stored rectangle, which is empty until Recalculate has run.
    for (CFormLayoutWindow* w : m_windows)
        if (w && !w->GetSafeHwnd())
            w->CreateInLayout(form);
}

void CFormLayout::Recalculate(const FormSeparatorLists& lists, int width, int height)
{
    for (CFormLayoutWindow* w : m_windows) {
        if (!w)
            continue;
        const RECT r = LayoutRectOf(w->Bounds(), lists, width, height);
        // A value outside the window's limits is refused and the old one
        // stays.
        w->SetLeftChecked(r.left);
        w->SetTopChecked(r.top);
        w->SetWidthChecked(r.right - r.left);
        w->SetHeightChecked(r.bottom - r.top);
        // The move uses the stored fields rather than r, so the window agrees with them after a
        // refused value. It does not repaint; the redraw below invalidates the window and its
        // children once, at the new place.
        if (HWND h = w->GetSafeHwnd()) {
            ::MoveWindow(h, w->m_left, w->m_top, w->m_width, w->m_height, FALSE);
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
    }
}

CFormLayoutWindow* CFormLayout::GetWindow(int index) const
{
    if (!IsLiveObject(this) || index < 0 || index >= static_cast<int>(m_windows.size()))
        return nullptr;
    return m_windows[static_cast<size_t>(index)];
}
