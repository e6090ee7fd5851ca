// exchangepkg info PACKAGE
// exchangepkg load PACKAGE --connect TEXT [--database NAME]
//
// info prints the header description of an exchange package (no database
// needed). load loads the package into the database of the ODBC connect
// string, as a branch's exchange job does, and prints the result text and
// the lines the load wrote to its log file "inex.log" (in the current
// folder). The main database is --database, or the DATABASE item of the
// connect string. The answer package goes out by the sending branch's
// outgoing delivery service; without one it stays in the folder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/odbc/database.h"
#include "exchange/exchangein.h"
#include "exchange/package.h"
#include "platform/kernel/codepage.h"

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
                         "       exchangepkg load PACKAGE --connect TEXT [--database NAME]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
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
    std::ifstream log("inex.log", std::ios::binary);
    log.seekg(logStart);
    std::stringstream lines;
    lines << log.rdbuf();
    Print(lines.str());
    return ok ? 0 : 1;
}
