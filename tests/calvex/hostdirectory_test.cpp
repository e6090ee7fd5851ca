// The directory queries against a slapd of the test's own.
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calvex_host.h"
#include "core/text/base64.h"
#include "platform/directory/directory.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "support/ldap_server.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using calvextest::Library;

// One entry as ldapsearch reads it.
struct Entry {
    std::string uuid;  // dashes removed
    std::vector<std::string> memberOf;
};

// Every entry below the base, by DN, as ldapsearch lists them.
std::map<std::string, Entry> SearchedEntries()
{
    std::map<std::string, Entry> entries;
    std::istringstream in(testsupport::LdapSearch("(objectClass=*)", "entryUUID memberOf"));
    std::string dn;
    for (std::string line; std::getline(in, line);) {
        // Values that are not plain ASCII come in base64 after "::".
        const size_t colon = line.find(':');
        if (colon != std::string::npos && line.compare(colon, 3, ":: ") == 0)
            line = line.substr(0, colon) + ": " + Base64DecodeString(line.substr(colon + 3));
        if (line.rfind("dn: ", 0) == 0) {
            dn = line.substr(4);
        } else if (line.rfind("entryUUID: ", 0) == 0) {
            for (char c : line.substr(11))
                if (c != '-')
                    entries[dn].uuid += c;
        } else if (line.rfind("memberOf: ", 0) == 0) {
            entries[dn].memberOf.push_back(line.substr(10));
        }
    }
    return entries;
}

std::string LoginName()
{
    const passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "";
}

class CalvexDirectory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const testsupport::LdapServer& server = testsupport::Slapd();
        std::string out;
        // Ivan in Sales and Бухгалтерия, Sales in Staff; Пётр in CycleA,
        // CycleA and CycleB members of each other; the current login.
        const std::string b = "," + server.base;
        ASSERT_TRUE(testsupport::LdapAdd(
            "dn: cn=Ivan" + b + "\nobjectClass: inetOrgPerson\ncn: Ivan\nsn: Petrov\nuid: ivan\n\n" +
                "dn: cn=\xD0\x9F\xD1\x91\xD1\x82\xD1\x80" + b +
                "\nobjectClass: inetOrgPerson\ncn: \xD0\x9F\xD1\x91\xD1\x82\xD1\x80\nsn: P\nuid: petr\n\n" +
                "dn: cn=Current" + b + "\nobjectClass: inetOrgPerson\ncn: Current\nsn: C\nuid: " + LoginName() +
                "\n\n" + "dn: cn=Sales" + b + "\nobjectClass: groupOfNames\ncn: Sales\nmember: cn=Ivan" + b + "\n\n" +
                "dn: cn=\xD0\x91\xD1\x83\xD1\x85\xD0\xB3\xD0\xB0\xD0\xBB\xD1\x82\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F" + b +
                "\nobjectClass: groupOfNames\ncn: \xD0\x91\xD1\x83\xD1\x85\xD0\xB3\xD0\xB0\xD0\xBB\xD1\x82\xD0\xB5\xD1"
                "\x80\xD0\xB8\xD1\x8F\nmember: cn=Ivan" +
                b + "\n\n" + "dn: cn=Staff" + b + "\nobjectClass: groupOfNames\ncn: Staff\nmember: cn=Sales" + b +
                "\n\n" + "dn: cn=CycleA" + b +
                "\nobjectClass: groupOfNames\ncn: CycleA\nmember: cn=\xD0\x9F\xD1\x91\xD1\x82\xD1\x80" + b + "\n\n" +
                "dn: cn=CycleB" + b + "\nobjectClass: groupOfNames\ncn: CycleB\nmember: cn=CycleA" + b + "\n",
            &out))
            << out;
        ASSERT_TRUE(testsupport::LdapModify(
            "dn: cn=CycleA" + b + "\nchangetype: modify\nadd: member\nmember: cn=CycleB" + b + "\n", &out))
            << out;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        const testsupport::LdapServer& server = testsupport::Slapd();
        SetSetting("Uri", server.uri);
        SetSetting("Base", server.base);
        SetSetting("BindDN", server.adminDn);
        SetSetting("Password", server.adminPassword);
        m_entries = SearchedEntries();
    }
    void SetSetting(const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDirectoryRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    // The GUID of the entry cn=<name> below the base, as ldapsearch gives it.
    std::string Guid(const std::string& cnUtf8)
    {
        const std::string uuid = m_entries["cn=" + cnUtf8 + "," + testsupport::Slapd().base].uuid;
        EXPECT_EQ(uuid.size(), 32u) << cnUtf8;
        return uuid;
    }
    // The answer of a one-text export: its result and calvex_str.
    std::string Ask(const char* exportName, const char* argument, bool* result = nullptr)
    {
        const bool ok = m_lib.Function<bool(const char*)>(exportName)(argument);
        if (result)
            *result = ok;
        else
            EXPECT_TRUE(ok) << exportName;
        return ok ? m_lib.Str() : "";
    }
    // The GUIDs of an entry and of its groups, depth first, each once, from
    // ldapsearch's memberOf values.
    void Walk(const std::string& dn, std::vector<std::string>& listed)
    {
        listed.push_back(m_entries[dn].uuid);
        for (const std::string& group : m_entries[dn].memberOf) {
            bool seen = false;
            for (const std::string& g : listed)
                seen = seen || g == m_entries[group].uuid;
            if (!seen)
                Walk(group, listed);
        }
    }

    testsupport::CScopedEnvironment m_registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
    Library m_lib;
    std::map<std::string, Entry> m_entries;
};

