// CoIGridCellID: a plain cell address for scripts (row, subrow, column
// identifier, fixed-column and header flags) that the grid object hands
// out and takes back. Unlike the other objects it never writes its error
// state: its failures are only its return codes.
#pragma once

#include "automation/object.h"
#include "forms/grid/gridctrl.h"

extern const IID IID_IGridCellID;

class CoIGridCellID : public IObject {
public:
    CoIGridCellID();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    void SetAddress(const GridCellAddress& address) { m_address = address; }
    const GridCellAddress& GetAddress() const { return m_address; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIGridCellID"; }

private:
    GridCellAddress m_address{-1, -1, -1, false, false};
};

// The address a cell-address object holds; false for another object.
bool CellAddressOfObject(IDispatch* object, GridCellAddress* out);
// A new cell-address object holding the address (one reference), or null.
IDispatch* MakeCellAddressObject(const GridCellAddress& address);
