// Upload by equipment profile against PostgreSQL: a profile whose scripts
// simulate a register (it answers after two polls, offers two files and
// fills the local table from fixture rows), the saving and staging of the
// lines, the register's bookkeeping, and scripts that fail.
#include <gtest/gtest.h>

#include <memory>

#include "core/odbc/database.h"
#include "service/equipment/eqprofiles.h"
#include "service/upload/equploader.h"
#include "support/odbc_query.h"
#include "upload_test_util.h"

namespace {

using testsupport::Rows;
using uploadtest::Pg;
using uploadtest::Query;
using uploadtest::Value;

// The column list and the SELECT list pair up by position, so a column added to one must go into
// the other at the same place. [[LOCALTABLENAME]] and [[filenumber]] are filled in when the script
// runs; the fixture column fileno picks the lines, so file 1 brings ids -1 and 1, and file 2
// brings ids 2 and 3.
const char* const kFill =
    "__sql { INSERT INTO [[LOCALTABLENAME]] (id, date, doccode, docid, nn, nnname, ed, kolp, cena, summa, "
    "summasale, f_deleted, chequetype, fr_code, ecrnumber, barcode, warecode, firm, sklad, kskod) SELECT id, date, "
    "doccode, docid, nn, nnname, ed, kolp, cena, summa, summasale, f_deleted, chequetype, fr_code, ecrnumber, "
    "barcode, warecode, firm, sklad, kskod FROM profile_fixture_rows WHERE fileno = [[filenumber]] ORDER BY id }";

// SetUp rebuilds the database rows, the scripts and the worker, a test then overrides single
// scripts or parameters, and Run makes a pass from whatever is stored at that moment.
class ProfileUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The register starts with a lastdownload of 2026-12-01, earlier than every fixture line,
        // so a good pass must move it. The four lines each cover a case: an ordinary sale, a sale
        // numbered -1, a deleted line, and a line of kind 999 with NULL goods and barcode.
        Query("DELETE FROM frontol__tranzt; DELETE FROM spr000; DELETE FROM spr008; DELETE FROM spec008;"
              "DELETE FROM speceqprofiles WHERE code = 'PF'; DELETE FROM sprequipment WHERE code LIKE 'Q%';"
              "DELETE FROM param WHERE param LIKE 'TDMSUPLOAD%';"
              "INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_BYKKM', '1'), ('TDMSUPLOAD_BYFR', '1'),"
              " ('TDMSUPLOAD_TIMEOUTWAIT', '10');"
              "INSERT INTO sprequipment (code, name, type, profile, firm, sklad, kskod, lastdownload) VALUES "
              "('Q1', 'Профильная', 'ККМ', 'PF', 'F1', 'S1', 'KS1', '2026-12-01 00:00:00');"
              "DROP TABLE IF EXISTS profile_fixture_rows;"
              "CREATE TABLE profile_fixture_rows (fileno int, id int, date timestamp, doccode char(3), docid int, "
              "nn char(10), nnname varchar(250), ed char(15), kolp float, cena float, summa float, summasale float, "
              "f_deleted smallint, chequetype int, fr_code int, ecrnumber int, barcode text, warecode varchar(250), "
              "firm char(7), sklad char(3), kskod char(3));"
              "INSERT INTO profile_fixture_rows VALUES"
              " (1, 1, '2026-12-05 10:00:00', '008', 0, 'G1', 'Чай', 'шт', 2, 5, 10, 10, 0, 1, 1, 1, 'BC1', '17',"
              " 'F1', 'S1', 'KS1'),"
              " (1, -1, '2026-12-05 10:01:00', '008', 0, 'G2', 'Кофе', 'шт', 1, 7, 7, 7, 0, 1, 1, 1, '', '',"
              " 'F1', 'S1', 'KS1'),"
              " (2, 2, '2026-12-05 11:00:00', '008', 0, 'G1', 'Чай', 'шт', 1, 5, 5, 5, 1, 1, 1, 1, '', '17',"
              " 'F1', 'S1', 'KS1'),"
              " (2, 3, '2026-12-05 11:30:00', '999', 0, NULL, NULL, 'шт', 1, 5, 5, 5, 0, 2, 1, 1, NULL, '',"
              " 'F1', 'S1', 'KS1')");
        // Action 240 zeroes the poll count and 241 raises it before comparing: the first poll
        // gives 1 >= 2, false, and the second 2 >= 2, true. The text of action 270 is what the
        // failure tests look for in the log.
        Scripts({{200, "true"},
                 {249, "true"},
                 {240, "polls = 0; true"},
                 {241, "polls = polls + 1; polls >= 2"},
                 {242, "2"},
                 {243, "'data.txt'"},
                 {244, "true"},
                 {245, kFill},
                 {270, "'ККМ не отвечает'"}});
        m_log = testsupport::TempDir() + "/profile.log";
        m_worker = std::make_unique<CEQUploader>(false, true);
        m_worker->m_connect = testsupport::PgServiceConnect().c_str();
        m_worker->m_logFileName = m_log.c_str();
        ASSERT_TRUE(m_worker->EnsureConnected());
    }
    void TearDown() override
    {
        // The reverse of the order of creation: the pass holds a raw pointer to the profiles,
        // which were built on the worker's database. Resetting the pass here also ends it before
        // m_counter and m_codes, which are declared after it and so would be destroyed first.
        m_pass.reset();
        m_profiles.reset();
        m_worker.reset();
    }

    // Replaces only the actions given and leaves the others of profile PF in force, so overrides
    // add up within a test.
    void Scripts(const std::vector<std::pair<int, std::string>>& scripts)
    {
        for (const auto& [action, script] : scripts) {
            std::string quoted;
            for (const char c : script) {
                quoted += c;
                // Doubles single quotes for the SQL literal: 'data.txt' is sent as ''data.txt''
                // inside the outer quotes.
                if (c == '\'')
                    quoted += '\'';
            }
            Query("DELETE FROM speceqprofiles WHERE code = 'PF' AND action_id = " + std::to_string(action) +
                  "; INSERT INTO speceqprofiles (code, action_id, action_script) VALUES ('PF', " +
                  std::to_string(action) + ", '" + quoted + "')");
        }
    }

    // One pass of register Q1; true when it staged data.
    bool Run()
    {
        // Read again on every run, so a test can change a parameter after SetUp and have it count.
        EXPECT_TRUE(m_worker->ReadParameters());
        m_profiles = std::make_unique<CEQProfileScripts>(m_worker->m_database, m_log.c_str());
        // Kept in a member, not a local, so that the entry outlasts the pass built from it.
        m_entry = std::make_unique<EQDeviceEntry>();
        EQDeviceEntry& entry = *m_entry;
        entry.profileMode = true;
        entry.code = "Q1";
        entry.name = "Профильная";
        entry.profile = "PF";
        entry.firm = "F1";
        // One pass is expected, so the counter is set to 1 before the start; WaitAll below then
        // has a count to wait for, and its limit turns a hung pass into a failed check.
        m_counter.Reset(1);
        m_pass = std::make_unique<CEQProcessKKM>(testsupport::PgServiceConnect().c_str(), entry, &m_counter,
                                                 m_worker->GetStagingTable(), m_log.c_str(), &m_codes,
                                                 m_worker->GetOptions());
        m_pass->SetProfiles(m_profiles.get());
        m_pass->Start();
        EXPECT_TRUE(m_counter.WaitAll(60000));
        // Must be read before the pass is destroyed on the next line.
        const bool staged = m_pass->HasStagedData();
        m_pass.reset();
        return staged;
    }
    // The columns go into the query as they are, so expressions such as identity_column > 0 work.
    // Sorting by date gives a fixed order because the fixture dates all differ.
    Rows Staged(const std::string& columns)
    {
        return Pg("SELECT " + columns + " FROM " + std::string(m_worker->GetStagingTable().GetText()) +
                  " ORDER BY date");
    }
    std::string Log() { return uploadtest::ReadText(m_log); }

    std::string m_log;
    std::unique_ptr<CEQUploader> m_worker;
    std::unique_ptr<CEQProfileScripts> m_profiles;
    std::unique_ptr<EQDeviceEntry> m_entry;
    std::unique_ptr<CEQProcessKKM> m_pass;
    CEQPassCounter m_counter;
    EQDocCodeTable m_codes = MakeDocCodeTable();
};

