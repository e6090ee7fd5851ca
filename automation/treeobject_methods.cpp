// The tree object's methods: building and removal, expansion, selection,
// locks, the walk, the cursor export, the loaders and the event raisers.
#include <string>

#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/treeformat.h"
#include "automation/treeobject.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "forms/events.h"
#include "forms/tree/treectrl.h"
#include "ui/framework/formslink.h"

namespace {

// The node of an id (0 the root), null for an id no node has.
CTreeNode* NodeOfId(CTreeCtrl* tree, int32_t id)
{
    return tree->FindNodeById(id);
}

// The parent of the add members: 0 and -1 the root.
int32_t ParentIdOf(int32_t id)
{
    // A node object bound to -1 is the header, but as a parent -1 turns into the root's id.
    // Applying this twice changes nothing, which matters because SiblingKeyOf maps a parent that
    // its caller may have mapped already.
    return id == -1 ? 0 : id;
}

// The key InsertChild places next to for the child with that id; -1 (the
// end, for after) when no child of the parent has the id.
int32_t SiblingKeyOf(CTreeCtrl* tree, int32_t parentId, int32_t childId, bool* after)
{
    CTreeNode* parent = tree->FindNodeById(ParentIdOf(parentId));
    CTreeNode* sibling = childId == -1 ? nullptr : tree->FindNodeById(childId);
    // The sibling has to be a direct child of the parent. Otherwise the position falls back to the
    // end, even for addnodebefore: with parent 3 and a sibling that lies under 4, *after turns
    // true and the key is -1. On success *after keeps the caller's choice.
    if (!parent || !sibling || sibling->GetParent() != parent) {
        *after = true;
        return -1;
    }
    // Placement goes by key, not by id, which is why the id from the script is translated.
    return sibling->GetKey();
}

}  // namespace

