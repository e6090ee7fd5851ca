// The download to registers on the PostgreSQL test cluster: the goods step
// of a register over 50,000 goods whose profile assigns and formats a few
// row variables in actions 209 to 211, beside Lua 5.4 and Python 3 doing the
// same assignments and formatting for 50,000 rows in the same run; and the
// discount-object build of three schemes (a goods group, a card-number
// range, a client folder) over 10,000 goods, 1,000 cards and 1,000 clients.
// The row pass (the read of the goods copy and actions 209 to 211 for every
// row) is timed by the profile itself: action 207 runs just before it and
// action 213 just after. Beside it stands what the row pass cannot go below:
// the same statement on the same copy read through the plain ODBC API with
// the same driver, so that the row pass shows as that read plus our part.
// An optional argument sets the goods count.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/plain_odbc.h"
#include "bench_timing.h"
#include "core/odbc/database.h"
#include "platform/tsql/tsql.h"
#include "service/download/eqdownloader.h"
#include "service/download/eqjob.h"
#include "service/equipment/eqdevice.h"
#include "service/equipment/eqprofiles.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr const char* kProgram = "bench_download";

// One connection, opened on the first call and kept until the program ends, serves the set-up and
// checks made by Sql and Value. The code being measured works through connections of its own, so
// whatever is prepared here has to be visible across sessions.
testsupport::OdbcSession& Session()
{
    static testsupport::OdbcSession session(testsupport::PgConnect());
    return session;
}

// The text may hold several statements separated by semicolons. On failure both the server's error
// and the whole text are reported, since the error alone would not tell which batch broke.
void Sql(const std::string& sql)
{
    const auto r = Session().Run(sql);
    if (!r.ok)
        bench::Fail(kProgram, r.error + "\n" + sql);
}

std::string Value(const std::string& sql)
{
    // A failed query, an empty result and a row without columns all count as failure, which keeps
    // the indexing of the first row and column below within bounds.
    const auto r = Session().Run(sql);
    if (!r.ok || r.rows.empty() || r.rows[0].empty())
        bench::Fail(kProgram, "no value: " + sql);
    return r.rows[0][0];
}

// Per row: a code and name line, the price with two decimals, the two put
// together with the stock.
const char* const kRowActions[3] = {
    "line = ALLTRIM(NN) + ';' + NAME",
    "price = STR(CENA, 10, 2)",
    "out = line + ';' + ALLTRIM(price) + ';' + STR(KOLP); count = count + 1",
};

