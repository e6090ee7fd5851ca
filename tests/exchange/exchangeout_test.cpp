// The unloader's shared core on PostgreSQL: the data section's header and
// its period conditions, packing with its progress messages, the sender of
// this build, the final results and the log entries; and the progress a
// load posts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exchange/exchangein.h"
#include "exchange/exchangeout.h"
#include "exchange/package.h"
#include "exchange/progress.h"
#include "exchange_test_util.h"

using exchangetest::ExchangeDatabases;
using exchangetest::Posted;
using exchangetest::PostedMessages;
using exchangetest::ReadAll;
using exchangetest::RecordingWindow;
using exchangetest::Sent;
using exchangetest::WriteAll;

namespace {

struct CallbackRecord {
    int jobId;
    unsigned message;
    int* objectCount;
    int* currentLine;
    CString* messageTarget;
    int* resultTarget;
    intptr_t integer;
};
std::vector<CallbackRecord>& Callbacks()
{
    static std::vector<CallbackRecord> records;
    return records;
}
void RecordCallback(int jobId, UINT message, int* objectCount, int*, int*, int* currentLine, CString* messageTarget,
                    int* resultTarget, intptr_t integer)
{
    Callbacks().push_back({jobId, message, objectCount, currentLine, messageTarget, resultTarget, integer});
}

// What packing a text of `size` bytes posts: the counters cleared, the
// message, the text's length, then the bytes done in 5000-byte steps and
// the message again.
std::vector<Posted> PackingPosts(long long size)
{
    std::vector<Posted> expected = {{1150, 0}, {1152, 0}, {1153, 0}, {1151, 0}, {1154, 0}, {1152, size}, {1153, size}};
    for (long long done = 5000; done < size; done += 5000)
        expected.push_back({1153, done});
    expected.push_back({1153, size});
    expected.push_back({1154, 0});
    return expected;
}

void ExpectPosted(const std::vector<Posted>& expected)
{
    const auto& posted = PostedMessages();
    ASSERT_EQ(posted.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(posted[i].message, expected[i].message) << i;
        EXPECT_EQ(posted[i].wParam, expected[i].wParam) << i;
    }
}

class ExchangeOut : public ExchangeDatabases {
protected:
    void SetUp() override
    {
        ExchangeDatabases::SetUp();
        Callbacks().clear();
    }
    // The header lines a run writes for the arguments, and its condition.
    std::string Header(CExchangeOUT& out, bool copy, const char* rule, int kind, const char* from, const char* to,
                       CString& condition, bool expectOk = true)
    {
        const std::string file = Path("header.txt");
        EXPECT_TRUE(out.OpenPackageFile(file.c_str()));
        EXPECT_EQ(out.WriteRuleHeader("B1", copy, rule, kind, from, to, condition), expectOk);
        out.ClosePackageFile();
        const std::string text = ReadAll(file);
        // The server time comes first; the rest is compared.
        return text.rfind("#TIME ", 0) == 0 ? text.substr(text.find("\r\n") + 2) : text;
    }

