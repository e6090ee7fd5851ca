// The per-register pass and the Frontol import against PostgreSQL, with
// transaction files written by the fixture generator and a SQLite database
// through ODBC standing in for the front-office database: what is saved in
// frontol__tranzt, what is staged, what happens to the files, and input
// that is broken or repeated.
#include <gtest/gtest.h>

#include <cctype>

#include "core/text/cstring.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "service/upload/frontoltrans.h"
#include "support/odbc_query.h"
#include "upload_test_util.h"

namespace {

using testsupport::Rows;
using uploadtest::Pg;
using uploadtest::Query;
using uploadtest::Value;

// Checks the two text parsers alone and then drives whole register passes, from a transaction file
// or an ODBC source to the saved rows in frontol__tranzt and the staged sales lines. A test fills
// m_entry, writes the input, calls Run and compares the tables, the log and the file. Reference
// goods are loaded once per suite, while the register row, the staging table and the folder are
// made anew for each test. FrontolOdbc reuses that fixture with SQLite as the source. Many tests
// repeat one input with different batch sizes, because batching must not change the result.
TEST(FiscalRegisterList, PairsOfNumberAndFirm)
{
    // An empty list gives a single entry made of exCode and the default firm, with number 0 when
    // exCode is empty too. A list that is not empty overrides both: "1;F2;2;F3" with exCode 7
    // gives 1/F2 and 2/F3. Semicolon, space, comma and slash all separate, and a number without a
    // firm keeps an empty firm, not the default one.
    struct Case {
        const char* frList;
        const char* exCode;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"", "", {{0, "F1"}}},
        {"", "7", {{7, "F1"}}},
        {"1;F2;2;F3", "7", {{1, "F2"}, {2, "F3"}}},
        {"1 F2,2/F3", "", {{1, "F2"}, {2, "F3"}}},
        {"5", "", {{5, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frList);
        std::vector<std::pair<int, std::string>> got;
        for (const FiscalRegisterEntry& e : ParseFiscalRegisters(c.frList, c.exCode, "F1"))
            got.emplace_back(e.number, e.firm.GetText());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(FrontolLine, FieldsAndBadInput)
{
    // One object is parsed into three times on purpose: a field that a later line lacks must be
    // reset and not keep the value of the line before.
    FrontolTransaction t;
    ParseFrontolLine(
        "12;03.04.2024;10:11:12;11;2;77;5;123;1,2,3;10,5;0.5;0;1;9;9,25;9.5;3;Чай;460;10,5;1;0;4;0;;;;Иванов", &t);
    EXPECT_EQ(t.tranzCount, 12);
    EXPECT_EQ(t.DateTimeText(), CString("03.04.2024 10:11:12"));
    EXPECT_EQ(t.wareCode, 123);
    // Folds three checks into one number: the values 1, 2 and 3 give 1 + 20 + 300 = 321, so a
    // swapped order fails as well.
    EXPECT_EQ(t.aspectValue[0] + t.aspectValue[1] * 10 + t.aspectValue[2] * 100, 321);
    EXPECT_EQ(t.aspectValue[3], 0);  // field 9 without five values
    // A comma is accepted as the decimal sign: "10,5" reads as 10.5 and, in the next check, "9,25"
    // as 9.25.
    EXPECT_DOUBLE_EQ(t.price, 10.5);
    EXPECT_DOUBLE_EQ(t.priceWD, 9.25);
    EXPECT_EQ(t.ecrNumber, 3);
    EXPECT_EQ(t.wareMark, CString("Чай"));
    EXPECT_EQ(t.dockIndCode, 4);
    EXPECT_EQ(t.manager, CString("Иванов"));

    // A client line: field 15 is the client, field 8 a text.
    ParseFrontolLine("3;03.04.2024;10:00:00;55;0;77;5;карта;0;0;0;0;1;9;42", &t);
    EXPECT_EQ(t.documentClient, 42);
    // Type 55 gives the fields another meaning, so the 42 in field 15 must not land in priceWD,
    // nor the text of field 8 in wareCode.
    EXPECT_DOUBLE_EQ(t.priceWD, 0);
    EXPECT_EQ(t.wareCode, 0);
    EXPECT_EQ(t.infoStr, CString("карта"));

    // Fewer fields, words where numbers belong.
    ParseFrontolLine("x;03.04.2024;;11;abc", &t);
    // "x" in field 1 and "abc" in field 5 become 0, and the line ends before field 17, so
    // ecrNumber is 0 too. Bad input yields defaults, not an error.
    EXPECT_EQ(t.tranzCount, 0);
    EXPECT_EQ(t.posNumber, 0);
    EXPECT_EQ(t.ecrNumber, 0);
    EXPECT_TRUE(t.wareMark.IsEmpty());
}

class FrontolImport : public ::testing::Test {
protected:
    // Runs once per suite, and again for FrontolOdbc, which inherits it. Tests read these rows but
    // must not change them, since nothing restores them between tests.
    static void SetUpTestSuite()
    {
        // G101 has a weight, G102 only a volume in litres, and S5 is a service by its category
        // 002. Size 42 of G201 has a card of its own, G201-42. Size 43 has only a name, found
        // through a chain: dimension SIZE, whose type_ holds RAZ after fifteen characters, then
        // spranalit RAZ, then the SIZES list in sprmain. Group GR1 carries warehouse S9 and firm
        // F9, which differ from the register's S1 and F1 so that the source of a value can be
        // told.
        Query("DELETE FROM sprres; DELETE FROM sprres_g; DELETE FROM sprclient; DELETE FROM sprres_gdlist;"
              "DELETE FROM specdimcomb; DELETE FROM sprnn; DELETE FROM sprdim; DELETE FROM sprmain;"
              "DELETE FROM spranalit;"
              "INSERT INTO sprres_g (code, sklad, firm) VALUES ('GR1', 'S9', 'F9');"
              "INSERT INTO sprres (code, maincode, name, ed, kodn, weight, ed_weight, group_) VALUES"
              " ('G101', '101', 'Молоко', 'шт', '01', 0.9, 'кг', 'GR1'),"
              " ('G102', '102', 'Квас', 'шт', '', 0, '', '');"
              "UPDATE sprres SET d_litr = 1.5, edd_litr = 'л' WHERE code = 'G102';"
              "INSERT INTO sprres (code, maincode, name, cat) VALUES ('S5', '5', 'Доставка', '002');"
              // A goods item with a size aspect: variant 'G201-42' has size 42.
              "INSERT INTO sprres (code, maincode, name, group_) VALUES ('G201', '201', 'Туфли', 'GR1');"
              "INSERT INTO sprres (code, maincode, name, subcode, d_code) VALUES"
              " ('G201-42', '201042', 'Туфли 42', 'G201', 'DC42');"
              "INSERT INTO sprres_gdlist (code, d_code, f_num) VALUES ('GR1', 'SIZE', 1);"
              "INSERT INTO specdimcomb (code, dimcode, value_) VALUES ('DC42', 'SIZE', 'SZ 42');"
              "INSERT INTO sprnn (nn, nngroup) VALUES ('G201', 'GR1');"
              "INSERT INTO sprdim (code, type_) VALUES ('SIZE', '123456789012345RAZ');"
              "INSERT INTO spranalit (code, sprcode) VALUES ('RAZ', 'SIZES');"
              "INSERT INTO sprmain (scode, code, name) VALUES ('SIZES', '43', 'Размер 43');"
              "INSERT INTO sprclient (code, ex_code) VALUES ('C01', '7')");
    }
    void SetUp() override
    {
        // The row in sprequipment receives the pass's results, such as lasttranscount, while the
        // pass itself works from m_entry. The two are filled separately, so a changed register has
        // to be changed in both.
        Query("DELETE FROM frontol__tranzt; DELETE FROM sprequipment WHERE code LIKE 'K%';"
              "INSERT INTO sprequipment (code, name, type, sklad, kskod, firm, fr_list) VALUES"
              " ('K1', 'Касса 1', 'ККМ', 'S1', 'KS1', 'F1', '1;F1;2;F2')");
        m_dir = testsupport::TempDir();
        m_log = m_dir + "/pass.log";
        m_staging = uploadtest::MakeStagingTable();
        m_entry.code = "K1";
        m_entry.name = "Касса 1";
        m_entry.frList = "1;F1;2;F2";
        m_entry.warehouse = "S1";
        m_entry.cashDeskCode = "KS1";
        m_entry.firm = "F1";
        m_entry.inputFolder = (m_dir + "/k1.txt").c_str();
        m_entry.flagFilePath = (m_dir + "/k1.flg").c_str();
        // With this option the tests expect z_date to come from the shift close, the type 61 line,
        // and not from the sale's own time.
        m_runner.options.date61 = true;
    }
    // Each test makes its own staging table, so it has to drop it; a trigger put on the table goes
    // with it.
    void TearDown() override { Pg("DROP TABLE " + m_staging); }

    // Sorted by fiscal register, cheque and position, so that the expected rows do not depend on
    // the order of insertion.
    Rows Staged(const std::string& columns)
    {
        return Pg("SELECT " + columns + " FROM " + m_staging + " ORDER BY fr_code, chnum, posnumber");
    }
    // True means that the input is finished, even if it held no transactions. False covers input
    // that is not ready, already done, failed or still waiting for a shift close.
    bool Run() { return m_runner.Run(m_entry, m_staging, m_log); }
    std::string Log() { return uploadtest::ReadText(m_log); }

    std::string m_dir;
    std::string m_log;
    std::string m_staging;
    EQDeviceEntry m_entry;
    uploadtest::PassRunner m_runner;
};

// Eleven transactions and one blank line, twelve lines in all. Four sales lines survive: positions
// 1 to 3 of cheque 10, and cheque 11 of register 2, since the type 56 line cancels only register
// 1's cheque 11.
const char* const kCheques =
    // Cheque 10 of fiscal register 1: goods with weight, a service, a
    // free-price line, a card payment, a cash payment, a client.
    "n=1 type=11 pos=1 cheque=10 ware=101 price=50 qty=2 summ=100 summwd=90 chtype=1 ecr=1 session=3 "
    "barcode=4600000000017 mark=\"Молоко 'Утро'\"\n"
    "n=2 type=11 pos=2 cheque=10 ware=5 price=30 qty=1 summ=30 summwd=30 chtype=1 ecr=1 session=3\n"
    "n=3 type=11 pos=3 cheque=10 ware=0 price=7 qty=1 summ=7 summwd=7 chtype=1 ecr=1 session=3\n"
    "n=4 type=40 pos=1 cheque=10 aspects=2 pay=60,5 ecr=1 session=3\n"
    "n=5 type=41 pos=1 cheque=10 aspects=1 pay=99 ecr=1 session=3\n"
    "n=6 type=55 cheque=10 pricewd=7 ecr=1 session=3\n"
    "\n"
    // Cheque 11 on both fiscal registers; the one of register 1 is cancelled.
    "n=7 type=11 pos=1 cheque=11 ware=102 price=80 qty=1 summ=80 summwd=80 chtype=1 ecr=1 session=3\n"
    "n=8 type=11 pos=1 cheque=11 ware=102 price=80 qty=1 summ=80 summwd=80 chtype=1 ecr=2 session=3\n"
    "n=9 type=56 cheque=11 ecr=1 session=3\n"
    // A card payment of register 2's cheque 11 in another shift finds no line.
    "n=10 type=40 pos=1 cheque=11 aspects=2 pay=5 ecr=2 session=4\n"
    // The shift close dates every line of the register's shift.
    "n=11 type=61 time=23:00:00 ecr=1 session=3\n";

TEST_F(FrontolImport, FileLinesAreSavedAndStagedByType)
{
    m_entry.fileFlag = true;  // no flag file: the file is moved to its ".bak" name
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(), kCheques);
    EXPECT_TRUE(Run()) << Log();

    // Payments, the client line, the cancellation and the cancelled sale are saved as well; only
    // the blank line leaves no row.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE equipment = 'K1'"), "11");
    // The apostrophes in the mark must survive the trip through SQL, and the discount of 10 equals
    // the sum 100 less the discounted sum 90.
    EXPECT_EQ(Query("SELECT waremark, tranztime, tranzhour, summdiscpos FROM frontol__tranzt WHERE tranzcount = 1"),
              (Rows{{"Молоко 'Утро'", "2026-12-15 10:00:00", "10", "10"}}));
    // The columns cover what the pass adds to the raw line: codes and names from the goods tables,
    // card payments, client, firm and closing date.
    const Rows staged = Staged("fr_code, chnum, posnumber, doccode, nn, s_code, nnname, ed, kodn, kolp, type, "
                               "summa, summasale, summabn, cena, client, sklad, firm, kkmcode, kskod, barcode, z_date");
    // Ware 101 becomes G101 with its weight in the name, ware 5 goes to s_code as a service, and
    // ware 0 gets a fixed text. Cheque 10 holds 60.5 of card money on position 1; the payment of
    // 99 has aspects=1 and is not counted. Client 7 is found as C01 by ex_code. Register 2 takes
    // firm F2 from the register list, although the entry's own firm is F1. Trailing blanks come
    // from fixed-width columns and are part of the comparison.
    EXPECT_EQ(staged, (Rows{{"1",
                             "10",
                             "1",
                             "008",
                             "G101      ",
                             "          ",
                             "Молоко0.900 кг",
                             "шт             ",
                             "01",
                             "2",
                             "001",
                             "100",
                             "90",
                             "60.5",
                             "50",
                             "C01    ",
                             "S1 ",
                             "F1     ",
                             "K1 ",
                             "KS1",
                             "4600000000017",
                             "2026-12-15 23:00:00"},
                            {"1",          "10",
                             "2",          "008",
                             "          ", "S5        ",
                             "Доставка",   "               ",
                             "  ",         "1",
                             "001",        "30",
                             "30",         "0",
                             "30",         "C01    ",
                             "S1 ",        "F1     ",
                             "K1 ",        "KS1",
                             "",           "2026-12-15 23:00:00"},
                            {"1",
                             "10",
                             "3",
                             "008",
                             "          ",
                             "          ",
                             "Операция по свободной цене",
                             "               ",
                             "  ",
                             "1",
                             "001",
                             "7",
                             "7",
                             "0",
                             "7",
                             "C01    ",
                             "S1 ",
                             "F1     ",
                             "K1 ",
                             "KS1",
                             "",
                             "2026-12-15 23:00:00"},
                            {"2",
                             "11",
                             "1",
                             "008",
                             "G102      ",
                             "          ",
                             "Квас1.500 л",
                             "шт             ",
                             "  ",
                             "1",
                             "001",
                             "80",
                             "80",
                             "0",
                             "80",
                             "       ",
                             "S1 ",
                             "F2     ",
                             "K1 ",
                             "KS1",
                             "",
                             "2026-12-15 23:00:00"}}));
    // Every staged line points at its saved transaction.
    EXPECT_EQ(Pg("SELECT count(*) FROM " + m_staging +
                 " s JOIN frontol__tranzt f ON f.identity_column = "
                 "s.identity_column AND f.posnumber = s.posnumber AND f.chequenumber = s.chnum"),
              (Rows{{"4"}}));
    // Both values come from the last line of the file: transaction 11, the shift close at
    // 23:00:00.
    EXPECT_EQ(Query("SELECT lasttranscount, lastdownload FROM sprequipment WHERE code = 'K1'"),
              (Rows{{"11", "2026-12-15 23:00:00"}}));

    // The file is marked and moved away.
    EXPECT_FALSE(uploadtest::Exists(m_entry.inputFolder.GetText()));
    const std::string listing = hosttest::Output("ls " + m_dir);
    // The moved file keeps its old name as a prefix, followed directly by a stamp that starts with
    // 2.
    const size_t bak = listing.find("k1.txt2");
    ASSERT_NE(bak, std::string::npos) << listing;
    const std::string moved = m_dir + "/" + listing.substr(bak, listing.find('\n', bak) - bak);
    // The stamp takes 14 characters and ".bak" another 4.
    EXPECT_EQ(moved.size(), m_entry.inputFolder.GetLength() + 14 + 4) << moved;
    // The first character of a finished file is '@', the mark by which a later pass knows it is
    // done.
    EXPECT_EQ(uploadtest::ReadText(moved)[0], '@');
}

TEST_F(FrontolImport, AspectVariantsAndTheirNames)
{
    m_entry.fileFlag = true;
    // Both lines sell ware 201 and differ only in size: 42 has its own goods card, 43 has none.
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(),
                                     "n=1 type=11 pos=1 cheque=1 ware=201 aspects=42 price=5 qty=1 ecr=1\n"
                                     "n=2 type=11 pos=2 cheque=1 ware=201 aspects=43 price=5 qty=1 ecr=1\n");
    m_runner.options.gSklad = true;
    m_runner.options.gFirm = true;
    EXPECT_TRUE(Run()) << Log();
    // Without a matching card nn stays blank and the name is put together from the item and its
    // size, so the sale is still staged and can be recognised.
    EXPECT_EQ(Staged("posnumber, nn, nnname, sklad, firm"),
              (Rows{{"1", "G201-42   ", "Туфли 42", "S1 ", "F1     "},
                    {"2", "          ", "Туфли / Размер 43", "S9 ", "F9     "}}));
    EXPECT_NE(Log().find("Для товара с разрезами 'Туфли / Размер 43' не найдена подходящая карточка товара. ККМ "
                         "'Касса 1'"),
              std::string::npos);
}

TEST_F(FrontolImport, ReimportKeepsPostedCopiesAndReplacesTheRest)
{
    m_entry.fileFlag = true;
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(), kCheques);
    ASSERT_TRUE(Run());
    // The posting made a document of transaction 1; the register writes the
    // same file again.
    Query("UPDATE frontol__tranzt SET code = 'D1', ic = 5 WHERE tranzcount = 1");
    // The identity is noted to prove below that the posted row itself stays, and is not deleted
    // and inserted again.
    const std::string posted = Value("SELECT identity_column FROM frontol__tranzt WHERE tranzcount = 1");
    // Emptied so that the rows checked at the end come from the second pass alone. The file is
    // written again because the first pass moved it away.
    Pg("DELETE FROM " + m_staging);
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(), kCheques);
    // A copy of transaction 2 saved at another time is another transaction.
    Query("INSERT INTO frontol__tranzt (equipment, tranzcount, tranztime) VALUES ('K1', 2, '2026-12-15 10:00:01')");
    ASSERT_TRUE(Run()) << Log();
    // linesAlone counts the lines that had to be sent one at a time, so 0 means that a posted copy
    // does not force the batch apart.
    EXPECT_EQ(m_runner.linesAlone, 0);
    // Eleven from the file, with transaction 1 kept and the other ten replaced, plus the copy of
    // transaction 2 with the later time: 12.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "12");
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE tranzcount = 2"), "2");
    EXPECT_EQ(Value("SELECT identity_column FROM frontol__tranzt WHERE tranzcount = 1"), posted);
    // Its line is not staged a second time; the payment finds no line now.
    EXPECT_EQ(Staged("chnum, posnumber, summabn"), (Rows{{"10", "2", "0"}, {"10", "3", "0"}, {"11", "1", "0"}}));
    EXPECT_EQ(hosttest::CountOf(Log(), "уже проведенные в документы, пропущены: 1"), 1u);
}

