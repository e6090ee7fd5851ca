/*
 * Keeps values in a CBTree under text keys that ignore letter case, and passes each non-null value
 * the tree frees to the deleter given at construction. Lookup, insertion and removal wrap the
 * caller's key in a temporary node for the tree. Prefix removal and counting walk the whole tree
 * instead.
 */
#include "forms/textcache.h"

#include <cstring>
#include <vector>

namespace {

CBTreeNode TextKey(const char* key)
{
    // The size counts the terminating zero, so "ab" gives 3.
    return CBTreeNode{.type = CBTreeNode::kTextNoCase,
                      .data = const_cast<char*>(key),
                      .size = static_cast<int32_t>(std::strlen(key) + 1)};
}

int CollectKeys(CBTreeNode* node, void* userData)
{
    static_cast<std::vector<CString>*>(userData)->push_back(CString(static_cast<const char*>(node->data)));
    return 1;
}

}  // namespace

CTextKeyCache::CTextKeyCache(Deleter deleter) : m_deleter(deleter)
{
    m_tree.SetCompareMode(2);
    m_tree.SetFreeCallback(Free, this);
}

void CTextKeyCache::Free(void* value, void* userData)
{
    CTextKeyCache* self = static_cast<CTextKeyCache*>(userData);
    if (value && self->m_deleter)
        self->m_deleter(value);
}

void* CTextKeyCache::Find(const char* key) const
{
    if (!key || !*key)
        return nullptr;
    CBTreeNode probe = TextKey(key);
    CBTreeNode* node = nullptr;
    // A key stored with a null value also gives null here; Contains tells it from an absent key.
    return m_tree.Find(&probe, nullptr, &node) && node ? node->value : nullptr;
}

bool CTextKeyCache::Contains(const char* key) const
{
    if (!key || !*key)
        return false;
    CBTreeNode probe = TextKey(key);
    return m_tree.Find(&probe);
}

bool CTextKeyCache::Insert(const char* key, void* value)
{
    if (!key || !*key || Contains(key))
        return false;
    CBTreeNode entry = TextKey(key);
    entry.value = value;
    return m_tree.Insert(&entry) != nullptr;
}

bool CTextKeyCache::Remove(const char* key)
{
    if (!key || !*key)
        return false;
    CBTreeNode probe = TextKey(key);
    return m_tree.Remove(&probe);
}

int32_t CTextKeyCache::RemovePrefix(const char* prefix)
{
    if (!prefix || !*prefix)
        return 0;
    // The keys are copied out before any removal, so the tree does not change while it is being
    // walked.
    std::vector<CString> keys;
    m_tree.Traverse(CollectKeys, &keys);
    const CString upperPrefix = CString(prefix).Upper();
    int32_t removed = 0;
    for (const CString& key : keys) {
        // With the prefix "ab", the key "ABCD" is cut to "AB" and matches.
        if (key.Upper().Left(upperPrefix.GetLength()) == upperPrefix && Remove(key.GetText()))
            ++removed;
    }
    return removed;
}

int32_t CTextKeyCache::GetCount() const
{
    std::vector<CString> keys;
    m_tree.Traverse(CollectKeys, &keys);
    return static_cast<int32_t>(keys.size());
}
