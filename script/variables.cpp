// Variable and array dictionaries of the expression language.
#include "script/variables.h"

#include <cstdlib>
#include <cstring>
#include <new>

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

void FreeValue(void* value, void*) { FreeEvalValue(static_cast<CEvalValue*>(value)); }

void FreeArray(void* value, void*) { delete static_cast<CEvalArray*>(value); }

void* FindIn(const CBTree& tree, const char* name)
{
    if (!name || !*name)
        return nullptr;
    CBTreeNode key = KeyOf(name);
    CBTreeNode* node = nullptr;
    if (!tree.Find(&key, nullptr, &node) || !node)
        return nullptr;
    return node->value;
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
    m_tree.SetCompareMode(kTypedCompare);
    m_tree.SetFreeCallback(FreeValue, nullptr);
}

CVariableDict::~CVariableDict() = default;

bool CVariableDict::Reset()
{
    m_tree.RemoveAll();
    return true;
}

CEvalValue* CVariableDict::Find(const char* name) const { return static_cast<CEvalValue*>(FindIn(m_tree, name)); }

CEvalValue* CVariableDict::Add(const char* name, const CEvalValue* value)
{
    if (!name || !*name)
        return nullptr;
    CEvalValue* v = new (std::nothrow) CEvalValue(name);
    if (!v)
        return nullptr;
    if (value)
        v->Assign(*value);
    CBTreeNode key = KeyOf(name);
    key.value = v;
    if (!m_tree.Insert(&key)) {
        delete v;
        return nullptr;
    }
    return v;
}

CEvalValue* CVariableDict::AddValue(CEvalValue* value)
{
    if (!value || !value->m_name || value->m_name->IsEmpty())
        return nullptr;
    CBTreeNode key = KeyOf(value->m_name->GetText());
    key.value = value;
    return m_tree.Insert(&key) ? value : nullptr;
}

bool CVariableDict::Remove(const char* name) { return RemoveFrom(m_tree, name); }

CEvalValue* CVariableDict::Set(const char* name, const CEvalValue* value)
{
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
        // may move as raw bytes; new records are zero, an empty value.
        void* grown = std::realloc(static_cast<void*>(m_elements), static_cast<size_t>(wanted) * sizeof(CEvalValue));
        if (!grown)
            return false;
        m_elements = static_cast<CEvalValue*>(grown);
        std::memset(static_cast<void*>(m_elements + m_allocated), 0,
                    static_cast<size_t>(wanted - m_allocated) * sizeof(CEvalValue));
        m_allocated = static_cast<int32_t>(wanted);
    }
    m_size = n;
    return true;
}

CEvalValue* CEvalArray::GetAt(int32_t index) const
{
    return index >= 0 && index < m_size ? &m_elements[index] : nullptr;
}

CEvalValue* CEvalArray::GetOrGrow(int32_t index)
{
    if (index < 0)
        return nullptr;
    if (index >= m_size && !Reserve(index + 1))
        return nullptr;
    return &m_elements[index];
}

// ---- CArrayDict ----

CArrayDict::CArrayDict()
{
    m_tree.SetCompareMode(kTypedCompare);
    m_tree.SetFreeCallback(FreeArray, nullptr);
}

CArrayDict::~CArrayDict() = default;

CEvalArray* CArrayDict::Add(const char* name, int32_t size)
{
    if (!name || !*name)
        return nullptr;
    CEvalArray* array = new (std::nothrow) CEvalArray(name, size);
    if (!array)
        return nullptr;
    CBTreeNode key = KeyOf(name);
    key.value = array;
    if (!m_tree.Insert(&key)) {
        delete array;
        return nullptr;
    }
    return array;
}

CEvalArray* CArrayDict::Find(const char* name) const { return static_cast<CEvalArray*>(FindIn(m_tree, name)); }

bool CArrayDict::Remove(const char* name) { return RemoveFrom(m_tree, name); }
