// CoITreeviewItem: the object of one node of a form's tree
// ("TREEVIEWITEM"). The tree object makes one per call of items, keys,
// params and header and binds it to the tree and a node id (-1 the
// header node, 0 the root, -2 never bound); the node is looked up again at
// every call, so an object whose node was destroyed, or whose tree is
// gone, answers 0x80040007 on every member.
#pragma once

#include <cstdint>

#include "automation/object.h"

extern const IID IID_ITreeviewItem;

class CTreeCtrl;
class CTreeNode;

class CoITreeviewItem : public IObject {
public:
    static constexpr int32_t kUnbound = -2;

    CoITreeviewItem();

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    bool KeepsDispatchIds() const override { return false; }

    // Stores the tree and the id only; no reference is held on the tree.
    void Bind(CTreeCtrl* tree, int32_t nodeId);
    int32_t GetBoundId() const { return m_nodeId; }

protected:
    bool Answers(REFIID iid) const override;
    const char* ExceptionSource() const override { return "CoITreeViewItem"; }
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

private:
    // The node of the binding, or null (the error recorded).
    CTreeNode* CheckBinding();
    HRESULT Property(CTreeNode* node, DISPID id, bool put, const VARIANT* value, const VARIANT* args, int32_t argc,
                     VARIANT* result);
    HRESULT Method(CTreeNode* node, DISPID id, const VARIANT* args, int32_t argc, VARIANT* result);

    CTreeCtrl* m_tree = nullptr;
    int32_t m_nodeId = kUnbound;
    CTreeNode* m_node = nullptr;
};
