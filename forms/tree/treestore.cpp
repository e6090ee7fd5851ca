// The node store of the tree: adding, moving, removing and finding nodes,
// the two maps, the list of shown rows, expanding, selecting, marking,
// scanning, the column table and the node cursor.
#include <algorithm>
#include <climits>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/tree/treectrl.h"

namespace {

// Depth limit of the searches and walks over the node hierarchy.
constexpr int32_t kMaxTreeDepth = 100;

}  // namespace

// The cached m_index is tried first and used only if that slot really holds the node. A stale or
// out-of-range index fails the comparison, since GetChild gives null outside the range, and a
// linear search follows. A node without a parent gives -1.
int32_t CTreeCtrl::IndexInParent(const CTreeNode* node)
{
    const CTreeNode* parent = node ? node->m_parent : nullptr;
    if (!parent)
        return -1;
    if (parent->GetChild(node->m_index) == node)
        return node->m_index;
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == node)
            return i;
    return -1;
}

void CTreeCtrl::Renumber(CTreeNode* parent, size_t from)
{
    auto& children = parent->m_children;
    for (size_t i = from; i < children.size(); ++i)
        children[i]->m_index = static_cast<int32_t>(i);
}

void CTreeCtrl::ReparentForLoad(CTreeNode* node, CTreeNode* parent, std::vector<CTreeNode*>* touched)
{
    // During a locked load: the old place becomes a hole, filled in by
    // CloseHoles once every move is done.
    CTreeNode* old = node->m_parent;
    const int32_t index = IndexInParent(node);
    if (!old || index < 0)
        return;
    // Leaving a null keeps the siblings' m_index values right while many nodes are moved, without
    // shifting the vector each time. Walks such as AppendShown follow child pointers without a
    // null test, so CloseHoles has to run before the rows are rebuilt.
    old->m_children[static_cast<size_t>(index)] = nullptr;
    touched->push_back(old);
    PropagateHeight(old, -(node->IsExpanded() ? node->m_subtreeHeight : node->GetRowHeight()));
    node->m_parent = parent;
    node->m_index = parent->GetChildCount();
    parent->m_children.push_back(node);
    touched->push_back(parent);
    PropagateHeight(parent, node->IsExpanded() ? node->m_subtreeHeight : node->GetRowHeight());
}

void CTreeCtrl::CloseHoles(std::vector<CTreeNode*>* touched)
{
    std::sort(touched->begin(), touched->end());
    touched->erase(std::unique(touched->begin(), touched->end()), touched->end());
    for (CTreeNode* parent : *touched) {
        auto& children = parent->m_children;
        // Nulls must go before Renumber, which writes through the child pointers. The last-child
        // bit is then cleared on all children and set on the final one, because a former last
        // child may now stand in the middle.
        children.erase(std::remove(children.begin(), children.end(), nullptr), children.end());
        Renumber(parent, 0);
        for (CTreeNode* child : children)
            child->m_state &= ~CTreeNode::kLastChild;
        if (!children.empty())
            children.back()->m_state |= CTreeNode::kLastChild;
    }
    touched->clear();
}

void CTreeCtrl::EnterMaps(CTreeNode* node)
{
    m_idMap[node->m_id] = node;
    m_keyMap.insert({node->m_key, node->m_id});
}

void CTreeCtrl::LeaveMaps(CTreeNode* node)
{
    // A node takes out only its own entry: another node of the same key
    // stays findable.
    m_idMap.erase(node->m_id);
    m_keyMap.erase({node->m_key, node->m_id});
}

void CTreeCtrl::LeaveMapsDeep(CTreeNode* node)
{
    LeaveMaps(node);
    for (CTreeNode* child : node->m_children)
        LeaveMapsDeep(child);
}