    int m_objectCount = 0, m_currentObject = 0, m_currentCount = 0, m_currentLine = 0, m_result = 0;
    CString m_message;
};

TEST_F(ExchangeOut, PeriodKindsGiveTheirTextAndCondition)
{
    CExchangeOUT out(&m_head, 1);
    CString condition;
    const std::string tail = "#BASEVER 7.1\r\n";
    EXPECT_EQ(Header(out, false, "R1", 0, "", "", condition),
              "#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD все данные\r\n" + tail +
                  "#RULE_CODE R1\r\n#RULE_NAME Справочники\r\n");
    EXPECT_EQ(std::string(condition.GetText()), "");

    EXPECT_EQ(Header(out, false, "", 1, "01.05.2026", "2026-05-31", condition),
              "#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD 01.05.2026 по 2026-05-31\r\n" + tail + "#RULE_CODE \r\n");
    EXPECT_EQ(std::string(condition.GetText()),
              " ( DATEDIFF( day, $$ProcObjectTableName$$.edit_dat, '01.05.2026' ) <= 0 )  AND ( DATEDIFF( day, "
              "$$ProcObjectTableName$$.edit_dat, '31.05.2026' ) >= 0 )");
    Header(out, false, "", 1, "01.05.2026", "", condition);
    EXPECT_EQ(std::string(condition.GetText()),
              " ( DATEDIFF( day, $$ProcObjectTableName$$.edit_dat, '01.05.2026' ) <= 0 ) ");

    // Since the last acknowledgement: the rule's own param, else the
    // branch's; none at all gives all rows.
    EXPECT_EQ(Header(out, false, "R9", 2, "", "", condition),
              "#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD \r\n" + tail + "#RULE_CODE R9\r\n");
    EXPECT_EQ(std::string(condition.GetText()), "");
    Sql(*m_headSql, "INSERT INTO param (param, value) VALUES ('lastoutB1', '2026-03-04 05:06:07'), "
                    "('LASTOUTUPB1', '2026-02-01 00:00:01')");
    Header(out, false, "R9", 2, "", "", condition);
    EXPECT_NE(std::string(condition.GetText()).find("'04.03.26 05:06:07'"), std::string::npos) << condition.GetText();
    Header(out, true, "", 2, "", "", condition);
    EXPECT_NE(std::string(condition.GetText()).find("'01.02.26 00:00:01'"), std::string::npos) << condition.GetText();
    // Another kind: no period, no condition.
    EXPECT_EQ(Header(out, false, "", 5, "", "", condition),
              "#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD \r\n" + tail + "#RULE_CODE \r\n");
    // A rule code is a literal: an apostrophe finds no rule and breaks nothing.
    EXPECT_EQ(Header(out, false, "R'1", 0, "", "", condition),
              "#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD все данные\r\n" + tail + "#RULE_CODE R'1\r\n");
    EXPECT_EQ(out.GetResult(), 0);
}

// The bytes of a package's sections: ACK_UPDATE, ACK, then the data header.
TEST_F(ExchangeOut, AcknowledgementAndHeaderBytes)
{
    CExchangeOUT out(&m_head, 1);
    CString condition;
    ASSERT_TRUE(out.OpenPackageFile(Path("golden.txt").c_str()));
    EXPECT_TRUE(out.WriteAcknowledgements("B1"));
    out.ClosePackageFile();
    EXPECT_EQ(ReadAll(Path("golden.txt")), "");  // nothing to acknowledge yet
    // The loader stores the names in lower case; they are read in any case.
    Sql(*m_headSql, "INSERT INTO param (param, value) VALUES ('lastinupB1', '2026-06-01 10:00:00'), "
                    "('lastinB1_', '2026-06-02 11:00:00'), ('lastinB1_R1', '2026-06-03 12:00:00')");
    ASSERT_TRUE(out.OpenPackageFile(Path("golden.txt").c_str()));
    EXPECT_TRUE(out.WriteAcknowledgements("B1"));
    EXPECT_TRUE(out.WriteRuleHeader("B1", false, "R1", 0, "", "", condition));
    EXPECT_TRUE(out.WriteItem("TYPE", "COMMAND"));
    out.ClosePackageFile();
    std::string text = ReadAll(Path("golden.txt"));
    const size_t time = text.find("#TIME 20", 150);
    ASSERT_NE(time, std::string::npos) << text;
    text.replace(time + 6, 19, "<server time>");
    EXPECT_EQ(text, "#TIME 2026-06-01 10:00:00\r\n#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD \r\n#TYPE ACK_UPDATE\r\n"
                    "#TIME 2026-06-02 11:00:00\r\n#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD \r\n#RULE_CODE \r\n"
                    "#TYPE ACK\r\n"
                    "#TIME <server time>\r\n#SOURCE HO\r\n#DESTINATION B1\r\n#PERIOD все данные\r\n#BASEVER 7.1\r\n"
                    "#RULE_CODE R1\r\n#RULE_NAME Справочники\r\n#TYPE COMMAND\r\n");
}

// A failed query or a date that does not read stops the header: nothing is
// written and the result is -4, never an empty "all rows" condition.
TEST_F(ExchangeOut, FailuresOfTheHeaderAreDistinct)
{
    CExchangeOUT out(&m_head, 1);
    CString condition = "old";
    EXPECT_EQ(Header(out, false, "", 1, "31.02.2026'; DROP TABLE param; --", "", condition, false), "");
    EXPECT_EQ(out.GetResult(), -4);
    EXPECT_EQ(std::string(condition.GetText()), "");
    Sql(*m_headSql, "ALTER TABLE sprexchange RENAME TO sprexchange_away");
    CExchangeOUT again(&m_head, 1);
    EXPECT_EQ(Header(again, false, "R1", 0, "", "", condition, false), "");
    Sql(*m_headSql, "ALTER TABLE sprexchange_away RENAME TO sprexchange");
    EXPECT_EQ(again.GetResult(), -4);
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM errorlog WHERE code = 'E304' AND errortext LIKE "
                              "'Ошибка выполнения SQL запроса. %sprexchange%'"),
              "1");
}