// The step's time, the row pass's in *pass and the plain read of the row
// pass's statement in *plain (each the median of three).
double RowPass(int goods, const std::string& log, double* pass, double* plain)
{
    // The double quotes keep ## as part of an ordinary PostgreSQL table name, so the job's
    // connection sees the table too. Clearing first lets the benchmark be repeated on the same
    // cluster. Prices cycle through 1 to 1000: goods 1 costs 2, goods 999 costs 1000, goods 1000
    // costs 1 again. The same codes go into sprres with the same price.
    Sql("DELETE FROM speceqprofiles; DELETE FROM sprequipment; DELETE FROM sprres;"
        "DROP TABLE IF EXISTS \"##benchgoods\";"
        "INSERT INTO sprequipment (code, name, type, profile) VALUES ('K1', 'Касса', 'ККМ', 'P1');"
        "CREATE TABLE \"##benchgoods\" (nn char(10) DEFAULT '', nngroup char(20) DEFAULT '', f_hchild smallint "
        "DEFAULT 0, code char(20) DEFAULT '', name varchar(255) DEFAULT '', cena float DEFAULT 0, kolp float DEFAULT "
        "0, discount char(10) DEFAULT '', value varchar(1024) DEFAULT '', f_evaluate smallint DEFAULT 0, plu char(10) "
        "DEFAULT '', f_action int DEFAULT 0, dsc_value float DEFAULT 0);"
        "INSERT INTO \"##benchgoods\" (nn, code, name, cena) SELECT 'N' || n, 'M' || n, 'Товар ' || n, n % 1000 + 1 "
        "FROM generate_series(1, " +
        std::to_string(goods) +
        ") n;"
        "INSERT INTO sprres (code, cena_sale) SELECT 'N' || n, n % 1000 + 1 FROM generate_series(1, " +
        std::to_string(goods) + ") n");
    // The array index gives the action number: entry 0 is stored as action 209 and entry 2 as
    // action 211.
    for (int a = 0; a < 3; ++a) {
        std::string script;
        // Each single quote is doubled because the script is stored through an SQL literal: ';'
        // goes into the statement as '';'' and the table receives the original text.
        for (const char* p = kRowActions[a]; *p; ++p)
            script += *p == '\'' ? std::string("''") : std::string(1, *p);
        Sql("INSERT INTO speceqprofiles (code, action_id, action_script) VALUES ('P1', " + std::to_string(209 + a) +
            ", '" + script + "')");
    }
    // These two scripts bracket the row pass. They leave the elapsed ticks in the evaluator
    // variable passTime, which is read back after the step.
    Sql("INSERT INTO speceqprofiles (code, action_id, action_script) VALUES ('P1', 207, 'passStart = TICKCOUNT()'),"
        " ('P1', 213, 'passTime = TICKCOUNT() - passStart')");
    // This connection serves the profile scripts alone; every run opens another for its job. Being
    // declared before profiles, it is destroyed after it.
    std::unique_ptr<CDatabase> db(ConnectDatabase("b", log.c_str(), testsupport::PgConnect().c_str()));
    if (!db)
        bench::Fail(kProgram, "no connection");
    CEQProfileScripts profiles(db.get(), log.c_str());
    // The code and profile must match the rows inserted above: K1 in sprequipment, and P1, under
    // which the five action scripts are stored.
    EQDeviceEntry entry;
    entry.code = "K1";
    entry.name = "Касса";
    entry.type = "ККМ";
    entry.profile = "P1";
    EQDownloadJobParams params;
    params.tables[kJobGoods] = "##benchgoods";
    params.tables[kJobGeneratedFiles] = "##benchgoods_files";
    Sql("DROP TABLE IF EXISTS \"##benchgoods_files\"; CREATE TABLE \"##benchgoods_files\" (path_out varchar(250))");
    // Opened once, ahead of the runs, so that connecting is not counted in the plain read.
    PlainOdbcConnection reader(testsupport::PgConnect());
    std::vector<double> passes, plains;
    const double step = bench::Median(3, [&] {
        CEQProcessDL job(testsupport::PgConnect().c_str(), &entry, &profiles, &params, log.c_str(), nullptr);
        // The job and its evaluator share one connection, so scripts and job statements run in the
        // same session.
        job.m_database = ConnectDatabase("b", log.c_str(), testsupport::PgConnect().c_str());
        job.Evaluator().m_database = job.m_database;
        // Action 211 adds 1 to count for each row, so the variable needs a starting value before
        // the step, and a fresh one in every run.
        job.Evaluator().Execute("count = 0");
        if (!job.DownloadGoods())
            bench::Fail(kProgram, "the goods step failed; see " + log);
        // Proves that the scripts ran once per row: with 50,000 goods, count must be 50000. A pass
        // that skipped rows would otherwise look fast.
        if (job.Evaluator().EvaluateInt("count") != goods)
            bench::Fail(kProgram, "the row pass did not offer every goods row");
        // Ticks are turned into seconds to match the wall time of the plain read: 1500 becomes
        // 1.5.
        passes.push_back(job.Evaluator().EvaluateDouble("passTime") / 1000);
        // The table name comes from the job's own parameters after the step, not from params,
        // because the job reads its copy of the goods. The statement goes through the renderer to
        // reach the driver as PostgreSQL text.
        const std::string rowsSql =
            tsql::Render(std::string("SELECT * FROM ") + job.Params().tables[kJobGoods].GetText() + " ORDER BY nn",
                         tsql::Dialect::PostgreSQL);
        long long read = 0;
        plains.push_back(
            bench::WallSeconds([&] { read = ReadAllColumnsWithPlainOdbc(reader.Handle(), rowsSql.c_str()); }));
        // Both reads must cover the same rows, or subtracting one time from the other would mean
        // nothing.
        if (read != goods)
            bench::Fail(kProgram, "the plain read did not give every goods row: " + rowsSql);
        // The copy can be dropped only after the plain read has used it. The source table stays
        // for the next run.
        job.m_database->ExecuteSQL("DROP TABLE " + job.Params().tables[kJobGoods]);
        // The evaluator only borrowed the connection, so its pointer is cleared before the job
        // goes out of scope.
        job.Evaluator().m_database = nullptr;
    });
    // Both lists were filled inside the runs, one entry per run. Their medians are taken
    // separately, so the two values may come from different runs.
    bench::RecordRuns(passes);
    bench::RecordRuns(plains, true);
    *pass = bench::SpreadOf(passes).median;
    *plain = bench::SpreadOf(plains).median;
    return step;
}

