// calvexhost: a small host program of the extension library. It loads
// libcalvex.so with dlopen, binds its own unixODBC connection with
// kz_sethdbc, and runs a command script: each line an expression for
// calvex (its result read from the result symbols), or "remote BRANCH SQL"
// sent to the branch's data-management server with kz_remoteSendSQL.
//
//   calvexhost [--library PATH] SCRIPT
//
// The connection comes from the environment, never from the command line
// (a password there would show in the process list): CALVEXHOST_CONNECT is
// the ODBC connect string of the host's own connection and, when set,
// CALVEXHOST_BRANCHES the connect string the branch server list is read
// with (sprbranch). Texts are code page 1251 inside and UTF-8 on the
// terminal.
#include <dlfcn.h>
#include <iconv.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Convert(const std::string& text, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string ToTerminal(const char* cp1251)
{
    return Convert(cp1251 ? cp1251 : "", "CP1251", "UTF-8");
}

std::string FromTerminal(const std::string& utf8)
{
    return Convert(utf8, "UTF-8", "CP1251");
}

// The library's exports the host uses.
struct Calvex {
    void* handle = nullptr;
    int32_t (*calvex)(const char*) = nullptr;
    bool (*sethdbc)(void*) = nullptr;
    void (*remoteSetConnectString)(const char*) = nullptr;
    int32_t (*remoteSendSQL)(const char*, const char*, bool, bool, void**, char*, int32_t) = nullptr;
    int32_t (*remoteRecCount)(void*) = nullptr;
    bool (*remoteGoTop)(void*) = nullptr;
    bool (*remoteEOF)(void*) = nullptr;
    int32_t (*remoteSkip)(void*, int32_t) = nullptr;
    bool (*remoteGetString)(void*, int32_t, char*, int32_t) = nullptr;
    int32_t (*errorCount)() = nullptr;
    const char* (*errorMessage)(int32_t) = nullptr;
    char** str = nullptr;
    double* dbt = nullptr;

    template <typename F>
    bool Bind(F& target, const char* name)
    {
        target = reinterpret_cast<F>(dlsym(handle, name));
        if (!target)
            std::fprintf(stderr, "calvexhost: the library has no export %s\n", name);
        return target != nullptr;
    }
    bool Load(const std::string& path)
    {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "calvexhost: cannot load %s: %s\n", path.c_str(), dlerror());
            return false;
        }
        return Bind(calvex, "calvex") && Bind(sethdbc, "kz_sethdbc") &&
               Bind(remoteSetConnectString, "kz_remoteSetConnectString") && Bind(remoteSendSQL, "kz_remoteSendSQL") &&
               Bind(remoteRecCount, "kz_remoteRecCount") && Bind(remoteGoTop, "kz_remoteGoTop") &&
               Bind(remoteEOF, "kz_remoteEOF") && Bind(remoteSkip, "kz_remoteSkip") &&
               Bind(remoteGetString, "kz_remoteGetString") && Bind(errorCount, "calvex_errorcount") &&
               Bind(errorMessage, "calvex_errormessage") && Bind(str, "calvex_str") && Bind(dbt, "calvex_dbt");
    }
};

void Evaluate(Calvex& lib, const std::string& line)
{
    const int32_t before = lib.errorCount();
    const int32_t code = lib.calvex(FromTerminal(line).c_str());
    switch (code) {
    case 1: std::printf("  logical: %s\n", *lib.dbt != 0 ? "true" : "false"); break;
    case 2: std::printf("  integer: %.0f\n", *lib.dbt); break;
    case 3: std::printf("  number: %g\n", *lib.dbt); break;
    case 4: std::printf("  date: %s\n", ToTerminal(*lib.str).c_str()); break;
    case 5: std::printf("  text: %s\n", ToTerminal(*lib.str).c_str()); break;
    case 6: std::printf("  (no value)\n"); break;
    case 7: std::printf("  (binary value)\n"); break;
    default:
        std::printf("  failed\n");
        for (int32_t i = before; i < lib.errorCount(); ++i)
            std::printf("  %s\n", ToTerminal(lib.errorMessage(i)).c_str());
        break;
    }
}

void Remote(Calvex& lib, const std::string& rest)
{
    const size_t blank = rest.find(' ');
    const std::string branch = rest.substr(0, blank);
    const std::string sql = blank == std::string::npos ? "" : FromTerminal(rest.substr(blank + 1));
    void* client = nullptr;
    char error[512] = {};
    const int32_t rc = lib.remoteSendSQL(branch.c_str(), sql.c_str(), true, true, &client, error, sizeof error);
    if (rc != 0) {
        std::printf("  failed (%d): %s\n", rc, ToTerminal(error).c_str());
        return;
    }
    std::printf("  %d rows\n", lib.remoteRecCount(client));
    for (lib.remoteGoTop(client); !lib.remoteEOF(client); lib.remoteSkip(client, 1)) {
        std::string row;
        char value[256];
        for (int32_t field = 0; lib.remoteGetString(client, field, value, sizeof value - 1); ++field)
            row += (field ? " | " : "") + ToTerminal(value);
        std::printf("  %s\n", row.c_str());
    }
}

std::string DefaultLibrary(const char* self)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical(self, ec);
    return (exe.parent_path().parent_path().parent_path() / "calvex" / "libcalvex.so").string();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string library;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc)
            library = argv[++i];
        else
            script = argv[i];
    }
    if (script.empty()) {
        std::fprintf(stderr, "usage: calvexhost [--library PATH] SCRIPT\n"
                             "  CALVEXHOST_CONNECT: ODBC connect string of the host's connection\n"
                             "  CALVEXHOST_BRANCHES: connect string of the branch server list\n");
        return 2;
    }
    if (library.empty())
        library = DefaultLibrary(argv[0]);
    std::ifstream in(script);
    if (!in) {
        std::fprintf(stderr, "calvexhost: cannot read %s\n", script.c_str());
        return 2;
    }
    Calvex lib;
    if (!lib.Load(library))
        return 1;

    // The host's own connection, lent to the library.
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    bool connected = false;
    if (const char* connect = std::getenv("CALVEXHOST_CONNECT")) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        connected = SQL_SUCCEEDED(
            SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        if (!connected) {
            std::fprintf(stderr, "calvexhost: the host's connection failed\n");
            return 1;
        }
        std::printf("host: connected, the library is bound: %s\n", lib.sethdbc(dbc) ? "yes" : "no");
    }
    if (const char* branches = std::getenv("CALVEXHOST_BRANCHES"))
        lib.remoteSetConnectString(branches);

    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::printf("> %s\n", line.c_str());
        if (line.rfind("remote ", 0) == 0)
            Remote(lib, line.substr(7));
        else
            Evaluate(lib, line);
    }
    // The library is unloaded first; the host's connection is its own.
    dlclose(lib.handle);
    if (connected) {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    return 0;
}
