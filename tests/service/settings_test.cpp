// Settings of the service: the scrambled password, the connect string, the
// port list of the port servers and the instance's registry key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "service/password.h"
#include "service/settings.h"
#include "support/pg_cluster.h"

namespace {

// Every case builds a fresh generator, so the numbers drawn for one seed can't shift those of the
// next. The password tests below depend on this sequence: their hand-built values are masked with
// the numbers of seed 1.
TEST(MsvcRand, GivesTheMicrosoftRuntimeSequence)
{
    struct Case {
        uint32_t seed;
        std::vector<int> first;
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724}},
        {0, {38, 7719, 21238, 2437, 8855}},
        {12345, {7584, 19164, 25795}},
    };
    for (const Case& c : cases) {
        CMsvcRand rand(c.seed);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(rand.Next(), c.first[i]) << c.seed << " #" << i;
    }
}

// Lays each 16-bit word out low byte first, whatever the byte order of the machine: 0x555B becomes
// the bytes 5B 55. Zero bytes are kept, so the word 1 becomes 01 00 and the result can't be
// handled as a C string.
std::string Words(std::initializer_list<uint16_t> words)
{
    std::string out;
    for (uint16_t w : words) {
        out.push_back(static_cast<char>(w & 0xff));
        out.push_back(static_cast<char>(w >> 8));
    }
    return out;
}

// Passes the length along with the data, because scrambled values hold zero bytes in the middle
// (seed 1 alone is 01 00) and would be cut short if measured as text.
std::string Unscramble(const std::string& value)
{
    return UnscramblePassword(reinterpret_cast<const uint8_t*>(value.data()), static_cast<uint32_t>(value.size()));
}