TEST_F(FrontolImport, FilesThatAreNotReadyOrDoneStayAsTheyAre)
{
    const std::string path = m_entry.inputFolder.GetText();
    // The entry's fileFlag is left unset in this test, so a pass has to wait for the flag file by
    // which the register says that its file is complete.
    uploadtest::WriteTransactionFile(path, "n=1 type=11 pos=1 cheque=1 ware=101 qty=1 ecr=1\n");
    const std::string original = uploadtest::ReadText(path);

    // No flag file yet.
    EXPECT_FALSE(Run());
    // The register still holds the file.
    std::ofstream(m_entry.flagFilePath.GetText()) << "";
    {
        // The handle and its lock live only inside this block. CloseHandle releases them, and
        // without it the later passes could not take the file either.
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(LockFile(held, 0, 0, 1000, 0));
        EXPECT_FALSE(Run());
        CloseHandle(held);
    }
    // A pass that cannot get the file must also leave the flag file, or the next cycle would think
    // that the file is not ready.
    EXPECT_EQ(uploadtest::ReadText(path), original);
    EXPECT_TRUE(uploadtest::Exists(m_entry.flagFilePath.GetText()));
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0");

    // Done already, with the check switched on: a message, nothing else.
    m_entry.checkDone = true;
    // The last argument writes the file with the done mark '@' already in its first place.
    uploadtest::WriteTransactionFile(path, "n=1 type=11 pos=1 cheque=1 ware=101 qty=1 ecr=1\n", "@");
    EXPECT_FALSE(Run());
    EXPECT_NE(Log().find("' уже был обработан. ККМ 'Касса 1' (K1)"), std::string::npos);
    // The flag file stays even for a finished file, which lets the same file be read below once
    // the check is off.
    EXPECT_TRUE(uploadtest::Exists(m_entry.flagFilePath.GetText()));
    // Without the check it is read again.
    m_entry.checkDone = false;
    // With checkDone off the mark is ignored: the same file is imported and the flag file is used
    // up.
    EXPECT_TRUE(Run());
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "1");
    EXPECT_FALSE(uploadtest::Exists(m_entry.flagFilePath.GetText()));

    // Only the three header lines: no transactions, yet the file is done.
    uploadtest::WriteTransactionFile(path, "");
    std::ofstream(m_entry.flagFilePath.GetText()) << "";
    EXPECT_TRUE(Run());
    EXPECT_NE(Log().find("не содержит транзакций для ККМ 'Касса 1'"), std::string::npos);
    // In flag file mode the finished file stays at its path with the mark, unlike fileFlag mode,
    // which also moves it.
    EXPECT_EQ(uploadtest::ReadText(path)[0], '@');
    EXPECT_FALSE(uploadtest::Exists(m_entry.flagFilePath.GetText()));
}

