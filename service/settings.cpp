/*
 * Reads the service's settings from the registry and derives from them what the service needs to
 * start: its database connect string, the place each listener binds to and a list of port numbers.
 * A service name gives an instance, the instance gives the key path, and the settings read from
 * the opened key fill one DunvaneSettings, which the later functions only read. A value that
 * cannot be read comes back as empty text or 0, so blank and zero stand for "not set", and the
 * fallbacks between settings rest on that. The permissions of the registry's file are examined
 * separately.
 */
#include "service/settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/odbc/connectstring.h"
#include "core/text/textutil.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "service/password.h"

namespace {

// Plain comparisons accept a negative char, which the C library's isdigit must not be given, and
// do not depend on the locale.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A text value read into a zero-filled buffer one byte larger than the size
// passed, so that it is always terminated.
std::string ReadText(HKEY key, const char* name, DWORD size)
{
    std::vector<char> buffer(size + 1, 0);
    DWORD type = 0, got = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) != ERROR_SUCCESS)
        return {};
    // Built from the pointer, so the text ends at the first zero byte whatever length the query
    // reported.
    return std::string(buffer.data());
}

// A value that is absent and one stored as 0 give the same result.
int32_t ReadNumber(HKEY key, const char* name)
{
    int32_t value = 0;
    DWORD type = 0, got = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &got) != ERROR_SUCCESS)
        return 0;
    return value;
}

// The scrambled password; `found` tells whether the value exists.
std::string ReadPassword(HKEY key, const char* name, bool* found)
{
    constexpr DWORD kSize = 1024;
    std::vector<uint8_t> buffer(kSize + 1, 0);
    DWORD type = 0, got = kSize;
    const LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &got);
    if (found)
        *found = rc == ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS)
        return {};
    // The length actually read is passed, not the buffer's, because it decides whether the value
    // is long enough to hold a password.
    return UnscramblePassword(buffer.data(), got);
}

}  // namespace

// The instance is what follows the first '$', so "name$shop" gives the part "shop", passed through
// StrUpper in place. A null name or one without '$' gives the empty instance, for which
// DunvaneRegistryKey adds no suffix.
std::string DunvaneInstanceName(const char* serviceName)
{
    if (!serviceName)
        return {};
    const char* dollar = std::strchr(serviceName, '$');
    if (!dollar)
        return {};
    std::string instance(dollar + 1);
    StrUpper(instance.data());
    return instance;
}

std::string DunvaneRegistryKey(const std::string& instance)
{
    std::string key = kDunvaneRegistryKey;
    if (!instance.empty())
        key += "$" + instance;
    return key;
}

void ReadDunvaneSettings(HKEY key, DunvaneSettings& s)
{
    constexpr DWORD kText = 2048;
    s.logFileName = ReadText(key, "LOGFILENAME", kText);
    s.serverName = ReadText(key, "SERVERNAME", kText);
    s.userName = ReadText(key, "USERNAME", kText);
    s.password = ReadPassword(key, "PASSWORD", nullptr);
    s.databaseName = ReadText(key, "DATABASENAME", kText);
    s.port = ReadNumber(key, "PORT");
    s.pcPort = ReadNumber(key, "PCPORT");
    s.pcTimeout = ReadNumber(key, "PCTIMEOUT");
    s.rmkPort = ReadNumber(key, "RMKPORT");
    s.rmkInterval = ReadNumber(key, "RMKINTERVAL");
    s.rmkDlvInterval = ReadNumber(key, "RMKDLVINTVAL");
    s.rmkDelFiles = ReadNumber(key, "RMKDELFILES");
    s.dsPorts = ReadText(key, "DSPORTS", kText);
    s.sqlDriver = ReadText(key, "SQLDRIVER", kText);
    s.rmkCNode = ReadText(key, "RMKCNODE", kText);
    s.rmkFolder = ReadText(key, "RMKFOLDER", kText);
    s.mailCaFile = ReadText(key, "MAILCAFILE", kText);
    s.listenAddress = ReadText(key, "LISTENADDRESS", kText);
    s.dsListenAddress = ReadText(key, "DSLISTENADDRESS", kText);
    s.pcListenAddress = ReadText(key, "PCLISTENADDRESS", kText);
    s.rmkListenAddress = ReadText(key, "RMKLISTENADDRESS", kText);
    s.allowedClients = ReadText(key, "ALLOWEDCLIENTS", kText);
    s.dsAllowedClients = ReadText(key, "DSALLOWEDCLIENTS", kText);
    s.pcAllowedClients = ReadText(key, "PCALLOWEDCLIENTS", kText);
    s.rmkAllowedClients = ReadText(key, "RMKALLOWEDCLIENTS", kText);
    s.maxSessions = ReadNumber(key, "MAXSESSIONS");
    s.maxConnections = ReadNumber(key, "MAXCONNECTIONS");
    const std::string builtinUser = ReadText(key, "BUILTINUSERNAME", kText);
    // The built-in pair changes only as a whole: with a blank name s keeps the user and password
    // it came with, and with a name but no stored password the password becomes empty, so the
    // earlier one is never paired with the new user.
    if (!IsBlankText(builtinUser.c_str())) {
        s.builtinUser = builtinUser;
        bool found = false;
        const std::string password = ReadPassword(key, "BUILTINPASSWORD", &found);
        s.builtinPassword = found ? password : std::string();
    }
}

