// The description keys of the tree: the Node, Item, Header and Column
// elements with their contexts, the common keys by context and the tree's
// own keys. A key the tree does not know goes to the window-style reader.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text/textutil.h"
#include "forms/descreader.h"
#include "forms/elements.h"
#include "forms/formresources.h"
#include "forms/formsquery.h"
#include "forms/formwnd.h"
#include "forms/tree/treectrl.h"
#include "forms/vocabulary.h"

namespace {

// Reads a tagged description into the tree's settings, its columns and its described nodes.
// ApplyDescription starts the reading, BeginDescription makes the state held in m_parse,
// SetProperty takes the tags, and EndDescription frees the state and refreshes the tree. The
// context tells which element is open, and so whether a key such as a width, font or color goes to
// the tree, a column, a node or a node's cell. An opening tag only changes the context; values are
// applied at the closing tag. A described node belongs to the state until its own closing tag
// inserts it.
enum TreeContext : int32_t { kTreeLevel = 0, kColumnContext = 1, kNodeContext = 2, kNodeColumnContext = 3 };

bool Is(const char* a, const char* b)
{
    return SameTextNoCase(a, b);
}

}  // namespace

// What one description reading keeps while it runs.
struct TreeDescriptionState {
    // Changed by OpenElement and CloseElement only.
    int32_t context = kTreeLevel;
    // Counts the columns opened at tree level from 1; ColumnIndex turns it into an index from 0.
    int32_t columnCounter = 0;
    int32_t nodeColumnCounter = 0;
    std::unique_ptr<CTreeNode> node;  // the described node, until inserted
    // True inside a Header element. Node() then gives the tree's own header, and `node` is not
    // used.
    bool header = false;
    // Kept apart from the pointer to tell a parent that was named but not found from one that was
    // not named.
    bool parentGiven = false;
    // Belongs to the tree, not to this state.
    CTreeNode* parent = nullptr;
    DescriptionRecord record;
    MemberState members;
    MenuState menu;

    // Index of the column the keys now apply to: inside the second Column element it is 1. A key
    // placed directly in a node gets 0 and so goes to its first column.
    int32_t ColumnIndex() const
    {
        switch (context) {
        case kColumnContext: return columnCounter - 1;
        case kNodeColumnContext: return nodeColumnCounter - 1;
        default: return 0;
        }
    }
    // Null outside a node, so callers test the result.
    CTreeNode* Node(CTreeCtrl* tree) { return header ? tree->GetHeader() : node.get(); }
};

