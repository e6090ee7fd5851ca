// NDX indexes of dBASE tables: the files we write are read by a Python
// reader written from the format and compared with the table dbfread
// reads; indexes are reopened, kept current through appends and rewrites,
// and damaged or unsound files are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/dbase/dbffile.h"
#include "core/dbase/dbfstructure.h"
#include "core/dbase/ndxfile.h"
#include "core/ndx_reader_py.h"
#include "script/python_reader.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

struct NdxFixture : ::testing::Test {
    std::string dir = testsupport::TempDir();
    CDbfFile table;

    std::string Path(const char* name) const { return dir + "/" + name; }

    // CODE C(6), NAME C(10), PRICE N(8,2), D1 D: n records whose codes and
    // prices repeat, so keys are shared.
    void MakeTable(int n)
    {
        std::vector<CDbfFieldSpec> fields;
        ASSERT_EQ(ParseDbfStructure("CODE C(6), NAME C(10), PRICE N(8,2), D1 D", &fields), 0);
        ASSERT_EQ(table.Create(Path("goods.dbf").c_str(), fields, 3, true), kDbfOk);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(Append(i), kDbfOk);
    }

    int32_t Append(int i) { return AppendTo(table, i); }

    static int32_t AppendTo(CDbfFile& table, int i)
    {
        char code[16], price[16], date[16];
        std::snprintf(code, sizeof code, "%c%04d", "ВАБ"[i % 3], (i * 7919) % 997);
        std::snprintf(price, sizeof price, "%d.%02d", (i * 37) % 501, i % 100);
        std::snprintf(date, sizeof date, "2024%02d%02d", i % 12 + 1, i % 28 + 1);
        table.BlankRecord();
        table.PutFieldText(0, code);
        table.PutFieldText(1, ("Товар " + std::to_string(i)).c_str());
        table.PutFieldText(2, price);
        table.PutFieldText(3, i % 50 == 7 ? "" : date);
        return table.AppendRecord();
    }

    // What the Python reader finds against what dbfread's records sort to.
    std::string Check(const char* file, const char* expected)
    {
        return RunPython(dir, std::string(kNdxReaderPy) +
                                  "import dbfread\n"
                                  "rows = list(dbfread.DBF('goods.dbf', encoding='cp1251'))\n"
                                  "x = read_ndx('" +
                                  file +
                                  "')\n"
                                  "want = sorted((" +
                                  expected +
                                  ", i + 1) for i, r in enumerate(rows))\n"
                                  "print(x['expr'], x['ktype'], x['keylen'], x['unique'], x['depth'],"
                                  " len(x['pairs']), x['pairs'] == want)\n");
    }

    // The records in index order as our index walks them.
    std::vector<uint32_t> Walk(CNdxIndex& index)
    {
        std::vector<uint32_t> order;
        for (int32_t rc = index.GetFirst(); rc == kDbfOk; rc = index.GetNext())
            order.push_back(table.CurrentRecord());
        return order;
    }
};

