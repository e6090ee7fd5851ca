// CTableNDX: header and node bytes, key building and order, seeks,
// uniqueness, upkeep through table writes, damaged files, and random
// add/delete runs checked against std::multimap with the B-tree invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/python_peer.h"
#include "core/tables/table.h"
#include "core/tables/tablendx.h"
#include "core/value/evalvalue.h"
#include "support/pg_cluster.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The static keeps the first folder TempDir gives, so every path built here lies in one folder and
// a test can reopen a file by its name alone.
std::string Dir()
{
    static const std::string dir = testsupport::TempDir();
    return dir;
}

std::string PathOf(const std::string& name)
{
    return Dir() + "/" + name;
}

// A file that cannot be opened gives an empty vector and no error, so callers see the failure as a
// wrong size or as differing bytes.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so a shorter damaged copy leaves no tail of the old file. The stream closes on
// return, before the caller opens the index.
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Reads a 4-byte field in the host's byte order through memcpy, as fields such as the entry size
// at offset 18 are not aligned.
int32_t Int(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

int16_t Short(const Bytes& b, size_t at)
{
    int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

void PutInt(Bytes& b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void PutShort(Bytes& b, size_t at, int16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

Bytes Key4(uint32_t n)
{
    // Big-endian so that byte order is numeric order.
    return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
            static_cast<uint8_t>(n)};
}

// A table "<name>(a int, b char, d double)" on disk in the test folder.
struct TestTable {
    // Indexes declared after a TestTable are destroyed before it, so they detach while the table
    // still exists.
    CTable table;
    explicit TestTable(const std::string& name, const char* fields = "(a int, b char, d double)")
    {
        // Create takes the path and the field list as one string, such as "/dir/hdr(a int, b char,
        // d double)".
        std::string text = PathOf(name) + fields;
        // An EXPECT, because a fatal assertion returns from its function and cannot be used in a
        // constructor.
        EXPECT_EQ(table.Create(text.c_str()), 0) << table.GetErrorText().GetText();
        table.SetDeleteOnClose(true);
    }
    int Append(int a, const char* b, double d = 0)
    {
        // Fills the table's record buffer and then appends that buffer. Attached indexes take part
        // in the append, so the returned code can be theirs, such as kNdxDuplicateKey, and not
        // just 0.
        table.GetRecord().SetInt(0, a);
        table.GetRecord().SetText(1, b);
        // Lets the helper serve tables with two fields, where there is no field 2 to set.
        if (table.GetFieldCount() > 2)
            table.GetRecord().SetDouble(2, d);
        return table.Append(false);
    }
};

// Record numbers in index order, walking with GetNextKey.
std::vector<int32_t> Walk(CTableNDX& index)
{
    std::vector<int32_t> out;
    // Passing false leaves the table's own position alone. The loop stops at any code other than
    // 0, so a damaged node ends it just as the last key does, and shows up as missing records.
    for (int rc = index.GetFirstKey(false); rc == 0; rc = index.GetNextKey(false))
        out.push_back(index.GetRecordNumber());
    return out;
}

std::vector<int32_t> WalkBack(CTableNDX& index)
{
    std::vector<int32_t> out;
    // Node number 0 asks for the last key of the whole tree. Going backwards takes other paths
    // between nodes than Walk does, so tests compare both.
    for (int rc = index.GetLastKey(0, false); rc == 0; rc = index.GetPrevKey(false))
        out.push_back(index.GetRecordNumber());
    return out;
}

// Reads an index file on its own and checks the B-tree: key order (equal
// keys by record number), separators equal to the greatest entry on their
// left, leaves at one depth, no empty leaf but an empty root, counts within
// the node capacity, and the header's key counter. Returns the leaf entries
// in order as (key bytes, record number).
struct Checked {
    std::vector<std::pair<std::string, int32_t>> entries;
    std::string error;
};

Checked CheckTree(const std::string& path)
{
    Checked out;
    Bytes file = ReadFile(path);
    // A header block and one node are the least an index can hold, and both are 512 bytes, so a
    // sound file has at least 1024 bytes in whole blocks.
    if (file.size() < 1024 || file.size() % 512 != 0) {
        out.error = "file size";
        return out;
    }
    // The header block counts as a used node: a new index has one empty leaf, number 1, and 2
    // nodes used.
    int32_t root = Int(file, 0), used = Int(file, 4), counter = Int(file, 8);
    int keyLength = Short(file, 12), perNode = Short(file, 14);
    // A child number and a record number of 4 bytes each stand before the key. The header rounds
    // its entry size up to a multiple of four; the two agree for the key lengths checked here,
    // which are 4, 8 and 100.
    size_t stride = static_cast<size_t>(keyLength) + 8;
    if (static_cast<size_t>(used) * 512 > file.size()) {
        out.error = "nodes used beyond the file";
        return out;
    }
    std::set<int32_t> seen;
    int leafDepth = -1;
    struct Max {
        std::string key;
        int32_t rec;
    };
    const bool numeric = Short(file, 16) != 0;
    // Numeric keys are doubles in host byte order, whose bytes do not sort by value, so they are
    // compared as numbers. Other keys are compared as unsigned bytes. In both kinds the record
    // number decides between equal keys.
    auto less = [numeric](const std::string& ka, int32_t ra, const std::string& kb, int32_t rb) {
        if (numeric) {
            double a, b;
            std::memcpy(&a, ka.data(), 8);
            std::memcpy(&b, kb.data(), 8);
            return a < b || (a == b && ra < rb);
        }
        return ka < kb || (ka == kb && ra < rb);
    };
    // Visits a subtree from left to right, appends its leaf entries to out.entries and hands its
    // greatest entry back through max, which the parent compares with its separator. A false
    // return stops the whole walk with out.error set.
    std::function<bool(int32_t, int, Max&)> walk = [&](int32_t number, int depth, Max& max) -> bool {
        // Remembering visited nodes catches a node reached twice and also ends the recursion when
        // a child points back to a node above it.
        if (number < 1 || number >= used || !seen.insert(number).second) {
            out.error = "bad or repeated node " + std::to_string(number);
            return false;
        }
        size_t base = static_cast<size_t>(number) * 512;
        int32_t count = Int(file, base);
        if (count < 0 || count > perNode) {
            out.error = "count out of range";
            return false;
        }
        auto key = [&](int i) {
            return std::string(reinterpret_cast<const char*>(file.data() + base + 4 + i * stride + 8),
                               static_cast<size_t>(keyLength));
        };
        // A node with count keys has one more child, stored where the next entry would begin. With
        // 42 entries of 12 bytes it ends at 4 + 504 + 4 = 512, just filling the block.
        auto child = [&](int i) { return Int(file, base + 4 + i * stride); };
        auto rec = [&](int i) { return Int(file, base + 4 + i * stride + 4); };
        // A first child of 0 marks a leaf, since block 0 is the header and can be nobody's child.
        // An empty root is all zeros and so counts as a leaf too.
        if (child(0) == 0) {
            if (leafDepth >= 0 && leafDepth != depth) {
                out.error = "leaves at different depths";
                return false;
            }
            leafDepth = depth;
            if (count == 0 && number != root) {
                out.error = "empty leaf " + std::to_string(number);
                return false;
            }
            // The comparison is with the last entry gathered from the whole tree so far, so it
            // also checks the order from one leaf to the next. It is strict: the same key with the
            // same record number twice is an error.
            for (int i = 0; i < count; ++i) {
                if (!out.entries.empty() &&
                    !less(out.entries.back().first, out.entries.back().second, key(i), rec(i))) {
                    out.error = "entries out of order";
                    return false;
                }
                out.entries.emplace_back(key(i), rec(i));
            }
            if (count > 0)
                max = {key(count - 1), rec(count - 1)};
            return true;
        }
        for (int i = 0; i <= count; ++i) {
            Max sub;
            if (!walk(child(i), depth + 1, sub))
                return false;
            // The last child has no separator in this node. Its greatest entry is passed up and
            // compared with a separator higher in the tree.
            if (i < count && (sub.key != key(i) || sub.rec != rec(i))) {
                out.error = "separator " + std::to_string(i) + " of node " + std::to_string(number) +
                            " is not the greatest key on its left";
                return false;
            }
            max = sub;
        }
        return true;
    };
    Max max;
    if (!walk(root, 0, max))
        return out;
    // The counter starts at 1 in an empty index, so it stays one above the number of keys.
    if (counter != static_cast<int32_t>(out.entries.size()) + 1)
        out.error = "key counter " + std::to_string(counter) + " for " + std::to_string(out.entries.size()) + " keys";
    return out;
}

TEST(TableNdx, HeaderAndNodeBytes)
{
    TestTable t("hdr");
    CTableNDX index(&t.table);
    std::string path = PathOf("hdr.ndx");
    // Create and Open return 1 for success, while adding, deleting and stepping return 0.
    ASSERT_EQ(index.Create(PathOf("hdr").c_str(), "b", true, true, 4), 1);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 1024u);
    Bytes head(file.begin(), file.begin() + 26);
    // In order: root 1, 2 nodes used, counter 1, key length 4, 42 keys per node, kind 0 for a
    // non-numeric key, entry size 12, then the uniqueness flag in the byte at 23 and the
    // expression from 24 with its NUL.
    Bytes expected = {1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 42, 0, 0, 0, 12, 0, 0, 0, 0, 1, 'b', 0};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(Bytes(file.begin() + 512, file.end()), Bytes(512, 0)) << "an empty root leaf";

    // Equal keys for records 5, 2 and 9 are stored 2, 5, 9.
    CTableNDX dup(&t.table);
    ASSERT_EQ(dup.Create(PathOf("dup").c_str(), "b", false, true, 4), 1);
    for (int r : {5, 2, 9}) {
        // SetKey hands over the key bytes and AddKey enters them with a record number. The table
        // is empty here, so the numbers need not belong to records that exist.
        dup.SetKey("abcd", 4);
        ASSERT_EQ(dup.AddKey(r), 0);
    }
    file = ReadFile(PathOf("dup.ndx"));
    // Three entries of 12 bytes after the 4-byte count: child 0, record number, key. They are read
    // while the index is still open, so each add has already reached the file.
    Bytes node(file.begin() + 512, file.begin() + 512 + 4 + 3 * 12);
    Bytes expectedNode = {3, 0, 0, 0, 0,   0,   0,   0,   2, 0, 0, 0, 'a', 'b', 'c', 'd', 0,   0,   0,   0,
                          5, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 9,   0,   0,   0,   'a', 'b', 'c', 'd'};
    EXPECT_EQ(node, expectedNode);
    EXPECT_EQ(Int(file, 8), 4) << "key counter: 1 + three keys";
    EXPECT_EQ(Walk(dup), (std::vector<int32_t>{2, 5, 9}));

    // A header counter at its largest wraps as the file's 32-bit field does
    // (found by fuzzing: a damaged header must not overflow the program).
    dup.Close();
    // Bytes 8 to 11 now hold 0x7FFFFFFF, the largest key counter. The index was closed first, so
    // the changed header is what Open reads.
    file[8] = 0xFF;
    file[9] = 0xFF;
    file[10] = 0xFF;
    file[11] = 0x7F;
    WriteFile(PathOf("dup.ndx"), file);
    ASSERT_EQ(dup.Open(PathOf("dup").c_str()), 1);
    dup.SetKey("abce", 4);
    ASSERT_EQ(dup.AddKey(7), 0);
    // 0x7FFFFFFF plus one, taken as 32 bits, is the smallest negative number. The counter has no
    // part in finding keys, so the add and the walk still work.
    EXPECT_EQ(dup.GetKeyCounter(), INT32_MIN);
    EXPECT_EQ(Walk(dup), (std::vector<int32_t>{2, 5, 9, 7}));
}

TEST(TableNdx, EntrySizeAndKeysPerNodeFollowTheKeyLength)
{
    struct {
        // The entry size is the key length plus 8, rounded up to a multiple of four: 5 gives 13,
        // stored as 16. A node then holds as many whole entries as fit beside its count and last
        // child: 504 / 16 gives 31.
        int keyLength, entrySize, perNode;
    } cases[] = {{1, 12, 42}, {4, 12, 42}, {5, 16, 31}, {8, 16, 31}, {10, 20, 25}, {100, 108, 4}};
    TestTable t("sizes");
    for (const auto& c : cases) {
        CTableNDX index(&t.table);
        ASSERT_EQ(index.Create(PathOf("sizes").c_str(), "b", false, true, c.keyLength), 1);
        Bytes file = ReadFile(PathOf("sizes.ndx"));
        EXPECT_EQ(Short(file, 12), c.keyLength);
        EXPECT_EQ(Int(file, 18), c.entrySize) << c.keyLength;
        EXPECT_EQ(Short(file, 14), c.perNode) << c.keyLength;
        // Closing with true removes the file, so each round starts without one.
        index.Close(true);
    }
}

TEST(TableNdx, FortyThreeKeysSplitTheRoot)
{
    TestTable t("split");
    CTableNDX index(&t.table);
    ASSERT_EQ(index.Create(PathOf("split").c_str(), "b", false, true, 4), 1);
    // Record number and key value are the same here, which lets the checks below tell from one
    // number which entry moved where.
    for (uint32_t i = 0; i < 42; ++i) {
        index.SetKey(Key4(i).data(), 4);
        ASSERT_EQ(index.AddKey(static_cast<int32_t>(i)), 0);
    }
    EXPECT_EQ(index.GetRoot(), 1);
    // The 43rd key is greater than all the others. The split leaves the full leaf as it is and
    // puts the new key alone in node 2, so keys entered in rising order give full leaves and not
    // half-empty ones.
    index.SetKey(Key4(42).data(), 4);
    ASSERT_EQ(index.AddKey(42), 0);
    Bytes file = ReadFile(PathOf("split.ndx"));
    EXPECT_EQ(Int(file, 0), 3) << "root";
    // The header, two leaves and the new root. The root gets the highest number because it was
    // made last.
    EXPECT_EQ(Int(file, 4), 4) << "nodes used";
    // The new root: one key (the greatest of node 1) and node 2 after it.
    size_t root = 3 * 512;
    EXPECT_EQ(Int(file, root), 1);
    EXPECT_EQ(Int(file, root + 4), 1);
    EXPECT_EQ(Int(file, root + 8), 41);
    EXPECT_EQ(Bytes(file.begin() + root + 12, file.begin() + root + 16), Key4(41));
    // The second child comes right after the single 12-byte entry, at 4 + 12 = 16.
    EXPECT_EQ(Int(file, root + 16), 2);
    EXPECT_EQ(Int(file, 512), 42) << "node 1 stays full";
    EXPECT_EQ(Int(file, 1024), 1) << "node 2 holds the new key";
    Checked c = CheckTree(PathOf("split.ndx"));
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 43u);
}

TEST(TableNdx, CreateRefusals)
{
    TestTable t("refuse");
    CTableNDX index(&t.table);
    // 500 characters with the quotes. The expression starts at offset 24 of a 512-byte header, so
    // this one has no room there.
    std::string longText = "'" + std::string(498, 'x') + "'";
    EXPECT_EQ(index.Create(PathOf("r1").c_str(), longText.c_str(), false, true), kNdxBadExpression);
    EXPECT_FALSE(Exists(PathOf("r1.ndx")));

    ASSERT_EQ(index.Create(PathOf("r2").c_str(), "a", false, true), 1);
    // Closing with false keeps the file, which the next Create needs in order to meet an existing
    // one.
    index.Close(false);
    EXPECT_EQ(index.Create(PathOf("r2").c_str(), "a", false, false), kNdxFileExists);
    EXPECT_EQ(index.Create(PathOf("r2").c_str(), "a", false, true), 1) << "overwrite";
    index.Close(true);

    // An expression key needs an evaluator to find its length.
    EXPECT_EQ(index.Create(PathOf("r3").c_str(), "a+1", false, true), kNdxBadKey);
    // 100 bytes is the longest key; 101 is refused before any entry is made.
    EXPECT_EQ(index.Create(PathOf("r3").c_str(), "b", false, true, 101), kNdxBadKey);
    EXPECT_EQ(index.Create((Dir() + "/missing/r4").c_str(), "b", false, true, 4), kNdxCannotOpen);

    // Closed, or never opened: -111.
    EXPECT_EQ(index.GetFirstKey(), kNdxNotOpen);
    EXPECT_EQ(index.GetNextKey(), kNdxNotOpen);
    EXPECT_EQ(index.FindKeyText("x"), kNdxNotOpen);
    EXPECT_EQ(index.AddKey(0), kNdxNotOpen);
    EXPECT_EQ(index.DeleteKey(0, false), kNdxNotOpen);
}

TEST(TableNdx, FieldKeysTakeTheValueSizeAndStoredBytes)
{
    TestTable t("fields");
    ASSERT_EQ(t.Append(256, "abc"), 0);
    ASSERT_EQ(t.Append(1, "abcdef"), 0);
    ASSERT_EQ(t.Append(2, "ab"), 0);
    // With no length given, the key length comes from the value of b in the current record. On
    // record 0 that is "abc" and its zero; on another record it would differ.
    t.table.Go(0);
    CTableNDX byName(&t.table);
    // The field is named b; the expression finds it without regard to case and is still taken as a
    // plain field, hence field index 1 below.
    ASSERT_EQ(byName.Create(PathOf("fields_b").c_str(), "B", false, true), 1);
    EXPECT_EQ(byName.GetKeyLength(), 4) << "three letters and the terminating zero";
    EXPECT_EQ(byName.GetKeyFieldIndex(), 1);
    ASSERT_EQ(byName.GetFirstKey(false), 0);
    ASSERT_EQ(byName.GetNextKey(false), 0);
    CString key;
    ASSERT_TRUE(byName.GetCurrentEntry(&key, nullptr));
    // The literal with length 4 takes in its own terminating zero, so all four stored bytes are
    // compared.
    EXPECT_EQ(std::string(key.GetText(), 4), std::string("abc", 4)) << "abc and its zero";
    ASSERT_EQ(byName.GetNextKey(false), 0);
    ASSERT_TRUE(byName.GetCurrentEntry(&key, nullptr));
    EXPECT_EQ(std::string(key.GetText(), 4), "abcd") << "a six-letter value stored cut";

    // An int field makes a numeric index in the field's order (1, 2, 256),
    // whatever key length is asked for.
    for (int length : {0, 4}) {
        CTableNDX byInt(&t.table);
        ASSERT_EQ(byInt.Create(PathOf("fields_a").c_str(), "a", false, true, length), 1);
        EXPECT_EQ(byInt.GetKeyLength(), 8);
        EXPECT_TRUE(byInt.IsNumeric());
        // Records 1, 2 and 0 hold 1, 2 and 256. As raw little-endian bytes 256 would come first,
        // which is why the keys are kept as 8-byte doubles.
        EXPECT_EQ(Walk(byInt), (std::vector<int32_t>{1, 2, 0})) << length;
        EXPECT_EQ(byInt.FindKeyDouble(256), kNdxKeyFound);
        EXPECT_EQ(t.table.GetRecNo(), 0);
        byInt.Close(false);
    }
    // The index on b is still open and attached; each index made in the loop detached itself when
    // it was closed.
    EXPECT_EQ(t.table.GetIndexCount(), 1);
}

// An index made over a number field and opened again later computes the
// keys of new records from the field's name: both give the same keys, so
// the order holds across the two.
TEST(TableNdx, NumberFieldIndexKeepsItsOrderWhenOpenedAgain)
{
    TestTable t("reopen");
    for (int v : {300, 7, 42})
        ASSERT_EQ(t.Append(v, "x"), 0);
    CSimpleKeyEvaluator evaluator;
    {
        // Its own scope ends the first index completely, so the second one knows nothing but what
        // the file's header says.
        CTableNDX made(&t.table, &evaluator);
        ASSERT_EQ(made.Create(PathOf("reopen").c_str(), "a", false, true), 1);
        made.Close(false);
    }
    CTableNDX opened(&t.table, &evaluator);
    ASSERT_EQ(opened.Open(PathOf("reopen").c_str()), 1);
    // The table passes each append to the attached index, which computes the key through the
    // evaluator and enters it in the same write.
    ASSERT_EQ(t.Append(100, "y"), 0);
    ASSERT_EQ(t.Append(-5, "z"), 0);
    // Records 0 to 4 hold 300, 7, 42, 100 and -5.
    EXPECT_EQ(Walk(opened), (std::vector<int32_t>{4, 1, 2, 3, 0})) << "-5, 7, 42, 100, 300";
}

// An index over an int field walks its records in the order SQLite's
// ORDER BY gives the same values: negatives, zero, and values whose bytes
// would sort otherwise (above 255, above 65535), also for keys entered
// after the index was opened again.
TEST(TableNdx, IntFieldIndexOrderIsSqlitesOrderBy)
{
    // 0, -1 and 255 occur twice, so the order of equal keys is tested too. The smallest int is
    // written as a difference because 2147483648 without its sign does not fit an int.
    const std::vector<int32_t> values = {256,  -1, 0,     255,    -256, 2147483647, 65536, -2147483647 - 1,
                                         1000, 1,  -1000, -65536, 7,    255,        0,     -1};
    // The script sorts by value and then by record number, the same rule the index uses for equal
    // keys; without the second column the order of ties would be open. It reads the values from
    // the file named by its first argument.
    std::string input, script = R"(import sqlite3, sys
db = sqlite3.connect(':memory:')
db.execute('create table t (rec integer, a integer)')
values = [int(v) for v in open(sys.argv[1]).read().split()]
db.executemany('insert into t values (?, ?)', list(enumerate(values)))
print(' '.join(str(r) for (r,) in db.execute('select rec from t order by a, rec')))
)";
    for (int32_t v : values)
        input += std::to_string(v) + " ";
    std::string output;
    ASSERT_TRUE(python_peer::Run(script, input, output)) << output;
    std::vector<int32_t> expected;
    std::istringstream in(output);
    for (int32_t rec; in >> rec;)
        expected.push_back(rec);
    // Catches a script that printed too little, before the comparison below turns it into a
    // puzzling difference.
    ASSERT_EQ(expected.size(), values.size());

    TestTable t("intorder");
    // The first half of the values is loaded by Create from the filled table and the second half
    // enters one by one through the reopened index, so both ways of making a key must agree on the
    // order.
    const size_t half = values.size() / 2;
    for (size_t i = 0; i < half; ++i)
        ASSERT_EQ(t.Append(values[i], "x"), 0);
    CSimpleKeyEvaluator evaluator;
    {
        CTableNDX made(&t.table, &evaluator);
        ASSERT_EQ(made.Create(PathOf("intorder").c_str(), "a", false, true), 1);
        made.Close(false);
    }
    CTableNDX index(&t.table, &evaluator);
    ASSERT_EQ(index.Open(PathOf("intorder").c_str()), 1);
    for (size_t i = half; i < values.size(); ++i)
        ASSERT_EQ(t.Append(values[i], "x"), 0);
    EXPECT_EQ(Walk(index), expected);
    EXPECT_EQ(CheckTree(PathOf("intorder.ndx")).error, "");
}

