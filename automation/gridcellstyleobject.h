// CoIGridCellStyle: one style record of a grid for scripts: the style of a
// data cell or of a header cell (by column identifier, row and subrow),
// or one of the grid's two print page styles. The record is found again
// before every call.
#pragma once

#include <cstdint>

#include "automation/gridpartobject.h"

extern const IID IID_IGridCellStyle;

class CoIGridCellStyle : public CoIGridPart {
public:
    CoIGridCellStyle();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // The three flags count only when given as -1.
    void SetAddress(CGridCtrl* grid, int32_t columnId, int32_t row, int32_t subrow, int32_t header, int32_t pageHeader,
                    int32_t pageFooter);

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIGridCellStyle"; }
    bool Bind() override;
    HRESULT InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result) override;

private:
    CellStyle* m_style = nullptr;  // found again before every call
    int32_t m_columnId = -1;
    int32_t m_row = -1;
    int32_t m_subrow = -1;
    bool m_header = false;
    bool m_pageHeader = false;
    bool m_pageFooter = false;
};