void CTreeCtrl::KeyChanged(CTreeNode* node, int32_t oldKey)
{
    if (m_idMap.count(node->m_id) == 0)
        return;  // not entered yet (a node being described)
    // Entries are (key, id) pairs, so the old key is needed to remove this node's entry without
    // touching another node that shares the key.
    m_keyMap.erase({oldKey, node->m_id});
    m_keyMap.insert({node->m_key, node->m_id});
}

CTreeNode* CTreeCtrl::FindNodeById(int32_t id) const
{
    if (id == 0)
        return const_cast<CTreeNode*>(&m_root);
    const auto it = m_idMap.find(id);
    return it == m_idMap.end() ? nullptr : it->second;
}

CTreeNode* CTreeCtrl::FindNodeByKey(int32_t key) const
{
    // The pairs are sorted by key and then id, so INT_MIN lands on the lowest id of the key: with
    // (5,3) and (5,9), key 5 gives node 3. Duplicate keys are allowed, and the lowest id is the
    // one found.
    const auto it = m_keyMap.lower_bound({key, INT_MIN});
    if (it == m_keyMap.end() || it->first != key)
        return nullptr;
    const auto node = m_idMap.find(it->second);
    return node == m_idMap.end() ? nullptr : node->second;
}

namespace {

CTreeNode* SearchParameter(CTreeNode* start, const CString& upper, int32_t depth, bool topLevelOnly)
{
    if (depth > kMaxTreeDepth)
        return nullptr;
    for (int32_t i = 0; i < start->GetChildCount(); ++i) {
        CTreeNode* child = start->GetChild(i);
        if (child->GetParameter().Upper() == upper)
            return child;
        if (!topLevelOnly)
            if (CTreeNode* found = SearchParameter(child, upper, depth + 1, false))
                return found;
    }
    return nullptr;
}

}  // namespace

// Both -1 and 0 start at the root. `depth` is the level number the search begins with, not a
// number of levels to look at: from 99, two levels are examined before the limit of 100 is passed.
CTreeNode* CTreeCtrl::FindNodeByParameter(const char* text, int32_t startId, int32_t depth, bool topLevelOnly) const
{
    CTreeNode* start = startId == -1 ? const_cast<CTreeNode*>(&m_root) : FindNodeById(startId);
    if (!start || !text)
        return nullptr;
    return SearchParameter(start, CString(text).Upper(), depth, topLevelOnly);
}

// The first collapsed node still takes the change, so its own m_subtreeHeight is right when Expand
// later reads it, but nothing goes above it. A 20-high child added under a collapsed, childless
// parent of height 20 raises the parent's subtree to 40 and leaves the grandparent alone.
void CTreeCtrl::PropagateHeight(CTreeNode* from, int32_t delta)
{
    for (CTreeNode* p = from; p; p = p->m_parent) {
        p->m_subtreeHeight += delta;
        if (!p->IsExpanded())
            break;
    }
}

int32_t CTreeCtrl::ShownDescendants(const CTreeNode* node) const
{
    if (!node->IsExpanded())
        return 0;
    int32_t n = 0;
    for (const CTreeNode* child : node->m_children)
        n += 1 + ShownDescendants(child);
    return n;
}

void CTreeCtrl::AppendShown(CTreeNode* node)
{
    if (!node->IsExpanded())
        return;
    for (CTreeNode* child : node->m_children) {
        m_rows.push_back({0, child});
        AppendShown(child);
    }
}

void CTreeCtrl::ClearRowFields(CTreeNode* node)
{
    node->m_row = -1;
    for (CTreeNode* child : node->m_children)
        if (child->m_row >= 0)
            ClearRowFields(child);
}

