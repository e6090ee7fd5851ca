// The host's imports of the extension library on PostgreSQL, beside their
// peers in the same run: kz_createtablefromcsv of a 100,000-line price list
// beside psql's \copy of the same file and Python's executemany (psycopg2)
// of the same rows; kz_xml_parse of a document of 10,000 elements beside
// Python's executemany of the same rows (read back from our table) and
// psql's \copy of them. The row counts are compared first. Optional
// arguments set the line and element counts.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_timing.h"
#include "platform/kernel/odbc.h"
#include "psql_command.h"
#include "support/pg_cluster.h"

namespace {

// Loads the extension library at run time, hands it an ODBC connection and times its CSV and XML
// imports over that connection. The same connection then serves to count the rows, while psql and
// Python load their own tables from child processes. The CSV part feeds one generated file to all
// three. The XML part has to import first, because the peers' file is dumped from the table that
// import made. Row counts are compared before the ratios are printed.
constexpr const char* kProgram = "bench_host_import";

// A connection the host makes and hands to the library.
struct Host {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    explicit Host(const std::string& connect)
    {
        // ODBC wants this order: the environment, then its version, then the connection handle.
        // Allocating a connection before the version is set is a sequence error.
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        // With SQL_DRIVER_NOPROMPT the driver shows no dialog, so the connection string must hold
        // all it needs.
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                            SQL_DRIVER_NOPROMPT)))
            bench::Fail(kProgram, "cannot connect");
    }
    // A copy would disconnect and free the same handles a second time in its destructor.
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host()
    {
        // The reverse of the constructor: a connection handle can be freed once it is
        // disconnected, and the environment once it has no connections left.
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // Gives the first column of the first row as text, cut to 255 characters by the buffer. A
    // failed statement or an empty result leaves "<error>", which equals no row count, so the
    // callers' comparisons fail on it.
    std::string Value(const std::string& sql) const
    {
        SQLHSTMT s = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s);
        std::string result = "<error>";
        if (SQL_SUCCEEDED(SQLExecDirect(s, (SQLCHAR*)sql.c_str(), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(s))) {
            char text[256] = {};
            SQLLEN n = 0;
            if (SQL_SUCCEEDED(SQLGetData(s, 1, SQL_C_CHAR, text, sizeof text, &n)))
                result = text;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        return result;
    }
    // The rows of a query written as ';'-separated lines.
    void Dump(const std::string& sql, const std::string& file) const
    {
        std::ofstream out(file, std::ios::binary);
        SQLHSTMT s = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s);
        if (!SQL_SUCCEEDED(SQLExecDirect(s, (SQLCHAR*)sql.c_str(), SQL_NTS)))
            bench::Fail(kProgram, "failed: " + sql);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(s, &columns);
        // SQL_NO_DATA does not count as success, so the loop ends after the last row.
        while (SQL_SUCCEEDED(SQLFetch(s))) {
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                char text[1024] = {};
                SQLLEN n = 0;
                SQLGetData(s, c, SQL_C_CHAR, text, sizeof text, &n);
                // NULL becomes an empty field, so 1, NULL, 5 is written as 1;;5, and \copy in CSV
                // format reads an unquoted empty field back as NULL.
                out << (c > 1 ? ";" : "") << (n == SQL_NULL_DATA ? "" : text);
            }
            out << "\r\n";
        }
        SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
};

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Overwrites peer.py on each call; the temporary stream closes at the end of its statement, so the
// script is on disk before python3 starts. The password goes through PGPASSWORD, which libpq
// reads, and the other four values arrive as sys.argv[1] to [4], in the order the script expects.
// The result is the time the script printed, without interpreter start or connecting.
double PythonSeconds(const std::string& dir, const std::string& code)
{
    const std::string script = dir + "/peer.py";
    std::ofstream(script) << code;
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string out =
        bench::CommandOutput(kProgram, "PGPASSWORD='" + pg.password + "' /usr/bin/python3 " + script + " '" + pg.host +
                                           "' " + pg.port + " '" + pg.user + "' '" + pg.database + "'");
    return std::atof(out.c_str());
}

