// The host's SQL, file and import entry points on PostgreSQL and real files:
// statements on the bound connection, files in bytea columns, analytics
// codes and delimited text files loaded into temporary tables.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calvex_host.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;
using Rows = std::vector<std::vector<std::string>>;

std::string Command(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A library bound to a host connection of the test cluster.
class CalvexHostSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_connect = testsupport::PgConnect();
        m_host = std::make_unique<HostConnection>(m_connect);
        ASSERT_TRUE(m_host->Ok());
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        ASSERT_TRUE(m_lib.Function<bool(void*)>("kz_sethdbc")(m_host->Handle()));
        m_dir = testsupport::TempDir();
    }

    bool DoSql(const char* sql, bool rollback = false)
    {
        return m_lib.Function<bool(const char*, const char*, bool, bool)>("kz_dosql")(sql, "caption", rollback, false);
    }
    // Runs a statement on a connection of its own (what other sessions see).
    Rows Outside(const std::string& sql)
    {
        testsupport::OdbcSession session(m_connect);
        testsupport::QueryResult r = session.Run(sql);
        EXPECT_TRUE(r.ok) << sql << ": " << r.error;
        return r.rows;
    }
    std::string Str() const { return m_lib.Str() ? m_lib.Str() : ""; }

    std::string m_connect;
    std::unique_ptr<HostConnection> m_host;
    Library m_lib;
    std::string m_dir;
};

TEST_F(CalvexHostSql, DoSqlRollsBackOnlyAfterAFailure)
{
    const std::string inTransaction =
        "SELECT CASE WHEN pg_current_xact_id_if_assigned() IS NULL THEN 'none' ELSE 'open' END";
    auto count = [&] {
        EXPECT_NE(m_lib.Calvex("QUERY('SELECT count(*) FROM #dosql')"), 0);
        return m_lib.Dbt();
    };
    ASSERT_TRUE(DoSql("CREATE TABLE #dosql (n int)"));
    ASSERT_TRUE(DoSql("BEGIN TRANSACTION"));
    ASSERT_TRUE(DoSql("INSERT INTO #dosql VALUES (1)", true));
    // Statements that run leave the transaction open: no rollback is sent.
    ASSERT_TRUE(DoSql("INSERT INTO #dosql VALUES (2)", true));
    EXPECT_EQ(m_host->Value(inTransaction), "open");
    EXPECT_EQ(count(), 2.0);
    // A failure with the flag sends ROLLBACK TRANSACTION: both rows go.
    EXPECT_FALSE(DoSql("INSERT INTO #dosql VALUES ('x')", true));
    EXPECT_EQ(m_host->Value(inTransaction), "none");
    EXPECT_EQ(count(), 0.0);

    // Without the flag nothing ends the transaction (the driver takes back
    // the failed statement alone): the host ends it.
    ASSERT_TRUE(DoSql("BEGIN TRANSACTION"));
    ASSERT_TRUE(DoSql("INSERT INTO #dosql VALUES (3)"));
    EXPECT_FALSE(DoSql("INSERT INTO #dosql VALUES ('x')"));
    EXPECT_EQ(m_host->Value(inTransaction), "open");
    EXPECT_EQ(count(), 1.0);
    EXPECT_TRUE(DoSql("ROLLBACK TRANSACTION"));
    EXPECT_EQ(count(), 0.0);
    EXPECT_FALSE(DoSql(nullptr));
}

TEST_F(CalvexHostSql, FilesGoIntoByteaAndComeBackByteIdentical)
{
    Outside("DROP TABLE IF EXISTS hostfiles");
    Outside("CREATE TABLE hostfiles (id int, body bytea)");
    Outside("INSERT INTO hostfiles VALUES (1, NULL), (2, NULL), (3, NULL)");
    auto put = m_lib.Function<bool(const char*, const char*)>("kz_putfile");
    auto get = m_lib.Function<bool(const char*, const char*)>("kz_getfile");

    std::string bytes(5 * 1024 * 1024, '\0');
    std::mt19937 random(74);
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    const std::string file = m_dir + "/scan.bin";
    WriteAll(file, bytes);
    ASSERT_TRUE(put("UPDATE hostfiles SET body = ? WHERE id = 1", file.c_str()));
    const std::string md5 = Command("md5sum '" + file + "'").substr(0, 32);
    EXPECT_EQ(Outside("SELECT md5(body) FROM hostfiles WHERE id = 1")[0][0], md5);
    const std::string back = m_dir + "/back.bin";
    EXPECT_TRUE(get("SELECT body FROM hostfiles WHERE id = 1", back.c_str()));
    EXPECT_TRUE(ReadAll(back) == bytes);

    // An empty file is a zero-length value, not a null.
    const std::string empty = m_dir + "/empty.bin";
    WriteAll(empty, "");
    ASSERT_TRUE(put("UPDATE hostfiles SET body = ? WHERE id = 2", empty.c_str()));
    EXPECT_EQ(Outside("SELECT length(body) FROM hostfiles WHERE id = 2")[0][0], "0");
    // Getting an empty or null value makes an empty file and answers false.
    WriteAll(back, "old");
    EXPECT_FALSE(get("SELECT body FROM hostfiles WHERE id = 2", back.c_str()));
    EXPECT_EQ(ReadAll(back), "");
    WriteAll(back, "old");
    EXPECT_FALSE(get("SELECT body FROM hostfiles WHERE id = 3", back.c_str()));
    EXPECT_EQ(ReadAll(back), "");

    // Failures: a missing file, a statement that fails, no row.
    EXPECT_FALSE(put("UPDATE hostfiles SET body = ? WHERE id = 3", (m_dir + "/none.bin").c_str()));
    EXPECT_FALSE(put("UPDATE nosuchtable SET body = ? WHERE id = 3", file.c_str()));
    EXPECT_FALSE(put(nullptr, file.c_str()));
    EXPECT_FALSE(get("SELECT body FROM hostfiles WHERE id = 99", back.c_str()));
    EXPECT_FALSE(get("SELECT body FROM nosuchtable", back.c_str()));
    EXPECT_EQ(Outside("SELECT count(*) FROM hostfiles WHERE body IS NULL")[0][0], "1");
    Outside("DROP TABLE hostfiles");
}

