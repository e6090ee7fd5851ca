// Exchange packages between a head office and a branch on the PostgreSQL
// test cluster: a package written by the unloader's core is packed,
// delivered (to a folder), loaded into the branch row for row and answered;
// the answer acknowledges it in the head office. Header checks, broken
// files and failing statements load nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/tables/table.h"
#include "core/text/datetime.h"
#include "exchange/dbhelpers.h"
#include "exchange/exchangein.h"
#include "exchange/exchangeout.h"
#include "exchange/package.h"
#include "exchange/progress.h"
#include "exchange_test_util.h"
#include "platform/kernel/codepage.h"
#include "support/shell_command.h"

using exchangetest::ExchangeDatabases;
using exchangetest::PostedMessages;
using exchangetest::Sent;
using Lines = std::vector<std::pair<std::string, std::string>>;

using exchangetest::ReadAll;
using exchangetest::WriteAll;

namespace {

bool Exists(const std::string& name)
{
    return PackageFileSize(name.c_str()) >= 0;
}

class ExchangeLoad : public ExchangeDatabases {
protected:
    // A package header as the unloader writes it, from B1 or the given source.
    Lines Header(const std::string& type, const std::string& time, const std::string& source = "HO",
                 const std::string& destination = "B1", const std::string& version = "7.1",
                 const std::string& period = "", const std::string& rule = "R1")
    {
        return {{"TIME", time},     {"SOURCE", source},   {"DESTINATION", destination},
                {"PERIOD", period}, {"BASEVER", version}, {"RULE_CODE", rule},
                {"TYPE", type}};
    }
    std::string BranchRows() { return Rows(*m_branchSql); }
    std::string Rows(testsupport::OdbcSession& s)
    {
        std::string out;
        for (const auto& row : Sql(s, "SELECT code, name, qty, note FROM pkgitems ORDER BY code")) {
            for (const std::string& v : row)
                out += v + "|";
            out += "\n";
        }
        return out;
    }
    std::string ErrorLog(testsupport::OdbcSession& s)
    {
        std::string out;
        for (const auto& row : Sql(s, "SELECT code, errortext FROM errorlog ORDER BY 1, 2"))
            out += row[0] + " " + row[1] + "\n";
        return out;
    }
};

// The head office writes a COMMAND package of its rows; the branch loads
// it and answers; the answer, loaded into the head office, acknowledges it.
TEST_F(ExchangeLoad, RoundTripHeadOfficeBranchAndAnswer)
{
    Sql(*m_headSql, "INSERT INTO pkgitems VALUES ('A1', 'Гайка ''малая''', 10, 'x'), ('A2', 'Болт', 0, NULL), "
                    "('A3', 'Шайба\tплоская', -3, 'строка1\r\nстрока2')");
    const std::string textFile = Path("ho_pkg.txt");
    CString condition;
    {
        CExchangeOUT out(&m_head, 7);
        ASSERT_TRUE(out.BeginRun());
        ASSERT_TRUE(out.OpenPackageFile(textFile.c_str()));
        ASSERT_TRUE(out.WriteAcknowledgements("B1"));
        ASSERT_TRUE(out.WriteRuleHeader("B1", false, "R1", 2, "", "", condition));
        EXPECT_EQ(std::string(condition.GetText()), "");  // nothing acknowledged yet: all rows
        ASSERT_TRUE(out.WriteItem("TYPE", "COMMAND"));
        ASSERT_TRUE(out.WriteItem("REQ", "BEGIN TRANSACTION"));
        ASSERT_TRUE(out.WriteItem("TABLE", "pkgitems"));
        ASSERT_TRUE(out.WriteItem("NAME", "Товары"));
        ASSERT_TRUE(out.WriteItem("REQ", "EXEC sp_addexchangecondition 0, 1"));
        for (const auto& row : Sql(*m_headSql, "SELECT code, name, qty, coalesce(note, '<null>') FROM pkgitems")) {
            const std::string note =
                row[3] == "<null>" ? "NULL" : "'" + std::string(SqlEscapeText(row[3].c_str())) + "'";
            ASSERT_TRUE(out.WriteItem("REQ", ("EXEC sp_addexchangevar 'name', 0, '" +
                                              std::string(SqlEscapeText(row[1].c_str())) + "', " + row[2])
                                                 .c_str()));
            ASSERT_TRUE(
                out.WriteItem("REQ",
                              ("INSERT INTO pkgitems (code, name, qty, note) VALUES ('" + row[0] +
                               "', dbo.fn_exchangevarchar('name', 0), dbo.fn_exchangevarint('name', 0), " + note + ")")
                                  .c_str(),
                              0));
        }
        ASSERT_TRUE(out.WriteItem("REQ", "COMMIT TRANSACTION"));
        out.ClosePackageFile();
        const CString packed = out.CompressPackage(textFile.c_str(), textFile.c_str());
        ASSERT_EQ(std::string(packed.GetText()), Path("ho_pkg.zip"));
        EXPECT_TRUE(out.DeliverPackage("B1", packed, true));
        out.FinishNotMailed(true);
        EXPECT_EQ(out.GetResult(), 1);
    }
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].branch, "B1");
    EXPECT_TRUE(Sent()[0].allowMail);
    EXPECT_EQ(Sent()[0].jobId, 7);
    const std::string text = ReadAll(textFile);
    // No acknowledgement sections: the package starts with the data header.
    EXPECT_EQ(text.rfind("#TIME ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD \r\n#BASEVER 7.1\r\n#RULE_CODE R1\r\n"
                        "#RULE_NAME Справочники\r\n#TYPE COMMAND\r\n"),
              std::string::npos)
        << text;
    const std::string time = text.substr(6, text.find("\r\n") - 6);

    // The branch loads it.
    const std::string received = Path("received.zip");
    std::rename(Sent()[0].file.c_str(), received.c_str());
    Sent().clear();
    {
        CExchangeIN in(&m_branch, "pkg_branch", 3);
        ASSERT_TRUE(in.LoadFile(received.c_str(), false)) << in.GetMessage().GetText() << ErrorLog(*m_branchSql);
        EXPECT_EQ(in.GetResult(), 1);
        EXPECT_EQ(std::string(in.GetMessage().GetText()), "Загрузка завершена успешно");
    }
    // Row for row as in the head office; a TAB of a value travels as a blank.
    EXPECT_EQ(BranchRows(), "A1|Гайка 'малая'|10|x|\nA2|Болт|0|<null>|\nA3|Шайба плоская|-3|строка1\r\nстрока2|\n");
    EXPECT_EQ(One(*m_branchSql, "SELECT value FROM param WHERE param = 'lastinHO_R1'"), time);
    EXPECT_FALSE(Exists(received));
    EXPECT_TRUE(Exists(received + ".bak"));

    // The answer went to the sender, packed, for HO.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].branch, "HO");
    EXPECT_FALSE(Sent()[0].allowMail);
    const std::string answerText = Path("answer.txt");
    ASSERT_EQ(UnpackPackageFile(Sent()[0].file.c_str(), answerText.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(ReadAll(answerText), "#TIME " + time +
                                       "\r\n#SOURCE B1\r\n#DESTINATION HO\r\n#PERIOD \r\n#RULE_CODE R1\r\n"
                                       "#TYPE ACK\r\n");

    // Loaded into the head office, the answer sets lastoutB1_R1.
    const std::string answer = Sent()[0].file;
    Sent().clear();
    {
        CExchangeIN in(&m_head, "pkg_head", 4);
        ASSERT_TRUE(in.LoadFile(answer.c_str(), false)) << in.GetMessage().GetText() << ErrorLog(*m_headSql);
    }
    EXPECT_EQ(One(*m_headSql, "SELECT value FROM param WHERE param = 'lastoutB1_R1'"), time);
    EXPECT_TRUE(Sent().empty());  // acknowledgements are not answered

    // The next package of the rule selects by the acknowledged time and
    // acknowledges what the branch sent.
    Sql(*m_headSql, "INSERT INTO param (param, value) VALUES ('lastinB1_', '2026-01-02 03:04:05')");
    {
        CExchangeOUT out(&m_head, 8);
        ASSERT_TRUE(out.OpenPackageFile(Path("next.txt").c_str()));
        ASSERT_TRUE(out.WriteAcknowledgements("B1"));
        ASSERT_TRUE(out.WriteRuleHeader("B1", false, "R1", 2, "", "", condition));
        out.ClosePackageFile();
    }
    const std::string next = ReadAll(Path("next.txt"));
    EXPECT_EQ(next.rfind("#TIME 2026-01-02 03:04:05\r\n#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD \r\n#RULE_CODE \r\n"
                         "#TYPE ACK\r\n#TIME ",
                         0),
              0u)
        << next;
    CDateTime stored;
    ParseDateTime(&stored, time.c_str(), 7);
    const std::string t = DateTimeToString(stored.date, stored.time, 0, '.').GetText();
    EXPECT_EQ(std::string(condition.GetText()),
              " ( DATEDIFF( day,    $$ProcObjectTableName$$.edit_dat, '" + t +
                  "') < 0 OR  ( DATEDIFF( day,    $$ProcObjectTableName$$.edit_dat, '" + t +
                  "') = 0 AND    DATEDIFF( second, $$ProcObjectTableName$$.edit_dat, '" + t + "') <= 1 ))");
}

// The answer goes only into the sender's folder: a sender without a
// branch row or an outpath gets none, and the log says why; the load
// itself stands.
TEST_F(ExchangeLoad, AnswerOnlyIntoTheSendersFolder)
{
    const struct {
        const char* setup;
        const char* reason;
    } cases[] = {
        {"UPDATE sprbranch SET outpath = '' WHERE code = 'HO'",
         "Для филиала 'HO' не указан каталог исходящих файлов (outpath)."},
        {"DELETE FROM sprbranch WHERE code = 'HO'", "Филиал 'HO' не найден в справочнике филиалов."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        Sql(*m_branchSql, std::string(c.setup) + "; DELETE FROM errorlog; DELETE FROM pkgitems");
        Lines lines = Header("COMMAND", "2026-06-0" + std::to_string(++n) + " 10:00:00");
        lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('A" + std::to_string(n) + "')"});
        const std::string file = PackByHand("noanswer" + std::to_string(n), lines);
        CExchangeIN in(&m_branch, "pkg_branch", 1);
        EXPECT_TRUE(in.LoadFile(file.c_str(), false)) << in.GetMessage().GetText();
        EXPECT_EQ(BranchRows(), "A" + std::to_string(n) + "|<null>|<null>|<null>|\n");
        EXPECT_TRUE(Sent().empty());
        const std::string log = ErrorLog(*m_branchSql);
        EXPECT_NE(log.find("E304 Ошибка чтения / записи файла."), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }
}

// Every header check answers before any statement of its section runs.
TEST_F(ExchangeLoad, RefusedHeadersLoadNothing)
{
    Sql(*m_branchSql, "INSERT INTO param (param, value) VALUES ('lastinHO_R1', '2026-05-01 10:00:00')");
    Sql(*m_branchSql, "UPDATE sprbranch SET dbase = '' WHERE code = 'HO'");
    const struct {
        const char* name;
        Lines header;
        int result;
        const char* detail;
    } cases[] = {
        {"own", Header("COMMAND", "2026-06-01 10:00:00", "B1"), -9,
         "Филиал отправитель данных, указанный в файле 'B1'"},
        {"other", Header("COMMAND", "2026-06-01 10:00:00", "HO", " b2 "), -10,
         "Филиал получатель данных, указанный в файле 'B2'"},
        {"version", Header("COMMAND", "2026-06-01 10:00:00", "HO", "B1", "7.0"), -11,
         "Текущая версия базы данных '7.1'. Версия базы данных, указанная в файле  '7.0'"},
        {"older", Header("COMMAND", "2026-04-30 23:59:59"), -12,
         "Дата последних принятых данных '2026-05-01 10:00:00'. Дата указанная в файле '2026-04-30 23:59:59'"},
        {"nocopy", Header("UPDATE", "2026-06-01 10:00:00"), -13, "Для филиала 'HO'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = c.header;
        lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('" + std::string(c.name) + "')"});
        const std::string file = PackByHand(c.name, lines);
        Sql(*m_branchSql, "DELETE FROM errorlog");
        CExchangeIN in(&m_branch, "pkg_branch", 1);
        EXPECT_FALSE(in.LoadFile(file.c_str(), false));
        EXPECT_EQ(in.GetResult(), c.result);
        EXPECT_EQ(BranchRows(), "");
        EXPECT_TRUE(Exists(file));
        EXPECT_FALSE(Exists(file + ".bak"));
        EXPECT_EQ(One(*m_branchSql, "SELECT errortext FROM errorlog WHERE code = 'E304'"),
                  std::string(CExchangeIN::GetResultText(c.result)) + " (строка № 7) " + c.detail);
    }
    EXPECT_TRUE(Sent().empty());

    // An equal time loads again.
    const std::string file = PackByHand("equal", [&] {
        Lines l = Header("command", "2026-05-01 10:00:00");
        l.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('eq')"});
        return l;
    }());
    CExchangeIN in(&m_branch, "pkg_branch", 1);
    EXPECT_TRUE(in.LoadFile(file.c_str(), false)) << in.GetMessage().GetText();
    EXPECT_EQ(BranchRows(), "eq|<null>|<null>|<null>|\n");
}

// A failing statement rolls the open transaction back, logs the error with
// the statement and leaves the file where it was.
TEST_F(ExchangeLoad, FailingStatementRollsBackAndKeepsTheFile)
{
    Lines lines = Header("COMMAND", "2026-06-01 10:00:00");
    lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('before')"});
    lines.push_back({"REQ", "BEGIN TRANSACTION"});
    lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('inside')"});
    lines.push_back({"REQ", "INSERT INTO nosuchtable (code) VALUES ('x')"});
    lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('after')"});
    lines.push_back({"REQ", "COMMIT TRANSACTION"});
    const std::string file = PackByHand("failing", lines);
    CExchangeIN in(&m_branch, "pkg_branch", 1);
    in.SetLogTable("exchangelog");
    EXPECT_FALSE(in.LoadFile(file.c_str(), false));
    EXPECT_EQ(in.GetResult(), -4);
    // What ran outside the transaction stays.
    EXPECT_EQ(BranchRows(), "before|<null>|<null>|<null>|\n");
    EXPECT_TRUE(Exists(file));
    const std::string error = One(*m_branchSql, "SELECT errortext FROM errorlog WHERE code = 'E304'");
    EXPECT_EQ(error.rfind("Ошибка выполнения SQL запроса (строка № 11) ", 0), 0u) << error;
    EXPECT_NE(error.find("nosuchtable"), std::string::npos) << error;
    EXPECT_EQ(One(*m_branchSql, "SELECT DISTINCT errormodule FROM errorlog"), "Обмен данными");
    EXPECT_EQ(One(*m_branchSql, "SELECT message FROM exchangelog WHERE f_error = 1"),
              "Ошибка выполнения SQL запроса (строка № 11)");
    EXPECT_NE(One(*m_branchSql, "SELECT sqltext FROM exchangelog WHERE f_error = 1").find("nosuchtable"),
              std::string::npos);
    EXPECT_EQ(One(*m_branchSql, "SELECT value FROM param WHERE param = 'lastinHO_R1'"), "<none>");
    // The connection is usable afterwards.
    EXPECT_TRUE(m_branch.ExecuteSQL("SELECT 1"));
}

// A package that ends inside a document's transaction is cut short: what
// the transaction did is undone, the load fails, nothing is acknowledged,
// and no connection of the branch stays idle in a transaction (which would
// keep vacuum from freeing the branch's deleted rows).
TEST_F(ExchangeLoad, PackageEndingInsideATransactionLeavesNoneOpen)
{
    Lines lines = Header("COMMAND", "2026-06-01 10:00:00");
    lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('before')"});
    lines.push_back({"REQ", "BEGIN TRANSACTION"});
    lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('inside')"});
    const std::string file = PackByHand("unfinished", lines);
    CExchangeIN in(&m_branch, "pkg_branch", 1);
    EXPECT_FALSE(in.LoadFile(file.c_str(), false));
    EXPECT_EQ(in.GetResult(), -4);
    EXPECT_EQ(One(*m_branchSql, "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                "state LIKE 'idle in transaction%'"),
              "0");
    EXPECT_EQ(BranchRows(), "before|<null>|<null>|<null>|\n");
    EXPECT_EQ(One(*m_branchSql, "SELECT value FROM param WHERE param = 'lastinHO_R1'"), "<none>");
    EXPECT_TRUE(Exists(file));
    // The same package finished by its COMMIT loads.
    lines.push_back({"REQ", "COMMIT TRANSACTION"});
    const std::string finished = PackByHand("finished", lines);
    CExchangeIN again(&m_branch, "pkg_branch", 1);
    EXPECT_TRUE(again.LoadFile(finished.c_str(), false)) << again.GetMessage().GetText();
    EXPECT_EQ(One(*m_branchSql, "SELECT count(*) FROM pkgitems WHERE code = 'inside'"), "1");
}

// Requests may reach the server several at a time; a failure still names
// its own line, keeps what ran before it outside a transaction and rolls
// back the transaction it broke; a request that only fails beside others
// runs alone, and a text that does not end where it seems to never joins
// the request after it.
TEST_F(ExchangeLoad, RequestsKeepTheirOwnOutcomeWhenSentTogether)
{
    const auto insert = [](const std::string& code) {
        return std::pair<std::string, std::string>{"REQ", "INSERT INTO pkgitems (code) VALUES ('" + code + "')"};
    };
    const std::pair<std::string, std::string> begin{"REQ", "BEGIN TRANSACTION"};
    const std::pair<std::string, std::string> commit{"REQ", "COMMIT TRANSACTION "};
    const struct {
        const char* name;
        Lines requests;   // from line 8 on
        int failingLine;  // 0: the load succeeds
        const char* rows;
    } cases[] = {
        {"later transaction",
         {begin,
          insert("a"),
          commit,
          insert("b"),
          begin,
          insert("c"),
          {"REQ", "INSERT INTO pkgitems (code, qty) VALUES ('d', 1 / 0)"},
          insert("e"),
          commit},
         14,
         "a|<null>|<null>|<null>|\nb|<null>|<null>|<null>|\n"},
        {"transaction across a table line",
         {insert("a"),
          begin,
          insert("b"),
          {"TABLE", "pkgitems"},
          insert("c"),
          {"REQ", "INSERT INTO nosuchtable (code) VALUES ('x')"},
          commit},
         13,
         "a|<null>|<null>|<null>|\n"},
        {"alone only",
         {insert("a"), {"REQ", "VACUUM pkgitems"}, insert("b"), begin, insert("c"), commit},
         0,
         "a|<null>|<null>|<null>|\nb|<null>|<null>|<null>|\nc|<null>|<null>|<null>|\n"},
        {"open literal",
         {insert("a"), {"REQ", "INSERT INTO pkgitems (code, name) VALUES ('q', 'open"}, {"REQ", "x')"}},
         9,
         "a|<null>|<null>|<null>|\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(*m_branchSql, "DELETE FROM pkgitems; DELETE FROM errorlog");
        Lines lines = Header("COMMAND", "2026-06-01 10:00:00");
        lines.insert(lines.end(), c.requests.begin(), c.requests.end());
        const std::string file = PackByHand(
            std::string("together_") + (c.failingLine ? "f" : "s") + std::to_string(c.requests.size()), lines);
        CExchangeIN in(&m_branch, "pkg_branch", 1);
        EXPECT_EQ(in.LoadFile(file.c_str(), false), c.failingLine == 0) << in.GetMessage().GetText();
        EXPECT_EQ(BranchRows(), c.rows);
        const std::string error = One(*m_branchSql, "SELECT errortext FROM errorlog WHERE code = 'E304'");
        if (c.failingLine == 0) {
            EXPECT_EQ(error, "<none>");
            continue;
        }
        EXPECT_EQ(in.GetResult(), -4);
        const std::string head = "Ошибка выполнения SQL запроса (строка № " + std::to_string(c.failingLine) + ") ";
        EXPECT_EQ(error.rfind(head, 0), 0u) << error;
        // The detail holds the failing request as the package wrote it.
        const std::string& failing = lines[static_cast<size_t>(c.failingLine) - 1].second;
        EXPECT_NE(error.find(failing), std::string::npos) << error;
        EXPECT_TRUE(m_branch.ExecuteSQL("SELECT 1"));
    }
}

// Transactions that repeat their statements with other literals load the
// same rows as ever; the statements prepared for them are dropped at the
// end, and a failure among them still names its own request and line.
TEST_F(ExchangeLoad, RepeatedStatementsLoadAlikeAndLeaveNothingPrepared)
{
    const auto document = [](int n, const std::string& qty) {
        const std::string code = "'d" + std::to_string(n) + "'";
        return Lines{{"REQ", "BEGIN TRANSACTION"},
                     {"REQ", "INSERT INTO pkgitems (code, name, qty) VALUES (" + code + ", 'n''" + std::to_string(n) +
                                 "', " + qty + ")"},
                     {"REQ", "UPDATE pkgitems SET note = 'x' + name WHERE code = " + code + " AND qty > 1"},
                     {"REQ", "COMMIT TRANSACTION "}};
    };
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "loading");
        Sql(*m_branchSql, "DELETE FROM pkgitems; DELETE FROM errorlog");
        Lines lines = Header("COMMAND", "2026-06-01 10:00:00");
        for (int n = 1; n <= 5; ++n) {
            const Lines rows = document(n, failing && n == 4 ? "1 / 0" : std::to_string(n));
            lines.insert(lines.end(), rows.begin(), rows.end());
        }
        const std::string file = PackByHand(failing ? "repeated_f" : "repeated_s", lines);
        CExchangeIN in(&m_branch, "pkg_branch", 1);
        EXPECT_EQ(in.LoadFile(file.c_str(), false), !failing) << in.GetMessage().GetText();
        std::string expected;
        for (int n = 1; n <= (failing ? 3 : 5); ++n)
            expected += "d" + std::to_string(n) + "|n'" + std::to_string(n) + "|" + std::to_string(n) + "|" +
                        (n > 1 ? "xn'" + std::to_string(n) : "<null>") + "|\n";
        EXPECT_EQ(BranchRows(), expected);
        CTable prepared;
        ASSERT_TRUE(prepared.CreateFromQuery(
            "SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'tavro_load%'", &m_branch, nullptr, true));
        prepared.GoTop();
        EXPECT_EQ(std::atoi(prepared.GetFieldText(0).GetText()), 0);
        if (!failing)
            continue;
        // Line 8 is the first request; the fourth document's insert is line 21.
        const std::string error = One(*m_branchSql, "SELECT errortext FROM errorlog WHERE code = 'E304'");
        EXPECT_EQ(error.rfind("Ошибка выполнения SQL запроса (строка № 21) ", 0), 0u) << error;
        EXPECT_NE(error.find(lines[20].second), std::string::npos) << error;
    }
}

// Files that are not bzip2, cut short or empty give their code, then -3,
// and load nothing.
TEST_F(ExchangeLoad, BrokenFilesLoadNothing)
{
    Lines lines = Header("COMMAND", "2026-06-01 10:00:00");
    for (int i = 0; i < 2000; ++i)
        lines.push_back({"REQ", "INSERT INTO pkgitems (code, qty) VALUES ('r', " + std::to_string(i) + ")"});
    const std::string whole = ReadAll(PackByHand("whole", lines));
    const struct {
        const char* name;
        std::string bytes;
        const char* first;
    } cases[] = {
        {"plain.zip", "#TIME x\r\n#TYPE COMMAND\r\n", "Ошибка разархивирования файла"},
        {"half.zip", whole.substr(0, whole.size() / 2), "Неожиданный конец файла при разархивировании файла"},
        {"empty.zip", "", "Неожиданный конец файла при разархивировании файла"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(*m_branchSql, "DELETE FROM errorlog");
        {
            std::ofstream out(Path(c.name), std::ios::binary);
            out << c.bytes;
        }
        CExchangeIN in(&m_branch, "pkg_branch", 1);
        EXPECT_FALSE(in.LoadFile(Path(c.name).c_str(), false));
        EXPECT_EQ(in.GetResult(), -3);
        EXPECT_EQ(BranchRows(), "");
        EXPECT_TRUE(Exists(Path(c.name)));
        const auto errors = Sql(*m_branchSql, "SELECT errortext FROM errorlog WHERE code = 'E304' ORDER BY id");
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0][0].rfind(c.first, 0), 0u) << errors[0][0];
        EXPECT_EQ(errors[1][0].rfind("Не удалось распаковать файл с данными. " + Path(c.name) + " -> ", 0), 0u)
            << errors[1][0];
    }
    CExchangeIN noName(&m_branch, "pkg_branch", 1);
    EXPECT_FALSE(noName.LoadFile("", false));
    EXPECT_EQ(noName.GetResult(), -1);
    CExchangeIN noDatabase(nullptr, "", 1);
    EXPECT_FALSE(noDatabase.LoadFile(Path("plain.zip").c_str(), false));
    EXPECT_EQ(noDatabase.GetResult(), -2);
}

// An UPDATE package runs in the head office's copy of the branch database;
// the loader comes back to the main database, reads the rows the package
// logged in #ex_err_log and answers ACK_UPDATE.
TEST_F(ExchangeLoad, UpdatePackageRunsInTheCopyDatabase)
{
    Lines lines = Header("UPDATE", "2026-06-01 10:00:00", "B1", "HO", "7.1", "", "");
    lines.push_back({"TABLE", "pkgitems"});
    lines.push_back({"NAME", "Товары"});
    lines.push_back({"REQ", "INSERT INTO pkgitems (code, name) VALUES ('C1', 'в копии')"});
    lines.push_back({"REQ", "INSERT INTO #ex_err_log (document, note) VALUES ('Документ 5', 'пропущен')"});
    lines.push_back({"", "\r\n"});
    const std::string file = PackByHand("update", lines);
    CExchangeIN in(&m_head, "pkg_head", 2);
    ASSERT_TRUE(in.LoadFile(file.c_str(), false)) << in.GetMessage().GetText() << ErrorLog(*m_headSql);
    EXPECT_EQ(in.CurrentDatabase(), &m_head);
    EXPECT_EQ(Rows(*m_copySql), "C1|в копии|<null>|<null>|\n");
    EXPECT_EQ(Rows(*m_headSql), "");
    EXPECT_EQ(One(*m_copySql, "SELECT value FROM param WHERE param = 'DATABASETYPE'"), "branch_copy");
    EXPECT_EQ(One(*m_headSql, "SELECT value FROM param WHERE param = 'lastinupB1'"), "2026-06-01 10:00:00");
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM errorlog WHERE code = 'W304' AND errortext = 'Документ 5 "
                              "пропущен (строка № 12)'"),
              "1");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].branch, "B1");
    ASSERT_EQ(UnpackPackageFile(Sent()[0].file.c_str(), Path("ack.txt").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(ReadAll(Path("ack.txt")), "#TIME 2026-06-01 10:00:00\r\n#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD \r\n"
                                        "#RULE_CODE \r\n#TYPE ACK_UPDATE\r\n");

    // A failing statement in the copy leaves the loader on the main database.
    Lines bad = Header("UPDATE", "2026-06-02 10:00:00", "B1", "HO", "7.1", "", "");
    bad.push_back({"REQ", "INSERT INTO nosuchtable VALUES (1)"});
    CExchangeIN again(&m_head, "pkg_head", 2);
    EXPECT_FALSE(again.LoadFile(PackByHand("badupdate", bad).c_str(), false));
    EXPECT_EQ(again.GetResult(), -4);
    EXPECT_EQ(again.CurrentDatabase(), &m_head);
}

// A copy database is named by an identifier only, and one that cannot be
// reached refuses the section before its statements run.
TEST_F(ExchangeLoad, CopyDatabaseNamesAreIdentifiers)
{
    for (const char* dbase : {"pkg_copy;DATABASE=pkg_branch", "pkg copy", "nosuchdatabase"}) {
        SCOPED_TRACE(dbase);
        Sql(*m_headSql, "UPDATE sprbranch SET dbase = '" + std::string(dbase) + "' WHERE code = 'B1'");
        Lines lines = Header("UPDATE", "2026-06-01 10:00:00", "B1", "HO", "7.1", "", "");
        lines.push_back({"REQ", "INSERT INTO pkgitems (code) VALUES ('C9')"});
        CExchangeIN in(&m_head, "pkg_head", 2);
        EXPECT_FALSE(in.LoadFile(PackByHand("copyname", lines).c_str(), false));
        EXPECT_EQ(in.GetResult(), -4);
        EXPECT_EQ(in.CurrentDatabase(), &m_head);
        EXPECT_EQ(Rows(*m_headSql) + Rows(*m_copySql) + Rows(*m_branchSql), "");
    }
}

// Acknowledgement sections: a later stored time stays, a range's end date
// is the time, the sentlist row is marked; no answer is written.
TEST_F(ExchangeLoad, AcknowledgementsKeepTheLatestTime)
{
    Sql(*m_headSql, "INSERT INTO param (param, value) VALUES ('lastoutB1_R1', '2026-07-01 00:00:00')");
    const std::string id =
        One(*m_headSql, "INSERT INTO sentlist (branch, filename) VALUES ('B1', 'x.zip') RETURNING identity_column");
    Lines lines = {{"TIME", "2026-06-01 10:00:00"},
                   {"SOURCE", "B1"},
                   {"DESTINATION", "HO"},
                   {"PERIOD", ""},
                   {"RULE_CODE", "R1"},
                   {"SENDERID", id},
                   {"TYPE", "ACK"},
                   {"TIME", "2026-06-01 10:00:00"},
                   {"SOURCE", "B1"},
                   {"DESTINATION", "HO"},
                   {"PERIOD", "01.05.2026 по 2026-06-15 12:00:00"},
                   {"SENDERID", "0"},
                   {"TYPE", "ACK_UPDATE"}};
    CExchangeIN in(&m_head, "pkg_head", 2);
    ASSERT_TRUE(in.LoadFile(PackByHand("acks", lines).c_str(), false)) << in.GetMessage().GetText();
    EXPECT_EQ(One(*m_headSql, "SELECT value FROM param WHERE param = 'lastoutB1_R1'"), "2026-07-01 00:00:00");
    EXPECT_EQ(One(*m_headSql, "SELECT value FROM param WHERE param = 'lastoutupB1'"), "2026-06-15 12:00:00");
    EXPECT_EQ(One(*m_headSql, "SELECT received FROM sentlist WHERE identity_column = " + id), "1");
    EXPECT_TRUE(Sent().empty());
}

// The header description of every section kind, with no database.
TEST_F(ExchangeLoad, FileInfoDescribesTheFirstDataSection)
{
    const struct {
        Lines lines;
        const char* description;
    } cases[] = {
        {Header("COMMAND", "2026-06-01 10:00:00", "HO", "B1", "7.1", "01.05.2026 по 31.05.2026"),
         "Данные из филиала 'HO' для филиала 'B1', выгруженные по шаблону '' за период с 01.05.2026 по 31.05.2026. "
         "Создан 2026-06-01 10:00:00"},
        {Header("UPDATE", "T1", "b1", "ho", "7.1", "все данные"),
         "Обновление данных из филиала 'B1' для копии в филиале 'HO' за период все данные. Создан T1"},
        {Header("SQLREQ", "T2"), "Запрос к базе данных из филиала 'HO' для филиала 'B1'. Создан T2"},
        // Acknowledgements and OBJECT do not end the header: a later data
        // section describes the package.
        {[] {
             Lines l = {{"TIME", "T0"},  {"SOURCE", "HO"},        {"DESTINATION", "B1"}, {"PERIOD", ""},
                        {"TYPE", "ACK"}, {"RULE_NAME", "Шаблон"}, {"TYPE", "OBJECT"}};
             for (const auto& h : std::vector<std::pair<std::string, std::string>>{
                      {"TIME", "T3"}, {"TYPE", "SQLREQ"}, {"REQ", "DROP TABLE param"}})
                 l.push_back(h);
             return l;
         }(),
         "Запрос к базе данных из филиала 'HO' для филиала 'B1'. Создан T3"},
        {{{"TIME", "T0"},
          {"SOURCE", "HO"},
          {"DESTINATION", "B1"},
          {"PERIOD", ""},
          {"RULE_NAME", "Шаблон"},
          {"TYPE", "OBJECT"}},
         "Данные из филиала 'HO' для филиала 'B1', выгруженные по шаблону 'Шаблон'. Создан T0"},
        {{{"TIME", "T0"}, {"SOURCE", "HO"}, {"DESTINATION", "B1"}, {"PERIOD", "x"}, {"TYPE", "ACK_UPDATE"}},
         "Подтверждение загрузки базу данных копию из филиала 'HO' для филиала 'B1' за период с x. Создан T0"},
        {{{"TIME", "T0"}, {"TYPE", "unknown"}}, "Информация о файле отсутсвует."},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = PackByHand("info" + std::to_string(n++), c.lines);
        CExchangeIN in(nullptr, "", -1);
        EXPECT_EQ(std::string(in.GetFileInfo(file.c_str()).GetText()), c.description);
        EXPECT_TRUE(Exists(file));
        if (std::string(c.description) == "Информация о файле отсутсвует.") {
            EXPECT_EQ(std::string(in.GetMessage().GetText()), "Информация о файле отсутствует.");
        }
    }
    CExchangeIN in(nullptr, "", -1);
    EXPECT_EQ(std::string(in.GetFileInfo("").GetText()), "Не указано имя файла для получения информации.");
    {
        std::ofstream out(Path("plain.zip"), std::ios::binary);
        out << "#TYPE SQLREQ\r\n";
    }
    const std::string text = in.GetFileInfo(Path("plain.zip").c_str()).GetText();
    EXPECT_EQ(text.rfind("Ошибка распаковки файла: " + Path("plain.zip") + " -> ", 0), 0u) << text;
    // Nothing ran on any database.
    EXPECT_EQ(One(*m_branchSql, "SELECT count(*) FROM errorlog"), "0");
}

// The command-line example: the description, and a load whose answer the
// head office's failing delivery service does not deliver.
TEST_F(ExchangeLoad, CommandLineExampleDescribesAndLoads)
{
    Sql(*m_branchSql, "INSERT INTO sprexchangeservice (code, service_type, direction) VALUES ('BAD', 9, 1); "
                      "UPDATE sprbranch SET exchangeservice_out = 'BAD' WHERE code = 'HO'");
    Lines lines = Header("COMMAND", "2026-06-01 10:00:00", "HO", "B1", "7.1", "", "");
    lines.push_back({"REQ", "INSERT INTO pkgitems (code, name) VALUES ('E1', 'из примера')"});
    const std::string file = PackByHand("example", lines);
    std::string out;
    ASSERT_EQ(testsupport::RunShell(std::string(TAVRO_EXCHANGEPKG) + " info '" + file + "'", out), 0) << out;
    EXPECT_EQ(out, Cp1251ToUtf8("Данные из филиала 'HO' для филиала 'B1', выгруженные по шаблону ''. Создан "
                                "2026-06-01 10:00:00\n"));
    ASSERT_EQ(testsupport::RunShell("cd '" + m_dir + "' && " + TAVRO_EXCHANGEPKG + " load '" + file + "' --connect '" +
                                        m_branchConnect + "' 2>&1",
                                    out),
              0)
        << out;
    const std::string text = Utf8ToCp1251(out);
    EXPECT_EQ(text.rfind("1 Нет ошибок\nЗагрузка завершена успешно\n", 0), 0u) << out;
    // The start is logged before the log file is named: errorlog only.
    EXPECT_EQ(text.find("Загрузка данных. Начало "), std::string::npos) << out;
    EXPECT_NE(text.find("Сообщение: Загрузка завершена успешно. Окончание "), std::string::npos) << out;
    EXPECT_NE(text.find("Сообщение: Выгрузка завершена успешно, но данные не были отправлены по электронной почте."),
              std::string::npos)
        << out;
    EXPECT_EQ(BranchRows(), "E1|из примера|<null>|<null>|\n");
    // The failing delivery says why.
    EXPECT_EQ(One(*m_branchSql, "SELECT count(*) FROM errorlog WHERE code = 'E304' AND errortext = "
                                "'Ошибка: неизвестный вид способа доставки.'"),
              "1");
}

}  // namespace
