/*
 * Holds a whole NDX index in memory as a key set sorted by key and record, and treats the file as
 * a saved image of it. Create fills the set from the table's records and Open from the file's
 * tree; both attach the index to its table only after everything has succeeded. Later edits change
 * the set and mark it dirty, and Flush, Close or TableClosing then writes the file anew. Moves and
 * searches find an entry and, through Position, load its record into the table. A null m_table
 * means the index is closed.
 */
#include "core/dbase/ndxfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/dbase/dbffile.h"
#include "core/dbase/dbfio.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

namespace {

// Blocks are also the unit of addressing: a block number times 512 is its offset in the file.
constexpr uint32_t kBlock = 512;
constexpr int kMaxDepth = 64;

uint32_t EntrySizeOf(int32_t keyLength)
{
    // An entry is a 4-byte child number, a 4-byte record number and the key, rounded up to a
    // multiple of 4. A 10-byte key takes 20 bytes, an 8-byte number 16.
    return (static_cast<uint32_t>(keyLength) + 8 + 3) & ~3u;
}

// Keys per block: room for the count and, in inner blocks, the last child.
uint32_t KeysPerBlock(uint32_t entrySize)
{
    // Of the 512 bytes, 4 hold the count and 4 the extra child, so 504 remain: 31 entries of 16
    // bytes or 25 of 20.
    return (kBlock - 8) / entrySize;
}

double KeyNumber(const std::string& key)
{
    double x = 0;
    // A key shorter than a double counts as 0 rather than being read past its end.
    if (key.size() >= 8)
        std::memcpy(&x, key.data(), 8);
    return x;
}

std::string NumberKey(double x)
{
    std::string key(8, '\0');
    std::memcpy(key.data(), &x, 8);
    return key;
}

}  // namespace

bool CNdxIndex::Less::operator()(const Entry& a, const Entry& b) const
{
    if (numeric) {
        const double x = KeyNumber(a.key), y = KeyNumber(b.key);
        if (x != y)
            return x < y;
    } else if (const int c = a.key.compare(b.key); c != 0) {
        return c < 0;  // std::string compares bytes as unsigned chars
    }
    // Equal keys are ordered by record number. Searches rely on this: records start at 1, so a
    // probe with record 0 sorts before every entry of its key.
    return a.record < b.record;
}

int32_t CNdxIndex::Create(CDbfFile* table, const char* fileName, const char* expression, bool unique, bool overwrite)
{
    // An index still open is written and detached first; on a closed one this does nothing.
    Close(false);
    if (!table || !table->IsOpen())
        return kDbfNotOpen;
    if (const int32_t rc = m_expression.Parse(expression, *table); rc != 0)
        return rc;
    if (!fileName || !*fileName)
        return kDbfOpenError;
    if (!overwrite && GetFileAttributesA(fileName) != INVALID_FILE_ATTRIBUTES)
        return kDbfFileExists;
    // The comparison depends on the key type, so a new set is made once the expression is known.
    m_keys = Keys(Less{m_expression.KeyType() == 1});
    m_unique = unique;
    if (const int32_t rc = LoadTableKeys(table); rc != kDbfOk) {
        m_keys.clear();
        return rc;
    }
    // Write takes its path from m_fileName, so the name is set before the call.
    m_fileName = fileName;
    m_table = table;
    m_current = m_keys.end();
    if (const int32_t rc = Write(); rc != kDbfOk) {
        m_table = nullptr;
        m_keys.clear();
        m_current = m_keys.end();
        return rc;
    }
    // Attached last, so a table never holds an index whose creation failed.
    table->AttachIndex(this);
    return kDbfOk;
}

