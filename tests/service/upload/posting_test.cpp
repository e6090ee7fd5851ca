// The posting of a worker's staging table into documents against
// PostgreSQL: documents of the seven kinds with their headers, lines,
// barcodes and totals, the links of the imported transactions, the
// document dates, the validation scripts, and a pass that fails part way
// (nothing of it stays, and its rows wait for the next posting).
#include <gtest/gtest.h>

#include <memory>

#include "core/text/cstring.h"
#include "service/upload/documentgroup.h"
#include "service/upload/equploader.h"
#include "support/odbc_query.h"
#include "upload_test_util.h"

namespace {

using testsupport::Rows;
using uploadtest::Pg;
using uploadtest::Query;
using uploadtest::Value;

// One staged row; the defaults make a sale of register P1.
struct StagedRow {
    // Stage writes these fields unchecked, so a test overrides only what it is about. The expected
    // results lean on the defaults: a row of quantity 1 and amount 10 posts as one document of 10,
    // and an unlinked day such as this one is dated 23:59:59 in the document.
    std::string date = "2026-12-05 10:15:00";
    std::string doccode = "008";
    int docid = 0;
    std::string nn = "G1";
    std::string sCode;
    std::string nnname = "Товар";
    std::string ed = "шт";
    std::string kodn;
    std::string kkmcode = "P1";
    // With 0 the header shows the register's name alone ("Касса 2"); another value adds it as a
    // suffix, as 2 does in "(ФР 2)".
    int frCode = 0;
    int ksnum = 3;
    std::string firm = "F1";
    std::string sklad = "S1";
    std::string kskod = "KS1";
    std::string client;
    double kolp = 1;
    double cena = 10;
    double summa = 10;
    double summasale = 10;
    double summabn = 0;
    // Three characters carry two codes: the first gives the payment type and the last two the line
    // type. "103" is posted as payment type 001 and line type 003, "001" as 000 and 001.
    std::string type = "001";
    std::string barcode;
    // Left empty, it is staged as 1900-01-01, which the posting is expected to treat as having no
    // shift-close date.
    std::string zDate;
    // The identity of the frontol__tranzt row that this row came from. The posting finds the
    // transaction to link by it; 0 ties the row to none.
    int identity = 0;
};

// Makes an SQL literal by writing each apostrophe twice: Д'Артаньян becomes 'Д''Артаньян'. Other
// bytes pass through unchanged, which lets the barcode separator 0xA4 reach the staging table as
// it is.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// ExactNumberText keeps 10.0004 as 10.0004, which BarcodesFollowTheExactPrice needs: a fixed three
// decimals would make it equal to 10. The temporary CString lives until its text has been copied
// into the returned string.
std::string Number(double x)
{
    return CString(ExactNumberText(x)).GetText();
}

// Fixture over a real database whose tables outlive a test, so SetUp clears them before each one.
// The usual order in a test is Options if needed, Uploader(), Stage for each row, PostDocuments,
// then queries on the document tables. Stage works on the staging table of m_uploader, so
// Uploader() must have been called first.
class Posting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before a test and not after it, so rows left by an aborted test can't reach the
        // next one. The checks count whole tables, and a leftover document would break them.
        std::string clear = "DELETE FROM frontol__tranzt; DELETE FROM spr000; DELETE FROM barcodes; DELETE FROM "
                            "sprskl; DELETE FROM sprrsfirm; DELETE FROM specviewpoints_obj; DELETE FROM sprres_ed;"
                            "DELETE FROM sprequipment WHERE code LIKE 'P%'; DELETE FROM param WHERE param LIKE "
                            "'TDMSUPLOAD%' OR param LIKE 'ACCOUNTS%' OR param = 'DEFAULTVIEWPOINT';";
        // The seven document kinds: each has a header table spr and a line table spec with the
        // same code. A new kind must be added here, or its documents will leak from test to test.
        for (const char* code : {"001", "002", "003", "007", "008", "019", "046"})
            clear += std::string("DELETE FROM spr") + code + "; DELETE FROM spec" + code + ";";
        Query(clear);
        // The rows are picked in contrasting pairs. P1 has apostrophes in its name to exercise
        // escaping; S2 has sum accounting and S1 has not; of the two accounts of F1 only the one
        // with fmain = 1 may appear in a header. ACCOUNTS008 concerns sales only, and
        // DEFAULTVIEWPOINT selects which validation scripts apply.
        Query("INSERT INTO sprequipment (code, name, type) VALUES ('P1', 'Касса ''Север''', 'ККМ'), ('P2', 'Касса 2', "
              "'ККМ');"
              "INSERT INTO sprskl (code, branch, f_summaaccounting) VALUES ('S1', 'B1', 0), ('S2', 'B2', 1);"
              "INSERT INTO sprrsfirm (firm, rs, fmain) VALUES ('F1', 'RS-OTHER', 0), ('F1', 'RS-MAIN', 1);"
              "INSERT INTO param (param, value) VALUES ('ACCOUNTS008', 'A1,A2'), ('DEFAULTVIEWPOINT', 'VP')");
        m_log = testsupport::TempDir() + "/posting.log";
        // The default splits sales by register, fiscal register and shift, with both date options
        // off. Tests that need another grouping call Options again.
        Options(1, 1, 1, 0, 0);
    }
    void TearDown() override
    {
        // The uploader goes before the triggers are dropped: DROP TRIGGER takes an exclusive lock
        // on its table and would wait for a connection that still had a transaction open there.
        // TearDown also runs after a failed ASSERT, so a failing trigger can't outlive its test.
        m_uploader.reset();
        Query("DROP TRIGGER IF EXISTS posting_test_fail ON spr000; DROP TRIGGER IF EXISTS posting_test_fail ON "
              "spec008; DROP TRIGGER IF EXISTS posting_test_skip ON spec008");
    }

    // Replaces the whole TDMSUPLOAD group, so it also removes the TDMSUPLOAD_TIMEOUTFILE row that
    // StartFileWorker adds; call it before that method. An existing uploader sees the new values
    // only when its parameters are read again, which Uploader() does.
    void Options(int byKkm, int byFr, int byKs, int date61, int date63)
    {
        Query("DELETE FROM param WHERE param LIKE 'TDMSUPLOAD%';"
              "INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_BYKKM', '" +
              std::to_string(byKkm) + "'), ('TDMSUPLOAD_BYFR', '" + std::to_string(byFr) + "'), ('TDMSUPLOAD_BYKS', '" +
              std::to_string(byKs) + "'), ('TDMSUPLOAD_DATE61', '" + std::to_string(date61) +
              "'), ('TDMSUPLOAD_DATE63', '" + std::to_string(date63) + "')");
    }

    // A worker's uploader, connected, with its staging table made.
    CEQUploader& Uploader()
    {
        // Made on first use and then kept, so later calls in a test return the same object and
        // connection. After m_uploader.reset() the next call builds a new one.
        if (!m_uploader) {
            m_uploader = std::make_unique<CEQUploader>(false, false);
            m_uploader->m_connect = testsupport::PgServiceConnect().c_str();
            m_uploader->m_logFileName = m_log.c_str();
            EXPECT_TRUE(m_uploader->EnsureConnected());
        }
        // Read on every call and not only at creation, because this is what starts a cycle: it
        // picks up changed options and, once the earlier rows are posted, leaves the staging table
        // empty. The tests therefore call Uploader() before staging and not between Stage and
        // PostDocuments.
        EXPECT_TRUE(m_uploader->ReadParameters()) << Log();
        return *m_uploader;
    }

    // Adds one row to the staging table of the current uploader. The values follow the order of
    // the column list by position only, so a new column must go to the same place in both.
    void Stage(const StagedRow& r)
    {
        Pg("INSERT INTO " + std::string(m_uploader->GetStagingTable().GetText()) +
           " (date, doccode, docid, nn, s_code, nnname, ed, kodn, kkmcode, fr_code, ksnum, firm, sklad, kskod, "
           "client, kolp, cena, summa, summasale, summabn, type, barcode, z_date, identity_column) VALUES (" +
           Quoted(r.date) + ", " + Quoted(r.doccode) + ", " + std::to_string(r.docid) + ", " + Quoted(r.nn) + ", " +
           Quoted(r.sCode) + ", " + Quoted(r.nnname) + ", " + Quoted(r.ed) + ", " + Quoted(r.kodn) + ", " +
           Quoted(r.kkmcode) + ", " + std::to_string(r.frCode) + ", " + std::to_string(r.ksnum) + ", " +
           Quoted(r.firm) + ", " + Quoted(r.sklad) + ", " + Quoted(r.kskod) + ", " + Quoted(r.client) + ", " +
           Number(r.kolp) + ", " + Number(r.cena) + ", " + Number(r.summa) + ", " + Number(r.summasale) + ", " +
           Number(r.summabn) + ", " + Quoted(r.type) + ", " + Quoted(r.barcode) + ", " +
           (r.zDate.empty() ? std::string("'1900-01-01'") : Quoted(r.zDate)) + ", " + std::to_string(r.identity) + ")");
    }

    // A transaction copy in frontol__tranzt; its identity.
    int Transaction()
    {
        // The row always names P1, even when the staged row belongs to P2; the link under test
        // goes by identity and not by register. Its code and ic are left to their defaults, which
        // the failure tests count as unlinked: blank and 0.
        return std::stoi(Value("INSERT INTO frontol__tranzt (equipment) VALUES ('P1') RETURNING identity_column"));
    }

    std::string Log() { return uploadtest::ReadText(m_log); }

    // The files worker with the registers' rows of the test.
    std::unique_ptr<CEQUploader> StartFileWorker()
    {
        // The row has to be there before the worker starts. A plain INSERT is enough because SetUp
        // has removed every TDMSUPLOAD parameter and Options doesn't write this one.
        Query("INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTFILE', '1')");
        return uploadtest::StartWorker(false, false, m_log);
    }

    std::string m_log;
    // Null until Uploader() is called. The file worker tests leave it null, since StartFileWorker
    // returns a separate object that the test itself owns.
    std::unique_ptr<CEQUploader> m_uploader;
};

