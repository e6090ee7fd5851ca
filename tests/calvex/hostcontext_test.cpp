// The host's data contexts and the RTF form letters filled from them.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "calvex_host.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/private_home.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;

class CalvexContexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_host = std::make_unique<HostConnection>(testsupport::PgConnect());
        ASSERT_TRUE(m_host->Ok());
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        ASSERT_TRUE(m_lib.Function<bool(void*)>("kz_sethdbc")(m_host->Handle()));
    }
    int32_t Add(const char* query, const char* name = nullptr)
    {
        return m_lib.Function<int32_t(const char*, const char*)>("kz_addcontext")(query, name);
    }
    bool Skip(int32_t cursor, int32_t n, const char* name = nullptr)
    {
        return m_lib.Function<bool(int32_t, int32_t, const char*)>("kz_skipincontext")(cursor, n, name);
    }
    bool Eof(int32_t cursor, const char* name = nullptr)
    {
        return m_lib.Function<bool(int32_t, const char*)>("kz_eofcontext")(cursor, name);
    }
    bool Remove(int32_t cursor, const char* name = nullptr)
    {
        return m_lib.Function<bool(int32_t, const char*)>("kz_removecontext")(cursor, name);
    }
    std::string Text(const char* expression)
    {
        const int32_t kind = m_lib.Calvex(expression);
        if (kind == 5)
            return m_lib.Str();
        if (kind == 2 || kind == 3)
            return std::to_string(static_cast<long>(m_lib.Dbt()));
        return "<" + std::to_string(kind) + ">";
    }

    std::unique_ptr<HostConnection> m_host;
    Library m_lib;
};

TEST_F(CalvexContexts, CursorsAreAddedMovedAndRemoved)
{
    // A null name is the library's own context.
    ASSERT_EQ(Add("SELECT 1 AS n UNION ALL SELECT 2 ORDER BY 1"), 1);
    EXPECT_EQ(Text("N"), "1");
    EXPECT_FALSE(Eof(1));
    EXPECT_TRUE(Skip(1, 1, "calvex_dll_context"));
    EXPECT_EQ(Text("N"), "2");
    EXPECT_TRUE(Skip(-1, 1));
    EXPECT_TRUE(Eof(1));
    // A second cursor, then the first removed: the second stays.
    ASSERT_EQ(Add("SELECT 'b' AS m"), 2);
    EXPECT_TRUE(Remove(1));
    EXPECT_EQ(Text("M"), "b");
    EXPECT_NE(Text("N"), "1");
    EXPECT_TRUE(Eof(1));
    EXPECT_FALSE(Eof(2));
    // All of them: the numbers start again.
    EXPECT_TRUE(Remove(-1));
    EXPECT_EQ(Text("M"), "<0>");
    EXPECT_EQ(Add("SELECT 3 AS n"), 1);
    EXPECT_EQ(Text("N"), "3");

    // A context without a query exists without a cursor; missing contexts
    // and cursors answer as the end of data.
    EXPECT_EQ(Add(nullptr, "other"), -1);
    EXPECT_TRUE(Eof(1, "other"));
    EXPECT_FALSE(Skip(1, 1, "other"));
    EXPECT_TRUE(Eof(1, "nosuch"));
    EXPECT_FALSE(Skip(1, 1, "nosuch"));
    EXPECT_TRUE(Remove(-1, "nosuch"));
    EXPECT_TRUE(Remove(7, nullptr));
    // A query that fails makes no cursor; the error log the host reads
    // holds its statement. The library's log is the process's: after 1000
    // entries and its overflow line (other tests of this program may have
    // filled it) it takes no more, and the count stays.
    auto count = m_lib.Function<int32_t()>("calvex_errorcount");
    const int32_t before = count();
    EXPECT_EQ(Add("SELECT * FROM nosuchtable"), -1);
    const int32_t errors = count();
    bool logged = false;
    for (int32_t i = 0; i < errors && !logged; ++i)
        logged = m_lib.Function<int32_t(int32_t)>("calvex_errorissql")(i) == 1 &&
                 std::string(m_lib.Function<const char*(int32_t)>("calvex_errorsql")(i)).find("nosuchtable") !=
                     std::string::npos;
    if (before > 1000)
        EXPECT_EQ(errors, before);
    else
        EXPECT_TRUE(logged) << errors << " errors logged";
    // LOCAL: an empty table in memory.
    EXPECT_EQ(Add("local: code char(10)", "loc"), 1);
    EXPECT_TRUE(Eof(1, "loc"));
}