TEST(TableNdx, NumericExpressionIndexOrdersByValue)
{
    TestTable t("numeric");
    for (int v : {10, 9, 100, -3})
        ASSERT_EQ(t.Append(v, "x", v / 2.0), 0);
    CSimpleKeyEvaluator evaluator;
    CTableNDX index(&t.table, &evaluator);
    // Adding 0 makes this an expression and not a plain field, so the keys come from the evaluator
    // and not from the field's own path.
    ASSERT_EQ(index.Create(PathOf("numeric").c_str(), "a + 0", false, true), 1);
    EXPECT_TRUE(index.IsNumeric());
    EXPECT_EQ(index.GetKeyLength(), 8);
    EXPECT_EQ(Walk(index), (std::vector<int32_t>{3, 1, 0, 2})) << "-3, 9, 10, 100";
    EXPECT_EQ(WalkBack(index), (std::vector<int32_t>{2, 0, 1, 3}));

    EXPECT_EQ(index.FindKeyDouble(10), kNdxKeyFound);
    EXPECT_EQ(t.table.GetRecNo(), 0) << "the table follows the index";
    // On a numeric index the text is read as a number. There is no 50 yet, so the seek stops at
    // the next greater key, 100, and the code tells the caller that this is not a match.
    EXPECT_EQ(index.FindKeyText("50"), kNdxKeyNotFound);
    EXPECT_EQ(t.table.GetRecNo(), 2) << "on the next greater key (100)";
    EXPECT_EQ(index.FindKeyDouble(1000), kNdxNoMoreKeys);

    // A later append enters the index through the table's write.
    ASSERT_EQ(t.Append(50, "y"), 0);
    EXPECT_EQ(index.FindKeyDouble(50), kNdxKeyFound);
    EXPECT_EQ(index.GetRecordNumber(), 4);
    uint8_t current[8];
    t.table.Go(1);
    // The table moved to record 1 without the index, and the key returned is that record's 9: it
    // is computed from the table's current record and not read from the entry the last seek found.
    ASSERT_EQ(index.GetCurrentKey(current), 0);
    double x;
    std::memcpy(&x, current, 8);
    EXPECT_EQ(x, 9.0);
}