TEST_F(NdxFixture, IndexesAreReadByAnIndependentReader)
{
    MakeTable(2000);
    CNdxIndex byCode, byPrice, byDate, byName;
    ASSERT_EQ(byCode.Create(&table, Path("code.ndx").c_str(), "CODE", false, true), kDbfOk);
    ASSERT_EQ(byPrice.Create(&table, Path("price.ndx").c_str(), "PRICE", false, true), kDbfOk);
    ASSERT_EQ(byDate.Create(&table, Path("date.ndx").c_str(), "D1", false, true), kDbfOk);
    ASSERT_EQ(byName.Create(&table, Path("name.ndx").c_str(), "UPPER(NAME)+DTOS(D1)", false, true), kDbfOk);
    // Three levels of 31 keys a block for the codes.
    EXPECT_EQ(Check("code.ndx", "r['CODE'].ljust(6).encode('cp1251')"), "CODE 0 6 0 3 2000 True\n");
    EXPECT_EQ(Check("price.ndx", "float(r['PRICE'])"), "PRICE 1 8 0 3 2000 True\n");
    EXPECT_EQ(Check("date.ndx", "jdn(r['D1'])"), "D1 1 8 0 3 2000 True\n");
    EXPECT_EQ(Check("name.ndx", "(r['NAME'].upper().ljust(10) + (r['D1'].strftime('%Y%m%d') if r['D1'] else "
                                "' ' * 8)).encode('cp1251')"),
              "UPPER(NAME)+DTOS(D1) 0 18 0 3 2000 True\n");

    // Appends and rewrites after the create keep every index current.
    for (int i = 2000; i < 2100; ++i)
        ASSERT_EQ(Append(i), kDbfOk);
    ASSERT_EQ(table.GetRecord(5), kDbfOk);
    table.PutFieldText(0, "АААААА");
    table.PutFieldText(2, "-1.50");
    ASSERT_EQ(table.PutRecord(), kDbfOk);
    ASSERT_EQ(table.Close(), kDbfOk);  // writes and detaches the indexes
    EXPECT_FALSE(byCode.IsOpen());
    EXPECT_EQ(Check("code.ndx", "r['CODE'].ljust(6).encode('cp1251')"), "CODE 0 6 0 3 2100 True\n");
    EXPECT_EQ(Check("price.ndx", "float(r['PRICE'])"), "PRICE 1 8 0 3 2100 True\n");

    // Reopened by us: the same order as a fresh index of the same table.
    ASSERT_EQ(table.Open(Path("goods.dbf").c_str()), kDbfOk);
    CNdxIndex reopened, fresh;
    ASSERT_EQ(reopened.Open(&table, Path("name.ndx").c_str()), kDbfOk);
    EXPECT_EQ(reopened.KeyCount(), 2100);
    ASSERT_EQ(fresh.Create(&table, Path("fresh.ndx").c_str(), "UPPER(NAME)+DTOS(D1)", false, true), kDbfOk);
    EXPECT_EQ(Walk(reopened), Walk(fresh));
    ASSERT_EQ(reopened.FindKey("ТОВАР 12"), kNdxFound);
    EXPECT_EQ(table.CurrentRecord(), 13u);  // "ТОВАР 12  ..." sorts before "ТОВАР 120"
    ASSERT_EQ(reopened.GetNext(), kDbfOk);
    EXPECT_EQ(table.CurrentRecord(), 121u);
}

// An index created over a filled table holds the keys, in the same order,
// of one created over the empty table and fed by the appends; the table
// stays on its record (a table on none is left on the last one).
TEST_F(NdxFixture, IndexOfAFilledTableMatchesOneFedByAppends)
{
    const int n = 1500;
    MakeTable(n);
    std::vector<CDbfFieldSpec> fields;
    ASSERT_EQ(ParseDbfStructure("CODE C(6), NAME C(10), PRICE N(8,2), D1 D", &fields), 0);
    struct {
        const char* expression;
        bool unique;
    } cases[] = {{"CODE", false},        {"PRICE", false}, {"D1", false}, {"UPPER(NAME)+DTOS(D1)", false},
                 {"LEFT(CODE,2)", true}, {"PRICE", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + (c.unique ? " unique" : ""));
        CDbfFile fed;
        ASSERT_EQ(fed.Create(Path("fed.dbf").c_str(), fields, 3, true), kDbfOk);
        CNdxIndex whole, byAppends;
        ASSERT_EQ(table.GetRecord(77), kDbfOk);
        ASSERT_EQ(whole.Create(&table, Path("whole.ndx").c_str(), c.expression, c.unique, true), kDbfOk);
        EXPECT_EQ(table.CurrentRecord(), 77u);
        ASSERT_EQ(byAppends.Create(&fed, Path("fed.ndx").c_str(), c.expression, c.unique, true), kDbfOk);
        for (int i = 0; i < n; ++i) {
            const int32_t rc = AppendTo(fed, i);
            ASSERT_TRUE(rc == kDbfOk || (c.unique && rc == kNdxKeyNotUnique)) << i;
        }
        ASSERT_EQ(whole.KeyCount(), byAppends.KeyCount());
        // Keys in order; without uniqueness the records match too (a
        // refused append leaves no record in the fed table).
        for (int32_t a = whole.GetFirst(), b = byAppends.GetFirst(); a == kDbfOk || b == kDbfOk;
             a = whole.GetNext(), b = byAppends.GetNext()) {
            ASSERT_EQ(a, b);
            ASSERT_EQ(whole.CurrentKeyText(), byAppends.CurrentKeyText());
            ASSERT_EQ(whole.CurrentKeyNumber(), byAppends.CurrentKeyNumber());
            if (!c.unique) {
                ASSERT_EQ(table.CurrentRecord(), fed.CurrentRecord());
            }
        }
        ASSERT_EQ(whole.Close(true), kDbfOk);
        ASSERT_EQ(byAppends.Close(true), kDbfOk);
        ASSERT_EQ(fed.Close(), kDbfOk);
    }
    // Opened again, the table is on no record: the create leaves it on the last.
    ASSERT_EQ(table.Close(), kDbfOk);
    ASSERT_EQ(table.Open(Path("goods.dbf").c_str()), kDbfOk);
    ASSERT_EQ(table.CurrentRecord(), 0u);
    CNdxIndex index;
    ASSERT_EQ(index.Create(&table, Path("last.ndx").c_str(), "CODE", false, true), kDbfOk);
    EXPECT_EQ(table.CurrentRecord(), static_cast<uint32_t>(n));
}

