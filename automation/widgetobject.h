// The automation objects of a form's widget panel: the panel
// (CoIWidgetCtrl, "WIDGET", type 11) beside the window object's members,
// one cell of it (CoIWidgetCell) and a cell's style (CoIWidgetCellStyle).
// The cell and style objects are made anew by every `cell` and `style`
// call and keep the panel and a cell index only; the cell is looked up at
// every call, so one whose cell is gone (removed, past the count, the
// panel destroyed) or that was never bound answers 0x80040007.
#pragma once

#include <cstdint>

#include "automation/controlobject.h"
#include "automation/dispargs.h"

extern const IID IID_IWidgetCtrl;
extern const IID IID_IWidgetCell;
extern const IID IID_IWidgetCellStyle;

class CWidgetCtrl;
class CWidgetCell;
struct CellStyle;
struct MemberArgs;

class CoIWidgetCtrl : public CoIControlObject {
public:
    CoIWidgetCtrl();

    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    // The rectangle calculateoptimalRect measured (all 0 before).
    RECT GetOptimalRect() const { return m_optimal; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIWidgetCtrl"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return id == 200 || id == 208; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;
    // `show` of an info window that went while its form keeps it makes its
    // window again first; the rest as every window's.
    HRESULT WindowMethod(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    CWidgetCtrl* Panel() const;
    HRESULT Property(CWidgetCtrl* panel, DISPID id, const ControlPut& put, VARIANT* result);
    HRESULT Method(CWidgetCtrl* panel, DISPID id, const MemberArgs& a, VARIANT* result);

    RECT m_optimal{0, 0, 0, 0};
};

// What the cell and the style object share: the panel and the index they
// are bound to, and the check at every call.
class CoIWidgetPart : public IObject {
public:
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

    // Stores the panel and the index only; no reference is held on the
    // panel.
    void Bind(CWidgetCtrl* panel, int32_t index);
    // The cell at the bound index, or null (the error recorded).
    CWidgetCell* CheckBinding();

protected:
    CoIWidgetPart(const IID& iid, const char* className, const DispatchName* names, size_t count);
    bool Answers(REFIID iid) const override;

    CWidgetCtrl* m_panel = nullptr;
    int32_t m_index = -1;

private:
    const IID& m_iid;
    const DispatchName* m_names;
    size_t m_count;
};

class CoIWidgetCell : public CoIWidgetPart {
public:
    CoIWidgetCell();

protected:
    const char* ExceptionSource() const override { return "CoIWidgetCell"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;
};

class CoIWidgetCellStyle : public CoIWidgetPart {
public:
    CoIWidgetCellStyle();

    // The style record found at the last binding check: looked up again
    // here, so a cell removed since gives null (never a freed record).
    CellStyle* CurrentStyle();
    // Whether any member was called (a style object never used copies
    // nothing).
    bool WasUsed() const { return m_used; }

protected:
    const char* ExceptionSource() const override { return "CoIWidgetCellStyle"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    bool m_used = false;
};