int32_t CNdxIndex::LoadTableKeys(CDbfFile* table)
{
    // The records are read in runs of about 64 KiB, their keys sorted and
    // taken into the key set in order (each at its end, without a search).
    const uint32_t count = table->RecordCount();
    const uint32_t length = table->RecordLength();
    // Records of 100 bytes are read 655 at a time; a record longer than 64 KiB is read alone.
    const uint32_t run = std::max<uint32_t>(1, 65536 / std::max<uint32_t>(1, length));
    std::vector<Entry> entries;
    entries.reserve(count);
    std::string block, record;
    bool orderable = true;
    const bool numeric = m_expression.KeyType() == 1;
    for (uint32_t first = 1; first <= count; first += run) {
        const uint32_t n = std::min(run, count - first + 1);
        if (const int32_t rc = table->ReadRecords(first, n, block); rc != kDbfOk)
            return rc;
        for (uint32_t i = 0; i < n; ++i) {
            record.assign(block, static_cast<size_t>(i) * length, length);
            entries.push_back({m_expression.KeyOf(*table, record), first + i});
            // One NaN among numeric keys is enough to rule out the sort below, because NaN
            // compares false with everything and breaks the ordering std::sort requires.
            orderable = orderable && !(numeric && std::isnan(KeyNumber(entries.back().key)));
        }
    }
    // The table stays where it was; one that was on no record is left on the
    // last one, as reading every record in turn leaves it.
    const uint32_t keep = table->CurrentRecord();
    if (keep || count)
        table->GetRecord(keep ? keep : count);
    if (!orderable) {
        // A NaN key has no place in a sort: the keys go in one at a time.
        for (Entry& entry : entries) {
            if (m_unique) {
                auto at = m_keys.lower_bound(Entry{entry.key, 0});
                // Entries arrive in record order, so in a unique index the first record with a key
                // stays and later ones are passed over.
                if (at != m_keys.end() && at->key == entry.key)
                    continue;
            }
            m_keys.insert(std::move(entry));
        }
        return kDbfOk;
    }
    // By key, then record (the entries are in record order): a unique index
    // keeps the first record of a key. The sort moves small items that carry
    // the number or a text's first sixteen bytes; most comparisons stop there.
    struct Item {
        uint64_t high, low;
        double number;
        uint32_t entry;
    };
    auto bytesAt = [](const std::string& key, size_t from) {
        // The first byte goes to the top of the number, so comparing two numbers orders them like
        // the bytes themselves. AB becomes 0x4142000000000000; missing bytes count as zero, and a
        // tie is settled by the full keys.
        uint64_t v = 0;
        for (size_t b = from; b < from + 8; ++b)
            v = (v << 8) | (b < key.size() ? static_cast<uint8_t>(key[b]) : 0);
        return v;
    };
    std::vector<Item> items(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& key = entries[i].key;
        if (numeric)
            items[i] = {0, 0, KeyNumber(key), static_cast<uint32_t>(i)};
        else
            items[i] = {bytesAt(key, 0), bytesAt(key, 8), 0, static_cast<uint32_t>(i)};
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (numeric) {
            if (a.number != b.number)
                return a.number < b.number;
        } else if (a.high != b.high) {
            return a.high < b.high;
        } else if (a.low != b.low) {
            return a.low < b.low;
        } else if (const int c = entries[a.entry].key.compare(entries[b.entry].key); c != 0) {
            return c < 0;
        }
        // Entry positions follow record numbers, so equal keys come out in record order although
        // std::sort itself promises no order for ties.
        return a.entry < b.entry;
    });
    for (const Item& item : items) {
        // The comparison above reads the keys in entries, so they may be moved out only now, after
        // the sort has finished.
        Entry& entry = entries[item.entry];
        // Equal keys are neighbours after the sort, so looking at the last key taken is enough.
        if (m_unique && !m_keys.empty() && std::prev(m_keys.end())->key == entry.key)
            continue;
        m_keys.insert(m_keys.end(), std::move(entry));
    }
    return kDbfOk;
}

