// Node data: the catalogue, the node data text reader, the unload of changed
// rows into a ".dex" file (checked with Python and the bzip2 tools as well)
// and the load of received files on the test cluster, with the bad input a
// received file may carry.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "node_test_util.h"
#include "service/nodes/catalogue.h"
#include "service/nodes/datareader.h"
#include "service/nodes/ioclient.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/rmkserver.h"
#include "service/nodes/ulclient.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using nodetest::Exists;
using nodetest::Sql;
using nodetest::WaitFor;

namespace {

// Checks node data on its way from database rows to a compressed packet file and back into a
// database. The reader tests need files alone; the NodeData tests share one cluster, so SetUp
// empties the tables and resets the catalogue first. Bzip and NodeFile make received files by
// hand, Record and LoadFile run an unload or a load directly, and One reads back a single value
// through a session of its own. Python and the bzip2 tools judge many of the files, so that writer
// and reader cannot agree on the same mistake.
std::string Bzip(const std::string& text)
{
    // Data that does not compress grows a little, so the buffer exceeds the input: 5000 bytes get
    // 5000 + 50 + 1000 = 6050.
    std::vector<char> out(text.size() + text.size() / 100 + 1000);
    unsigned length = static_cast<unsigned>(out.size());
    // length goes in as the room in the buffer and comes back as the bytes used. The cast is there
    // because the C interface takes a non-const source, which it does not write to.
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()),
                                       static_cast<unsigned>(text.size()), 2, 0, 30),
              BZ_OK);
    return std::string(out.data(), length);
}

// Takes the data as it is, so the caller compresses it or passes bytes that are damaged on
// purpose. The name depends on the folder and sender alone: a second call with the same two uses
// the same path, so a file must be read before the next one is made.
std::string NodeFile(const std::string& folder, const char* sender, const std::string& data,
                     const CDateTime& second = CDateTime(MakeDate(2024, 5, 5), 10 * kMsPerHour))
{
    const CTRMKPacket packet(kNodeData, sender, CDateTime(MakeDate(2024, 5, 4), 0), second,
                             static_cast<int32_t>(data.size()), data.data());
    const std::string path = folder + sender + "_0001_20240505100000.dex";
    EXPECT_TRUE(packet.SaveToFile(path.c_str()));
    return path;
}

std::string One(const std::string& sql)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    const auto r = session.Run(sql);
    EXPECT_TRUE(r.ok) << r.error;
    return r.rows.empty() || r.rows[0].empty() ? std::string("<none>") : r.rows[0][0];
}

TEST(NodeDataReader, ReadsHeadersInAnyOrderAndRowsWhole)
{
    const std::string folder = testsupport::TempDir() + "/";
    const std::string longText(150000, 'x');
    // The header keys come in opposite orders in the two tables. The first row holds braces and an
    // escaped quote inside a string, which would mislead a reader that counts braces without
    // minding quotes. The second is 150000 characters long, so it must be put together whole
    // however the text is read.
    const std::string text =
        "[{\"name\":\"sprres\",\"reccount\":2,\"f_ware\":\"Да\",\"f_all\":\"T\",\"data\":[{\"rid\":\"a\","
        "\"note\":\"}{\\\"\"},{\"rid\":\"" +
        longText +
        "\"}]},{\"f_all\":0,\"f_ware\":\"нет\",\"reccount\":0,\"name\":\"sprtree\","
        "\"data\":[]}]";
    const std::string path = NodeFile(folder, "0002", Bzip(text));
    CRMKDataReader reader;
    ASSERT_TRUE(reader.Open(path.c_str())) << reader.GetErrorText().GetText();
    // By the time the first row is returned the whole header has been read, so the getters below
    // hold the values of this table.
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kRow);
    EXPECT_STREQ(reader.GetTableName().GetText(), "sprres");
    EXPECT_TRUE(reader.GetAll());
    EXPECT_TRUE(reader.GetWare());
    EXPECT_EQ(reader.GetRecCount(), 2);
    EXPECT_EQ(reader.GetRowText(), "{\"rid\":\"a\",\"note\":\"}{\\\"\"}");
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kRow);
    EXPECT_EQ(reader.GetRowText(), "{\"rid\":\"" + longText + "\"}");
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kTableEnd);
    // A table without rows gives its end at once, with no kRow before it, so a caller cannot count
    // on a row for each table.
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kTableEnd);  // sprtree: empty data
    EXPECT_STREQ(reader.GetTableName().GetText(), "sprtree");
    EXPECT_FALSE(reader.GetAll());
    EXPECT_FALSE(reader.GetWare());
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kListEnd);
    reader.Advance();
    EXPECT_TRUE(reader.IsEnd());
    // Closed by hand because the reader is still in scope when the work file is looked for.
    reader.Close();
    EXPECT_FALSE(Exists(path + ".data"));  // the work file goes with the reader
}

TEST(NodeDataReader, StopsAtBadTextAndBadStreams)
{
    const std::string folder = testsupport::TempDir() + "/";
    {
        CRMKDataReader reader;
        ASSERT_TRUE(reader.Open(NodeFile(folder, "0002", Bzip("[{\"f_all\":0,\"size\":1,\"data\":[]}]")).c_str()));
        EXPECT_EQ(reader.Advance(), CRMKDataReader::kError);  // an unknown header key
        // Unreadable text is told by the kError state alone. The stream itself was sound, so Open
        // succeeded and HasError stays false; a caller has to look at the state as well.
        EXPECT_FALSE(reader.HasError());
    }
    // A damaged stream and a truncated one.
    std::string stream = Bzip(std::string(5000, 'a'));
    std::string damaged = stream;
    // Flips four bits in the middle and keeps the length and the opening bytes, so the failure has
    // to come from decoding and not from a short file.
    damaged[damaged.size() / 2] ^= 0x55;
    CRMKDataReader reader;
    EXPECT_FALSE(reader.Open(NodeFile(folder, "0002", damaged).c_str()));
    EXPECT_NE(std::string(reader.GetErrorText().GetText()).find("<error decompressing file "), std::string::npos);
    // The last 10 bytes take in the stream's checksum and part of its closing mark, so the decoder
    // runs out of input before it has seen an end.
    const std::string cut = NodeFile(folder, "0002", stream.substr(0, stream.size() - 10));
    EXPECT_EQ(DecompressNodeFile((folder + "cut.out").c_str(), cut.c_str()), BZ_UNEXPECTED_EOF);
    // A file that cannot be opened gives -10, a value outside bzip2's own codes, which go down to
    // -9.
    EXPECT_EQ(DecompressNodeFile((folder + "x").c_str(), (folder + "missing.dex").c_str()), -10);
}