TEST_F(FrontolImport, FailedSaveLeavesTheFileForTheNextCycle)
{
    m_entry.fileFlag = true;
    const std::string path = m_entry.inputFolder.GetText();
    // The second line's date is no date: the server refuses the row.
    uploadtest::WriteTransactionFile(path, "n=1 type=11 pos=1 cheque=1 ware=101 qty=1 ecr=1\n"
                                           "n=2 type=11 pos=2 cheque=1 ware=101 qty=1 ecr=1 date=99.99.2026\n"
                                           "n=3 type=11 pos=3 cheque=1 ware=101 qty=1 ecr=1\n");
    const std::string original = uploadtest::ReadText(path);
    // The failing line ends the pass, so transaction 3 is not tried although it is good.
    EXPECT_FALSE(Run());
    EXPECT_EQ(uploadtest::ReadText(path), original);
    EXPECT_EQ(Staged("posnumber"), (Rows{{"1"}}));
    EXPECT_NE(Log().find("Ошибка ККМ 'Касса 1' (K1): "), std::string::npos);
    // The number is written only for a finished pass. Had it moved to 1, the next cycle could not
    // take the file as a whole again.
    EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'K1'"), "0");
}

// Lines go to the server in batches; whatever the batch size, the same rows
// are saved and staged, and every staged line points at its own saved
// transaction.
TEST_F(FrontolImport, BatchesOfAnySizeGiveTheSameRows)
{
    m_entry.fileFlag = true;
    const std::string columns = "fr_code, chnum, posnumber, doccode, nn, s_code, nnname, ed, kodn, kolp, type, "
                                "summa, summasale, summabn, cena, client, sklad, firm, kkmcode, kskod, barcode, "
                                "z_date, ecrsession";
    Rows expected;
    for (const size_t batch : {size_t{500}, size_t{1}, size_t{2}, size_t{4}}) {
        SCOPED_TRACE(batch);
        // Both tables are emptied in each round, otherwise a round would replace the rows of the
        // one before and not show its own work.
        Query("DELETE FROM frontol__tranzt");
        Pg("DELETE FROM " + m_staging);
        uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(), kCheques);
        m_runner.batchLines = batch;
        EXPECT_TRUE(Run()) << Log();
        // A batch that failed and was repeated line by line would give the same rows, so the
        // fallback has to be ruled out separately.
        EXPECT_EQ(m_runner.linesAlone, 0) << Log();
        const Rows staged = Staged(columns);
        if (expected.empty())
            expected = staged;
        EXPECT_EQ(staged, expected);
        // Guards the comparison above: if every size staged nothing, the rows would be equal too.
        EXPECT_EQ(staged.size(), 4u);
        EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE equipment = 'K1'"), "11");
        // The condition on type 11 matters because the card payment of cheque 10 has the same
        // cheque, register and position as the sale; a line linked to the payment's row would
        // otherwise count as correct.
        EXPECT_EQ(Pg("SELECT count(*) FROM " + m_staging +
                     " s JOIN frontol__tranzt f ON f.identity_column = s.identity_column AND f.posnumber = "
                     "s.posnumber AND f.chequenumber = s.chnum AND f.ecrnumber = s.fr_code AND f.tranztype = 11"),
                  (Rows{{"4"}}));
        EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'K1'"), "11");
    }
}

