// CoIListbox: the automation object of a form's list box ("LISTBOX", type
// 3): its rows, columns, pictures, marks and selection (700-727), its
// fills from reference books, source lists and queries and its row moves
// (1700-1714), beside the window object's members. Every member that moves
// the selection raises EVENT_PROGRAMMATICCHANGE on the form.
#pragma once

#include "automation/controlobject.h"

extern const IID IID_IListbox;

class CCListBox;

class CoIListbox : public CoIControlObject {
public:
    CoIListbox();
    // The own members (700-727, 1700-1714) come from a fixed table looked
    // up before any other name, so their ids hold for every list box
    // object: callers keep them across objects.
    const void* FixedNamesKey() const override { return &IID_IListbox; }
    bool IsFixedNameId(DISPID id) const override { return !IsWindowDispid(id); }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIListBox"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return id == 701 || id == 712 || id == 719 || id == 723; }
    int32_t IndexPositions() const override { return 3; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;

private:
    CCListBox* List() const;
    // The selection moved by a member: the form hears of it.
    void Moved(CCListBox* list);
    HRESULT Property(DISPID id, const ControlPut& put, VARIANT* result);
    HRESULT Indexed(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result);
    HRESULT Method(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT Fill(DISPID id, DISPPARAMS* params, VARIANT* result);
};
