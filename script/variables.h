// Named values of the expression language: CVariableDict (variables; names
// compared ignoring case through the code page 1251 upper-case map) and
// CArrayDict with its one-dimensional arrays CEvalArray.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base/btree.h"
#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

// Grows whenever any variable or array dictionary is made, destroyed,
// emptied, or gains or loses a value: a name looked up once finds the same
// value again while the count is unchanged.
extern std::atomic<uint32_t> g_evalNamesVersion;
inline uint32_t EvalNamesVersion()
{
    return g_evalNamesVersion.load(std::memory_order_relaxed);
}
inline void BumpEvalNamesVersion()
{
    g_evalNamesVersion.fetch_add(1, std::memory_order_relaxed);
}
// Moves the version on and answers its new value: a dictionary's stamp.
inline uint32_t NextEvalNamesVersion()
{
    return g_evalNamesVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

class CVariableDict {
public:
    CVariableDict();
    ~CVariableDict();
    CVariableDict(const CVariableDict&) = delete;
    CVariableDict& operator=(const CVariableDict&) = delete;

    // Deletes every value and starts empty; true.
    bool Reset();
    // The (first) value stored under the name, or null.
    CEvalValue* Find(const char* name) const;
    // A new value named after the name (upper-cased) holding a copy of
    // value when given; null for no name or a failed insertion.
    CEvalValue* Add(const char* name, const CEvalValue* value);
    // Inserts an existing value under its own name; the dictionary owns it.
    CEvalValue* AddValue(CEvalValue* value);
    // Removes and deletes the value under the name; true when one went.
    bool Remove(const char* name);
    // Finds the variable; absent (or the given object itself): Add. With a
    // value: a copy into the variable (into the instance value for an
    // instance reference); without: the variable is cleared.
    CEvalValue* Set(const char* name, const CEvalValue* value);
    bool IsEmpty() const { return m_count == 0; }
    // The values held (each carries its name), in the dictionary's order;
    // vacant ones left out.
    std::vector<const CEvalValue*> ListValues() const;
    // Number of names held (further values under a name not counted).
    int32_t GetCount() const { return m_count; }
    // Empties every variable but the given ones and marks it vacant: a
    // vacant variable is not found, and a name set again takes its record
    // back, so that a scope kept from call to call (script/interpreter.cpp)
    // does not make and free its local variables on every call. False,
    // with nothing changed, when more than maxVacant would be vacant.
    bool VacateAllBut(const CEvalValue* const* keep, size_t keepCount, size_t maxVacant);
    // Exchanges the variables of two dictionaries.
    void Swap(CVariableDict& other);
    // From now on every operation takes the dictionary's lock, so that
    // evaluators on several threads (THREAD) may share it; a dictionary
    // nobody shares pays one test of a null pointer.
    void Share();
    bool IsShared() const { return m_lock != nullptr; }
    // The names version of the dictionary's last change of names (made,
    // a name added or removed, emptied, swapped): a variable looked up in
    // it is still the name's while the stamp is unchanged, except one left
    // vacant since (leaving a name vacant and taking it back move the
    // version on, not the stamp). Unique to the dictionary among living ones.
    uint32_t GetStamp() const { return m_stamp; }
    // Whether the record is one of the vacant ones (not found by its name).
    bool IsVacantRecord(const void* value) const
    {
        return !m_vacant.empty() && std::find(m_vacant.begin(), m_vacant.end(), value) != m_vacant.end();
    }
    bool HasVacant() const { return !m_vacant.empty(); }

private:
    // Holds the lock of a shared dictionary for one operation.
    class CGuard {
    public:
        explicit CGuard(std::recursive_mutex* lock) : m_held(lock)
        {
            if (m_held)
                m_held->lock();
        }
        ~CGuard()
        {
            if (m_held)
                m_held->unlock();
        }
        CGuard(const CGuard&) = delete;
        CGuard& operator=(const CGuard&) = delete;

    private:
        std::recursive_mutex* m_held;
    };

    // The record stored under the name, vacant or not.
    CEvalValue* FindHeld(const char* name) const;
    void Unvacate(const CEvalValue* value);

    CBTree m_tree;
    int32_t m_count = 0;  // names held, the vacant ones not counted
    std::vector<CEvalValue*> m_vacant;
    std::unique_ptr<std::recursive_mutex> m_lock;
    uint32_t m_stamp = 0;
};

// A one-dimensional array. It starts compact: while every element is an
// empty value or a long, each takes four bytes (the long with its top bit
// flipped, so that zero is an empty element and new storage is all empty).
// The first value of another kind, or a request for an element's record,
// turns it general for good: a record (CEvalValue) per element.
class CEvalArray {
public:
    static constexpr int32_t kAllocStep = 768;

    CEvalArray(const char* name, int32_t size);
    ~CEvalArray();
    CEvalArray(const CEvalArray&) = delete;
    CEvalArray& operator=(const CEvalArray&) = delete;

    // Makes the size at least n, growing the allocation to a multiple of
    // 768 records; false when memory runs out.
    bool Reserve(int32_t n)
    {
        // Within the allocation (an array filled element by element): only
        // the size moves.
        if ((m_longs || m_elements) && n >= 0 && n < m_allocated) {
            if (n > m_size)
                m_size = n;
            return true;
        }
        return ReserveMore(n);
    }
    int32_t GetCount() const { return m_size; }
    int32_t GetAllocated() const { return m_allocated; }

    // The element's record at a 0-based index below the size, else null. A
    // compact array turns general first (null when memory runs out).
    CEvalValue* GetAt(int32_t index)
    {
        if (index < 0 || index >= m_size || (m_longs && !MakeGeneral()))
            return nullptr;
        return &m_elements[index];
    }
    // Null for a negative index; grows to index + 1 elements when needed.
    // A compact array turns general first.
    CEvalValue* GetOrGrow(int32_t index)
    {
        if (index < 0)
            return nullptr;
        if (index >= m_size && !Reserve(index + 1))
            return nullptr;
        if (m_longs && !MakeGeneral())
            return nullptr;
        return &m_elements[index];
    }
    // A copy of the element at a 0-based index below the size into out;
    // false (out unchanged) outside.
    bool Read(int32_t index, CEvalValue& out) const
    {
        if (index < 0 || index >= m_size)
            return false;
        if (!m_longs) {
            out.Assign(m_elements[index]);
        } else if (const uint32_t stored = m_longs[index]; stored != 0) {
            out.SetInt(static_cast<int32_t>(stored ^ kLongBias));
        } else {
            out.Clear();
        }
        return true;
    }
    // Every element an empty value or a long, four bytes each.
    bool IsCompact() const { return m_longs != nullptr; }
    // The element of a compact array at an index below the size: true with
    // its long in n, false for an empty element.
    bool CompactLong(int32_t index, int32_t& n) const
    {
        const uint32_t stored = m_longs[index];
        n = static_cast<int32_t>(stored ^ kLongBias);
        return stored != 0;
    }
    // The element at index (grown to when needed) of a compact array
    // becomes the long n; false, with nothing stored, for an array that is
    // not compact, a negative index, the one long the form cannot hold
    // (INT32_MIN) or no memory.
    bool StoreLong(int32_t index, int32_t n)
    {
        if (!m_longs || index < 0 || n == INT32_MIN || (index >= m_size && !Reserve(index + 1)))
            return false;
        m_longs[index] = static_cast<uint32_t>(n) ^ kLongBias;
        return true;
    }
    // StoreLong for a value: a long, or an empty value (the element
    // becomes empty); false for any other value.
    bool StoreCompact(int32_t index, const CEvalValue& value);
    // The element at index (grown to when needed) becomes a copy of value
    // (CEvalValue::Assign), compact where the value allows; false for a
    // negative index or no memory.
    bool Put(int32_t index, const CEvalValue& value);
    const CString& GetName() const { return m_name; }

private:
    // A long n is kept as n ^ kLongBias: zero stands for an empty element.
    static constexpr uint32_t kLongBias = 0x80000000u;
    // Records for the elements in place of the compact form.
    bool MakeGeneral();
    // Reserve beyond the allocation, or for an array without storage yet.
    bool ReserveMore(int32_t n);

    CString m_name;
    uint32_t* m_longs = nullptr;       // the compact form
    CEvalValue* m_elements = nullptr;  // the general form
    int32_t m_size = 0;
    int32_t m_allocated = 0;
    int32_t m_room = 0;  // compact elements the storage holds (at least m_allocated)
};

class CArrayDict {
public:
    CArrayDict();
    ~CArrayDict();
    CArrayDict(const CArrayDict&) = delete;
    CArrayDict& operator=(const CArrayDict&) = delete;

    // A new array of size elements under the name; null on failure.
    CEvalArray* Add(const char* name, int32_t size);
    CEvalArray* Find(const char* name) const;
    bool Remove(const char* name);
    // Exchanges the arrays of two dictionaries.
    void Swap(CArrayDict& other);
    // As CVariableDict::GetStamp: the version of the last array added or
    // removed.
    uint32_t GetStamp() const { return m_stamp; }

private:
    CBTree m_tree;
    uint32_t m_stamp = 0;
};