TEST(NodeDataReader, ConcatenatedStreamsDecompressToBothTexts)
{
    const std::string folder = testsupport::TempDir() + "/";
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "a", std::string(70000, 'a') + "end of a\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "b", "and b\n"));
    std::string output;
    // The -k keeps a and b beside their compressed copies; without it bzip2 would remove them and
    // "cat a b" would have nothing to join.
    ASSERT_EQ(testsupport::RunCommand("cd '" + folder + "' && bzip2 -k a b && cat a b > ab && cat a.bz2 b.bz2 > ab.bz2",
                                      &output),
              0)
        << output;
    const std::string path = NodeFile(folder, "0002", testsupport::ReadFileBytes(folder + "ab.bz2"));
    // A bzip2 file may hold several streams one after another. A decoder that stopped at the first
    // stream end would write the 70000 letters and "end of a" but lose "and b".
    ASSERT_EQ(DecompressNodeFile((folder + "out").c_str(), path.c_str()), 0);
    EXPECT_EQ(testsupport::RunCommand("cmp '" + folder + "ab' '" + folder + "out'", &output), 0) << output;
}

// The peak resident memory of the process, in KiB.
long PeakKb()
{
    // VmHWM is a high-water mark: it does not fall when memory is freed, so the difference of two
    // readings shows growth above the earlier peak.
    const std::string status = testsupport::ReadFileBytes("/proc/self/status");
    const size_t at = status.find("VmHWM:");
    // Skips the six characters of "VmHWM:"; atol passes over the blanks that follow and stops at
    // the unit.
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

// A node file of n rows of about 100 bytes, written and compressed as
// streams so that making it takes no memory of this process.
std::string StreamedNodeFile(const std::string& folder, int n)
{
    const std::string text = folder + "rows" + std::to_string(n) + ".txt";
    FILE* f = std::fopen(text.c_str(), "wb");
    EXPECT_TRUE(f);
    std::fputs("[{\"f_all\":1,\"f_ware\":0,\"reccount\":", f);
    std::fprintf(f, "%d,\"name\":\"sprres\",\"data\":[", n);
    // Rows are printed one at a time straight to the file. Building the text in memory would raise
    // the peak before the reader is measured and hide its growth.
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "%s{\"rid\":\"r%d\",\"name\":\"goods number %d with a longer name\",\"price\":%d.990000}",
                     i ? "," : "", i, i, i % 1000);
    std::fputs("]}]", f);
    std::fclose(f);
    const std::string path = folder + "0002_0001_" + std::to_string(n) + ".dex";
    CFile out;
    EXPECT_TRUE(out.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CTRMKPacket header(kNodeData, "0002", 0, nullptr);
    header.SetStatedDataLength(0);  // the reader never looks at the length
    EXPECT_TRUE(header.WriteTo(out));
    // The header must be on disk before the command below appends to the file, or the compressed
    // data would not start right behind it.
    out.Close();
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("bzip2 -2 -c '" + text + "' >> '" + path + "'", &output), 0) << output;
    return path;
}

TEST(NodeDataReader, MemoryStaysFlatWhileTheFileGrowsTenfold)
{
    const std::string folder = testsupport::TempDir() + "/";
    // Both files exist before the first measurement, so making them is not counted as the reader's
    // growth.
    const std::string small = StreamedNodeFile(folder, 20000);
    const std::string large = StreamedNodeFile(folder, 200000);
    // Not checked under AddressSanitizer: freed memory stays in its
    // quarantine, so the peak says nothing there.
    [[maybe_unused]] long growth[2] = {0, 0};
    int count[2] = {0, 0};
    int k = 0;
    // The small file goes first. As the peak never falls, the large one read first would leave
    // nothing to see for the small one.
    for (const std::string& path : {small, large}) {
        const long before = PeakKb();
        CRMKDataReader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        for (int state = reader.Advance(); state == CRMKDataReader::kRow; state = reader.Advance())
            ++count[k];
        // Tells a table read to its end from a loop that stopped at an error, since both leave the
        // loop.
        EXPECT_EQ(reader.GetState(), CRMKDataReader::kTableEnd);
        // Taken while the reader is still open, so its buffers are part of the figure.
        growth[k++] = PeakKb() - before;
    }
    EXPECT_EQ(count[0], 20000);
    EXPECT_EQ(count[1], 200000);
#if !defined(__SANITIZE_ADDRESS__)
    // About 20 MB of text: none of it stays in memory.
    EXPECT_LT(growth[1], 4096) << growth[0];
#endif
}

TEST(NodeDataReader, HeaderFlagsReadAsTruth)
{
    // Words count in Latin and in Cyrillic, an empty text is false, and "-2" shows that a number
    // is true when it is not zero, not just when it is 1.
    const struct {
        const char* text;
        bool truth;
    } cases[] = {{"1", true},      {"0", false},   {"T", true},  {"yes", true}, {"Да", true},
                 {"истина", true}, {"нет", false}, {"F", false}, {"", false},   {"-2", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNodeTextTrue(c.text), c.truth) << c.text;
}

// Gives each test a new folder, emptied exchange tables, the nodes 0001 (level 1) and 0002 (level
// 2), and an open connection for loads and direct unloads.
class NodeData : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_folder = testsupport::TempDir() + "/";
        // The catalogue lives in the process and outlasts a test, so relations read for one test
        // would otherwise reach the next.
        ResetExchangeCatalogue();
        // The row in stoptriggers is there while the tables are emptied, so the deletions are not
        // recorded as changes to send. It must be gone at the end, because later tests need their
        // own changes recorded.
        Sql("DELETE FROM stoptriggers; INSERT INTO stoptriggers VALUES (1);"
            "DELETE FROM sprres; DELETE FROM sprres_ed; DELETE FROM spectree; DELETE FROM spectree_acc;"
            "DELETE FROM sprtree; DELETE FROM sprclient; DELETE FROM exchangenodesinfo; DELETE FROM chequelist;"
            "DELETE FROM sprexchangenodes; DELETE FROM sprexchangeservice; DELETE FROM delspr;"
            "DELETE FROM sprres_images; DELETE FROM trelations WHERE rtname = 'sprres_images';"
            "DELETE FROM stoptriggers;"
            "INSERT INTO sprexchangenodes (code, hlevel) VALUES ('0001', 1), ('0002', 2);");
        ASSERT_TRUE(m_db.OpenEx(testsupport::PgServiceConnect().c_str()));
    }
    // Describes an unload from own to peer. It carries a connection string and not m_db, so the
    // unload makes a connection of its own; the test that forks depends on this. No worker group
    // is set: a test that wants to stop the unload adds one.
    CRMKNodeRecord Record(const char* own, const char* peer)
    {
        CRMKNodeRecord record;
        record.connect = testsupport::PgServiceConnect().c_str();
        record.ownCode = own;
        record.peerCode = peer;
        record.folder = m_folder.c_str();
        record.logFileName = (m_folder + "node.log").c_str();
        return record;
    }
    // Loads a file as node 0001 over m_db. The sender is not read from the path: "bad.dex" has
    // none in its name and is still refused for the sender in its packet. The error text is copied
    // out before the loader goes away, on success too, so an older text does not linger.
    bool LoadFile(const std::string& path, CString* error = nullptr)
    {
        CRMKLoadRecord record;
        record.database = &m_db;
        record.ownCode = "0001";
        record.path = path.c_str();
        record.logFileName = (m_folder + "node.log").c_str();
        CTRMKULClient loader(record);
        const bool ok = loader.Load();
        if (error)
            *error = loader.GetErrorText();
        return ok;
    }
    std::string m_folder;
    CDatabase m_db;
};