TEST_F(NdxFixture, SearchesAndMovesByKey)
{
    MakeTable(60);
    CNdxIndex byPrice, byDate, byCode;
    ASSERT_EQ(byPrice.Create(&table, Path("p.ndx").c_str(), "PRICE", false, true), kDbfOk);
    ASSERT_EQ(byDate.Create(&table, Path("d.ndx").c_str(), "D1", false, true), kDbfOk);
    ASSERT_EQ(byCode.Create(&table, Path("c.ndx").c_str(), "CODE", false, true), kDbfOk);
    // Record 3 (i = 2): price 74.02, date 2024-03-03, code Б0...
    EXPECT_EQ(byPrice.FindKey(74.02), kNdxFound);
    EXPECT_EQ(table.CurrentRecord(), 3u);
    EXPECT_EQ(byPrice.FindKey(74.03), kNdxNotFound);  // on the next greater key
    EXPECT_GT(byPrice.CurrentKeyNumber(), 74.03);
    EXPECT_EQ(byPrice.FindKey(1e9), kDbfEof);
    EXPECT_EQ(byDate.FindKey("20240303"), kNdxFound);
    EXPECT_EQ(table.CurrentRecord(), 3u);
    EXPECT_EQ(byCode.FindKey("Б"), kNdxFound);  // a leading part of the key
    EXPECT_EQ(byCode.CurrentKeyText().substr(0, 1), "Б");
    EXPECT_EQ(byCode.FindKey(1.0), kNdxInvalidKey);
    // Moves from a record reached by number go on from that record's key.
    ASSERT_EQ(byPrice.GetLast(), kDbfOk);
    EXPECT_EQ(byPrice.GetNext(), kDbfEof);
    ASSERT_EQ(byPrice.GetFirst(), kDbfOk);
    EXPECT_EQ(byPrice.GetPrev(), kDbfBof);
    ASSERT_EQ(table.GetRecord(3), kDbfOk);
    ASSERT_EQ(byPrice.GetNext(), kDbfOk);
    EXPECT_GE(byPrice.CurrentKeyNumber(), 74.02);
}

TEST_F(NdxFixture, UniqueIndexKeepsOneRecordPerKeyAndRefusesDuplicates)
{
    MakeTable(30);
    CNdxIndex unique;
    ASSERT_EQ(unique.Create(&table, Path("u.ndx").c_str(), "LEFT(CODE,1)", true, true), kDbfOk);
    EXPECT_EQ(unique.KeyCount(), 3);  // В, А, Б
    EXPECT_EQ(Append(99), kNdxKeyNotUnique);
    EXPECT_EQ(table.RecordCount(), 30u);
    ASSERT_EQ(table.GetRecord(1), kDbfOk);
    table.PutFieldText(0, "Я0001");
    EXPECT_EQ(table.PutRecord(), kDbfOk);  // a new key
    ASSERT_EQ(unique.Close(false), kDbfOk);
    EXPECT_EQ(RunPython(dir, std::string(kNdxReaderPy) + "x = read_ndx('u.ndx')\n"
                                                         "print(x['unique'], [(k.decode('cp1251'), r) for k, r in "
                                                         "x['pairs']])\n"),
              "1 [('А', 2), ('Б', 3), ('Я', 1)]\n");
}