TEST_F(Posting, SalesPerRegisterWithLinesBarcodesAndTotals)
{
    CEQUploader& uploader = Uploader();
    const int t1 = Transaction(), t2 = Transaction(), t3 = Transaction(), t4 = Transaction();
    StagedRow r;
    // Register P1, fiscal register 2: one goods item at two prices, paid
    // by card (type 103), a return, and a name with an apostrophe.
    r.frCode = 2;
    r.type = "103";
    // The price with discount isn't staged but derived: 18 / 2 gives the cenasale of 9 expected in
    // the line, beside the plain price of 10.
    r.kolp = 2, r.cena = 10, r.summa = 20, r.summasale = 18, r.summabn = 18;
    r.barcode = "4600000000017\xA4"
                "MARK-1";
    r.identity = t1;
    Stage(r);
    // Same goods and type as the row before, but price 12 instead of 10, so it must become a
    // second line and not raise the quantity of the first to 3.
    r.kolp = 1, r.cena = 12, r.summa = 12, r.summasale = 12, r.summabn = 12;
    r.barcode = "\xA4\xA4\xA4";
    r.identity = t2;
    Stage(r);
    r.type = "002", r.nn = "G'2", r.nnname = "Д'Артаньян", r.ed = "у'п", r.kodn = "0'";
    // The return has no card part, so summabn stays out of step with summa and shows that the
    // totals are added up separately.
    r.kolp = -1, r.cena = 5, r.summa = -5, r.summasale = -5, r.summabn = 0;
    r.barcode = std::string(160, '7');
    r.identity = t3;
    Stage(r);
    // Register P2, fiscal register 0: its own document.
    StagedRow other;
    other.kkmcode = "P2";
    other.identity = t4;
    Stage(other);

    // An ASSERT, since the checks below mean nothing without documents; the log is printed because
    // it holds the reason of a failure.
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_FALSE(uploader.HasUnpostedRows());
    // Totals of the first header: summa 20 + 12 - 5 = 27, summasale 18 + 12 - 5 = 25, summabn 18 +
    // 12 + 0 = 30. The return lowers the first two through its negative amounts.
    const Rows headers = Query("SELECT kkmlist, ksnum, firm, rs, sklad, branch, kskod, cur, cur_rate, "
                               "f_autogenerated, f_summaaccounting, summa, summasale, summabn, date, accounts "
                               "FROM spr008 ORDER BY kkmlist");
    EXPECT_EQ(headers, (Rows{{"Касса 'Север' (ФР 2)", "3", "F1", "RS-MAIN", "S1", "B1", "KS1", "RUB", "1", "1", "0",
                              "27", "25", "30", "2026-12-05 23:59:59", "A1,A2"},
                             {"Касса 2", "3", "F1", "RS-MAIN", "S1", "B1", "KS1", "RUB", "1", "1", "0", "10", "10", "0",
                              "2026-12-05 23:59:59", "A1,A2"}}));
    const std::string p1 = Value("SELECT identity_column FROM spr008 WHERE kkmlist LIKE 'Касса ''С%'");
    // Lines split by price and type: payment type from the first
    // character, line type from the last two; names escaped; ordered by
    // alcohol code (the long barcode reads as an excise mark), quantity,
    // goods and price.
    EXPECT_EQ(Query("SELECT type, paytype, nn, ed, kodn, kolp, cena, summa, cenasale, summasale, sklad, nnname FROM "
                    "spec008 WHERE ic = " +
                    p1 + " ORDER BY identity_column"),
              (Rows{{"003", "001", "G1", "шт", "", "1", "12", "12", "12", "12", "S1", "Товар"},
                    {"003", "001", "G1", "шт", "", "2", "10", "20", "9", "18", "S1", "Товар"},
                    {"002", "000", "G'2", "у'п", "0'", "-1", "5", "-5", "5", "-5", "S1", "Д'Артаньян"}}));
    // Barcode rows: two of the first line, none of "¤¤¤", the long one cut
    // to 150 characters with the sign of a return.
    EXPECT_EQ(Query("SELECT b.nn, b.barcode, b.kolp, s.cena FROM barcodes b JOIN spec008 s ON s.identity_column = "
                    "b.spec_ic WHERE b.ic = " +
                    p1 + " AND b.code = '008' ORDER BY b.identity_column"),
              (Rows{{"G1", "4600000000017", "1", "10"},
                    {"G1", "MARK-1", "1", "10"},
                    {"G'2", std::string(150, '7'), "-1", "5"}}));
    // The alcohol code is the first 19 of the barcode's 160 digits. Having one is what puts this
    // line last, although its quantity of -1 is the smallest: the code is compared before the
    // quantity.
    EXPECT_EQ(Value("SELECT alcocode FROM spec008 WHERE nn = 'G''2'"), std::string(19, '7'));
    // Every transaction points at its document.
    EXPECT_EQ(Query("SELECT code, ic = " + p1 + " FROM frontol__tranzt WHERE identity_column IN (" +
                    std::to_string(t1) + ", " + std::to_string(t2) + ", " + std::to_string(t3) + ")"),
              (Rows{{"008", "1"}, {"008", "1"}, {"008", "1"}}));
    // The fourth transaction must lead to the other register's document, which would fail if the
    // pass linked its transactions to one document.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt t JOIN spr008 d ON d.identity_column = t.ic WHERE "
                    "d.kkmlist = 'Касса 2'"),
              "1");
    // Each posted document also has a row in spr000, so two sales documents give two rows.
    EXPECT_EQ(Value("SELECT count(*) FROM spr000 WHERE code = '008'"), "2");
}