TEST_F(NodeData, UnloadedRowsLoadBackWithParentsAndChildren)
{
    // The rows hang together by identity: tree t1 holds folder u1, the folder holds goods g1, and
    // g1 is the parent of g2 and carries a barcode. The identities are selected because the
    // database assigns them. The birth date lies before 1970, where a count of seconds is
    // negative. Node 0001 has no exchange date yet, so tables go whole, with f_all 1.
    Sql("INSERT INTO sprtree (rid, name) VALUES ('t1', 'tree');"
        "INSERT INTO spectree (ic, name, uniqueid) SELECT identity_column, 'folder', 'u1' FROM sprtree;"
        "INSERT INTO sprres (rid, code, name, price, folder_ic) SELECT 'g1', 'g1', 'O''Neil \"milk\"', 12.34, "
        "identity_column "
        "FROM spectree;"
        "INSERT INTO sprres (rid, code, name, parent) SELECT 'g2', 'g2', 'child goods', identity_column FROM sprres;"
        "INSERT INTO sprres_ed (ic, code, barcode) SELECT identity_column, code, '4600001' FROM sprres WHERE rid = "
        "'g1';"
        "INSERT INTO sprclient (rid, name, birthdate) VALUES ('c1', 'old', '1945-05-09 00:00:00');"
        "INSERT INTO chequelist (rid, name) VALUES ('q1', 'a cheque');"
        "INSERT INTO exchangenodesinfo (node) VALUES ('0001')");
    CString path;
    ASSERT_TRUE(CTRMKIOClient::UnloadNow(Record("0002", "0001"), &path))
        << testsupport::ReadFileBytes(m_folder + "node.log");
    EXPECT_EQ(path.Find((m_folder + "0002_0001_").c_str()), 0);

    // Independent readers: the header by struct, the data by bunzip2, iconv
    // and json; every reccount counts the top-level rows.
    const std::string check =
        "import struct, sys, json, subprocess, os\n"
        "p = sys.argv[1]\n"
        "h = open(p, 'rb').read(56)\n"
        "magic, total, kind = struct.unpack('<4sii', h[:12])\n"
        "length = struct.unpack('<i', h[48:52])[0]\n"
        "size = os.path.getsize(p)\n"
        "assert magic == b'TRMK' and total == size and kind == 2 and length == size - 56, (magic, total, length)\n"
        "text = subprocess.run(\"tail -c +57 '%s' | bunzip2 | iconv -f cp1251 -t utf-8\" % p, shell=True,\n"
        "                      check=True, capture_output=True).stdout.decode()\n"
        "data = json.loads(text)\n"
        "for t in data:\n"
        "    assert t['reccount'] == len(t['data']), t['name']\n"
        "names = [t['name'] for t in data]\n"
        "assert 'sprres' in names and 'chequelist' not in names and all(t['f_all'] == 1 for t in data), names\n"
        "print('ok')\n";
    // The script takes the file apart by offsets: total size at byte 4, type at 8, data length at
    // 48, and the data from byte 56, so the length must be the file size less 56. The cheque row
    // is in the database to show that a table outside the exchange does not travel.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + "check.py", check));
    std::string output;
    EXPECT_EQ(
        testsupport::RunCommand("python3 '" + m_folder + "check.py' '" + std::string(path.GetText()) + "'", &output), 0)
        << output;

    // Gone on this side, then back from the file with new identities.
    Sql("INSERT INTO stoptriggers VALUES (1); DELETE FROM sprres; DELETE FROM sprres_ed; DELETE FROM spectree;"
        "DELETE FROM sprtree; DELETE FROM sprclient; DELETE FROM stoptriggers;"
        "INSERT INTO sprtree (rid, name) VALUES ('other', 'shifts the identities')");
    CString error;
    ASSERT_TRUE(LoadFile(path.GetText(), &error)) << error.GetText();
    EXPECT_EQ(One("SELECT name FROM sprres WHERE rid = 'g1'"), "O'Neil \"milk\"");
    EXPECT_EQ(One("SELECT price FROM sprres WHERE rid = 'g1'"), "12.34");
    // The reloaded folder has a new identity, so an old number copied into folder_ic would join
    // nothing. The link has to travel as the folder's uniqueid and be looked up again here.
    EXPECT_EQ(One("SELECT count(*) FROM sprres g JOIN spectree f ON f.identity_column = g.folder_ic "
                  "WHERE g.rid = 'g1' AND f.uniqueid = 'u1'"),
              "1");
    // The same holds within one table: g2 finds its parent by the rid g1, and the parent has to be
    // there before the child is linked.
    EXPECT_EQ(One("SELECT p.rid FROM sprres c JOIN sprres p ON p.identity_column = c.parent WHERE c.rid = 'g2'"), "g1");
    EXPECT_EQ(One("SELECT e.barcode FROM sprres_ed e JOIN sprres g ON g.identity_column = e.ic"), "4600001");
    EXPECT_EQ(One("SELECT t.rid FROM spectree s JOIN sprtree t ON t.identity_column = s.ic"), "t1");
    EXPECT_EQ(One("SELECT f_siflag FROM sprres WHERE rid = 'g1'"), "1");
    EXPECT_EQ(One("SELECT birthdate FROM sprclient WHERE rid = 'c1'"), "1945-05-09 00:00:00");
    EXPECT_EQ(One("SELECT count(*) FROM delspr"), "0");  // the load's deletes are not recorded
    // The test put in a row for node 0001 alone, so the exchange itself must have added the one
    // for 0002.
    EXPECT_EQ(One("SELECT to_char(exchangedate_in, 'DD.MM.YYYY') FROM exchangenodesinfo WHERE node = '0002'"),
              One("SELECT to_char(LOCALTIMESTAMP, 'DD.MM.YYYY')"));
    EXPECT_NE(One("SELECT exchangeware_in FROM exchangenodesinfo WHERE node = '0002'"), "<null>");
    // The loader's lines begin with the date and its four-digit year.
    const std::string log = testsupport::ReadFileBytes(m_folder + "node.log");
    // The pattern is tied to the start of the log or of a line, so a date further along in a line
    // does not satisfy it.
    EXPECT_TRUE(std::regex_search(log, std::regex("(^|\n)\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "
                                                  "Tavro\\. [^\n]* Загрзука данных 0001 <= 0002\\. Файл ")))
        << log;
}