void CTreeCtrl::RetopFrom(int32_t row)
{
    if (row < 1)
        row = 1;
    const size_t n = m_rows.size();
    if (static_cast<size_t>(row) >= n)
        return;
    // Row 0 is the root and its height is not counted, so row 1 starts at the root's top. With
    // heights 20 and 30 in rows 1 and 2, the tops from row 1 on are 0, 20 and 50.
    int32_t top = m_rows[static_cast<size_t>(row) - 1].top;
    if (row > 1)
        top += m_rows[static_cast<size_t>(row) - 1].node->GetRowHeight();
    for (size_t i = static_cast<size_t>(row); i < n; ++i) {
        m_rows[i].top = top;
        m_rows[i].node->m_row = static_cast<int32_t>(i);
        top += m_rows[i].node->GetRowHeight();
    }
}

void CTreeCtrl::InsertRowsAfter(int32_t row, CTreeNode* node, bool includeNode)
{
    // The rows go in at `row` + 1 (after the row given, or, for a node
    // inserted itself, in its own place).
    std::vector<CTreeRow> added;
    std::vector<CTreeRow> saved;
    // AppendShown writes to m_rows, so the real list is swapped out while the new rows are
    // gathered and swapped back before they are inserted.
    saved.swap(m_rows);
    if (includeNode)
        m_rows.push_back({0, node});
    AppendShown(node);
    added.swap(m_rows);
    m_rows.swap(saved);
    if (added.empty())
        return;
    const size_t at = std::min(static_cast<size_t>(row) + 1, m_rows.size());
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    for (const CTreeRow& r : added)
        NoteRowWidth(r.node);
    RetopFrom(static_cast<int32_t>(at));
}

void CTreeCtrl::RemoveRowsOf(CTreeNode* node, bool includeNode)
{
    if (node->m_row < 0)
        return;
    // A node's shown descendants stand directly after it, so one range covers them. For a node in
    // row 4 with three of them, rows 4 to 7 go with includeNode and 5 to 7 without. The count
    // comes from the state bits, which must not change first.
    const int32_t n = ShownDescendants(node);
    const size_t from = static_cast<size_t>(node->m_row) + (includeNode ? 0 : 1);
    const size_t to = std::min(static_cast<size_t>(node->m_row) + 1 + static_cast<size_t>(n), m_rows.size());
    if (from >= to)
        return;
    for (size_t i = from; i < to; ++i)
        m_rows[i].node->m_row = -1;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(from), m_rows.begin() + static_cast<std::ptrdiff_t>(to));
    m_maxRowWidthDirty = true;
    RetopFrom(static_cast<int32_t>(from));
}

void CTreeCtrl::RebuildRows(bool redraw)
{
    // The old m_row values guide this walk, so it comes before the new list is built; otherwise
    // nodes no longer shown would keep an old index.
    ClearRowFields(&m_root);
    m_rows.clear();
    m_rows.reserve(static_cast<size_t>(ShownDescendants(&m_root)) + 1);
    m_rows.push_back({0, &m_root});
    m_root.m_row = 0;
    AppendShown(&m_root);
    RetopFrom(1);
    m_maxRowWidthDirty = true;
    RecalcLayout();
    if (redraw)
        Redraw();
}

void CTreeCtrl::LockRefresh(bool on)
{
    if (m_refreshLock == on)
        return;
    // The lock is a flag, not a count: a second lock changes nothing and the first unlock ends it.
    // Unlocking rebuilds the list because Expand, Collapse and InsertChild leave the rows alone in
    // the meantime.
    m_refreshLock = on;
    if (!on)
        RebuildRows(false);
}