TEST_F(CalvexHostSql, AnalyticsCodesTakeTheirConceptValue)
{
    Outside("DELETE FROM spranalit WHERE code IN ('A01', 'A02', 'A03')");
    Outside("INSERT INTO spranalit (code, t_concept, t_concept_k) VALUES ('A01', '''x''+''y''', ''), "
            "('A02', '1/', '7*6'), ('A03', '1/', '+')");
    auto decode = m_lib.Function<bool(const char*)>("kz_decodeanalit");
    EXPECT_TRUE(decode("A01"));
    EXPECT_EQ(Str(), "A01xy");
    // The first expression fails: the second one counts.
    EXPECT_TRUE(decode("A02"));
    EXPECT_EQ(Str(), "A0242");
    // Both fail: false, the code stays in the answer.
    EXPECT_FALSE(decode("A03"));
    EXPECT_EQ(Str(), "A03");
    // No row: true with an empty text; an apostrophe is only a character.
    EXPECT_TRUE(decode("Z'9"));
    EXPECT_EQ(Str(), "");
    EXPECT_FALSE(decode(nullptr));
    Outside("DELETE FROM spranalit WHERE code IN ('A01', 'A02', 'A03')");
}

TEST_F(CalvexHostSql, ServerListNamesTheConfiguredSqlServers)
{
    auto list = m_lib.Function<bool(const char*)>("kz_sql_serverlist");
    // Data sources of the tests' odbc.ini: two SQL Server ones (one with an
    // instance), one of FreeTDS and one of PostgreSQL.
    const char* ini = std::getenv("ODBCINI");
    ASSERT_NE(ini, nullptr);
    std::ofstream(ini, std::ios::app) << "[ShopA]\nDriver=SQL Server\nServer=shop-a\nInstance=SQLEXPRESS\n\n"
                                         "[Office]\nDriver=FreeTDS\nServer=backoffice\n\n"
                                         "[Pg]\nDriver=Tavro PostgreSQL\nServer=127.0.0.1\n\n"
                                         "[ShopB]\nDriver=SQL Server\nServer=SHOP-B\n\n";
    ASSERT_TRUE(list(nullptr));
    const std::string all = Str();
    for (const char* server : {"shop-a\\SQLEXPRESS;", "backoffice;", "SHOP-B;"})
        EXPECT_NE(all.find(server), std::string::npos) << all;
    EXPECT_EQ(all.find("127.0.0.1"), std::string::npos) << all;
    EXPECT_EQ(all.size(), std::string("shop-a\\SQLEXPRESS;backoffice;SHOP-B;").size()) << all;
    ASSERT_TRUE(list("SHOP"));
    EXPECT_TRUE(Str() == "shop-a\\SQLEXPRESS;SHOP-B;" || Str() == "SHOP-B;shop-a\\SQLEXPRESS;") << Str();
    // A prefix that matches nothing: true with an empty list.
    ASSERT_TRUE(list("zzz"));
    EXPECT_EQ(Str(), "");
}

