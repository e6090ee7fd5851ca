// Node data: the catalogue, the node data text reader, the unload of changed
// rows into a ".dex" file (checked with Python and the bzip2 tools as well)
// and the load of received files on the test cluster, with the bad input a
// received file may carry.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "node_test_util.h"
#include "service/nodes/catalogue.h"
#include "service/nodes/datareader.h"
#include "service/nodes/ioclient.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/ulclient.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using nodetest::Exists;
using nodetest::Sql;

namespace {

std::string Bzip(const std::string& text)
{
    std::vector<char> out(text.size() + text.size() / 100 + 1000);
    unsigned length = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()),
                                       static_cast<unsigned>(text.size()), 2, 0, 30),
              BZ_OK);
    return std::string(out.data(), length);
}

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
    const std::string text =
        "[{\"name\":\"sprres\",\"reccount\":2,\"f_ware\":\"Да\",\"f_all\":\"T\",\"data\":[{\"rid\":\"a\","
        "\"note\":\"}{\\\"\"},{\"rid\":\"" +
        longText +
        "\"}]},{\"f_all\":0,\"f_ware\":\"нет\",\"reccount\":0,\"name\":\"sprtree\","
        "\"data\":[]}]";
    const std::string path = NodeFile(folder, "0002", Bzip(text));
    CRMKDataReader reader;
    ASSERT_TRUE(reader.Open(path.c_str())) << reader.GetErrorText().GetText();
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kRow);
    EXPECT_STREQ(reader.GetTableName().GetText(), "sprres");
    EXPECT_TRUE(reader.GetAll());
    EXPECT_TRUE(reader.GetWare());
    EXPECT_EQ(reader.GetRecCount(), 2);
    EXPECT_EQ(reader.GetRowText(), "{\"rid\":\"a\",\"note\":\"}{\\\"\"}");
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kRow);
    EXPECT_EQ(reader.GetRowText(), "{\"rid\":\"" + longText + "\"}");
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kTableEnd);
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kTableEnd);  // sprtree: empty data
    EXPECT_STREQ(reader.GetTableName().GetText(), "sprtree");
    EXPECT_FALSE(reader.GetAll());
    EXPECT_FALSE(reader.GetWare());
    EXPECT_EQ(reader.Advance(), CRMKDataReader::kListEnd);
    reader.Advance();
    EXPECT_TRUE(reader.IsEnd());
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
        EXPECT_FALSE(reader.HasError());
    }
    // A damaged stream and a truncated one.
    std::string stream = Bzip(std::string(5000, 'a'));
    std::string damaged = stream;
    damaged[damaged.size() / 2] ^= 0x55;
    CRMKDataReader reader;
    EXPECT_FALSE(reader.Open(NodeFile(folder, "0002", damaged).c_str()));
    EXPECT_NE(std::string(reader.GetErrorText().GetText()).find("<error decompressing file "), std::string::npos);
    const std::string cut = NodeFile(folder, "0002", stream.substr(0, stream.size() - 10));
    EXPECT_EQ(DecompressNodeFile((folder + "cut.out").c_str(), cut.c_str()), BZ_UNEXPECTED_EOF);
    EXPECT_EQ(DecompressNodeFile((folder + "x").c_str(), (folder + "missing.dex").c_str()), -10);
}

TEST(NodeDataReader, ConcatenatedStreamsDecompressToBothTexts)
{
    const std::string folder = testsupport::TempDir() + "/";
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "a", std::string(70000, 'a') + "end of a\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "b", "and b\n"));
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("cd '" + folder + "' && bzip2 -k a b && cat a b > ab && cat a.bz2 b.bz2 > ab.bz2",
                                      &output),
              0)
        << output;
    const std::string path = NodeFile(folder, "0002", testsupport::ReadFileBytes(folder + "ab.bz2"));
    ASSERT_EQ(DecompressNodeFile((folder + "out").c_str(), path.c_str()), 0);
    EXPECT_EQ(testsupport::RunCommand("cmp '" + folder + "ab' '" + folder + "out'", &output), 0) << output;
}

