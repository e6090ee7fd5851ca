// The conditional lists of a grid column's subrow for scripts:
// CoIGridCellImageInfo (the pictures, the first whose condition holds is
// shown) and CoIGridCellDynamicInfo (the conditional styles). Both find
// their list again before every call and evaluate conditions in the
// grid's evaluator.
#pragma once

#include <cstdint>

#include "automation/gridpartobject.h"

extern const IID IID_IGridCellImageInfo;
extern const IID IID_IGridCellDynamicInfo;

class CellImageList;
class DynamicFormatList;

class CoIGridCellImageInfo : public CoIGridPart {
public:
    CoIGridCellImageInfo();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // A negative subrow addresses the column's last subrow.
    void SetAddress(CGridCtrl* grid, int32_t columnId, int32_t subrow);

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIGridCellImageInfo"; }
    bool Bind() override;
    HRESULT InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result) override;

private:
    CellImageList* m_list = nullptr;  // found again before every call
    int32_t m_columnId = -1;
    int32_t m_subrow = -1;
};

class CoIGridCellDynamicInfo : public CoIGridPart {
public:
    CoIGridCellDynamicInfo();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    void SetAddress(CGridCtrl* grid, int32_t columnId, int32_t subrow);

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIGridCellDynamicInfo"; }
    bool Bind() override;
    HRESULT InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result) override;

private:
    HRESULT AddStyle(const DISPPARAMS* params, VARIANT* result);

    DynamicFormatList* m_list = nullptr;  // found again before every call
    int32_t m_columnId = -1;
    int32_t m_subrow = -1;
};

// The index argument of an indexed member of the lists: a get takes zero
// or one (missing 0), a put exactly one beside its value. False for
// another count.
bool ListIndexArgument(const DISPPARAMS* params, const VARIANT* value, int32_t* index);