TEST_F(CalvexContexts, CursorsAreCountedRewoundAndFilledAgain)
{
    auto count = m_lib.Function<int32_t(int32_t, const char*)>("kz_reccountcontext");
    auto bof = m_lib.Function<bool(int32_t, const char*)>("kz_bofcontext");
    auto top = m_lib.Function<bool(int32_t, const char*)>("kz_gotopcontext");
    auto update = m_lib.Function<bool(int32_t, const char*, const char*)>("kz_updatecontext");
    auto select = m_lib.Function<bool(const char*)>("kz_selectcontext");

    ASSERT_EQ(Add("SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3 ORDER BY 1", "rows"), 1);
    EXPECT_EQ(count(1, "ROWS"), 3);
    EXPECT_TRUE(bof(1, "rows"));
    EXPECT_TRUE(Skip(1, 2, "rows"));
    EXPECT_FALSE(bof(1, "rows"));
    EXPECT_EQ(Text("N"), "3");
    EXPECT_TRUE(top(1, "rows"));
    EXPECT_TRUE(bof(1, "rows"));
    EXPECT_EQ(Text("N"), "1");
    // Filled again from another query; a failing one keeps the rows.
    EXPECT_TRUE(update(1, "SELECT 'x' AS n", "rows"));
    EXPECT_EQ(count(1, "rows"), 1);
    EXPECT_EQ(Text("N"), "x");
    EXPECT_FALSE(update(1, "SELECT * FROM nosuchtable", "rows"));
    EXPECT_EQ(count(1, "rows"), 1);
    EXPECT_FALSE(update(1, nullptr, "rows"));
    // Missing contexts and cursors.
    EXPECT_EQ(count(1, "nosuch"), 0);
    EXPECT_EQ(count(9, "rows"), 0);
    EXPECT_TRUE(bof(1, "nosuch"));
    EXPECT_TRUE(bof(9, "rows"));
    EXPECT_FALSE(top(1, "nosuch"));
    EXPECT_FALSE(top(9, "rows"));
    EXPECT_FALSE(update(1, "SELECT 1 AS n", "nosuch"));

    // Another context made current hides the first one's names.
    ASSERT_EQ(Add("SELECT 'other' AS m", "second"), 1);
    EXPECT_TRUE(select("rows"));
    EXPECT_EQ(Text("N"), "x");
    EXPECT_FALSE(select("nosuch"));
    EXPECT_TRUE(select(""));
    EXPECT_EQ(Text("N"), "<0>");
}

TEST_F(CalvexContexts, VariablesAreAddedAndCleared)
{
    auto addvar = m_lib.Function<bool(const char*)>("kz_addvar");
    auto clear = m_lib.Function<bool()>("kz_clearvars");
    EXPECT_TRUE(addvar("hostvar = 41 + 1"));
    EXPECT_EQ(Text("HOSTVAR"), "42");
    EXPECT_FALSE(addvar("hostvar = (("));
    EXPECT_FALSE(addvar(nullptr));
    EXPECT_EQ(Text("HOSTVAR"), "42");
    // Twice: the second call deletes the dictionary the first one made.
    EXPECT_TRUE(clear());
    EXPECT_EQ(Text("HOSTVAR"), "<0>");
    EXPECT_TRUE(addvar("hostvar = 'b'"));
    EXPECT_TRUE(clear());
    EXPECT_EQ(Text("HOSTVAR"), "<0>");
}

class CalvexRtf : public CalvexContexts {
protected:
    void SetUp() override
    {
        CalvexContexts::SetUp();
        m_admin = std::make_unique<testsupport::OdbcSession>(testsupport::PgConnect());
        Admin("DROP TABLE IF EXISTS sprrtfdemo");
        Admin("CREATE TABLE sprrtfdemo (identity_column serial, name varchar(50), price numeric(10,2))");
        // Чай «Ёлка»
        Admin(
            "INSERT INTO sprrtfdemo (name, price) VALUES ('\xD7\xE0\xE9 \xAB\xA8\xEB\xEA\xE0\xBB', 12.5), ('O''Neil', "
            "3)");
        Admin("DELETE FROM sprconcepts WHERE code LIKE 'rtf%'");
        // @NAME, @PRICE and @НАЗВАНИЕ read the fields of the row.
        Admin("INSERT INTO sprconcepts (code, name, e_type, fname) VALUES ('rtf1', '@NAME', 0, 'name'), "
              "('rtf2', '@PRICE', 0, 'price'), ('rtf3', '@\xCD\xC0\xC7\xC2\xC0\xCD\xC8\xC5', 0, 'name')");
        Admin("DELETE FROM sprwizards WHERE code = 'w''1'");
        Admin("INSERT INTO sprwizards (code, name) VALUES ('w''1', 'wizard')");
        // The library reads the concepts again.
        m_lib.Function<int32_t()>("kz_clearconcepts")();
        m_dir = testsupport::TempDir();
    }
    void TearDown() override
    {
        Admin("DELETE FROM sprconcepts WHERE code LIKE 'rtf%'");
        Admin("DROP TABLE IF EXISTS sprrtfdemo");
    }
    void Admin(const std::string& sql)
    {
        const testsupport::QueryResult r = m_admin->Run(sql);
        EXPECT_TRUE(r.ok) << sql << ": " << r.error;
    }
    bool Fill(const std::string& rtf, const char* code, int32_t identity)
    {
        const std::string file = m_dir + "/letter.rtf";
        std::ofstream(file, std::ios::binary) << rtf;
        return m_lib.Function<bool(const char*, const char*, int32_t)>("kz_processrtf")(file.c_str(), code, identity);
    }