TEST_F(NodeData, ChangedAndDeletedRowsTravelAfterTheFirstExchange)
{
    // The last exchange was one hour ago and edit_dat is set back two hours, so neither row would
    // travel for its age. g1 must go because of the update that follows, and g2 must go as a
    // deletion; swapping the two updates would lose that difference.
    Sql("INSERT INTO sprres (rid, code, name) VALUES ('g1', 'g1', 'first'), ('g2', 'g2', 'second');"
        "INSERT INTO exchangenodesinfo (node, exchangedate_out) VALUES ('0001', LOCALTIMESTAMP - interval '1 hour');"
        "UPDATE sprres SET edit_dat = LOCALTIMESTAMP - interval '2 hours';"
        "UPDATE sprres SET name = 'changed' WHERE rid = 'g1'; DELETE FROM sprres WHERE rid = 'g2';");
    CString path;
    ASSERT_TRUE(CTRMKIOClient::UnloadNow(Record("0002", "0001"), &path));
    // The other side still has the old rows.
    Sql("INSERT INTO stoptriggers VALUES (1); DELETE FROM sprres;"
        "INSERT INTO sprres (rid, code, name) VALUES ('g1', 'g1', 'first'), ('g2', 'g2', 'second'), ('g3', 'g3', "
        "'kept');"
        "DELETE FROM stoptriggers; DELETE FROM delspr;");
    CString error;
    ASSERT_TRUE(LoadFile(path.GetText(), &error)) << error.GetText();
    testsupport::OdbcSession session(testsupport::PgConnect());
    // g3 is not named in the file and stays: a table sent by its changes updates and deletes what
    // it names and leaves the rest, unlike a table sent whole.
    EXPECT_EQ(session.Run("SELECT rid, name FROM sprres ORDER BY rid").rows,
              (testsupport::Rows{{"g1", "changed"}, {"g3", "kept"}}));
}

TEST_F(NodeData, BadReceivedFilesFailTheLoadAndMoveNoDate)
{
    // The old date serves as a marker: a failed load must leave it as it is, so that the peer's
    // changes are not taken for received ones.
    Sql("INSERT INTO sprres (rid, code, name) VALUES ('keep', 'keep', 'kept');"
        "INSERT INTO exchangenodesinfo (node, exchangedate_in) VALUES ('0002', '2024-01-01 00:00:00');");
    // Makes a table of one row sent by its changes (f_all 0), so that a load has no reason to
    // delete the row "keep".
    auto table = [](const char* name, const std::string& rows) {
        return std::string("[{\"f_all\":0,\"f_ware\":0,\"reccount\":1,\"name\":\"") + name + "\",\"data\":[" + rows +
               "]}]";
    };
    // An empty error text means that the load may succeed or fail; such a case checks just that no
    // other row was harmed. The quoted date is the one case of this kind.
    const struct {
        const char* what;
        std::string data;
        const char* error;
    } cases[] = {
        {"damaged stream", "BZh9garbage", "<error decompressing file"},
        {"unknown header key", Bzip("[{\"f_all\":0,\"what\":1,\"data\":[]}]"), "<node data text unreadable>"},
        {"table outside the catalogue", Bzip(table("param", "{\"rid\":\"x\"}")), "is not an exchanged table"},
        {"deletion of another table", Bzip(table("delspr", "{\"tname\":\"param\",\"rid\":\"x\"}")),
         "is not an exchanged table"},
        {"text in a number", Bzip(table("sprres", "{\"rid\":\"n\",\"price\":\"1); DELETE FROM sprres; --\"}")),
         "<not a number in sprres.price"},
        {"quoted lookup", Bzip(table("sprres", "{\"rid\":\"q\",\"folder_ic\":\"x' OR '1'='1\"}")), "ERROR"},
        {"parent not found", Bzip(table("sprres", "{\"rid\":\"p\",\"parent\":\"nowhere\"}")), "ERROR"},
        {"quoted date",
         Bzip(table("sprclient", "{\"rid\":\"d\",\"birthdate\":\"2024-01-01'); DELETE FROM sprres;--\"}")), ""},
    };
    // The cases run one after another on the same tables without a clean-up, so each has to leave
    // nothing behind for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CString error;
        const bool ok = LoadFile(NodeFile(m_folder, "0002", c.data), &error);
        if (*c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(std::string(error.GetText()).find(c.error), std::string::npos) << error.GetText();
            EXPECT_EQ(One("SELECT exchangedate_in FROM exchangenodesinfo WHERE node = '0002'"), "2024-01-01 00:00:00");
        }
        // Two of the texts carry a DELETE FROM sprres inside a value. The row survives if the
        // value was handled as data and not as part of a statement.
        EXPECT_EQ(One("SELECT name FROM sprres WHERE rid = 'keep'"), "kept");
        EXPECT_EQ(One("SELECT count(*) FROM sprres WHERE rid IN ('n', 'q', 'p')"), "0");
    }
    // A sender code with quotes or wildcards is refused before any statement.
    const CTRMKPacket packet(kNodeData, "00'*", 0, nullptr);
    // The packet needs no data, because the sender in its header is enough for the refusal.
    ASSERT_TRUE(packet.SaveToFile((m_folder + "bad.dex").c_str()));
    CString error;
    EXPECT_FALSE(LoadFile(m_folder + "bad.dex", &error));
    EXPECT_NE(std::string(error.GetText()).find("invalid sender"), std::string::npos);
}