// psycopg2's executemany of the rows of a ';'-separated file into table.
std::string ExecutemanyScript(const std::string& file, const std::string& table, int columns)
{
    // One placeholder per column: 3 gives "%s, %s, %s". The count has to equal the number of
    // fields in each line of the file.
    std::string marks;
    for (int j = 0; j < columns; ++j)
        marks += j ? ", %s" : "%s";
    // The table is emptied and committed before the clock starts, so each run inserts into an
    // empty table. Reading and splitting the file, the inserts and the final commit are timed.
    return "import sys, time, psycopg2\n"
           "con = psycopg2.connect(host=sys.argv[1], port=sys.argv[2], user=sys.argv[3], dbname=sys.argv[4])\n"
           "con.set_client_encoding('WIN1251')\n"
           "cur = con.cursor()\n"
           "cur.execute('TRUNCATE " +
           table +
           "')\n"
           "con.commit()\n"
           "start = time.perf_counter()\n"
           "with open('" +
           file +
           "', encoding='cp1251', newline='') as f:\n"
           "    rows = [l.rstrip('\\r\\n').split(';') for l in f if l.strip()]\n"
           "cur.executemany('INSERT INTO " +
           table + " VALUES (" + marks +
           ")', rows)\n"
           "con.commit()\n"
           "print(time.perf_counter() - start)\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int elements = argc > 2 ? std::atoi(argv[2]) : 10000;
    testsupport::UseTestOdbcIni();
    const std::string dir = testsupport::TempDir();
    // RTLD_NOW resolves the library's functions at load, so a missing dependency is reported here
    // through dlerror rather than in the middle of a timing.
    void* lib = dlopen(TAVRO_CALVEX_LIB, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        bench::Fail(kProgram, dlerror());
    // The compiler cannot check these casts against the library, so a changed signature there must
    // be changed here too.
    auto sethdbc = reinterpret_cast<bool (*)(void*)>(dlsym(lib, "kz_sethdbc"));
    auto csv = reinterpret_cast<bool (*)(const char*, char)>(dlsym(lib, "kz_createtablefromcsv"));
    auto xml = reinterpret_cast<bool (*)(const char*, const char*)>(dlsym(lib, "kz_xml_parse"));
    // A variable, not a function: dlsym gives its address, so *str reads the pointer's current
    // value after each call, the error text on failure or the table's name on success.
    auto str = static_cast<char**>(dlsym(lib, "calvex_str"));
    Host host(testsupport::PgConnect());
    // The tests stop at the first null, so sethdbc is called only once all four symbols are found.
    // Host keeps the connection handle and frees it at the end of main.
    if (!sethdbc || !csv || !xml || !str || !sethdbc(host.dbc))
        bench::Fail(kProgram, "the library does not bind the connection");
    const std::string psql = bench::PsqlCommand();

    // A supplier's price list: code, name (Cyrillic), price, quantity, unit.
    const std::string file = dir + "/prices.csv";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < lines; ++i)
            out << "A" << i << ";\xD2\xEE\xE2\xE0\xF0 \xB9" << i << ";" << (i % 1000) / 4.0 << ";" << i % 37
                << ";\xF8\xF2\r\n";
    }
    bench::CommandOutput(kProgram, psql + " -c 'CREATE TABLE IF NOT EXISTS csvpeer (field1 varchar(250), field2 "
                                          "varchar(250), field3 varchar(250), field4 varchar(250), field5 "
                                          "varchar(250))'");
    std::string table;
    // The name is copied after each run, so table ends up naming the last import, and that is the
    // one counted below.
    const double csvOurs = bench::Median(3, [&] {
        if (!csv(file.c_str(), ';'))
            bench::Fail(kProgram, std::string("import failed: ") + *str);
        table = *str;
    });
    // PostgreSQL matches a quoted name exactly, so the name is lowercased first to fit the stored
    // one.
    const std::string count = host.Value("SELECT count(*) FROM \"" + Lower(table) + "\"");
    if (count != std::to_string(lines))
        bench::Fail(kProgram, "the import has " + count + " rows");
    // Emptying the table and copying share one psql call, so the figure also includes starting
    // psql, connecting and the TRUNCATE. The \copy part stands in double quotes because it
    // contains single quotes itself.
    const double csvCopy = bench::Median(3, [&] {
        bench::CommandOutput(kProgram, psql + " -c 'TRUNCATE csvpeer' -c \"\\copy csvpeer FROM '" + file +
                                           "' (FORMAT csv, DELIMITER ';', ENCODING 'WIN1251')\"");
    });
    const double csvPython = bench::SpreadOf(bench::ReportedRuns(3, [&] {
                                 return PythonSeconds(dir, ExecutemanyScript(file, "csvpeer", 5));
                             })).median;
    // Each script run empties csvpeer first, so the table now holds one load, the last one, and
    // must match the import's count.
    if (host.Value("SELECT count(*) FROM csvpeer") != count)
        bench::Fail(kProgram, "executemany loaded another row count");

    // A document of elements with an attribute and a text each.
    std::string document = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<price>\r\n";
    // Element 2 has code A2 and a text ending in 2; the text's bytes are in the encoding the XML
    // declaration names.
    for (int i = 0; i < elements; ++i)
        document +=
            "  <item code=\"A" + std::to_string(i) + "\">\xD2\xEE\xE2\xE0\xF0 " + std::to_string(i) + "</item>\r\n";
    document += "</price>\r\n";
    const double xmlOurs = bench::Median(3, [&] {
        if (!xml("bx", document.c_str()))
            bench::Fail(kProgram, std::string("parse failed"));
    });
    // The name bx passed to the import shows up as table #bx, which needs quotes in SQL because of
    // the #. The count is of table rows, so it is printed apart from the number of elements.
    const std::string xmlRows = host.Value("SELECT count(*) FROM \"#bx\"");
    // The same rows for the peers, in a file of their own.
    const std::string rowsFile = dir + "/xmlrows.csv";
    // The five columns stand in the order of xmlpeer's, and the cast makes fclose print as an
    // integer that its int column accepts. Sorting by identity_column fixes the order of the
    // lines.
    host.Dump("SELECT parent, type, object, value, fclose::int FROM \"#bx\" ORDER BY identity_column", rowsFile);
    bench::CommandOutput(kProgram, psql + " -c 'CREATE TABLE IF NOT EXISTS xmlpeer (parent int, type char(10), "
                                          "object varchar(128), value text, fclose int)'");
    const double xmlCopy = bench::Median(3, [&] {
        bench::CommandOutput(kProgram, psql + " -c 'TRUNCATE xmlpeer' -c \"\\copy xmlpeer FROM '" + rowsFile +
                                           "' (FORMAT csv, DELIMITER ';', ENCODING 'WIN1251')\"");
    });
    const double xmlPython = bench::SpreadOf(bench::ReportedRuns(3, [&] {
                                 return PythonSeconds(dir, ExecutemanyScript(rowsFile, "xmlpeer", 5));
                             })).median;
    // This count is taken after the last Python run, so it checks that the peer loaded as many
    // rows as the import made.
    if (host.Value("SELECT count(*) FROM xmlpeer") != xmlRows)
        bench::Fail(kProgram, "executemany loaded another row count of the XML rows");

    std::printf("(medians of 3 runs each)\n");
    std::printf("kz_createtablefromcsv, %d lines of 5 values:   %8.3f s\n", lines, csvOurs);
    std::printf("psql \\copy of the same file:                   %8.3f s\n", csvCopy);
    std::printf("Python psycopg2 executemany of the same rows:  %8.3f s\n", csvPython);
    // Each goal is our median over the peer's: 1.2 s against 0.3 s for \copy is 4.0, within the
    // limit of 5. The limit against executemany is tighter, at 2.
    bench::GoalAtMost("kz_createtablefromcsv / psql \\copy", csvOurs / csvCopy, 5);
    bench::GoalAtMost("kz_createtablefromcsv / psycopg2 executemany", csvOurs / csvPython, 2);
    std::printf("kz_xml_parse, %d elements (%s rows):        %8.3f s\n", elements, xmlRows.c_str(), xmlOurs);
    std::printf("psql \\copy of the same rows:                   %8.3f s\n", xmlCopy);
    std::printf("Python psycopg2 executemany of the same rows:  %8.3f s\n", xmlPython);
    bench::GoalAtMost("kz_xml_parse / psql \\copy", xmlOurs / xmlCopy, 5);
    bench::GoalAtMost("kz_xml_parse / psycopg2 executemany", xmlOurs / xmlPython, 2);
    return 0;
}
