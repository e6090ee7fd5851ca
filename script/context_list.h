// The evaluator's data contexts: the named contexts in the order they were
// made (ALIAS.FIELD, SELECT and the moves name them), the current one,
// whose fields plain names read, and the object cursor, whose fields come
// before both. The evaluator's operations on them (context_list.cpp) also
// report messages and tell the token caches of what changed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"

class CEvalContext;
class CDataCursor;

class CEvalContextList {
public:
    using Items = std::vector<std::unique_ptr<CEvalContext>>;

    CEvalContextList();
    ~CEvalContextList();
    CEvalContextList(const CEvalContextList&) = delete;
    CEvalContextList& operator=(const CEvalContextList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // The context at an index; null outside the list.
    CEvalContext* At(int32_t index) const
    {
        return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }
    CEvalContext* Current() const { return At(current); }
    // Index of the first context of that name (ignoring case), else -1.
    int32_t Find(const char* name) const;
    // Index of the context, else -1.
    int32_t IndexOf(const CEvalContext* context) const;
    // Appends the context (owned from now on); its index.
    int32_t Add(std::unique_ptr<CEvalContext> context);
    // Deletes the context at the index; the current index follows its
    // context (-1 when that was the one deleted).
    void Remove(int32_t index);
    // Deletes every context (nothing is current then).
    void Clear();
    // Adds contexts of the other list's names over its cursors (not
    // owned) and makes the same one current.
    void ShareFrom(const CEvalContextList& other);
    // Exchanges the contexts and the current index with a saved list.
    void Swap(Items& items, int32_t& currentIndex);
    const Items& Contexts() const { return m_items; }

    // Whether a context or the object cursor could answer for a plain name
    // (names found as variables are then not kept in token caches).
    bool MayHoldNames() const { return current >= 0 || objectCursor; }

    int32_t current = -1;
    CDataCursor* objectCursor = nullptr;  // not owned
    CString objectAlias;
    bool quietQuery = false;  // no W001 for an empty query result

private:
    Items m_items;
};