int32_t CTreeCtrl::RowAtY(int32_t y) const
{
    const int32_t count = static_cast<int32_t>(m_rows.size());
    if (count == 0)
        return -1;
    // y is in the same measure as the row tops. Above them the answer is row 1, or the root's row
    // 0 if it stands alone; past the last row's bottom it is -1.
    if (y < 0)
        return count > 1 ? 1 : 0;
    if (count == 1)
        return -1;
    const CTreeRow& last = m_rows.back();
    if (y > last.top + last.node->GetRowHeight())
        return -1;
    if (y == 0)
        return 1;
    // The largest index whose top is less than y.
    int32_t lo = 1;
    int32_t hi = count - 1;
    while (lo < hi) {
        // Rounding mid up makes `lo = mid` advance on every turn. Since the test is strict, a y
        // equal to a later row's top belongs to the row above: with tops 0, 20 and 40, y 20 gives
        // row 1 and y 21 gives row 2.
        const int32_t mid = (lo + hi + 1) / 2;
        if (m_rows[static_cast<size_t>(mid)].top < y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void CTreeCtrl::InsertChild(CTreeNode* parent, CTreeNode* node, int32_t siblingKey, bool after, bool first)
{
    auto& children = parent->m_children;
    // `first` wins over the other arguments; then a siblingKey of -1 means the end or the start,
    // and a key that no sibling has means the end. With keys 10, 20, 30 and siblingKey 20, the
    // position is 2 for after and 1 for before.
    size_t position = children.size();
    if (first) {
        position = 0;
    } else if (!children.empty()) {
        if (siblingKey == -1) {
            position = after ? children.size() : 0;
        } else {
            // For `after`, the last child need not be examined: a match there means the end, which
            // is the default already.
            const size_t examined = after ? children.size() - 1 : children.size();
            position = children.size();
            for (size_t i = 0; i < examined; ++i)
                if (children[i]->m_key == siblingKey) {
                    position = after ? i + 1 : i;
                    break;
                }
        }
    }
    if (children.capacity() == children.size())
        children.reserve(std::max<size_t>(20, children.size() * 2));
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), node);
    Renumber(parent, position);
    node->m_parent = parent;
    node->m_state &= ~CTreeNode::kLastChild;
    if (position == children.size() - 1) {
        node->m_state |= CTreeNode::kLastChild;
        if (position > 0)
            children[position - 1]->m_state &= ~CTreeNode::kLastChild;
    }
    PropagateHeight(parent, node->IsExpanded() ? node->m_subtreeHeight : node->GetRowHeight());
    // Rows: the node (and its shown descendants) go in where it now stands.
    if (m_refreshLock || parent->m_row < 0 || !parent->IsExpanded())
        return;
    // InsertRowsAfter puts rows at `row` + 1, hence the - 1 on the row of whatever follows. If the
    // next sibling stands in row 9, `row` is 8 and the node enters at 9, pushing the sibling down.
    int32_t row;
    if (position + 1 < children.size() && children[position + 1]->m_row >= 0) {
        row = children[position + 1]->m_row - 1;
    } else {
        // After the parent's whole shown subtree: the first row that
        // follows it in display order, else the end.
        row = static_cast<int32_t>(m_rows.size()) - 1;
        for (const CTreeNode* p = parent; p && p->m_parent; p = p->m_parent) {
            const int32_t index = IndexInParent(p);
            const CTreeNode* next = p->m_parent->GetChild(index + 1);
            if (next && next->m_row >= 0) {
                row = next->m_row - 1;
                break;
            }
        }
    }
    InsertRowsAfter(row, node, true);
    RecalcLayout();
}

// Unlinks the node with its subtree intact. The maps still list it, and the caller becomes
// responsible for moving it back or deleting it. m_parent is cleared last because IndexInParent
// reads it. A node without a parent is left as it is, which lets MoveNode reattach kept nodes.
void CTreeCtrl::DetachChild(CTreeNode* node)
{
    CTreeNode* parent = node->m_parent;
    if (!parent)
        return;
    RemoveRowsOf(node, true);
    auto& children = parent->m_children;
    const int32_t index = IndexInParent(node);
    if (index < 0)
        return;
    children.erase(children.begin() + index);
    Renumber(parent, static_cast<size_t>(index));
    if (!children.empty())
        children.back()->m_state |= CTreeNode::kLastChild;
    node->m_state &= ~CTreeNode::kLastChild;
    PropagateHeight(parent, -(node->IsExpanded() ? node->m_subtreeHeight : node->GetRowHeight()));
    node->m_parent = nullptr;
}

int32_t CTreeCtrl::AddNode(int32_t parentId, const char* text, int32_t key, const char* parameter, int32_t siblingKey,
                           bool after, bool first)
{
    CTreeNode* parent = parentId == -1 ? &m_root : FindNodeById(parentId);
    if (!parent)
        return -1;
    auto* node = new CTreeNode(this, true);
    node->m_key = key;
    node->m_parameter = parameter ? parameter : "";
    CTreeNodeItem* item = node->GetColumnItem(0);
    item->text = text ? text : "";
    if (m_leafImages[0] != -1 || m_leafImages[1] != -1) {
        item->Images().collapsed = m_leafImages[0];
        item->Images().expanded = m_leafImages[1];
    }
    if (m_columnsOwnedItems)
        node->SetOwnColumnCount(GetColumnCount());
    // Insertion comes before measuring: the node starts with a height of 0, and a later height
    // change can reach the ancestors and rows only once m_parent and m_row are set.
    InsertChild(parent, node, siblingKey, after, first);
    EnterMaps(node);
    // Measured in place: the new height reaches the ancestors and rows.
    if (node->RecalcExtent(false, false) && node->m_row >= 0)
        RecalcLayout();
    return node->m_id;
}

bool CTreeCtrl::MoveNode(int32_t nodeId, int32_t newParentId, int32_t siblingKey, bool after, bool first)
{
    CTreeNode* node = nodeId == 0 ? nullptr : FindNodeById(nodeId);
    CTreeNode* parent = newParentId == -1 ? &m_root : FindNodeById(newParentId);
    // The root can't be moved, and a parent inside the node's own subtree is refused because the
    // branch would then hang from itself.
    if (!node || !parent || parent->HasAncestorOrSelf(node))
        return false;
    DetachChild(node);
    InsertChild(parent, node, siblingKey, after, first);
    return true;
}

bool CTreeCtrl::RemoveNode(CTreeNode* node, bool keep)
{
    if (!node || !node->m_parent)
        return false;
    if (IndexInParent(node) < 0)
        return false;
    // Read now, because DetachChild sets m_row to -1. The checks below climb parent links, so they
    // need a subtree that is not yet deleted.
    const int32_t row = node->m_row;
    const bool wasCurrent = m_current && m_current->HasAncestorOrSelf(node);
    const bool hotGone = m_hot && m_hot->HasAncestorOrSelf(node);
    const bool dropGone = m_dropHighlight && m_dropHighlight->HasAncestorOrSelf(node);
    DetachChild(node);
    if (hotGone)
        m_hot = nullptr;
    if (dropGone)
        m_dropHighlight = nullptr;
    if (wasCurrent)
        m_current = nullptr;
    if (!keep) {
        LeaveMapsDeep(node);
        delete node;
        m_scanParent = nullptr;  // a scan in progress ends
    }
    if (wasCurrent && row >= 0 && m_rows.size() > 1) {
        // The row that moved into the gap becomes current, held to 1..last so the root is not
        // picked. If row 5 was the last and went away, five rows remain and row 4 is taken.
        const int32_t index = std::max(1, std::min(row, static_cast<int32_t>(m_rows.size()) - 1));
        m_current = m_rows[static_cast<size_t>(index)].node;
        if (m_nodeClickOnDelete)
            OnNodeClick(m_current, false);
    }
    return true;
}

void CTreeCtrl::DeleteDetachedNodes()
{
    // A kept node stays in the maps with no parent until it is moved back;
    // the top node of each such subtree owns the rest.
    std::vector<CTreeNode*> tops;
    // Gathered first, since LeaveMapsDeep erases from m_idMap and would upset the loop over it.
    for (const auto& [id, node] : m_idMap)
        if (node && !node->m_parent && node != &m_root && node != &m_header)
            tops.push_back(node);
    for (CTreeNode* node : tops) {
        LeaveMapsDeep(node);
        delete node;
    }
}

void CTreeCtrl::ClearNodes()
{
    // Detached nodes are found through m_idMap, so they are deleted before it is cleared.
    DeleteDetachedNodes();
    m_root.ClearChildren();
    m_idMap.clear();
    m_keyMap.clear();
    m_root.m_subtreeHeight = m_root.GetRowHeight();
    m_root.m_state = (m_root.m_state | CTreeNode::kExpanded) & ~CTreeNode::kCollapsed;
    m_rows.assign(1, CTreeRow{0, &m_root});
    m_root.m_row = 0;
    m_current = m_dropHighlight = m_hot = nullptr;
    m_scanParent = nullptr;
    m_maxRowWidthDirty = true;
    RecalcLayout();
}

bool CTreeCtrl::ExpandNode(CTreeNode* node)
{
    if (!node)
        return false;
    const bool hasChildren = node->GetChildCount() > 0;
    // The handler is asked, and can refuse, only when there are children. OnItemExpanded is sent
    // even if the node was already expanded; the result tells whether the state changed, and a
    // refusal also gives false.
    if (hasChildren && !OnItemExpanding(node))
        return false;
    const bool changed = node->Expand();
    Redraw();
    OnItemExpanded(node);
    return changed;
}

bool CTreeCtrl::CollapseNode(CTreeNode* node)
{
    if (!node)
        return false;
    const bool hasChildren = node->GetChildCount() > 0;
    if (hasChildren && !OnItemCollapsing(node))
        return false;
    const bool changed = node->Collapse();
    OnItemCollapsed(node);
    Redraw();
    return changed;
}

void CTreeCtrl::SelectNode(CTreeNode* node, bool bringIntoView, bool redraw, int32_t viewMode)
{
    m_current = node;
    if (!node)
        return;
    // Ancestors open through Expand, so no events are sent and no handler can refuse. Going
    // upward, the inner ones have no row yet and only change state; the outermost collapsed one
    // then adds the rows for the whole opened path. This comes before EnsureNodeVisible so that,
    // unless refresh is locked, the node has a row by then.
    for (CTreeNode* p = node->m_parent; p; p = p->m_parent)
        if (!p->IsExpanded())
            p->Expand();
    if (bringIntoView)
        EnsureNodeVisible(node, viewMode);
    if (redraw)
        Redraw();
}

namespace {

void MarkDescendants(CTreeCtrl* tree, CTreeNode* node, bool state, bool withEvents)
{
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        CTreeNode* child = node->GetChild(i);
        if (withEvents && tree && !tree->OnItemMark(child))
            continue;
        child->SetMarkedBit(state);
        MarkDescendants(tree, child, state, withEvents);
    }
}

}  // namespace

