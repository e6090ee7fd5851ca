// The automation objects of a form's drawn items, which have no window and
// are painted by the form: the group box (CoIGroupBoxCtrl, "GROUPBOX",
// type 6), the image (CoIImageCtrl, "IMAGE", type 12) and the label
// (CoILabelCtrl, "STATIC", type 5). They derive from IObject alone and so
// carry their own position, size, limit, anchor, visibility and look
// members. One frame (CoIDrawnObject) serves the three: each class gives
// its table of names and dispids, the members are shared.
//
// Moves, visibility and anchors go to the form under the name it keeps the
// item's layout entry by; an item without a form moves itself and ignores
// anchors. Without a drawn item (never made, or deleted by its form) every
// member fails with OLE_E_BLANK.
#pragma once

#include <cstdint>

#include "automation/object.h"

extern const IID IID_IGroupBoxCtrl;
extern const IID IID_IImageCtrl;
extern const IID IID_ILabelCtrl;

class CGWnd;
struct DrawnMemberName;

class CoIDrawnObject : public IObject {
public:
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

    // Wraps an existing drawn item of the class's type (null: forgets the
    // current one without deleting it).
    void Attach(CObject* item);
    // The drawn item as an integer (0 without one).
    intptr_t GetControlValue() const;
    // Makes the drawn item of the class's type with these texts: 0 when it
    // was made, 1 when not.
    int32_t Create(const char* classId, const char* objectId, const char* name);

protected:
    CoIDrawnObject(int32_t type, const IID& iid, const char* className, const DrawnMemberName* names,
                   int32_t nameCount);

    bool Answers(REFIID iid) const override;
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    int32_t m_type;
    const IID& m_iid;
    const DrawnMemberName* m_names;
    int32_t m_nameCount;
};

class CoIGroupBoxCtrl : public CoIDrawnObject {
public:
    CoIGroupBoxCtrl();

protected:
    const char* ExceptionSource() const override { return "CoIGroupBoxCtrl"; }
};

class CoIImageCtrl : public CoIDrawnObject {
public:
    CoIImageCtrl();

protected:
    const char* ExceptionSource() const override { return "CoIImageCtrl"; }
};

class CoILabelCtrl : public CoIDrawnObject {
public:
    CoILabelCtrl();

protected:
    const char* ExceptionSource() const override { return "CoILabelCtrl"; }
};