// Create sorts the keys of the live records and builds the tree bottom-up:
// the tree is sound at every size (a lone leaf, full leaves, several
// interior levels), equal keys stay in record order, and the tree then
// takes adds and deletes like one built key by key.
TEST(TableNdx, CreateLoadsTheKeysOfTheTableBottomUp)
{
    using Entries = std::vector<std::pair<std::string, int32_t>>;
    struct {
        // A deleteEvery of 7 deletes records 0, 7, 14 and so on before the index is made; 0
        // deletes none.
        int records, distinct, keyLength, deleteEvery;
    } cases[] = {{0, 1, 4, 0},       {1, 1, 4, 0},      {42, 42, 4, 0},    {43, 43, 4, 0},
                 {2000, 2000, 4, 7}, {1000, 5, 100, 3}, {300, 300, 100, 0}};
    // With 4-byte keys a node holds 42 entries, so 42 and 43 records stand on either side of a
    // second leaf. With 100-byte keys it holds 4, so a few hundred records already need several
    // levels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records * 1000 + c.keyLength);
        TestTable t("bulk");
        std::set<std::pair<std::string, int32_t>> expected;
        auto keyOf = [&](int r) {
            char text[32];
            // 7919 shares no factor with the distinct counts used, so the values come in scattered
            // order and not already sorted, and each one turns up before any repeats.
            std::snprintf(text, sizeof text, "k%06d", (r * 7919) % c.distinct);
            // Gives the bytes the index should store: the text and its zero, filled up with zeros
            // or cut to the key length. With 4 bytes, value 1234 becomes "k001" and values below
            // 1000 all become "k000", so there the record number sets the order.
            std::string key(text, std::strlen(text) + 1);
            key.resize(static_cast<size_t>(c.keyLength), '\0');
            return std::pair<std::string, std::string>(text, key);
        };
        for (int r = 0; r < c.records; ++r) {
            ASSERT_EQ(t.Append(r, keyOf(r).first.c_str()), 0);
            if (c.deleteEvery > 0 && r % c.deleteEvery == 0) {
                t.table.Go(r);
                ASSERT_EQ(t.table.Delete(), 0);
            } else {
                // The set sorts by key bytes and then by record number, which is the index's own
                // order, so it can be compared with the leaves directly. Deleted records stay out
                // because Create skips them.
                expected.insert({keyOf(r).second, r});
            }
        }
        CTableNDX index(&t.table);
        std::string path = PathOf("bulk.ndx");
        ASSERT_EQ(index.Create(path.c_str(), "b", false, true, c.keyLength), 1);
        Checked checked = CheckTree(path);
        ASSERT_EQ(checked.error, "");
        ASSERT_EQ(checked.entries, Entries(expected.begin(), expected.end()));
        std::vector<int32_t> records;
        for (const auto& e : expected)
            records.push_back(e.second);
        EXPECT_EQ(Walk(index), records);
        std::reverse(records.begin(), records.end());
        EXPECT_EQ(WalkBack(index), records);

        // Seeded from the case itself, so a failing step comes back in the next run.
        std::mt19937 rng(static_cast<uint32_t>(c.records));
        for (int step = 0; step < 400; ++step) {
            // The test for an empty set comes first, as there is nothing to delete then and the
            // remainder below would divide by zero.
            if (expected.empty() || rng() % 2 == 0) {
                std::string k = keyOf(static_cast<int>(rng() % 5000)).second;
                // Record numbers start after the table's own and grow with each step, so no pair
                // of key and record can occur twice.
                int32_t r = c.records + step;
                index.SetKey(k.data(), c.keyLength);
                ASSERT_EQ(index.AddKey(r), 0);
                expected.insert({k, r});
            } else {
                auto it = expected.begin();
                std::advance(it, rng() % expected.size());
                // Equal keys are common here, so the delete needs the record number as well to
                // pick one entry among them.
                index.SetKey(it->first.data(), c.keyLength);
                ASSERT_EQ(index.DeleteKey(it->second, false), 0) << "step " << step;
                expected.erase(it);
            }
        }
        checked = CheckTree(path);
        ASSERT_EQ(checked.error, "");
        EXPECT_EQ(checked.entries, Entries(expected.begin(), expected.end()));
        index.Close(true);
    }
}

