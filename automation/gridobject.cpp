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
#include "script/currenttable.h"
#include "script/evaluate.h"

const IID IID_IGridCtrl = {0xF92D5CF8, 0xDDB6, 0x4DEE, {0xA5, 0x24, 0x48, 0x8E, 0xDD, 0x9C, 0xEF, 0x4B}};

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
        ids[0] = DISPID_UNKNOWN;
        for (UINT i = 1; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        // The grid's own names answer alike whatever the fields; what a
        // window, base or field name answers depends only on the name as
        // written and the cursor's fields: an answer settled under the same
        // fields stands (a loop asks the same name again and again).
        const DispatchNameIndex& fixedNames = FixedNames();
        const DispatchNameMemo::Kept* kept = m_nameMemo.Peek(fixedNames, names[0]);
        if (kept && kept->id != DISPID_UNKNOWN && !IsWindowDispid(kept->id)) {
            ids[0] = kept->id;
            return S_OK;
        }
        // The grid's cast is kept by WrappedAs; read here without a call.
        CGridCtrl* grid = WrappedAs<CGridCtrl>();
        CDataCursor* cursor = grid ? grid->GetDataCursor() : nullptr;
        const uint64_t fields = cursor ? cursor->GetFieldsStamp() : kNoFields;
        if (kept && kept->settled != DISPID_UNKNOWN && kept->tag == fields) {
            ids[0] = kept->settled;
            return S_OK;
        }
        const DISPID answer = FindFixedOrField(names[0], cursor);
        if (answer == DISPID_UNKNOWN)
            return IObject::GetIDsOfNames(iid, names, count, lcid, ids);  // libraries, dynamic members
        m_nameMemo.Settle(fixedNames, names[0], fields, answer);
        ids[0] = answer;
        return S_OK;
    } catch (...) {
        return E_INVALIDARG;
    }
}

DISPID CoIGridCtrl::FindFixedOrField(const WCHAR* name, const CDataCursor* cursor)
{
    char ascii[DispatchNameIndex::kMaxName + 1];
    int32_t entry = -1;
    const DISPID fixed = m_nameMemo.Find(FixedNames(), name, ascii, &entry);
    if (fixed != DISPID_UNKNOWN && !IsWindowDispid(fixed))
        return fixed;  // the grid's own
    // A field of the grid's data hides a window or base member of the same
    // name, never one of the grid's own.
    if (cursor) {
        // The field found last is tried first: a loop reads the same.
        const int field = fixed != DISPID_UNKNOWN
                              ? FieldHidingName(cursor, entry)
                              : cursor->FindField(ascii[0] ? ascii : AnsiFromBSTR(name).c_str(), m_lastField);
        if (fixed == DISPID_UNKNOWN && field >= 0)
            m_lastField = field;
        if (field >= 0)
            return kFieldBase + field;
    }
    return fixed;
}

int CoIGridCtrl::FieldHidingName(const CDataCursor* cursor, int32_t entry)
{
    // Fixed names are ASCII, and a field name matches one without regard to
    // case: the answer is the same however the name is written, so it is
    // kept by the name's place in the index while the fields stay.
    const uint32_t stamp = cursor->GetFieldsStamp();
    if (stamp == m_hidingStamp && static_cast<size_t>(entry) < m_hiding.size() &&
        m_hiding[static_cast<size_t>(entry)] != kHidingUnknown)
        return m_hiding[static_cast<size_t>(entry)];
    if (m_hidingStamp != stamp || m_hiding.empty()) {
        m_hiding.assign(FixedNames().GetCount(), kHidingUnknown);
        m_hidingStamp = stamp;
    }
    const char* name = FixedNames().NameAt(entry);
    if (!name || static_cast<size_t>(entry) >= m_hiding.size())
        return name ? cursor->FindField(name) : -1;
    int16_t& known = m_hiding[static_cast<size_t>(entry)];
    if (known != kHidingUnknown)
        return known;
    const int field = cursor->FindField(name);
    if (field < 0x7FFF)
        known = static_cast<int16_t>(field);
    return field;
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
    // The window properties are the window's, column() and cell() only
    // make a part object, and a field or a stored setting is only stored or
    // read: they evaluate nothing, so the current table stays as it is.
    if (IWindow::IsSharedPropertyId(id))
        return IWindow::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    const bool field = id >= kFieldBase && id < kDynamicBase;
    if (id == 960 || id == 1211 || field)
        return CoIControlObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    CGridCtrl* grid = WrappedAs<CGridCtrl>();  // Grid(), inline on this road
    if (grid && IsStoredSetting(*grid, id))
        return CoIControlObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    CDataCursor* cursor = grid ? grid->GetDataCursor() : nullptr;
    CCurrentTableScope swap(GetEvaluator(), cursor);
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
    CGridCtrl* grid = WrappedAs<CGridCtrl>();  // Grid(), inline on this road
    if (!grid)
        return SetError(0x80040007);
    if (id >= kFieldBase && id < IObject::kDynamicBase) {
        ReverseVariantArgs(params);
        if (flags & DISPATCH_PROPERTYPUTREF)
            return SetError(E_INVALIDARG);
        SetError(S_OK);
        return Field(grid->GetDataCursor(), id - kFieldBase, flags, params, result);
    }
    return CoIControlObject::InvokeMember(id, flags, params, result);
}

HRESULT CoIGridCtrl::Field(CDataCursor* cursor, int32_t field, WORD flags, DISPPARAMS* params, VARIANT* result)
{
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
