// Variable and array dictionaries of the expression language.
#include "script/variables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/text/charclass.h"
#include "platform/kernel/bigblock.h"
#include "platform/kernel/trynew.h"

// Stores script values and arrays in balanced-by-the-library trees keyed by name, with insertion
// and removal going through a key node and lookups walking the nodes directly. The counter below
// is shared by both kinds of dictionary: changes of names move it on, and a dictionary's stamp is
// a value drawn from it, so callers that cached a pointer can tell when to look again. Variable
// records may also be vacant, that is, kept in the tree but hidden from lookups until the name is
// set again. Arrays begin as four-byte elements and change over to full records when a value or a
// caller needs one.
std::atomic<uint32_t> g_evalNamesVersion{0};

namespace {

// Typed comparison: texts equal ignoring case, shorter first on a common prefix.
constexpr int32_t kTypedCompare = 2;

// The key borrows the name's bytes without copying them, so it must not outlive the name. The name
// must not be null, since strlen reads it.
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
    // Bytes are compared as unsigned, so letters above 127 sort after the ASCII ones instead of
    // before them as negative chars.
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
    // With an equal prefix the length decides: "AB" against a node "abc" gives -1, and the search
    // goes left.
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
        // This walk relies on the nodes being ordered as CompareName orders them. A dictionary
        // with another compare mode would send it down the wrong branch and miss names that are
        // held.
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
    m_stamp = NextEvalNamesVersion();
    // Must stay in step with CompareName, which FindIn uses in place of the tree's own comparison.
    m_tree.SetCompareMode(kTypedCompare);
    m_tree.SetFreeCallback(FreeValue, nullptr);
}

void CVariableDict::Share()
{
    // The lock is recursive because Set holds it while calling Find and Add, which take it again.
    if (!m_lock)
        m_lock = std::make_unique<std::recursive_mutex>();
}

void CVariableDict::Swap(CVariableDict& other)
{
    // The locks stay with their dictionaries; the nodes, the count and the vacant list change
    // places together, since the list points at records inside the nodes.
    CGuard guard(m_lock.get());
    CGuard otherGuard(other.m_lock.get());
    m_tree.SwapNodes(other.m_tree);
    std::swap(m_count, other.m_count);
    m_vacant.swap(other.m_vacant);
    // Both sides need a new stamp: a pointer looked up before the swap now belongs to the other
    // dictionary.
    m_stamp = NextEvalNamesVersion();
    other.m_stamp = NextEvalNamesVersion();
}

CVariableDict::~CVariableDict()
{
    // Moves the count on so that pointers cached from this dictionary no longer pass as current.
    BumpEvalNamesVersion();
}

bool CVariableDict::Reset()
{
    CGuard guard(m_lock.get());
    m_stamp = NextEvalNamesVersion();
    m_tree.RemoveAll();
    m_count = 0;
    // RemoveAll took the vacant records with the rest, so their pointers must not stay in the
    // list.
    m_vacant.clear();
    return true;
}

void CVariableDict::Unvacate(const CEvalValue* value)
{
    // The value must be in the list, because erasing at end() is undefined. Callers test
    // IsVacantRecord first.
    m_vacant.erase(std::find(m_vacant.begin(), m_vacant.end(), value));
}

CEvalValue* CVariableDict::FindHeld(const char* name) const
{
    return static_cast<CEvalValue*>(FindIn(m_tree, name));
}

CEvalValue* CVariableDict::Find(const char* name) const
{
    CGuard guard(m_lock.get());
    CEvalValue* found = FindHeld(name);
    return found && IsVacantRecord(found) ? nullptr : found;
}