namespace {

// The common keys by context; `code` is what the common reader reported.
void ApplyCommonKey(CTreeCtrl* t, TreeDescriptionState* s, int32_t code, const DescriptionRecord& r)
{
    // Sends a value from the record to the target that the context names. A key without meaning
    // there is silently dropped; some, such as position, image set and visibility, go to the tree
    // in any context.
    const int32_t ctx = s->context;
    const bool tree = ctx == kTreeLevel;
    const bool column = ctx == kColumnContext;
    const int32_t index = s->ColumnIndex();
    CTreeNode* node = (ctx == kNodeContext || ctx == kNodeColumnContext) ? s->Node(t) : nullptr;
    // All font values are passed along, but the flag names the one to take over, so a key for bold
    // does not disturb the face or size.
    auto font = [&](uint32_t flag) {
        CTreeFontValues v;
        v.face = r.fontName.GetText();
        v.points = r.fontSize;
        v.bold = r.fontBold != 0;
        v.italic = r.fontItalic != 0;
        v.underline = r.fontUnderline != 0;
        v.strikeOut = r.fontStrikeout != 0;
        v.charSet = r.fontCharSet;
        // The tree keeps a plain font and not a format. It is put into a temporary format, changed
        // by the same function as the others, and copied back.
        if (tree) {
            CGFontInfo& f = t->m_textFont;
            CTreeFormat scratch;
            scratch.SetFont(f);
            ApplyTreeFont(scratch, flag, v);
            f.CopyFrom(*scratch.font);
        } else if (column) {
            t->SetColumnFont(index, flag, v);
        } else if (node) {
            node->SetColumnFont(index, flag, v);
        }
    };
    // The tree's color set is addressed by role, columns and nodes by flag, so the callers give
    // both.
    auto colour = [&](uint32_t flag, int role, uint32_t value) {
        if (tree)
            t->m_colors.SetColor(role, static_cast<CGColorValue>(value));
        else if (column)
            t->SetColumnColor(index, flag, static_cast<int32_t>(value));
        else if (node)
            node->SetColumnColor(index, flag, static_cast<int32_t>(value));
    };
    switch (code) {
    case 1: t->m_createLeft = r.left; break;
    case 3: t->m_createTop = r.top; break;
    case 4: t->m_createHeight = r.height; break;
    case 2:
        if (tree)
            t->m_createWidth = r.width;
        else if (column)
            t->SetColumnWidth(index, r.width);
        break;
    case 5:
    case 6:
        // Code 5 is a yes or no and becomes 1 or 0; code 6 gives the style itself.
        if (tree)
            t->m_borderStyle = code == 5 ? (r.border ? 1 : 0) : r.borderStyle;
        break;
    case 7:
        if (tree)
            t->m_treeAlignment = r.alignment;
        else if (column)
            t->SetColumnAlignment(index, r.alignment);
        else if (node)
            node->SetColumnAlignment(index, r.alignment);
        break;
    case 8: colour(kTreeColorText, 2, r.foreColor); break;
    case 9: colour(kTreeColorBack, 1, r.backColor); break;
    case 41:
        // The colors of the disabled state are set for the whole tree only.
        if (tree)
            t->m_colors.SetColor(4, static_cast<CGColorValue>(r.disabledForeColor));
        break;
    case 42:
        if (tree)
            t->m_colors.SetColor(3, static_cast<CGColorValue>(r.disabledBackColor));
        break;
    case 10:
        if (tree)
            t->m_imageTransparency = r.transparentColor;
        break;
    case 12: t->m_toolTipText = r.toolTip; break;
    case 13: font(kTreeFontFace); break;
    case 14: font(kTreeFontSize); break;
    case 15: font(kTreeFontBold); break;
    case 16: font(kTreeFontItalic); break;
    case 39: font(kTreeFontUnderline); break;
    case 40: font(kTreeFontStrikeOut); break;
    case 17: font(kTreeFontCharSet); break;
    case 19:
        if (tree)
            t->m_hideSelection = r.hideSelection;
        break;
    case 20: t->m_imageSet = r.imageSet; break;
    case 22: t->m_imageWidth = r.imageWidth; break;
    case 23: t->m_imageHeight = r.imageHeight; break;
    case 24:
        if (tree)
            t->m_mark = r.mark != 0;
        break;
    case 25:
        if (tree)
            t->m_sourceKind = r.sourceType;
        break;
    case 27:
        // This key brings the source together with its kind, while code 25 sets the kind alone.
        if (tree) {
            t->m_source = r.source;
            t->m_sourceKind = r.sourceType;
        }
        break;
    case 26:
        if (tree)
            t->m_branchList = r.branchList;
        break;
    case 31: t->m_initiallyVisible = r.visible ? TRUE : FALSE; break;
    case 32: t->m_enabled = r.enabled ? TRUE : FALSE; break;
    case 34:
        // Directly in a Node the index is 0, so a text without a Column element becomes the node's
        // first cell. In a Header it is the heading.
        if (node)
            node->SetColumnText(index, r.text.GetText());
        break;
    case 37:
        if (tree)
            t->m_menuAtCursor = r.showMenuOnCursor ? TRUE : FALSE;
        break;
    case 38:
        if (tree)
            t->m_allowDragDrop = r.allowDragAndDrop;
        break;
    default: break;
    }
}

// The tree's own keys; false for a key that is not one of them.
bool ApplyTreeKey(CTreeCtrl* t, TreeDescriptionState* s, const char* key, const char* value)
{
    // Looks the key up in the tables below. A known key returns true even in a context where it
    // changes nothing, so it is not passed on to the window-style reader.
    const int32_t ctx = s->context;
    const bool tree = ctx == kTreeLevel;
    const bool inNode = ctx == kNodeContext || ctx == kNodeColumnContext;
    // The value is read as number and as flag in advance; the branch that knows the key uses the
    // form it needs.
    const int32_t n = DescriptionInt(value);
    const bool b = DescriptionBool(value);
    const int32_t index = s->ColumnIndex();
    CTreeNode* node = inNode ? s->Node(t) : nullptr;

    struct TextKey {
        const char* key;
        CString CTreeCtrl::*member;
    };
    // Pairs a key with a member of the tree, so a new text setting needs only a new line here.
    static const TextKey kTexts[] = {
        {"IdentityField", &CTreeCtrl::m_identityField},
        {"ParentField", &CTreeCtrl::m_parentField},
        {"FolderExpression", &CTreeCtrl::m_folderExpression},
        {"TextExpression", &CTreeCtrl::m_textExpression},
        {"ParamExpression", &CTreeCtrl::m_paramExpression},
        {"MarkExpression", &CTreeCtrl::m_markExpression},
        {"CollapsedImage", &CTreeCtrl::m_collapsedImageExpr},
        {"CollapsedDisabledImage", &CTreeCtrl::m_collapsedDisabledImageExpr},
        {"ExpandedImage", &CTreeCtrl::m_expandedImageExpr},
        {"ExpandedDisabledImage", &CTreeCtrl::m_expandedDisabledImageExpr},
    };
    for (const TextKey& k : kTexts)
        if (Is(key, k.key)) {
            if (tree)
                t->*k.member = value;
            return true;
        }
    struct ImageKey {
        const char* key;
        bool folder;
        int32_t slot;
    };
    // Slots 0 to 4 have the same order for folders and leaves: collapsed, expanded, both again
    // disabled, then selected.
    static const ImageKey kImages[] = {
        {"FolderCollapsedImage", true, 0},         {"FolderExpandedImage", true, 1},
        {"FolderCollapsedDisabledImage", true, 2}, {"FolderExpandedDisabledImage", true, 3},
        {"FolderSelectedImage", true, 4},          {"LeafCollapsedImage", false, 0},
        {"LeafExpandedImage", false, 1},           {"LeafCollapsedDisabledImage", false, 2},
        {"LeafExpandedDisabledImage", false, 3},   {"LeafSelectedImage", false, 4},
    };
    for (const ImageKey& k : kImages)
        if (Is(key, k.key)) {
            if (tree)
                (k.folder ? t->m_folderImages : t->m_leafImages)[k.slot] = n;
            return true;
        }
    struct NodeImageKey {
        const char* key;
        uint32_t flag;
    };
    static const NodeImageKey kNodeImages[] = {
        {"ActiveImage", kTreeImageCollapsed},           {"OpenActiveImage", kTreeImageExpanded},
        {"InActiveImage", kTreeImageInactiveCollapsed}, {"OpenInActiveImage", kTreeImageInactiveExpanded},
        {"SelectedImage", kTreeImageSelected},
    };
    for (const NodeImageKey& k : kNodeImages)
        if (Is(key, k.key)) {
            // These images belong to a cell of a node or of the header; the flag names the one to
            // replace.
            if (node)
                node->SetColumnImages(index, k.flag, n, true);
            return true;
        }
    if (Is(key, "ParentKey") || Is(key, "ParentParameter")) {
        // The header has no key and no parent, and s->node is null there. The parent is looked up
        // at once, so it has to stand in the tree before this node is described.
        if (ctx == kNodeContext && s->node) {
            s->parentGiven = true;
            s->parent = Is(key, "ParentKey") ? t->FindNodeByKey(n) : t->FindNodeByParameter(value, -1, 0, false);
        }
        return true;
    }
    if (Is(key, "Key")) {
        if (ctx == kNodeContext && s->node)
            s->node->SetKey(n);
        return true;
    }
    if (Is(key, "Parameter")) {
        if (ctx == kNodeContext && s->node)
            s->node->SetParameter(value);
        return true;
    }
    struct BorderKey {
        const char* key;
        uint32_t side;
        bool colour;
    };
    static const BorderKey kBorders[] = {
        {"BorderWidthLeft", kTreeBorderLeft, false}, {"BorderWidthRight", kTreeBorderRight, false},
        {"BorderWidthTop", kTreeBorderTop, false},   {"BorderWidthBottom", kTreeBorderBottom, false},
        {"BorderColorLeft", kTreeBorderLeft, true},  {"BorderColorRight", kTreeBorderRight, true},
        {"BorderColorTop", kTreeBorderTop, true},    {"BorderColorBottom", kTreeBorderBottom, true},
    };
    for (const BorderKey& k : kBorders)
        if (Is(key, k.key)) {
            // Colors can be written as expressions and have their own reader; widths are the plain
            // number.
            const int32_t v = k.colour ? static_cast<int32_t>(ParseColorExpression(value, nullptr, 0)) : n;
            // The tree's default borders go through a temporary format for the same reason as its
            // font: one function applies a side for everyone.
            if (tree) {
                CTreeFormat scratch;
                scratch.borders = std::make_unique<CTreeBorders>(t->DefaultBorders());
                ApplyTreeBorder(scratch, k.side, v, k.colour);
                t->DefaultBorders() = *scratch.borders;
            } else if (ctx == kColumnContext) {
                (t->*(k.colour ? &CTreeCtrl::SetColumnBorderColor : &CTreeCtrl::SetColumnBorder))(index, k.side, v);
            } else if (node) {
                if (k.colour)
                    node->SetColumnBorderColor(index, k.side, v);
                else
                    node->SetColumnBorder(index, k.side, v);
            }
            return true;
        }
    if (Is(key, "SELBACKCOLOR")) {
        const auto v = static_cast<int32_t>(ParseColorExpression(value, nullptr, 0));
        if (tree)
            t->m_colors.SetColor(7, v);
        else if (ctx == kColumnContext)
            t->SetColumnColor(index, kTreeColorSelectionBack, v);
        else if (node)
            node->SetColumnColor(index, kTreeColorSelectionBack, v);
        return true;
    }
    if (Is(key, "Editable")) {
        if (tree)
            t->m_editable = b;
        else if (ctx == kColumnContext)
            t->GetColumnAt(index)->editable = b;
        else if (node)
            node->GetColumnFormat(index)->editable = b;
        return true;
    }
    // Comes here for a count written as a number, after SetProperty has closed the element, so the
    // context is the level around it.
    if (Is(key, "Column")) {
        if (tree)
            t->SetColumnCount(n);
        else if (ctx == kNodeContext && node)
            node->SetOwnColumnCount(n);
        return true;
    }
    struct IntKey {
        const char* key;
        int32_t CTreeCtrl::*member;
    };
    static const IntKey kInts[] = {
        {"HeaderHeight", &CTreeCtrl::m_headerHeight},
        {"LevelIndent", &CTreeCtrl::m_indent},
        {"ExpandTimeOut", &CTreeCtrl::m_expandTimeOut},
    };
    for (const IntKey& k : kInts)
        if (Is(key, k.key)) {
            if (tree)
                t->*k.member = n;
            return true;
        }
    if (Is(key, "FormatFlags")) {
        if (tree)
            t->DefaultFormat().textFormat = n;
        return true;
    }
    if (Is(key, "VertScrollStep") || Is(key, "HorzScrollStep")) {
        if (tree)
            t->SetScrollStep(Is(key, "VertScrollStep"), n);
        return true;
    }
    struct FlagKey {
        const char* key;
        bool CTreeCtrl::*member;
    };
    static const FlagKey kFlags[] = {
        {"ColumnsOwnedItems", &CTreeCtrl::m_columnsOwnedItems},
        {"AutoHideScrollBar", &CTreeCtrl::m_autoHideScrollBar},
        {"MarkSubTree", &CTreeCtrl::m_markSubTree},
        {"DrawParentLines", &CTreeCtrl::m_drawParentLines},
        {"DrawRootLines", &CTreeCtrl::m_drawRootLines},
        {"TrackSelect", &CTreeCtrl::m_trackSelect},
        {"LineSelect", &CTreeCtrl::m_lineSelect},
        {"OneClickExpand", &CTreeCtrl::m_oneClickExpand},
        {"IChangeByKeys", &CTreeCtrl::m_changeByKeys},
        {"IncrementalSearch", &CTreeCtrl::m_incrementalSearch},
        {"NodeClickOnDelete", &CTreeCtrl::m_nodeClickOnDelete},
        {"ShowItemTips", &CTreeCtrl::m_showItemTips},
    };
    for (const FlagKey& k : kFlags)
        if (Is(key, k.key)) {
            if (tree)
                t->*k.member = b;
            return true;
        }
    // Tells SetProperty to try the key as a window style.
    return false;
}

// Moves the context one level in. A Node or Header counts only at tree level, a Column at tree
// level or directly in a node; elsewhere the tag changes nothing.
void OpenElement(CTreeCtrl* t, TreeDescriptionState* s, const char* key)
{
    if ((Is(key, "Node") || Is(key, "Item")) && s->context == kTreeLevel) {
        // The node stays outside the tree for now, so its keys and cells are complete before it is
        // inserted.
        s->node = std::make_unique<CTreeNode>(t, true);
        s->header = false;
        s->parentGiven = false;
        s->parent = nullptr;
        s->context = kNodeContext;
        s->nodeColumnCounter = 0;
    } else if (Is(key, "Header") && s->context == kTreeLevel) {
        // No new node is made: the keys that follow change the tree's existing header.
        s->header = true;
        s->context = kNodeContext;
        s->nodeColumnCounter = 0;
    } else if (Is(key, "Column")) {
        if (s->context == kTreeLevel) {
            ++s->columnCounter;
            // The column has to exist before its keys arrive, so the count grows with the opening
            // tag.
            t->SetColumnCount(s->columnCounter);
            s->context = kColumnContext;
        } else if (s->context == kNodeContext) {
            ++s->nodeColumnCounter;
            if (CTreeNode* node = s->Node(t))
                node->SetOwnColumnCount(s->nodeColumnCounter);
            s->context = kNodeColumnContext;
        }
    }
}

// Moves the context one level out and inserts a finished node. A closing tag that does not fit the
// context is ignored.
void CloseElement(CTreeCtrl* t, TreeDescriptionState* s, const char* key)
{
    if ((Is(key, "Node") || Is(key, "Item")) && s->context == kNodeContext && !s->header) {
        // Set before the early returns, so a dropped node still leaves the reading at tree level.
        s->context = kTreeLevel;
        // Taken out of the state, so the node is destroyed on return unless it is released to the
        // tree.
        std::unique_ptr<CTreeNode> node = std::move(s->node);
        if (!node)
            return;
        if (s->parentGiven && !s->parent) {
            // A parent that no node answers to: the node is dropped.
            CString text;
            text.Format("Узел \"%s\" описания дерева %s не вставлен: родитель не найден.",
                        node->GetColumnText(0).GetText(), t->m_objectName.GetText());
            FormsLogError(t->m_dataSource, "CTreeCtrl", text.GetText());
            return;
        }
        // Ownership passes to the tree here. A null parent means that none was named.
        t->InsertDescribedNode(node.release(), s->parent);
    } else if (Is(key, "Header") && s->context == kNodeContext && s->header) {
        s->header = false;
        s->context = kTreeLevel;
    } else if (Is(key, "Column")) {
        if (s->context == kColumnContext)
            s->context = kTreeLevel;
        else if (s->context == kNodeColumnContext)
            s->context = kNodeContext;
    }
}

}  // namespace