TEST_F(Posting, OneSalesDocumentForAllRegistersAndSumAccounting)
{
    // Set before Uploader(), which reads the parameters. With the three splits off, the header can
    // name no single register or shift and shows "все ККМ" and 0 instead.
    Options(0, 0, 0, 0, 0);
    CEQUploader& uploader = Uploader();
    StagedRow r;
    r.sklad = "S2";  // sum accounting: totals and barcodes, no lines
    r.frCode = 1;
    r.barcode = "BC1";
    Stage(r);
    // Differs from the first row in register, fiscal register and shift, the three things that
    // would otherwise split the document. The total is 10 + 12.5 = 22.5, so a row of quantity 0
    // still counts with its amount.
    r.kkmcode = "P2", r.frCode = 2, r.ksnum = 4, r.kolp = 0, r.summa = 12.5, r.summasale = 12.5;
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Query("SELECT kkmlist, ksnum, f_summaaccounting, summa, branch FROM spr008"),
              (Rows{{"все ККМ", "0", "1", "22.5", "B2"}}));
    EXPECT_EQ(Value("SELECT count(*) FROM spec008"), "0");
    // Without lines there is no identity to point at, so spec_ic is 0 here. Both staged rows carry
    // BC1 and each gives its own barcode row.
    EXPECT_EQ(Query("SELECT barcode, spec_ic FROM barcodes ORDER BY identity_column"),
              (Rows{{"BC1", "0"}, {"BC1", "0"}}));
}

