// CoIDragDropDataObject: what a user drags between the forms engine's
// windows or copies to the clipboard, for scripts: object references, the
// source's type and name, a content type, custom data and a text (the
// payload, dndpayload.h). A drag's data source is attached before it
// starts (SetDataSource); a data object dragged over or dropped is read
// into the payload (SetDataObject).
#pragma once

#include "automation/dndpayload.h"
#include "automation/object.h"

class COleDataSource;
struct IDataObject;

extern const IID IID_IDragDropDataObject;

class CoIDragDropDataObject : public IObject {
public:
    CoIDragDropDataObject();
    ~CoIDragDropDataObject() override;

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

    // The outgoing data source (one external reference held; null lets
    // the previous one go).
    void SetDataSource(COleDataSource* source);
    // A received data object (one reference held) read into the payload:
    // the private block when offered (a malformed one leaves the payload
    // empty), the text from CF_UNICODETEXT, else CF_TEXT.
    void SetDataObject(IDataObject* data);
    // The native puts of a drag's start.
    void SetSource(int32_t type, const char* name);
    const DragDropPayload& GetPayload() const { return m_payload; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIDragDropDataObject"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    HRESULT EntryMember(DISPID id, bool put, DISPPARAMS* params, const VARIANT* value, VARIANT* result);
    HRESULT PutDataToClipboard(VARIANT* result);
    void ReleaseTransfer();

    DragDropPayload m_payload;
    IDataObject* m_received = nullptr;
    COleDataSource* m_outgoing = nullptr;
};