TEST_F(ExchangeOut, PackingPostsItsProgressAndNamesTheFile)
{
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += PackageLine("REQ", "INSERT INTO t VALUES (" + std::to_string(i) + ")");
    WriteAll(Path("nodot"), text);
    CExchangeOUT out(&m_head, 9);
    out.SetProgressTargets(&m_objectCount, &m_currentObject, &m_currentCount, &m_currentLine, &m_message, &m_result);
    out.SetOwnerWindow(RecordingWindow());
    out.SetProgressCallback(RecordCallback, 77);
    // A name without '.' (the test folder's own name has one).
    const CString packed = out.CompressPackage("nodot", "nodot");
    EXPECT_EQ(std::string(packed.GetText()), "nodot.zip");
    EXPECT_EQ(std::string(m_message.GetText()), "Файл заархивирован успешно.");
    const long long size = static_cast<long long>(text.size());
    const std::vector<Posted> expected = PackingPosts(size);
    ExpectPosted(expected);
    // The callback gets every message with the targets and the integer.
    ASSERT_EQ(Callbacks().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Callbacks()[i].message, expected[i].message);
        EXPECT_EQ(Callbacks()[i].jobId, 9);
        EXPECT_EQ(Callbacks()[i].integer, 77);
        EXPECT_EQ(Callbacks()[i].currentLine, &m_currentLine);
        EXPECT_EQ(Callbacks()[i].messageTarget, &m_message);
    }
    EXPECT_EQ(m_currentLine, size);
    EXPECT_EQ(m_currentCount, size);
}

