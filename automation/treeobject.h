// CoITreeview: the automation object of a form's tree ("TREEVIEW", type
// 7): options (800-823, 848), current, drop-highlight and track-select
// nodes, node objects (items, keys, params, header), the image set and
// default images, per-column formats (824-853), building, removal,
// expansion, selection, locks, the walk, the cursor export, the three
// loaders and the event raisers (1800-1837), beside the window object's
// members. The window member oninteractivechange (1035) raises the
// tree's own event.
#pragma once

#include "automation/controlobject.h"

extern const IID IID_ITreeview;

class CTreeCtrl;
class CTreeNode;
struct MemberArgs;

class CoITreeview : public CoIControlObject {
public:
    CoITreeview();

    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    // The tree's own names are a fixed table looked up first; the others
    // resolve as the window's do, which the names version covers. Callers
    // may keep the ids (a script's walk calls scan without a name lookup).
    bool KeepsDispatchIds() const override { return true; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoITreeView"; }
    const MemberName* OwnNames(int32_t* count) const override;
    bool TakesText(DISPID id) const override { return id == 824 || id == 815; }
    HRESULT InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result) override;

private:
    CTreeCtrl* Tree() const;
    HRESULT Property(CTreeCtrl* tree, DISPID id, const ControlPut& put, const MemberArgs& a, VARIANT* result);
    HRESULT Method(CTreeCtrl* tree, DISPID id, const MemberArgs& a, VARIANT* result);
    HRESULT Loader(CTreeCtrl* tree, DISPID id, const MemberArgs& a, VARIANT* result);
    HRESULT RaiseEvent(CTreeCtrl* tree, DISPID id, const MemberArgs& a, VARIANT* result);
    // A new node object bound to the id, into *result.
    HRESULT NodeObject(CTreeCtrl* tree, int32_t id, VARIANT* result);
};
