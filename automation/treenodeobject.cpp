// The tree node object: texts, column formats and images, key, parameter,
// state, parent, marks, expansion and selection of one node.
#include "automation/treenodeobject.h"

#include <string>

#include "automation/dispargs.h"
#include "automation/treeformat.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "forms/tree/treectrl.h"
#include "forms/vocabulary.h"

// Serves script reads, writes and calls on a single tree node through IDispatch. GetIDsOfNames
// turns a name into an id, and InvokeMember takes that id, resolves the bound node afresh, splits
// off the arguments and hands ids from 1850 up to Method and the lower ones to Property. Property
// tries the column format members first and then a switch over the remaining ids. The object holds
// a raw tree pointer and a node id, so Bind has to run before the first member call and
// CheckBinding has to succeed before the node or tree is touched.
const IID IID_ITreeviewItem = {0x38D50B15, 0x15C1, 0x476B, {0x9C, 0x83, 0xA6, 0xA1, 0xF0, 0xA3, 0x7A, 0xFE}};

namespace {

// The values cover 850 to 881 and 1850 to 1857 without gaps, the two ranges InvokeMember claims;
// an id added outside them would go to IObject instead. The names param and parameter share 870.
const DispatchName kNodeNames[] = {
    {"text", 850},
    {"type", 876},
    {"fontname", 851},
    {"fontsize", 852},
    {"fontbold", 853},
    {"fontitalic", 854},
    {"fontunderline", 880},
    {"fontstrikeout", 881},
    {"fontcharset", 855},
    {"backcolor", 856},
    {"forecolor", 857},
    {"selbkcolor", 858},
    {"bordercolor", 859},
    {"borderwidth", 860},
    {"imageactive", 861},
    {"imageinactive", 862},
    {"imageactiveopen", 863},
    {"imageinactiveopen", 864},
    {"alignment", 865},
    {"formatflags", 866},
    {"editable", 878},
    {"columncount", 879},
    {"state", 867},
    {"id", 868},
    {"key", 869},
    {"parameter", 870},
    {"param", 870},
    {"parent", 871},
    {"expanded", 872},
    {"selected", 873},
    {"mark", 874},
    {"drophighlight", 875},
    {"lockrecalcextent", 877},
    {"expand", 1850},
    {"collapse", 1851},
    {"adjustvisible", 1852},
    {"isvisible", 1853},
    {"marksubtree", 1854},
    {"childcount", 1855},
    {"getcollapsedparent", 1856},
    {"recalcextent", 1857},
};

// The script-visible bits of the state byte (the node's state word
// shifted right by 16).
constexpr uint32_t kStateCollapsed = 0x08;
constexpr uint32_t kStateExpanded = 0x10;
constexpr uint32_t kStateMarked = 0x20;

// The ids are not one run: 878, 880 and 881 lie apart from the rest. The tree object numbers its
// members differently (852 is the size here and the underline there), so the two mappings cannot
// be swapped. On false, *out is left untouched.
bool FormatMemberOf(DISPID id, TreeFormatMember* out)
{
    switch (id) {
    case 851: *out = TreeFormatMember::kFontName; return true;
    case 852: *out = TreeFormatMember::kFontSize; return true;
    case 853: *out = TreeFormatMember::kBold; return true;
    case 854: *out = TreeFormatMember::kItalic; return true;
    case 880: *out = TreeFormatMember::kUnderline; return true;
    case 881: *out = TreeFormatMember::kStrikeOut; return true;
    case 855: *out = TreeFormatMember::kCharSet; return true;
    case 856: *out = TreeFormatMember::kBackColor; return true;
    case 857: *out = TreeFormatMember::kForeColor; return true;
    case 858: *out = TreeFormatMember::kSelBackColor; return true;
    case 859: *out = TreeFormatMember::kBorderColor; return true;
    case 860: *out = TreeFormatMember::kBorderWidth; return true;
    case 865: *out = TreeFormatMember::kAlignment; return true;
    case 866: *out = TreeFormatMember::kFormatFlags; return true;
    case 878: *out = TreeFormatMember::kEditable; return true;
    default: return false;
    }
}

uint32_t ImageFlagOf(DISPID id)
{
    switch (id) {
    case 861: return kTreeImageCollapsed;
    case 862: return kTreeImageInactiveCollapsed;
    case 863: return kTreeImageExpanded;
    default: return kTreeImageInactiveExpanded;
    }
}

int32_t ImageOf(const CTreeNodeImages& images, DISPID id)
{
    switch (id) {
    case 861: return images.collapsed;
    case 862: return images.inactiveCollapsed;
    case 863: return images.expanded;
    default: return images.inactiveExpanded;
    }
}

// Whether the id names a node-level member taking no column.
bool IsPlainProperty(DISPID id)
{
    return id == 876 || id == 879 || (id >= 867 && id <= 875) || id == 877;
}

}  // namespace