TEST_F(ProfileUpload, TwoFilesAreSavedStagedAndPosted)
{
    ASSERT_TRUE(Run()) << Log();
    // Saved: every line but the one numbered -1.
    EXPECT_EQ(Query("SELECT equipment, id, tranzcount, tranzdate, tranztime, tranzhour, warecode, quantity, summ, "
                    "barcode, identif FROM frontol__tranzt ORDER BY tranztime"),
              (Rows{{"Q1", "1", "1", "2026-12-05 00:00:00", "2026-12-05 10:00:00", "10", "17", "2", "10", "BC1", "0"},
                    {"Q1", "2", "2", "2026-12-05 00:00:00", "2026-12-05 11:00:00", "11", "17", "1", "5", "", "0"},
                    {"Q1", "3", "3", "2026-12-05 00:00:00", "2026-12-05 11:30:00", "11", "0", "1", "5", "", "0"}}));
    // Staged: every line but the deleted one, with its copy's identity
    // (0 for the line not saved), its type from the cheque type, the
    // register, NULLs and unknown kinds as given.
    const Rows staged = Staged("doccode, nn, kkmcode, kkmlist, type, identity_column > 0, barcode");
    // The codes come back padded to their column width: G1 to ten characters, Q1 to three. Cheque
    // type 1 becomes 001 and 2 becomes 002.
    EXPECT_EQ(staged, (Rows{{"008", "G1        ", "Q1 ", "Q1 ", "001", "1", "BC1"},
                            {"008", "G2        ", "Q1 ", "Q1 ", "001", "0", ""},
                            {"999", "<null>", "Q1 ", "Q1 ", "002", "1", "<null>"}}));
    EXPECT_EQ(Query("SELECT lastdownload, lasttranscount FROM sprequipment WHERE code = 'Q1'"),
              (Rows{{"2026-12-05 11:30:00", "3"}}));
    EXPECT_NE(Log().find("Завершение потока обработки ККМ"), std::string::npos);

    // The worker's posting makes the sales document of the staged lines.
    ASSERT_TRUE(m_worker->PostDocuments()) << Log();
    // The sum 17 is 10 for G1 plus 7 for G2. The deleted line was not staged, and the line of kind
    // 999 adds no document here.
    EXPECT_EQ(Query("SELECT kkmlist, summa FROM spr008"), (Rows{{"Профильная (ФР 1)", "17"}}));
    // Only one saved copy is tied to the document: G2 has no copy, the deleted line was never
    // staged, and the third copy is of kind 999.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE code = '008' AND ic > 0"), "1");
}