// The rows of a table sent whole are written in groups, in one transaction
// with the deletion of the old rows: a row that fails (its group written
// again row by row) reports its own error and leaves the old rows as they
// were, none of the new ones.
TEST_F(NodeData, ARowFailingInAWholeTableLeavesTheOldRows)
{
    Sql("INSERT INTO exchangenodesinfo (node, exchangedate_in) VALUES ('0002', '2024-01-01 00:00:00');");
    // extra goes inside the row's object and must begin with a comma: goods("b",
    // ",\"price\":\"x\"") ends in "name":"n","price":"x"}.
    auto goods = [](const char* rid, const char* extra = "") {
        return std::string("{\"rid\":\"") + rid + "\",\"code\":\"" + rid + "\",\"name\":\"n\"" + extra + "}";
    };
    const struct {
        const char* what;
        std::string rows;
        const char* kept;
        const char* error;
    } cases[] = {
        {"a duplicate code", goods("a") + "," + goods("b") + "," + goods("b") + "," + goods("c"), "old1,old2",
         "sprres_pkey"},
        {"an unknown parent",
         goods("a") + "," + goods("b") + "," + goods("p", ",\"parent\":\"nowhere\"") + "," + goods("c"), "old1,old2",
         "ERROR"},
        {"text in a number", goods("a") + "," + goods("b", ",\"price\":\"x\"") + "," + goods("c"), "old1,old2",
         "<not a number in sprres.price"},
        {"a parent loaded just before", goods("a") + "," + goods("b", ",\"parent\":\"a\"") + "," + goods("c"), "a,b,c",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts again from the same two old rows, since the last case replaces them.
        // They are put in while stoptriggers holds a row, as in SetUp.
        Sql("INSERT INTO stoptriggers VALUES (1); DELETE FROM sprres;"
            "INSERT INTO sprres (rid, code, name) VALUES ('old1', 'old1', 'o'), ('old2', 'old2', 'o');"
            "DELETE FROM stoptriggers");
        // f_all 1 makes the load replace the table: what is not in the file goes, but just when
        // all of the file's rows went in.
        const std::string text =
            "[{\"f_all\":1,\"f_ware\":0,\"reccount\":3,\"name\":\"sprres\",\"data\":[" + c.rows + "]}]";
        CString error;
        // The load must succeed exactly when the case expects no error text. In the check that
        // follows, an empty text is found in any string, so the good case passes it as well.
        EXPECT_EQ(LoadFile(NodeFile(m_folder, "0002", Bzip(text)), &error), !*c.error);
        EXPECT_NE(std::string(error.GetText()).find(c.error), std::string::npos) << error.GetText();
        EXPECT_EQ(One("SELECT string_agg(rid, ',' ORDER BY rid) FROM sprres"), c.kept);
        if (*c.error) {
            EXPECT_EQ(One("SELECT exchangedate_in FROM exchangenodesinfo WHERE node = '0002'"), "2024-01-01 00:00:00");
        }
        // Checked after failures too: a row left by a load that broke off would keep later changes
        // on this node from being recorded.
        EXPECT_EQ(One("SELECT count(*) FROM stoptriggers"), "0");
    }
    // Looks at the rows of the last case, where a comes just before b in the file. The parent
    // lookup has to see a row that was written moments ago in the same load.
    EXPECT_EQ(One("SELECT p.rid FROM sprres c JOIN sprres p ON p.identity_column = c.parent WHERE c.rid = 'b'"), "a");
}

// A table sent whole replaces its rows in one transaction: a session that
// reads the table all through a load of 20,000 rows never sees fewer than
// the 20,000 old ones, whether the load fails at its last row (the old rows
// stay) or succeeds (the new ones are there).
TEST_F(NodeData, ReadersOfATableLoadedWholeNeverSeeItEmpty)
{
    constexpr int kRows = 20000;
    // The number of rows is written out in this statement and has to be changed together with
    // kRows, or the counts below no longer fit.
    Sql("INSERT INTO stoptriggers VALUES (1);"
        "INSERT INTO sprres (rid, code, name) SELECT 'r' || i, 'c' || i, 'old' FROM generate_series(1, 20000) i;"
        "DELETE FROM stoptriggers");
    // The price of the last row decides the outcome: "x" is no number and fails the load after
    // 19999 good rows, "2" lets it through. The two files share one path, so each must be loaded
    // before the next is made.
    auto file = [&](const char* lastPrice) {
        std::string rows;
        for (int i = 1; i <= kRows; ++i)
            rows += std::string(i > 1 ? "," : "") + "{\"rid\":\"r" + std::to_string(i) + "\",\"code\":\"c" +
                    std::to_string(i) + "\",\"name\":\"new\",\"price\":\"" + (i == kRows ? lastPrice : "1") + "\"}";
        return NodeFile(m_folder, "0002",
                        Bzip("[{\"f_all\":1,\"f_ware\":0,\"reccount\":" + std::to_string(kRows) +
                             ",\"name\":\"sprres\",\"data\":[" + rows + "]}]"));
    };
    // Loads the file while another session counts the rows again and again:
    // whether it loaded, and the fewest rows that session saw.
    auto loadWatched = [&](const std::string& path, CString* error) {
        std::atomic<bool> loading{true};
        std::atomic<int> reads{0};
        std::atomic<int> fewest{kRows};
        // The reader has a session of its own, so each count sees committed rows alone. Had the
        // load committed the deletion before the new rows, a count in between would come out below
        // 20000.
        std::thread reader([&] {
            testsupport::OdbcSession session(testsupport::PgConnect());
            while (loading) {
                const auto r = session.Run("SELECT count(*) FROM sprres");
                // The load and the store are two steps, which is enough here because this thread
                // alone changes fewest until it is joined.
                if (r.ok && !r.rows.empty())
                    fewest = std::min(fewest.load(), std::atoi(r.rows[0][0].c_str()));
                ++reads;
            }
        });
        // Waits for the first count, so that the reader is connected and reading before the load
        // starts.
        WaitFor([&] { return reads > 0; });
        const int before = reads;
        const bool loaded = LoadFile(path, error);
        const int during = reads - before;
        // Must come before the join, since the reader loops for as long as the flag is set.
        loading = false;
        reader.join();
        // With few or no counts during the load, fewest would keep its starting value of 20000 and
        // prove nothing.
        EXPECT_GT(during, 3) << "the reader read too seldom to see the load";
        EXPECT_EQ(fewest, kRows);
        return loaded;
    };

    CString error;
    // The failing load goes first and must leave all 20000 old rows, which the good load then has
    // to replace.
    EXPECT_FALSE(loadWatched(file("x"), &error));
    EXPECT_NE(std::string(error.GetText()).find("<not a number in sprres.price"), std::string::npos) << error.GetText();
    EXPECT_EQ(One("SELECT count(*) FROM sprres WHERE name = 'old'"), std::to_string(kRows));

    EXPECT_TRUE(loadWatched(file("2"), &error)) << error.GetText();
    EXPECT_EQ(One("SELECT count(*) FROM sprres WHERE name = 'new'"), std::to_string(kRows));
    EXPECT_EQ(One("SELECT count(*) FROM stoptriggers"), "0");
}

// Children are asked for a slice of parent rows at a time: the text is the
// same whichever the slice, down to the grandchildren, and every child sits
// under its own parent.
TEST_F(NodeData, ChildrenOfManyParentsNestUnderTheirOwnRows)
{
    // Tree row i gets i % 4 folders. Among 40 rows each remainder occurs ten times, so there are
    // 10 * (0 + 1 + 2 + 3) = 60 folders. Ordering by k first gives the first folders of all trees
    // lower identities than the second ones. A uniqueid like "t2-1" has 4 characters and so 4 % 3
    // = 1 account row, while "t10-1" has 5 and so two.
    Sql("INSERT INTO trelations VALUES ('spectree', 'sprres_images', 'sprres_images.ic = spectree.identity_column');"
        "INSERT INTO sprtree (rid, name) SELECT 't' || i, 'tree' FROM generate_series(1, 40) i;"
        // Folders: 0 to 3 per tree row, their identities interleaved across
        // the parents; grandchildren of two relations.
        "INSERT INTO spectree (ic, name, uniqueid) SELECT t.identity_column, t.rid || '/' || k, t.rid || '-' || k "
        "FROM sprtree t, generate_series(1, 3) k WHERE k <= substr(t.rid, 2)::int % 4 ORDER BY k, t.identity_column;"
        "UPDATE spectree c SET parent = p.identity_column FROM spectree p WHERE c.uniqueid = 't2-2' AND "
        "p.uniqueid = 't2-1';"
        "INSERT INTO spectree_acc (ic, name) SELECT s.identity_column, s.uniqueid || '/' || m "
        "FROM spectree s, generate_series(1, 2) m WHERE m <= length(s.uniqueid) % 3 ORDER BY m, s.identity_column;"
        "INSERT INTO sprres_images (ic, name) SELECT identity_column, uniqueid || '/bc' FROM spectree "
        "WHERE uniqueid LIKE '%-1'");
    // slice is how many parent rows one child query covers, and page is how many top-level rows
    // are read at a time. Both may change the number of queries but not the text. UnloadTable
    // leaves the table's object open, so the brace is added to make it complete JSON.
    auto unload = [&](int slice, int page) {
        CRMKUnloadContext context;
        context.database = &m_db;
        context.table = "sprtree";
        context.condition = " WHERE 1 = 1";
        context.all = true;
        context.parentSlice = slice;
        context.pageRows = page;
        EXPECT_TRUE(UnloadTable(context, 0)) << context.error.GetText();
        return context.text + "}";
    };
    const std::string each = unload(1, 10000);  // one child query for every parent row
    // Seven does not divide 40, so the last slice holds 5 rows; 2000 takes all parents at once.
    EXPECT_EQ(unload(7, 10000), each);
    EXPECT_EQ(unload(2000, 10000), each);
    // The top level read in pages of a few rows, parents split across pages.
    for (int page : {1, 3, 39, 40})
        EXPECT_EQ(unload(7, page), each) << page;

    // A child level of one parent row is the same array as in the table.
    CRMKUnloadContext child;
    child.database = &m_db;
    child.table = "spectree";
    child.parentTable = "sprtree";
    child.condition = "spectree.ic = sprtree.identity_column";
    // Row t3 has 3 % 4 = 3 folders, so the array compared below is not empty. The identity is
    // looked up because it differs from run to run.
    child.parentIdentity = std::atoi(One("SELECT identity_column FROM sprtree WHERE rid = 't3'").c_str());
    ASSERT_TRUE(UnloadTable(child, 1)) << child.error.GetText();
    // Searching backwards from position 0 finds the text at the very start or not at all. The
    // leading comma is there because a child array is appended inside its parent's object.
    EXPECT_EQ(child.text.rfind(",\"spectree\":[{", 0), 0u) << child.text;
    EXPECT_NE(each.find(child.text), std::string::npos) << child.text;

    // Every child under its own parent, in identity order, with the
    // expected counts; a folder's parent travels as its uniqueid.
    const std::string check =
        "import json, sys\n"
        "t = json.load(open(sys.argv[1]))\n"
        "assert t['reccount'] == 40 == len(t['data'])\n"
        "folders = accs = 0\n"
        "for row in t['data']:\n"
        "    n = int(row['rid'][1:])\n"
        "    names = [f['name'] for f in row['spectree']]\n"
        "    assert names == ['%s/%d' % (row['rid'], k) for k in range(1, n % 4 + 1)], (row['rid'], names)\n"
        "    for f in row['spectree']:\n"
        "        folders += 1\n"
        "        acc = [a['name'] for a in f['spectree_acc']]\n"
        "        assert acc == ['%s/%d' % (f['uniqueid'], m) for m in range(1, len(f['uniqueid']) % 3 + 1)], acc\n"
        "        accs += len(acc)\n"
        "        bc = [b['name'] for b in f['sprres_images']]\n"
        "        assert bc == ([f['uniqueid'] + '/bc'] if f['uniqueid'].endswith('-1') else []), bc\n"
        "        assert f['parent'] == ('t2-1' if f['uniqueid'] == 't2-2' else ''), f\n"
        "        assert 'rmk_parent_identity_' not in f and 'identity_column' not in f\n"
        "assert folders == 60 and accs > 0, (folders, accs)\n"
        "print('ok')\n";
    // The counts are worked out again from rid and uniqueid in Python, so a child placed under a
    // wrong parent shows up even if all the unloads agree. The check also makes sure that the
    // column used to match children to parents does not stay in the text.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + "check.py", check));
    ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + "tree.json", each));
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("python3 '" + m_folder + "check.py' '" + m_folder + "tree.json'", &output), 0)
        << output;
}

