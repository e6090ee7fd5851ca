/*
 * Holds the working state of a section during generation and closes the gaps left by cells that
 * were not output. Bands are first collected with RecordRemovableArea; RemoveEmptyBands then trims
 * them, moves cells and page breaks back over them and empties the list. The remaining functions
 * format lengths and rectangles as text.
 */
#include "report/section_run.h"

#include <cstdlib>
#include <cstring>

#include "platform/window/winuser.h"
#include "ui/listview/document.h"

void SectionRunState::Reset()
{
    counters[0] = counters[1] = counters[2] = 0;
    // The list comes from realloc, so it must be released with free; a null pointer is fine, as on
    // the constructor's call.
    std::free(cells);
    cells = nullptr;
    cellCount = cellCapacity = 0;
    section.reset();
    flags[0] = flags[1] = false;
}

bool SectionRunState::AddCellId(CellId id)
{
    if (cellCount >= cellCapacity) {
        const int32_t capacity = cellCapacity + kCellStep;
        // Kept in a separate pointer so that a failed allocation leaves the old list and its
        // counts intact.
        auto* grown = static_cast<CellId*>(std::realloc(cells, sizeof(CellId) * static_cast<size_t>(capacity)));
        if (!grown)
            return false;
        std::memset(grown + cellCapacity, 0, sizeof(CellId) * kCellStep);
        cells = grown;
        cellCapacity = capacity;
    }
    cells[cellCount++] = id;
    return true;
}

// The buffer itself stays allocated. With a null pointer only the count is reset.
int32_t ClearIntArray(CellId* values, int32_t& count)
{
    const int32_t former = count;
    if (values && count > 0)
        std::memset(values, 0, sizeof(CellId) * static_cast<size_t>(count));
    count = 0;
    return former;
}

void RecordRemovableArea(const RECT* rect, RemovableAreaList* a, RemovableAreaList* b)
{
    if (!rect)
        return;
    if (a)
        a->push_back(*rect);
    if (b)
        b->push_back(*rect);
}

namespace {
// An all-zero rectangle marks a band that Normalise has dropped.
bool IsEmptyArea(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Returns a reference, so callers can also assign the edge.
LONG& Start(RECT& r, bool columns)
{
    return columns ? r.left : r.top;
}
LONG& End(RECT& r, bool columns)
{
    return columns ? r.right : r.bottom;
}

// Overlapping bands are cut so that each length is removed once.
void Normalise(RemovableAreaList& areas, bool columns)
{
    for (size_t i = 0; i < areas.size(); ++i) {
        for (size_t j = i + 1; j < areas.size(); ++j) {
            RECT &a = areas[i], &b = areas[j];
            if (IsEmptyArea(a) || IsEmptyArea(b))
                continue;
            // Bands 10-30 and 20-50 become 10-20 and 20-50; a band lying wholly inside another is
            // dropped.
            const LONG si = Start(a, columns), ei = End(a, columns), sj = Start(b, columns), ej = End(b, columns);
            if (si >= sj && ei <= ej)
                a = RECT{0, 0, 0, 0};
            else if (si < sj && ei > sj && ei <= ej)
                End(a, columns) = sj;
            else if (sj < si && ej > si && ej <= ei)
                Start(a, columns) = ej;
            else if (sj >= si && ej <= ei)
                b = RECT{0, 0, 0, 0};
        }
    }
}
}  // namespace

int32_t RemoveEmptyBands(CLVDocument& view, RemovableAreaList& areas, CellId* cells, int32_t cellCount, bool columns,
                         CellId* renumber, int32_t renumberCount)
{
    Normalise(areas, columns);
    int32_t removed = 0;
    for (size_t n = 0; n < areas.size(); ++n) {
        if (IsEmptyArea(areas[n]))
            continue;
        LONG start = Start(areas[n], columns), end = End(areas[n], columns);
        // The band shrinks by the output cells that reach into it.
        for (int32_t c = 0; c < cellCount && start < end; ++c) {
            RECT r;
            if (cells[c] < 0 || !view.GetCellDocRect(cells[c], &r))
                continue;
            const LONG cs = Start(r, columns), ce = End(r, columns);
            if (cs >= end || ce <= start)
                continue;
            // Band 100-200 with a cell at 150-250 shrinks to 100-150; a further cell at 80-120
            // leaves 120-150, so 30 is removed. A cell wholly inside keeps only the part after it.
            if (cs >= start && ce >= end)
                end = cs;
            else if (cs >= start)
                start = ce;
            else
                start = ce;
        }
        const LONG d = end - start;
        if (d <= 0)
            continue;
        for (int32_t c = 0; c < cellCount; ++c) {
            RECT r;
            if (cells[c] < 0 || !view.GetCellDocRect(cells[c], &r) || Start(r, columns) <= start)
                continue;
            OffsetRect(&r, columns ? -d : 0, columns ? 0 : -d);
            const CellId before = cells[c];
            // May replace the identifier in place, hence the copy taken before.
            view.SetCellRect(&cells[c], r, false);
            if (columns && cells[c] != before)
                for (int32_t k = 0; k < renumberCount; ++k)
                    if (renumber[k] == before)
                        renumber[k] = cells[c];
        }
        for (int32_t i = 0; i < view.m_pageBreaks.GetCount(); ++i) {
            LVPageBreak* b = view.m_pageBreaks.GetAt(i);
            // Only breaks across the direction of removal move: vertical ones for columns, the
            // others for rows.
            if ((b->vertical != 0) == columns && b->position > start)
                b->position -= d;
        }
        // Later bands still hold positions from before this removal and must follow the moved
        // cells; earlier ones are already done.
        for (size_t k = n + 1; k < areas.size(); ++k) {
            if (!IsEmptyArea(areas[k]) && Start(areas[k], columns) > start) {
                Start(areas[k], columns) -= d;
                End(areas[k], columns) -= d;
            }
        }
        removed += d;
    }
    areas.clear();
    return removed;
}

CString FormatUnits(int32_t metric, int32_t value)
{
    if (metric != 0 && metric != 1)
        return IntToString(value);
    CString digits = IntToString(value < 0 ? -value : value);
    // Padding to three digits guarantees one before the point: -5 becomes "005" and then "-0.05".
    while (digits.GetLength() < 3)
        digits = CString("0") + digits;
    CString out = value < 0 ? CString("-") : CString();
    out += digits.Left(digits.GetLength() - 2);
    out += ".";
    out += digits.Right(2);
    return out;
}

// The head must supply the opening bracket. With "(", metric 0 and corners 100, 50, 350, 250 the
// text is "(1.00, 0.50) - (3.50, 2.50), Ширина: 2.50, Высота: 2.00".
CString GeometryStatusText(int32_t metric, const char* head, bool blankBeforeComma, const RECT& r)
{
    CString text = head;
    text += FormatUnits(metric, r.left);
    text += ", ";
    text += FormatUnits(metric, r.top);
    text += ") - (";
    text += FormatUnits(metric, r.right);
    text += ", ";
    text += FormatUnits(metric, r.bottom);
    text += blankBeforeComma ? ") , Ширина: " : "), Ширина: ";
    text += FormatUnits(metric, r.right - r.left);
    text += ", Высота: ";
    text += FormatUnits(metric, r.bottom - r.top);
    return text;
}
