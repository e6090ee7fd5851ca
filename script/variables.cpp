// Variable and array dictionaries of the expression language.
#include "script/variables.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/text/charclass.h"
#include "platform/kernel/bigblock.h"

std::atomic<uint32_t> g_evalNamesVersion{0};

namespace {

// Typed comparison: texts equal ignoring case, shorter first on a common prefix.
constexpr int32_t kTypedCompare = 2;

CBTreeNode KeyOf(const char* name)
{
    CBTreeNode key;
    key.type = CBTreeNode::kTextNoCase;
    key.data = const_cast<char*>(name);
    key.size = static_cast<int32_t>(std::strlen(name));
    return key;
}

void FreeValue(void* value, void*)
{
    FreeEvalValue(static_cast<CEvalValue*>(value));
}

void FreeArray(void* value, void*)
{
    delete static_cast<CEvalArray*>(value);
}

// The tree's own ordering of a name against a node's key (texts compared
// through the upper-case map, a shorter text first on a common prefix),
// worked out here without building a key node: lookups run per name read.
int CompareName(const unsigned char* name, int32_t size, const CBTreeNode* node)
{
    const unsigned char* key = static_cast<const unsigned char*>(node->data);
    const int32_t common = size < node->size ? size : node->size;
    for (int32_t i = 0; i < common; ++i) {
        const unsigned char a = static_cast<unsigned char>(ToUpperChar(name[i]));
        const unsigned char b = static_cast<unsigned char>(ToUpperChar(key[i]));
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
    if (size == node->size)
        return 0;
    return size < node->size ? -1 : 1;
}

void* FindIn(const CBTree& tree, const char* name)
{
    if (!name || !*name)
        return nullptr;
    const auto* text = reinterpret_cast<const unsigned char*>(name);
    const auto size = static_cast<int32_t>(std::strlen(name));
    for (const CBTreeNode* node = tree.GetRoot(); node;) {
        if (node->type != CBTreeNode::kTextNoCase || !node->data) {
            // Not a key of ours: let the tree decide.
            CBTreeNode key = KeyOf(name);
            CBTreeNode* found = nullptr;
            return tree.Find(&key, nullptr, &found) && found ? found->value : nullptr;
        }
        const int c = CompareName(text, size, node);
        if (c == 0)
            return node->value;
        node = c > 0 ? node->right : node->left;
    }
    return nullptr;
}

bool RemoveFrom(CBTree& tree, const char* name)
{
    if (!name || !*name)
        return false;
    CBTreeNode key = KeyOf(name);
    return tree.Remove(&key);
}

}  // namespace

// ---- CVariableDict ----

CVariableDict::CVariableDict()
{
    BumpEvalNamesVersion();
    m_tree.SetCompareMode(kTypedCompare);
    m_tree.SetFreeCallback(FreeValue, nullptr);
}

void CVariableDict::Share()
{
    if (!m_lock)
        m_lock = std::make_unique<std::recursive_mutex>();
}

void CVariableDict::Swap(CVariableDict& other)
{
    CGuard guard(m_lock.get());
    CGuard otherGuard(other.m_lock.get());
    m_tree.SwapNodes(other.m_tree);
    std::swap(m_count, other.m_count);
    BumpEvalNamesVersion();
}

CVariableDict::~CVariableDict()
{
    BumpEvalNamesVersion();
}

bool CVariableDict::Reset()
{
    CGuard guard(m_lock.get());
    BumpEvalNamesVersion();
    m_tree.RemoveAll();
    m_count = 0;
    return true;
}

CEvalValue* CVariableDict::Find(const char* name) const
{
    CGuard guard(m_lock.get());
    return static_cast<CEvalValue*>(FindIn(m_tree, name));
}

CEvalValue* CVariableDict::Add(const char* name, const CEvalValue* value)
{
    if (!name || !*name)
        return nullptr;
    CEvalValue* v = new (std::nothrow) CEvalValue(name);
    if (!v)
        return nullptr;
    if (value)
        v->Assign(*value);
    CGuard guard(m_lock.get());
    BumpEvalNamesVersion();
    CBTreeNode key = KeyOf(name);
    key.value = v;
    const CBTreeNode* node = m_tree.Insert(&key);
    if (!node) {
        delete v;
        return nullptr;
    }
    if (node->value == v)
        ++m_count;  // a new name, not a further value of one held
    return v;
}

CEvalValue* CVariableDict::AddValue(CEvalValue* value)
{
    if (!value || !value->m_name || value->m_name->IsEmpty())
        return nullptr;
    CGuard guard(m_lock.get());
    BumpEvalNamesVersion();
    CBTreeNode key = KeyOf(value->m_name->GetText());
    key.value = value;
    const CBTreeNode* node = m_tree.Insert(&key);
    if (!node)
        return nullptr;
    if (node->value == value)
        ++m_count;
    return value;
}

bool CVariableDict::Remove(const char* name)
{
    CGuard guard(m_lock.get());
    if (!RemoveFrom(m_tree, name))
        return false;
    BumpEvalNamesVersion();
    --m_count;
    return true;
}

CEvalValue* CVariableDict::Set(const char* name, const CEvalValue* value)
{
    CGuard guard(m_lock.get());
    CEvalValue* found = Find(name);
    if (!found || found == value)
        return Add(name, value);
    if (!value) {
        found->Clear();
        return found;
    }
    if (found->IsReference()) {
        if (CEvalValue* target = const_cast<CEvalValue*>(FollowEvalReference(found))) {
            target->Assign(*value);
            return found;
        }
    }
    found->Assign(*value);
    return found;
}

// ---- CEvalArray ----

CEvalArray::CEvalArray(const char* name, int32_t size) : m_name(name ? name : "")
{
    Reserve(size < 1 ? 1 : size);
}

CEvalArray::~CEvalArray()
{
    for (int32_t i = 0; i < m_allocated; ++i)
        m_elements[i].~CEvalValue();
    const size_t bytes = static_cast<size_t>(m_allocated) * sizeof(CEvalValue);
    if (bytes >= kBigBlockThreshold)
        BigBlockFree(m_elements, bytes);
    else
        std::free(m_elements);
}

bool CEvalArray::Reserve(int32_t n)
{
    if (m_elements && m_size >= n)
        return true;
    if (n < 0)
        return false;
    if (n >= m_allocated) {
        const int64_t wanted = static_cast<int64_t>(kAllocStep) * (n / kAllocStep + 1);
        if (wanted > INT32_MAX / static_cast<int64_t>(sizeof(CEvalValue)))
            return false;
        // Element records hold no pointers into themselves, so the block
        // may move as raw bytes; new records are zero, an empty value. A
        // large array lives in a big block: the kernel hands over its zero
        // pages in one go and grows it without copying or clearing.
        const size_t oldBytes = static_cast<size_t>(m_allocated) * sizeof(CEvalValue);
        const size_t newBytes = static_cast<size_t>(wanted) * sizeof(CEvalValue);
        void* grown;
        if (newBytes < kBigBlockThreshold) {
            grown = std::realloc(static_cast<void*>(m_elements), newBytes);
            if (grown)
                std::memset(static_cast<char*>(grown) + oldBytes, 0, newBytes - oldBytes);
        } else if (oldBytes >= kBigBlockThreshold) {
            grown = BigBlockResize(m_elements, oldBytes, newBytes);
        } else {
            grown = BigBlockResize(nullptr, 0, newBytes);
            if (grown && m_elements) {
                std::memcpy(grown, static_cast<void*>(m_elements), oldBytes);
                std::free(m_elements);
            }
        }
        if (!grown)
            return false;
        m_elements = static_cast<CEvalValue*>(grown);
        m_allocated = static_cast<int32_t>(wanted);
    }
    m_size = n;
    return true;
}

// ---- CArrayDict ----

CArrayDict::CArrayDict()
{
    BumpEvalNamesVersion();
    m_tree.SetCompareMode(kTypedCompare);
    m_tree.SetFreeCallback(FreeArray, nullptr);
}

void CArrayDict::Swap(CArrayDict& other)
{
    m_tree.SwapNodes(other.m_tree);
    BumpEvalNamesVersion();
}

CArrayDict::~CArrayDict()
{
    BumpEvalNamesVersion();
}

CEvalArray* CArrayDict::Add(const char* name, int32_t size)
{
    if (!name || !*name)
        return nullptr;
    CEvalArray* array = new (std::nothrow) CEvalArray(name, size);
    if (!array)
        return nullptr;
    BumpEvalNamesVersion();
    CBTreeNode key = KeyOf(name);
    key.value = array;
    if (!m_tree.Insert(&key)) {
        delete array;
        return nullptr;
    }
    return array;
}

CEvalArray* CArrayDict::Find(const char* name) const
{
    return static_cast<CEvalArray*>(FindIn(m_tree, name));
}

bool CArrayDict::Remove(const char* name)
{
    if (!RemoveFrom(m_tree, name))
        return false;
    BumpEvalNamesVersion();
    return true;
}