void CTreeNode::MarkSubtree(bool mark)
{
    MarkDescendants(m_tree, this, mark, m_tree && m_tree->m_markSubTreeEvent);
}

CTreeNode* CTreeNode::GetFirstCollapsedAncestor() const
{
    for (CTreeNode* p = m_parent; p; p = p->m_parent)
        if (!p->IsExpanded())
            return p;
    return nullptr;
}

void CTreeCtrl::SetDropHighlightNode(CTreeNode* node)
{
    m_dropHighlight = node;
    Redraw();
}

void CTreeCtrl::SetHotNode(CTreeNode* node)
{
    m_hot = node;
    Redraw();
}

void CTreeCtrl::MarkNode(CTreeNode* node, int32_t value, int32_t subtree, bool redraw)
{
    if (!node || !OnItemMark(node))
        return;
    // -1 flips the node's own mark, a positive value sets it, and 0 or another negative clears it.
    // Descendants, when included, get that same state, not a flip of their own: flipping a marked
    // node clears those below it too.
    const bool state = value == -1 ? !node->IsMarked() : value > 0;
    node->SetMarkedBit(state);
    if (subtree == 1 || (subtree == -1 && m_markSubTree))
        MarkDescendants(this, node, state, m_markSubTreeEvent);
    if (redraw)
        Redraw();
}