TEST_F(Posting, GoodsDocumentsOfEachKind)
{
    CEQUploader& uploader = Uploader();
    // The coefficient belongs to the unit кор, while the rows below are in шт. Document 046 must
    // not borrow it, hence its expected koef_e and koef_c of 1.
    Query("INSERT INTO sprres_ed (code, barcode, ed, koef) VALUES ('G1', '', 'кор', 12)");
    StagedRow r;
    r.type = "000";
    // The literal is cut after the separator because a hex escape swallows every hex digit that
    // follows: "\xA4B2" in one piece would be read as a single escape and not as 0xA4 and "B2".
    r.barcode = "B1\xA4"
                "B2";
    // 001 and 002: the greatest client of the group; 002 and 019 write
    // barcodes summed, not split.
    for (const char* code : {"001", "002", "003", "019", "046", "007", "005"}) {
        r.doccode = code;
        r.client = "C1";
        // The two rows of a kind differ in client and sign but share goods and price, so they fall
        // into one document with one line: quantity 2 - 1 = 1, amount 20 - 10 = 10.
        r.kolp = 2, r.summa = 20;
        Stage(r);
        r.client = "C2";
        r.kolp = -1, r.summa = -10;
        Stage(r);
    }
    // 046: a unit without a coefficient; 007: a row without a goods code.
    r.doccode = "046", r.ed = "шт", r.nn = "G9", r.kolp = 3;
    Stage(r);
    r.doccode = "007", r.nn = "", r.sCode = "S5";
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();

    EXPECT_EQ(Query("SELECT client, summa, sklad, rs FROM spr001"), (Rows{{"C2", "10", "S1", "RS-MAIN"}}));
    EXPECT_EQ(Query("SELECT client, summa FROM spr002"), (Rows{{"C2", "10"}}));
    // Kinds 003 and 019 leave the client blank, although the rows have C1 and C2.
    EXPECT_EQ(Query("SELECT client, summa FROM spr003"), (Rows{{"", "10"}}));
    EXPECT_EQ(Query("SELECT client, summa FROM spr019"), (Rows{{"", "10"}}));
    // An 007 document is posted as incomplete with a total of 0: the staged quantity goes to
    // kolp_real, and kolp stays 0 in its line.
    EXPECT_EQ(Query("SELECT f_incomplete, summa FROM spr007"), (Rows{{"1", "0"}}));
    EXPECT_EQ(Value("SELECT count(*) FROM spr046"), "1");
    // One document for each of the six kinds staged here that the posting knows; sales aren't
    // among them.
    EXPECT_EQ(Value("SELECT count(*) FROM spr000"), "6");  // 005 is no kind of the posting

    EXPECT_EQ(Query("SELECT nn, kolp, cena, summa, sklad FROM spec001"), (Rows{{"G1", "1", "10", "10", "S1"}}));
    // The lines of 003 and 019 have a blank warehouse, unlike those of 001, which carry S1.
    EXPECT_EQ(Query("SELECT nn, kolp, sklad FROM spec003"), (Rows{{"G1", "1", ""}}));
    EXPECT_EQ(Query("SELECT nn, kolp, sklad FROM spec019"), (Rows{{"G1", "1", ""}}));
    EXPECT_EQ(Query("SELECT npp, nn, ed, kolp, packs, inside, koef_e, koef_c FROM spec046 ORDER BY npp"),
              (Rows{{"1", "G1", "шт", "1", "1", "1", "1", "1"}, {"2", "G9", "шт", "3", "3", "1", "1", "1"}}));
    EXPECT_EQ(Query("SELECT npp, nn, kolp_real, kolp FROM spec007"), (Rows{{"1", "G1", "1", "0"}}));
    // Split barcodes with the sign of each row; summed ones as they are.
    EXPECT_EQ(Query("SELECT barcode, kolp FROM barcodes WHERE code = '001' ORDER BY identity_column"),
              (Rows{{"B1", "1"}, {"B2", "1"}, {"B1", "-1"}, {"B2", "-1"}}));
    // One row for the whole line: the text keeps its separator and the quantity is the sum 2 - 1 =
    // 1. Splitting would have given four rows, as for 001.
    EXPECT_EQ(Query("SELECT barcode, kolp FROM barcodes WHERE code = '002'"), (Rows{{"B1\xA4"
                                                                                     "B2",
                                                                                     "1"}}));
    EXPECT_EQ(Query("SELECT barcode, kolp FROM barcodes WHERE code = '019'"), (Rows{{"B1\xA4"
                                                                                     "B2",
                                                                                     "1"}}));
    // Two staged rows with two barcodes each make 4.
    EXPECT_EQ(Value("SELECT count(*) FROM barcodes WHERE code = '003'"), "4");
    // G1 gives 2 rows of 2 barcodes, and the extra G9 row adds 2 more: 6.
    EXPECT_EQ(Value("SELECT count(*) FROM barcodes WHERE code = '046'"), "6");
    EXPECT_EQ(Value("SELECT count(*) FROM barcodes WHERE code = '007' AND nn = 'G1'"), "4");
}