TEST_F(ProfileUpload, CopiesAreReplacedAndBookkeepingOnlyMovesForward)
{
    ASSERT_TRUE(Run()) << Log();
    ASSERT_TRUE(Run()) << Log();
    // The second run replaced the copies of the same minute.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "3");
    // An older file does not move the date back.
    Query("UPDATE profile_fixture_rows SET date = date - interval '2 days', id = id + 10");
    // The latest line is now 2026-12-03 11:30, before the stored 2026-12-05 11:30. The ids have
    // grown to between 9 and 13, yet the stored count stays 3 as well.
    ASSERT_TRUE(Run()) << Log();
    EXPECT_EQ(Query("SELECT lastdownload, lasttranscount FROM sprequipment WHERE code = 'Q1'"),
              (Rows{{"2026-12-05 11:30:00", "3"}}));
}

TEST_F(ProfileUpload, NoFilesAndRegistersWithoutFiles)
{
    Scripts({{242, "0"}});
    // Zero files is not a failure: the pass still gives true, with nothing saved.
    EXPECT_TRUE(Run()) << Log();
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0");
    // A register without files: one staging run with an empty file name;
    // the fill script sees filenumber unset, so file 1 stands in here.
    Scripts({{249, "false"}, {245, "filenumber = 1; " + std::string(kFill)}, {250, "false"}});
    // Action 242 still answers 0 from the first half, yet lines are staged, so with 249 false the
    // file count does not hold the run back.
    EXPECT_TRUE(Run()) << Log();
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0") << "action 250 said not to save";
    EXPECT_EQ(Staged("nn"), (Rows{{"G1        "}, {"G2        "}}));
}