// An index created over the filled table and one created over the empty
// table and then fed record by record through the table's appends hold the
// same entries with the same header, and answer every seek and walk alike:
// text keys with many duplicates, long keys, numeric keys and a unique
// index, from a lone leaf to several interior levels.
TEST(TableNdx, BottomUpTreeAnswersLikeOneBuiltKeyByKey)
{
    struct {
        const char* expression;
        int records, distinct, keyLength;
        bool unique;
    } cases[] = {{"b", 1, 1, 8, false},         {"b", 43, 43, 8, false},    {"b", 3000, 17, 8, false},
                 {"b", 1500, 1500, 100, false}, {"a", 2500, 900, 0, false}, {"a", 2000, 2000, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " " + std::to_string(c.records) + " " + std::to_string(c.keyLength));
        auto fill = [&](TestTable& t) {
            for (int r = 0; r < c.records; ++r) {
                const int v = (r * 7919) % c.distinct;
                char text[32];
                std::snprintf(text, sizeof text, "k%06d", v);
                ASSERT_EQ(t.Append(v, text), 0) << t.table.GetErrorText().GetText();
            }
        };
        TestTable bulk("bulk_whole"), single("bulk_single");
        // One table is filled before its index is made and the other after, which is the whole
        // difference between the two trees.
        fill(bulk);
        CTableNDX bulkIndex(&bulk.table), singleIndex(&single.table);
        const std::string bulkPath = PathOf("bulk_whole.ndx"), singlePath = PathOf("bulk_single.ndx");
        ASSERT_EQ(bulkIndex.Create(bulkPath.c_str(), c.expression, c.unique, true, c.keyLength), 1);
        ASSERT_EQ(singleIndex.Create(singlePath.c_str(), c.expression, c.unique, true, c.keyLength), 1);
        fill(single);

        const Checked a = CheckTree(bulkPath), b = CheckTree(singlePath);
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        ASSERT_EQ(a.entries.size(), static_cast<size_t>(c.records));
        EXPECT_EQ(a.entries, b.entries);
        // The header past the root and node count (key length, keys per
        // node, kind, uniqueness, expression) is the same.
        const Bytes ha = ReadFile(bulkPath), hb = ReadFile(singlePath);
        // The comparison starts at byte 8 because the two ways of building may fill the nodes
        // differently and so end with another root and node count.
        EXPECT_TRUE(std::equal(ha.begin() + 8, ha.begin() + 512, hb.begin() + 8));
        EXPECT_EQ(Walk(bulkIndex), Walk(singleIndex));
        EXPECT_EQ(WalkBack(bulkIndex), WalkBack(singleIndex));

        // Seeks of present keys, of keys between them and past the end.
        for (int v = -1; v <= c.distinct; ++v) {
            // -1 stands for a probe before the values and c.distinct for one past the last of
            // them.
            char text[32];
            std::snprintf(text, sizeof text, "k%06d", v);
            // The bare "k" begins every key, so it should find the first one; formatting -1 would
            // give a text with a minus sign instead.
            const std::string probe = v < 0 ? std::string("k") : std::string(text);
            int ra, rb;
            if (c.expression[0] == 'a') {
                // Multiples of three are moved up by a half: 3 asks for 3.5, which is no key and
                // must land on 4 in both trees. Other values ask for themselves.
                ra = bulkIndex.FindKeyDouble(v + 0.5 * (v % 3 == 0));
                rb = singleIndex.FindKeyDouble(v + 0.5 * (v % 3 == 0));
            } else {
                ra = bulkIndex.FindKeyText(probe.c_str());
                rb = singleIndex.FindKeyText(probe.c_str());
            }
            ASSERT_EQ(ra, rb) << v;
            // After a seek past the end there is no current entry to compare.
            if (ra == kNdxKeyFound || ra == kNdxKeyNotFound) {
                ASSERT_EQ(bulkIndex.GetRecordNumber(), singleIndex.GetRecordNumber()) << v;
                // The walk goes on from the seek alike.
                const int na = bulkIndex.GetNextKey(false), nb = singleIndex.GetNextKey(false);
                // A seek must also leave each index in a state to step from, so one step is taken
                // in both trees and its result compared.
                ASSERT_EQ(na, nb) << v;
                if (na == 0) {
                    ASSERT_EQ(bulkIndex.GetRecordNumber(), singleIndex.GetRecordNumber()) << v;
                }
            }
        }
        bulkIndex.Close(true);
        singleIndex.Close(true);
    }
}