int32_t CNdxIndex::Open(CDbfFile* table, const char* fileName)
{
    Close(false);
    if (!table || !table->IsOpen())
        return kDbfNotOpen;
    HANDLE file =
        CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kDbfOpenError;
    // Zero-filled, so the fields decoded below have defined values even when the read fails; the
    // error code already set then skips the remaining steps.
    uint8_t head[kBlock] = {};
    LARGE_INTEGER size{};
    int32_t rc = kDbfOk;
    if (!DbfReadAt(file, 0, head, kBlock) || !GetFileSizeEx(file, &size))
        rc = kDbfNotDbase;
    const uint32_t root = DbfLe32(head), blocks = DbfLe32(head + 4);
    const uint16_t keyLength = DbfLe16(head + 12), perBlock = DbfLe16(head + 14), keyType = DbfLe16(head + 16);
    const uint16_t entrySize = DbfLe16(head + 18);
    // Checks the header before any number in it is used. Block 0 is the header, so the root must
    // be at least 1 and below the block count, and all the blocks must lie within the file. An
    // entry must have room for the 8 bytes before its key.
    if (rc == kDbfOk && (keyType > 1 || keyLength < 1 || keyLength > kNdxMaxCharKey ||
                         (keyType == 1 && keyLength != 8) || entrySize < keyLength + 8u || entrySize > kBlock - 8 ||
                         perBlock < 1 || perBlock * static_cast<uint32_t>(entrySize) + 4 > kBlock ||
                         static_cast<int64_t>(blocks) * kBlock > size.QuadPart || root < 1 || root >= blocks))
        rc = kNdxBadNode;
    if (rc == kDbfOk) {
        const char* text = reinterpret_cast<const char*>(head + 24);
        // The stored expression is parsed against this table, and its key type and length must
        // agree with the header, or the keys in the file would be compared and cut wrongly. The
        // length limit covers a text that fills the block without a terminator.
        rc = m_expression.Parse(std::string(text, strnlen(text, kBlock - 24)).c_str(), *table);
        if (rc == 0 && (m_expression.KeyType() != keyType || m_expression.KeyLength() != keyLength))
            rc = kNdxBadExpression;
    }
    if (rc == kDbfOk) {
        m_keys = Keys(Less{keyType == 1});
        m_unique = head[23] != 0;
        // ReadTree needs the table for its record count. The pointer is taken back at once, so a
        // failure leaves the index closed.
        m_table = table;
        rc = ReadTree(file, root, blocks);
        m_table = nullptr;
    }
    CloseHandle(file);
    if (rc != kDbfOk) {
        m_keys.clear();
        m_current = m_keys.end();
        return rc;
    }
    m_fileName = fileName;
    m_table = table;
    m_current = m_keys.end();
    table->AttachIndex(this);
    return kDbfOk;
}

// Walks the tree from the root in key order; every block is met once, at
// most 64 levels deep, and every count fits its block.
int32_t CNdxIndex::ReadTree(void* file, uint32_t root, uint32_t blocks)
{
    const uint32_t entrySize = EntrySizeOf(m_expression.KeyLength());
    const size_t keyLength = static_cast<size_t>(m_expression.KeyLength());
    // A block met twice means a loop or a shared branch; refusing it guarantees that the walk
    // ends.
    std::vector<bool> seen(blocks, false);
    struct Level {
        std::vector<uint8_t> block;
        uint32_t count = 0;
        uint32_t next = 0;  // the next child to visit
    };
    // The blocks from the root down to the current one are kept as an explicit stack in place of
    // recursion.
    std::vector<Level> path;
    auto enter = [&](uint32_t number) -> int32_t {
        if (number < 1 || number >= blocks || seen[number] || path.size() >= static_cast<size_t>(kMaxDepth))
            return kNdxBadNode;
        seen[number] = true;
        Level level;
        level.block.resize(kBlock);
        if (!DbfReadAt(static_cast<HANDLE>(file), static_cast<int64_t>(number) * kBlock, level.block.data(), kBlock))
            return kNdxBadNode;
        level.count = DbfLe32(level.block.data());
        // The product is computed in 64 bits, so a huge count cannot wrap round and pass the
        // check.
        if (static_cast<uint64_t>(level.count) * entrySize + 4 > kBlock)
            return kNdxBadNode;
        path.push_back(std::move(level));
        return kDbfOk;
    };
    if (const int32_t rc = enter(root); rc != kDbfOk)
        return rc;
    const uint32_t records = m_table->RecordCount();
    while (!path.empty()) {
        Level& level = path.back();
        const uint8_t* first = level.block.data() + 4;
        // Block 0 is the header and can be no one's child, so a zero in the first child field
        // marks a leaf. An empty leaf is recognised the same way and adds nothing.
        const bool leaf = DbfLe32(first) == 0;
        if (leaf) {
            for (uint32_t i = 0; i < level.count; ++i) {
                const uint8_t* e = first + static_cast<size_t>(i) * entrySize;
                const uint32_t record = DbfLe32(e + 4);
                // Keys of records the table no longer has are left out.
                if (record >= 1 && record <= records)
                    m_keys.insert(m_keys.end(),
                                  Entry{std::string(reinterpret_cast<const char*>(e + 8), keyLength), record});
            }
            path.pop_back();
            continue;
        }
        // An inner block with n keys has n + 1 children, numbered 0 to n, so it is finished only
        // when next exceeds the count. Its own keys are not taken, since Write puts each of them
        // in a leaf as well.
        if (level.next > level.count) {
            path.pop_back();
            continue;
        }
        // The last child has no key beside it; this makes sure that its 4 bytes still lie inside
        // the block.
        if (static_cast<size_t>(level.next) * entrySize + 4 > kBlock - 4)
            return kNdxBadNode;
        const uint32_t child = DbfLe32(first + static_cast<size_t>(level.next) * entrySize);
        // Advanced before entering the child: enter pushes onto path, which may move the levels
        // and leave this reference dangling.
        ++level.next;
        if (const int32_t rc = enter(child); rc != kDbfOk)
            return rc;
    }
    return kDbfOk;
}

