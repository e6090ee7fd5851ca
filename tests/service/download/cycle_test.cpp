// The download worker's real cycle against PostgreSQL: the event script
// selects goods and discount schemes of the small shop, the preparation
// fills the job tables, and the register's job runs the goods and discount
// steps. The profile writes the tables it is given to files in the run
// folder with the file built-ins; a Python reader checks them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../host/host_test_util.h"
#include "service/download/eqdownloader.h"
#include "service/equipment/eqprofiles.h"
#include "shop_fixture.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using dltest::SetAction;
using dltest::SqlText;
using hosttest::Query;
using hosttest::WaitFor;

// A profile action that writes one query's rows (fields joined by ';') to a
// file of the folder.
std::string WriteRows(const std::string& file, const std::string& fields, const std::string& table,
                      const std::string& order)
{
    // Here table is a script expression, not quoted text: the script joins its value to the SELECT
    // at run time, so the caller passes a variable such as WARES that holds the cycle's table
    // name. The fields do sit inside the script's literal, so a quote in them must arrive doubled.
    return "FILEWRITELOG('" + file + "', QUERY('SELECT string_agg(" + fields + ", chr(10) ORDER BY " + order +
           ") FROM ' + " + table + "), false)";
}

TEST(DownloadCycle, GoodsAndDiscountsReachTheRegistersProfile)
{
    Query(dltest::kShop);
    const std::string dir = testsupport::TempDir();
    Query("DELETE FROM sprequipment; DELETE FROM speceqprofiles; DELETE FROM param_ex;"
          "DELETE FROM param WHERE param LIKE 'TDMSUPLOAD%';"
          "INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTDOWNLOAD', '1');"
          "INSERT INTO sprequipment (code, name, type, profile, sklad) VALUES ('K1', 'Касса', 'ККМ', 'P1', 'S1')");
    // The event script fills the selection tables through the names the worker hands it, turns
    // both kinds of download on and ends with true. The pattern N0% limits the goods to N01 to
    // N09, which is why the expected goods files stop at nine rows.
    Query("INSERT INTO param_ex (param, value) VALUES ('TDMSUPLOAD_DOWNLOADEVENT', '" +
          SqlText("QUERY('INSERT INTO ' + _WARETABLE + ' (code) SELECT code FROM sprres WHERE code LIKE ''N0%''');"
                  "QUERY('INSERT INTO ' + _DISCOUNTSCHEMTABLE + ' (code) SELECT code FROM sprmdiscount_schem');"
                  "_DOWNLOADWARE = true; _DOWNLOADDISCOUNTS = true; true") +
          "')");
    // A null barcode would make the whole joined text null, and string_agg skips nulls, so without
    // the coalesce such goods would be missing from the file.
    SetAction(204, WriteRows(dir + "/goods.csv", "trim(nn) || '';'' || cena || '';'' || coalesce(barcode, '''')",
                             "WARES", "nn"));
    // This action sees one item in NN and NAME, not a table. The nine rows expected from it show
    // that it runs once for each of the goods and that the file is appended to.
    SetAction(209, "FILEWRITELOG('" + dir + "/rows.csv', STRTRAN(NN, ' ', '') + ';' + NAME, false)");
    SetAction(221, WriteRows(dir + "/objects.csv",
                             "trim(schem) || '';'' || trim(nn) || '';'' || trim(card) || '';'' || trim(client) || "
                             "'';'' || trim(discount)",
                             "ОБЪЕКТЫ", "schem, nn, card, client"));

    const std::string log = dir + "/cycle.log";
    auto worker = std::make_unique<CEQDownloader>();
    worker->m_connect = testsupport::PgServiceConnect().c_str();
    worker->SetInstance("");
    ASSERT_TRUE(worker->Start(log.c_str()));
    ASSERT_TRUE(WaitFor([&] { return worker->GetCyclesDone() >= 1; }, 30000)) << testsupport::ReadFileBytes(log);
    // The worker goes before the comparison, so that a further cycle does not write to the files
    // while they are read.
    worker.reset();

    std::ofstream expected(dir + "/expected.txt");
    expected << "== goods.csv\n"
             << "N01;1;4600009\nN02;2;SN1\n";
    for (int n = 3; n <= 9; ++n)
        expected << "N0" << n << ";" << n << ";\n";
    expected << "== rows.csv\n";
    for (int n = 1; n <= 9; ++n)
        expected << "N0" << n << ";Товар " << n << "\n";
    // The fields are scheme, goods, card, client and discount. This scheme applies to a card, so
    // goods and client stay empty; the apostrophe in its code has to survive the SQL on the way.
    expected << "== objects.csv\n"
             << "SC'4;;C1;;D4\n";
    // The goods are written out because they follow no simple step: N01 is among them and N04 is
    // not.
    for (const char* nn : {"N01", "N02", "N06", "N08", "N10", "N12", "N14", "N16", "N18", "N20",
                           "N22", "N24", "N26", "N28", "N30", "N32", "N34", "N36", "N38", "N40"})
        expected << "SCH1;" << nn << ";;;D1\n";
    expected << "SCH2;;C201;;1100000000\nSCH2;;C202;;1100000000\nSCH3;;;K1;D3\nSCH3;;;K2;D3\n"
             << "SCH6;;C'9;;1100000001\nSCH7;;;K'5;D'7\n";
    // The reader is another process, so the buffered text has to reach the file first.
    expected.close();
    std::string out;
    const int status = testsupport::RunCommand(testsupport::PythonInterpreter() + " " +
                                                   testsupport::SupportScript("../../service/download/job_files.py") +
                                                   " " + dir + " " + dir + "/expected.txt",
                                               &out);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(status, 0) << out << "\n" << text.str();
}

}  // namespace