// A table of several megabytes is compressed slice by slice while the next
// slice is written: the file holds every row, in order.
TEST_F(NodeData, ALargeTableUnloadsWhole)
{
    // Names are 100 to 149 characters long, so 16000 of them alone come to about 2 MB, and the
    // keys and braces around them push the text past the limit checked at the end.
    Sql("INSERT INTO exchangenodesinfo (node) VALUES ('0001');"
        "INSERT INTO sprres (rid, code, name) SELECT 'r' || i, 'c' || i, repeat('x', 100 + i % 50) "
        "FROM generate_series(1, 16000) i");
    CString path;
    ASSERT_TRUE(CTRMKIOClient::UnloadNow(Record("0002", "0001"), &path))
        << testsupport::ReadFileBytes(m_folder + "node.log");
    ASSERT_EQ(DecompressNodeFile((m_folder + "large.txt").c_str(), path.GetText()), 0);
    const std::string check = "import json, sys\n"
                              "t = [t for t in json.load(open(sys.argv[1])) if t['name'] == 'sprres'][0]\n"
                              "assert t['reccount'] == 16000 == len(t['data'])\n"
                              "assert sorted(int(r['rid'][1:]) for r in t['data']) == list(range(1, 16001))\n"
                              "print('ok')\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + "check.py", check));
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("python3 '" + m_folder + "check.py' '" + m_folder + "large.txt'", &output), 0)
        << output;
    // Guards the test itself: should the rows shrink, the text would fit in fewer slices and the
    // joins between them would go unchecked.
    EXPECT_GT(testsupport::ReadFileBytes(m_folder + "large.txt").size(), 2000000u);  // two slices
}