void CTreeCtrl::BeginScan()
{
    m_scanParent = &m_root;
    m_scanIndex = 0;
}

CTreeNode* CTreeCtrl::Scan()
{
    // m_scanIndex is the next child of m_scanParent to hand out. A node with children becomes the
    // new parent before it is returned, and a used-up list resumes after its owner one level up.
    // With A (child a) and B under the root, the calls give A, a, B, then null until BeginScan is
    // called again. Collapsed branches are included.
    while (m_scanParent) {
        if (m_scanIndex < m_scanParent->GetChildCount()) {
            CTreeNode* child = m_scanParent->GetChild(m_scanIndex);
            if (child->GetChildCount() > 0) {
                m_scanParent = child;
                m_scanIndex = 0;
            } else {
                ++m_scanIndex;
            }
            return child;
        }
        if (m_scanParent == &m_root) {
            m_scanParent = nullptr;
            break;
        }
        CTreeNode* done = m_scanParent;
        m_scanParent = done->m_parent;
        m_scanIndex = IndexInParent(done) + 1;
    }
    return nullptr;
}

CTreeColumn* CTreeCtrl::GetColumnAt(int32_t index)
{
    if (index < 0)
        return nullptr;
    if (index >= GetColumnCount())
        SetColumnCount(index + 1);
    return &m_columns[static_cast<size_t>(index)];
}