TEST_F(Posting, PackingCoefficientOfTheUnit)
{
    CEQUploader& uploader = Uploader();
    // koef_c is the inverse of koef_e: 1 / 4 = 0.25. A stored coefficient of 0 has no inverse, so
    // it has to count as 1, just like a unit with no coefficient.
    Query("INSERT INTO sprres_ed (code, barcode, ed, koef) VALUES ('G1', '', 'кор', 4), ('G2', '', 'пач', 0)");
    StagedRow r;
    r.doccode = "046", r.ed = "кор", r.kolp = 2;
    Stage(r);
    r.nn = "G2", r.ed = "пач";
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Query("SELECT nn, koef_e, koef_c FROM spec046 ORDER BY npp"),
              (Rows{{"G1", "4", "0.25"}, {"G2", "1", "1"}}));
}

TEST_F(Posting, DocumentDates)
{
    CEQUploader& uploader = Uploader();
    StagedRow r;
    Stage(r);  // an earlier day: its last second
    // The day comes from the database server, because that clock decides here what today is. The
    // time 00:00:01 is far from the present for most of the day, so a document that merely copied
    // the staged time would show.
    const std::string today = Value("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD') || ' 00:00:01'");
    r.date = today, r.kkmcode = "P2";
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Value("SELECT date FROM spr008 WHERE kkmlist LIKE 'Касса ''%'"), "2026-12-05 23:59:59");
    // A document of the current day takes the time of posting. The margin of 600 seconds allows
    // for a slow run.
    EXPECT_EQ(Value("SELECT abs(extract(epoch FROM date - LOCALTIMESTAMP)) < 600 FROM spr008 WHERE kkmlist = "
                    "'Касса 2'"),
              "1");

    // With the shift-close dates: the group's z_date, or its own day.
    Options(1, 1, 1, 0, 1);
    // The same uploader as before under another name; the call makes it read the new options and
    // start with an empty staging table.
    CEQUploader& next = Uploader();
    r.date = "2026-12-06 09:00:00", r.zDate = "2026-12-06 23:10:05", r.kkmcode = "P1";
    Stage(r);
    // With no shift-close date the document gets the start of its own day, 00:00:00, and not the
    // 23:59:59 used when the option is off.
    r.zDate = "", r.kkmcode = "P2";
    Stage(r);
    ASSERT_TRUE(next.PostDocuments()) << Log();
    // The range leaves out the documents of the first pass, which are still in the table.
    EXPECT_EQ(Query("SELECT date FROM spr008 WHERE date >= '2026-12-06' AND date < '2026-12-07' ORDER BY date"),
              (Rows{{"2026-12-06 00:00:00"}, {"2026-12-06 23:10:05"}}));
}

TEST_F(Posting, ValidationScriptSeesTheDocument)
{
    // The script reads its values through [[...]] fields, and the ndoc it writes shows what each
    // was replaced by. The other two rows must have no effect: one belongs to a viewpoint that
    // isn't the default, the other is only whitespace. Apostrophes in the scripts are doubled
    // because they sit inside an SQL literal.
    Query("INSERT INTO specviewpoints_obj (code, objtype, objcode, valid_ex) VALUES ('VP', 'DOC', '008', "
          "'__sql { UPDATE spr008 SET ndoc = ''[[objcode]]/[[_ТИПОБЪЕКТА]]/[[callingPlace]]/[[firm]]'' WHERE "
          "identity_column = [[identity_column]] }'),"
          "('OTHER', 'DOC', '001', '__sql { UPDATE spr001 SET ndoc = ''wrong'' }'),"
          "('VP', 'DOC', '001', ' \t')");
    CEQUploader& uploader = Uploader();
    StagedRow r;
    Stage(r);
    r.doccode = "001";
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Value("SELECT ndoc FROM spr008"), "008/DOC/SERVICE/F1");
    // Blank means that the script of viewpoint OTHER didn't run, while the successful posting
    // shows that the whitespace script was no error.
    EXPECT_EQ(Value("SELECT ndoc FROM spr001"), "");
}

TEST_F(Posting, NothingToPostCommitsNothing)
{
    CEQUploader& uploader = Uploader();
    StagedRow r;
    // A code that is none of the posting's kinds. Having nothing to post counts as success, so
    // PostDocuments must return true and not false.
    r.doccode = "555";
    Stage(r);
    EXPECT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Value("SELECT count(*) FROM spr000"), "0");
    // The normalising updates still ran: the date is a day.
    EXPECT_EQ(Pg("SELECT date FROM " + std::string(uploader.GetStagingTable().GetText())),
              (Rows{{"2026-12-05 00:00:00"}}));
}