// The tree written bottom-up into a new file that then replaces the old
// one, so a failed write leaves the previous index whole.
int32_t CNdxIndex::Write()
{
    const int32_t keyLength = m_expression.KeyLength();
    const uint32_t entrySize = EntrySizeOf(keyLength);
    const uint32_t perBlock = KeysPerBlock(entrySize);
    // The image begins with a zeroed header block, filled in at the end when the root is known, so
    // the first leaf is block 1.
    std::string image(kBlock, '\0');
    auto newBlock = [&image]() {
        image.resize(image.size() + kBlock, '\0');
        return static_cast<uint32_t>(image.size() / kBlock - 1);
    };
    // The address is worked out afresh on each call because newBlock may move the image; a pointer
    // kept across newBlock would be invalid.
    auto entryAt = [&image, entrySize](uint32_t block, uint32_t i) {
        return reinterpret_cast<uint8_t*>(image.data()) + static_cast<size_t>(block) * kBlock + 4 +
               static_cast<size_t>(i) * entrySize;
    };
    struct Child {
        uint32_t block;
        std::string lastKey;
    };
    std::vector<Child> level;
    // Leaves, the keys spread evenly over as few blocks as hold them.
    const size_t count = m_keys.size();
    // An empty index still gets one leaf, since the header needs a root. With 31 keys a block, 70
    // keys take (70 + 30) / 31 = 3 leaves.
    const size_t leaves = count == 0 ? 1 : (count + perBlock - 1) / perBlock;
    auto it = m_keys.begin();
    for (size_t l = 0; l < leaves; ++l) {
        // The first count % leaves blocks take one key more: 70 keys in 3 leaves become 24, 23 and
        // 23.
        const size_t n = count / leaves + (l < count % leaves ? 1 : 0);
        const uint32_t block = newBlock();
        DbfPutLe32(reinterpret_cast<uint8_t*>(image.data()) + static_cast<size_t>(block) * kBlock,
                   static_cast<uint32_t>(n));
        std::string last(static_cast<size_t>(keyLength), '\0');
        for (uint32_t i = 0; i < n; ++i, ++it) {
            uint8_t* e = entryAt(block, i);
            // The child field in front of the record number stays zero, which is how ReadTree
            // knows a leaf.
            DbfPutLe32(e + 4, it->record);
            std::memcpy(e + 8, it->key.data(), static_cast<size_t>(keyLength));
            last = it->key;
        }
        level.push_back(Child{block, last});
    }
    // Inner levels: each block n keys and n + 1 children.
    while (level.size() > 1) {
        // Each pass builds the level above until a single block, the root, is left. With 31 keys a
        // block, up to 32 blocks share one parent: the 3 leaves above get a root with 2 keys and 3
        // children.
        const size_t fanout = perBlock + 1;
        const size_t parents = (level.size() + fanout - 1) / fanout;
        std::vector<Child> upper;
        size_t at = 0;
        for (size_t p = 0; p < parents; ++p) {
            const size_t n = level.size() / parents + (p < level.size() % parents ? 1 : 0);
            const uint32_t block = newBlock();
            DbfPutLe32(reinterpret_cast<uint8_t*>(image.data()) + static_cast<size_t>(block) * kBlock,
                       static_cast<uint32_t>(n - 1));
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t* e = entryAt(block, i);
                DbfPutLe32(e, level[at + i].block);
                // The key beside a child is the greatest key below it. The last child has none
                // here; its greatest key is handed up for the parent level to use.
                if (i + 1 < n)
                    std::memcpy(e + 8, level[at + i].lastKey.data(), static_cast<size_t>(keyLength));
            }
            upper.push_back(Child{block, level[at + n - 1].lastKey});
            at += n;
        }
        level = std::move(upper);
    }
    // Taken only now that the image has stopped growing, since growth could move its buffer.
    uint8_t* head = reinterpret_cast<uint8_t*>(image.data());
    DbfPutLe32(head, level.front().block);
    DbfPutLe32(head + 4, static_cast<uint32_t>(image.size() / kBlock));
    DbfPutLe16(head + 12, static_cast<uint16_t>(keyLength));
    DbfPutLe16(head + 14, static_cast<uint16_t>(perBlock));
    DbfPutLe16(head + 16, static_cast<uint16_t>(m_expression.KeyType()));
    DbfPutLe16(head + 18, static_cast<uint16_t>(entrySize));
    head[23] = m_unique ? 1 : 0;
    std::memcpy(head + 24, m_expression.Text().data(), m_expression.Text().size());

    const std::string temporary = m_fileName + ".new";
    HANDLE file =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kDbfOpenError;
    const bool written = DbfWriteAt(file, 0, image.data(), static_cast<uint32_t>(image.size()));
    CloseHandle(file);
    // The handle is closed before the rename. If the write or the rename fails, the temporary file
    // is removed and m_dirty keeps its value, so changes not yet saved can be written by a later
    // Flush.
    if (!written || !MoveFileExA(temporary.c_str(), m_fileName.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary.c_str());
        return kDbfWriteError;
    }
    m_dirty = false;
    return kDbfOk;
}