void CTreeCtrl::SetProperty(DescriptionRecord*, const char*, int kind, const char* key, const char* value, int end,
                            CTagTextParser*)
{
    // The state exists only while a description is read; without it a stray call does nothing.
    auto* s = static_cast<TreeDescriptionState*>(m_parse);
    if (!s || kind != kDescriptionElement || !key)
        return;
    const MemberTarget target = ControlMemberTarget(*this);
    // Member and menu elements are offered the tag first and keep their own state between calls,
    // so what they take is not mistaken for a key of the tree.
    if (ParseMemberElement(key, value, end, &s->members, target))
        return;
    if (ParseMenuElement(key, value, end, &s->menu, this, m_metadata, m_resourceTexts != FALSE))
        return;
    // An opening tag has no value yet; it can only open an element.
    if (!end) {
        OpenElement(this, s, key);
        return;
    }
    const bool element = Is(key, "Node") || Is(key, "Item") || Is(key, "Header") || Is(key, "Column");
    // A blank value on any other key ends here too, so an empty tag leaves the setting as it was.
    if (element || IsBlankText(value)) {
        CloseElement(this, s, key);
        // <Column>n</Column> is the column count of the level it closes to.
        if (!Is(key, "Column") || IsBlankText(value))
            return;
        // The opening tag had counted this as a described column, which it was not. For a 3 at
        // tree level the counter goes from 0 to 1 and back to 0, and ApplyTreeKey then sets the
        // count to 3.
        if (s->context == kTreeLevel)
            s->columnCounter = std::max(0, s->columnCounter - 1);
        else if (s->context == kNodeContext)
            s->nodeColumnCounter = std::max(0, s->nodeColumnCounter - 1);
    }
    int32_t code = 0;
    s->record.metadata = m_metadata;
    // The keys common to controls are tried first, then the tree's own, then the window styles.
    if (ParseCommonControlProperty(key, value, &s->record, &code, m_resourceTexts != FALSE)) {
        ApplyCommonKey(this, s, code, s->record);
        return;
    }
    if (ApplyTreeKey(this, s, key, value))
        return;
    ParseWindowStyleProperty(key, value, this);
}