// A walk in index order reads the records of a disk table through blocks of
// the file kept in memory: every record read is its current value, also when
// the table's writes change, move or add records during and between walks.
TEST(TableNdx, IndexWalksSeeTheTablesWrites)
{
    TestTable t("walk");
    const int n = 3000;
    std::map<int, std::string> expected;
    auto textOf = [](int a, int version) {
        // The length swings between 5 and 64 letters with the record and the version, so rewriting
        // a record can make it longer or shorter. The letter and the version number at the end
        // show a stale or misplaced read.
        return std::string(static_cast<size_t>(5 + (a * 37 + version) % 60), 'a' + a % 26) + std::to_string(version);
    };
    for (int a = 0; a < n; ++a) {
        expected[a] = textOf(a, 0);
        ASSERT_EQ(t.Append(a, expected[a].c_str()), 0);
    }
    CTableNDX index(&t.table);
    ASSERT_EQ(index.Create(PathOf("walk").c_str(), "a", false, true), 1);
    for (int pass = 1; pass <= 3; ++pass) {
        SCOPED_TRACE(pass);
        int visited = 0;
        // Passing true moves the table to the record of each key, so the text read below comes
        // through the walk and not from a separate Go.
        for (int rc = index.GetFirstKey(true); rc == 0; rc = index.GetNextKey(true), ++visited) {
            int a = index.GetRecordNumber();  // record a holds a
            ASSERT_EQ(std::string(t.table.GetFieldText(1).GetText()), expected[a]) << a;
            if (visited % 7 == 3) {
                // Another record grows (and moves to the file's end) or shrinks.
                int other = (a * 13 + pass) % n;
                t.table.Go(other);
                // The version is different for every write, so an old text cannot pass for the new
                // one. Only b changes, so the index on a keeps its order while it is being walked.
                expected[other] = textOf(other, pass * 1000 + visited);
                ASSERT_EQ(t.table.SetFieldText(1, expected[other].c_str()), 0);
                // The write moved the table away; this puts it back on the record the walk stands
                // on.
                t.table.Go(a);
            }
        }
        EXPECT_EQ(visited, static_cast<int>(expected.size()));
        // Record a must go on holding the value a, so the new values continue where the last pass
        // stopped. Passes 2 and 3 then walk 3100 and 3200 records.
        for (int a = n + (pass - 1) * 100; a < n + pass * 100; ++a) {
            expected[a] = textOf(a, pass);
            ASSERT_EQ(t.Append(a, expected[a].c_str()), 0);
        }
    }
}

// A unique index over duplicate keys is refused whole; a NaN key, which
// has no place in a sort, still enters the index.
TEST(TableNdx, CreateRefusesDuplicatesAndTakesNaNKeys)
{
    TestTable t("bulk_dup");
    // "a" occurs twice. The refusal has to leave no file and no attached index behind, or later
    // writes to the table would run into an incomplete index.
    for (const char* b : {"b", "a", "c", "a"})
        ASSERT_EQ(t.Append(1, b), 0);
    CTableNDX index(&t.table);
    EXPECT_EQ(index.Create(PathOf("bulk_dup").c_str(), "b", true, true, 4), kNdxDuplicateKey);
    EXPECT_FALSE(Exists(PathOf("bulk_dup.ndx")));
    EXPECT_EQ(t.table.GetIndexCount(), 0);

    TestTable n("bulk_nan");
    for (double d : {3.0, std::nan(""), 1.0})
        ASSERT_EQ(n.Append(1, "x", d), 0);
    CSimpleKeyEvaluator evaluator;
    CTableNDX numeric(&n.table, &evaluator);
    ASSERT_EQ(numeric.Create(PathOf("bulk_nan").c_str(), "d + 0", false, true), 1);
    // NaN is neither less than nor equal to anything, so its place in the walk is not fixed. The
    // test sorts the record numbers and checks just that each record is there once.
    std::vector<int32_t> walked = Walk(numeric);
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<int32_t>{0, 1, 2}));
}

TEST(TableNdx, FindKeyCodesAndPrefixSeeks)
{
    TestTable t("find");
    for (const char* s : {"delta", "alpha", "charlie", "bravo", "alpine"})
        ASSERT_EQ(t.Append(0, s), 0);
    // In key order the records are alpha 1, alpine 4, bravo 3, charlie 2 and delta 0; the expected
    // records below follow from that.
    CTableNDX index(&t.table);
    ASSERT_EQ(index.Create(PathOf("find").c_str(), "b", false, true, 8), 1);
    struct {
        const char* text;
        int code;
        int record;
    } cases[] = {
        {"al", kNdxKeyFound, 1},  // first key that begins with the two letters
        {"alp", kNdxKeyFound, 1},   {"alpi", kNdxKeyFound, 4},
        {"b", kNdxKeyFound, 3},     {"bz", kNdxKeyNotFound, 2},  // the next greater key
        {"delta", kNdxKeyFound, 0}, {"zulu", kNdxNoMoreKeys, -1},
        {"", kNdxKeyFound, 1},  // an empty text begins every key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index.FindKeyText(c.text), c.code) << c.text;
        // A record of -1 marks a seek with no entry to look at. The others also check that the
        // table moved to the record found.
        if (c.record >= 0) {
            EXPECT_EQ(index.GetRecordNumber(), c.record) << c.text;
            EXPECT_EQ(t.table.GetRecNo(), c.record) << c.text;
        }
    }
    // From a seek, next and previous walk on from there.
    ASSERT_EQ(index.FindKeyText("bravo"), kNdxKeyFound);
    ASSERT_EQ(index.GetNextKey(false), 0);
    EXPECT_EQ(index.GetRecordNumber(), 2);
    ASSERT_EQ(index.GetPrevKey(false), 0);
    ASSERT_EQ(index.GetPrevKey(false), 0);
    EXPECT_EQ(index.GetRecordNumber(), 4);
    // Past either end: -100, and the walk can come back.
    ASSERT_EQ(index.GetLastKey(0, false), 0);
    EXPECT_EQ(index.GetNextKey(false), kNdxNoMoreKeys);
    // After running past the end, one step back gives the last key again and not the one before
    // it.
    ASSERT_EQ(index.GetPrevKey(false), 0);
    EXPECT_EQ(index.GetRecordNumber(), 0);
    ASSERT_EQ(index.GetFirstKey(false), 0);
    EXPECT_EQ(index.GetPrevKey(false), kNdxNoMoreKeys);
    // The first argument is a node number; those outside the nodes in use are refused before
    // anything is read.
    EXPECT_EQ(index.GetLastKey(99, false), kNdxBadNodeNumber);
    EXPECT_EQ(index.GetLastKey(-1, false), kNdxBadNodeNumber);
}