// A batch of many cheques goes to the server in several statements and
// texts; every line is saved and staged once, with its payments, and the
// cancelled cheques leave nothing.
TEST_F(FrontolImport, ManyChequesInOneBatch)
{
    m_entry.fileFlag = true;
    std::string lines;
    int n = 0;
    // The loop counts what must remain. Of 70 cheques 10 are cancelled, so 60 * 2 = 120 lines are
    // left. Their payments are 1 + ... + 70 = 2485 less 7 + 14 + ... + 70 = 385, which is 2100.
    int expectedLines = 0;
    int expectedPaid = 0;
    for (int cheque = 1; cheque <= 70; ++cheque) {
        // Cheques are spread over registers 1 to 3: cheque 4 goes to register 2, since 4 % 3 + 1 =
        // 2.
        const std::string tail =
            " cheque=" + std::to_string(cheque) + " ecr=" + std::to_string(cheque % 3 + 1) + " session=1\n";
        for (int pos = 1; pos <= 2; ++pos)
            lines += "n=" + std::to_string(++n) + " type=11 pos=" + std::to_string(pos) + " ware=101 qty=1" + tail;
        // The amount is the cheque's number and goes to position 1 only, so a payment that is lost
        // or applied to both positions changes the total.
        lines += "n=" + std::to_string(++n) + " type=40 pos=1 aspects=2 pay=" + std::to_string(cheque) + tail;
        if (cheque % 7 == 0) {
            // The cancellation follows the sale and the payment, so it has to remove a line that
            // already carries money. Its transactions still count in n, because they are saved.
            lines += "n=" + std::to_string(++n) + " type=56" + tail;
            continue;
        }
        expectedLines += 2;
        expectedPaid += cheque;
    }
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(), lines);
    EXPECT_TRUE(Run()) << Log();
    EXPECT_EQ(m_runner.linesAlone, 0);
    // Three transactions for each of 70 cheques and 10 cancellations make 220.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), std::to_string(n));
    EXPECT_EQ(Pg("SELECT count(*), sum(summabn) FROM " + m_staging),
              (Rows{{std::to_string(expectedLines), std::to_string(expectedPaid)}}));
    // DISTINCT makes a shared identity visible: two staged lines pointing at one saved row would
    // bring the count below 120.
    EXPECT_EQ(Pg("SELECT count(DISTINCT s.identity_column) FROM " + m_staging +
                 " s JOIN frontol__tranzt f ON f.identity_column = s.identity_column AND f.posnumber = "
                 "s.posnumber AND f.chequenumber = s.chnum AND f.ecrnumber = s.fr_code"),
              (Rows{{std::to_string(expectedLines)}}));
}