HRESULT CoITreeview::Method(CTreeCtrl* tree, DISPID id, const MemberArgs& a, VARIANT* result)
{
    const int32_t n = a.count;
    switch (id) {
    case 1800:
    case 1801:
    case 1802: {
        // Arguments are the parent id, the text, a number and an optional string. addnode and
        // addnodelast make the same call; addnodefirst differs by the last flag passed to AddNode.
        if (n < 3 || n > 4 || !a.IsText(1) || (n == 4 && !a.IsText(3)))
            return SetError(E_INVALIDARG);
        const std::string text = TextOfVariant(a[1]);
        const std::string parameter = n == 4 ? TextOfVariant(a[3]) : std::string();
        SetVariantLong(result, tree->AddNode(ParentIdOf(a.Int(0, 0)), text.c_str(), a.Int(2, 0), parameter.c_str(), -1,
                                             true, id == 1801));
        return S_OK;
    }
    case 1803:
    case 1804: {
        if (n < 4 || n > 5 || !a.IsText(2) || (n == 5 && !a.IsText(4)))
            return SetError(E_INVALIDARG);
        const std::string text = TextOfVariant(a[2]);
        const std::string parameter = n == 5 ? TextOfVariant(a[4]) : std::string();
        bool after = id == 1803;
        const int32_t sibling = SiblingKeyOf(tree, a.Int(0, 0), a.Int(1, -1), &after);
        SetVariantLong(result, tree->AddNode(ParentIdOf(a.Int(0, 0)), text.c_str(), a.Int(3, 0), parameter.c_str(),
                                             sibling, after, false));
        return S_OK;
    }
    case 1805: {
        if (n < 2 || n > 5)
            return SetError(E_INVALIDARG);
        const int32_t parentId = ParentIdOf(a.Int(0, 0));
        CTreeNode* parent = tree->FindNodeById(parentId);
        CTreeNode* node = tree->FindNodeById(a.Int(1, 0));
        const bool first = a.Bool(4, false);
        bool after = a.Bool(3, true);
        // Refused: the root, a node of another tree, a parent inside the
        // node's own subtree. A node still attached elsewhere is taken out
        // of its place first (MoveNode detaches it).
        if (!parent || !node || node == tree->GetRoot() || node->GetTree() != tree || parent->HasAncestorOrSelf(node)) {
            SetVariantLong(result, -1);
            return S_OK;
        }
        const int32_t childId = a.Int(2, -1);
        int32_t sibling = -1;
        // Without a child id the script's own after flag stands; with one that is not under the
        // parent, SiblingKeyOf sets it to true.
        if (childId != -1)
            sibling = SiblingKeyOf(tree, parentId, childId, &after);
        // A refused move is told by -1 in the result, not by an error code.
        if (!tree->MoveNode(node->GetId(), parentId, sibling, after, first)) {
            SetVariantLong(result, -1);
            return S_OK;
        }
        SetVariantLong(result, node->GetId());
        return S_OK;
    }
    case 1806:
        if (n < 1 || n > 2)
            return SetError(E_INVALIDARG);
        // 0 is the root's id and becomes null here, so the root itself is not handed to
        // RemoveNode; an id no node has also arrives as null.
        tree->RemoveNode(a.Int(0, 0) == 0 ? nullptr : NodeOfId(tree, a.Int(0, 0)), a.Bool(1, false));
        tree->Redraw();
        return S_OK;
    case 1807:
        tree->ClearNodes();
        tree->Redraw();
        return S_OK;
    case 1808:
    case 1809: {
        if (n != 1)
            return SetError(E_INVALIDARG);
        CTreeNode* node = NodeOfId(tree, a.Int(0, 0));
        if (id == 1808)
            tree->ExpandNode(node);
        else
            tree->CollapseNode(node);
        return S_OK;
    }
    case 1810: tree->LockRefresh(true); return S_OK;
    case 1811:
        tree->LockRefresh(true);
        tree->LockRefresh(false);
        return S_OK;
    case 1812: tree->LockScrollBars(true); return S_OK;
    case 1813: tree->LockScrollBars(false); return S_OK;
    case 1836: tree->LockExtent(true); return S_OK;
    case 1837: tree->LockExtent(false); return S_OK;
    case 1814: {
        if (n > 2)
            return SetError(E_INVALIDARG);
        // No argument or -1 means the current node. The root and ids without a node are passed
        // over, and the call still succeeds.
        const int32_t nodeId = a.Int(0, -1);
        CTreeNode* node = nodeId == -1 ? tree->GetCurrentNode() : NodeOfId(tree, nodeId);
        if (node && node != tree->GetRoot())
            tree->EnsureNodeVisible(node, a.Int(1, 0));
        return S_OK;
    }
    case 1815: {
        if (n != 1)
            return SetError(E_INVALIDARG);
        CTreeNode* node = NodeOfId(tree, a.Int(0, 0));
        SetVariantLong(result, node && node != tree->GetRoot() ? tree->IsNodeVisible(node) : 0);
        return S_OK;
    }
    case 1819: {
        if (n < 1 || n > 2)
            return SetError(E_INVALIDARG);
        const int32_t nodeId = a.Int(0, 0);
        // 0 passes null instead of the root. The second argument is false by default, whereas a
        // put to the selected property passes true in its place.
        CTreeNode* node = nodeId == 0 ? nullptr : NodeOfId(tree, nodeId);
        tree->SelectNode(node, a.Bool(1, false), true, 0);
        return S_OK;
    }
    case 1820:
        if (n > 1)
            return SetError(E_INVALIDARG);
        tree->RebuildRows(a.Bool(0, false));
        return S_OK;
    case 1818: {
        // Positions in argument order: folder active, inactive, active
        // open, inactive open, selected, then the leaf's; the tree keeps
        // collapsed, expanded, inactive collapsed, inactive expanded,
        // selected.
        static const int kSlot[5] = {0, 2, 1, 3, 4};
        // Arguments beyond ten are ignored; an omitted or negative one keeps the image already
        // set. Position 6, counted from 0, is a leaf image, and 6 % 5 = 1 picks slot 2, inactive
        // collapsed.
        for (int32_t k = 0; k < 10 && k < n; ++k) {
            const int32_t value = a.Int(k, -1);
            if (value >= 0)
                (k < 5 ? tree->m_folderImages : tree->m_leafImages)[kSlot[k % 5]] = value;
        }
        return S_OK;
    }
    // The position of the walk lives in the tree, not in this object, so beginscan has to come
    // before a run of scan calls, and two walks on one tree would disturb each other.
    case 1832: tree->BeginScan(); return S_OK;
    case 1833: {
        CTreeNode* node = tree->Scan();
        SetVariantLong(result, node ? node->GetId() : -1);
        return S_OK;
    }
    case 1816: {
        void* made = nullptr;
        const HRESULT hr = ObjectFactory(IID_IDataCursor, &made);
        if (FAILED(hr))
            return SetError(hr);
        auto* cursorObject = static_cast<CoIDataCursor*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        // The cursor is filled before it is returned; if the object has none, the script still
        // gets the object.
        if (CDataCursor* cursor = cursorObject->GetCursor())
            tree->FillNodeCursor(a.Bool(0, false), a.Int(1, 0), cursor, a.Int(2, 0), a.Int(3, 0));
        VariantClear(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = static_cast<IDispatch*>(made);
        return S_OK;
    }
    case 1817:
    case 1834:
    case 1835: return Loader(tree, id, a, result);
    // What is left are the event ids 1821 to 1831; a new method needs its own case above, or
    // RaiseEvent gets it.
    default: return RaiseEvent(tree, id, a, result);
    }
}

HRESULT CoITreeview::Loader(CTreeCtrl* tree, DISPID id, const MemberArgs& a, VARIANT* result)
{
    const int32_t n = a.count;
    // The bounds count the data source at position 1: 5 to 11 for the query, 3 to 5 for the
    // dictionary, 4 or 5 for the list.
    const int32_t least = id == 1817 ? 5 : id == 1834 ? 3 : 4;
    const int32_t most = id == 1817 ? 11 : 5;
    if (n < least || n > most)
        return SetError(E_INVALIDARG);
    const VARIANT& source = a[1];
    if (source.vt != VT_DISPATCH && source.vt != VT_EMPTY)
        return SetError(E_INVALIDARG);
    // Position 1 is the source and position 2 of the list loader a number; the other positions
    // have to be strings.
    for (int32_t i = 0; i < n; ++i)
        if (i != 1 && !(id == 1835 && i == 2) && !a.IsText(i))
            return SetError(E_INVALIDARG);
    CDataSource* ds = source.vt == VT_DISPATCH ? DataSourceOfObject(source.pdispVal) : nullptr;
    // Holds the converted strings until the loader returns, since text hands out pointers into
    // them.
    std::string texts[MemberArgs::kMost];
    for (int32_t i = 0; i < n; ++i)
        texts[i] = TextOfVariant(a[i]);
    // An omitted trailing argument becomes null, which stays distinct from an empty string that
    // was given: with 6 arguments to the query loader, text(6) to text(10) are null.
    auto text = [&](int32_t i) { return i < n ? texts[i].c_str() : nullptr; };
    bool built = false;
    switch (id) {
    case 1817:
        built = tree->FillTreeFromQuery(text(0), text(2), text(3), text(4), text(5), text(6), text(7), text(8), text(9),
                                        text(10), ds);
        break;
    case 1834: built = tree->FillTreeFromDictionary(text(0), text(2), text(3), text(4), ds); break;
    default: built = tree->FillTreeFromList(text(0), static_cast<uint32_t>(a.Int(2, 0)), text(3), text(4), ds); break;
    }
    // A failed load is not an error code: result gets false and the tree is not redrawn.
    if (built)
        tree->Redraw();
    SetVariantBool(result, built);
    return S_OK;
}

HRESULT CoITreeview::RaiseEvent(CTreeCtrl* tree, DISPID id, const MemberArgs& a, VARIANT* result)
{
    const int32_t n = a.count;
    if (id == 1830 || id == 1831) {
        // Fired directly on the receiver; its last result is the member's.
        if (n != (id == 1830 ? 2 : 3) || (id == 1831 && !a.IsText(2)))
            return SetError(E_INVALIDARG);
        // The event goes to the form that owns the tree; without a living one the call ends in
        // S_FALSE and sets no result.
        CGWnd* receiver = IsLiveObject(tree->m_ownerForm) ? tree->m_ownerForm : nullptr;
        if (!receiver)
            return S_FALSE;
        // An event that does not run leaves no result, not an earlier one.
        receiver->m_eventResult.Clear();
        if (id == 1830)
            FireEventArgs2(receiver, kTreeEventWhen, GetDispatch(), tree->m_objectName.GetText(), a.Int(0, 0),
                           a.Int(1, 0));
        else
            FireTreeValidEvent(receiver, kTreeEventValid, GetDispatch(), tree->m_objectName.GetText(), a.Int(0, 0),
                               a.Int(1, 0), TextOfVariant(a[2]).c_str());
        // The handler may have closed the form, so it is tested again before its result is read.
        if (IsLiveObject(receiver))
            EvalValueToVariant(&receiver->m_eventResult, result);
        return S_OK;
    }
    if (n > 1)
        return SetError(E_INVALIDARG);
    // onfillpopup passes the id on as it came, -1 included; for the node events below, -1 means
    // the current node.
    const int32_t nodeId = a.Int(0, -1);
    if (id == 1829) {
        CGWnd* receiver = IsLiveObject(tree->m_ownerForm) ? tree->m_ownerForm : nullptr;
        if (!receiver)
            return S_FALSE;
        receiver->m_eventResult.Clear();
        FireEventArg1(receiver, kTreeEventFillPopup, GetDispatch(), tree->m_objectName.GetText(), nodeId);
        if (IsLiveObject(receiver))
            EvalValueToVariant(&receiver->m_eventResult, result);
        return S_OK;
    }
    CTreeNode* node = nodeId == -1 ? tree->GetCurrentNode() : NodeOfId(tree, nodeId);
    // The raisers copy the receiver's last result: one not run gives none.
    if (IsLiveObject(tree->m_ownerForm))
        tree->m_ownerForm->m_eventResult.Clear();
    CEvalValue value;
    bool accepted = true;
    switch (id) {
    case 1821: accepted = tree->OnNodeClick(node, false, &value); break;
    case 1822: accepted = tree->OnInteractiveChange(&value); break;
    case 1823: accepted = tree->OnNodeDblClick(node, false, &value); break;
    case 1824: accepted = tree->OnItemExpanding(node, &value); break;
    case 1825: accepted = tree->OnItemExpanded(node, &value); break;
    case 1826: accepted = tree->OnItemCollapsing(node, &value); break;
    case 1827: accepted = tree->OnItemCollapsed(node, &value); break;
    case 1828: accepted = tree->OnItemMark(node, &value); break;
    default: return S_OK;
    }
    // A raiser that returns false gives S_FALSE and leaves result untouched. Otherwise the answer
    // comes from the local value, so the form is not read again after the handler.
    if (!accepted)
        return S_FALSE;
    EvalValueToVariant(&value, result);
    return S_OK;
}