// Times the whole command, interpreter start included, and discards its output.
double Peer(const std::string& command)
{
    return bench::Median(3, [&] { bench::CommandOutput(kProgram, command); });
}

double DiscountBuild(const std::string& log, std::string* rows)
{
    // Replaces the goods left by the row pass with a fixed data set. Even numbers go to group G2
    // and to folder 900001, giving 5,000 goods for S1 and 500 clients for S3. Card numbers run
    // from 1000001 to 1001000; all but the last begin with 1000, the bound given to S2. The
    // folder's identity is set by hand so that parent and folder_ic can refer to it. Each scheme
    // is valid from a day ago to a day ahead, so it is in force whenever this runs.
    Sql("DELETE FROM sprres; DELETE FROM sprres_g; DELETE FROM spectree; DELETE FROM sprmcard; DELETE FROM "
        "sprmclient; DELETE FROM sprmdiscount; DELETE FROM specmdiscount; DELETE FROM sprmdiscount_schem; DELETE FROM "
        "specmdiscount_schem; DELETE FROM param WHERE param LIKE 'TREE_%';"
        "INSERT INTO sprres (code, maincode, name, cat, group_) SELECT 'N' || n, 'N' || n, 'Товар ' || n, '001', "
        "CASE WHEN n % 2 = 0 THEN 'G2' ELSE 'G1' END FROM generate_series(1, 10000) n;"
        "INSERT INTO sprmclient (identity_column, code, name, folder) VALUES (900001, 'CF', 'Папка', 1);"
        "INSERT INTO sprmclient (code, name, parent) SELECT 'K' || n, 'Клиент ' || n, CASE WHEN n % 2 = 0 THEN 900001 "
        "ELSE 0 END FROM generate_series(1, 1000) n;"
        "INSERT INTO sprmcard (code, cardn, client) SELECT 'C' || n, (1000000 + n)::text, 'K' || n FROM "
        "generate_series(1, 1000) n;"
        "INSERT INTO sprmdiscount (code, name) VALUES ('D1', 'Товары'), ('D2', 'Карты'), ('D3', 'Клиенты');"
        "INSERT INTO specmdiscount (code, value) VALUES ('D1', '5'), ('D2', '7'), ('D3', '3');"
        "INSERT INTO sprmdiscount_schem (code, discount, start_date, end_date) VALUES"
        " ('S1', 'D1', now() - interval '1 day', now() + interval '1 day'),"
        " ('S2', 'D2', now() - interval '1 day', now() + interval '1 day'),"
        " ('S3', 'D3', now() - interval '1 day', now() + interval '1 day');"
        "INSERT INTO specmdiscount_schem (code, objcode, nngroup, cardprefix_min, cardprefix_max, folder, folder_ic) "
        "VALUES ('S1', 'S15', 'G2', '', '', 0, 0), ('S2', 'S6A', '', '1000', '1000', 0, 0), ('S3', 'S6D', '', '', '', "
        "1, 900001)");
    CEQDownloader worker;
    worker.m_database = ConnectDatabase("b", log.c_str(), testsupport::PgConnect().c_str());
    worker.m_logFileName = log.c_str();
    worker.Evaluator().m_database = worker.m_database;
    // The scheme list is created through the worker's own connection, the one the preparation
    // uses, and after the job tables exist.
    if (!worker.CreateJobTables() ||
        !worker.m_database->ExecuteSQL("CREATE TABLE #schemes ( code char( 10 ) ); INSERT INTO #schemes VALUES "
                                       "('S1'), ('S2'), ('S3')"))
        bench::Fail(kProgram, "no job tables; see " + log);
    // The braces set every flag to false, so the preparation is asked for the discounts alone.
    std::array<bool, kFlagCount> flags{};
    flags[kFlagDiscounts] = true;
    worker.SetFlags(flags);
    EQSelectionNames selection;
    selection[kSelDiscountSchemes] = "#schemes";
    // A single run, so the median is simply its time. The job tables are made once, and a second
    // run would not start from the same state.
    const double seconds = bench::Median(1, [&] {
        if (!worker.PrepareData(selection))
            bench::Fail(kProgram, "the discount build failed; see " + log);
    });
    // PostgreSQL compares quoted names exactly, and a name with # needs quotes, so the name is
    // lowercased and quoted. The cast to unsigned char is needed because tolower is undefined for
    // negative char values.
    std::string name = "\"";
    for (const char* p = worker.JobTables()[kJobDiscountObjects].GetText(); *p; ++p)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    *rows = Value("SELECT COUNT(*) FROM " + name + "\"");
    worker.Evaluator().m_database = nullptr;
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int goods = argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::string dir = testsupport::TempDir();
    const std::string log = dir + "/download.log";
    double pass = 0;
    double plain = 0;
    const double ours = RowPass(goods, log, &pass, &plain);
    const std::string n = std::to_string(goods);
    // The peer does the string work only, with no database. The program stands in shell double
    // quotes, so its own strings use single quotes, and the \n escapes become the real line breaks
    // Python needs. The format %10.2f mirrors STR(CENA, 10, 2).
    const double py =
        Peer(testsupport::PythonInterpreter() + " -c \"c = 0\nfor i in range(1, " + n +
             " + 1):\n    nn = 'N%d' % i; name = 'Goods %d' % i; cena = float(i % 1000 + 1); kolp = "
             "0.0\n    line = nn.strip() + ';' + name\n    price = '%10.2f' % cena\n    out = line + ';' + "
             "price.strip() + ';' + '%10d' % kolp\n    c += 1\nprint(c)\"");
    // Lua has no trim function, so the pattern captures the text between leading and trailing
    // spaces. math.floor makes the stock an integer for %10d.
    const double lua =
        Peer("lua5.4 -e \"local c = 0 for i = 1, " + n +
             " do local nn = 'N' .. i local name = 'Goods ' .. i local cena = (i % 1000) + 1.0 local kolp "
             "= 0.0 local line = nn:match('^%s*(.-)%s*$') .. ';' .. name local price = "
             "string.format('%10.2f', cena) local out = line .. ';' .. price:match('^%s*(.-)%s*$') .. ';' "
             ".. string.format('%10d', math.floor(kolp)) c = c + 1 end print(c)\"");
    std::printf("Goods step of a register, %d goods, actions 209-211 per row (medians of 3)\n", goods);
    std::printf("  goods step (copy, prices, read, row pass) %7.3f s  %9.0f rows/s\n", ours, goods / ours);
    std::printf("  its row pass (read, actions 209-211)      %7.3f s  %9.0f rows/s\n", pass, goods / pass);
    std::printf("    the same read through plain ODBC         %7.3f s  %9.0f rows/s\n", plain, goods / plain);
    std::printf("    our part (row pass less that read)       %7.3f s\n", pass - plain);
    std::printf("  Python 3, the same per-row work           %7.3f s  %9.0f rows/s\n", py, goods / py);
    std::printf("  Lua 5.4, the same per-row work            %7.3f s  %9.0f rows/s\n", lua, goods / lua);
    // With a row pass of 0.30 s, a plain read of 0.10 s and Python at 0.05 s this gives 4. The
    // figure is reported without a limit.
    bench::NoGoal("download row pass less its plain read / Python 3", (pass - plain) / py);
    std::string rows;
    // Has to follow RowPass, because it empties the sprres table that the goods step reads prices
    // from.
    const double build = DiscountBuild(log, &rows);
    std::printf("Discount objects of 3 schemes over 10,000 goods, 1,000 cards, 1,000 clients\n");
    std::printf("  preparation with the discounts flag        %7.3f s  %s rows\n", build, rows.c_str());
    return 0;
}