namespace {

struct VacateWalk {
    const CEvalValue* const* keep;
    size_t keepCount;
    size_t maxVacant;
    std::vector<CEvalValue*>* vacant;
    bool tooMany = false;
};

int VacateVisit(CBTreeNode* node, void* data)
{
    auto* walk = static_cast<VacateWalk*>(data);
    auto* value = static_cast<CEvalValue*>(node->value);
    // Records that are already vacant are skipped, so none is listed or counted twice. Kept
    // variables are recognised by address, not by name.
    if (walk->tooMany || !value ||
        std::find(walk->keep, walk->keep + walk->keepCount, value) != walk->keep + walk->keepCount ||
        std::find(walk->vacant->begin(), walk->vacant->end(), value) != walk->vacant->end())
        return 0;
    // The limit covers earlier vacancies too: with maxVacant 2 and one record already vacant, a
    // second is accepted and a third gives up. A name with further values also refuses the whole
    // request.
    if (walk->vacant->size() >= walk->maxVacant || node->extraCount != 0) {
        walk->tooMany = true;
        return 1;
    }
    walk->vacant->push_back(value);
    return 0;
}

}  // namespace

bool CVariableDict::VacateAllBut(const CEvalValue* const* keep, size_t keepCount, size_t maxVacant)
{
    CGuard guard(m_lock.get());
    // The walk fills a copy of the list and clears nothing, so giving up halfway leaves the
    // dictionary as it was.
    std::vector<CEvalValue*> vacant = m_vacant;
    const size_t before = vacant.size();
    VacateWalk walk{keep, keepCount, maxVacant, &vacant};
    m_tree.Traverse(VacateVisit, &walk);
    if (walk.tooMany)
        return false;
    if (vacant.size() == before)
        return true;
    BumpEvalNamesVersion();
    for (size_t i = before; i < vacant.size(); ++i)
        vacant[i]->Clear();
    // Entries before the old end of the list were taken off the count earlier. With 5 names
    // counted, 1 record vacant before and 3 now, the count becomes 3.
    m_count -= static_cast<int32_t>(vacant.size() - before);
    m_vacant = std::move(vacant);
    return true;
}

namespace {

struct ListWalk {
    const CVariableDict* dict;
    std::vector<const CEvalValue*>* out;
};

int ListVisit(CBTreeNode* node, void* data)
{
    auto* walk = static_cast<ListWalk*>(data);
    if (const auto* value = static_cast<const CEvalValue*>(node->value); value && !walk->dict->IsVacantRecord(value))
        walk->out->push_back(value);
    return 0;
}

}  // namespace

std::vector<const CEvalValue*> CVariableDict::ListValues() const
{
    CGuard guard(m_lock.get());
    std::vector<const CEvalValue*> values;
    ListWalk walk{this, &values};
    m_tree.Traverse(ListVisit, &walk);
    return values;
}

CEvalValue* CVariableDict::Add(const char* name, const CEvalValue* value)
{
    if (!name || !*name)
        return nullptr;
    CGuard guard(m_lock.get());
    if (!m_vacant.empty()) {
        // The record was cleared when it became vacant, so without a value the returning variable
        // is empty.
        if (CEvalValue* held = FindHeld(name); held && IsVacantRecord(held)) {
            // The name's vacant record comes back.
            Unvacate(held);
            BumpEvalNamesVersion();
            ++m_count;
            if (value)
                held->Assign(*value);
            return held;
        }
    }
    CEvalValue* v = TryNew<CEvalValue>(name);
    if (!v)
        return nullptr;
    if (value)
        v->Assign(*value);
    m_stamp = NextEvalNamesVersion();
    CBTreeNode key = KeyOf(name);
    key.value = v;
    const CBTreeNode* node = m_tree.Insert(&key);
    if (!node) {
        // The tree did not take the value, so it is still ours to delete.
        delete v;
        return nullptr;
    }
    if (node->value == v)
        ++m_count;  // a new name, not a further value of one held
    return v;
}