class CalvexCsvImport : public CalvexHostSql {
protected:
    bool Import(const std::string& file, char separator = ';')
    {
        return m_lib.Function<bool(const char*, char)>("kz_createtablefromcsv")(file.c_str(), separator);
    }
    // What psql's \copy of the same file gives, as texts with NULL read as
    // the empty text the import writes.
    Rows Copied(const std::string& file, int columns)
    {
        const testsupport::PgCluster& pg = testsupport::Postgres();
        std::string create = "DROP TABLE IF EXISTS csvpeer; CREATE TABLE csvpeer (n serial";
        std::string list;
        for (int j = 1; j <= columns; ++j) {
            create += ", field" + std::to_string(j) + " varchar(250)";
            list += (j > 1 ? ", field" : "field") + std::to_string(j);
        }
        create += ");";
        Outside(create);
        const std::string command = "PGCLIENTENCODING=WIN1251 PGPASSWORD='" + pg.password +
                                    "' /usr/lib/postgresql/15/bin/psql -X -q -h " + pg.host + " -p " + pg.port +
                                    " -U " + pg.user + " -d " + pg.database + " -c \"\\copy csvpeer (" + list +
                                    ") FROM '" + file + "' (FORMAT csv, DELIMITER ';')\" 2>&1";
        EXPECT_EQ(Command(command), "");
        std::string select = "SELECT ";
        for (int j = 1; j <= columns; ++j)
            select += (j > 1 ? ", coalesce(field" : "coalesce(field") + std::to_string(j) + ", '')";
        return Outside(select + " FROM csvpeer ORDER BY n");
    }
    Rows Imported(int columns)
    {
        std::string select = "SELECT ";
        for (int j = 1; j <= columns; ++j)
            select += (j > 1 ? ", field" : "field") + std::to_string(j);
        return m_host->Rows(select + " FROM " + TempName() + " ORDER BY ctid");
    }
    // The server's name of the import table the library made.
    std::string TempName()
    {
        std::string name = Str();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "\"" + name + "\"";
    }
};

TEST_F(CalvexCsvImport, RowsEqualThoseOfCopy)
{
    const std::string file = m_dir + "/prices.csv";
    // Cyrillic in code page 1251, apostrophes, an empty value.
    WriteAll(file, "1;\xD7\xE0\xE9;12.50\r\n2;O'Brien;\r\n3;;7\r\n");
    ASSERT_TRUE(Import(file)) << Str();
    ASSERT_EQ(Str().substr(0, 2), "#_");
    const Rows imported = Imported(3);
    EXPECT_EQ(imported, Copied(file, 3));
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_EQ(imported[0][1], "\xD7\xE0\xE9");
    EXPECT_EQ(imported[1][1], "O'Brien");

    // Lines of different lengths: the longest makes the columns, the
    // missing values are empty.
    WriteAll(file, "1;a\r\n2\r\n3;;c;d\r\n");
    ASSERT_TRUE(Import(file)) << Str();
    EXPECT_EQ(m_host->Value("SELECT count(*) FROM pg_attribute WHERE attrelid = '" + TempName() +
                            "'::regclass AND attnum > 0"),
              "4");
    EXPECT_EQ(Imported(4), (Rows{{"1", "a", "", ""}, {"2", "", "", ""}, {"3", "", "c", "d"}}));

    // A path written with backslashes, as a host writes it.
    std::string windowsPath = file;
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    ASSERT_TRUE(Import(windowsPath)) << Str();
    EXPECT_EQ(Imported(4).size(), 3u);

    // LF line ends and blank lines (skipped) read the same.
    WriteAll(file, "\n  \n1;a\n\n2;b");
    ASSERT_TRUE(Import(file)) << Str();
    EXPECT_EQ(Imported(2), (Rows{{"1", "a"}, {"2", "b"}}));
}

TEST_F(CalvexCsvImport, ALongLineMakes250ColumnsAndManyLinesAllArrive)
{
    const std::string file = m_dir + "/wide.csv";
    std::string wide;
    for (int j = 1; j <= 300; ++j)
        wide += (j > 1 ? ";v" : "v") + std::to_string(j);
    WriteAll(file, "a;b\r\n" + wide + "\r\n");
    ASSERT_TRUE(Import(file)) << Str();
    EXPECT_EQ(m_host->Value("SELECT count(*) FROM pg_attribute WHERE attrelid = '" + TempName() +
                            "'::regclass AND attnum > 0"),
              "250");
    const Rows rows = Imported(250);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "b");
    EXPECT_EQ(rows[0][2], "");
    EXPECT_EQ(rows[1][249], "v250");

    // More rows than one statement carries, in their order.
    std::string many;
    for (int i = 0; i < 1234; ++i)
        many += std::to_string(i) + ";row " + std::to_string(i) + "\n";
    WriteAll(file, many);
    ASSERT_TRUE(Import(file)) << Str();
    EXPECT_EQ(Imported(2), Copied(file, 2));
}

TEST_F(CalvexCsvImport, BadFilesAnswerWithTheirTexts)
{
    EXPECT_FALSE(Import(m_dir + "/missing.csv"));
    EXPECT_EQ(Str(), "Ошибка открытия файла.");
    EXPECT_FALSE(Import(""));
    EXPECT_EQ(Str(), "Ошибка открытия файла.");
    for (const char* text : {"", " \r\n\t\r\n", "\n\n"}) {
        const std::string file = m_dir + "/blank.csv";
        WriteAll(file, text);
        EXPECT_FALSE(Import(file));
        EXPECT_EQ(Str(), "Файл не содержит информации для загрузки.");
    }
    // A folder cannot be read as a file.
    EXPECT_FALSE(Import(m_dir));
    EXPECT_EQ(Str(), "Ошибка открытия файла.");
}

}  // namespace
