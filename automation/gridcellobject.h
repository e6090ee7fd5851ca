// CoIGridCell ("GRIDCELL"): one cell of a grid column for scripts, the
// header cell (row -1) or the cell of one displayed row, with all its
// subrows: geometry, type, text, tooltip, style bytes, colours, picture,
// fonts, visibility, value, display formats and its style, image and
// conditional-style objects. Column and row are found again before every
// call.
#pragma once

#include <cstdint>

#include "automation/gridpartobject.h"

extern const IID IID_IGridCell;

class CGridCell;
class GridCellSet;
class GridColumn;
class GridRowCells;

class CoIGridCell : public CoIGridPart {
public:
    CoIGridCell();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // The own names are a fixed table looked up first.
    const void* FixedNamesKey() const override;
    bool IsFixedNameId(DISPID id) const override;
    void SetAddress(CGridCtrl* grid, int32_t columnId, int32_t row);
    int32_t GetColumnId() const { return m_columnId; }
    int32_t GetRow() const { return m_row; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIGridCell"; }
    bool Bind() override;
    HRESULT InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result) override;

private:
    // The cell of a subrow (below 0 the last), null when missing.
    CGridCell* CellOf(int32_t subrow) const;
    HRESULT SubrowMember(DISPID id, int32_t subrow, const VARIANT* value, VARIANT* result);
    HRESULT PartObject(DISPID id, int32_t subrow, VARIANT* result);
    int32_t HitTest(int32_t x, int32_t y) const;

    GridColumn* m_column = nullptr;      // found again before every call
    GridCellSet* m_store = nullptr;      // header store or the column's cell formats
    GridRowCells* m_rowCells = nullptr;  // a data cell's row; null for the header
    int32_t m_columnId = -1;
    int32_t m_row = -1;
};

// A new cell object of a grid (one reference) in an evaluator, or null
// with *hr the factory's failure.
IObject* MakeGridCellObject(CGridCtrl* grid, int32_t columnId, int32_t row, CEvaluate* evaluator, HRESULT* hr);