// Top-level rows sorted by their parent column, many to a parent, come in
// pages in the same order as read whole: parent by parent, identities
// rising, none twice, none left out; a condition with OR stays one
// condition beside the page's own.
TEST_F(NodeData, PagesOfATopLevelTableKeepItsOrder)
{
    // (i * 7) % 5 gives 2, 4, 1, 3, 0 for i from 1 to 5 and then repeats, so each of the five
    // parents has 12 rows, scattered over the identities. Sorting by parent therefore gives
    // another order than sorting by identity.
    Sql("INSERT INTO sprtree (rid, name, parent) SELECT 't' || i, 'tree', (i * 7) % 5 FROM generate_series(1, 60) i");
    auto unload = [&](int page, const char* condition) {
        CRMKUnloadContext context;
        context.database = &m_db;
        context.table = "sprtree";
        context.condition = condition;
        context.all = true;
        context.pageRows = page;
        EXPECT_TRUE(UnloadTable(context, 0)) << context.error.GetText();
        return context.text + "}";
    };
    const std::string whole = unload(100000, " WHERE 1 = 1");
    // A page of 12 ends just where the parent changes, 1 and 4 also end inside a parent's rows,
    // and 59, 60 and 61 end before, at and after the last row.
    for (int page : {1, 4, 12, 59, 60, 61})
        EXPECT_EQ(unload(page, " WHERE 1 = 1"), whole) << page;
    const std::string check = "import json, sys\n"
                              "t = json.load(open(sys.argv[1]))\n"
                              "assert t['reccount'] == 60 == len(t['data']), t['reccount']\n"
                              "assert sorted(int(r['rid'][1:]) for r in t['data']) == list(range(1, 61))\n"
                              "keys = [((int(r['rid'][1:]) * 7) % 5, int(r['rid'][1:])) for r in t['data']]\n"
                              "assert keys == sorted(keys), keys\n"
                              "print('ok')\n";
    // The comparison above shows that the pages agree with the whole; this check shows that the
    // whole is itself complete and sorted by parent and then by identity.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + "check.py", check));
    ASSERT_TRUE(testsupport::WriteFileBytes(m_folder + "pages.json", whole));
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("python3 '" + m_folder + "check.py' '" + m_folder + "pages.json'", &output), 0)
        << output;
    // "a OR b" then the page's key: the OR stays inside the condition.
    const std::string some = unload(100000, " WHERE rid = 't1' OR rid = 't2'");
    // With one row to a page, the page's own condition has to be added to this one. AND binds
    // tighter than OR, so without brackets row t1 would match on every page and come back again.
    EXPECT_EQ(unload(1, " WHERE rid = 't1' OR rid = 't2'"), some);
    EXPECT_NE(some.find("\"reccount\":2,"), std::string::npos) << some;
}