int32_t CNdxIndex::Flush()
{
    return m_table && m_dirty ? Write() : kDbfOk;
}

// Drops the keys and the link to the table but keeps m_fileName, which Close still needs to delete
// the file.
void CNdxIndex::Detach()
{
    if (m_table)
        m_table->DetachIndex(this);
    m_table = nullptr;
    m_keys.clear();
    m_current = m_keys.end();
}

int32_t CNdxIndex::Close(bool deleteFile)
{
    if (!m_table)
        return kDbfOk;
    // A file about to be deleted is not written first. A failed write is reported to the caller,
    // yet the index is closed all the same.
    const int32_t rc = deleteFile ? kDbfOk : Flush();
    Detach();
    if (deleteFile)
        DeleteFileA(m_fileName.c_str());
    m_fileName.clear();
    return rc;
}

void CNdxIndex::TableClosing()
{
    // Flush must come before Detach, which clears the keys and the table pointer that it needs. A
    // later Close then finds no table and does nothing.
    Flush();
    Detach();
}

int32_t CNdxIndex::Position(Keys::iterator at)
{
    if (!m_table)
        return kDbfNotOpen;
    // At the end neither m_current nor the table moves, so a failed search or step keeps the old
    // position.
    if (at == m_keys.end())
        return kDbfEof;
    m_current = at;
    return m_table->GetRecord(at->record);
}

int32_t CNdxIndex::GetFirst()
{
    return Position(m_keys.begin());
}

int32_t CNdxIndex::GetLast()
{
    // An empty set has no entry before its end, so stepping back from it must be avoided.
    return m_keys.empty() ? Position(m_keys.end()) : Position(std::prev(m_keys.end()));
}

// Moves on from the table's current record when the table was moved by
// other means since the index last positioned it.
void CNdxIndex::FollowTable()
{
    const uint32_t here = m_table->CurrentRecord();
    if (here && (m_current == m_keys.end() || m_current->record != here)) {
        // The entry is looked up by the key of the record buffer and the record number together. A
        // record that is not in the index, such as a duplicate left out of a unique one, leaves
        // m_current unchanged.
        auto at = m_keys.find(Entry{m_expression.KeyOf(*m_table, m_table->RecordBuffer()), here});
        if (at != m_keys.end())
            m_current = at;
    }
}

int32_t CNdxIndex::GetNext()
{
    if (!m_table)
        return kDbfNotOpen;
    FollowTable();
    // Without a position, going forward starts at the first entry; GetPrev likewise starts at the
    // last.
    if (m_current == m_keys.end())
        return GetFirst();
    auto next = std::next(m_current);
    // Past the last entry the position stays on it, so a repeated GetNext gives kDbfEof again and
    // GetPrev goes to the entry before it. GetPrev treats the first entry in the same way.
    return next == m_keys.end() ? kDbfEof : Position(next);
}

int32_t CNdxIndex::GetPrev()
{
    if (!m_table)
        return kDbfNotOpen;
    FollowTable();
    if (m_current == m_keys.end())
        return GetLast();
    return m_current == m_keys.begin() ? kDbfBof : Position(std::prev(m_current));
}

