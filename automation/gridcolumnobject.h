// CoIGridColumn ("GRIDCOLUMN"): one column of a grid for scripts, by its
// identifier: identifier, position, width and flags, header and data
// subrow counts, the texts and numbers kept per subrow, a column
// description applied to it, its hit test and the current line's text.
#pragma once

#include <cstdint>

#include "automation/gridpartobject.h"

extern const IID IID_IGridColumn;

class GridColumn;

class CoIGridColumn : public CoIGridPart {
public:
    CoIGridColumn();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // The own names are a fixed table looked up first.
    const void* FixedNamesKey() const override;
    bool IsFixedNameId(DISPID id) const override;
    void SetAddress(CGridCtrl* grid, int32_t columnId);
    int32_t GetColumnId() const { return m_columnId; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIGridColumn"; }
    bool Bind() override;
    HRESULT InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result) override;

private:
    HRESULT SubrowMember(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result);
    // The code of a point y below the column's top.
    int32_t HitTest(int32_t y) const;

    GridColumn* m_column = nullptr;  // found again before every call
    int32_t m_columnId = -1;
};
