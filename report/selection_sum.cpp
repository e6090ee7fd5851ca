// The running sum of the selected numeric cells of a computed report and
// its text in the main window's status line.
#include <cmath>
#include <cstring>

#include "report/reportview.h"
#include "ui/framework/app.h"

namespace {

// The status line's message id for the selection text.
constexpr WPARAM kSelectionStatusId = 57654;
// Select-all shows the wait cursor above this many cells.
constexpr int32_t kWaitCursorCells = 10000;
// Only floating noise left by adding and taking away the same values is
// snapped to 0: small true sums stay.
constexpr double kSumNoise = 1e-9;

bool ReadInt(const CBTreeNode* node, int32_t* out)
{
    if (!node || node->type != CBTreeNode::kInt || !node->data || node->size < 4)
        return false;
    std::memcpy(out, node->data, 4);
    return true;
}

bool ReadDouble(const CBTreeNode* node, double* out)
{
    if (!node || node->type != CBTreeNode::kDouble || !node->data || node->size < 8)
        return false;
    std::memcpy(out, node->data, 8);
    return true;
}

// Integer sums that leave the 32-bit range go on as 64-bit integers.
void AddInteger(CEvalValue& sum, int64_t n)
{
    const int64_t total = sum.GetInt64() + n;
    if (total >= INT32_MIN && total <= INT32_MAX)
        sum.SetInt(static_cast<int32_t>(total));
    else
        sum.SetInt64(total);
}

}  // namespace

void CBlankovarView::OnCellSelected(CellId id)
{
    if (!IsReady())
        return;
    m_selectionAdded = true;
    UpdateSelectionSum(id, true, id == kNoCell);
}

void CBlankovarView::OnCellDeselected(CellId id)
{
    if (!IsReady())
        return;
    m_selectionRemoved = true;
    UpdateSelectionSum(id, false, id == kNoCell);
}

void CBlankovarView::AddCellToSum(CellId id)
{
    const CBTreeNode* node = IsValidCell(id) ? GetCellValueNode(id) : nullptr;
    if (!node)
        return;
    const bool one = GetSelectionCount() == 1;
    int32_t n = 0;
    double x = 0;
    if (ReadInt(node, &n)) {
        if (one)
            m_selectionSum.SetInt(n);
        else if (m_selectionSum.IsFloat())
            m_selectionSum.SetDouble(m_selectionSum.AsDouble() + n);
        else
            AddInteger(m_selectionSum, n);
    } else if (ReadDouble(node, &x)) {
        if (one)
            m_selectionSum.SetDouble(x);
        else
            m_selectionSum.SetDouble(m_selectionSum.AsDouble() + x);
    } else if (one) {
        m_selectionSum.SetInt(0);
    }
}

void CBlankovarView::UpdateSelectionSum(CellId id, bool added, bool all)
{
    if (added) {
        if (id >= 0)
            AddCellToSum(id);
        if (all) {
            m_selectionSum.SetInt(0);
            const bool wait = Doc().m_cellsAllocated > kWaitCursorCells && GetSafeHwnd();
            HCURSOR previous = wait ? SetCursor(m_waitCursor) : nullptr;
            for (int32_t p = 0; p < GetPageCount(); ++p) {
                const CLVPage* page = GetPage(p);
                for (int32_t i = 0; i < page->m_count; ++i)
                    if (!page->m_cells[i].IsEmpty() && page->m_cells[i].IsSelected())
                        AddCellToSum(MakeCellId(p, i));
            }
            if (wait)
                SetCursor(previous);
        }
    } else {
        int32_t n = 0;
        double x = 0;
        const CBTreeNode* node = id >= 0 && IsValidCell(id) ? GetCellValueNode(id) : nullptr;
        if (ReadInt(node, &n)) {
            if (m_selectionSum.IsFloat())
                m_selectionSum.SetDouble(m_selectionSum.AsDouble() - n);
            else
                AddInteger(m_selectionSum, -int64_t{n});
        } else if (ReadDouble(node, &x)) {
            m_selectionSum.SetDouble(m_selectionSum.AsDouble() - x);
        }
        if (all)
            m_selectionSum.SetInt(0);
    }
    if (m_selectionSum.IsFloat()) {
        const double sum = m_selectionSum.AsDouble();
        if (sum != 0 && std::fabs(sum) < kSumNoise)
            m_selectionSum.SetDouble(0.0);
    }
    if (m_deferStatus)
        return;
    SendStatusText(SelectionStatusText());
}

CString CBlankovarView::SelectionStatusText() const
{
    if (GetSelectionCount() <= 1)
        return CString();
    CString sum;
    m_selectionSum.Format(sum, 2);
    return CString("Выделено ячеек ") + IntToString(GetSelectionCount()) + "      Сумма " + sum;
}

void CBlankovarView::SendStatusText(const char* text)
{
    if (CGWnd* main = GetMainWindow(); main && main->m_hWnd)
        ::SendMessageA(main->m_hWnd, CGM_STATUSTEXT, kSelectionStatusId, reinterpret_cast<LPARAM>(text));
}

void CBlankovarView::OnMouseMove(UINT flags, int x, int y)
{
    if (!IsReady()) {
        CCListView::OnMouseMove(flags, x, y);
        return;
    }
    // An insertion tool draws its rectangle instead.
    if (TrackToolDrag(x, y))
        return;
    // A rubber band selects many cells in one move: the status line is
    // sent once, after the grid's handling.
    m_deferStatus = true;
    CCListView::OnMouseMove(flags, x, y);
    m_deferStatus = false;
    if (m_selectionAdded || m_selectionRemoved) {
        m_selectionAdded = m_selectionRemoved = false;
        UpdateSelectionSum(kNoCell, true, false);
    }
}
