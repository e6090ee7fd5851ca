// IWindow: the automation object of a window, the base of every
// window-like object of a form. It gives them the shared members
// (properties 20-83, methods 1001-1058) that act on the linked window:
// visibility, font, colours, geometry and its limits, style, the window's
// popup menu, focus and z-order, and the on... methods that fire the
// window's form events from a script. Dispids below 20 and from 200000 up
// are the base object's.
#pragma once

#include "automation/nameindex.h"
#include "automation/object.h"
#include "ui/framework/menuitems.h"

// The modifier keys held now: Ctrl 1, Shift 2 and Alt 4, added.
int32_t CurrentKeyState();

class IWindow : public IObject {
public:
    static constexpr HRESULT kNotInitialised = static_cast<HRESULT>(0x80040007u);

    IWindow();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    // The dispid of a shared member name (any case); DISPID_UNKNOWN when
    // the name is none of them.
    static DISPID SharedMemberId(const char* name);
    // Whether a dispid is one of the shared properties (20-83), which act
    // on the window alone.
    static bool IsSharedPropertyId(DISPID id) { return id >= 20 && id <= 83 && id != 75; }
    // Adds the shared member names to a class's fixed index.
    static void AddSharedNames(DispatchNameIndex* index);

    // The shared names are fixed: the ids keep as the base's do (for this
    // class itself; a class resolving names of its own decides anew).
    bool KeepsDispatchIds() const override;

    // The scratch menu item scripts build and edit items through, and the
    // image-set name it carries.
    const CGMenuItem& GetCurrentMenuItem() const { return m_menuItem; }
    const CString& GetCurrentMenuImageSetName() const { return m_menuImageSetName; }

    // The put value of a property: the text of a text property, else the
    // value as an integer (reals saturated to 32 bits, NaN 0) and as a
    // logical.
    struct PutValue {
        BSTR text = nullptr;
        int32_t number = 0;
        bool flag = false;
        const VARIANT* raw = nullptr;
    };

protected:
    bool Answers(REFIID iid) const override;
    // One shared property: a put when `put` is given, else a get into
    // `result`; `item` is the menu properties' item index (-1 the current
    // item). A derived class replaces single properties and passes the
    // others on.
    virtual HRESULT WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result);
    // One shared method with its arguments (argument 1 is rgvarg[0]).
    virtual HRESULT WindowMethod(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    // The read-only flag and the drag state the window object keeps.
    bool m_readOnly = false;
    int32_t m_dragState = 0;
    // The names this object was asked for last, with their fixed ids.
    DispatchNameMemo m_nameMemo;

private:
    HRESULT DispatchShared(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    HRESULT GeometryProperty(DISPID id, const PutValue* put, VARIANT* result);
    HRESULT MenuProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result);
    HRESULT MenuMethod(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT AddMenuItem(DISPPARAMS* params, VARIANT* result);
    HRESULT EventMethod(DISPID id, DISPPARAMS* params, VARIANT* result);
    HRESULT ProcessMessages(DISPPARAMS* params);
    // Copies the window's item at an index into the current item; S_FALSE
    // when there is none.
    HRESULT CopyItemToCurrent(int32_t index);
    // The image list items of the window's menu take: the form's image-set
    // cache, else the window's own.
    CGImageList* MenuImageList() const;

    CGMenuItem m_menuItem;
    CString m_menuImageSetName;
};