// Payments and cancellations reach the lines staged before them, in the
// same batch or an earlier one, and no line staged after them.
TEST_F(FrontolImport, PaymentsAndCancellationsInAndAcrossBatches)
{
    m_entry.fileFlag = true;
    for (const size_t batch : {size_t{1}, size_t{3}, size_t{500}}) {
        SCOPED_TRACE(batch);
        Query("DELETE FROM frontol__tranzt");
        Pg("DELETE FROM " + m_staging);
        uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(),
                                         // A payment before its line finds nothing.
                                         "n=1 type=40 pos=1 cheque=5 aspects=2 pay=7 ecr=1 session=1\n"
                                         "n=2 type=11 pos=1 cheque=5 ware=101 qty=1 ecr=1 session=1\n"
                                         // Two payments of one line add up in their order.
                                         "n=3 type=40 pos=1 cheque=5 aspects=2 pay=0,1 ecr=1 session=1\n"
                                         "n=4 type=41 pos=1 cheque=5 aspects=2 pay=0,2 ecr=1 session=1\n"
                                         "n=5 type=11 pos=1 cheque=6 ware=102 qty=1 ecr=1 session=1\n"
                                         "n=6 type=11 pos=1 cheque=6 ware=102 qty=1 ecr=2 session=1\n"
                                         "n=7 type=56 cheque=6 ecr=1 session=1\n"
                                         "n=8 type=40 pos=1 cheque=6 aspects=2 pay=3 ecr=2 session=1\n"
                                         // A line after the cancellation stays.
                                         "n=9 type=11 pos=2 cheque=6 ware=101 qty=1 ecr=1 session=1\n"
                                         // Another shift's payment finds nothing.
                                         "n=10 type=40 pos=1 cheque=5 aspects=2 pay=1 ecr=1 session=2\n");
        m_runner.batchLines = batch;
        EXPECT_TRUE(Run()) << Log();
        EXPECT_EQ(m_runner.linesAlone, 0);
        // 0.1 + 0.2 in double arithmetic gives exactly this text, so both payments were added. The
        // second is of type 41, yet counts because it has aspects=2. Cheque 6 keeps position 2,
        // staged after the cancellation, and register 2's line with its payment of 3.
        EXPECT_EQ(Staged("fr_code, chnum, posnumber, summabn"),
                  (Rows{{"1", "5", "1", "0.30000000000000004"}, {"1", "6", "2", "0"}, {"2", "6", "1", "3"}}));
    }
}

