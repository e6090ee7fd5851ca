// CoIFormSeparator: the automation object of a form separator
// (IFormSeparator over IObject). Scripts move, resize, colour, show, hide
// and re-anchor the separator through it; a put of visible goes through
// the owning form so the layout follows.
#pragma once

#include <cstdint>

#include "automation/object.h"

class CFormSeparator;

class CoIFormSeparator : public IObject {
public:
    CoIFormSeparator();
    ~CoIFormSeparator() override;

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

    // Wraps an existing separator (type code 0) and becomes its object.
    void AttachSeparator(CFormSeparator* separator);
    CFormSeparator* GetSeparatorObject() const;

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIFormSeparator"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;
};
