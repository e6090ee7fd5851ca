// CoIPageCtrl: the automation object of a form's page control
// ("PAGEFRAME", type 8): pages by id, their order and places, the current
// page, the strip's look (750-766), adding and removing pages and the
// controls on them, and the page events (1750-1757).
// CoIPageCtrlItem: one page, bound to the page control and a page id (not
// an index); the page is looked up at every call, so a page that was
// removed or renumbered answers 0x80040007 until a page of that id exists
// again. A control on the page is reached by its name (dispid 100000 + i).
#pragma once

#include <cstdint>

#include "automation/controlobject.h"

extern const IID IID_IPageCtrl;
extern const IID IID_IPageCtrlItem;

class CTabCtrl;
struct CTabRecord;
struct MemberArgs;

// The kind of page entry an object's type code gives: label 2, group box 3,
// image 4, separator 5, any other control 1; 0 outside 1-18.
int32_t PageEntryKindOfType(int32_t type);

class CoIPageCtrl : public CoIControlObject {
public:
    CoIPageCtrl();

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIPageCtrl"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return id == 753; }
    int32_t IndexPositions() const override { return 1; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;

private:
    CTabCtrl* Pages() const;
    HRESULT Property(CTabCtrl* pages, DISPID id, const ControlPut& put, DISPPARAMS* params, VARIANT* result);
    HRESULT Method(CTabCtrl* pages, DISPID id, const MemberArgs& a, VARIANT* result);
    HRESULT FormSetting(CTabCtrl* pages, DISPID id, const ControlPut& put, VARIANT* result);
};

class CoIPageCtrlItem : public IObject {
public:
    CoIPageCtrlItem();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

    // Stores the page control and the id only; nothing is held.
    void Bind(CTabCtrl* pages, int32_t pageId);
    int32_t GetPageId() const { return m_pageId; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoIPageCtrlItem"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    // The page of the binding, or null (the error recorded).
    CTabRecord* CheckBinding();
    HRESULT Property(CTabRecord* page, DISPID id, bool put, const MemberArgs& a, VARIANT* result);
    HRESULT Method(CTabRecord* page, DISPID id, const MemberArgs& a, VARIANT* result);
    HRESULT Font(CTabRecord* page, DISPID id, bool put, const MemberArgs& a, VARIANT* result);

    CTabCtrl* m_pages = nullptr;
    CTabRecord* m_page = nullptr;
    int32_t m_pageId = -1;
};