// A failing line in a later batch: the batches before it stay, its own
// batch is rolled back and goes line by line up to the failing line.
TEST_F(FrontolImport, FailureInALaterBatchKeepsTheLinesBeforeIt)
{
    m_entry.fileFlag = true;
    const std::string path = m_entry.inputFolder.GetText();
    uploadtest::WriteTransactionFile(path, "n=1 type=11 pos=1 cheque=1 ware=101 qty=1 ecr=1\n"
                                           "n=2 type=11 pos=2 cheque=1 ware=101 qty=1 ecr=1\n"
                                           "n=3 type=11 pos=3 cheque=1 ware=102 qty=1 ecr=1\n"
                                           "n=4 type=11 pos=4 cheque=1 ware=101 qty=1 ecr=1\n"
                                           "n=5 type=40 pos=4 cheque=1 aspects=2 pay=3 ecr=1\n"
                                           "n=6 type=11 pos=5 cheque=1 ware=101 qty=1 ecr=1 date=99.99.2026\n"
                                           "n=7 type=11 pos=6 cheque=1 ware=101 qty=1 ecr=1\n");
    const std::string original = uploadtest::ReadText(path);
    // Transactions 1 to 4 form the first batch and 5 to 7 the second, so the bad date of 6 sits in
    // the middle of a batch.
    m_runner.batchLines = 4;
    EXPECT_FALSE(Run());
    EXPECT_EQ(uploadtest::ReadText(path), original);
    // After the rollback, transaction 5 goes alone and succeeds, and 6 goes alone and fails.
    // Transaction 7 is not sent.
    EXPECT_EQ(m_runner.linesAlone, 2);
    // Position 4 shows the 3 of payment 5, so the repeated payment reached a line from the batch
    // before and was applied once.
    EXPECT_EQ(Staged("posnumber, summabn"), (Rows{{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "3"}}));
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "5");
    // One message only: the failed attempt as a batch must not be reported in addition to the
    // failing line.
    EXPECT_EQ(hosttest::CountOf(Log(), "Ошибка ККМ 'Касса 1' (K1): "), 1u) << Log();
    EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'K1'"), "0");
}

// A staging line the server refuses is logged and the import goes on, in
// a batch as alone; the lines of the batch keep their order.
TEST_F(FrontolImport, RefusedStagingLineInABatch)
{
    m_entry.fileFlag = true;
    // Replaced if present, since the function stays in the database after the test; only the
    // trigger goes with the table.
    Query("CREATE OR REPLACE FUNCTION upload_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "RAISE EXCEPTION 'upload test refusal'; END $$");
    std::string table = m_staging;  // as the server names it
    // The trigger statement quotes the name, as the # signs require, and a quoted name is not
    // folded. It therefore has to be spelled in lower case, as the server stored it.
    for (char& c : table)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Query("CREATE TRIGGER upload_test_refuse BEFORE INSERT ON \"" + table +
          "\" FOR EACH ROW WHEN (NEW.nn = 'G102') EXECUTE FUNCTION upload_test_refuse()");
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(), kCheques);
    // A refusal in the staging table does not fail the pass, unlike a refusal in frontol__tranzt.
    EXPECT_TRUE(Run()) << Log();
    // The whole file is one batch, so a single refused line sends every line of it alone.
    EXPECT_EQ(m_runner.linesAlone, 12);  // the blank line too
    EXPECT_EQ(Staged("fr_code, chnum, posnumber, summabn"),
              (Rows{{"1", "10", "1", "60.5"}, {"1", "10", "2", "0"}, {"1", "10", "3", "0"}}));
    // The two refused sales are still saved: saving and staging are separate steps, and only the
    // second failed for them.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "11");
    // Both lines of goods 102 are refused, each with its own error line.
    EXPECT_EQ(hosttest::CountOf(Log(), "upload test refusal"), 2u) << Log();
    // The pass counts as finished, so the refused lines are not offered again by number.
    EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'K1'"), "11");
}

// A transaction twice in one batch replaces its own first copy, as the
// lines one by one do.
TEST_F(FrontolImport, TransactionTwiceInABatch)
{
    m_entry.fileFlag = true;
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(),
                                     "n=1 type=11 pos=1 cheque=1 ware=101 qty=1 ecr=1\n"
                                     "n=1 type=11 pos=1 cheque=1 ware=101 qty=2 ecr=1\n");
    EXPECT_TRUE(Run()) << Log();
    // Two copies of one transaction cannot go together in a batch, so both lines are sent alone
    // and in their order.
    EXPECT_EQ(m_runner.linesAlone, 2);
    // The second copy, with quantity 2, has replaced the first among the saved rows.
    EXPECT_EQ(Query("SELECT quantity FROM frontol__tranzt"), (Rows{{"2"}}));
    // Staging does not replace: both copies remain there, with quantities 1 and 2.
    EXPECT_EQ(Staged("kolp"), (Rows{{"1"}, {"2"}}));
}