CoITreeviewItem::CoITreeviewItem()
{
    m_classIID = IID_ITreeviewItem;
    m_className = "TREEVIEWITEM";
}

bool CoITreeviewItem::Answers(REFIID iid) const
{
    return iid == IID_ITreeviewItem || IObject::Answers(iid);
}

HRESULT CoITreeviewItem::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (FindOwnDispatchIds(kNodeNames, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

void CoITreeviewItem::Bind(CTreeCtrl* tree, int32_t nodeId)
{
    m_tree = tree;
    m_nodeId = nodeId;
    m_node = nullptr;
}

CTreeNode* CoITreeviewItem::CheckBinding()
{
    m_node = nullptr;
    // The liveness test stands before the dereference since m_tree is a plain pointer that may
    // outlive its tree. The order of the conditions matters: with a dead tree neither lookup runs.
    if (m_tree && IsLiveObject(m_tree) && m_nodeId != kUnbound)
        m_node = m_nodeId == -1 ? m_tree->GetHeader() : m_tree->FindNodeById(m_nodeId);
    if (!m_node)
        SetErrorWithText(OLE_E_BLANK, "Объект не был корректно инициализирован.");
    return m_node;
}

HRESULT CoITreeviewItem::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    const bool own = (id >= 850 && id <= 881) || (id >= 1850 && id <= 1857);
    if (!own)
        return IObject::InvokeMember(id, flags, params, result);
    // COM delivers arguments last first, so they are turned into script order before
    // SplitMemberArgs counts positions. This comes after the hand-off to IObject, which thus
    // receives params as they arrived.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    SetError(S_OK);
    CTreeNode* node = CheckBinding();
    if (!node)
        return OLE_E_BLANK;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    MemberArgs a;
    if (!SplitMemberArgs(params, put, &a))
        return SetError(E_INVALIDARG);
    // Methods skip the count limit below: Method gets just the first argument, or null when there
    // is none, and further ones are ignored.
    if (id >= 1850)
        return Method(node, id, a.count ? a.args[0] : nullptr, a.count, result);
    // Columns (and the border selector) of the per-column members.
    const int32_t most = IsPlainProperty(id) ? 0 : (id == 859 || id == 860 ? 2 : 1);
    // Examples: key takes no argument, text takes a column, bordercolor takes sides and a column.
    // The limit of 2 also keeps the copy loop inside packed.
    if (a.count > most)
        return SetError(E_INVALIDARG);
    if (put && (id == 850 || id == 851 || id == 870) && a.value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    // The copies are plain structure copies, so strings in them still belong to the caller and are
    // not cleared here. Slots from a.count on stay uninitialised, which is why Property has to go
    // by argc.
    VARIANT packed[2];
    for (int32_t i = 0; i < a.count; ++i)
        packed[i] = a[i];
    return Property(node, id, put, a.value, packed, a.count, result);
}

HRESULT CoITreeviewItem::Property(CTreeNode* node, DISPID id, bool put, const VARIANT* value, const VARIANT* args,
                                  int32_t argc, VARIANT* result)
{
    CTreeCtrl* tree = m_tree;
    const int32_t integer = put ? PutInteger(*value) : 0;
    const bool on = put && PutBoolean(*value);
    TreeFormatMember member{};
    if (FormatMemberOf(id, &member)) {
        uint32_t sides = 0;
        int32_t column = 0;
        // Border members take the sides first and the column second, so with arguments 3 and 1 the
        // sides are 3 and the column is 1; the others read the column from the first position.
        // What is omitted counts as 0.
        if (TakesBorderArgument(member)) {
            sides = argc > 0 ? static_cast<uint32_t>(PutInteger(args[0])) : 0;
            column = argc > 1 ? PutInteger(args[1]) : 0;
        } else {
            column = argc > 0 ? PutInteger(args[0]) : 0;
        }
        if (!put) {
            if (TakesBorderArgument(member))
                ReadTreeBorderMember(node, member, column, sides, result);
            else
                ReadTreeFormat(column < 0 ? nullptr : node->GetColumnFormat(column), member, result);
            return S_OK;
        }
        int32_t n = integer;
        if (member == TreeFormatMember::kAlignment && value->vt == VT_BSTR)
            n = AlignmentFromName(TextOfVariant(*value).c_str());
        if (member == TreeFormatMember::kEditable) {
            // A negative column means every column of the node: with 4 columns, -1 runs over 0 to
            // 3, while 2 runs over 2 alone. Columns without a format record are skipped.
            const int32_t count = column < 0 ? node->ColumnCount() : column + 1;
            for (int32_t c = column < 0 ? 0 : column; c < count; ++c)
                if (CTreeColumn* record = node->GetColumnFormat(c))
                    record->editable = on;
            return S_OK;
        }
        const std::string text = TextOfVariant(*value);
        PutTreeFormat(node, member, column, sides, text.c_str(), n, on);
        return S_OK;
    }
    const int32_t column = argc > 0 ? PutInteger(args[0]) : 0;
    switch (id) {
    case 850:
        if (put) {
            // Text has no all-columns form: a negative column succeeds without changing anything.
            if (column < 0)
                return S_OK;
            CTreeNodeItem* item = node->GetColumnItem(column);
            item->text = TextOfVariant(*value).c_str();
            node->RecalcExtent(false, false);
            tree->Invalidate(FALSE);
        } else {
            const CTreeNodeItem* item = column >= 0 ? node->GetColumnItem(column) : nullptr;
            SetVariantText(result, item ? item->text.GetText() : "");
        }
        return S_OK;
    case 861:
    case 862:
    case 863:
    case 864:
        if (put) {
            node->SetColumnImages(column, ImageFlagOf(id), integer, true);
        } else {
            CTreeNodeItem* item = column >= 0 ? node->GetColumnItem(column) : nullptr;
            SetVariantLong(result, item ? ImageOf(item->Images(), id) : -1);
        }
        return S_OK;
    case 876:
        if (put)
            node->SetType(integer);
        else
            SetVariantLong(result, node->GetType());
        return S_OK;
    case 879:
        if (put)
            node->SetOwnColumnCount(integer);
        else
            SetVariantLong(result, node->ColumnCount());
        return S_OK;
    case 867:
        // Putting 0x30 marks the node and putting 0x10 unmarks it, as bit 0x20 alone is looked at.
        if (put) {
            // Expanded and collapsed stay as they are (they go with the
            // tree's row counts); the mark is taken from the value.
            node->SetMarkedBit((static_cast<uint32_t>(integer) & kStateMarked) != 0);
        } else {
            // A state word of 0x00280000 reads as 0x28, collapsed and marked; the mask drops the
            // top byte.
            SetVariantLong(result, static_cast<int32_t>((node->GetState() >> 16) & 0xFF));
        }
        return S_OK;
    case 868: SetVariantLong(result, m_nodeId == -1 ? -1 : node->GetId()); return S_OK;
    case 869:
        if (put)
            node->SetKey(integer);
        else
            SetVariantLong(result, node->GetKey());
        return S_OK;
    case 870:
        if (put)
            node->SetParameter(TextOfVariant(*value).c_str());
        else
            SetVariantText(result, node->GetParameter().GetText());
        return S_OK;
    case 871:
        if (!put) {
            SetVariantLong(result, node->GetParent() ? node->GetParent()->GetId() : -1);
            return S_OK;
        }
        if (node == tree->GetRoot() || node == tree->GetHeader())
            return S_OK;
        // 0 means the root; an id that finds no node takes this node out of the tree through
        // RemoveNode.
        if (CTreeNode* parent = integer == 0 ? tree->GetRoot() : tree->FindNodeById(integer)) {
            // Stops a node from going under itself: if 7 lies below 5, putting 7 as the parent of
            // 5 is ignored. The -1 names no sibling to place it next to.
            if (!parent->HasAncestorOrSelf(node))
                tree->MoveNode(node->GetId(), parent->GetId(), -1, true, false);
        } else {
            tree->RemoveNode(node, true);
        }
        return S_OK;
    case 872:
        if (!put)
            SetVariantBool(result, node->IsExpanded());
        else if (on)
            node->Expand();
        else
            node->Collapse();
        return S_OK;
    case 873:
        // A put acts only on a change: true on the current node does not select it again, and
        // false on another node leaves the current one selected.
        if (!put) {
            SetVariantBool(result, tree->GetCurrentNode() == node);
        } else if (on && tree->GetCurrentNode() != node) {
            tree->SelectNode(node, true, true, 0);
        } else if (!on && tree->GetCurrentNode() == node) {
            tree->SelectNode(nullptr, false, true, 0);
        }
        return S_OK;
    case 874:
        if (put)
            node->SetMarkedBit(on);
        else
            SetVariantBool(result, node->IsMarked());
        return S_OK;
    case 875:
        if (!put) {
            SetVariantBool(result, tree->GetDropHighlightNode() == node);
            return S_OK;
        }
        if (on)
            tree->SetDropHighlightNode(node);
        else if (tree->GetDropHighlightNode() == node)
            tree->SetDropHighlightNode(nullptr);
        return S_OK;
    case 877:
        if (!put) {
            SetVariantBool(result, node->IsExtentLocked());
        } else {
            // The flag is cleared before the node is measured again; setting the lock measures
            // nothing.
            node->SetExtentLocked(on);
            if (!on)
                node->RecalcExtent(true, false);
        }
        return S_OK;
    default: return S_OK;
    }
}

HRESULT CoITreeviewItem::Method(CTreeNode* node, DISPID id, const VARIANT* first, int32_t argc, VARIANT* result)
{
    CTreeCtrl* tree = m_tree;
    switch (id) {
    case 1850: node->Expand(); return S_OK;
    case 1851: node->Collapse(); return S_OK;
    case 1852: tree->EnsureNodeVisible(node, 0); return S_OK;
    case 1853: SetVariantLong(result, tree->IsNodeVisible(node)); return S_OK;
    // Without an argument the subtree is marked; argc is tested before the dereference because
    // first is null then.
    case 1854: node->MarkSubtree(argc > 0 ? PutBoolean(*first) : true); return S_OK;
    case 1855: SetVariantLong(result, node->GetChildCount()); return S_OK;
    case 1856: {
        const CTreeNode* p = node->GetFirstCollapsedAncestor();
        SetVariantLong(result, p ? p->GetId() : -1);
        return S_OK;
    }
    case 1857: node->RecalcExtent(true, false); return S_OK;
    default: return S_OK;
    }
}
