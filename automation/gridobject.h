// CoIGridCtrl: the automation object of a form's data grid ("GRID", type
// 9). Beside the window object's members it answers the grid's own
// properties and methods and, as members, the fields of the grid's data
// cursor (10000 + field index: the current row's value). Around every
// call that may evaluate (all but the window's properties, column(),
// cell(), the fields and the stored settings) the evaluator's current table is the
// grid's cursor, so field names in expressions and event scripts run by a
// member resolve against the grid's data; the table found is restored on
// every exit.
#pragma once

#include <cstdint>
#include <vector>

#include "automation/controlobject.h"

extern const IID IID_IGridCtrl;

class CGridCtrl;
class CDataCursor;

class CoIGridCtrl : public CoIControlObject {
public:
    static constexpr DISPID kFieldBase = 10000;

    CoIGridCtrl();
    ~CoIGridCtrl() override;

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    // The grid's own names are looked up before the fields and the window's
    // names, and no field hides them: their ids keep.
    const void* FixedNamesKey() const override;
    bool IsFixedNameId(DISPID id) const override;

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIGridCtrl"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override;
    int32_t IndexPositions() const override { return 3; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;
    HRESULT WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result) override;
    void WrappedDetaching() override;

private:
    CGridCtrl* Grid() const;
    // The lines rebuilt and the grid repainted after records changed.
    static void Repaint(CGridCtrl* grid);
    // E_NOTIMPL naming a member of the table that no case handles (a test
    // walks the catalogue: none at present); S_OK for a dispid no member
    // has.
    HRESULT NotBuilt(DISPID id);
    CDataCursor* Cursor() const;
    // The tag answers are settled under without a cursor (a fields stamp is
    // never 0).
    static constexpr uint64_t kNoFields = 0;
    // The id of a fixed name or of a field of the cursor (which hides a
    // window or base member of its name); DISPID_UNKNOWN when neither.
    DISPID FindFixedOrField(const WCHAR* name, const CDataCursor* cursor);
    // The field of the cursor whose name is the fixed name at `entry` of
    // FixedNames(), -1 when none: a window or base member that field hides.
    int FieldHidingName(const CDataCursor* cursor, int32_t entry);
    // A field of the grid's cursor read or stored.
    HRESULT Field(CDataCursor* cursor, int32_t field, WORD flags, DISPPARAMS* params, VARIANT* result);
    HRESULT Property(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    HRESULT PrintProperty(DISPID id, const ControlPut& put, VARIANT* result);
    HRESULT Record(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT Marks(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT Selection(DISPID id, DISPPARAMS* params, VARIANT* result);
    // Marks or unmarks one record (-1 the current one; mark -1 toggles)
    // while marking is on, unless the form's EVENT_MARK script vetoes it.
    void SetRowMark(bool refresh, int32_t position, int32_t mark);
    // Goes to entry i of a set (marked records or selected positions).
    bool GoToEntry(bool marks, int32_t i);
    // Next (+1), previous (-1) or skip by n over a set from the current
    // record.
    bool WalkSet(bool marks, int32_t how, int32_t n);

    // Columns, cells, filters, sorting, popup menus, printing, data and
    // context (gridobject_parts.cpp); the event methods
    // (gridobject_events.cpp).
    static bool IsPartMember(DISPID id);
    // Whether the member only stores or reads one of the grid's settings
    // (a text, a colour or a flag): it evaluates nothing.
    static bool IsStoredSetting(CGridCtrl& grid, DISPID id);
    HRESULT PartMember(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    HRESULT CurrentCell(DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    HRESULT ShowFilter(DISPPARAMS* params);
    HRESULT PutCellValue(DISPPARAMS* params, const ControlPut& put);
    // cell, cellfrompoint and gettopleftcell: a new cell object.
    HRESULT CellObject(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    // printpageheaderstyle (1220) and printpagefooterstyle (1222).
    HRESULT PageStyle(DISPID id, const ControlPut& put, VARIANT* result);
    HRESULT CellPopup(DISPID id, DISPPARAMS* params);
    HRESULT Print(DISPID id);
    HRESULT EventMethod(DISPID id, DISPPARAMS* params, VARIANT* result);
    // When the evaluator's current table is the cursor setcontext left
    // there, it has none afterwards.
    void RemoveContext();

    // setcontext leaves the grid's cursor as the current table (1),
    // removecontext takes it away (2); read when the call ends.
    int32_t m_contextAction = 0;
    // The cursor setcontext left as the current table; only compared.
    CDataCursor* m_contextCursor = nullptr;
    // FieldHidingName's answers by the fixed name's place, for the fields
    // of the stamp (GetFieldsStamp); kHidingUnknown not asked yet.
    static constexpr int16_t kHidingUnknown = -2;
    std::vector<int16_t> m_hiding;
    uint32_t m_hidingStamp = 0;
    // The field a name not of the fixed table was found as last (a hint;
    // any value is safe).
    int m_lastField = -1;
};