// Address and client list fall back to the general settings independently of each other, and the
// names returned say which setting supplied the value. For NodeExchange with a blank
// RMKLISTENADDRESS but a filled RMKALLOWEDCLIENTS, they are "LISTENADDRESS" and
// "RMKALLOWEDCLIENTS". The port has no such fallback.
DunvaneListenPlace DunvaneListenPlaceOf(const DunvaneSettings& s, DunvaneListener kind)
{
    struct Own {
        const char* port;
        const char* prefix;
        const std::string* address;
        const std::string* clients;
    };
    const Own own =
        kind == DunvaneListener::PortServers    ? Own{"DSPORTS", "DS", &s.dsListenAddress, &s.dsAllowedClients}
        : kind == DunvaneListener::PriceChecker ? Own{"PCPORT", "PC", &s.pcListenAddress, &s.pcAllowedClients}
        : kind == DunvaneListener::NodeExchange ? Own{"RMKPORT", "RMK", &s.rmkListenAddress, &s.rmkAllowedClients}
                                                : Own{"PORT", "", &s.listenAddress, &s.allowedClients};
    DunvaneListenPlace place;
    place.portSetting = own.port;
    const bool ownAddress = !IsBlankText(own.address->c_str());
    place.address = ownAddress ? *own.address : s.listenAddress;
    place.addressSetting = std::string(ownAddress ? own.prefix : "") + "LISTENADDRESS";
    const bool ownClients = !IsBlankText(own.clients->c_str());
    place.allowedClients = ownClients ? *own.clients : s.allowedClients;
    place.clientsSetting = std::string(ownClients ? own.prefix : "") + "ALLOWEDCLIENTS";
    return place;
}

// An empty result means that there is nothing to report, which includes a file that stat cannot
// reach.
std::string DunvaneSettingsFileProblem()
{
    const std::string path = RegistryRootFile(HKEY_LOCAL_MACHINE);
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return {};
    // The mask 077 covers the group's and others' bits: 0600 passes, while 0644 leaves 044 and is
    // reported.
    if ((info.st_mode & 077) == 0)
        return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return "Файл параметров " + path + " (в нем пароль базы данных) доступен не только его владельцу (права " + mode +
           "). Выполните chmod 600 " + path + " от имени пользователя службы.";
}

// User and password are chosen together by whether USERNAME is blank, so a stored PASSWORD without
// a user name is not used.
std::string BuildConnectString(const DunvaneSettings& s)
{
    const bool ownUser = !IsBlankText(s.userName.c_str());
    CConnectString out;
    out.AddDriver(IsBlankText(s.sqlDriver.c_str()) ? "SQL SERVER" : s.sqlDriver.c_str())
        .AddServer("SERVER", s.serverName.c_str())
        .Add("UID", ownUser ? s.userName.c_str() : s.builtinUser.c_str())
        .Add("PWD", ownUser ? s.password.c_str() : s.builtinPassword.c_str())
        .AddItems("APP=Dunvane")
        .Add("DATABASE", s.databaseName.c_str())
        .AddItems("AutoTranslate=No");
    return out.GetText().GetText();
}

// A port's place in the text is its slot in the result, so a number that cannot be used leaves 0
// in its slot instead of moving the later ones. Null gives no slots; text without digits gives a
// single 0.
std::vector<int32_t> ParseDsPorts(const char* text)
{
    std::vector<int32_t> slots;
    if (!text)
        return slots;
    const char* p = text;
    while (*p && !IsDigit(*p))
        ++p;
    // One slot, and one more per separator run that follows a digit run.
    size_t count = 1;
    // This count must split the text just as the reading loop below does. "4001, 4002;" counts 3,
    // since the closing ';' also follows a digit run, and gives 4001, 4002, 0.
    for (const char* q = p; *q;) {
        if (IsDigit(*q)) {
            while (IsDigit(*q))
                ++q;
            if (*q) {
                ++count;
                while (*q && !IsDigit(*q))
                    ++q;
            }
        } else {
            ++q;
        }
    }
    slots.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        int64_t number = 0;
        bool any = false;
        while (IsDigit(*p)) {
            any = true;
            // Once past INT32_MAX the number stops growing, so a long digit run cannot overflow
            // the 64 bits; its remaining digits are still consumed and the slot becomes 0.
            if (number <= INT32_MAX)
                number = number * 10 + (*p - '0');
            ++p;
        }
        while (*p && !IsDigit(*p))
            ++p;
        slots[i] = any && number <= INT32_MAX ? static_cast<int32_t>(number) : 0;
    }
    return slots;
}