void CTreeCtrl::SetColumnCount(int32_t count)
{
    if (count < 0)
        count = 0;
    m_columns.resize(static_cast<size_t>(count));
    // Both vectors keep the same length; -1 marks a width not set and is also what GetColumnWidth
    // returns for an index out of range.
    m_columnWidths.resize(static_cast<size_t>(count), -1);
    m_maxRowWidthDirty = true;
}

int32_t CTreeCtrl::GetColumnWidth(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_columnWidths.size())
               ? m_columnWidths[static_cast<size_t>(index)]
               : -1;
}

void CTreeCtrl::SetColumnWidth(int32_t index, int32_t width)
{
    if (index < 0)
        return;
    if (index >= GetColumnCount())
        SetColumnCount(index + 1);
    m_columnWidths[static_cast<size_t>(index)] = width;
    m_maxRowWidthDirty = true;
}

namespace {

template <typename Fn>
void ForTreeColumns(CTreeCtrl* tree, int32_t column, Fn fn)
{
    if (column >= 0) {
        fn(tree->GetColumnAt(column)->Format());
        return;
    }
    for (int32_t i = 0; i < tree->GetColumnCount(); ++i)
        fn(tree->GetColumnAt(i)->Format());
}

}  // namespace

void CTreeCtrl::SetColumnFont(int32_t column, uint32_t flags, const CTreeFontValues& values)
{
    ForTreeColumns(this, column, [&](CTreeFormat& f) { ApplyTreeFont(f, flags, values); });
}

void CTreeCtrl::SetColumnColor(int32_t column, uint32_t flags, int32_t color)
{
    ForTreeColumns(this, column, [&](CTreeFormat& f) { ApplyTreeColor(f, flags, color); });
}

void CTreeCtrl::SetColumnBorder(int32_t column, uint32_t flags, int32_t width)
{
    ForTreeColumns(this, column, [&](CTreeFormat& f) { ApplyTreeBorder(f, flags, width, false); });
}

void CTreeCtrl::SetColumnBorderColor(int32_t column, uint32_t flags, int32_t color)
{
    ForTreeColumns(this, column, [&](CTreeFormat& f) { ApplyTreeBorder(f, flags, color, true); });
}

