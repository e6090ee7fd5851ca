// Height-balanced (AVL) binary search tree of typed keys with attached
// values, used as a sorted map, and the typed-value record of its nodes.
#pragma once

#include <cstdint>
#include <utility>

// A typed value; as a tree node it also holds the links and balance.
// Kept an aggregate so that keys can be built in place:
//   int32_t v = 5; CBTreeNode key{.type = CBTreeNode::kInt, .data = &v, .size = 4};
// Copying a node that holds extra values would free their array twice.
struct CBTreeNode {
    // Key types.
    static constexpr int32_t kInt = 1;          // 4-byte signed integer
    static constexpr int32_t kText = 2;         // text compared with case
    static constexpr int32_t kDouble = 3;       // 8-byte double
    static constexpr int32_t kLogical = 5;      // 1 byte
    static constexpr int32_t kDateTime = 6;     // CDateTime, 8 bytes
    static constexpr int32_t kBinary = 7;       // raw bytes
    static constexpr int32_t kTextNoCase = 8;   // text compared without case
    static constexpr int32_t kSkipFlag = 0x10;  // tree walks skip the node

    int32_t type = 0;
    void* data = nullptr;         // key bytes (owned by tree nodes)
    int32_t size = 0;             // number of key bytes
    void* value = nullptr;        // payload attached to the key
    int32_t balance = 0;          // height(right) - height(left): -1, 0 or +1
    CBTreeNode* right = nullptr;  // greater keys
    CBTreeNode* left = nullptr;   // smaller keys
    int32_t extraCount = 0;       // values added later for the same key
    void** extraValues = nullptr;

    // Frees the extra-value array (not the key bytes).
    ~CBTreeNode();
};

// A comparison replacing the tree's own: -1, 0 or 1 for a against b.
using CBTreeCompare = int (*)(const CBTreeNode* a, const CBTreeNode* b);
// Receives a value that leaves the tree, with the tree's user data.
using CBTreeFree = void (*)(void* value, void* userData);
// Called for each node of a walk; the last result is returned by Traverse.
using CBTreeVisit = int (*)(CBTreeNode* node, void* userData);

class CBTree {
public:
    CBTree();
    CBTree(const CBTree&) = delete;
    CBTree& operator=(const CBTree&) = delete;
    virtual ~CBTree();

    // Adds a copy of the key (type, size, value and the key bytes). For a
    // key that is already present no node is added: the value goes to the
    // existing node's extra values (duplicate mode 0 appends it, any other
    // mode makes it the only extra value) and that node is returned. Null
    // for a key without data or with size <= 0, when memory runs out, or
    // when the comparator answers anything but -1, 0 or 1.
    CBTreeNode* Insert(const CBTreeNode* key, CBTreeCompare comparator = nullptr);
    // Iterative search from the root. True with the node and its parent
    // (the head node for the root) when an equal key exists. Either output
    // may be null. A null key, or a key without data under the tree's own
    // comparison, is never found.
    bool Find(const CBTreeNode* key, CBTreeCompare comparator = nullptr, CBTreeNode** node = nullptr,
              CBTreeNode** parent = nullptr) const;
    // Deletes the node of an equal key: frees its key bytes, hands its value
    // (not its extra values) to the free callback and frees the extra-value
    // array. True when found.
    bool Remove(const CBTreeNode* key, CBTreeCompare comparator = nullptr);
    // In-order walk (ascending keys) calling visit for every node whose type
    // lacks the skip flag; returns the last result (0 when none was called).
    // The tree must not change during the walk.
    int Traverse(CBTreeVisit visit, void* userData) const;
    // Frees every node; the free callback receives each value and each extra
    // value (null values are not passed).
    void RemoveAll();
    // Exchanges the nodes of two trees; the settings stay with each tree.
    void SwapNodes(CBTree& other) { std::swap(m_head, other.m_head); }

    // The tree's own comparison of a against b under its comparison mode.
    int CompareKeys(const CBTreeNode* a, const CBTreeNode* b) const;

    CBTreeNode* GetHead() const { return m_head; }
    CBTreeNode* GetRoot() const { return m_head ? m_head->right : nullptr; }
    bool IsEmpty() const { return GetRoot() == nullptr; }

    uint8_t GetDuplicateMode() const { return m_duplicateMode; }
    void SetDuplicateMode(uint8_t mode) { m_duplicateMode = mode; }
    // 0 raw bytes (a key equals every key it is a prefix of); otherwise typed
    // comparison, where mode 1 lets texts equal over the shorter length match.
    int32_t GetCompareMode() const { return m_compareMode; }
    void SetCompareMode(int32_t mode) { m_compareMode = mode; }
    void SetFreeCallback(CBTreeFree callback, void* userData)
    {
        m_freeCallback = callback;
        m_userData = userData;
    }

private:
    void FreeNode(CBTreeNode* node, bool withExtras);
    bool AddExtraValue(CBTreeNode* node, void* value);

    CBTreeNode* m_head = nullptr;
    uint8_t m_duplicateMode = 1;
    int32_t m_compareMode = 0;
    void* m_userData = nullptr;
    CBTreeFree m_freeCallback = nullptr;
};

// Functions on a single typed value (used without a tree).
// Type code, 0 for null.
int32_t TypedValueGetType(const CBTreeNode* value);
// Integer: text through atoi, double truncated, logical 0 or 1, other types 0.
int32_t TypedValueToInt(const CBTreeNode* value);
// Double: text through StrToDouble, integer and logical converted, other
// types 0.
double TypedValueToDouble(const CBTreeNode* value);
