// The tree object: its names, the dispatch frame and the properties.
#include "automation/treeobject.h"

#include <string>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/treeformat.h"
#include "automation/treenodeobject.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "forms/automationtext.h"
#include "forms/tree/treectrl.h"
#include "forms/vocabulary.h"
#include "ui/framework/imagelist.h"

// Answers scripts for a whole tree control: options, current nodes, images, column formats and
// node objects. Invoke renumbers one inherited event id and passes the call to the control base;
// InvokeOwn finds the wrapped tree, splits the arguments and sends ids 800 to 853 to Property and
// 1800 to 1837 to Method. Property tries four groups in turn: format members, boolean options,
// default images and a switch for the rest. Options and sizes are written straight into the tree's
// fields, so a put that affects the layout or the picture has to ask for the rebuild or redraw
// itself.
const IID IID_ITreeview = {0x23E4756B, 0x4804, 0x4216, {0x88, 0x1E, 0x74, 0x95, 0x4C, 0x4F, 0xA0, 0xCA}};

namespace {

// Underline and strikeout sit at 852 and 853, outside the run of 824 to 833; for a node object the
// same ids mean font size and bold. On false, *out keeps its value.
bool TreeFormatMemberOf(DISPID id, TreeFormatMember* out)
{
    switch (id) {
    case 824: *out = TreeFormatMember::kFontName; return true;
    case 825: *out = TreeFormatMember::kFontSize; return true;
    case 826: *out = TreeFormatMember::kBold; return true;
    case 827: *out = TreeFormatMember::kItalic; return true;
    case 852: *out = TreeFormatMember::kUnderline; return true;
    case 853: *out = TreeFormatMember::kStrikeOut; return true;
    case 828: *out = TreeFormatMember::kCharSet; return true;
    case 829: *out = TreeFormatMember::kBackColor; return true;
    case 830: *out = TreeFormatMember::kForeColor; return true;
    case 831: *out = TreeFormatMember::kSelBackColor; return true;
    case 832: *out = TreeFormatMember::kBorderColor; return true;
    case 833: *out = TreeFormatMember::kBorderWidth; return true;
    case 844: *out = TreeFormatMember::kAlignment; return true;
    case 845: *out = TreeFormatMember::kFormatFlags; return true;
    case 846: *out = TreeFormatMember::kEditable; return true;
    default: return false;
    }
}

// The default image of dispids 834-843: folder then leaf, each in the
// order active, inactive, active open, inactive open, selected; the tree
// keeps collapsed, expanded, inactive collapsed, inactive expanded,
// selected.
int32_t* DefaultImageSlot(CTreeCtrl* tree, DISPID id)
{
    static const int kSlot[5] = {0, 2, 1, 3, 4};
    // Id 841 gives k = 7: not below 5, so the leaf images, and 7 % 5 = 2 picks slot 1, the
    // expanded one. The caller has to keep id within 834 to 843, as nothing here checks the index.
    const int k = static_cast<int>(id - 834);
    int32_t* images = k < 5 ? tree->m_folderImages : tree->m_leafImages;
    return &images[kSlot[k % 5]];
}

// The boolean options: the tree's setting of each dispid.
bool* OptionOf(CTreeCtrl* tree, DISPID id)
{
    // The pointer goes straight into the tree, so Property reads and writes one setting through
    // it. Null sends numeric members such as 804 and 820 on to the later groups.
    switch (id) {
    case 800: return &tree->m_lineSelect;
    case 801: return &tree->m_trackSelect;
    case 802: return &tree->m_hideSelection;
    case 803: return &tree->m_drawParentLines;
    case 805: return &tree->m_mark;
    case 806: return &tree->m_markSubTree;
    case 807: return &tree->m_markSubTreeEvent;
    case 818: return &tree->m_oneClickExpand;
    case 819: return &tree->m_allowDragDrop;
    case 821: return &tree->m_changeByKeys;
    case 822: return &tree->m_incrementalSearch;
    case 823: return &tree->m_nodeClickOnDelete;
    default: return nullptr;
    }
}

// Options whose put redraws the tree.
bool Redraws(DISPID id)
{
    // Meant for ids OptionOf has accepted: 800 to 806 redraw, those from 807 on do not.
    return id <= 806;
}

}  // namespace

CoITreeview::CoITreeview()
{
    m_classIID = IID_ITreeview;
    m_controlType = 7;
    m_className = "TREEVIEW";
}