// The peak resident memory of the process, in KiB.
long PeakKb()
{
    const std::string status = testsupport::ReadFileBytes("/proc/self/status");
    const size_t at = status.find("VmHWM:");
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
    out.Close();
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("bzip2 -2 -c '" + text + "' >> '" + path + "'", &output), 0) << output;
    return path;
}

TEST(NodeDataReader, MemoryStaysFlatWhileTheFileGrowsTenfold)
{
    const std::string folder = testsupport::TempDir() + "/";
    const std::string small = StreamedNodeFile(folder, 20000);
    const std::string large = StreamedNodeFile(folder, 200000);
    long growth[2] = {0, 0};
    int count[2] = {0, 0};
    int k = 0;
    for (const std::string& path : {small, large}) {
        const long before = PeakKb();
        CRMKDataReader reader;
        ASSERT_TRUE(reader.Open(path.c_str()));
        for (int state = reader.Advance(); state == CRMKDataReader::kRow; state = reader.Advance())
            ++count[k];
        EXPECT_EQ(reader.GetState(), CRMKDataReader::kTableEnd);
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
    const struct {
        const char* text;
        bool truth;
    } cases[] = {{"1", true},      {"0", false},   {"T", true},  {"yes", true}, {"Да", true},
                 {"истина", true}, {"нет", false}, {"F", false}, {"", false},   {"-2", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNodeTextTrue(c.text), c.truth) << c.text;
}

class NodeData : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_folder = testsupport::TempDir() + "/";
        ResetExchangeCatalogue();
        Sql("DELETE FROM stoptriggers; INSERT INTO stoptriggers VALUES (1);"
            "DELETE FROM sprres; DELETE FROM sprres_ed; DELETE FROM spectree; DELETE FROM spectree_acc;"
            "DELETE FROM sprtree; DELETE FROM sprclient; DELETE FROM exchangenodesinfo; DELETE FROM chequelist;"
            "DELETE FROM sprexchangenodes; DELETE FROM sprexchangeservice; DELETE FROM delspr;"
            "DELETE FROM stoptriggers;"
            "INSERT INTO sprexchangenodes (code, hlevel) VALUES ('0001', 1), ('0002', 2);");
        ASSERT_TRUE(m_db.OpenEx(testsupport::PgConnect().c_str()));
    }
    CRMKNodeRecord Record(const char* own, const char* peer)
    {
        CRMKNodeRecord record;
        record.connect = testsupport::PgConnect().c_str();
        record.ownCode = own;
        record.peerCode = peer;
        record.folder = m_folder.c_str();
        record.logFileName = (m_folder + "node.log").c_str();
        return record;
    }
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
    EXPECT_EQ(One("SELECT count(*) FROM sprres g JOIN spectree f ON f.identity_column = g.folder_ic "
                  "WHERE g.rid = 'g1' AND f.uniqueid = 'u1'"),
              "1");
    EXPECT_EQ(One("SELECT p.rid FROM sprres c JOIN sprres p ON p.identity_column = c.parent WHERE c.rid = 'g2'"), "g1");
    EXPECT_EQ(One("SELECT e.barcode FROM sprres_ed e JOIN sprres g ON g.identity_column = e.ic"), "4600001");
    EXPECT_EQ(One("SELECT t.rid FROM spectree s JOIN sprtree t ON t.identity_column = s.ic"), "t1");
    EXPECT_EQ(One("SELECT f_siflag FROM sprres WHERE rid = 'g1'"), "1");
    EXPECT_EQ(One("SELECT birthdate FROM sprclient WHERE rid = 'c1'"), "1945-05-09 00:00:00");
    EXPECT_EQ(One("SELECT count(*) FROM delspr"), "0");  // the load's deletes are not recorded
    EXPECT_EQ(One("SELECT to_char(exchangedate_in, 'DD.MM.YYYY') FROM exchangenodesinfo WHERE node = '0002'"),
              One("SELECT to_char(LOCALTIMESTAMP, 'DD.MM.YYYY')"));
    EXPECT_NE(One("SELECT exchangeware_in FROM exchangenodesinfo WHERE node = '0002'"), "<null>");
}

