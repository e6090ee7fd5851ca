// DispatchNameIndex: a class's fixed member names, found without regard to
// case by one probe of a perfect hash. The names (ASCII) are kept in upper
// case; when the index is built, each group of names sharing a first-level
// bucket gets a displacement that sends every name of the group to a slot
// of its own, so a lookup hashes the caller's name once as it reads it
// (wide or narrow, folding ASCII letters on the way; nothing is copied or
// converted) and compares it with the one entry its slot holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ole/oleauto.h"

class DispatchNameIndex {
public:
    DispatchNameIndex() = default;
    // An index built of what each function adds, in their order.
    explicit DispatchNameIndex(std::initializer_list<void (*)(DispatchNameIndex*)> adders);

    // The size of the buffers names are folded and copied into: a fixed
    // table holds names of fewer than kMaxName - 4 characters.
    static constexpr size_t kMaxName = 60;

    // Adds a name with its id; a name already added (in any case) keeps its
    // first id, so tables are added in the order lookup used to try them.
    // A name that is not ASCII or is too long (see kMaxName) throws
    // std::logic_error: the tables are the code's own.
    void Add(const char* name, DISPID id);
    // Places every name added; lookups before this find nothing.
    void Build();

    // The id of the name; DISPID_UNKNOWN when it is not in the index.
    DISPID Find(const WCHAR* name) const;
    DISPID Find(const char* name) const;
    // The same, also copying an ASCII name into `ascii` (kMaxName bytes)
    // as written: an ASCII name short enough to be held is copied whether
    // found or not, so that a caller looking further (fields, variables)
    // needs no conversion; a longer or non-ASCII name leaves `ascii` empty.
    // `entry`, when given, gets the found name's place in the index (0 ..
    // GetCount() - 1, one per name however it is written), -1 when none.
    DISPID Find(const WCHAR* name, char* ascii, int32_t* entry = nullptr) const;

    size_t GetCount() const { return m_names.size(); }
    // The name at a place in upper case; null out of range.
    const char* NameAt(int32_t entry) const
    {
        return entry >= 0 && static_cast<size_t>(entry) < m_names.size()
                   ? m_names[static_cast<size_t>(entry)].upper.c_str()
                   : nullptr;
    }

private:
    struct Slot {
        int32_t entry = -1;  // into m_names, -1 empty
    };
    struct Name {
        std::string upper;
        std::vector<uint64_t> words;  // upper, eight characters a word
        DISPID id;
        uint64_t hash;
    };
    template <typename Char>
    DISPID Lookup(const Char* name, char* ascii, int32_t* entry) const;
    static size_t BucketOf(uint64_t hash, size_t buckets);
    size_t SlotOf(uint64_t hash) const;

    std::vector<Name> m_names;
    std::vector<uint32_t> m_displacement;  // per first-level bucket
    std::vector<Slot> m_slots;             // a power of two
    uint64_t m_seed = 0;
};

// DispatchNameMemo: an object's last answers of a fixed index, each kept
// under the name exactly as it was written. A script asks an object for
// the same few names again and again (a loop reading a member): such a
// name is found by comparing it with the one its slot keeps, a character
// at a time and no further than the first difference, with no fold and
// no hash. A name the index does not hold is kept with its ASCII copy,
// which the caller looks further with (fields, variables). Beside the
// index's answer a slot keeps the one the caller settled on after looking
// further (Settle), under a tag of the caller's naming what that answer
// depends on (a field list's stamp): while the tag is the same, the
// caller takes it from Peek with no look further. One object's, used on
// its thread; the index must outlive it.
class DispatchNameMemo {
public:
    DispatchNameMemo() = default;
    DispatchNameMemo(const DispatchNameMemo&) = delete;
    DispatchNameMemo& operator=(const DispatchNameMemo&) = delete;

    // index.Find(name, ascii, entry), answered from the memo when the name
    // was asked of the same index before and is still kept; a name found
    // and answered so leaves `ascii` empty (the entry is known, and NameAt
    // gives the name), one not found gets its copy as the index gives it.
    DISPID Find(const DispatchNameIndex& index, const WCHAR* name, char* ascii = nullptr, int32_t* entry = nullptr)
    {
        if (name) {
            const Slot& slot = m_slots[SlotOf(name)];
            if (slot.index == &index && Holds(slot, name)) {
                if (ascii) {
                    if (slot.kept.entry >= 0)
                        ascii[0] = '\0';
                    else
                        std::memcpy(ascii, slot.ascii, slot.length + 1);
                }
                if (entry)
                    *entry = slot.kept.entry;
                return slot.kept.id;
            }
        }
        return FindAndKeep(index, name, ascii, entry);
    }

    // What the memo keeps for a name: the index's answer and the one the
    // caller settled on under its tag (see Settle).
    struct Kept {
        DISPID id = DISPID_UNKNOWN;       // the index's answer
        int32_t entry = -1;               // the name's place in the index, -1 none
        DISPID settled = DISPID_UNKNOWN;  // DISPID_UNKNOWN: none settled
        uint64_t tag = 0;
    };
    // What is kept for the name as written, when it was asked of the same
    // index and is still kept; null otherwise. Nothing is looked up.
    const Kept* Peek(const DispatchNameIndex& index, const WCHAR* name) const
    {
        if (!name)
            return nullptr;
        const Slot& slot = m_slots[SlotOf(name)];
        return slot.index == &index && Holds(slot, name) ? &slot.kept : nullptr;
    }
    // Keeps `id` as the answer for the name under `tag`, when the memo keeps
    // the name (Find asked it last of this index); nothing otherwise.
    void Settle(const DispatchNameIndex& index, const WCHAR* name, uint64_t tag, DISPID id)
    {
        if (!name)
            return;
        Slot& slot = m_slots[SlotOf(name)];
        if (slot.index == &index && Holds(slot, name)) {
            slot.kept.settled = id;
            slot.kept.tag = tag;
        }
    }

private:
    // Names up to this long are kept.
    static constexpr size_t kLongest = 30;
    static constexpr size_t kSlots = 4;
    struct Slot {
        const DispatchNameIndex* index = nullptr;  // null: empty
        Kept kept;
        uint32_t length = 0;
        WCHAR text[kLongest];      // as written, no terminator
        char ascii[kLongest + 1];  // a name not found: as written, ended
    };
    static size_t SlotOf(const WCHAR* name) { return static_cast<size_t>(name[0] ^ (name[0] >> 3)) & (kSlots - 1); }
    // Whether the slot's name is the name as written. Each character is
    // read only after those before it matched kept ones, none of which is
    // the end: nothing past the caller's end is read.
    static bool Holds(const Slot& slot, const WCHAR* name)
    {
        const WCHAR* kept = slot.text;
        const WCHAR* const end = kept + slot.length;
        for (; end - kept >= 4; kept += 4, name += 4)
            if (name[0] != kept[0] || name[1] != kept[1] || name[2] != kept[2] || name[3] != kept[3])
                return false;
        for (; kept != end; ++kept, ++name)
            if (*name != *kept)
                return false;
        return *name == 0;
    }
    DISPID FindAndKeep(const DispatchNameIndex& index, const WCHAR* name, char* ascii, int32_t* entry);

    Slot m_slots[kSlots];
};