const char* const kBuh = "\xC1\xF3\xF5\xE3\xE0\xEB\xF2\xE5\xF0\xE8\xFF";  // Бухгалтерия in code page 1251
const char* const kBuhUtf8 = "\xD0\x91\xD1\x83\xD1\x85\xD0\xB3\xD0\xB0\xD0\xBB\xD1\x82\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F";

TEST_F(CalvexDirectory, NamesAndGuidsAreTheDirectorysOwn)
{
    const std::string sales = Guid("Sales");
    EXPECT_EQ(Ask("kz_getadsname", sales.c_str()), "Sales");
    EXPECT_EQ(Ask("kz_getadsname", Guid(kBuhUtf8).c_str()), kBuh);
    // The GUID as the Windows directory writes it, braces, dashes and
    // capitals, names the same object.
    std::string dashed = "{" + sales.substr(0, 8) + "-" + sales.substr(8, 4) + "-" + sales.substr(12, 4) + "-" +
                         sales.substr(16, 4) + "-" + sales.substr(20) + "}";
    for (char& c : dashed)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Ask("kz_getadsname", dashed.c_str()), "Sales");

    const std::string base = testsupport::Slapd().base;
    EXPECT_EQ(Ask("kz_getadsguid", ("LDAP://cn=Sales," + base).c_str()), sales);
    EXPECT_EQ(Ask("kz_getadsguid", (std::string("LDAP://cn=") + kBuh + "," + base).c_str()), Guid(kBuhUtf8));
    EXPECT_EQ(Ask("kz_getadsguid", ("LDAP://<GUID=" + sales + ">").c_str()), sales);
    // The current user: the entry whose uid is the login name, or the
    // configured DN.
    EXPECT_EQ(Ask("kz_getadsguid", ""), Guid("Current"));
    EXPECT_EQ(Ask("kz_getadsguid", nullptr), Guid("Current"));
    SetSetting("UserDN", "cn=Ivan," + base);
    EXPECT_EQ(Ask("kz_getadsguid", " "), Guid("Ivan"));
}

TEST_F(CalvexDirectory, GroupsAreTransitiveAndCyclesEnd)
{
    const std::string base = testsupport::Slapd().base;
    const std::string ivan = Guid("Ivan");
    std::vector<std::string> expected;
    Walk("cn=Ivan," + base, expected);
    // Sales and Staff through it, Бухгалтерия directly.
    ASSERT_EQ(expected.size(), 4u);
    std::string joined;
    for (const std::string& g : expected)
        joined += (joined.empty() ? "" : ",") + g;
    EXPECT_EQ(Ask("kz_getadsparents", ivan.c_str()), joined);
    EXPECT_STREQ(m_lib.Function<const char*(const char*)>("kz_adsresolvemembers")(ivan.c_str()), joined.c_str());
    const size_t sales = joined.find(Guid("Sales")), staff = joined.find(Guid("Staff"));
    EXPECT_LT(sales, staff);

    // Пётр in CycleA, CycleA and CycleB in each other: each once.
    const std::string petr = Guid("\xD0\x9F\xD1\x91\xD1\x82\xD1\x80");
    EXPECT_EQ(Ask("kz_getadsparents", petr.c_str()), petr + "," + Guid("CycleA") + "," + Guid("CycleB"));
    // A group without groups, and an object that is not there: the GUID alone.
    EXPECT_EQ(Ask("kz_getadsparents", Guid("Staff").c_str()), Guid("Staff"));
    EXPECT_EQ(Ask("kz_getadsparents", "00000000000000000000000000000000"), "00000000000000000000000000000000");
}

TEST_F(CalvexDirectory, BadInputAndAnUnreachableDirectoryGiveEmptyAnswers)
{
    bool ok = true;
    Ask("kz_getadsname", nullptr, &ok);
    EXPECT_FALSE(ok);
    Ask("kz_getadsparents", nullptr, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(m_lib.Function<const char*(const char*)>("kz_adsresolvemembers")(nullptr), "");
    // Texts that are no GUID, filter characters among them, bind nothing.
    for (const char* guid :
         {"", "*", "*)(cn=*", "0123", "zz000000000000000000000000000000", "000000000000000000000000000000000", "\\2a"})
        EXPECT_EQ(Ask("kz_getadsname", guid), "") << guid;
    EXPECT_EQ(Ask("kz_getadsguid", "LDAP://<GUID=*>"), "");
    EXPECT_EQ(Ask("kz_getadsguid", ("LDAP://cn=Nobody," + testsupport::Slapd().base).c_str()), "");
    EXPECT_EQ(Ask("kz_getadsguid", "cn=Sales"), "");

    // Refused bind, then no server on the port: empty answers, true, soon.
    const std::string sales = Guid("Sales");
    SetSetting("Password", "wrong");
    EXPECT_EQ(Ask("kz_getadsname", sales.c_str()), "");
    SetSetting("Uri", "ldap://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/");
    EXPECT_EQ(Ask("kz_getadsname", sales.c_str()), "");
    EXPECT_EQ(Ask("kz_getadsguid", ""), "");
    EXPECT_EQ(Ask("kz_getadsparents", sales.c_str()), sales);
    SetSetting("Uri", "");
    EXPECT_EQ(Ask("kz_getadsname", sales.c_str()), "");
}

TEST_F(CalvexDirectory, WithoutADisplayThePickerAnswersAsCancelled)
{
    m_lib.Calvex("\"not empty\"");
    EXPECT_TRUE(m_lib.Function<bool()>("kz_getadspicker")());
    EXPECT_STREQ(m_lib.Str(), "");
}

}  // namespace