// A failure in the third of five documents leaves none of them and no
// transaction marked: a failing procedure, then a failing line (the
// builder's failure rolls back too).
TEST_F(Posting, AFailureLeavesNothingOfThePass)
{
    Query("CREATE OR REPLACE FUNCTION posting_test_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "RAISE EXCEPTION 'posting test failure'; END $$");
    // The first pass fails at the document's row in spr000, the second at a line in spec008, so
    // both ways out of the posting have to undo the work.
    for (const char* table : {"spr000", "spec008"}) {
        SCOPED_TRACE(table);
        // The trigger of the first pass has to go, or the second could fail on spr000 again
        // instead of on its line. Old transactions go too, so the count below concerns this pass
        // alone.
        Query("DROP TRIGGER IF EXISTS posting_test_fail ON spr000; DROP TRIGGER IF EXISTS posting_test_fail ON "
              "spec008; DELETE FROM frontol__tranzt");
        CEQUploader& uploader = Uploader();
        StagedRow r;
        for (int docid = 1; docid <= 5; ++docid) {
            r.docid = docid;
            r.kkmcode = "P" + std::to_string(docid);
            // Document 3 is marked in both firm and goods; the trigger's WHEN clause looks at one
            // of them, depending on the table.
            r.firm = docid == 3 ? "BAD" : "F1";
            r.nn = docid == 3 ? "BAD" : "G1";
            r.identity = Transaction();
            Stage(r);
        }
        Query(std::string("CREATE TRIGGER posting_test_fail BEFORE INSERT ON ") + table + " FOR EACH ROW WHEN (NEW." +
              (std::string(table) == "spr000" ? "firm" : "nn") + " = 'BAD') EXECUTE FUNCTION posting_test_fail()");
        EXPECT_FALSE(uploader.PostDocuments());
        EXPECT_TRUE(uploader.HasUnpostedRows());
        // Documents 1 and 2 raise no error of their own, so empty tables mean that the whole pass
        // is undone and not just the document that failed.
        EXPECT_EQ(Value("SELECT count(*) FROM spr008"), "0");
        EXPECT_EQ(Value("SELECT count(*) FROM spec008"), "0");
        EXPECT_EQ(Value("SELECT count(*) FROM spr000"), "0");
        EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE code <> '' OR ic <> 0"), "0");
        EXPECT_NE(Log().find("posting test failure"), std::string::npos) << Log();
        // A kept uploader would hold on to its unposted rows, and the second pass would start with
        // the five rows of the first. A new one begins afresh.
        m_uploader.reset();
    }
}

// After a failed posting the next cycle keeps the staged rows, adds its
// own and posts them all.
TEST_F(Posting, UnpostedRowsWaitForTheNextPosting)
{
    Query("CREATE OR REPLACE FUNCTION posting_test_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "RAISE EXCEPTION 'posting test failure'; END $$;"
          "CREATE TRIGGER posting_test_fail BEFORE INSERT ON spr000 FOR EACH ROW EXECUTE FUNCTION "
          "posting_test_fail()");
    CEQUploader& uploader = Uploader();
    StagedRow r;
    r.identity = Transaction();
    Stage(r);
    EXPECT_FALSE(uploader.PostDocuments());
    // Only the trigger is removed. The function may stay, since the tests create it with CREATE OR
    // REPLACE.
    Query("DROP TRIGGER posting_test_fail ON spr000");

    // The next cycle: the table stays, new rows join the old ones.
    const CString table = uploader.GetStagingTable();
    // Called directly, as the start of a new cycle. It must not empty the table here, because the
    // rows of the failed posting exist nowhere else in staged form.
    EXPECT_TRUE(uploader.ReadParameters());
    EXPECT_EQ(Pg("SELECT count(*) FROM " + std::string(table.GetText())), (Rows{{"1"}}));
    // Another register, so that the new row makes a second document instead of joining the waiting
    // one.
    r.kkmcode = "P2";
    r.identity = Transaction();
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Value("SELECT count(*) FROM spr008"), "2");
    // Both transactions are linked, the one from the failed posting included.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE code = '008' AND ic > 0"), "2");
    // Once posted, the next cycle starts with an empty table again.
    EXPECT_TRUE(uploader.ReadParameters());
    EXPECT_EQ(Pg("SELECT count(*) FROM " + std::string(uploader.GetStagingTable().GetText())), (Rows{{"0"}}));
}

// A line insert that answers no identity is a failure, not identity 0.
TEST_F(Posting, LineWithoutIdentityFails)
{
    // A BEFORE trigger that returns NULL makes PostgreSQL skip the row without an error: the
    // INSERT succeeds but returns no identity. Nothing but the missing answer tells the posting
    // that the line isn't there.
    Query("CREATE OR REPLACE FUNCTION posting_test_skip() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "RETURN NULL; END $$;"
          "CREATE TRIGGER posting_test_skip BEFORE INSERT ON spec008 FOR EACH ROW EXECUTE FUNCTION "
          "posting_test_skip()");
    CEQUploader& uploader = Uploader();
    StagedRow r;
    r.barcode = "B1";
    Stage(r);
    EXPECT_FALSE(uploader.PostDocuments());
    EXPECT_EQ(Value("SELECT count(*) FROM spr008"), "0");
    // Identity 0 would be hard to notice later, since barcode rows of sum accounting documents
    // have spec_ic 0 quite regularly.
    EXPECT_EQ(Value("SELECT count(*) FROM barcodes"), "0");
}

// Lines go to the server in INSERTs of many rows and barcode rows are read
// for the whole document: every barcode row points at its own line.
TEST_F(Posting, ManyLinesKeepTheirBarcodes)
{
    for (const char* code : {"008", "001", "002", "007"}) {
        SCOPED_TRACE(code);
        // Lines and barcodes are counted over whole tables, so those of the previous kind must go
        // first. The headers may stay; nothing here counts them.
        Query("DELETE FROM barcodes; DELETE FROM spec008; DELETE FROM spec001; DELETE FROM spec002; DELETE FROM "
              "spec007");
        CEQUploader& uploader = Uploader();
        const std::string table = uploader.GetStagingTable().GetText();
        Pg("DELETE FROM " + table);
        // Row i has goods G001 to G250, quantity 1 + i % 3, price 10 + i and barcode B followed by
        // i; row 1 is G001, quantity 2, price 11, amount 22. The quantity cycles through 1, 2 and
        // 3, so sorting by quantity moves lines away from their staging order, and a barcode
        // matched by position would land on the wrong line.
        Pg("INSERT INTO " + table +
           " (date, doccode, nn, nnname, ed, kkmcode, ksnum, firm, sklad, kskod, kolp, cena, summa, summasale, type, "
           "barcode, identity_column) SELECT '2026-12-05 10:15:00', '" +
           code +
           "', 'G' || lpad(i::text, 3, '0'), 'Товар ' || i, 'шт', 'P1', 3, 'F1', 'S1', 'KS1', 1 + i % 3, 10 + i, "
           "(1 + i % 3) * (10 + i), (1 + i % 3) * (10 + i), '001', 'B' || i, 0 FROM generate_series(1, 250) i");
        ASSERT_TRUE(uploader.PostDocuments()) << Log();
        const std::string spec = std::string("spec") + code;
        EXPECT_EQ(Value("SELECT count(*) FROM " + spec), "250");
        EXPECT_EQ(Value("SELECT count(*) FROM barcodes"), "250");
        // Recovers the barcode from the goods code: G010 loses its letter, then its leading zeros,
        // and gives B10. Only a barcode row joined to its own line passes, so the count falls
        // below 250 as soon as one points elsewhere.
        EXPECT_EQ(Value("SELECT count(*) FROM barcodes b JOIN " + spec +
                        " s ON s.identity_column = b.spec_ic WHERE b.nn = s.nn AND b.barcode = 'B' || "
                        "ltrim(substr(s.nn, 2), '0')"),
                  "250");
    }
}