// The text is packed while it is written: the packed file is the very
// stream that packing the finished file gives, with the same progress; a
// text changed after it was closed is packed from the file.
TEST_F(ExchangeOut, TextPackedAsItIsWrittenIsThePackOfTheFile)
{
    CExchangeOUT out(&m_head, 9);
    out.SetProgressTargets(&m_objectCount, &m_currentObject, &m_currentCount, &m_currentLine, &m_message, &m_result);
    out.SetOwnerWindow(RecordingWindow());
    ASSERT_TRUE(out.OpenPackageFile(Path("along.txt").c_str()));
    for (int i = 0; i < 40000; ++i) {
        const std::string value = "INSERT INTO t\t\t\t\tVALUES (" + std::to_string(i * 7919 % 100003) + ")";
        ASSERT_TRUE(out.WriteItem("REQ", value.c_str(), i % 3 - 1));
        if (i % 1000 == 0) {
            ASSERT_TRUE(out.WriteEmptyLine());
        }
    }
    out.ClosePackageFile();
    const std::string text = ReadAll(Path("along.txt"));
    ASSERT_GT(text.size(), 2000000u);
    WriteAll(Path("copy.txt"), text);
    ASSERT_EQ(PackPackageFile(Path("copy.txt").c_str(), Path("copy.zip").c_str(), nullptr, nullptr), 0);
    PostedMessages().clear();
    const CString packed = out.CompressPackage(Path("along.txt").c_str(), Path("along.txt").c_str());
    ASSERT_EQ(std::string(packed.GetText()), Path("along.zip"));
    EXPECT_TRUE(ReadAll(Path("along.zip")) == ReadAll(Path("copy.zip")));
    ExpectPosted(PackingPosts(static_cast<long long>(text.size())));

    CExchangeOUT changed(&m_head, 1);
    ASSERT_TRUE(changed.OpenPackageFile(Path("changed.txt").c_str()));
    ASSERT_TRUE(changed.WriteItem("REQ", "SELECT 1"));
    changed.ClosePackageFile();
    // Another file of the same size put in its place.
    WriteAll(Path("other.txt"), "#REQ SELECT 2\r\n");
    ASSERT_EQ(std::rename(Path("other.txt").c_str(), Path("changed.txt").c_str()), 0);
    ASSERT_FALSE(changed.CompressPackage(Path("changed.txt").c_str(), Path("changed.txt").c_str()).IsEmpty());
    ASSERT_EQ(UnpackPackageFile(Path("changed.zip").c_str(), Path("changed.out").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(ReadAll(Path("changed.out")), "#REQ SELECT 2\r\n");
}

// A bzip2 failure gives no name, keeps the text and leaves its code.
TEST_F(ExchangeOut, FailedPackingKeepsTheText)
{
    WriteAll(Path("pkg.txt"), std::string(20000, 'x'));
    ASSERT_EQ(symlink("/dev/full", Path("pkg.zip").c_str()), 0);
    CExchangeOUT out(&m_head, 1);
    EXPECT_EQ(std::string(out.CompressPackage(Path("pkg.txt").c_str(), Path("pkg.txt").c_str()).GetText()), "");
    EXPECT_EQ(out.GetResult(), -11);
    EXPECT_EQ(ReadAll(Path("pkg.txt")).size(), 20000u);
    EXPECT_EQ(One(*m_headSql, "SELECT errortext FROM errorlog WHERE code = 'E304'"),
              "Ошибка ввода/вывода при архивировании файла Ошибка ввода/вывода при архивировании файла");

    CExchangeOUT missing(&m_head, 1);
    EXPECT_EQ(std::string(missing.CompressPackage(Path("none.txt").c_str(), Path("none.txt").c_str()).GetText()), "");
    EXPECT_EQ(missing.GetResult(), -5);
    EXPECT_FALSE(PackageFileSize(Path("none.zip").c_str()) >= 0);
}

// Lines still in the file's buffer are written when it closes: a failure
// there is a failed write (-5) like any other, so the package is not sent.
TEST_F(ExchangeOut, AFailedLastWriteIsAnError)
{
    ASSERT_EQ(symlink("/dev/full", Path("full.txt").c_str()), 0);
    CExchangeOUT out(&m_head, 1);
    ASSERT_TRUE(out.OpenPackageFile(Path("full.txt").c_str()));
    EXPECT_TRUE(out.WriteItem("REQ", "SELECT 1"));
    out.ClosePackageFile();
    EXPECT_EQ(out.GetResult(), -5);
}

// A branch whose outgoing service fails gets nothing: the run ends with -6
// and errorlog says why.
TEST_F(ExchangeOut, UndeliveredPackageEndsWithMinus6)
{
    SetExchangePackageSender(nullptr);
    Sql(*m_headSql, "INSERT INTO sprexchangeservice (code, service_type, direction) VALUES ('BAD', 9, 1); "
                    "UPDATE sprbranch SET exchangeservice_out = 'BAD' WHERE code = 'B1'");
    WriteAll(Path("p.txt"), "#TYPE SQLREQ\r\n");
    CExchangeOUT out(&m_head, 5);
    out.SetProgressTargets(&m_objectCount, &m_currentObject, &m_currentCount, &m_currentLine, &m_message, &m_result);
    out.SetLogTable("exchangelog");
    ASSERT_TRUE(out.BeginRun());
    ASSERT_TRUE(out.OpenPackageFile(Path("p2.txt").c_str()));
    out.ClosePackageFile();
    const CString packed = out.CompressPackage(Path("p.txt").c_str(), Path("p.txt").c_str());
    ASSERT_FALSE(packed.IsEmpty());
    EXPECT_FALSE(out.DeliverPackage("B1", packed, true));
    out.FinishNotMailed(false);
    EXPECT_EQ(m_result, -6);
    EXPECT_EQ(
        std::string(m_message.GetText())
            .rfind("Выгрузка завершена успешно, но данные не были отправлены по электронной почте. Окончание ", 0),
        0u);
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM errorlog WHERE code = 'E304' AND errortext = '"
                              "Ошибка: неизвестный вид способа доставки.'"),
              "1");
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM exchangelog WHERE exchangenumber = 5 AND f_error = 0 AND message "
                              "LIKE 'Выгрузка завершена успешно, но данные не были отправлены%'"),
              "1");
    const std::string log = ReadAll(Path("outex.log"));
    EXPECT_NE(log.find(". Сообщение: Выгрузка завершена успешно, но данные не были отправлены"), std::string::npos)
        << log;
    // Delivered, the run ends with 1.
    SetExchangePackageSender(exchangetest::RecordingSender);
    EXPECT_TRUE(out.DeliverPackage("B1", packed, true));
    out.FinishNotMailed(true);
    EXPECT_EQ(m_result, 1);
    EXPECT_EQ(std::string(m_message.GetText()), "Выгрузка завершена успешно");
}

