#include "automation/gridobject.h"

#include <string>

#include "automation/dispargs.h"
#include "automation/nameindex.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "forms/automationtext.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"

const IID IID_IGridCtrl = {0xF92D5CF8, 0xDDB6, 0x4DEE, {0xA5, 0x24, 0x48, 0x8E, 0xDD, 0x9C, 0xEF, 0x4B}};

namespace {

// Makes the grid's cursor the evaluator's current table for one call and
// puts back the table it found when the call ends, whatever the exit.
class CurrentTableSwap {
public:
    CurrentTableSwap(CEvaluate* evaluator, CDataCursor* cursor) : m_evaluator(evaluator)
    {
        if (m_evaluator)
            m_previous = m_evaluator->ExchangeCurrentTable(cursor, nullptr, &m_alias);
    }
    ~CurrentTableSwap()
    {
        if (m_evaluator && !m_keep)
            m_evaluator->ExchangeCurrentTable(m_previous, m_alias.GetText());
    }
    // The table set stays after the call.
    void Keep() { m_keep = true; }
    // A table found that was this cursor does not come back.
    void DropIf(const CDataCursor* cursor)
    {
        if (m_previous && m_previous == cursor)
            m_previous = nullptr;
    }
    CurrentTableSwap(const CurrentTableSwap&) = delete;
    CurrentTableSwap& operator=(const CurrentTableSwap&) = delete;

private:
    CEvaluate* m_evaluator;
    CDataCursor* m_previous = nullptr;
    CString m_alias;
    bool m_keep = false;
};

}  // namespace

CoIGridCtrl::CoIGridCtrl()
{
    m_classIID = IID_IGridCtrl;
    m_controlType = 9;
    m_className = "GRID";
}

bool CoIGridCtrl::Answers(REFIID iid) const
{
    // The grid object is no IWindow to QueryInterface, though it answers
    // the window members by name.
    return iid == IID_IGridCtrl;
}

CGridCtrl* CoIGridCtrl::Grid() const
{
    return WrappedAs<CGridCtrl>();
}

CDataCursor* CoIGridCtrl::Cursor() const
{
    CGridCtrl* grid = Grid();
    return grid ? grid->GetDataCursor() : nullptr;
}

HRESULT CoIGridCtrl::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        char ascii[DispatchNameIndex::kMaxName + 1];
        const DISPID fixed = FixedNames().Find(names[0], ascii);
        if (fixed != DISPID_UNKNOWN && !IsWindowDispid(fixed)) {
            ids[0] = fixed;  // the grid's own
            return S_OK;
        }
        // A field of the grid's data hides a window or base member of the
        // same name, never one of the grid's own.
        CGridCtrl* grid = Grid();
        if (grid && grid->GetDataCursor()) {
            const std::string converted = ascii[0] ? std::string() : AnsiFromBSTR(names[0]);
            const int field = grid->GetDataCursor()->FindField(ascii[0] ? ascii : converted.c_str());
            if (field >= 0) {
                ids[0] = kFieldBase + field;
                return S_OK;
            }
        }
        if (fixed != DISPID_UNKNOWN) {
            ids[0] = fixed;
            return S_OK;
        }
        return IObject::GetIDsOfNames(iid, names, count, lcid, ids);  // libraries, dynamic members
    } catch (...) {
        return E_INVALIDARG;
    }
}

const void* CoIGridCtrl::FixedNamesKey() const
{
    return &IID_IGridCtrl;
}

bool CoIGridCtrl::IsFixedNameId(DISPID id) const
{
    // Window ids and fields resolve by name at run time; the rest are the
    // table's.
    return !IsWindowDispid(id) && !(id >= kFieldBase && id < kDynamicBase);
}

CoIGridCtrl::~CoIGridCtrl()
{
    RemoveContext();
}

void CoIGridCtrl::WrappedDetaching()
{
    // The grid may go before the object: its cursor must not stay the
    // evaluator's current table.
    RemoveContext();
}

HRESULT CoIGridCtrl::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argError)
{
    // column() and cell() only make a part object and the window
    // properties are the window's: they evaluate nothing, so the current
    // table stays (switching it drops the evaluator's name caches twice per
    // call).
    if (id == 960 || id == 1211 || IWindow::IsSharedPropertyId(id))
        return CoIControlObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    CDataCursor* cursor = Cursor();
    CurrentTableSwap swap(GetEvaluator(), cursor);
    m_contextAction = 0;
    const HRESULT hr = CoIControlObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    if (m_contextAction == 1) {
        swap.Keep();
    } else if (m_contextAction == 2) {
        swap.DropIf(cursor);
        if (m_contextCursor == cursor)
            m_contextCursor = nullptr;
    }
    m_contextAction = 0;
    return hr;
}

HRESULT CoIGridCtrl::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (IsWindowDispid(id))
        return CoIControlObject::InvokeMember(id, flags, params, result);
    // A grid gone is reported before any argument is looked at.
    if (!Grid())
        return SetError(0x80040007);
    if (id >= kFieldBase && id < IObject::kDynamicBase) {
        ReverseVariantArgs(params);
        if (flags & DISPATCH_PROPERTYPUTREF)
            return SetError(E_INVALIDARG);
        SetError(S_OK);
        return Field(id - kFieldBase, flags, params, result);
    }
    return CoIControlObject::InvokeMember(id, flags, params, result);
}

HRESULT CoIGridCtrl::Field(int32_t field, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    CDataCursor* cursor = Cursor();
    if (!cursor || field < 0 || field >= cursor->GetFieldCount())
        return S_OK;
    if (flags & DISPATCH_PROPERTYPUT) {
        const VARIANT* value = PutValueOf(params);
        if (!value)
            return SetError(E_INVALIDARG);
        CEvalValue stored;
        EvalValueFromVariant(&stored, value);
        cursor->SetValue(field, stored);
        return S_OK;
    }
    // Read as a value of the field's own kind; the field's bindings are left
    // as they are.
    CEvalValue value;
    cursor->GetFieldValue(field, value);
    EvalValueToVariant(&value, result);
    return S_OK;
}

HRESULT CoIGridCtrl::InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    (void)flags;
    if (IsPartMember(id))
        return PartMember(id, params, put, result);
    if ((id >= 960 && id <= 999) || (id >= 1200 && id <= 1248))
        return Property(id, params, put, result);
    if ((id >= 1920 && id <= 1926) || (id >= 2021 && id <= 2025))
        return Marks(id, params, result);
    if ((id >= 1927 && id <= 1933) || (id >= 1961 && id <= 1973))
        return Selection(id, params, result);
    if (id == 1515 || id == 1516 || (id >= 1910 && id <= 2026))
        return Record(id, params, result);
    return NotBuilt(id);
}

void CoIGridCtrl::Repaint(CGridCtrl* grid)
{
    grid->RequestRefill();
    if (grid->GetSafeHwnd())
        grid->Invalidate(FALSE);
}
