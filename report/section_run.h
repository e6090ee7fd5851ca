// What generation keeps per section of a running report, the removal of
// empty bands left by cells that were not output, and the length texts of
// the status line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/listview/lvtypes.h"

class CLVDocument;

struct SectionRunState {
    static constexpr int32_t kCellStep = 10;

    SectionRunState() { Reset(); }
    ~SectionRunState() { std::free(cells); }
    SectionRunState(const SectionRunState&) = delete;
    SectionRunState& operator=(const SectionRunState&) = delete;

    // Counters, the cell list, the section and both flags to zero; the two
    // further integers and the texts stay.
    void Reset();
    // Appends an output cell (the list grows by 10, new entries zeroed).
    bool AddCellId(CellId id);

    // Generation's counters; loading sets [0] to the section's start and
    // [1] to its grouping expression's index.
    int32_t counters[3] = {0, 0, 0};
    int32_t values[2] = {0, 0};
    CellId* cells = nullptr;
    int32_t cellCount = 0;
    int32_t cellCapacity = 0;
    std::unique_ptr<LVSection> section;  // the section's template record
    bool flags[2] = {false, false};
    CString firstText;
    CString contextName;  // the evaluator context selected for the section
};

// Zeroes the entries and the count; the former count.
int32_t ClearIntArray(CellId* values, int32_t& count);

// Rectangles (document units) of bands that may be removed.
using RemovableAreaList = std::vector<RECT>;

// Appends a copy of the rectangle to each list given.
void RecordRemovableArea(const RECT* rect, RemovableAreaList* a, RemovableAreaList* b);

// Removes the empty parts of the listed bands: along x (columns: widths,
// vertical page breaks, left edges) or y (rows). Cells of the list that
// move to another page get new identifiers, in the list and, for columns,
// in `renumber` too. Empties the list; the length removed.
int32_t RemoveEmptyBands(CLVDocument& view, RemovableAreaList& areas, CellId* cells, int32_t cellCount, bool columns,
                         CellId* renumber, int32_t renumberCount);

// A length for the status line: in hundredths (metric 0 and 1) as "12.34",
// otherwise the plain integer.
CString FormatUnits(int32_t metric, int32_t value);
// The status line's place and size of a rectangle: head, then
// "l, t) - (r, b), Ширина: w, Высота: h", with a blank before the comma
// after the corners when asked.
CString GeometryStatusText(int32_t metric, const char* head, bool blankBeforeComma, const RECT& r);