void CTreeCtrl::FreeParseState()
{
    // m_parse has no type, so the cast is needed for the destructor to run; it also destroys a
    // node that was never inserted. Deleting null is allowed, so this can be called twice.
    delete static_cast<TreeDescriptionState*>(m_parse);
    m_parse = nullptr;
}

BOOL CTreeCtrl::BeginDescription(int)
{
    // Clears what an earlier reading may have left behind.
    FreeParseState();
    m_parse = new TreeDescriptionState;
    return TRUE;
}

BOOL CTreeCtrl::EndDescription(int)
{
    FreeParseState();
    m_descriptionApplied = true;
    // At creation a tree with an identity field is filled once, by the
    // identity load after the descriptions.
    m_lastRefresh = m_creating && !m_identityField.IsBlank() ? (ApplyWindowFormat(), true) : RefreshFromSource();
    // The rows are built after the refresh, so they include both described and loaded nodes.
    RebuildRows(true);
    return TRUE;
}

BOOL CTreeCtrl::ApplyDescription(const char* text, int layer)
{
    // Assumed good until EndDescription stores the result of the refresh.
    m_lastRefresh = true;
    CString error;
    const BOOL read = ApplyWindowDescription(this, text, layer, &error);
    FreeParseState();  // a malformed text skips EndDescription
    if (!read) {
        m_errorText = error;
        return FALSE;
    }
    // False can thus mean a text that could not be read, with m_errorText set above, or a
    // well-read text whose refresh failed.
    return m_lastRefresh ? TRUE : FALSE;
}