// Exchange log rows: texts escaped and cut to 250; a table name that is no
// identifier is refused before anything runs.
TEST_F(ExchangeOut, ExchangeLogRowsAndTheirTableName)
{
    CExchangeOUT out(&m_head, 3);
    out.SetLogTable("exchangelog");
    std::string longText = "Текст с 'апострофами' ";
    while (longText.size() < 400)
        longText += "и продолжение ";
    out.LogMessage(longText.c_str());
    out.LogError(-4, "SELECT 'x' FROM nowhere");
    const auto rows = Sql(*m_headSql, "SELECT f_error, sqltext, message FROM exchangelog WHERE exchangenumber = 3 "
                                      "ORDER BY identity_column");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[0][2].size(), 250u);
    EXPECT_EQ(rows[0][2], longText.substr(0, 250));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "SELECT 'x' FROM nowhere", "Ошибка выполнения SQL запроса."}));

    for (const char* bad : {"exchangelog (exchangenumber) SELECT 1; --", "log table", "x'y"}) {
        SCOPED_TRACE(bad);
        CExchangeOUT refused(&m_head, 4);
        refused.SetLogTable(bad);
        EXPECT_FALSE(refused.BeginRun());
        EXPECT_EQ(refused.GetResult(), -4);
    }
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM exchangelog WHERE exchangenumber <> 3"), "0");
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM errorlog WHERE code = 'E304' AND errortext LIKE "
                              "'Ошибка выполнения SQL запроса. Недопустимое имя таблицы журнала обмена%'"),
              "3");
}

// The messages a load posts, in order.
TEST_F(ExchangeOut, LoadPostsItsProgress)
{
    const std::string text = PackageLine("TIME", "2026-06-01 10:00:00") + PackageLine("SOURCE", "HO") +
                             PackageLine("DESTINATION", "B1") + PackageLine("BASEVER", "7.1") +
                             PackageLine("TYPE", "SQLREQ") + PackageLine("TABLE", "pkgitems") +
                             PackageLine("REQ", "INSERT INTO pkgitems (code) VALUES ('m')");
    WriteAll(Path("msgs.txt"), text);
    ASSERT_EQ(PackPackageFile(Path("msgs.txt").c_str(), Path("msgs.zip").c_str(), nullptr, nullptr), 0);
    const long long packedSize = PackageFileSize(Path("msgs.zip").c_str());
    CExchangeIN in(&m_branch, "pkg_branch", 12);
    in.SetProgressTargets(&m_objectCount, &m_currentObject, &m_currentCount, &m_currentLine, &m_message, &m_result);
    in.SetOwnerWindow(RecordingWindow());
    in.SetProgressCallback(RecordCallback, 5);
    in.SetDetailedLog(true);
    ASSERT_TRUE(in.LoadFile(Path("msgs.zip").c_str(), false)) << in.GetMessage().GetText();
    std::vector<Posted> posted = PostedMessages();
    // Unpacking: the packed size, then bytes done (their number varies).
    ASSERT_GE(posted.size(), 4u);
    EXPECT_EQ(posted[0].message, 1155u);
    EXPECT_EQ(posted[1].message, 1154u);
    EXPECT_EQ(posted[2].message, 1152u);
    EXPECT_EQ(posted[2].wParam, packedSize);
    size_t i = 3;
    while (i < posted.size() && posted[i].message == 1153)
        ++i;
    const std::vector<Posted> rest(posted.begin() + static_cast<std::ptrdiff_t>(i), posted.end());
    const std::vector<Posted> expected = {
        {1154, 0},  // "Обработка файла ..."
        {1152, 7},  // lines
        {1154, 0},  // "Состояние: идет загрузка."
        {1153, 1}, {1153, 2}, {1153, 3}, {1153, 4}, {1153, 5}, {1153, 6},
        {1153, 7}, {1154, 0},  // the request's progress text
        {1155, 1}, {1150, 0}, {1152, 0}, {1153, 0}, {1151, 0}, {1154, 0},
    };
    ASSERT_EQ(rest.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(rest[k].message, expected[k].message) << k;
        EXPECT_EQ(rest[k].wParam, expected[k].wParam) << k;
    }
    EXPECT_EQ(Callbacks().size(), posted.size());
    EXPECT_EQ(m_result, 1);
    EXPECT_EQ(std::string(m_message.GetText()), "Загрузка завершена успешно");
    const std::string log = ReadAll(Path("inex.log"));
    EXPECT_NE(log.find(". Сообщение: Загрузка завершена успешно. Окончание "), std::string::npos) << log;
    // The detailed log keeps each request with "GO".
    EXPECT_NE(log.find("INSERT INTO pkgitems (code) VALUES ('m')\nGO"), std::string::npos) << log;
}

}  // namespace
