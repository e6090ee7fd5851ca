// The B-tree of an index file: reading and writing nodes, searching,
// stepping through the keys, inserting with splits and deleting with merges
// or borrowing between neighbours.
#include <algorithm>
#include <cstring>

#include "core/tables/table.h"
#include "core/tables/tablendx.h"
#include "platform/kernel/fileapi.h"

namespace {

// Keeps sorted keys in fixed-size nodes of a file. Descend and DescendEdge fill m_chain with
// copies of the nodes from the root to a leaf, each with the position taken in it; Step, Finish
// and the editing methods work on that chain, so it must be filled before them. Changes are made
// in the copies and take effect through WriteNode, which updates the cache and the file. Inserting
// and deleting start at the leaf and work up the chain, which can leave its positions out of date;
// AddKey and DeleteKey then search again.
constexpr size_t kMaxDepth = 32;  // far above any tree a 2^31-byte file can hold

int32_t ReadInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteInt(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

}  // namespace

// An entry is a 4-byte child number, a 4-byte record number and the key. In an interior node entry
// i names child i and carries that child's greatest key. One more slot after the last key holds
// just a child number, so count keys go with count + 1 children.
int32_t CTableNDX::ChildOf(const uint8_t* entry)
{
    return ReadInt(entry);
}
int32_t CTableNDX::RecordOf(const uint8_t* entry)
{
    return ReadInt(entry + 4);
}
// Offset 4 is the child number of the first entry, and leaf entries carry 0 there. A zeroed node
// thus reads as an empty leaf.
bool CTableNDX::IsLeaf(const Node& node)
{
    return ReadInt(node.data + 4) == 0;
}

// With a system handle the offset travels in the OVERLAPPED structure, split into two 32-bit
// halves; without one the object's own Seek and Read are used. Fewer bytes than asked for count as
// a failure.
bool CTableNDX::ReadAt(int64_t offset, void* buffer, uint32_t n)
{
    if (GetHandle() == INVALID_HANDLE_VALUE)
        return Seek(static_cast<int32_t>(offset), CFile::begin) >= 0 && Read(buffer, n) == n;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    return ReadFile(GetHandle(), buffer, n, &done, &at) && done == n;
}

bool CTableNDX::WriteAt(int64_t offset, const void* buffer, uint32_t n)
{
    if (GetHandle() == INVALID_HANDLE_VALUE)
        return Seek(static_cast<int32_t>(offset), CFile::begin) >= 0 && Write(buffer, n) == n;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    return WriteFile(GetHandle(), buffer, n, &done, &at) && done == n;
}

int CTableNDX::ReadNode(int32_t number, Node& node)
{
    // The header lies where node 0 would be and m_nodesUsed counts it, so valid numbers run from 1
    // to m_nodesUsed - 1.
    if (number < 1 || number >= m_nodesUsed)
        return kNdxNodeMissing;
    size_t k = static_cast<size_t>(number);
    if (k < m_cached.size() && m_cached[k]) {
        std::memcpy(node.data, m_cache.data() + k * kNodeSize, kNodeSize);
    } else {
        if (!ReadAt(static_cast<int64_t>(number) * m_nodeSize, node.data, kNodeSize))
            return kNdxReadError;
        if (k >= m_cached.size()) {
            // Grows by half more than needed: node 10 makes room for 16, so that rising node
            // numbers do not resize both vectors each time.
            m_cached.resize(k + 1 + k / 2, false);
            m_cache.resize(m_cached.size() * kNodeSize);
        }
        std::memcpy(m_cache.data() + k * kNodeSize, node.data, kNodeSize);
        m_cached[k] = true;
    }
    node.number = number;
    node.count = ReadInt(node.data);
    node.pos = 0;
    // Checked for cached nodes too: the callers use the count to index entries, and one that is
    // too large would lead them past the node's bytes.
    if (node.count < 0 || node.count > m_keysPerNode)
        return kNdxNodeMissing;
    return 0;
}

// Takes the count from node.count, so callers change that field and not the bytes. While writes
// are deferred the node goes to the cache alone and is marked dirty; ReadNode finds it there until
// FlushDeferred writes it out. The cache is updated after the file, so a failed write leaves the
// old copy in it.
int CTableNDX::WriteNode(Node& node)
{
    WriteInt(node.data, node.count);
    if (!m_deferWrites && !WriteAt(static_cast<int64_t>(node.number) * m_nodeSize, node.data, kNodeSize))
        return Fail(kNdxWriteError);
    size_t k = static_cast<size_t>(node.number);
    if (k >= m_cached.size()) {
        m_cached.resize(k + 1 + k / 2, false);
        m_cache.resize(m_cached.size() * kNodeSize);
    }
    std::memcpy(m_cache.data() + k * kNodeSize, node.data, kNodeSize);
    m_cached[k] = true;
    if (m_deferWrites) {
        if (k >= m_dirty.size())
            m_dirty.resize(m_cached.size(), false);
        m_dirty[k] = true;
    }
    return 0;
}

int CTableNDX::FlushDeferred()
{
    // Cleared first, because WriteHeaderCounts writes nothing while it is set.
    m_deferWrites = false;
    for (size_t k = 0; k < m_dirty.size(); ++k)
        if (m_dirty[k] && !WriteAt(static_cast<int64_t>(k) * m_nodeSize, m_cache.data() + k * kNodeSize, kNodeSize))
            return Fail(kNdxWriteError);
    m_dirty.clear();
    return WriteHeaderCounts();
}

int CTableNDX::WriteHeaderCounts()
{
    if (m_deferWrites)
        return 0;
    uint8_t counts[12];
    WriteInt(counts, m_root);
    WriteInt(counts + 4, m_nodesUsed);
    WriteInt(counts + 8, m_keyCounter);
    if (!WriteAt(0, counts, sizeof counts))
        return Fail(kNdxWriteError);
    return 0;
}

// Returns 0 for equal, 1 when a is greater, 2 when a is smaller and -1 for a null pointer. Numeric
// keys are compared as doubles whatever the length. Text is compared over the shorter of the two
// lengths, so a search for AB with length 2 matches ABC, and length 0 matches any text key.
int CTableNDX::CompareKeys(const void* a, const void* b, int length) const
{
    if (!a || !b)
        return -1;
    if (m_keyType == kKeyTypeNumeric) {
        double x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x == y ? 0 : (x > y ? 1 : 2);
    }
    int n = std::min(m_keyLength, length);
    if (n <= 0)
        return 0;
    int c = std::memcmp(a, b, static_cast<size_t>(n));
    return c == 0 ? 0 : (c > 0 ? 1 : 2);
}

// -1, 0 or 1: the searched key (and record number) against an entry.
int CTableNDX::CompareEntry(const uint8_t* key, int length, bool withRecord, int32_t recordNumber,
                            const uint8_t* entry) const
{
    int c = CompareKeys(key, entry + 8, length);
    if (c == 1)
        return 1;
    if (c == 2)
        return -1;
    if (!withRecord)
        return 0;
    // The record number gives equal keys a fixed order: record 7 searched against an entry of
    // record 5 gives 1.
    int32_t r = RecordOf(entry);
    return recordNumber == r ? 0 : (recordNumber > r ? 1 : -1);
}

// Fills m_chain from the root to the leaf where the key belongs. In an interior node pos is the
// child taken; in the leaf it is the first entry not below the key, or count when all are below,
// which is also the place to insert. Without the record number the search ends at the first of
// several equal keys. On an error the chain is left empty, so there is no current entry.
int CTableNDX::Descend(const uint8_t* key, int length, bool withRecord, int32_t recordNumber)
{
    m_chain.clear();
    int32_t number = m_root;
    while (m_chain.size() < kMaxDepth) {
        m_chain.emplace_back();
        Node& node = m_chain.back();
        int rc = ReadNode(number, node);
        if (rc != 0) {
            m_chain.clear();
            return rc;
        }
        bool leaf = IsLeaf(node);
        int lo = 0, hi = node.count;  // first entry not below the key
        // A key above the last separator belongs to the extra child slot at index count: with
        // separators 10 and 20, key 25 takes child 2.
        if (!leaf && node.count > 0 &&
            CompareEntry(key, length, withRecord, recordNumber, Entry(node, node.count - 1)) > 0) {
            lo = node.count;
        } else {
            // With entries 10, 20, 30 and key 20, mid 1 is not below the key and sets hi to 1,
            // then mid 0 is below it and sets lo to 1: position 1.
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (CompareEntry(key, length, withRecord, recordNumber, Entry(node, mid)) > 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
        }
        node.pos = lo;
        if (leaf)
            return 0;
        number = ChildOf(Entry(node, lo));
        if (number <= 0) {
            m_chain.clear();
            return kNdxNodeMissing;
        }
    }
    m_chain.clear();
    return kNdxNodeMissing;
}

// Appends the chain from node `from` down to its first or last leaf entry.
int CTableNDX::DescendEdge(int32_t from, bool last)
{
    int32_t number = from;
    while (m_chain.size() < kMaxDepth) {
        m_chain.emplace_back();
        Node& node = m_chain.back();
        int rc = ReadNode(number, node);
        if (rc != 0) {
            m_chain.clear();
            return rc;
        }
        if (IsLeaf(node)) {
            // In an empty leaf the last position comes out as -1, so callers look at the count
            // before they use it.
            node.pos = last ? node.count - 1 : 0;
            return 0;
        }
        node.pos = last ? node.count : 0;
        number = ChildOf(Entry(node, node.pos));
        if (number <= 0) {
            m_chain.clear();
            return kNdxNodeMissing;
        }
    }
    m_chain.clear();
    return kNdxNodeMissing;
}

// Moves the current entry one step forwards (1) or backwards (-1). At
// either end the position stays just outside the leaf and -100 is returned.
int CTableNDX::Step(int direction)
{
    // The limit ends the walk if damaged links lead through empty leaves without end.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        Node& leaf = m_chain.back();
        int np = leaf.pos + direction;
        if (np >= 0 && np < leaf.count) {
            leaf.pos = np;
            return 0;
        }
        // Climbs to the nearest ancestor that has another child in this direction. Children run
        // from 0 to count inclusive, hence the <= here where the leaf uses <.
        size_t level = m_chain.size() - 1;
        while (level > 0) {
            Node& parent = m_chain[level - 1];
            int cp = parent.pos + direction;
            if (cp >= 0 && cp <= parent.count)
                break;
            --level;
        }
        if (level == 0) {
            // Just outside the leaf, a step the other way comes back to the end entry: with 5
            // entries the position is 5, and a step of -1 lands on 4.
            leaf.pos = direction > 0 ? leaf.count : -1;
            return kNdxNoMoreKeys;
        }
        Node& parent = m_chain[level - 1];
        parent.pos += direction;
        int32_t child = ChildOf(Entry(parent, parent.pos));
        if (child <= 0) {
            m_chain.clear();
            return kNdxNodeMissing;
        }
        // Cuts the chain below the ancestor that moved; DescendEdge then appends the new path,
        // entering at the near end: the first entry when going forwards, the last when going
        // backwards.
        m_chain.resize(level);
        int rc = DescendEdge(child, direction < 0);
        if (rc != 0)
            return rc;
        Node& reached = m_chain.back();
        if (reached.count > 0)
            return 0;
        // An empty leaf (only in a damaged file): keep going.
        reached.pos = direction > 0 ? -1 : 0;
    }
    m_chain.clear();
    return kNdxNodeMissing;
}

// Notes the record of the current entry and moves the table there.
int CTableNDX::Finish(int code, bool positionTable, bool walking)
{
    // With no entry under the position, m_recNo and the table stay as they are and the code is
    // passed through.
    if (m_chain.empty())
        return code;
    const Node& leaf = m_chain.back();
    if (leaf.pos < 0 || leaf.pos >= leaf.count)
        return code;
    m_recNo = RecordOf(Entry(leaf, leaf.pos));
    if (positionTable && m_table != nullptr) {
        if (walking)
            m_table->GoInOrder(m_recNo);
        else
            m_table->Go(m_recNo);
    }
    return code;
}

int CTableNDX::GetFirstKey(bool positionTable)
{
    if (!m_open)
        return kNdxNotOpen;
    m_chain.clear();
    int rc = DescendEdge(m_root, false);
    if (rc != 0)
        return rc;
    if (m_chain.back().count == 0) {
        m_recNo = 0;
        return kNdxNoMoreKeys;
    }
    return Finish(0, positionTable, true);
}

// Node 0 stands for the root. With another number the chain starts at that node, so later steps
// stay inside its subtree and report the end of the keys there.
int CTableNDX::GetLastKey(int32_t node, bool positionTable)
{
    if (!m_open)
        return kNdxNotOpen;
    if (node < 0 || node > m_nodesUsed)
        return kNdxBadNodeNumber;
    m_chain.clear();
    int rc = DescendEdge(node == 0 ? m_root : node, true);
    if (rc != 0)
        return rc;
    if (m_chain.back().count == 0) {
        m_recNo = 0;
        return kNdxNoMoreKeys;
    }
    return Finish(0, positionTable, true);
}

int CTableNDX::GetNextKey(bool positionTable)
{
    if (!m_open)
        return kNdxNotOpen;
    // With no position yet, or after an error emptied the chain, the walk starts at the first key.
    if (m_chain.empty())
        return GetFirstKey(positionTable);
    int rc = Step(1);
    return rc != 0 ? rc : Finish(0, positionTable, true);
}

int CTableNDX::GetPrevKey(bool positionTable)
{
    if (!m_open)
        return kNdxNotOpen;
    if (m_chain.empty())
        return GetFirstKey(positionTable);
    int rc = Step(-1);
    return rc != 0 ? rc : Finish(0, positionTable, true);
}

// Returns kNdxKeyFound, or kNdxKeyNotFound with the position on the next greater entry; with keys
// 10 and 30, a search for 20 stops on 30. When no entry is that great the result is
// kNdxNoMoreKeys. Finish notes the record in both of the first two cases, so a caller that wants
// an exact match must look at the code.
int CTableNDX::FindKey(const void* key, int length, bool positionTable)
{
    if (!m_open)
        return kNdxNotOpen;
    uint8_t number[8] = {};
    const uint8_t* k = static_cast<const uint8_t*>(key);
    if (m_keyType == kKeyTypeNumeric) {
        // Copied into eight zeroed bytes, since CompareKeys reads a full double even if the caller
        // gave fewer.
        std::memcpy(number, key, static_cast<size_t>(std::clamp(length, 0, 8)));
        k = number;
        length = 8;
    }
    int rc = Descend(k, length, false, 0);
    if (rc != 0)
        return rc;
    if (m_chain.back().pos >= m_chain.back().count && m_chain.back().count > 0) {
        // Past the last entry of this leaf: the next one, when there is one.
        rc = Step(1);
        if (rc != 0)
            return rc;
    }
    const Node& leaf = m_chain.back();
    if (leaf.pos >= leaf.count)
        return kNdxNoMoreKeys;
    int c = CompareKeys(k, Entry(leaf, leaf.pos) + 8, length);
    return Finish(c == 0 ? kNdxKeyFound : kNdxKeyNotFound, positionTable);
}

// Gives the key as its raw m_keyLength bytes, for a numeric index the bytes of the double. Either
// output pointer may be null. After a step past either end it returns false, because the position
// is outside the leaf.
bool CTableNDX::GetCurrentEntry(CString* key, int32_t* recordNumber) const
{
    if (m_chain.empty())
        return false;
    const Node& leaf = m_chain.back();
    if (leaf.pos < 0 || leaf.pos >= leaf.count)
        return false;
    const uint8_t* e = Entry(leaf, leaf.pos);
    if (key != nullptr)
        key->AssignBytes(reinterpret_cast<const char*>(e + 8), m_keyLength);
    if (recordNumber != nullptr)
        *recordNumber = RecordOf(e);
    return true;
}

void CTableNDX::PutEntry(Node& node, int i, int32_t child, int32_t record, const uint8_t* key)
{
    uint8_t* e = Entry(node, i);
    WriteInt(e, child);
    WriteInt(e + 4, record);
    // A null key is for the last child slot of an interior node, which carries a child number and
    // no key.
    if (key != nullptr)
        std::memcpy(e + 8, key, static_cast<size_t>(m_keyLength));
    else
        std::memset(e + 8, 0, static_cast<size_t>(m_keyLength));
}

// Moves `slots` entries from position i one place up / down.
void CTableNDX::ShiftRight(Node& node, int i, int slots)
{
    // The ranges overlap, so this must be memmove. The caller makes sure that the node has a free
    // slot.
    if (slots > 0)
        std::memmove(Entry(node, i + 1), Entry(node, i), static_cast<size_t>(slots * m_stride));
}

void CTableNDX::ShiftLeft(Node& node, int i, int slots)
{
    if (slots > 0)
        std::memmove(Entry(node, i - 1), Entry(node, i), static_cast<size_t>(slots * m_stride));
}

namespace {

// Zeroes what follows the used part of a node: count entries in a leaf,
// count keys and the last child number in an interior node.
void ZeroTail(uint8_t* data, int32_t count, int32_t stride, bool leaf, int32_t size)
{
    // With 2 keys and a stride of 16, a leaf uses 4 + 32 = 36 bytes and an interior node 40.
    int32_t used = 4 + count * stride + (leaf ? 0 : 4);
    if (used < size)
        std::memset(data + used, 0, static_cast<size_t>(size - used));
}

}  // namespace

// Inserts an entry (child 0, record, key) at the current leaf position.
// A full node splits at the position: the part up to the new entry stays,
// the rest moves to a new node, and the parent takes the greatest key of the
// old node with a pointer to the new one after it.
int CTableNDX::InsertEntry(const uint8_t* entryIn)
{
    // A working copy: after a split it is rewritten as the entry for the level above, and
    // rightChild becomes the number of the node to put after it.
    std::vector<uint8_t> item(entryIn, entryIn + m_stride);
    int32_t rightChild = 0;
    // A full interior node has m_keysPerNode + 1 slots, and the new entry adds one.
    std::vector<uint8_t> tmp(static_cast<size_t>((m_keysPerNode + 2) * m_stride));
    for (size_t level = m_chain.size(); level-- > 0;) {
        Node& node = m_chain[level];
        bool leaf = level + 1 == m_chain.size();
        int q = node.pos;
        int slots = node.count + (leaf ? 0 : 1);  // entries, with the last child slot
        if (q < 0 || q > node.count)
            return kNdxBadInsertPosition;
        if (node.count < m_keysPerNode) {
            ShiftRight(node, q, slots - q);
            std::memcpy(Entry(node, q), item.data(), static_cast<size_t>(m_stride));
            // The slot moved to q + 1 belonged to the child that split. Its key is still the
            // greatest of the upper half, so it stays, and just the child number changes to the
            // new node. The item at q names the lower half with its own greatest key.
            if (!leaf)
                WriteInt(Entry(node, q + 1), rightChild);
            node.count++;
            return WriteNode(node);
        }
        // Split. The whole sequence with the new entry goes to tmp first.
        std::memcpy(tmp.data(), Entry(node, 0), static_cast<size_t>(q * m_stride));
        std::memcpy(tmp.data() + q * m_stride, item.data(), static_cast<size_t>(m_stride));
        std::memcpy(tmp.data() + (q + 1) * m_stride, Entry(node, q), static_cast<size_t>((slots - q) * m_stride));
        if (!leaf)
            WriteInt(tmp.data() + (q + 1) * m_stride, rightChild);
        int total = slots + 1;
        // Full leaf of 4 with q = 1: 2 entries stay and 3 move. With q = 4 the old 4 stay and the
        // new one moves, so leaves filled in rising order stay full. Full interior node of 4 keys
        // with q = 2: 2 keys and 3 children stay, 3 children with 2 keys move, and the key at q
        // goes up. At the edges an interior node can end with one child and no key, which Descend
        // and RemoveChild can handle.
        int keep = leaf ? std::min(q, node.count - 1) + 1 : q;  // entries (keys) left in the old node
        int32_t promoted = leaf ? keep - 1 : q;                 // its greatest key

        Node fresh;
        fresh.number = NewNodeNumber();
        int moved = total - (leaf ? keep : keep + 1);
        std::memcpy(Entry(fresh, 0), tmp.data() + (total - moved) * m_stride, static_cast<size_t>(moved * m_stride));
        fresh.count = leaf ? moved : moved - 1;
        ZeroTail(fresh.data, fresh.count, m_stride, leaf, sizeof(Node::data));

        std::memcpy(Entry(node, 0), tmp.data(), static_cast<size_t>((leaf ? keep : keep + 1) * m_stride));
        node.count = keep;
        ZeroTail(node.data, node.count, m_stride, leaf, sizeof(Node::data));
        if (!leaf)  // the old node's last child slot carries no key
            std::memset(Entry(node, keep) + 4, 0, static_cast<size_t>(m_stride - 4));

        const uint8_t* top = tmp.data() + promoted * m_stride;
        // The entry for the parent: the old node's number with the greatest key left in it. It
        // goes in at the parent's pos, the slot through which the search came down.
        WriteInt(item.data(), node.number);
        std::memcpy(item.data() + 4, top + 4, static_cast<size_t>(m_stride - 4));
        rightChild = fresh.number;

        int rc = WriteNode(node);
        if (rc == 0)
            rc = WriteNode(fresh);
        if (rc != 0)
            return rc;
        // The root itself split: a new root with one key and two children adds a level. The header
        // learns of it through WriteHeaderCounts, which AddKey calls afterwards.
        if (level == 0) {
            Node root;
            root.number = NewNodeNumber();
            root.count = 1;
            std::memcpy(Entry(root, 0), item.data(), static_cast<size_t>(m_stride));
            WriteInt(Entry(root, 1), rightChild);
            m_root = root.number;
            return WriteNode(root);
        }
    }
    return 0;
}

// The node at `level` now has `entry` as its greatest key: the separator
// that names it above is replaced.
int CTableNDX::UpdateSeparator(size_t level, const uint8_t* entry)
{
    uint8_t saved[8 + kMaxKeyLength];
    std::memcpy(saved, entry, static_cast<size_t>(m_stride));
    // A node that is the last child of its parent has no separator there, so the search goes on
    // upwards to the first ancestor where the path is not at the last slot. If there is none, this
    // is the greatest key of the whole tree and no separator names it. The child number in the
    // separator stays.
    for (size_t l = level; l > 0; --l) {
        Node& parent = m_chain[l - 1];
        if (parent.pos < parent.count) {
            std::memcpy(Entry(parent, parent.pos) + 4, saved + 4, static_cast<size_t>(m_stride - 4));
            return WriteNode(parent);
        }
    }
    return 0;
}

// Removes the current entry of the leaf; a leaf that empties goes away.
int CTableNDX::RemoveAt(size_t level)
{
    Node& leaf = m_chain[level];
    int p = leaf.pos;
    ShiftLeft(leaf, p + 1, leaf.count - 1 - p);
    leaf.count--;
    ZeroTail(leaf.data, leaf.count, m_stride, true, sizeof(Node::data));
    int rc = WriteNode(leaf);
    // A root that is a leaf may become empty; it stays as the empty tree.
    if (rc != 0 || level == 0)
        return rc;
    if (leaf.count == 0)
        return RemoveChild(level - 1, m_chain[level - 1].pos);
    // The greatest entry went, so the separator above must now name the new last one. Removing
    // another entry changes no separator.
    if (p == leaf.count)
        return UpdateSeparator(level, Entry(leaf, leaf.count - 1));
    return 0;
}

// Removes child p of the interior node at `level`. A node left with a
// single child joins a neighbour that has room or takes a child from one;
// a root left with a single child hands the root over to it.
int CTableNDX::RemoveChild(size_t level, int p)
{
    Node& node = m_chain[level];
    int n = node.count;
    int rc;
    if (n >= 2) {
        // Entry p goes with its child and its separator; the slots after it, the last child
        // included, move down by one. The node's greatest key is unchanged.
        if (p < n) {
            ShiftLeft(node, p + 1, n - p);
            node.count--;
            ZeroTail(node.data, node.count, m_stride, false, sizeof(Node::data));
            return WriteNode(node);
        }
        uint8_t newMax[8 + kMaxKeyLength];
        // Without its last child, the child before it becomes the last and gives up its key, which
        // is now the greatest of the node and goes to the separator above. With 3 keys and p = 3,
        // child 2 stays in the last slot and key 2 moves up. It is copied here because the slot is
        // zeroed below.
        std::memcpy(newMax, Entry(node, n - 1), static_cast<size_t>(m_stride));
        node.count--;
        std::memset(Entry(node, node.count) + 4, 0, static_cast<size_t>(m_stride - 4));
        ZeroTail(node.data, node.count, m_stride, false, sizeof(Node::data));
        rc = WriteNode(node);
        return rc != 0 ? rc : UpdateSeparator(level, newMax);
    }
    if (n == 0) {
        // Its only child went: the node goes too.
        if (level == 0) {
            // The tree is empty: a zeroed root reads as an empty leaf, so searches and inserts
            // work on it without a special case.
            std::memset(node.data, 0, sizeof(Node::data));
            node.count = 0;
            return WriteNode(node);
        }
        return RemoveChild(level - 1, m_chain[level - 1].pos);
    }
    // One key, two children: one child stays.
    int32_t remaining;
    if (p == 1) {
        remaining = ChildOf(Entry(node, 0));
        uint8_t newMax[8 + kMaxKeyLength];
        std::memcpy(newMax, Entry(node, 0), static_cast<size_t>(m_stride));
        // Must come before the neighbours are handled: the cases for the right neighbour copy the
        // parent's entry g down as the greatest key of the remaining child.
        rc = UpdateSeparator(level, newMax);
        if (rc != 0)
            return rc;
    } else {
        remaining = ChildOf(Entry(node, 1));
    }
    std::memset(node.data, 0, sizeof(Node::data));
    node.count = 0;
    WriteInt(Entry(node, 0), remaining);
    // The tree loses a level: the one child left becomes the root, and DeleteKey writes its number
    // to the header.
    if (level == 0) {
        m_root = remaining;
        return 0;
    }
    Node& parent = m_chain[level - 1];
    int g = parent.pos;
    Node left, right;
    bool hasLeft = g > 0, hasRight = g < parent.count;
    if (hasLeft && (rc = ReadNode(ChildOf(Entry(parent, g - 1)), left)) != 0)
        return rc;
    // The neighbour's last child has no key in its own node; its greatest key is the parent's
    // separator g - 1, which comes down to it. With 2 keys before, the neighbour then has 3, and
    // the remaining child sits in slot 3 without a key.
    if (hasLeft && left.count < m_keysPerNode) {
        // Join the left neighbour as its last child.
        std::memcpy(Entry(left, left.count) + 4, Entry(parent, g - 1) + 4, static_cast<size_t>(m_stride - 4));
        left.count++;
        PutEntry(left, left.count, remaining, 0, nullptr);
        if ((rc = WriteNode(left)) != 0)
            return rc;
        // The neighbour now reaches up to the greatest key of the removed node, so it takes over
        // slot g with that separator, and its old slot g - 1 is the one to remove.
        WriteInt(Entry(parent, g), left.number);
        return RemoveChild(level - 1, g - 1);
    }
    if (hasRight && (rc = ReadNode(ChildOf(Entry(parent, g + 1)), right)) != 0)
        return rc;
    if (hasRight && right.count < m_keysPerNode) {
        // Join the right neighbour as its first child.
        ShiftRight(right, 0, right.count + 1);
        std::memcpy(Entry(right, 0), Entry(parent, g), static_cast<size_t>(m_stride));
        WriteInt(Entry(right, 0), remaining);
        right.count++;
        if ((rc = WriteNode(right)) != 0)
            return rc;
        // The right neighbour keeps its own separator, as its greatest key did not change; entry g
        // goes with the node that was joined.
        return RemoveChild(level - 1, g);
    }
    if (hasLeft) {
        // Take the left neighbour's last child.
        int32_t moved = ChildOf(Entry(left, left.count));
        std::memcpy(Entry(node, 0), Entry(parent, g - 1), static_cast<size_t>(m_stride));
        WriteInt(Entry(node, 0), moved);
        PutEntry(node, 1, remaining, 0, nullptr);
        node.count = 1;
        // Keys turn through the parent. Left children A, B, C with keys a, b and separator c
        // become A, B with key a and separator b, while this node gets C and the remaining child
        // with key c.
        std::memcpy(Entry(parent, g - 1) + 4, Entry(left, left.count - 1) + 4, static_cast<size_t>(m_stride - 4));
        left.count--;
        std::memset(Entry(left, left.count) + 4, 0, static_cast<size_t>(m_stride - 4));
        ZeroTail(left.data, left.count, m_stride, false, sizeof(Node::data));
    } else if (hasRight) {
        // Take the right neighbour's first child.
        int32_t moved = ChildOf(Entry(right, 0));
        std::memcpy(Entry(node, 0), Entry(parent, g), static_cast<size_t>(m_stride));
        WriteInt(Entry(node, 0), remaining);
        PutEntry(node, 1, moved, 0, nullptr);
        node.count = 1;
        // The first child moves out of the right neighbour, so its key becomes the separator of
        // this node. It must be read before ShiftLeft overwrites that entry.
        std::memcpy(Entry(parent, g) + 4, Entry(right, 0) + 4, static_cast<size_t>(m_stride - 4));
        ShiftLeft(right, 1, right.count);
        right.count--;
        ZeroTail(right.data, right.count, m_stride, false, sizeof(Node::data));
    } else {
        // No neighbour under this parent: the node stays with one child and no key. A later
        // removal of that child takes the branch for n == 0.
        return WriteNode(node);
    }
    if ((rc = WriteNode(node)) != 0 || (rc = WriteNode(hasLeft ? left : right)) != 0)
        return rc;
    return WriteNode(parent);
}

// Adds the key in m_key, which must be built or set before the call. In a unique index an equal
// key gives kNdxDuplicateKey and the tree stays unchanged.
int CTableNDX::AddKey(int32_t recordNumber)
{
    if (!m_open)
        return kNdxNotOpen;
    int rc;
    if (m_unique) {
        rc = FindKey(m_key.data(), m_keyLength, false);
        if (rc == kNdxKeyFound)
            return kNdxDuplicateKey;
        if (rc != kNdxKeyNotFound && rc != kNdxNoMoreKeys)
            return rc;
    }
    // Searched again with the record number, so that equal keys go in by record.
    if ((rc = Descend(m_key.data(), m_keyLength, true, recordNumber)) != 0)
        return rc;
    uint8_t entry[8 + kMaxKeyLength];
    WriteInt(entry, 0);
    WriteInt(entry + 4, recordNumber);
    std::memcpy(entry + 8, m_key.data(), static_cast<size_t>(m_keyLength));
    // Without a split the chain already points at the new entry, since it went in at the leaf
    // position. A split takes a new node number, so a changed count shows that the chain is out of
    // date.
    int32_t nodesBefore = m_nodesUsed;
    // The header's counter is a 32-bit field of the file: it wraps there
    // (a damaged header may hold any value).
    m_keyCounter = static_cast<int32_t>(static_cast<uint32_t>(m_keyCounter) + 1u);
    rc = InsertEntry(entry);
    if (rc == 0)
        rc = WriteHeaderCounts();
    if (rc != 0)
        return rc;
    m_recNo = recordNumber;
    if (m_nodesUsed != nodesBefore)  // a split: find the new entry again
        Descend(m_key.data(), m_keyLength, true, recordNumber);
    return 0;
}

// Removes the entry with this record number and the key in m_prevKey or m_key. kNdxKeyNotFound
// means that no such entry was found and nothing changed; errors from reading nodes are passed on.
// After a removal the chain points at the place where the entry was.
int CTableNDX::DeleteKey(int32_t recordNumber, bool usePreviousKey)
{
    if (!m_open)
        return kNdxNotOpen;
    const uint8_t* key = usePreviousKey ? m_prevKey.data() : m_key.data();
    int rc = Descend(key, m_keyLength, true, recordNumber);
    if (rc != 0)
        return rc;
    auto matches = [&]() {
        const Node& leaf = m_chain.back();
        return leaf.pos >= 0 && leaf.pos < leaf.count &&
               CompareEntry(key, m_keyLength, true, recordNumber, Entry(leaf, leaf.pos)) == 0;
    };
    if (!matches()) {
        // Equal keys out of record order (a file written elsewhere): scan them.
        rc = FindKey(key, m_keyLength, false);
        // FindKey starts the run of equal keys and Step, which returns 0, continues it. The loop
        // ends at the wanted record, at a different key or at the end of the tree; matches() then
        // tells the first case from the others.
        while (rc == kNdxKeyFound || rc == 0) {
            const Node& leaf = m_chain.back();
            if (CompareKeys(key, Entry(leaf, leaf.pos) + 8, m_keyLength) != 0)
                break;
            if (RecordOf(Entry(leaf, leaf.pos)) == recordNumber)
                break;
            rc = Step(1);
        }
        if ((rc != kNdxKeyFound && rc != 0) || !matches())
            return rc < 0 && rc != kNdxKeyNotFound && rc != kNdxNoMoreKeys ? rc : kNdxKeyNotFound;
    }
    std::vector<uint8_t> deleted(key, key + m_keyLength);
    // Counted in unsigned arithmetic, where wrapping is defined: a counter of 0 becomes -1.
    m_keyCounter = static_cast<int32_t>(static_cast<uint32_t>(m_keyCounter) - 1u);
    rc = RemoveAt(m_chain.size() - 1);
    if (rc == 0)
        rc = WriteHeaderCounts();
    if (rc != 0)
        return rc;
    // The current entry is the one that followed.
    if (Descend(deleted.data(), m_keyLength, true, recordNumber) == 0) {
        // The deleted key is gone, so the search stops at the first entry after it. If it ends
        // behind the last entry of a leaf, m_recNo keeps its value.
        const Node& leaf = m_chain.back();
        if (leaf.pos < leaf.count)
            m_recNo = RecordOf(Entry(leaf, leaf.pos));
    }
    return 0;
}