TEST(TableNdx, UniqueIndexRefusesDuplicates)
{
    TestTable t("unique");
    ASSERT_EQ(t.Append(1, "one"), 0);
    ASSERT_EQ(t.Append(2, "two"), 0);
    CTableNDX index(&t.table);
    ASSERT_EQ(index.Create(PathOf("unique").c_str(), "b", true, true, 8), 1);

    EXPECT_EQ(t.Append(3, "one"), kNdxDuplicateKey) << "an append with an existing key";
    EXPECT_EQ(t.table.GetErrorText(), CString("Ключ уже существует в уникальном индексе"));
    // The record count shows that the key was checked before the record was added.
    EXPECT_EQ(t.table.GetRecCount(), 2);

    // Changing other fields or the key to a free value works.
    t.table.Go(1);
    // The write leaves the key "two" unchanged, and a record's own entry must not count as a
    // duplicate of itself.
    EXPECT_EQ(t.table.SetFieldInt(0, 22), 0);
    EXPECT_EQ(t.table.SetFieldText(1, "three"), 0);
    EXPECT_EQ(index.FindKeyText("three"), kNdxKeyFound);
    EXPECT_EQ(index.FindKeyText("two"), kNdxNoMoreKeys) << "past the last key";
    Checked c = CheckTree(PathOf("unique.ndx"));
    EXPECT_EQ(c.error, "");
    // Still two entries: the update replaced "two" with "three" and did not add a third.
    EXPECT_EQ(c.entries.size(), 2u);

    // Copies of both files before the refused update. Equal bytes afterwards show that the check
    // comes before the first write to either of them.
    Bytes table = ReadFile(PathOf("unique"));
    Bytes ndx = ReadFile(PathOf("unique.ndx"));
    EXPECT_EQ(t.table.SetFieldText(1, "one"), kNdxDuplicateKey) << "an update to an existing key";
    EXPECT_EQ(ReadFile(PathOf("unique")), table) << "nothing written";
    EXPECT_EQ(ReadFile(PathOf("unique.ndx")), ndx);
}

// After a refused update, moving on must neither store the refused value
// nor lose the record's index entry.
TEST(TableNdx, RefusedUpdateKeepsTableAndIndexInStep)
{
    TestTable t("refused");
    ASSERT_EQ(t.Append(1, "one"), 0);
    ASSERT_EQ(t.Append(2, "two"), 0);
    CTableNDX index(&t.table);
    ASSERT_EQ(index.Create(PathOf("refused").c_str(), "b", true, true, 8), 1);
    t.table.Go(1);
    EXPECT_EQ(t.table.SetFieldText(1, "one"), kNdxDuplicateKey);
    // Going to another record and back makes the table read record 1 again, so the refused "one"
    // would be seen if it had been kept.
    t.table.Go(0);
    t.table.Go(1);
    EXPECT_EQ(t.table.GetFieldText(1), CString("two"));
    // The update has to remove the entry for "two" and enter "three"; that works only while the
    // index still has the old key for this record.
    EXPECT_EQ(t.table.SetFieldText(1, "three"), 0);
    EXPECT_EQ(index.FindKeyText("three"), kNdxKeyFound);
    EXPECT_EQ(index.FindKeyText("two"), kNdxNoMoreKeys) << "past the last key";
}

TEST(TableNdx, FailedCreateLeavesNoIndex)
{
    TestTable t("half");
    // Record 40 repeats the key of record 5, so the keys before and after it are all good and the
    // refusal comes from one pair among fifty.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(t.Append(i, i == 40 ? "k5" : ("k" + std::to_string(i)).c_str()), 0);
    CTableNDX index(&t.table);
    EXPECT_EQ(index.Create(PathOf("half").c_str(), "b", true, true, 4), kNdxDuplicateKey);
    EXPECT_FALSE(index.IsIndexOpen());
    EXPECT_EQ(t.table.GetIndexCount(), 0) << "not attached";
    EXPECT_FALSE(Exists(PathOf("half.ndx"))) << "the file this call created is removed";
    // The same key once more: no uniqueness rule is left, because the failed index is no longer
    // attached.
    EXPECT_EQ(t.Append(99, "k5"), 0) << "the table is not held back by a half-built index";

    // A binary field cannot give keys.
    TestTable b("binkey", "(a int, c binary)");
    b.table.GetRecord().SetInt(0, 1);
    b.table.GetRecord().SetText(1, "258");
    ASSERT_EQ(b.table.Append(false), 0);
    CTableNDX bin(&b.table);
    // The field exists and the table has a record, so it is the field's type that leads to the
    // refusal.
    EXPECT_EQ(bin.Create(PathOf("binkey").c_str(), "c", false, true), kNdxBadKey);
    EXPECT_EQ(b.table.GetIndexCount(), 0);
}

TEST(TableNdx, OpenReadsTheHeaderAndEvaluatesItsExpression)
{
    TestTable t("reopen");
    // 7 and 100 have no common factor, so the values are 0 to 99, each once, and the unique index
    // can be built.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(t.Append(i * 7 % 100, "x"), 0);
    CSimpleKeyEvaluator evaluator;
    {
        // There is no Close here: the end of the scope alone must detach the index and leave the
        // file for Open.
        CTableNDX index(&t.table, &evaluator);
        ASSERT_EQ(index.Create(PathOf("reopen").c_str(), "a*2", true, true), 1);
    }
    EXPECT_EQ(t.table.GetIndexCount(), 0) << "destroying an index detaches it";
    CTableNDX index(&t.table, &evaluator);
    // Open gets just the path; uniqueness, key kind and expression come from the header, and the
    // key length with them.
    ASSERT_EQ(index.Open(PathOf("reopen").c_str()), 1);
    EXPECT_EQ(t.table.GetIndexCount(), 1);
    EXPECT_TRUE(index.IsUnique());
    EXPECT_TRUE(index.IsNumeric());
    // -1 says that the key is computed by the evaluator and not copied from one field.
    EXPECT_EQ(index.GetKeyFieldIndex(), -1);
    EXPECT_EQ(index.GetExpression(), CString("a*2"));
    EXPECT_EQ(index.FindKeyDouble(14), kNdxKeyFound);
    EXPECT_EQ(t.table.GetFieldText(0), CString("7"));
    ASSERT_EQ(t.Append(500, "y"), 0);
    // 7 x 2 = 14 is already there, so the append is refused by the computed key and not by a
    // stored value.
    EXPECT_EQ(t.Append(7, "z"), kNdxDuplicateKey);
    EXPECT_EQ(index.FindKeyDouble(1000), kNdxKeyFound);
    EXPECT_EQ(index.Open(PathOf("nothing_here").c_str()), kNdxCannotOpen);
}

