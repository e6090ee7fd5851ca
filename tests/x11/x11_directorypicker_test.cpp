// The directory's picker of users and groups, as a person uses it: the
// host program asks the library for it, the dialog lists the directory's
// users and groups (a slapd of the test's own), two are picked with the
// keyboard and the host prints their GUIDs and names; Esc answers nothing.
#include "platform/directory/directory.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "support/ldap_server.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

class X11DirectoryPicker : public x11test::X11ProgramTest {
protected:
    static void SetSetting(const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDirectoryRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    // The GUID of cn=<name> below the base, as ldapsearch reads it.
    static std::string Guid(const std::string& cn)
    {
        std::istringstream in(testsupport::LdapSearch("(cn=" + cn + ")", "entryUUID"));
        std::string guid;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("entryUUID: ", 0) == 0)
                for (char c : line.substr(11))
                    if (c != '-')
                        guid += c;
        return guid;
    }

    testsupport::CScopedEnvironment m_registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
};

using X11DirectoryPickerBoth = x11test::BothDisplays<X11DirectoryPicker>;
INSTANTIATE_TEST_SUITE_P(, X11DirectoryPickerBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11DirectoryPickerBoth, TwoPickedObjectsAnswerTheirGuidsAndEscAnswersNothing)
{
    const testsupport::LdapServer& server = testsupport::Slapd();
    const std::string b = "," + server.base;
    std::string out;
    // Anna, Boris and the group Склад (the server outlives a pass: the
    // second pass finds them there).
    if (Guid("Anna").empty()) {
        ASSERT_TRUE(testsupport::LdapAdd(
            "dn: cn=Anna" + b + "\nobjectClass: inetOrgPerson\ncn: Anna\nsn: A\nuid: anna\n\n" + "dn: cn=Boris" + b +
                "\nobjectClass: inetOrgPerson\ncn: Boris\nsn: B\nuid: boris\n\n" +
                "dn: cn=\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4" + b +
                "\nobjectClass: groupOfNames\ncn: \xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4"
                "\nmember: cn=Anna" +
                b + "\n",
            &out))
            << out;
    }
    SetSetting("Uri", server.uri);
    SetSetting("Base", server.base);
    SetSetting("BindDN", server.adminDn);
    SetSetting("Password", server.adminPassword);

    const std::string dir = testsupport::TempDir();
    const std::string script = dir + "/script.txt";
    std::ofstream(script) << "picker\npicker\n";
    const std::string output = dir + "/calvexhost.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_CALVEXHOST) + " " + script, output));
    const std::string title = x11test::U("Выбор пользователей и групп");
    std::optional<x11test::ScreenWindow> picker;
    ASSERT_TRUE(WaitFor([&] { return (picker = FindTitled(title)).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("directory_picker");
    // From the name box past the search button into the list: the first
    // and the third object.
    ASSERT_TRUE(Shell("xdotool key --delay 100 Tab Tab Home space Down Down space Return"));
    const std::string expected = "picked: " + Guid("Anna") + "," + Guid("\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4");
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find(expected) != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    const std::string answer = testsupport::ReadFileBytes(output);
    EXPECT_NE(answer.find(Guid("Anna") + ": Anna"), std::string::npos) << answer;
    EXPECT_NE(answer.find(": \xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4"), std::string::npos) << answer;

    // The second picker (another window than the first, which may still be
    // on the screen while it goes): Esc.
    ASSERT_TRUE(WaitFor([&] { return FindTitled(title, picker->id).has_value(); }, 30));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Shell("xdotool key Escape"));
    ASSERT_TRUE(
        WaitFor([&] { return testsupport::ReadFileBytes(output).find("picked: (none)") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