// Payments and cancellations reach lines that no batch of the file put in
// the table: lines there before the file, and lines staged one by one
// after their batch could not go; as well as lines of earlier batches.
TEST_F(FrontolImport, PaymentsReachLinesStagedOutsideTheirBatch)
{
    m_entry.fileFlag = true;
    // Inserted directly, so the importer has no record of these lines. The columns filled are
    // those by which a payment or cancellation finds its line: register, fiscal register, cheque,
    // position and shift.
    Pg("INSERT INTO " + m_staging +
       " (kkmcode, fr_code, chnum, posnumber, ecrsession) VALUES ('K1', 1, 5, 1, 1), ('K1', 1, 6, 1, 1)");
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(),
                                     "n=1 type=40 pos=1 cheque=5 aspects=2 pay=7 ecr=1 session=1\n"
                                     "n=2 type=56 cheque=6 ecr=1 session=1\n");
    EXPECT_TRUE(Run()) << Log();
    // Cheque 5 received its payment and cheque 6 is gone, so the lines were looked up in the table
    // itself.
    EXPECT_EQ(Staged("chnum, summabn"), (Rows{{"5", "7"}}));

    Pg("DELETE FROM " + m_staging);
    Query("DELETE FROM frontol__tranzt");
    // The batches are the two copies of transaction 1, then 2 and 3, then 4 and 5. Payment 2 thus
    // meets lines that were staged alone, and cancellation 5 a line from an ordinary earlier
    // batch.
    m_runner.batchLines = 2;
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(),
                                     // Twice in one batch: these two go one by one.
                                     "n=1 type=11 pos=1 cheque=1 ware=101 qty=1 ecr=1 session=1\n"
                                     "n=1 type=11 pos=1 cheque=1 ware=101 qty=2 ecr=1 session=1\n"
                                     "n=2 type=40 pos=1 cheque=1 aspects=2 pay=3 ecr=1 session=1\n"
                                     "n=3 type=11 pos=1 cheque=2 ware=101 qty=1 ecr=1 session=1\n"
                                     "n=4 type=11 pos=1 cheque=3 ware=101 qty=1 ecr=1 session=1\n"
                                     "n=5 type=56 cheque=2 ecr=1 session=1\n");
    EXPECT_TRUE(Run()) << Log();
    // Only the first batch fell back to single lines; the payment after it went in a batch again.
    EXPECT_EQ(m_runner.linesAlone, 2);
    // Both copies of cheque 1 have the same position, so each gets the payment of 3. Sorting by
    // quantity as well gives these otherwise equal rows a fixed order.
    EXPECT_EQ(Pg("SELECT chnum, kolp, summabn FROM " + m_staging + " ORDER BY chnum, kolp"),
              (Rows{{"1", "1", "3"}, {"1", "2", "3"}, {"3", "1", "0"}}));
}

TEST_F(FrontolImport, NotKeptTransactionsAreStagedWithoutIdentity)
{
    m_entry.fileFlag = true;
    // Without saved rows there is no identity to link to, so staged lines hold 0 and payments have
    // to be matched by cheque and position.
    m_entry.noSaveTrans = true;
    uploadtest::WriteTransactionFile(m_entry.inputFolder.GetText(),
                                     "n=1 type=11 pos=1 cheque=1 ware=101 qty=1 ecr=1\n"
                                     "n=2 type=11 pos=2 cheque=1 ware=101 qty=1 ecr=1\n"
                                     "n=3 type=40 pos=2 cheque=1 aspects=2 pay=3 ecr=1\n");
    EXPECT_TRUE(Run());
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0");
    // The payment reaches its own position, not every line of identity 0.
    EXPECT_EQ(Staged("posnumber, identity_column, summabn"), (Rows{{"1", "0", "0"}, {"2", "0", "3"}}));
}

// The Frontol database: document, tranzt, DocKind and client in SQLite.
class FrontolOdbc : public FrontolImport {
protected:
    void SetUp() override
    {
        // The base part comes first, because it creates m_dir and the entry that the lines below
        // use and change.
        FrontolImport::SetUp();
        m_file = m_dir + "/frontol.db";
        // Kept open for the whole test, so that rows such as the shift close can be added between
        // two passes.
        m_frontol = std::make_unique<testsupport::OdbcSession>(testsupport::SqliteConnect(m_file));
        ASSERT_TRUE(m_frontol->connected()) << m_frontol->error();
        Frontol("CREATE TABLE document (id int, chequenumber int, chequetype int, ecrsession int, education int, "
                "saved int, aspectscheme int, aspectvalue1 int, aspectvalue2 int, aspectvalue3 int, aspectvalue4 int, "
                "aspectvalue5 int, state int, isfiscal int, clientid int, employeecode int, DocKindID int)");
        Frontol("CREATE TABLE tranzt (documentid int, tranzcount int, tranzdate date, tranztime time, tranzhour int, "
                "tranztype int, seller int, warecode int, waremark varchar(100), barcode varchar(40), factor int, "
                "aspectscheme int, aspectvalue1 int, aspectvalue2 int, aspectvalue3 int, aspectvalue4 int, "
                "aspectvalue5 int, price float, quantity float, summ float, pricewd float, summwd float, info int, "
                "infostr varchar(100), currency int, ecrnumber int, posid int, posnumb int, summdiscpos float, "
                "summdiscrec float, commentcode int, countfills float, countprints float, orderpos int)");
        Frontol("CREATE TABLE DocKind (ID int, code int)");
        Frontol("CREATE TABLE client (id int, code int)");
        // The codes differ from the ids: client id 1 has code 7, so a pass that saved the raw id
        // would be noticed.
        Frontol("INSERT INTO DocKind VALUES (1, 3); INSERT INTO client VALUES (1, 7)");
        // Document 2 has neither client nor employee and must still be read. Document 3, with
        // cheque number 0, is there for the shift close that some tests add.
        Frontol("INSERT INTO document (id, chequenumber, chequetype, ecrsession, DocKindID, clientid, employeecode) "
                "VALUES (1, 20, 1, 5, 1, 1, 99), (2, 21, 1, 5, 1, NULL, NULL), (3, 0, 0, 5, 1, NULL, NULL)");
        // The payment row leaves most columns NULL, which the import has to accept as empty
        // values.
        Frontol("INSERT INTO tranzt (documentid, tranzcount, tranzdate, tranztime, tranztype, warecode, price, "
                "quantity, summ, summwd, ecrnumber, waremark) VALUES "
                "(1, 1, '2026-12-15', '09:00:00', 11, 101, 10, 1, 10, 10, 1, 'a'),"
                "(1, 2, '2026-12-15', '09:00:05', 40, NULL, NULL, NULL, 10, NULL, 1, NULL),"
                "(2, 3, '2026-12-15', '09:10:00', 11, 102, 20, 2, 40, 40, 1, NULL)");
        m_entry.connectString = testsupport::SqliteConnect(m_file).c_str();
        m_entry.odbcMode = true;
    }
    // Accepts several statements in one text. A failed one marks the test as failed but returns
    // from this helper only.
    void Frontol(const std::string& sql) { ASSERT_TRUE(uploadtest::RunEach(*m_frontol, sql)); }
    std::string m_file;
    std::unique_ptr<testsupport::OdbcSession> m_frontol;
};