TEST(TableNdx, DamagedFilesAreRefused)
{
    TestTable t("damage");
    CTableNDX good(&t.table);
    ASSERT_EQ(good.Create(PathOf("damage").c_str(), "b", false, true, 4), 1);
    // 100 keys do not fit one leaf of 42, so the root is an interior node and the cases that
    // change its first child have a child to change.
    for (uint32_t i = 0; i < 100; ++i) {
        good.SetKey(Key4(i).data(), 4);
        ASSERT_EQ(good.AddKey(static_cast<int32_t>(i)), 0);
    }
    good.Close(false);
    Bytes original = ReadFile(PathOf("damage.ndx"));
    int32_t root = Int(original, 0);
    struct {
        const char* what;
        std::function<void(Bytes&)> change;
        // Damage in the header is found when the file is opened. Damage in a node is found only
        // when that node is read, so those files still open.
        int openCode;  // 1: opens, and the walk fails instead
        int walkCode;
    } cases[] = {
        {"key length 0", [](Bytes& b) { PutShort(b, 12, 0); }, kNdxReadError, 0},
        {"key length 101", [](Bytes& b) { PutShort(b, 12, 101); }, kNdxReadError, 0},
        {"entry size", [](Bytes& b) { PutInt(b, 18, 13); }, kNdxReadError, 0},
        {"keys per node", [](Bytes& b) { PutShort(b, 14, 200); }, kNdxReadError, 0},
        {"no keys per node", [](Bytes& b) { PutShort(b, 14, 0); }, kNdxReadError, 0},
        {"key type", [](Bytes& b) { PutShort(b, 16, 7); }, kNdxReadError, 0},
        {"root 0", [](Bytes& b) { PutInt(b, 0, 0); }, kNdxReadError, 0},
        {"root past the nodes", [&](Bytes& b) { PutInt(b, 0, Int(b, 4)); }, kNdxReadError, 0},
        {"nodes past the file", [](Bytes& b) { PutInt(b, 4, 1000); }, kNdxReadError, 0},
        {"truncated header", [](Bytes& b) { b.resize(300); }, kNdxReadError, 0},
        {"node count too large", [&](Bytes& b) { PutInt(b, root * 512, 43); }, 1, kNdxNodeMissing},
        {"negative node count", [&](Bytes& b) { PutInt(b, root * 512, -1); }, 1, kNdxNodeMissing},
        {"child past the nodes", [&](Bytes& b) { PutInt(b, root * 512 + 4, 77); }, 1, kNdxNodeMissing},
        {"child loops to the root", [&](Bytes& b) { PutInt(b, root * 512 + 4, root); }, 1, kNdxNodeMissing},
    };
    for (const auto& c : cases) {
        // Each change is made to an intact copy and written over the file, so the cases do not add
        // up.
        Bytes damaged = original;
        c.change(damaged);
        WriteFile(PathOf("damage.ndx"), damaged);
        CTableNDX index(&t.table);
        int rc = index.Open(PathOf("damage").c_str());
        EXPECT_EQ(rc, c.openCode) << c.what;
        if (rc == 1) {
            int walk = 0;
            // 200 steps are more than the 100 keys need, so a walk that went round in a circle
            // would still end and fail the check below.
            for (int i = 0; i < 200 && walk == 0; ++i)
                walk = i == 0 ? index.GetFirstKey(false) : index.GetNextKey(false);
            EXPECT_EQ(walk, c.walkCode) << c.what;
            // Key 0 is the smallest, so this seek goes through the root to its first child, the
            // same way the walk starts, and must report the same damage.
            EXPECT_EQ(index.FindKey(Key4(0).data(), 4, false), c.walkCode) << c.what;
        } else {
            // A refused file must not stay attached, or the table's next write would try to update
            // it.
            EXPECT_EQ(t.table.GetIndexCount(), 0) << c.what;
        }
    }
}

// Random adds and deletes straight on the tree, small nodes (4 keys of 100
// bytes) so that splits, merges and borrowing happen often.
TEST(TableNdx, RandomAddsAndDeletesKeepTheTreeSound)
{
    struct {
        int keyLength;
        // With 3 or 7 distinct keys a run of equal keys covers many nodes, so separators must be
        // told apart by record number too.
        int distinct;  // fewer distinct keys: long runs of equal keys
    } cases[] = {{100, 1000}, {100, 7}, {4, 100000}, {4, 3}};
    TestTable t("random");
    for (const auto& c : cases) {
        // Names the case in a failure message: key length times a million plus the number of
        // distinct keys.
        SCOPED_TRACE(c.keyLength * 1000000 + c.distinct);
        CTableNDX index(&t.table);
        std::string path = PathOf("random.ndx");
        ASSERT_EQ(index.Create(path.c_str(), "b", false, true, c.keyLength), 1);
        std::mt19937 rng(c.keyLength * 31 + c.distinct);
        std::multimap<std::string, int32_t> model;  // key -> record
        std::set<std::pair<std::string, int32_t>> present;
        auto keyOf = [&](uint32_t v) {
            std::string k(static_cast<size_t>(c.keyLength), '\0');
            Bytes b = Key4(v);
            std::memcpy(k.data(), b.data(), 4);
            if (c.keyLength > 4)
                k[c.keyLength - 1] = static_cast<char>('a' + v % 26);
            // The first four bytes rise with v and, in long keys, the last byte depends on v as
            // well, so a key that was copied short would show.
            return k;
        };
        int32_t nextRecord = 0;
        for (int step = 0; step < 6000; ++step) {
            // Adds outnumber deletes until step 3000 and deletes outnumber adds after that, so the
            // tree first grows and splits and then shrinks and merges.
            bool add = present.empty() || rng() % 100 < (step < 3000 ? 65 : 35);
            if (add) {
                std::string k = keyOf(rng() % static_cast<uint32_t>(c.distinct));
                // About one add in four takes a record number used before, so one record can have
                // several keys and an earlier pair can come back.
                int32_t r =
                    (rng() % 4 == 0 && nextRecord > 0) ? static_cast<int32_t>(rng() % nextRecord) : nextRecord++;
                // The same key with the same record is left out, because the order of entries is
                // strict and CheckTree would report the pair.
                if (present.count({k, r}))
                    continue;
                index.SetKey(k.data(), c.keyLength);
                ASSERT_EQ(index.AddKey(r), 0);
                model.emplace(k, r);
                present.insert({k, r});
            } else {
                auto it = present.begin();
                std::advance(it, rng() % present.size());
                // Copies the pair, since the iterator is erased below while key and record are
                // still needed.
                auto [k, r] = *it;
                index.SetKey(k.data(), c.keyLength);
                ASSERT_EQ(index.DeleteKey(r, false), 0) << "step " << step;
                present.erase(it);
                // Several records can share the key, so the entry with this record number is
                // looked up and erased alone; erasing by key would drop them all.
                auto range = model.equal_range(k);
                for (auto m = range.first; m != range.second; ++m)
                    if (m->second == r) {
                        model.erase(m);
                        break;
                    }
                // A key that is not there any more.
                EXPECT_EQ(index.DeleteKey(r, false), kNdxKeyNotFound);
            }
            // Checking reads the whole file and walks the whole index, so it is done every 500
            // steps and at the last one.
            if (step % 500 == 499 || step == 5999) {
                Checked checked = CheckTree(path);
                ASSERT_EQ(checked.error, "") << "step " << step;
                // The set's order, key bytes and then record number, is the order the leaves must
                // have.
                std::vector<std::pair<std::string, int32_t>> expected(present.begin(), present.end());
                ASSERT_EQ(checked.entries, expected) << "step " << step;
                std::vector<int32_t> records;
                for (const auto& e : expected)
                    records.push_back(e.second);
                ASSERT_EQ(Walk(index), records);
            }
        }
        // Everything out again: an empty root leaf, nodes never reused.
        int32_t used = index.GetNodesUsed();
        for (const auto& [k, r] : present) {
            // The index is emptied while the loop runs over the model, which does not change, so
            // the iteration stays valid.
            index.SetKey(k.data(), c.keyLength);
            ASSERT_EQ(index.DeleteKey(r, false), 0);
        }
        Checked empty = CheckTree(path);
        EXPECT_EQ(empty.error, "");
        EXPECT_TRUE(empty.entries.empty());
        // Back at its starting value. The node count, in contrast, stays where it was: emptied
        // nodes are not given back.
        EXPECT_EQ(index.GetKeyCounter(), 1);
        EXPECT_EQ(index.GetNodesUsed(), used);
        EXPECT_EQ(index.GetFirstKey(false), kNdxNoMoreKeys);
        index.Close(true);
    }
}