TEST_F(NdxFixture, ExpressionsAndFilesThatCannotBeUsedAreRefused)
{
    MakeTable(10);
    const struct {
        const char* expression;
        int32_t code;
    } expressions[] = {
        {"NOPE", kNdxBadExpression}, {"CODE+PRICE", kNdxBadExpression}, {"FOO(CODE)", kNdxBadExpression},
        {"", kNdxBadExpression},     {"CODE)", kNdxBadExpression},      {"STR(PRICE,10,2)+CODE", kDbfOk},
        {"goods->code", kDbfOk},
    };
    for (const auto& c : expressions) {
        CNdxIndex index;
        EXPECT_EQ(index.Create(&table, Path("x.ndx").c_str(), c.expression, false, true), c.code) << c.expression;
    }
    CNdxIndex index;
    EXPECT_EQ(index.Create(&table, Path("x.ndx").c_str(), std::string(489, 'A').c_str(), false, true),
              kNdxBadExpression);
    EXPECT_EQ(index.Create(&table, Path("x.ndx").c_str(), "CODE", false, false), kDbfFileExists);
    EXPECT_EQ(index.Open(&table, Path("missing.ndx").c_str()), kDbfOpenError);

    // Python damages sound files: a block met twice, a count beyond its
    // block, a root outside the file, a key length the expression lacks.
    ASSERT_EQ(index.Create(&table, Path("ok.ndx").c_str(), "CODE", false, true), kDbfOk);
    ASSERT_EQ(index.Close(false), kDbfOk);
    RunPython(dir, "d = bytearray(open('ok.ndx', 'rb').read())\n"
                   "def save(name, b): open(name, 'wb').write(b)\n"
                   "b = bytearray(d); b[512 + 4:512 + 8] = struct.pack('<I', 1); save('cycle.ndx', b)\n"
                   "b = bytearray(d); b[512:516] = struct.pack('<I', 40); save('count.ndx', b)\n"
                   "b = bytearray(d); b[0:4] = struct.pack('<I', 9); save('root.ndx', b)\n"
                   "b = bytearray(d); b[12:14] = struct.pack('<H', 7); save('keylen.ndx', b)\n"
                   "save('short.ndx', d[:700])\n");
    const struct {
        const char* file;
        int32_t code;
    } files[] = {{"cycle.ndx", kNdxBadNode},
                 {"count.ndx", kNdxBadNode},
                 {"root.ndx", kNdxBadNode},
                 {"keylen.ndx", kNdxBadExpression},
                 {"short.ndx", kNdxBadNode}};
    for (const auto& c : files) {
        CNdxIndex damaged;
        EXPECT_EQ(damaged.Open(&table, Path(c.file).c_str()), c.code) << c.file;
    }
}

TEST_F(NdxFixture, IndexWrittenByPythonIsOpened)
{
    MakeTable(5);
    ASSERT_EQ(table.Close(), kDbfOk);
    ASSERT_EQ(table.Open(Path("goods.dbf").c_str()), kDbfOk);
    // Two leaves under a root, written from the format by hand.
    RunPython(dir, "import dbfread\n"
                   "rows = list(dbfread.DBF('goods.dbf', encoding='cp1251'))\n"
                   "keys = sorted((r['CODE'].ljust(6).encode('cp1251'), i + 1) for i, r in enumerate(rows))\n"
                   "esize = 16\n"
                   "def block(entries, count):\n"
                   "    b = struct.pack('<I', count) + b''.join(struct.pack('<II', c, r) + k.ljust(esize - 8, b'\\0')"
                   " for c, r, k in entries)\n"
                   "    return b.ljust(512, b'\\0')\n"
                   "head = struct.pack('<IIIHHHH', 3, 4, 0, 6, 31, 0, 16) + b'\\0' * 4 + b'CODE'\n"
                   "leaf1 = block([(0, r, k) for k, r in keys[:3]], 3)\n"
                   "leaf2 = block([(0, r, k) for k, r in keys[3:]], 2)\n"
                   "root = block([(1, 0, keys[2][0]), (2, 0, b'')], 1)\n"
                   "open('py.ndx', 'wb').write(head.ljust(512, b'\\0') + leaf1 + leaf2 + root)\n");
    CNdxIndex index;
    ASSERT_EQ(index.Open(&table, Path("py.ndx").c_str()), kDbfOk);
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (uint32_t record = 1; record <= 5; ++record) {
        ASSERT_EQ(table.GetRecord(record), kDbfOk);
        expected.emplace_back(table.GetFieldText(0), record);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, uint32_t>> walked;
    for (int32_t rc = index.GetFirst(); rc == kDbfOk; rc = index.GetNext())
        walked.emplace_back(table.GetFieldText(0), table.CurrentRecord());
    EXPECT_EQ(walked, expected);
}

}  // namespace