// When the insertion fails the value is not deleted and stays with the caller.
CEvalValue* CVariableDict::AddValue(CEvalValue* value)
{
    if (!value || !value->m_name || value->m_name->IsEmpty())
        return nullptr;
    CGuard guard(m_lock.get());
    m_stamp = NextEvalNamesVersion();
    // A vacant record of the name goes: the value takes its place.
    if (CEvalValue* held = FindHeld(value->m_name->GetText()); held && IsVacantRecord(held)) {
        // Taken off the list before the tree frees the record, or the list would keep a dangling
        // pointer. The count stays as it is here, since a vacant record is not in it.
        Unvacate(held);
        RemoveFrom(m_tree, value->m_name->GetText());
    }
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
    CEvalValue* held = FindHeld(name);
    const bool vacant = held && IsVacantRecord(held);
    // Must come before the removal, which deletes the record.
    if (vacant)
        Unvacate(held);
    if (!RemoveFrom(m_tree, name))
        return false;
    m_stamp = NextEvalNamesVersion();
    if (vacant)
        return false;  // it was not there for the script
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
    // Writing goes through a reference to its target, while the returned record is still the
    // reference. If no target is found, the assignment below overwrites the reference itself.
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

namespace {

// A block of newBytes holding the first oldBytes of block, the rest zero;
// null (block unchanged) when memory runs out. A large block lives in a
// big block: the kernel hands over its zero pages in one go and grows it
// without copying or clearing. The contents move as raw bytes (element
// records hold no pointers into themselves).
void* GrowZeroed(void* block, size_t oldBytes, size_t newBytes)
{
    void* grown;
    // newBytes must not be less than oldBytes, or the length to clear would wrap round. A result
    // under the threshold therefore means the old block was under it too and came from realloc.
    if (newBytes < kBigBlockThreshold) {
        grown = std::realloc(block, newBytes);
        if (grown)
            std::memset(static_cast<char*>(grown) + oldBytes, 0, newBytes - oldBytes);
    } else if (oldBytes >= kBigBlockThreshold) {
        grown = BigBlockResize(block, oldBytes, newBytes);
    } else {
        // The block crosses the threshold and changes allocator: its contents are copied, and the
        // old one is freed only once the new one exists.
        grown = BigBlockResize(nullptr, 0, newBytes);
        if (grown && block) {
            std::memcpy(grown, block, oldBytes);
            std::free(block);
        }
    }
    return grown;
}

// The size chooses the allocator, so bytes must be exactly the size the block was last grown to.
void FreeZeroed(void* block, size_t bytes)
{
    if (bytes >= kBigBlockThreshold)
        BigBlockFree(block, bytes);
    else
        std::free(block);
}

}  // namespace

CEvalArray::CEvalArray(const char* name, int32_t size) : m_name(name ? name : "")
{
    // A size of 0 or less still gives one element. If memory runs out the array is left with size
    // 0 and no storage, and a later Reserve tries again.
    Reserve(size < 1 ? 1 : size);
}

CEvalArray::~CEvalArray()
{
    if (m_longs) {
        // Compact storage is measured by m_room, which may exceed m_allocated; record storage is
        // measured by m_allocated.
        FreeZeroed(m_longs, static_cast<size_t>(m_room) * sizeof(uint32_t));
        return;
    }
    // Goes up to the allocation, not the size: records past the size are zeroed memory, which
    // counts as empty values.
    for (int32_t i = 0; i < m_allocated; ++i)
        m_elements[i].~CEvalValue();
    FreeZeroed(m_elements, static_cast<size_t>(m_allocated) * sizeof(CEvalValue));
}

bool CEvalArray::ReserveMore(int32_t n)
{
    if ((m_longs || m_elements) && m_size >= n)
        return true;
    if (n < 0)
        return false;
    if (n >= m_allocated) {
        // Rounds up to a step strictly above n: 767 gives 768, while 768 gives 1536.
        const int64_t wanted = static_cast<int64_t>(kAllocStep) * (n / kAllocStep + 1);
        // The limit is that of full records even for compact storage, so that MakeGeneral can
        // later size its block from m_allocated.
        if (wanted > INT32_MAX / static_cast<int64_t>(sizeof(CEvalValue)))
            return false;
        if (m_elements) {
            void* grown = GrowZeroed(m_elements, static_cast<size_t>(m_allocated) * sizeof(CEvalValue),
                                     static_cast<size_t>(wanted) * sizeof(CEvalValue));
            if (!grown)
                return false;
            m_elements = static_cast<CEvalValue*>(grown);
        } else if (wanted > m_room) {
            // The compact storage grows by doubling, so that an array filled
            // element by element is not copied every 768 elements; a big
            // block grows without copying, by an eighth, so that little of
            // it lies unused.
            const bool big = static_cast<size_t>(m_room) * sizeof(uint32_t) >= kBigBlockThreshold;
            // With room for 1536 and 2304 wanted, the room becomes 3072. The next step, to 3072,
            // then needs no new storage and only moves m_allocated.
            const int64_t room =
                std::max<int64_t>(wanted, std::min<int64_t>(int64_t{m_room} + (big ? m_room / 8 : m_room), INT32_MAX));
            void* grown = GrowZeroed(m_longs, static_cast<size_t>(m_room) * sizeof(uint32_t),
                                     static_cast<size_t>(room) * sizeof(uint32_t));
            if (!grown)
                return false;
            m_longs = static_cast<uint32_t*>(grown);
            m_room = static_cast<int32_t>(room);
        }
        m_allocated = static_cast<int32_t>(wanted);
    }
    // Elements between the old size and n need no clearing, as storage past the size is still zero
    // and reads as empty.
    m_size = n;
    return true;
}

// Needs a compact array, which callers check through m_longs. On failure the compact form is left
// intact.
bool CEvalArray::MakeGeneral()
{
    const size_t bytes = static_cast<size_t>(m_allocated) * sizeof(CEvalValue);
    auto* records = static_cast<CEvalValue*>(GrowZeroed(nullptr, 0, bytes));
    if (!records)
        return false;
    for (int32_t i = 0; i < m_size; ++i) {
        // A stored 0x80000005 becomes the long 5 and 0x7FFFFFFF becomes -1. Zero is skipped, since
        // the zeroed record is already an empty value.
        if (const uint32_t stored = m_longs[i]; stored != 0) {
            records[i].m_type = kEvalLong;
            records[i].m_value.i = static_cast<int32_t>(stored ^ kLongBias);
        }
    }
    FreeZeroed(m_longs, static_cast<size_t>(m_room) * sizeof(uint32_t));
    m_longs = nullptr;
    m_room = 0;
    m_elements = records;
    return true;
}

bool CEvalArray::StoreCompact(int32_t index, const CEvalValue& value)
{
    if (value.m_type == kEvalLong)
        return StoreLong(index, value.m_value.i);
    // An empty value with stray payload bits keeps them as a record.
    if (value.m_type != kEvalEmpty || value.m_value.raw != 0 || !m_longs || index < 0 ||
        (index >= m_size && !Reserve(index + 1)))
        return false;
    m_longs[index] = 0;
    return true;
}

bool CEvalArray::Put(int32_t index, const CEvalValue& value)
{
    if (StoreCompact(index, value))
        return true;
    // Reached for values the compact form cannot take, INT32_MIN among them, and for arrays
    // already general. GetOrGrow makes the change to records and rejects a negative index.
    CEvalValue* element = GetOrGrow(index);
    if (!element)
        return false;
    element->Assign(value);
    return true;
}

// ---- CArrayDict ----

CArrayDict::CArrayDict()
{
    m_stamp = NextEvalNamesVersion();
    m_tree.SetCompareMode(kTypedCompare);
    m_tree.SetFreeCallback(FreeArray, nullptr);
}

void CArrayDict::Swap(CArrayDict& other)
{
    m_tree.SwapNodes(other.m_tree);
    m_stamp = NextEvalNamesVersion();
    other.m_stamp = NextEvalNamesVersion();
}

CArrayDict::~CArrayDict()
{
    BumpEvalNamesVersion();
}

CEvalArray* CArrayDict::Add(const char* name, int32_t size)
{
    if (!name || !*name)
        return nullptr;
    CEvalArray* array = TryNew<CEvalArray>(name, size);
    if (!array)
        return nullptr;
    m_stamp = NextEvalNamesVersion();
    CBTreeNode key = KeyOf(name);
    key.value = array;
    if (!m_tree.Insert(&key)) {
        // The array belongs to the tree only after a successful insertion.
        delete array;
        return nullptr;
    }
    return array;
}

CEvalArray* CArrayDict::Find(const char* name) const
{
    // Arrays have no vacant records, so what the tree holds is the answer.
    return static_cast<CEvalArray*>(FindIn(m_tree, name));
}

bool CArrayDict::Remove(const char* name)
{
    if (!RemoveFrom(m_tree, name))
        return false;
    // The stamp moves only when an array really went, so a failed removal leaves cached lookups
    // valid.
    m_stamp = NextEvalNamesVersion();
    return true;
}