int32_t CNdxIndex::FindKey(const char* text)
{
    if (!m_table)
        return kDbfNotOpen;
    const std::string wanted(text ? text : "");
    if (m_expression.KeyType() == 1) {
        if (m_expression.IsDate())
            return FindKey(NdxDateKey(wanted));
        char* end = nullptr;
        const double x = std::strtod(wanted.c_str(), &end);
        // Text from which strtod takes nothing is an invalid key; with 12abc the search is for 12.
        return end == wanted.c_str() ? kNdxInvalidKey : FindKey(x);
    }
    const size_t length = static_cast<size_t>(m_expression.KeyLength());
    // The text is cut to the key length and padded with zero bytes, the smallest there are, so
    // lower_bound finds the first key that begins with it. Searching for IVAN lands on IVANOV when
    // no key sorts between them.
    std::string probe = wanted.substr(0, length);
    const size_t significant = probe.size();
    probe.resize(length, '\0');
    auto at = m_keys.lower_bound(Entry{probe, 0});
    if (at == m_keys.end())
        return kDbfEof;
    const int32_t rc = Position(at);
    if (rc != kDbfOk)
        return rc;
    // Only the characters given are compared, so a prefix counts as found. Otherwise the table has
    // already been moved to the next greater key, and the caller learns that from kNdxNotFound.
    return at->key.compare(0, significant, wanted, 0, significant) == 0 ? kNdxFound : kNdxNotFound;
}

int32_t CNdxIndex::FindKey(double number)
{
    if (!m_table)
        return kDbfNotOpen;
    if (m_expression.KeyType() != 1)
        return kNdxInvalidKey;
    auto at = m_keys.lower_bound(Entry{NumberKey(number), 0});
    if (at == m_keys.end())
        return kDbfEof;
    const int32_t rc = Position(at);
    if (rc != kDbfOk)
        return rc;
    // The match must be exact; without one the table stands on the next greater number.
    return KeyNumber(at->key) == number ? kNdxFound : kNdxNotFound;
}

std::string CNdxIndex::CurrentKeyText() const
{
    if (m_current == m_keys.end())
        return std::string();
    // For a numeric index these are the eight raw bytes of the double; CurrentKeyNumber gives the
    // value.
    return m_current->key;
}

double CNdxIndex::CurrentKeyNumber() const
{
    return m_current == m_keys.end() ? 0 : KeyNumber(m_current->key);
}

int32_t CNdxIndex::CanStore(const std::string* before, const std::string& record, uint32_t number) const
{
    if (!m_unique || !m_table)
        return kDbfOk;
    const std::string key = m_expression.KeyOf(*m_table, record);
    // A null before means a new record. An edit that leaves the key alone cannot add a duplicate
    // and passes at once.
    if (before && m_expression.KeyOf(*m_table, *before) == key)
        return kDbfOk;
    // Visits the entries of this key alone, from record 0 up to the largest record number. An
    // entry of the record itself is no conflict; the first one of another record is.
    for (auto at = m_keys.lower_bound(Entry{key, 0});
         at != m_keys.end() && !m_keys.key_comp()(Entry{key, UINT32_MAX}, *at); ++at)
        if (at->record != number)
            return kNdxKeyNotUnique;
    return kDbfOk;
}

void CNdxIndex::Added(const std::string& record, uint32_t number)
{
    // Uniqueness is not checked here, so CanStore has to be asked beforehand, and the index must
    // be attached to a table. The new entry becomes the current one, and the file is written only
    // by a later Flush.
    m_current = m_keys.insert(Entry{m_expression.KeyOf(*m_table, record), number});
    m_dirty = true;
}

void CNdxIndex::Changed(const std::string& before, const std::string& after, uint32_t number)
{
    std::string oldKey = m_expression.KeyOf(*m_table, before);
    std::string newKey = m_expression.KeyOf(*m_table, after);
    // With the key unchanged the entry still fits, and nothing needs writing.
    if (oldKey == newKey)
        return;
    // The record number is part of the search, so other records with the same key keep their
    // entries.
    auto at = m_keys.find(Entry{std::move(oldKey), number});
    if (at != m_keys.end())
        m_keys.erase(at);
    // Erasing may have removed the entry m_current stood on, so it is set again here. The new key
    // goes in even when no old entry was found.
    m_current = m_keys.insert(Entry{std::move(newKey), number});
    m_dirty = true;
}
