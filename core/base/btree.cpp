/*
 * Keeps typed keys in a tree whose root hangs on the right link of a head node, so replacing the
 * root is the same store as replacing another child. Nodes have no parent link: Insert and Remove
 * record the way down in a Path, change the tree, then walk back up, correcting balances and
 * storing what Rebalance returns in the link above. The comparator and compare mode must give the
 * same order for as long as the tree holds nodes. The functions at the end convert a single typed
 * value without a tree.
 */
#include "core/base/btree.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/alloc.h"
#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"
#include "platform/kernel/trynew.h"

namespace {

// An AVL tree of 2^31 nodes is less than 46 levels high.
constexpr int kMaxDepth = 96;

// Reads up to sizeof(T) key bytes; a short key reads as zero-extended.
template <class T>
T ReadKey(const CBTreeNode* key)
{
    // The bytes are copied, not read through a cast pointer, so key data needs no alignment; a
    // negative size reads as 0.
    T v{};
    size_t n = key->size < 0 ? 0 : static_cast<size_t>(key->size);
    std::memcpy(&v, key->data, n < sizeof(T) ? n : sizeof(T));
    return v;
}

template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// strncmp over n bytes, optionally through the upper-case map.
int CompareText(const unsigned char* a, const unsigned char* b, int n, bool noCase)
{
    // Bytes are compared unsigned, so without the map those above 127 sort after ASCII. A shared
    // NUL ends both texts early.
    for (int i = 0; i < n; ++i) {
        unsigned char ca = noCase ? g_upperCaseMap[a[i]] : a[i];
        unsigned char cb = noCase ? g_upperCaseMap[b[i]] : b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int CompareBytes(const void* a, const void* b, int n)
{
    if (n <= 0)
        return 0;
    int r = std::memcmp(a, b, static_cast<size_t>(n));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Restores the balance of a subtree whose root has balance +2 or -2 and
// returns the new subtree root. `shorter` tells whether the subtree is now
// one level lower than it was with the imbalance (always so after an
// insertion; after a deletion a single rotation around a balanced child
// keeps the height).
CBTreeNode* Rebalance(CBTreeNode* x, bool* shorter)
{
    // The right side is two levels higher. In the chain 1, 2, 3 to the right, x is 1 and y is 2: y
    // moves up, takes 1 as its left child, and both balances become 0.
    if (x->balance > 0) {
        CBTreeNode* y = x->right;
        if (y->balance >= 0) {
            x->right = y->left;
            y->left = x;
            *shorter = y->balance != 0;
            // x must be set before y, because both lines read y's old balance.
            x->balance = y->balance == 0 ? 1 : 0;
            y->balance = y->balance == 0 ? -1 : 0;
            return y;
        }
        // y leans the other way, so z, which lies between x and y, moves up instead: with x = 1, y
        // = 3 and z = 2, node 2 ends up above 1 and 3.
        CBTreeNode* z = y->left;
        y->left = z->right;
        z->right = y;
        x->right = z->left;
        z->left = x;
        // If z leaned right, its shorter left subtree went to x, which now leans left; y is the
        // mirror case. z's balance is cleared last because both lines read it.
        x->balance = z->balance > 0 ? -1 : 0;
        y->balance = z->balance < 0 ? 1 : 0;
        z->balance = 0;
        *shorter = true;
        return z;
    }
    CBTreeNode* y = x->left;
    if (y->balance <= 0) {
        x->left = y->right;
        y->right = x;
        *shorter = y->balance != 0;
        x->balance = y->balance == 0 ? -1 : 0;
        y->balance = y->balance == 0 ? 1 : 0;
        return y;
    }
    CBTreeNode* z = y->right;
    y->right = z->left;
    z->left = y;
    x->left = z->right;
    z->right = x;
    x->balance = z->balance < 0 ? 1 : 0;
    y->balance = z->balance > 0 ? -1 : 0;
    z->balance = 0;
    *shorter = true;
    return z;
}

// The path from the head down to a place in the tree: each entry is a node
// and the side taken below it (true = right). Entry 0 is the head node,
// whose right link is the root.
struct Path {
    CBTreeNode* node[kMaxDepth];
    bool right[kMaxDepth];
    int depth = 0;

    void Push(CBTreeNode* n, bool toRight)
    {
        node[depth] = n;
        right[depth] = toRight;
        ++depth;
    }
    // Returns the parent's link itself, so assigning to it hangs another subtree in that place.
    CBTreeNode*& Link(int i) { return right[i] ? node[i]->right : node[i]->left; }
};

}  // namespace

CBTreeNode::~CBTreeNode()
{
    MemRealloc(extraValues, 0, false);
}

// m_head is null if the allocation fails; the other methods test for that, and RemoveAll tries
// again.
CBTree::CBTree() : m_head(TryNew<CBTreeNode>()) {}

CBTree::~CBTree()
{
    RemoveAll();
    delete m_head;
}

int CBTree::CompareKeys(const CBTreeNode* a, const CBTreeNode* b) const
{
    if (!a || !b || !a->data || !b->data)
        return 0;
    // Keys of different types are ordered by type code alone: an int key (1) sorts before a text
    // key (2).
    if (a->type != b->type)
        return a->type < b->type ? -1 : 1;
    int common = a->size < b->size ? a->size : b->size;
    // Numbers are ordered by their bytes in memory here: on a little-endian machine 256 (00 01 00
    // 00) sorts before 1 (01 00 00 00).
    if (m_compareMode == 0)
        return CompareBytes(a->data, b->data, common);

    switch (a->type) {
    case CBTreeNode::kInt: return Order(ReadKey<int32_t>(a), ReadKey<int32_t>(b));
    case CBTreeNode::kDouble: return Order(ReadKey<double>(a), ReadKey<double>(b));
    case CBTreeNode::kLogical: return Order(ReadKey<uint8_t>(a), ReadKey<uint8_t>(b));
    case CBTreeNode::kDateTime: {
        CDateTime da, db;
        da.date = ReadKey<uint64_t>(a) & 0xFFFFFFFFu;
        da.time = static_cast<int32_t>(ReadKey<uint64_t>(a) >> 32);
        db.date = ReadKey<uint64_t>(b) & 0xFFFFFFFFu;
        db.time = static_cast<int32_t>(ReadKey<uint64_t>(b) >> 32);
        if (da.IsEqual(db))
            return 0;
        return da.IsLess(db) ? -1 : 1;
    }
    case CBTreeNode::kText:
    case CBTreeNode::kTextNoCase: {
        int r = CompareText(static_cast<const unsigned char*>(a->data), static_cast<const unsigned char*>(b->data),
                            common, a->type == CBTreeNode::kTextNoCase);
        // When the common part is equal the sizes decide, except in mode 1: "ab" against "abc"
        // gives 0 in mode 1 and -1 in mode 2.
        if (r != 0 || a->size == b->size || m_compareMode == 1)
            return r;
        return a->size < b->size ? -1 : 1;
    }
    default: {
        int r = CompareBytes(a->data, b->data, common);
        if (r != 0 || a->size == b->size)
            return r;
        return a->size < b->size ? -1 : 1;
    }
    }
}

bool CBTree::AddExtraValue(CBTreeNode* node, void* value)
{
    // The node's own value stays. Inserting v1, v2 and v3 under one key leaves v1 as the value and
    // v3 as the single extra.
    if (m_duplicateMode != 0) {
        if (!node->extraValues) {
            void* p = MemRealloc(nullptr, sizeof(void*), false);
            if (!p)
                return false;
            node->extraValues = static_cast<void**>(p);
        }
        node->extraValues[0] = value;
        node->extraCount = 1;
        return true;
    }
    if (node->extraCount == INT_MAX)
        return false;
    size_t need = sizeof(void*) * (static_cast<size_t>(node->extraCount) + 1);
    // No capacity is stored, so the block is asked for its size. Growing for a tenth 8-byte
    // pointer requests 80 + 40 = 120 bytes, room for 15.
    if (MemSize(node->extraValues) < need) {
        // Grow by half again so that many equal keys stay linear.
        size_t want = need + need / 2;
        void* p = MemRealloc(node->extraValues, want, false);
        if (!p)
            return false;
        node->extraValues = static_cast<void**>(p);
    }
    node->extraValues[node->extraCount++] = value;
    return true;
}

CBTreeNode* CBTree::Insert(const CBTreeNode* key, CBTreeCompare comparator)
{
    if (!m_head || !key || !key->data || key->size <= 0)
        return nullptr;

    Path path;
    path.Push(m_head, true);
    for (CBTreeNode* n = m_head->right; n;) {
        int c = comparator ? comparator(key, n) : CompareKeys(key, n);
        if (c == 0)
            return AddExtraValue(n, key->value) ? n : nullptr;
        if (c != -1 && c != 1)
            return nullptr;
        if (path.depth == kMaxDepth)
            return nullptr;
        path.Push(n, c > 0);
        n = c > 0 ? n->right : n->left;
    }

    CBTreeNode* node = TryNew<CBTreeNode>();
    if (!node)
        return nullptr;
    // Both allocations come before the node is linked, so a failure leaves the tree as it was.
    node->data = MemRealloc(nullptr, static_cast<size_t>(key->size), false);
    if (!node->data) {
        delete node;
        return nullptr;
    }
    std::memcpy(node->data, key->data, static_cast<size_t>(key->size));
    node->type = key->type;
    node->size = key->size;
    node->value = key->value;
    path.Link(path.depth - 1) = node;

    // Walk back up while the subtree below grew one level.
    for (int i = path.depth - 1; i > 0; --i) {
        CBTreeNode* p = path.node[i];
        // A balance of 0 means the lower side was filled and the height is unchanged; +1 or -1
        // means p was even and has grown, so the walk goes on. At +2 or -2 one rebalance restores
        // the former height, so shorter is not needed. Inserting 1, 2, 3 brings node 1 to +2, and
        // node 2 becomes the root.
        p->balance += path.right[i] ? 1 : -1;
        if (p->balance == 0)
            break;
        if (p->balance == 1 || p->balance == -1)
            continue;
        bool shorter;
        path.Link(i - 1) = Rebalance(p, &shorter);
        break;
    }
    return node;
}

bool CBTree::Find(const CBTreeNode* key, CBTreeCompare comparator, CBTreeNode** node, CBTreeNode** parent) const
{
    if (node)
        *node = nullptr;
    if (parent)
        *parent = nullptr;
    // A comparator may work without key bytes, so they are required only for CompareKeys.
    if (!m_head || !key || (!comparator && !key->data))
        return false;
    CBTreeNode* up = m_head;
    for (CBTreeNode* n = m_head->right; n;) {
        int c = comparator ? comparator(key, n) : CompareKeys(key, n);
        if (c == 0) {
            if (node)
                *node = n;
            if (parent)
                *parent = up;
            return true;
        }
        if (c != -1 && c != 1)
            return false;
        up = n;
        n = c > 0 ? n->right : n->left;
    }
    return false;
}

bool CBTree::Remove(const CBTreeNode* key, CBTreeCompare comparator)
{
    if (!m_head || !key || (!comparator && !key->data))
        return false;

    Path path;
    path.Push(m_head, true);
    CBTreeNode* found = nullptr;
    for (CBTreeNode* n = m_head->right; n;) {
        int c = comparator ? comparator(key, n) : CompareKeys(key, n);
        if (c == 0) {
            found = n;
            break;
        }
        if ((c != -1 && c != 1) || path.depth == kMaxDepth)
            return false;
        path.Push(n, c > 0);
        n = c > 0 ? n->right : n->left;
    }
    if (!found)
        return false;

    if (!found->right) {
        path.Link(path.depth - 1) = found->left;
    } else if (!found->left) {
        path.Link(path.depth - 1) = found->right;
    } else {
        // The in-order predecessor takes the place of the deleted node.
        int slot = path.depth;
        // found is entered with its left side because that is the side about to lose a node.
        path.Push(found, false);
        CBTreeNode* pred = found->left;
        while (pred->right) {
            path.Push(pred, true);
            pred = pred->right;
        }
        // Must come before the next line: when pred is found's own left child, this link is
        // found->left itself, and pred would otherwise become its own left child.
        path.Link(path.depth - 1) = pred->left;
        pred->left = found->left;
        pred->right = found->right;
        pred->balance = found->balance;
        path.Link(slot - 1) = pred;
        // The walk back up must adjust pred, not the node that is about to be freed.
        path.node[slot] = pred;
    }

    // Walk back up while the subtree below lost one level.
    for (int i = path.depth - 1; i > 0; --i) {
        CBTreeNode* p = path.node[i];
        // The signs are opposite to Insert. A result of +1 or -1 means p was even and keeps its
        // height; 0 means its higher side shrank, so the parent must be adjusted too.
        p->balance += path.right[i] ? -1 : 1;
        if (p->balance == 1 || p->balance == -1)
            break;
        if (p->balance == 0)
            continue;
        bool shorter;
        path.Link(i - 1) = Rebalance(p, &shorter);
        if (!shorter)
            break;
    }

    FreeNode(found, false);
    return true;
}

void CBTree::FreeNode(CBTreeNode* node, bool withExtras)
{
    MemRealloc(node->data, 0, false);
    node->data = nullptr;
    if (m_freeCallback) {
        if (node->value)
            m_freeCallback(node->value, m_userData);
        // The extra values are handed over before the delete below, whose destructor frees their
        // array.
        if (withExtras) {
            for (int i = 0; i < node->extraCount; ++i) {
                if (node->extraValues[i])
                    m_freeCallback(node->extraValues[i], m_userData);
            }
        }
    }
    delete node;
}

void CBTree::RemoveAll()
{
    if (!m_head) {
        m_head = TryNew<CBTreeNode>();
        return;
    }
    // Free the nodes without recursion: rotate left children up until a node
    // has none, then free it and go on with its right subtree.
    CBTreeNode* n = m_head->right;
    while (n) {
        if (n->left) {
            CBTreeNode* l = n->left;
            n->left = l->right;
            l->right = n;
            n = l;
        } else {
            CBTreeNode* next = n->right;
            FreeNode(n, true);
            n = next;
        }
    }
    m_head->right = m_head->left = nullptr;
    m_head->balance = 0;
}

int CBTree::Traverse(CBTreeVisit visit, void* userData) const
{
    if (!m_head || !visit)
        return 0;
    CBTreeNode* stack[kMaxDepth];
    int depth = 0;
    int result = 0;
    CBTreeNode* n = m_head->right;
    while (n || depth > 0) {
        while (n) {
            if (depth == kMaxDepth)
                return result;  // not a balanced tree: stop rather than overrun
            stack[depth++] = n;
            n = n->left;
        }
        n = stack[--depth];
        // A flagged node is not visited, but its subtrees are. n->right is read after visit
        // returns, so visit must not free the node.
        if (!(n->type & CBTreeNode::kSkipFlag))
            result = visit(n, userData);
        n = n->right;
    }
    return result;
}

int32_t TypedValueGetType(const CBTreeNode* value)
{
    return value ? value->type : 0;
}

namespace {
// The key bytes of a text value as a NUL-terminated string.
std::string TextOf(const CBTreeNode* value)
{
    if (!value->data || value->size <= 0)
        return std::string();
    const char* p = static_cast<const char*>(value->data);
    // The bytes need no NUL: size bounds the search, and an earlier NUL ends the text.
    return std::string(p, strnlen(p, static_cast<size_t>(value->size)));
}

bool HasData(const CBTreeNode* value)
{
    return value && value->data && value->size > 0;
}
}  // namespace

int32_t TypedValueToInt(const CBTreeNode* value)
{
    if (!HasData(value))
        return 0;
    // A type code with the skip flag added matches no case here and gives 0.
    switch (value->type) {
    case CBTreeNode::kInt: return ReadKey<int32_t>(value);
    case CBTreeNode::kText:
    case CBTreeNode::kTextNoCase: return TextToInt(TextOf(value).c_str());
    case CBTreeNode::kDouble: return DoubleToInt(ReadKey<double>(value));
    case CBTreeNode::kLogical: return ReadKey<uint8_t>(value) ? 1 : 0;
    default: return 0;
    }
}

double TypedValueToDouble(const CBTreeNode* value)
{
    if (!HasData(value))
        return 0;
    switch (value->type) {
    case CBTreeNode::kInt: return ReadKey<int32_t>(value);
    case CBTreeNode::kText:
    case CBTreeNode::kTextNoCase: return StrToDouble(TextOf(value).c_str());
    case CBTreeNode::kDouble: return ReadKey<double>(value);
    case CBTreeNode::kLogical: return ReadKey<uint8_t>(value) ? 1 : 0;
    default: return 0;
    }
}