// The index follows a table through random appends, updates and deletes
// (deleting a record keeps its entry).
TEST(TableNdx, IndexFollowsTableWrites)
{
    for (bool unique : {false, true}) {
        SCOPED_TRACE(unique);
        TestTable t(unique ? "follow_u" : "follow");
        // These records exist before the index, so they enter through Create and all later ones
        // through the table's writes.
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(t.Append(i, "seed"), 0);
        CTableNDX index(&t.table);
        std::string path = PathOf(unique ? "follow_u.ndx" : "follow.ndx");
        ASSERT_EQ(index.Create(path.c_str(), "a", unique, true), 1);
        std::map<int32_t, int32_t> value;  // record -> a
        for (int i = 0; i < 20; ++i)
            value[i] = i;
        std::mt19937 rng(unique ? 7 : 8);
        // Goes through deleted records as well: their entries stay in the index, so their values
        // still block a unique key.
        auto taken = [&](int32_t v) {
            for (const auto& [r, a] : value)
                if (a == v)
                    return true;
            return false;
        };
        for (int step = 0; step < 3000; ++step) {
            // 400 possible values against 3000 steps make duplicates frequent, so the unique run
            // meets many refusals.
            int32_t v = static_cast<int32_t>(rng() % 400);
            int op = static_cast<int>(rng() % 10);
            if (op < 5) {
                int rc = t.Append(v, "n");
                if (unique && taken(v)) {
                    ASSERT_EQ(rc, kNdxDuplicateKey);
                    continue;
                }
                ASSERT_EQ(rc, 0) << t.table.GetErrorText().GetText();
                // A refused append took the branch above and added no record, so the last record
                // is the new one.
                value[t.table.GetRecCount() - 1] = v;
            } else if (op < 9) {
                int32_t r = static_cast<int32_t>(rng() % value.size());
                t.table.Go(r);
                int rc = t.table.SetFieldInt(0, v);
                // Writing back the value a record already has is no duplicate; the index must not
                // count the record's own entry against it.
                if (unique && value[r] != v && taken(v)) {
                    ASSERT_EQ(rc, kNdxDuplicateKey);
                    // Moving away drops the refused value.
                    t.table.Go(r);
                    ASSERT_EQ(t.table.GetFieldText(0), CString(std::to_string(value[r]).c_str()));
                    continue;
                }
                ASSERT_EQ(rc, 0);
                value[r] = v;
            } else {
                t.table.Go(static_cast<int32_t>(rng() % value.size()));
                // The record stays in the model, because deleting marks it in the table and leaves
                // its key in the index.
                ASSERT_EQ(t.table.Delete(), 0);
            }
        }
        // An int field's keys are doubles, in the order of the values.
        std::vector<std::pair<int32_t, int32_t>> model;
        for (const auto& [r, a] : value)
            model.emplace_back(a, r);
        // Sorted as numbers before the keys are turned into bytes, since sorting the bytes of
        // doubles would give another order.
        std::sort(model.begin(), model.end());
        std::vector<std::pair<std::string, int32_t>> expected;
        for (const auto& [a, r] : model) {
            const double x = a;
            expected.emplace_back(std::string(reinterpret_cast<const char*>(&x), 8), r);
        }
        Checked checked = CheckTree(path);
        ASSERT_EQ(checked.error, "");
        EXPECT_EQ(checked.entries, expected);
        // Walking with positionTable lands the table on the key's record.
        for (int rc = index.GetFirstKey(true), n = 0; rc == 0 && n < 50; rc = index.GetNextKey(true), ++n)
            ASSERT_EQ(t.table.GetRecNo(), index.GetRecordNumber());
    }
}

TEST(TableNdx, SimpleEvaluatorExpressions)
{
    TestTable t("expr", "(a int, b char, d double, e datetime, f logical)");
    t.table.GetRecord().SetInt(0, 6);
    t.table.GetRecord().SetText(1, "xy");
    t.table.GetRecord().SetDouble(2, 1.5);
    t.table.GetRecord().SetDateTime(3, CDateTime(MakeDate(2024, 3, 9), 0));
    t.table.GetRecord().SetInt(4, 1);
    ASSERT_EQ(t.table.Append(false), 0);
    // The record holds a = 6, b = "xy" and d = 1.5, so (a - 8) * d is -2 x 1.5. Integer results
    // print without decimals, doubles with eight.
    struct {
        const char* expression;
        bool ok;
        const char* text;  // the value as text (8 decimals)
    } cases[] = {
        {"a", true, "6"},         {"A * 2 + 1", true, "13"},  {"(a - 8) * d", true, "-3.00000000"},
        {"b + 'z'", true, "xyz"}, {"\"q\" + B", true, "qxy"}, {"-a", true, "-6"},
        {"d / 0", false, ""},     {"b * 2", false, ""},       {"nosuch", false, ""},
        {"a +", false, ""},       {"(a", false, ""},          {"'open", false, ""},
    };
    CSimpleKeyEvaluator evaluator;
    for (const auto& c : cases) {
        CEvalValue v;
        // Division by zero, text times a number, an unknown field and broken syntax must all come
        // back as false and not as some value.
        EXPECT_EQ(evaluator.EvaluateKey(c.expression, &t.table, t.table.GetRecord(), v), c.ok) << c.expression;
        if (c.ok) {
            CString text;
            v.Format(text, 8);
            EXPECT_EQ(std::string(text.GetText()), c.text) << c.expression;
        }
    }
    // Date and logical expression keys: YYYYMMDD and T/F.
    CTableNDX dates(&t.table, &evaluator);
    ASSERT_EQ(dates.Create(PathOf("expr_e").c_str(), "e", false, true, 0), 1);
    EXPECT_EQ(dates.GetKeyLength(), 8);
    ASSERT_EQ(dates.GetFirstKey(false), 0);
    CString key;
    dates.GetCurrentEntry(&key, nullptr);
    EXPECT_EQ(std::string(key.GetText(), 8), "20240309");
    CTableNDX flags(&t.table, &evaluator);
    // Opens the file a second time while the first index still has it; closing with false leaves
    // it in place for the other.
    ASSERT_EQ(flags.Open(PathOf("expr_e").c_str()), 1);
    flags.Close(false);
    CTableNDX logical(&t.table, &evaluator);
    // The parentheses turn the field into an expression, so the key is the evaluator's one-letter
    // text and not the stored field value.
    ASSERT_EQ(logical.Create(PathOf("expr_f").c_str(), "(f)", false, true, 0), 1);
    EXPECT_EQ(logical.GetKeyLength(), 1);
    ASSERT_EQ(logical.GetFirstKey(false), 0);
    logical.GetCurrentEntry(&key, nullptr);
    EXPECT_EQ(key.GetText()[0], 'T');
}

TEST(TableNdx, TableCloseClosesItsIndexes)
{
    // Made with new so that the table can be destroyed before the index, the reverse of the usual
    // order.
    auto* t = new TestTable("closing");
    ASSERT_EQ(t->Append(1, "a"), 0);
    CTableNDX index(&t->table);
    ASSERT_EQ(index.Create(PathOf("closing").c_str(), "b", false, true), 1);
    // Closing the table closes the attached index too, so the index no longer needs the table when
    // that is deleted below.
    t->table.Close();
    EXPECT_FALSE(index.IsIndexOpen());
    EXPECT_EQ(index.GetFirstKey(), kNdxNotOpen);
    delete t;
    // The table deletes its own file on close, but the index file stays: that is up to the index's
    // own Close.
    EXPECT_TRUE(Exists(PathOf("closing.ndx")));
    // The index is closed already and its table is gone, yet it still knows its path and removes
    // the file.
    index.Close(true);
    EXPECT_FALSE(Exists(PathOf("closing.ndx")));
}

}  // namespace