// Prices equal at three decimals are two lines, each with its own marks.
TEST_F(Posting, BarcodesFollowTheExactPrice)
{
    CEQUploader& uploader = Uploader();
    StagedRow r;
    // Rounded to three decimals, both prices are 10.000. Matching barcodes to lines by such a text
    // would mix MARK-A and MARK-B.
    r.cena = 10, r.summa = 10, r.barcode = "MARK-A";
    Stage(r);
    r.cena = 10.0004, r.summa = 10.0004, r.barcode = "MARK-B";
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Query("SELECT s.cena, b.barcode FROM barcodes b JOIN spec008 s ON s.identity_column = b.spec_ic "
                    "ORDER BY s.cena"),
              (Rows{{"10", "MARK-A"}, {"10.0004", "MARK-B"}}));
}

// A warehouse without a row has no sum accounting: the document is whole.
TEST_F(Posting, WarehouseWithoutARow)
{
    CEQUploader& uploader = Uploader();
    StagedRow r;
    // S9 isn't in sprskl, so its lookup finds nothing. The branch stays blank and the flag 0, and
    // the lines must still be written, unlike for S2.
    r.sklad = "S9";
    Stage(r);
    // A line whose quantity sums to 0: its prices are its amounts.
    r.nn = "G0", r.kolp = 0, r.summa = 12.5, r.summasale = 12;
    Stage(r);
    ASSERT_TRUE(uploader.PostDocuments()) << Log();
    EXPECT_EQ(Query("SELECT f_summaaccounting, branch, summa FROM spr008"), (Rows{{"0", "", "22.5"}}));
    // For G0 a price of amount / quantity would divide by 0; instead cena takes the amount 12.5
    // and cenasale the discounted 12.
    EXPECT_EQ(Query("SELECT nn, kolp, cena, cenasale FROM spec008 ORDER BY nn"),
              (Rows{{"G0", "0", "12.5", "12"}, {"G1", "1", "10", "10"}}));
}

// A plain TEST without the fixture: these functions turn text and numbers into text and need no
// database.
TEST(DocumentTexts, BarcodeListsAndNumbers)
{
    struct Case {
        const char* text;
        // Words as SplitBarcodes returns them: trimmed, empty ones between separators dropped, and
        // apostrophes already doubled for use in SQL, so " O'K " comes back as O''K.
        std::vector<std::string> words;
    } cases[] = {
        {"A", {"A"}},
        {"A\xA4"
         "B",
         {"A", "B"}},
        {"\xA4\xA4"
         "A\xA4\xA4\xA4"
         "B\xA4",
         {"A", "B"}},
        {"\xA4\xA4\xA4", {}},
        {"", {}},
        {"A\xA4 \xA4"
         "B",
         {"A"}},  // a blank word ends the list
        {" O'K ", {"O''K"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const CString& w : SplitBarcodes(c.text))
            got.emplace_back(w.GetText());
        EXPECT_EQ(got, c.words) << c.text;
    }
    // The limit of 150 characters holds for each word, and the rest is cut off without an error.
    EXPECT_EQ(SplitBarcodes(std::string(200, 'x').c_str())[0].GetLength(), 150);
    // Quantities are written with 5 decimals and amounts with 8, padded with zeros;
    // ExactNumberText adds no padding.
    EXPECT_EQ(QuantityText(2), CString("2.00000"));
    EXPECT_EQ(AmountText(-1.5), CString("-1.50000000"));
    EXPECT_EQ(ExactNumberText(10.0004), CString("10.0004"));
}

}  // namespace

