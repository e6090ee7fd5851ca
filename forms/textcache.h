// A cache of owned values under text keys compared without regard to
// letter case (the key's terminating zero is part of it). The repositories
// of the forms engine keep their records in it.
#pragma once

#include <cstdint>

#include "core/base/btree.h"
#include "core/text/cstring.h"

class CTextKeyCache {
public:
    using Deleter = void (*)(void* value);

    explicit CTextKeyCache(Deleter deleter);
    ~CTextKeyCache() = default;
    CTextKeyCache(const CTextKeyCache&) = delete;
    CTextKeyCache& operator=(const CTextKeyCache&) = delete;

    // The value under the key; null when absent or for a blank key.
    void* Find(const char* key) const;
    bool Contains(const char* key) const;
    // Stores the value under the key: false (the value stays the caller's)
    // for a blank key, a key already present or when memory runs out.
    bool Insert(const char* key, void* value);
    // Deletes the value under the key; true when there was one.
    bool Remove(const char* key);
    // Deletes every value whose key begins with the prefix (without case).
    int32_t RemovePrefix(const char* prefix);
    void RemoveAll() { m_tree.RemoveAll(); }
    int32_t GetCount() const;

private:
    static void Free(void* value, void* userData);

    CBTree m_tree;
    Deleter m_deleter;
};

// The cache's value deleter for a type.
template <class T>
void DeleteCachedValue(void* value)
{
    delete static_cast<T*>(value);
}