TEST_F(NodeData, ChangedAndDeletedRowsTravelAfterTheFirstExchange)
{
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
    EXPECT_EQ(session.Run("SELECT rid, name FROM sprres ORDER BY rid").rows,
              (testsupport::Rows{{"g1", "changed"}, {"g3", "kept"}}));
}

TEST_F(NodeData, BadReceivedFilesFailTheLoadAndMoveNoDate)
{
    Sql("INSERT INTO sprres (rid, code, name) VALUES ('keep', 'keep', 'kept');"
        "INSERT INTO exchangenodesinfo (node, exchangedate_in) VALUES ('0002', '2024-01-01 00:00:00');");
    auto table = [](const char* name, const std::string& rows) {
        return std::string("[{\"f_all\":0,\"f_ware\":0,\"reccount\":1,\"name\":\"") + name + "\",\"data\":[" + rows +
               "]}]";
    };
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CString error;
        const bool ok = LoadFile(NodeFile(m_folder, "0002", c.data), &error);
        if (*c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(std::string(error.GetText()).find(c.error), std::string::npos) << error.GetText();
            EXPECT_EQ(One("SELECT exchangedate_in FROM exchangenodesinfo WHERE node = '0002'"), "2024-01-01 00:00:00");
        }
        EXPECT_EQ(One("SELECT name FROM sprres WHERE rid = 'keep'"), "kept");
        EXPECT_EQ(One("SELECT count(*) FROM sprres WHERE rid IN ('n', 'q', 'p')"), "0");
    }
    // A sender code with quotes or wildcards is refused before any statement.
    const CTRMKPacket packet(kNodeData, "00'*", 0, nullptr);
    ASSERT_TRUE(packet.SaveToFile((m_folder + "bad.dex").c_str()));
    CString error;
    EXPECT_FALSE(LoadFile(m_folder + "bad.dex", &error));
    EXPECT_NE(std::string(error.GetText()).find("invalid sender"), std::string::npos);
}

TEST_F(NodeData, AStoppedUnloadLeavesNoFile)
{
    Sql("INSERT INTO exchangenodesinfo (node) VALUES ('0001')");
    CRMKNodeRecord record = Record("0002", "0001");
    record.group = std::make_shared<CNodeWorkerGroup>();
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
    Sql("ALTER TABLE reg008_gone RENAME TO reg008");
    EXPECT_FALSE(filled);
    EXPECT_NE(std::string(error.GetText()).find("reg008"), std::string::npos) << error.GetText();
    EXPECT_TRUE(rmk_cln_checkTables(&m_db, error)) << error.GetText();
    // Relations: a top-level child and an unknown child are dropped.
    Sql("INSERT INTO trelations VALUES ('sprclient', 'sprres', 'x'), ('sprclient', 'nosuch', 'x'),"
        "('sprclient', 'sprres_ed', 'sprres_ed.ic = sprclient.identity_column')");
    ASSERT_TRUE(rmk_cln_checkRTLTables(&m_db, "sprclient", error)) << error.GetText();
    Sql("DELETE FROM trelations WHERE tname = 'sprclient'");
    LockExchangeCatalogue();
    CTable* relations = GetTableRelations("sprclient");
    std::vector<std::string> children;
    for (int i = relations->GoTop(); i < relations->GetRecCount(); i = relations->Skip(1))
        if (!relations->IsDeleted())
            children.push_back(relations->GetFieldText(0).GetText());
    UnlockExchangeCatalogue();
    EXPECT_EQ(children, std::vector<std::string>{"sprres_ed"});
}

}  // namespace
