// CoIDataCursor: the scriptable face of a data cursor (createobject
// "CURSOR" / "КУРСОР"). Scripts load it from SQL through a data source
// object, walk it (go, skip, scan, locate), read and write fields by name
// (each field is a property, dispid 10000 + its index; a member of the same
// name hides it, getfield still reaches it), sort, filter and write it back
// to a table. It owns its cursor, or borrows one (the grid's) that its
// owner keeps alive.
#pragma once

#include <cstdint>

#include "automation/object.h"

class CDataCursor;

extern const IID IID_IDataCursor;
// Creates a data cursor object without a cursor, for a creator that
// attaches its own.
extern const IID IID_IDataCursorBorrowed;
extern const IID IID_IStruct;

class CoIDataCursor : public IObject {
public:
    static constexpr DISPID kFieldBase = 10000;

    // withoutCursor: no cursor until AttachCursor; else a new empty one,
    // owned.
    explicit CoIDataCursor(bool withoutCursor = false);
    ~CoIDataCursor() override;

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;

    // The cursor while it is a live object, else null (also into *out).
    CDataCursor* GetCursor(CDataCursor** out = nullptr) const;
    // Borrows a cursor (an owned one is deleted first).
    void AttachCursor(CDataCursor* cursor);
    // Owns a cursor again: a borrowed one is replaced by a new empty one.
    CDataCursor* TakeOwnCursor();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIDataCursor"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    HRESULT InvokeProperty(DISPID id, bool put, DISPPARAMS* params, int32_t putAt, VARIANT* result);
    HRESULT InvokeMethod(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT InvokeSql(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT InvokeExchange(DISPID id, DISPPARAMS* params, VARIANT* result);
    // Field given by name (text) or number.
    int32_t FieldOfArgument(const VARIANT& v) const;

    CDataCursor* m_cursor = nullptr;
    bool m_borrowed = false;
};

// The live cursor of a data cursor object, or null for another object.
CDataCursor* DataCursorOfObject(IDispatch* object);
