// exchangepkg info PACKAGE
// exchangepkg load PACKAGE --connect TEXT [--database NAME]
// exchangepkg unload --connect TEXT --branch CODE [--period 0|1|2|3]
//             [--from D --to D] [--copy | --template CODE | --sql TEXT]
//             [--file NAME]
//
// info prints the header description of an exchange package (no database
// needed). load loads the package into the database of the ODBC connect
// string, as a branch's exchange job does, and prints the result text and
// the lines the load wrote to its log file "inex.log" (in the current
// folder). The main database is --database, or the DATABASE item of the
// connect string. The answer package goes out by the sending branch's
// outgoing delivery service; without one it stays in the folder.
// unload writes the package of the branch group's rule (the period: 0 all
// data, 1 from..to in day.month.year, 2 changes since the last
// acknowledged package, 3 full reload), a copy of the database (--copy), a
// template's package or an SQL request's into the branch's next outgoing
// name (or --file), hands it to delivery and prints the result text and
// the lines of "outex.log".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/odbc/database.h"
#include "exchange/exchangein.h"
#include "exchange/exchangeout.h"
#include "exchange/package.h"
#include "platform/kernel/codepage.h"
#include "script/evaluate.h"

namespace {

void Print(const std::string& cp1251)
{
    std::fputs(Cp1251ToUtf8(cp1251).c_str(), stdout);
}

const char* OptionValue(int argc, char** argv, const char* option)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

// The DATABASE item of a connect string.
std::string DatabaseOf(const std::string& connect)
{
    std::string upper;
    for (char c : connect)
        upper += static_cast<char>(Cp1251Upper(static_cast<unsigned char>(c)));
    for (size_t at = 0; (at = upper.find("DATABASE=", at)) != std::string::npos; ++at) {
        if (at == 0 || connect[at - 1] == ';') {
            const size_t from = at + std::strlen("DATABASE=");
            return connect.substr(from, connect.find(';', from) - from);
        }
    }
    return {};
}

int64_t FileSize(const char* name)
{
    return PackageFileSize(name);
}

int Usage()
{
    std::fprintf(stderr, "usage: exchangepkg info PACKAGE\n"
                         "       exchangepkg load PACKAGE --connect TEXT [--database NAME]\n"
                         "       exchangepkg unload --connect TEXT --branch CODE [--period 0|1|2|3] [--from D --to D]\n"
                         "                          [--copy | --template CODE | --sql TEXT] [--file NAME]\n");
    return 2;
}

bool HasFlag(int argc, char** argv, const char* flag)
{
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0)
            return true;
    }
    return false;
}

// The lines a log file got since it had `from` bytes.
void PrintLogSince(const char* name, int64_t from)
{
    std::ifstream log(name, std::ios::binary);
    log.seekg(from);
    std::stringstream lines;
    lines << log.rdbuf();
    Print(lines.str());
}

int Unload(int argc, char** argv)
{
    const char* connect = OptionValue(argc, argv, "--connect");
    const char* branchOption = OptionValue(argc, argv, "--branch");
    if (!connect || !branchOption)
        return Usage();
    const std::string branch = Utf8ToCp1251(branchOption);
    const char* periodOption = OptionValue(argc, argv, "--period");
    const int period = periodOption ? std::atoi(periodOption) : 0;
    if (period < 0 || period > 3)
        return Usage();
    auto text = [&](const char* option) {
        const char* v = OptionValue(argc, argv, option);
        return v ? Utf8ToCp1251(v) : std::string();
    };
    CDatabase db;
    if (!db.OpenEx(connect, kOpenNoOdbcDialog)) {
        Print("exchangepkg: no connection: " + std::string(db.GetErrorText().GetText()) + "\n");
        return 1;
    }
    const int64_t logStart = FileSize("outex.log") > 0 ? FileSize("outex.log") : 0;
    CEvaluate evaluator;
    CString packed;
    int result = 0;
    {
        CExchangeOUT out(&db, 1);
        out.SetEvaluator(&evaluator);
        const std::string file = text("--file");
        if (OptionValue(argc, argv, "--sql"))
            packed = out.UnloadBySql(branch.c_str(), file.c_str(), text("--sql").c_str(), 0);
        else if (OptionValue(argc, argv, "--template"))
            packed = out.UnloadByTemplate(branch.c_str(), text("--template").c_str(), file.c_str(), "", 0);
        else
            packed = out.UnloadByRule(branch.c_str(), file.c_str(), HasFlag(argc, argv, "--copy"), period,
                                      text("--from").c_str(), text("--to").c_str(), "", 0);
        result = out.GetResult();
        Print(std::to_string(result) + " " + CExchangeOUT::GetResultText(result) + "\n" + out.GetMessage().GetText() +
              "\n");
        if (!packed.IsEmpty())
            Print(std::string(packed.GetText()) + "\n");
    }
    PrintLogSince("outex.log", logStart);
    return result == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "unload") == 0)
        return Unload(argc, argv);
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    const std::string package = Utf8ToCp1251(argv[2]);
    if (command == "info") {
        CExchangeIN in(nullptr, "", -1);
        Print(std::string(in.GetFileInfo(package.c_str()).GetText()) + "\n");
        return 0;
    }
    if (command != "load")
        return Usage();
    const char* connect = OptionValue(argc, argv, "--connect");
    if (!connect)
        return Usage();
    const char* databaseOption = OptionValue(argc, argv, "--database");
    const std::string database = databaseOption ? databaseOption : DatabaseOf(connect);
    CDatabase db;
    if (!db.OpenEx(connect, kOpenNoOdbcDialog)) {
        Print("exchangepkg: no connection: " + std::string(db.GetErrorText().GetText()) + "\n");
        return 1;
    }
    const int64_t logStart = FileSize("inex.log") > 0 ? FileSize("inex.log") : 0;
    bool ok = false;
    int result = 0;
    {
        CExchangeIN in(&db, database.c_str(), 1);
        ok = in.LoadFile(package.c_str(), false);
        result = in.GetResult();
        Print(std::to_string(result) + " " + CExchangeIN::GetResultText(result) + "\n" + in.GetMessage().GetText() +
              "\n");
    }
    PrintLogSince("inex.log", logStart);
    return ok ? 0 : 1;
}
