// The service's settings: the registry key of the service (instance), its
// values, the database connect string built from them and the port list of
// the script-driven port servers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/windef.h"

// Base name of the service and of its registry key.
constexpr const char* kDunvaneServiceName = "TavroDataManagementService";
constexpr const char* kDunvaneRegistryKey = "SOFTWARE\\TAVRO\\DIVE";

// The account used when USERNAME is blank. It is a setting of its own
// (BUILTINUSERNAME, and BUILTINPASSWORD in the scrambled form of PASSWORD);
// these are the values it takes when the installer wrote none.
constexpr const char* kDefaultBuiltinUser = "vtzihyfpf";
constexpr const char* kDefaultBuiltinPassword = "brusk";

// The instance name: the text of the service name after its first '$',
// upper-cased through the code page's map; empty without '$'.
std::string DunvaneInstanceName(const char* serviceName);
// The registry key of an instance: the base key, with '$' and the instance
// name appended when there is one.
std::string DunvaneRegistryKey(const std::string& instance);

struct DunvaneSettings {
    std::string logFileName;     // LOGFILENAME
    std::string serverName;      // SERVERNAME
    std::string userName;        // USERNAME
    std::string password;        // PASSWORD, unscrambled
    std::string databaseName;    // DATABASENAME
    int32_t port = 0;            // PORT
    int32_t pcPort = 0;          // PCPORT
    int32_t pcTimeout = 0;       // PCTIMEOUT
    int32_t rmkPort = 0;         // RMKPORT
    int32_t rmkInterval = 0;     // RMKINTERVAL
    int32_t rmkDlvInterval = 0;  // RMKDLVINTVAL
    int32_t rmkDelFiles = 0;     // RMKDELFILES
    std::string dsPorts;         // DSPORTS
    std::string sqlDriver;       // SQLDRIVER
    std::string rmkCNode;        // RMKCNODE
    std::string rmkFolder;       // RMKFOLDER
    std::string mailCaFile;      // MAILCAFILE: the authority TLS mail servers are checked against
    int32_t maxSessions = 0;     // MAXSESSIONS (0 or less: the server's default)
    int32_t maxConnections = 0;  // MAXCONNECTIONS: of each port server and the price checker (0 or less: 64)
    std::string builtinUser = kDefaultBuiltinUser;          // BUILTINUSERNAME
    std::string builtinPassword = kDefaultBuiltinPassword;  // BUILTINPASSWORD
    // LISTENADDRESS: the IPv4 address the listeners are bound to (blank:
    // every interface), and the clients they accept (ALLOWEDCLIENTS:
    // addresses and ranges separated by ';', blank: every client). The
    // port servers, the price checker and the node exchange may have
    // their own (DS..., PC..., RMK...); blank ones take the general value.
    std::string listenAddress;
    std::string dsListenAddress;
    std::string pcListenAddress;
    std::string rmkListenAddress;
    std::string allowedClients;
    std::string dsAllowedClients;
    std::string pcAllowedClients;
    std::string rmkAllowedClients;
};

// The kinds of listeners, each named by the setting of its port.
enum class DunvaneListener { Data, PortServers, PriceChecker, NodeExchange };

// Where one kind of listener listens and whom it accepts, as the settings
// give them, with the names of the values they came from.
struct DunvaneListenPlace {
    const char* portSetting;  // PORT, DSPORTS, PCPORT, RMKPORT
    std::string address;
    std::string addressSetting;
    std::string allowedClients;
    std::string clientsSetting;
};
DunvaneListenPlace DunvaneListenPlaceOf(const DunvaneSettings& settings, DunvaneListener kind);

// The registry file that holds the service's settings (and the scrambled
// password). Empty, or a text saying what is wrong: a file that others
// than its owner may read or change.
std::string DunvaneSettingsFileProblem();

// Reads the values of an open key in the order the service has always read
// them. A missing or unreadable value keeps its default (empty text, 0, or
// the built-in account's defaults).
void ReadDunvaneSettings(HKEY key, DunvaneSettings& settings);

// "DRIVER={driver};SERVER=server;UID=user;PWD=password;APP=Dunvane;
// DATABASE=database;AutoTranslate=No" with "SQL SERVER" for a blank driver
// and the built-in account for a blank USERNAME; user, password and
// database are quoted (QuoteConnectValue), the server text is taken as
// written. It holds the password: never write it to a log.
std::string BuildConnectString(const DunvaneSettings& settings);

// The slots of the port servers of a DSPORTS text: one slot for the first
// run of digits and one more for every run of separators that follows a run
// of digits; a slot holds the port number, or 0 when it stays empty (number
// 0, or no digits left). Characters before the first digit are skipped.
std::vector<int32_t> ParseDsPorts(const char* text);