bool CoITreeview::Answers(REFIID iid) const
{
    return iid == IID_ITreeview || IWindow::Answers(iid);
}

CTreeCtrl* CoITreeview::Tree() const
{
    return WrappedAs<CTreeCtrl>();
}

const CoIControlObject::MemberName* CoITreeview::OwnNames(int32_t* count) const
{
    // An id has to lie in 800 to 853 or 1800 to 1837, as InvokeOwn does nothing for others. Since
    // callers may keep ids, a number must not be given to another name. The table is static
    // because the pointer handed out is used after the return.
    static const MemberName kNames[] = {
        {"lineselect", 800},
        {"trackselect", 801},
        {"hideselection", 802},
        {"drawparentlines", 803},
        {"levelindentation", 804},
        {"marking", 805},
        {"marksubtree", 806},
        {"marksubtreeevent", 807},
        {"selected", 808},
        {"drophighlightitem", 809},
        {"trackselectitem", 810},
        {"items", 811},
        {"keys", 812},
        {"params", 813},
        {"imageset", 814},
        {"imagesetname", 815},
        {"imagewidth", 816},
        {"imageheight", 817},
        {"oneclickexpand", 818},
        {"allowdraganddrop", 819},
        {"expandtimeout", 820},
        {"ichangebykeys", 821},
        {"incrementalsearch", 822},
        {"nodeclickondelete", 823},
        {"fontname", 824},
        {"fontsize", 825},
        {"fontbold", 826},
        {"fontitalic", 827},
        {"fontcharset", 828},
        {"backcolor", 829},
        {"forecolor", 830},
        {"selbkcolor", 831},
        {"bordercolor", 832},
        {"borderwidth", 833},
        {"imageactivefolder", 834},
        {"imageinactivefolder", 835},
        {"imageactiveopenfolder", 836},
        {"imageinactiveopenfolder", 837},
        {"imageselectedfolder", 838},
        {"imageactiveleaf", 839},
        {"imageinactiveleaf", 840},
        {"imageactiveopenleaf", 841},
        {"imageinactiveopenleaf", 842},
        {"imageselectedleaf", 843},
        {"alignment", 844},
        {"formatflags", 845},
        {"editable", 846},
        {"header", 847},
        {"headerheight", 848},
        {"columncount", 849},
        {"columnwidth", 850},
        {"activecolumn", 851},
        {"fontunderline", 852},
        {"fontstrikeout", 853},
        {"addnode", 1800},
        {"addnodefirst", 1801},
        {"addnodelast", 1802},
        {"addnodeafter", 1803},
        {"addnodebefore", 1804},
        {"addnodeexisting", 1805},
        {"removenode", 1806},
        {"clear", 1807},
        {"expand", 1808},
        {"collapse", 1809},
        {"lockrefreshvisibles", 1810},
        {"unlockrefreshvisibles", 1811},
        {"lockscrollbars", 1812},
        {"unlockscrollbars", 1813},
        {"adjustvisible", 1814},
        {"isnodevisible", 1815},
        {"gettreeascursor", 1816},
        {"filltreefromquery", 1817},
        {"setdefaultimages", 1818},
        {"select", 1819},
        {"recalclayout", 1820},
        {"onnodeclick", 1821},
        {"oninteractivechange", 1822},
        {"onnodedblclick", 1823},
        {"onitemexpanding", 1824},
        {"onitemexpanded", 1825},
        {"onitemcollapsing", 1826},
        {"onitemcollapsed", 1827},
        {"onitemmark", 1828},
        {"onfillpopup", 1829},
        {"onitemwhen", 1830},
        {"onitemvalid", 1831},
        {"beginscan", 1832},
        {"scan", 1833},
        {"filltreefromdictionary", 1834},
        {"filltreefromlist", 1835},
        {"lockrecalcextents", 1836},
        {"unlockrecalcextents", 1837},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

HRESULT CoITreeview::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* exception, UINT* argError)
{
    // The window member oninteractivechange raises the tree's own event.
    if (id == 1035)
        id = 1822;
    return CoIControlObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
}

HRESULT CoITreeview::InvokeOwn(DISPID id, WORD flags, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CTreeCtrl* tree = Tree();
    if (!tree)
        return SetError(OLE_E_BLANK);
    // put.put tells the splitter whether a value to be set comes with the arguments; Property
    // reads that value from put, not from a.
    MemberArgs a;
    if (!SplitMemberArgs(params, put.put, &a))
        return SetError(E_INVALIDARG);
    if (id >= 800 && id <= 853)
        return Property(tree, id, put, a, result);
    if (id >= 1800 && id <= 1837) {
        (void)flags;
        return Method(tree, id, a, result);
    }
    return S_OK;
}

// Makes the object before knowing whether the node exists: Bind only stores the id, so items with
// an unknown id still returns an object, and the error comes with its first member call. A result
// to write to is required.
HRESULT CoITreeview::NodeObject(CTreeCtrl* tree, int32_t id, VARIANT* result)
{
    if (!result)
        return SetError(E_INVALIDARG);
    VariantClear(result);
    void* made = nullptr;
    const HRESULT hr = ObjectFactory(IID_ITreeviewItem, &made);
    if (FAILED(hr))
        return hr;
    // made points to the IDispatch part, so it is cast to exactly that type first and then stepped
    // down; a direct cast from void* would be wrong if that base does not sit at the start of the
    // object.
    auto* node = static_cast<CoITreeviewItem*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    node->Bind(tree, id);
    node->SetEvaluator(GetEvaluator());
    result->vt = VT_DISPATCH;
    // No AddRef is made: the reference that came from the factory passes to result, and clearing
    // that variant releases it.
    result->pdispVal = static_cast<IDispatch*>(made);
    return S_OK;
}

HRESULT CoITreeview::Property(CTreeCtrl* tree, DISPID id, const ControlPut& put, const MemberArgs& a, VARIANT* result)
{
    TreeFormatMember member{};
    if (TreeFormatMemberOf(id, &member)) {
        const bool border = TakesBorderArgument(member);
        if (a.count > (border ? 2 : 1))
            return SetError(E_INVALIDARG);
        // For a border member the arguments 2 and 1 mean sides 2 of column 1; for the others the
        // first argument is the column. Missing ones count as 0.
        const uint32_t sides = border ? static_cast<uint32_t>(a.Int(0, 0)) : 0;
        const int32_t column = border ? a.Int(1, 0) : a.Int(0, 0);
        if (!put.put) {
            if (border)
                ReadTreeBorderMember(tree, member, column, sides, result);
            else
                ReadTreeFormat(column < 0 ? nullptr : tree->GetColumnAt(column), member, result);
            return S_OK;
        }
        // A put of editable returns without rebuilding the rows. A negative column sets the flag
        // on all columns, so with 3 columns -1 reaches 0, 1 and 2.
        if (member == TreeFormatMember::kEditable) {
            if (column >= 0) {
                tree->GetColumnAt(column)->editable = put.IsTrue();
            } else {
                for (int32_t c = 0; c < tree->GetColumnCount(); ++c)
                    tree->GetColumnAt(c)->editable = put.IsTrue();
            }
            return S_OK;
        }
        int32_t n = put.integer;
        if (member == TreeFormatMember::kAlignment && put.value->vt == VT_BSTR)
            n = AlignmentFromName(TextOfVariant(*put.value).c_str());
        const std::string text = TextOfVariant(*put.value);
        PutTreeFormat(tree, member, column, sides, text.c_str(), n, put.IsTrue());
        tree->RebuildRows(true);
        return S_OK;
    }
    if (bool* option = OptionOf(tree, id)) {
        if (!put.put) {
            SetVariantBool(result, *option);
        } else {
            *option = put.IsTrue();
            if (Redraws(id))
                tree->Redraw();
        }
        return S_OK;
    }
    // The range test is what keeps DefaultImageSlot inside its arrays. A put stores the number
    // without a redraw.
    if (id >= 834 && id <= 843) {
        int32_t* slot = DefaultImageSlot(tree, id);
        if (put.put)
            *slot = put.integer;
        else
            SetVariantLong(result, *slot);
        return S_OK;
    }
    const bool get = !put.put;
    const int32_t n = put.integer;
    switch (id) {
    case 804:
        if (get)
            SetVariantLong(result, tree->m_indent);
        else {
            // The indent moves the content of the rows, so they are rebuilt; the time-out and
            // header height below are just stored.
            tree->m_indent = n;
            tree->RebuildRows(true);
        }
        return S_OK;
    case 820:
        if (get)
            SetVariantLong(result, tree->m_expandTimeOut);
        else
            tree->m_expandTimeOut = n;
        return S_OK;
    case 848:
        if (get)
            SetVariantLong(result, tree->m_headerHeight);
        else
            tree->m_headerHeight = n;
        return S_OK;
    case 808:
        if (get) {
            SetVariantLong(result, tree->GetCurrentNode() ? tree->GetCurrentNode()->GetId() : -1);
        } else {
            // 0 and an id no node has both pass null to SelectNode, so a put of 0 does not select
            // the root.
            CTreeNode* node = n == 0 ? nullptr : tree->FindNodeById(n);
            tree->SelectNode(node, true, true, 0);
        }
        return S_OK;
    case 809:
    case 810: {
        // Both members work alike and differ in the node they stand for; a put of 0 passes null,
        // and -1 is read when there is none.
        CTreeNode* current = id == 809 ? tree->GetDropHighlightNode() : tree->GetHotNode();
        if (get) {
            SetVariantLong(result, current ? current->GetId() : -1);
            return S_OK;
        }
        CTreeNode* node = n == 0 ? nullptr : tree->FindNodeById(n);
        if (id == 809)
            tree->SetDropHighlightNode(node);
        else
            tree->SetHotNode(node);
        return S_OK;
    }
    case 811:
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        return NodeObject(tree, a.Int(0, 0), result);
    case 812: {
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        // A key no node has binds an id that never resolves, so the
        // object fails instead of editing the header.
        CTreeNode* node = tree->FindNodeByKey(a.Int(0, 0));
        return NodeObject(tree, node ? node->GetId() : CoITreeviewItem::kUnbound, result);
    }
    case 813: {
        // A number is refused, not converted to text; no match gives an object whose members fail,
        // as with keys.
        if (a.count != 1 || !a.IsText(0))
            return SetError(E_INVALIDARG);
        CTreeNode* node = tree->FindNodeByParameter(TextOfVariant(a[0]).c_str(), -1, 1, false);
        return NodeObject(tree, node ? node->GetId() : CoITreeviewItem::kUnbound, result);
    }
    case 847: return NodeObject(tree, -1, result);
    case 814:
    case 815:
        if (get) {
            if (id == 814)
                SetVariantLong(result, tree->m_imageSet);
            else
                return ImageSetNameResult(tree->m_imageSet, result);
        } else {
            // The new set is stored first because the cell sizes below are applied per set: the
            // width and height kept in the tree go to the new set before the redraw.
            tree->m_imageSet =
                id == 815 ? LoadImageSet(TextOfVariant(*put.value).c_str()) : ImageSetOfArgument(*put.value);
            if (tree->m_imageList) {
                tree->m_imageList->SetCellWidth(tree->m_imageWidth, tree->m_imageSet);
                tree->m_imageList->SetCellHeight(tree->m_imageHeight, tree->m_imageSet);
            }
            tree->Redraw();
        }
        return S_OK;
    case 816:
    case 817: {
        // The size is kept in the tree even without an image list, so a later change of the image
        // set can apply it.
        int32_t& size = id == 816 ? tree->m_imageWidth : tree->m_imageHeight;
        if (get) {
            SetVariantLong(result, size);
        } else {
            size = n;
            if (tree->m_imageList) {
                if (id == 816)
                    tree->m_imageList->SetCellWidth(n, tree->m_imageSet);
                else
                    tree->m_imageList->SetCellHeight(n, tree->m_imageSet);
            }
        }
        return S_OK;
    }
    case 849:
        if (get) {
            SetVariantLong(result, tree->GetColumnCount());
        } else {
            tree->SetColumnCount(n);
            tree->RebuildRows(true);
        }
        return S_OK;
    case 850: {
        if (a.count > 1)
            return SetError(E_INVALIDARG);
        const int32_t column = a.Int(0, 0);
        // Says whether the column can be asked at all; a put for a missing column is dropped and
        // still succeeds.
        const bool exists = column >= 0 && column < tree->GetColumnCount();
        if (!get) {
            if (exists)
                tree->SetColumnWidth(column, n);
            return S_OK;
        }
        int32_t width = 0;
        if (exists)
            width = tree->GetColumnWidth(column);
        // Column 0 has its own answer: missing or with a negative width it reads 65535. Other
        // missing columns read 0, and a negative width of column 1 is returned unchanged.
        if (column == 0 && (!exists || width < 0))
            width = 65535;
        SetVariantLong(result, width);
        return S_OK;
    }
    case 851:
        // A tree that is not editable reads -1 whatever its current column; a put is passed on in
        // either case.
        if (get)
            SetVariantLong(result, tree->m_editable ? tree->GetCurrentColumn() : -1);
        else
            tree->SetCurrentColumn(n);
        return S_OK;
    default: return S_OK;
    }
}