TEST_F(FrontolOdbc, TransactionsWaitForTheShiftClose)
{
    // Without a shift close everything is saved and nothing staged.
    EXPECT_FALSE(Run()) << Log();
    // An empty code and ic 0 mark rows that no document has been made of; these are the rows the
    // shift close picks up later.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE code = '' AND ic = 0"), "3");
    // Still 0, so the next pass reads the same transactions again until the shift is closed.
    EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'K1'"), "0");
    EXPECT_EQ(Staged("chnum").size(), 0u);

    // The close stages the fiscal register's unposted rows in order.
    Frontol("INSERT INTO tranzt (documentid, tranzcount, tranzdate, tranztime, tranztype, ecrnumber) VALUES "
            "(3, 4, '2026-12-15', '22:00:00', 61, 1)");
    EXPECT_TRUE(Run()) << Log();
    // The first three were read a second time and replaced their earlier copies, so the close adds
    // just one row.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "4");
    // The payment of 10 has gone to cheque 20, and both lines carry the time of the close, not of
    // their sale.
    EXPECT_EQ(Staged("chnum, nn, kolp, summabn, z_date"),
              (Rows{{"20", "G101      ", "1", "10", "2026-12-15 22:00:00"},
                    {"21", "G102      ", "2", "0", "2026-12-15 22:00:00"}}));
    EXPECT_EQ(Query("SELECT lasttranscount, lastdownload FROM sprequipment WHERE code = 'K1'"),
              (Rows{{"4", "2026-12-15 22:00:00"}}));
    // The client is the code 7 looked up through the client table, and the manager is the
    // document's employee code.
    EXPECT_EQ(Query("SELECT document_client, manager FROM frontol__tranzt WHERE tranzcount = 1"), (Rows{{"7", "99"}}));
    // Nothing newer: nothing read.
    Pg("DELETE FROM " + m_staging);
    // The stored number is now 4 and the source has nothing above it. Such a pass returns false,
    // and the log line ends with the count 0.
    EXPECT_FALSE(Run());
    EXPECT_NE(Log().find("Данные из базы данных Фронтол выбраны 'Касса 1' (K1). 0"), std::string::npos);
}

TEST_F(FrontolOdbc, NotKeptTransactionsGoOnceStaged)
{
    m_entry.noSaveTrans = true;
    // Type 63 closes the shift here, where the test above uses 61; both must release the waiting
    // lines.
    Frontol("INSERT INTO tranzt (documentid, tranzcount, tranzdate, tranztime, tranztype, ecrnumber) VALUES "
            "(3, 4, '2026-12-15', '22:00:00', 63, 1)");
    EXPECT_TRUE(Run()) << Log();
    EXPECT_EQ(Staged("chnum").size(), 2u);
    // The rows are saved while they wait for the close and removed once staged, so the table ends
    // up empty.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "0");
}

TEST_F(FrontolOdbc, DataSourceByNameAndBadSources)
{
    // A data source name of the ODBC settings.
    std::ofstream(getenv("ODBCINI"), std::ios::app)
        << "[FrontolK1]\nDriver=" << testsupport::kSqliteDriverAlias << "\nDatabase=" << m_file << "\n";
    // The connect string is cleared so that the pass has to use the data source name.
    m_entry.connectString = "";
    m_entry.odbcSource = "FrontolK1";
    Run();
    // The result of Run is not checked, because without a shift close it is false even on success.
    // The three saved rows show that the source was reached.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "3") << Log();

    m_entry.odbcSource = "NoSuchSource";
    EXPECT_FALSE(Run());
    EXPECT_NE(Log().find("Не удалось подключиться к источнику данных ODBC NoSuchSource. Драйвер вернул ошибку '"),
              std::string::npos)
        << Log();
    // A database without the Frontol tables.
    m_entry.odbcSource = "";
    // SQLite opens a missing file as an empty database, so the connection succeeds and the failure
    // comes from the first query, with the driver's own text in the log.
    m_entry.connectString = testsupport::SqliteConnect(m_dir + "/empty.db").c_str();
    EXPECT_FALSE(Run());
    EXPECT_NE(Log().find("no such table"), std::string::npos) << Log();
}

}  // namespace
