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