// A value is a row of words: the seed, the length XORed with the first random number, then one
// word per character XORed with the low byte of the next number. For "abc" under seed 1 the words
// are 1, 42 (3 ^ 41), 0x42 ('a' ^ 0x23), 0xDC and 0xE7.
TEST(Password, UnscramblesHandBuiltValues)
{
    // Seed 1: rand gives 41 (length mask), then 18467, 6334, 26500 (low
    // bytes 0x23, 0xBE, 0x84) for the characters.
    struct Case {
        const char* what;
        std::string value;
        std::string expected;
    };
    // In the last case the length says 2 but only one character word follows. The second is taken
    // as 0, and 0 ^ 0xBE gives the byte 0xBE, so a truncated value still yields the full declared
    // length. In the second case 'x' ^ 0x23 is 0x5B, stored as 0x555B, and the 0x55 must not reach
    // the result.
    const Case cases[] = {
        {"three characters", Words({1, 3 ^ 41, 'a' ^ 0x23, 'b' ^ 0xBE, 'c' ^ 0x84}), "abc"},
        {"high bytes of character words are ignored", Words({1, 2 ^ 41, 0x5500 | ('x' ^ 0x23), 0xAA00 | ('y' ^ 0xBE)}),
         "xy"},
        {"length that unmasks to 0", Words({1, 41, 'a', 'b'}), ""},
        {"too short for a length", Words({1}), ""},
        {"empty value", "", ""},
        {"characters missing from the value read as zero words", Words({1, 2 ^ 41, 'q' ^ 0x23}),
         std::string("q") + static_cast<char>(0xBE)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unscramble(c.value), c.expected) << c.what;
}

TEST(Password, RoundTripsAndCapsTheLength)
{
    // The Cyrillic password has bytes above 0x7F, which a sign error would spoil, and the 300
    // characters exceed the cap.
    const std::string passwords[] = {"", "p", "пароль;PWD=x", std::string(300, 'z')};
    for (const std::string& p : passwords) {
        // 40000 doesn't fit a signed 16-bit number, so it shows that the seed survives storage as
        // an unsigned word.
        for (uint16_t seed : {uint16_t{0}, uint16_t{1}, uint16_t{40000}}) {
            const std::string got = Unscramble(ScramblePassword(p, seed));
            EXPECT_EQ(got, p.substr(0, kMaxPasswordLength)) << p.size() << " seed " << seed;
        }
    }
    // A length word that unmasks to more than 254 gives 254 characters.
    std::string value = Words({1, static_cast<uint16_t>(1000 ^ 41)});
    // The length word unmasks to 1000 here, while the 600 bytes hold only 300 character words.
    // That is still more than 254, so every character that is kept lies inside the value.
    value.append(600, '\0');
    EXPECT_EQ(Unscramble(value).size(), 254u);
}

// Positions matter, not just the ports. A number too big for 32 bits gives 0 but keeps its slot,
// so in "99999999999,5" the 5 stays second. A separator at the end opens one more slot holding 0,
// neighbouring separators count as one, and text without digits still gives a single 0.
TEST(DsPorts, SlotsFollowTheRunsOfDigits)
{
    struct Case {
        const char* text;
        std::vector<int32_t> slots;
    };
    const Case cases[] = {
        {"95,96", {95, 96}}, {"95; 96", {95, 96}}, {"0,97", {0, 97}},      {"95,", {95, 0}},          {"abc", {0}},
        {"", {0}},           {"  x97", {97}},      {"1;;2 ,3", {1, 2, 3}}, {"99999999999,5", {0, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDsPorts(c.text), c.slots) << c.text;
}

// Address and client list fall back independently of each other: the price checker has its own
// address but the general clients, the port servers the reverse. The place also names the setting
// each value came from, which must be the general name whenever the general value was used.
TEST(ListenPlaces, EachKindTakesItsOwnValuesOrTheGeneralOnes)
{
    DunvaneSettings s;
    s.listenAddress = "127.0.0.1";
    s.allowedClients = "127.0.0.1/32";
    s.pcListenAddress = "10.0.0.5";
    s.dsAllowedClients = "10.0.1.0/24";
    s.rmkListenAddress = "  ";  // blank: the general one
    struct Case {
        DunvaneListener kind;
        const char* port;
        const char* address;
        const char* addressSetting;
        const char* clients;
        const char* clientsSetting;
    };
    const Case cases[] = {
        {DunvaneListener::Data, "PORT", "127.0.0.1", "LISTENADDRESS", "127.0.0.1/32", "ALLOWEDCLIENTS"},
        {DunvaneListener::PortServers, "DSPORTS", "127.0.0.1", "LISTENADDRESS", "10.0.1.0/24", "DSALLOWEDCLIENTS"},
        {DunvaneListener::PriceChecker, "PCPORT", "10.0.0.5", "PCLISTENADDRESS", "127.0.0.1/32", "ALLOWEDCLIENTS"},
        {DunvaneListener::NodeExchange, "RMKPORT", "127.0.0.1", "LISTENADDRESS", "127.0.0.1/32", "ALLOWEDCLIENTS"},
    };
    for (const Case& c : cases) {
        const DunvaneListenPlace place = DunvaneListenPlaceOf(s, c.kind);
        EXPECT_STREQ(place.portSetting, c.port);
        EXPECT_EQ(place.address, c.address) << c.port;
        EXPECT_EQ(place.addressSetting, c.addressSetting) << c.port;
        EXPECT_EQ(place.allowedClients, c.clients) << c.port;
        EXPECT_EQ(place.clientsSetting, c.clientsSetting) << c.port;
    }
}

TEST(ConnectString, IsBuiltFromTheSettings)
{
    auto settings = [](const char* driver, const char* user, const char* password) {
        DunvaneSettings s;
        s.serverName = "srv";
        s.databaseName = "shop";
        s.sqlDriver = driver;
        s.userName = user;
        s.password = password;
        return s;
    };
    struct Case {
        DunvaneSettings s;
        const char* expected;
    };
    // With a blank user name the built-in account replaces both user and password, so the text
    // "ignored" must not show up. An empty built-in password is kept as it is and gives "PWD=;".
    DunvaneSettings custom = settings("", "", "ignored");
    custom.builtinUser = "svc";
    custom.builtinPassword = "";
    // The user name alone decides which account is used: a named user with an empty password keeps
    // the empty password. A driver or user made up only of blanks counts as not set.
    const Case cases[] = {
        {settings("", "sa", "secret"),
         "DRIVER={SQL SERVER};SERVER=srv;UID=sa;PWD=secret;APP=Dunvane;DATABASE=shop;AutoTranslate=No"},
        {settings("FreeTDS", "sa", ""),
         "DRIVER={FreeTDS};SERVER=srv;UID=sa;PWD=;APP=Dunvane;DATABASE=shop;AutoTranslate=No"},
        {settings("  ", "   ", "whatever"),
         "DRIVER={SQL SERVER};SERVER=srv;UID=vtzihyfpf;PWD=brusk;APP=Dunvane;DATABASE=shop;AutoTranslate=No"},
        {custom, "DRIVER={SQL SERVER};SERVER=srv;UID=svc;PWD=;APP=Dunvane;DATABASE=shop;AutoTranslate=No"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildConnectString(c.s), c.expected);
}

// User, password and database are quoted: a password with ';', braces,
// '=' or outer blanks logs in, while the server text keeps the driver's own
// items (the port of the test cluster).
TEST(ConnectString, AwkwardPasswordsConnectToTheServer)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    testsupport::UseTestOdbcIni();
    DunvaneSettings s;
    s.sqlDriver = testsupport::kPgDriverAlias;
    s.serverName = pg.host + ";PORT=" + pg.port;
    s.databaseName = pg.database;
    s.userName = "service_odd";
    for (const char* password : testsupport::kAwkwardPasswords) {
        // The role must hold this password before the login below is tried, so a failure here ends
        // the test.
        ASSERT_TRUE(testsupport::SetPgRole(s.userName, password));
        s.password = password;
        CDatabase db;
        EXPECT_TRUE(db.OpenEx(BuildConnectString(s).c_str(), kOpenNoOdbcDialog))
            << password << ": " << db.GetErrorText().GetText();
        // A wrong password has to be refused, or the successful login above would prove nothing
        // about how the password was passed on.
        s.password = "wrong";
        CDatabase refused;
        EXPECT_FALSE(refused.OpenEx(BuildConnectString(s).c_str(), kOpenNoOdbcDialog));
    }
    // Without the braces the text after ';' would be read as a second UID item and change the
    // user.
    s.password = "p;UID=postgres";
    EXPECT_NE(BuildConnectString(s).find(";PWD={p;UID=postgres};"), std::string::npos) << BuildConnectString(s);
}

// The instance is what follows the first '$', in upper case, Cyrillic letters included; a later
// '$' belongs to the name, as in "МАГАЗИН$2". An empty instance leaves the '$' out of the key as
// well, so a service name ending in '$' shares the key of the plain one.
TEST(Instance, NameAndKeyComeFromTheServiceName)
{
    struct Case {
        const char* serviceName;
        const char* instance;
        const char* key;
    };
    const Case cases[] = {
        {"TavroDataManagementService$shop1", "SHOP1", "SOFTWARE\\TAVRO\\DIVE$SHOP1"},
        {"TavroDataManagementService", "", "SOFTWARE\\TAVRO\\DIVE"},
        {"TavroDataManagementService$", "", "SOFTWARE\\TAVRO\\DIVE"},
        {"TavroDataManagementService$магазин$2", "МАГАЗИН$2", "SOFTWARE\\TAVRO\\DIVE$МАГАЗИН$2"},
        {nullptr, "", "SOFTWARE\\TAVRO\\DIVE"},
    };
    for (const Case& c : cases) {
        const std::string instance = DunvaneInstanceName(c.serviceName);
        EXPECT_EQ(instance, c.instance) << (c.serviceName ? c.serviceName : "null");
        EXPECT_EQ(DunvaneRegistryKey(instance), c.key);
    }
}

// The size counts the terminating zero, as REG_SZ data does. A failed ASSERT in these helpers
// returns only from the helper; the calling test is marked as failed but runs on.
void SetText(HKEY key, const char* name, const std::string& text)
{
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

void SetNumber(HKEY key, const char* name, int32_t n)
{
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), ERROR_SUCCESS);
}

// The size is that of the bytes alone, with no terminator added, since a scrambled password may
// contain zeros and its length is part of the data.
void SetBytes(HKEY key, const char* name, const std::string& bytes)
{
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

TEST(Settings, ReadFromTheRegistryKey)
{
    // Has to come before the key is created, so that the key lands in a fresh folder and not among
    // values left by another test.
    setenv("TAVRO_REGISTRY_DIR", testsupport::TempDir().c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TAVRO\\DIVE$T1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    SetText(key, "SERVERNAME", "db1");
    SetText(key, "DATABASENAME", "shop");
    SetText(key, "USERNAME", "u");
    SetBytes(key, "PASSWORD", ScramblePassword("pw", 77));
    SetNumber(key, "PORT", 3095);
    SetNumber(key, "RMKDELFILES", 1);
    SetText(key, "DSPORTS", "95,96");
    SetNumber(key, "MAXSESSIONS", 25);
    SetNumber(key, "MAXCONNECTIONS", 8);
    DunvaneSettings s;
    ReadDunvaneSettings(key, s);
    // The key's file holds the scrambled password: only its owner reads it.
    struct stat st {};
    ASSERT_EQ(stat((std::string(std::getenv("TAVRO_REGISTRY_DIR")) + "/HKEY_LOCAL_MACHINE.reg").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(s.serverName, "db1");
    EXPECT_EQ(s.databaseName, "shop");
    EXPECT_EQ(s.userName, "u");
    EXPECT_EQ(s.password, "pw");
    EXPECT_EQ(s.port, 3095);
    EXPECT_EQ(s.rmkDelFiles, 1);
    // PCPORT and LOGFILENAME were not written: an absent number reads as 0 and an absent text as
    // empty, while the absent built-in account below takes its defaults.
    EXPECT_EQ(s.pcPort, 0);
    EXPECT_EQ(s.logFileName, "");
    EXPECT_EQ(s.dsPorts, "95,96");
    EXPECT_EQ(s.maxSessions, 25);
    EXPECT_EQ(s.maxConnections, 8);
    EXPECT_EQ(s.builtinUser, kDefaultBuiltinUser);
    EXPECT_EQ(s.builtinPassword, kDefaultBuiltinPassword);
    EXPECT_EQ(s.listenAddress, "");  // every interface

    // The built-in account is a setting of its own, and so are the
    // addresses and client lists of the listeners.
    SetText(key, "BUILTINUSERNAME", "svc");
    // The seed differs from the 77 used above; it travels in the first word of the value, so the
    // reader needn't know it.
    SetBytes(key, "BUILTINPASSWORD", ScramblePassword("s3", 5));
    const char* const listenValues[] = {"LISTENADDRESS",  "DSLISTENADDRESS",  "PCLISTENADDRESS",  "RMKLISTENADDRESS",
                                        "ALLOWEDCLIENTS", "DSALLOWEDCLIENTS", "PCALLOWEDCLIENTS", "RMKALLOWEDCLIENTS"};
    for (const char* name : listenValues)
        SetText(key, name, std::string("value of ") + name);
    // A second, fresh object, so that nothing from the first reading can pass for a value read
    // now.
    DunvaneSettings t;
    ReadDunvaneSettings(key, t);
    EXPECT_EQ(t.builtinUser, "svc");
    EXPECT_EQ(t.builtinPassword, "s3");
    // Must stay in the same order as listenValues, because the loop pairs the two by index. Each
    // value contains its own setting's name, so two swapped settings show up as a mismatch.
    const std::string* const listenRead[] = {&t.listenAddress,    &t.dsListenAddress,  &t.pcListenAddress,
                                             &t.rmkListenAddress, &t.allowedClients,   &t.dsAllowedClients,
                                             &t.pcAllowedClients, &t.rmkAllowedClients};
    for (size_t i = 0; i < std::size(listenValues); ++i)
        EXPECT_EQ(*listenRead[i], std::string("value of ") + listenValues[i]);

    // Both readings above use this handle, so it is closed only after the last of them.
    RegCloseKey(key);
}

}  // namespace
