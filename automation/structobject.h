// CoIStruct: a record of named values for scripts ("STRUCT" /
// "СТРУКТУРА"; the data cursor's scatter makes one, gather reads one).
// Its members are count, value, add, clear and copy; every other name is
// a named value of the object's own, read and written as a property.
#pragma once

#include <cstdint>

#include "automation/object.h"

extern const IID IID_IStruct;

class CoIStruct : public IObject {
public:
    CoIStruct();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;

    int32_t GetCount() const { return m_count; }
    // Adds one named value (the data cursor's scatter); counted when the
    // dictionary took it.
    bool AddNamedValue(const char* name, const CEvalValue& value);
    // Adds the names of a text as empty values, each counted, held or not.
    void AddNames(const char* text);
    // Every value gone, the count 0.
    void Clear();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIStruct"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    HRESULT Value(WORD flags, DISPPARAMS* params, VARIANT* result);
    HRESULT Copy(VARIANT* result);

    int32_t m_count = 0;
};

// The struct object behind an IDispatch, with a reference the caller
// releases; null for another object.
CoIStruct* StructOfObject(IDispatch* object);
