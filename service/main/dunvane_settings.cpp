// Writes the service's settings into its registry key, as the configuration
// program does on Windows:
//
//   dunvane-settings [-sNAME] VALUE=text ...
//
// Number values (PORT, PCPORT, PCTIMEOUT, RMKPORT, RMKINTERVAL, RMKDLVINTVAL,
// RMKDELFILES, MAXSESSIONS, MAXCONNECTIONS) are stored as 32-bit numbers, PASSWORD and BUILTINPASSWORD in
// their scrambled form, everything else as text. A password is given as "-"
// and read from the first line of standard input, so that it never shows on
// a command line; any other text is refused. The key is created when
// missing. Values are code page 1251 text.
//
// The settings file is written with mode 0600 and belongs to the user who
// runs this program: it refuses to write into a settings folder of another
// user (run it as the service's user, e.g. runuser -u tavro --).
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "service/password.h"
#include "service/settings.h"

namespace {

bool IsNumberValue(const std::string& name)
{
    for (const char* n : {"PORT", "PCPORT", "PCTIMEOUT", "RMKPORT", "RMKINTERVAL", "RMKDLVINTVAL", "RMKDELFILES",
                          "MAXSESSIONS", "MAXCONNECTIONS"})
        if (name == n)
            return true;
    return false;
}

bool IsPasswordValue(const std::string& name)
{
    return name == "PASSWORD" || name == "BUILTINPASSWORD";
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    std::string instance;
    if (argc > 1 && std::strncmp(argv[1], "-s", 2) == 0) {
        instance = DunvaneInstanceName((std::string("$") + (argv[1] + 2)).c_str());
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [-sNAME] VALUE=text ...\n", argv[0]);
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        std::string name(argv[i], std::strcspn(argv[i], "="));
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (IsPasswordValue(name) && std::strchr(argv[i], '=') &&
            std::strcmp(std::strchr(argv[i], '=') + 1, "-") != 0) {
            std::fprintf(stderr, "%s: give %s=- and the password on standard input, never on the command line\n",
                         argv[0], name.c_str());
            return 2;
        }
    }
    const std::string folder = RegistryFilesFolder();
    struct stat info;
    if (stat(folder.c_str(), &info) == 0 && info.st_uid != geteuid()) {
        std::fprintf(stderr,
                     "%s: the settings folder %s belongs to user %u: run this program as that user "
                     "(runuser -u USER --), so that the service can read its settings and nobody else can\n",
                     argv[0], folder.c_str(), static_cast<unsigned>(info.st_uid));
        return 1;
    }
    const std::string keyName = DunvaneRegistryKey(instance);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot open the registry key %s\n", keyName.c_str());
        return 1;
    }
    int rc = 0;
    for (int i = first; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (!eq) {
            std::fprintf(stderr, "not VALUE=text: %s\n", argv[i]);
            rc = 2;
            continue;
        }
        std::string name(argv[i], eq - argv[i]);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string text(eq + 1);
        if (IsPasswordValue(name) && text == "-") {
            char line[1024] = {};
            if (!std::fgets(line, sizeof line, stdin))
                line[0] = '\0';
            text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
        }
        LSTATUS status;
        if (IsNumberValue(name)) {
            const int32_t number = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
            status =
                RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        } else if (IsPasswordValue(name)) {
            const std::string scrambled =
                ScramblePassword(text, static_cast<uint16_t>(std::time(nullptr) ^ (i * 7919)));
            status = RegSetValueExA(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(scrambled.data()),
                                    static_cast<DWORD>(scrambled.size()));
        } else {
            status = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>(text.size() + 1));
        }
        if (status != ERROR_SUCCESS) {
            std::fprintf(stderr, "cannot write %s (error %ld)\n", name.c_str(), static_cast<long>(status));
            rc = 1;
        }
    }
    RegCloseKey(key);
    return rc;
}