    std::unique_ptr<testsupport::OdbcSession> m_admin;
    std::string m_dir;
};

TEST_F(CalvexRtf, FieldsBecomeEscapedValuesTheOfficeSuiteReads)
{
    const std::string letter = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}\r\n"
                               "\\f0 Name: @NAME\\par\r\n"
                               "Price: @PRICE\\par\r\n"
                               "Escaped: @\\'cd\\'c0\\'c7\\'c2\r\n\\'c0\\'cd\\'c8\\'c5\\par\r\n"
                               "Unknown: @NOSUCH\\par\r\n"
                               "Mail: a@\\par\r\n}";
    ASSERT_TRUE(Fill(letter, "rtfdemo", 1));
    const std::string filled = m_lib.Str();
    EXPECT_NE(filled.find("Name: \\'D7\\'E0\\'E9\\'20\\'AB\\'A8\\'EB\\'EA\\'E0\\'BB\\par"), std::string::npos)
        << filled;
    EXPECT_NE(filled.find("Unknown: @NOSUCH\\par"), std::string::npos) << filled;
    EXPECT_NE(filled.find("Mail: a@\\par"), std::string::npos) << filled;

    // What LibreOffice reads of the filled letter.
    const std::string out = m_dir + "/filled.rtf";
    std::ofstream(out, std::ios::binary) << filled;
    std::string text;
    const std::string command = testsupport::PrivateHomeEnv() +
                                " soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" + m_dir +
                                "' '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(m_dir + "/filled.txt", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
    // UTF-8 of the values: Чай «Ёлка» twice, the price with its decimals.
    const std::string teaUtf8 = "\xD0\xA7\xD0\xB0\xD0\xB9 \xC2\xAB\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\xC2\xBB";
    EXPECT_NE(text.find("Name: " + teaUtf8), std::string::npos) << text;
    EXPECT_NE(text.find("Escaped: " + teaUtf8), std::string::npos) << text;
    EXPECT_NE(text.find("Price: 12.5"), std::string::npos) << text;
}
TEST_F(CalvexRtf, BadInputAnswersFalseOrStopsAtTheEnd)
{
    // The wizard's code is a literal; a dictionary code names a table only
    // with name characters.
    ASSERT_TRUE(Fill("@NAME", "w'1", -1));
    EXPECT_STREQ(m_lib.Str(), "\\'77\\'69\\'7A\\'61\\'72\\'64");
    EXPECT_FALSE(Fill("@NAME", "rtfdemo WHERE 1=1; DROP TABLE param; --", 1));
    EXPECT_FALSE(Fill("@NAME", "rtf demo", 1));
    EXPECT_FALSE(Fill("@NAME", nullptr, 1));
    EXPECT_FALSE(Fill("@NAME", "nosuchdictionary", 1));
    // Missing and empty files.
    EXPECT_FALSE(m_lib.Function<bool(const char*, const char*, int32_t)>("kz_processrtf")((m_dir + "/none.rtf").c_str(),
                                                                                          "rtfdemo", 1));
    EXPECT_FALSE(Fill("", "rtfdemo", 1));
    // A text that ends inside a field, in a cut escape or after a lone
    // line end: the field ends with the text.
    const struct {
        const char* rtf;
        const char* filled;
    } cases[] = {
        {"x @NAME", "x \\'4F\\'27\\'4E\\'65\\'69\\'6C"},
        {"@NAME\\'c", "\\'4F\\'27\\'4E\\'65\\'69\\'6C\\'c"},
        {"@NA\nME.", "@NA\nME."},
        // Numbers with 8 decimals: 3.00000000.
        {"@PRI\nCE", "\\'33\\'2E\\'30\\'30\\'30\\'30\\'30\\'30\\'30\\'30"},
        {"@NA\r\nME;", "\\'4F\\'27\\'4E\\'65\\'69\\'6C;"},
        {"@\\'", "@\\'"},
        {"@", "@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        ASSERT_TRUE(Fill(c.rtf, "rtfdemo", 2));
        EXPECT_STREQ(m_lib.Str(), c.filled);
    }
}

}  // namespace
