/*
 * Sets up a tree control and carries it through its window's life: default settings, optional
 * object descriptions, window creation, layout on sizing and teardown of the nodes. Applying
 * descriptions raises m_creating; FinishCreation lowers it and may start the identity load, from
 * the constructor or from OnCreate, whichever comes first. The root node is a member of the
 * control and holds row 0 from the start.
 */
#include "forms/tree/treectrl.h"

#include "forms/events.h"
#include "forms/formwnd.h"
#include "forms/tree/treetip.h"
#include "platform/window/scrollinfo.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/oledroptarget.h"

CTreeCtrl::CTreeCtrl() : m_root(this, false), m_header(this, false)
{
    InitSettings();
}

CTreeCtrl::CTreeCtrl(CDataSource* source, const char* branchList, const char* objectId, const char* objectName,
                     CMetaData* metadata, CEvaluate* evaluator, bool applyDescriptions)
    : m_root(this, false),
      m_header(this, false)
{
    InitSettings();
    m_dataSource = source;
    const bool branchListGiven = branchList && *branchList;
    m_branchList = branchList ? branchList : "";
    m_objectId = objectId ? objectId : "";
    // A blank name leaves the member's earlier value in place, while the other texts become empty.
    if (objectName && *objectName)
        m_objectName = objectName;
    m_metadata = metadata;
    m_evaluator = evaluator;
    m_branchListGiven = branchListGiven;
    if (applyDescriptions) {
        ApplyObjectDescriptions();
        FinishCreation();
    }
}

BOOL CTreeCtrl::ApplyObjectDescriptions()
{
    // Raised before the base call because FinishCreation does nothing while the flag is down.
    m_creating = true;
    return CGControl::ApplyObjectDescriptions();
}

void CTreeCtrl::FinishCreation()
{
    if (!m_creating)
        return;
    // Lowered before the load, so a later call, such as the one in OnCreate after the
    // constructor's, returns at once.
    m_creating = false;
    if (m_descriptionApplied && !m_identityField.IsBlank())
        RunIdentityLoad(m_branchListGiven);
}

CTreeCtrl::~CTreeCtrl()
{
    // An open edit is ended while the window and the nodes still exist.
    if (m_hWnd && IsEditing())
        EndActiveEdit();
    FreeParseState();
    DeleteDetachedNodes();
    m_root.ClearChildren();
    m_idMap.clear();
    m_keyMap.clear();
}

void CTreeCtrl::InitSettings()
{
    m_windowClassName = "CGWINDOW";
    m_windowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
    m_columns.resize(1);
    m_columnWidths.assign(1, -1);
    m_root.m_state = (m_root.m_state | CTreeNode::kExpanded) & ~CTreeNode::kCollapsed;
    // Row 0 is the root itself, and the node's m_row must agree with its index in m_rows.
    m_rows.assign(1, CTreeRow{0, &m_root});
    m_root.m_row = 0;
    ApplyWindowFormat();
    m_gridColor = DarkenColor(m_colors.GetColor(m_enabled ? 1 : 3), 140);
}

void CTreeCtrl::ApplyWindowFormat()
{
    m_defaultFormat.SetFont(m_textFont);
    CGColorSet& colors = m_defaultFormat.Colors();
    colors = m_colors;
    m_defaultFormat.alignment = m_treeAlignment;
}

void CTreeCtrl::Redraw()
{
    if (m_hWnd && IsWindow(m_hWnd))
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CTreeCtrl::InsertDescribedNode(CTreeNode* node, CTreeNode* parent)
{
    if (!node)
        return;
    node->m_tree = this;
    InsertChild(parent ? parent : &m_root, node, -1, true, false);
    EnterMaps(node);
    if (node->RecalcExtent(false, false) && node->m_row >= 0)
        RecalcLayout();
}

bool CTreeCtrl::CreateFromDescription(CGWnd* form, CGWnd* parent, const char* description, UINT id, DWORD style)
{
    m_ownerForm = form;
    m_owner = form;
    m_controlId = static_cast<int>(id);
    const int left = m_createLeft == kUnsetCoordinate ? 0 : m_createLeft;
    const int top = m_createTop == kUnsetCoordinate ? 0 : m_createTop;
    const int width = m_createWidth == kUnsetCoordinate ? 100 : m_createWidth;
    const int height = m_createHeight == kUnsetCoordinate ? 100 : m_createHeight;
    // Created hidden whatever the style asks, so the window appears only once the description and
    // the init event are dealt with.
    if (!CreateEx(m_windowExStyle, nullptr, style & ~WS_VISIBLE, left, top, width, height, parent, id))
        return false;
    // A rejected description still leaves the window in existence, and shown if the style asked
    // for it, though the result is false.
    if (description && *description && !ApplyDescription(description, 0)) {
        if (style & WS_VISIBLE)
            ShowWindow(m_hWnd, SW_SHOW);
        return false;
    }
    if (form && !FireEvent(form, kEventInit, GetWindowObject(), m_objectName.GetText())) {
        // The init handler may have deleted this control, so it must be known to be live before it
        // is used again.
        if (IsLiveObject(this))
            DestroyWindow();
        return false;
    }
    if (style & WS_VISIBLE)
        ShowWindow(m_hWnd, SW_SHOW);
    return true;
}

int CTreeCtrl::OnCreate(CREATESTRUCTA* cs)
{
    const int result = CGControl::OnCreate(cs);
    AddEmbeddedScrollBar(SB_HORZ, FALSE);
    AddEmbeddedScrollBar(SB_VERT, FALSE);
    ShowScrollBar(SB_HORZ, FALSE);
    ShowScrollBar(SB_VERT, FALSE);
    // Comes before RecalcLayout so that the layout takes in any nodes loaded here.
    FinishCreation();
    m_toolTipsEnabled = TRUE;
    if (!m_dropTarget) {
        auto* target = new COleDropTarget;
        // A target that fails to register is freed here, and dragging stays off.
        m_allowDragDrop = target->Register(this) != FALSE;
        if (!m_allowDragDrop)
            delete target;
    }
    RecalcLayout();
    return result;
}

void CTreeCtrl::OnDestroy()
{
    HideTip();
    CGControl::OnDestroy();
}

void CTreeCtrl::OnSize(UINT type, int width, int height)
{
    RecalcLayout();
    Redraw();
    CGControl::OnSize(type, width, height);
}

void CTreeCtrl::OnSetFocus(HWND previous)
{
    m_focused = true;
    Redraw();
    CGControl::OnSetFocus(previous);
}

void CTreeCtrl::OnKillFocus(HWND next)
{
    m_focused = false;
    Redraw();
    CGControl::OnKillFocus(next);
}

UINT CTreeCtrl::OnGetDlgCode(LPARAM)
{
    // On an editable current cell the control asks for all keys, so Tab, Enter and Esc reach it;
    // otherwise a dialog keeps those for its own navigation.
    if (m_editable && m_current) {
        CTreeColumn* record = m_current->GetColumnFormat(m_currentColumn);
        if (record && record->editable)
            return DLGC_WANTALLKEYS;
    }
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

BOOL CTreeCtrl::OnMouseLeave(int x, int y)
{
    HideTip();
    m_tipText.Empty();
    if (m_hot) {
        m_hot = nullptr;
        Redraw();
    }
    return CGControl::OnMouseLeave(x, y);
}