namespace {

// The file worker end to end: transaction files of two registers become
// committed sales documents, per register and fiscal register.
TEST_F(Posting, FileWorkerPostsWhatItStaged)
{
    const std::string dir = testsupport::TempDir();
    const std::string k1 = dir + "/p1.txt", k2 = dir + "/p2.txt";
    // Two sales on different fiscal registers (ecr 1 and 2) in one file, so P1 must yield two
    // documents, of 6 and 4.
    uploadtest::WriteTransactionFile(
        k1, "n=1 type=11 pos=1 cheque=1 ware=0 price=3 qty=2 summ=6 summwd=6 chtype=1 ecr=1 barcode=BC1\n"
            "n=2 type=11 pos=1 cheque=2 ware=0 price=4 qty=1 summ=4 summwd=4 chtype=1 ecr=2\n");
    uploadtest::WriteTransactionFile(k2, "n=1 type=11 pos=1 cheque=1 ware=0 price=5 qty=1 summ=5 summwd=5 chtype=1 "
                                         "ecr=1\n");
    // The fixture's registers have no file path or upload flags, so they are replaced by rows the
    // file worker can act on.
    Query("DELETE FROM sprequipment WHERE code LIKE 'P%';"
          "INSERT INTO sprequipment (code, name, type, f_autoupload, f_fileflag, path_in, sklad, kskod, firm, fr_list) "
          "VALUES ('P1', 'Касса 1', 'ККМ', 1, 1, '" +
          k1 + "', 'S1', 'KS1', 'F1', '1;F1;2;F1'), ('P2', 'Касса 2', 'ККМ', 1, 1, '" + k2 +
          "', 'S1', 'KS1', 'F1', '1;F1')");
    auto worker = StartFileWorker();
    const char* posted = "SELECT count(*) FROM frontol__tranzt WHERE code = '008' AND ic > 0";
    // The three sales lines of the two files make three transactions. Waiting until all are linked
    // covers the whole way from reading a file to the committed document.
    EXPECT_TRUE(hosttest::WaitFor([&] { return Value(posted) == "3"; }, 30000)) << Log();
    // The worker is ended before the checks, so that no further cycle runs while the tables are
    // compared.
    worker.reset();
    EXPECT_EQ(Query("SELECT kkmlist, summa, summasale FROM spr008 ORDER BY kkmlist"),
              (Rows{{"Касса 1 (ФР 1)", "6", "6"}, {"Касса 1 (ФР 2)", "4", "4"}, {"Касса 2 (ФР 1)", "5", "5"}}));
    EXPECT_EQ(Query("SELECT d.kkmlist, s.kolp, s.cena FROM spec008 s JOIN spr008 d ON d.identity_column = s.ic "
                    "ORDER BY d.kkmlist"),
              (Rows{{"Касса 1 (ФР 1)", "2", "3"}, {"Касса 1 (ФР 2)", "1", "4"}, {"Касса 2 (ФР 1)", "1", "5"}}));
    // The line has quantity 2 but a single barcode, which counts as 1: split barcodes take only
    // the sign of the quantity.
    EXPECT_EQ(Query("SELECT barcode, kolp FROM barcodes"), (Rows{{"BC1", "1"}}));
}

// A register's file stays in its place while its posting fails: each cycle
// reads it again (its saved copies replaced, not added), and once a posting
// commits the file is moved away and its lines are in one document each.
TEST_F(Posting, FileWorkerKeepsItsFileUntilThePostingCommits)
{
    const std::string dir = testsupport::TempDir();
    const std::string k1 = dir + "/p1.txt";
    // Two sales with a payment of 6 for the first cheque between them. The payment is stored as a
    // transaction but makes no line; it shows up as the summabn of 6 in the document.
    uploadtest::WriteTransactionFile(
        k1, "n=1 type=11 pos=1 cheque=1 ware=0 price=3 qty=2 summ=6 summwd=6 chtype=1 ecr=1\n"
            "n=2 type=40 pos=1 cheque=1 aspects=2 pay=6 ecr=1\n"
            "n=3 type=11 pos=1 cheque=2 ware=0 price=4 qty=1 summ=4 summwd=4 chtype=1 ecr=1\n");
    Query("CREATE OR REPLACE FUNCTION posting_test_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "RAISE EXCEPTION 'posting test failure'; END $$;"
          "CREATE TRIGGER posting_test_fail BEFORE INSERT ON spr000 FOR EACH ROW EXECUTE FUNCTION "
          "posting_test_fail();"
          "DELETE FROM sprequipment WHERE code LIKE 'P%';"
          "INSERT INTO sprequipment (code, name, type, f_autoupload, f_fileflag, path_in, sklad, kskod, firm) "
          "VALUES ('P1', 'Касса 1', 'ККМ', 1, 1, '" +
          k1 + "', 'S1', 'KS1', 'F1')");
    auto worker = StartFileWorker();
    // Three failures mean that the file has been taken up in several cycles, which the count of
    // copies below depends on.
    ASSERT_TRUE(hosttest::WaitFor([&] { return hosttest::CountOf(Log(), "posting test failure") >= 3; }, 30000))
        << Log();
    EXPECT_TRUE(uploadtest::Exists(k1));
    EXPECT_EQ(uploadtest::ReadText(k1)[0], '#');
    // Still the three lines of the file; adding copies in each cycle would have given at least
    // nine by now.
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "3");
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt WHERE code <> ''"), "0");

    // Done while the worker is running, so that one of its next cycles can commit without a
    // restart.
    Query("DROP TRIGGER posting_test_fail ON spr000");
    // The file leaving its place is the sign to wait for, since it is moved only after the posting
    // has committed.
    ASSERT_TRUE(hosttest::WaitFor([&] { return !uploadtest::Exists(k1); }, 30000)) << Log();
    worker.reset();
    EXPECT_EQ(Value("SELECT count(*) FROM frontol__tranzt"), "3");
    // Only the sales, 1 and 3, are linked to the document; the payment, 2, has ic 0 and isn't in
    // the result.
    EXPECT_EQ(Query("SELECT tranzcount, code FROM frontol__tranzt WHERE ic > 0 ORDER BY tranzcount"),
              (Rows{{"1", "008"}, {"3", "008"}}));
    // 6 + 4 = 10 in one document: the failed cycles have added nothing to it.
    EXPECT_EQ(Query("SELECT summa, summabn FROM spr008"), (Rows{{"10", "6"}}));
    // Exactly one saved copy, so the failed cycles made none.
    EXPECT_EQ(hosttest::Output("ls " + dir + " | grep -c '^p1.txt.*bak$'"), "1\n");
}

}  // namespace