// The unload's memory does not grow with the table: a table four times
// larger takes about the same peak (each unload runs in a process of its
// own, started from this one, so its peak is its own).
TEST_F(NodeData, UnloadMemoryStaysFlatAsTheTableGrows)
{
#if defined(__SANITIZE_ADDRESS__)
    // Ends the test here, before any rows are made.
    GTEST_SKIP() << "the sanitizer's own memory hides the figure";
#endif
    Sql("INSERT INTO exchangenodesinfo (node) VALUES ('0001')");
    // Returns the peak of one unload in KB, or -1 when the process could not be started or the
    // unload failed. The two ASSERT_GT checks below turn -1 into a failure, so that it does not
    // enter the subtraction.
    auto peakKb = [&](int rows) -> long {
        Sql(("INSERT INTO stoptriggers VALUES (1); DELETE FROM sprres; DELETE FROM stoptriggers;"
             "INSERT INTO sprres (rid, code, name) SELECT 'r' || i, 'c' || i, repeat('x', 200 + i % 50) "
             "FROM generate_series(1, " +
             std::to_string(rows) + ") i")
                .c_str());
        // Built before the fork, so the child has just the unload itself to do.
        const CRMKNodeRecord record = Record("0002", "0001");
        const pid_t child = fork();
        if (child == 0) {
            CString path;
            // _exit runs no destructors. The child holds a copy of m_db, and an ordinary exit
            // could close the connection that the parent goes on using.
            _exit(CTRMKIOClient::UnloadNow(record, &path) ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        // wait4 gives the usage of this one child. Figures for all children together would keep
        // the largest peak seen so far and mix the two runs.
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        return usage.ru_maxrss;
    };
    // Both above one page of rows (10,000).
    const long small = peakKb(12000);
    const long large = peakKb(48000);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // Read whole, the 36,000 more rows took about 100 MB more; read in
    // pages the two peaks differ by what the allocator keeps (up to about
    // 15 MB from run to run).
    EXPECT_LT(large - small, 30 * 1024) << small << " KB for 12,000 rows, " << large << " KB for 48,000";
}

// A failed unload goes to the peer as an error node file, which the peer's
// exchange thread logs.
TEST_F(NodeData, AFailedUnloadReachesThePeerAsAnErrorFile)
{
    // The relation names a column that does not exist, so the query for the children of spectree
    // fails. The folder is needed so that there is a parent row to ask for, and the error comes up
    // two levels below sprtree.
    Sql("INSERT INTO exchangenodesinfo (node) VALUES ('0001');"
        "INSERT INTO sprtree (rid, name) VALUES ('t1', 'tree');"
        "INSERT INTO spectree (ic, name) SELECT identity_column, 'folder' FROM sprtree;"
        "INSERT INTO trelations VALUES ('spectree', 'sprres_images', 'sprres_images.no_such_column = "
        "spectree.identity_column')");
    // False even though a file for the peer is left behind: the result tells whether the data was
    // unloaded, not whether a file was written.
    EXPECT_FALSE(CTRMKIOClient::UnloadNow(Record("0002", "0001")));
    const std::string unloadLog = testsupport::ReadFileBytes(m_folder + "node.log");
    EXPECT_NE(unloadLog.find("Выгрузка данных 0002 => 0001. Ошибка "), std::string::npos) << unloadLog;
    EXPECT_NE(unloadLog.find("Узел 0002 => 0001. "), std::string::npos) << unloadLog;
    std::string listing;
    testsupport::RunCommand("cd '" + m_folder + "' && ls 0002_0001_*", &listing);
    ASSERT_EQ(listing.find(".data"), std::string::npos) << listing;  // the work file is gone
    // ls writes one name to a line when its output is not a terminal, so one line break means one
    // file.
    ASSERT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1) << listing;
    // Drops the line break at the end of the listing, which would otherwise become part of the
    // path.
    const std::string path = m_folder + listing.substr(0, listing.size() - 1);
    CTRMKPacket packet;
    ASSERT_TRUE(packet.LoadFromFile(path.c_str()));
    EXPECT_EQ(packet.GetType(), kNodeErrorText);
    // The length is passed along, so the text does not depend on a zero byte after the packet's
    // data.
    const std::string text(reinterpret_cast<const char*>(packet.GetData()), packet.GetDataLength());
    EXPECT_NE(text.find("no_such_column"), std::string::npos) << text;

    // Node 0001 takes it in its next pass (node 0002 is not unloaded for).
    Sql("UPDATE sprexchangenodes SET notavail = 1 WHERE code = '0002'");
    CTRMKServer server;
    server.m_connect = testsupport::PgServiceConnect().c_str();
    // Node 0001 works on the same folder, so the error file already lies where it looks for
    // received files and no delivery is needed.
    server.Configure((m_folder + "top.log").c_str(), 3600, 3600, "0001", m_folder.c_str(), false);
    ASSERT_TRUE(server.Start(0));
    EXPECT_TRUE(WaitFor([&] { return Exists(path + ".loaded"); }));
    // The server is stopped before its log is read, and the log must then hold the very text found
    // in the packet.
    server.Stop(true);
    const std::string log = testsupport::ReadFileBytes(m_folder + "top.log");
    EXPECT_NE(log.find(" Ошибка: " + text), std::string::npos) << log;
}

TEST_F(NodeData, AStoppedUnloadLeavesNoFile)
{
    Sql("INSERT INTO exchangenodesinfo (node) VALUES ('0001')");
    CRMKNodeRecord record = Record("0002", "0001");
    record.group = std::make_shared<CNodeWorkerGroup>();
    // The stop is asked for before the unload starts, so the outcome does not depend on timing.
    // Unlike a failure, a stop must not leave an error file for the peer either.
    record.group->RequestStop();
    EXPECT_FALSE(CTRMKIOClient::UnloadNow(record));
    std::string output;
    testsupport::RunCommand("ls '" + m_folder + "'", &output);
    EXPECT_EQ(output.find(".dex"), std::string::npos) << output;
    EXPECT_EQ(output.find(".data"), std::string::npos) << output;
}

TEST_F(NodeData, AMissingTableFailsTheCatalogueUntilItExists)
{
    Sql("ALTER TABLE reg008 RENAME TO reg008_gone");
    CString error;
    const bool filled = rmk_cln_checkTables(&m_db, error);
    // The table gets its name back before anything is judged, since the tests after this one use
    // the same database.
    Sql("ALTER TABLE reg008_gone RENAME TO reg008");
    EXPECT_FALSE(filled);
    EXPECT_NE(std::string(error.GetText()).find("reg008"), std::string::npos) << error.GetText();
    // The same call succeeds once the table is back, so a failed attempt must not be remembered as
    // the state of the catalogue.
    EXPECT_TRUE(rmk_cln_checkTables(&m_db, error)) << error.GetText();
    // Relations: a top-level child and an unknown child are dropped.
    Sql("INSERT INTO trelations VALUES ('sprclient', 'sprres', 'x'), ('sprclient', 'nosuch', 'x'),"
        "('sprclient', 'sprres_ed', 'sprres_ed.ic = sprclient.identity_column')");
    ASSERT_TRUE(rmk_cln_checkRTLTables(&m_db, "sprclient", error)) << error.GetText();
    // The relations are already in memory, so the rows can go before the result is looked at.
    // SetUp does not remove them: it clears just those of sprres_images.
    Sql("DELETE FROM trelations WHERE tname = 'sprclient'");
    // GetTableRelations hands out a pointer into the shared catalogue, so the lock is held until
    // the last field has been copied.
    LockExchangeCatalogue();
    CTable* relations = GetTableRelations("sprclient");
    std::vector<std::string> children;
    // GoTop and Skip return the position they reached, and the loop ends when that is the record
    // count. Dropped relations may still be in the table marked as deleted, so they have to be
    // passed over.
    for (int i = relations->GoTop(); i < relations->GetRecCount(); i = relations->Skip(1))
        if (!relations->IsDeleted())
            children.push_back(relations->GetFieldText(0).GetText());
    UnlockExchangeCatalogue();
    // sprres is dropped because it is exchanged as a table of its own, and nosuch because it is
    // unknown; sprres_ed alone stays a child.
    EXPECT_EQ(children, std::vector<std::string>{"sprres_ed"});
}

}  // namespace