// A file is saved and staged together or not at all: a line the staging
// table cannot take (a register code longer than its column) takes the
// saved copies back with it.
TEST_F(ProfileUpload, SavingAndStagingGoTogether)
{
    // Action 246 works on the local table after the fill and before the lines are saved and
    // staged. It spoils one line of the single file, and the good line must not get through
    // either.
    Scripts({{242, "1"}, {246, "__sql { UPDATE [[LOCALTABLENAME]] SET equipment = 'TOO-LONG' WHERE id = 1 }"}});
    EXPECT_FALSE(Run());
    EXPECT_EQ(hosttest::CountOf(Log(), "Ошибка ККМ"), 1u) << Log();
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0");
    EXPECT_EQ(Pg("SELECT count(*) FROM " + std::string(m_worker->GetStagingTable().GetText())), (Rows{{"0"}}));
    EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'Q1'"), "0");
}

TEST_F(ProfileUpload, NoAnswerEndsThePassAfterTheTimeout)
{
    // With a wait of 0 and a poll that never succeeds, the timeout is reached without a real
    // delay.
    Query("UPDATE param SET value = '0' WHERE param = 'TDMSUPLOAD_TIMEOUTWAIT'");
    Scripts({{241, "false"}});
    EXPECT_FALSE(Run());
    EXPECT_NE(Log().find("Истекло максимальное время ожидания ответа от ККМ."), std::string::npos) << Log();
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0");
}

TEST_F(ProfileUpload, FailingScriptsLeaveNothingHalfSaved)
{
    // Each round breaks one step of the pass, from the first script to those run after the fill,
    // and expects the same empty result.
    for (const int action : {200, 241, 242, 244, 245, 246, 247}) {
        SCOPED_TRACE(action);
        // Clears the overrides of the round before, including 246 and 247, which the default set
        // lacks and would not overwrite.
        SetUp();
        // Actions 246 and 247 set only the error flag, so the flag alone must fail the pass; the
        // others also return false.
        if (action >= 246)
            Scripts({{action, "_ERROR = true"}});
        else
            Scripts({{action, "_ERROR = true; false"}});
        // Overrides the script stored just above so that the fill runs first and the error comes
        // after, with lines already in the local table.
        if (action == 245)
            Scripts({{245, kFill + std::string("; _ERROR = true")}});
        EXPECT_FALSE(Run());
        const std::string log = Log();
        // For action 200 only the false result and the empty tables are checked, not the log.
        if (action != 200) {
            EXPECT_NE(log.find("ККМ не отвечает"), std::string::npos) << log;
            EXPECT_EQ(hosttest::CountOf(log, "Ошибка ККМ"), 1u) << log;
        }
        EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0");
        EXPECT_EQ(Pg("SELECT count(*) FROM " + std::string(m_worker->GetStagingTable().GetText())), (Rows{{"0"}}));
        EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'Q1'"), "0");
        // The framework calls TearDown once more after the last round; resetting empty pointers
        // does nothing.
        TearDown();
    }
}

}  // namespace