int32_t CTreeCtrl::GetColumnBorder(int32_t column, uint32_t flags)
{
    CTreeColumn* c = GetColumnAt(column < 0 ? GetColumnCount() - 1 : column);
    return ReadTreeBorder(c ? c->format.get() : nullptr, flags, false);
}

int32_t CTreeCtrl::GetColumnBorderColor(int32_t column, uint32_t flags)
{
    CTreeColumn* c = GetColumnAt(column < 0 ? GetColumnCount() - 1 : column);
    return ReadTreeBorder(c ? c->format.get() : nullptr, flags, true);
}

void CTreeCtrl::SetColumnAlignment(int32_t column, int32_t alignment)
{
    ForTreeColumns(this, column, [&](CTreeFormat& f) { f.alignment = alignment; });
}

void CTreeCtrl::SetColumnFormatFlags(int32_t column, int32_t flags)
{
    ForTreeColumns(this, column, [&](CTreeFormat& f) { f.textFormat = flags; });
}

namespace {

struct NodeCursorFill {
    CTreeCtrl* tree;
    CDataCursor* cursor;
    bool markedOnly;
    int32_t parameterField;
    int32_t textField;
};

bool AppendNodeRows(const NodeCursorFill& fill, CTreeNode* node, int32_t depth)
{
    if (depth > kMaxTreeDepth)
        return true;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        CTreeNode* child = node->GetChild(i);
        // An unmarked node is left out of the cursor, but its children are still visited, as they
        // may be marked.
        if (!fill.markedOnly || child->IsMarked()) {
            CDataCursor* c = fill.cursor;
            if (!c->AppendBlank())
                return false;
            c->SetInt(0, child->GetId());
            c->SetInt(1, child->GetKey());
            c->SetInt(2, child->GetParent() ? child->GetParent()->GetId() : 0);
            c->SetInt(3, child->GetChildCount());
            if (fill.parameterField >= 0)
                c->SetText(fill.parameterField, child->GetParameter().GetText());
            if (fill.textField >= 0)
                c->SetText(fill.textField, child->GetColumnText(0).GetText());
            const int32_t mark = c->FindField("mark");
            CEvalValue flag;
            flag.SetLogical(child->IsMarked());
            c->SetValue(mark, flag);
            flag.SetLogical(fill.tree->GetCurrentNode() == child);
            c->SetValue(mark + 1, flag);
            flag.SetLogical(fill.tree->GetDropHighlightNode() == child);
            c->SetValue(mark + 2, flag);
        }
        if (!AppendNodeRows(fill, child, depth + 1))
            return false;
    }
    return true;
}

}  // namespace

bool CTreeCtrl::FillNodeCursor(bool markedOnly, int32_t startId, CDataCursor* cursor, int32_t parameterWidth,
                               int32_t textWidth)
{
    if (!cursor)
        return false;
    // AppendNodeRows writes the first four fields by position and the last two relative to mark,
    // so the order here must stay in step with it.
    CString structure = "(id int, key int, parent int, childcount int,\t\t";
    CString part;
    if (parameterWidth > 0) {
        part.Format("param char( %d ),", parameterWidth);
        structure += part;
    }
    if (textWidth > 0) {
        part.Format("text char( %d ),", textWidth);
        structure += part;
    }
    structure += "mark logical, selected logical, drophilight logical)";
    if (cursor->Create(structure.GetText()) != 0)
        return false;
    // An unknown start id leaves the new cursor empty and still counts as success. The start node
    // itself gets no row; the cursor takes the nodes below it.
    CTreeNode* start = startId == 0 ? &m_root : FindNodeById(startId);
    if (!start)
        return true;
    NodeCursorFill fill{this, cursor, markedOnly, parameterWidth > 0 ? cursor->FindField("param") : -1,
                        textWidth > 0 ? cursor->FindField("text") : -1};
    return AppendNodeRows(fill, start, 1);
}
