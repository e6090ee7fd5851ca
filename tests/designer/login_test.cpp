// The login dialog on the headless display: the installed drivers, the
// test connection and its messages, the databases, users and
// configurations of a server, the remembered values and the grown form.
#include "designer_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "designer/login.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "support/pg_cluster.h"

using namespace designertest;

namespace {

// Stands in for the user at the message boxes: each message is kept as "caption|text" and nothing
// waits for a click. Tests read the vector to learn both how many messages came and what they
// said.
class RecordingLogin : public CLogin {
public:
    using CLogin::CLogin;
    void ShowMessage(const char* text, const char* caption) override
    {
        messages.push_back(std::string(caption) + "|" + text);
    }
    std::vector<std::string> messages;
};

// Returns the command's standard output, or "" when it could not be started. The exit status is
// not looked at. Lines longer than the buffer arrive in pieces and are joined again by the
// appending.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        while (fgets(buffer.data(), buffer.size(), p))
            out += buffer.data();
        pclose(p);
    }
    return out;
}

// The helpers return void because the ASSERT macros need it. A failed ASSERT ends just the helper,
// and the test body goes on with the next statement.
class Login : public DesignerTest {
protected:
    // The dialog made modeless, its boxes filled as a user types them.
    void Open(RecordingLogin& dialog)
    {
        ASSERT_TRUE(dialog.Create(MAKEINTRESOURCEA(CLogin::kTemplateId), nullptr));
        ShowWindow(dialog.m_hWnd, SW_SHOW);
    }
    void Type(RecordingLogin& dialog, UINT id, const std::string& text)
    {
        // GetDlgItem gives the bare window and FromHandle the framework object attached to it,
        // which is needed to set the text through the control's own SetText.
        auto* box = static_cast<CCTextBox*>(CGWnd::FromHandle(GetDlgItem(dialog.m_hWnd, static_cast<int>(id))));
        ASSERT_NE(box, nullptr) << id;
        box->SetText(text.c_str(), true);
    }
    // A null password means the cluster's own one, while any other string, even an empty one, is
    // typed as given. The database box is left alone, so tests that need a database fill it
    // themselves.
    void TypeServer(RecordingLogin& dialog, const char* password = nullptr)
    {
        const testsupport::PgCluster& pg = testsupport::Postgres();
        Type(dialog, CLogin::kServerBox, pg.host);
        Type(dialog, CLogin::kPortBox, pg.port);
        Type(dialog, CLogin::kUserBox, pg.user);
        Type(dialog, CLogin::kPasswordBox, password ? password : pg.password);
    }
};

}  // namespace

TEST_F(Login, DriversAreTheInstalledOnes)
{
    RecordingLogin dialog(false);
    Open(dialog);
    // odbcinst lists them as "[name]" lines, in the order of the file.
    std::vector<std::string> installed;
    // The command is run anew for each step, so its output has to stay the same during the loop.
    // Each line is the text from at up to the next line feed; text after the last line feed is not
    // taken.
    for (size_t at = 0, end; (end = Shell("odbcinst -q -d").find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = Shell("odbcinst -q -d").substr(at, end - at);
        // Cuts off the brackets: "[name]" has 6 characters, so substr(1, 4) leaves "name". A line
        // of two characters or fewer has no name in it and is skipped.
        if (line.size() > 2)
            installed.push_back(line.substr(1, line.size() - 2));
    }
    ASSERT_FALSE(installed.empty());
    std::vector<std::string> offered;
    for (int i = 0; i < dialog.DriverCombo().GetCount(); ++i)
        offered.push_back(dialog.DriverCombo().GetItemText(i, 0).GetText());
    // Comparing whole vectors checks the order and the number of drivers as well as their names.
    EXPECT_EQ(offered, installed);
    // Nothing remembered: the first is chosen.
    EXPECT_EQ(std::string(dialog.DriverCombo().GetText().GetText()), installed[0]);
}

// Goes through three attempts on one dialog: no server, a wrong password, then the right one. The
// messages add up over the attempts, which is why the expected size goes from 1 to 2.
TEST_F(Login, TestConnectionSaysWhatFailed)
{
    RecordingLogin dialog(true);
    Open(dialog);
    EXPECT_FALSE(dialog.TestConnect());
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0], std::string(CLogin::kConnectTitle) +
                                      "|Необходимо указать имя сервера базы данных для установки соединения.");
    TypeServer(dialog, "wrong password");
    EXPECT_FALSE(dialog.TestConnect());
    ASSERT_EQ(dialog.messages.size(), 2u);
    const std::string prefix = std::string(CLogin::kConnectTitle) + "|Не удалось установить соединение с сервером.\n\n";
    // Only the fixed beginning is compared exactly, because the rest of the text comes from the
    // driver.
    EXPECT_EQ(dialog.messages[1].substr(0, prefix.size()), prefix);
    // The driver's own words follow.
    EXPECT_NE(dialog.messages[1].find("password authentication failed"), std::string::npos) << dialog.messages[1];
    // A failed attempt leaves no connection behind; the pointer is set once an attempt succeeds.
    EXPECT_EQ(dialog.TestConnection(), nullptr);
    TypeServer(dialog);
    EXPECT_TRUE(dialog.TestConnect());
    ASSERT_NE(dialog.TestConnection(), nullptr);
    EXPECT_TRUE(dialog.TestConnection()->IsOpen());
}

// Each of the four databases differs in its param rows: no version, a branch copy, a version with
// a main type, and a version without a type. Only the last two may be offered.
TEST_F(Login, DatabasesWithAVersionAndNotBranchCopiesAreOffered)
{
    const std::string plain = Database("dbm_plain"), branch = Database("dbm_branch"), good = Database("dbm_good"),
                      untyped = Database("dbm_untyped");
    Exec(plain, "DELETE FROM param");
    Exec(branch, "DELETE FROM param; INSERT INTO param (param, value) VALUES ('DATABASEVERSION', '5.2'), "
                 "('DATABASETYPE', 'Branch_Copy')");
    // The blanks around the version are deliberate: the entry is expected as "dbm_good (5.2)", so
    // they must be trimmed before the text is built.
    Exec(good, "DELETE FROM param; INSERT INTO param (param, value) VALUES ('DATABASEVERSION', ' 5.2 '), "
               "('DATABASETYPE', 'MAIN')");
    // No DATABASETYPE row is no branch copy.
    Exec(untyped, "DELETE FROM param; INSERT INTO param (param, value) VALUES ('DATABASEVERSION', '6.0')");
    RecordingLogin dialog(true);
    Open(dialog);
    TypeServer(dialog);
    // The dialog may fail without a message, so the vector is checked before its first element is
    // printed.
    ASSERT_TRUE(dialog.ListDatabases()) << (dialog.messages.empty() ? "" : dialog.messages[0]);
    std::vector<std::string> texts;
    for (const auto& entry : dialog.DatabaseEntries())
        texts.push_back(entry.text.GetText());
    // Sorting makes the check independent of the order in which the server names its databases.
    // The full list is compared, so one more database on offer would fail the test.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"dbm_good (5.2)", "dbm_untyped (6.0)"}));
    // Choosing the entry puts its name into the database box.
    const auto& entries = dialog.DatabaseEntries();
    // Searched by the bare name, since the text also carries the version.
    const auto chosen = std::find_if(entries.begin(), entries.end(), [](const CLogin::DatabaseEntry& e) {
        return std::string(e.name.GetText()) == "dbm_good";
    });
    ASSERT_NE(chosen, entries.end());
    // Every entry has a command id of its own; sending it to the dialog has the effect of picking
    // that entry.
    SendMessageA(dialog.m_hWnd, WM_COMMAND, chosen->command, 0);
    auto* box = static_cast<CCTextBox*>(CGWnd::FromHandle(GetDlgItem(dialog.m_hWnd, CLogin::kDatabaseBox)));
    EXPECT_STREQ(box->GetText(), "dbm_good");
    EXPECT_TRUE(dialog.messages.empty());
}

// Rows with notavail = 1 must stay out of both lists: three users and three configurations go in,
// and two of each are expected.
TEST_F(Login, UsersAndConfigurationsOfTheDatabase)
{
    const std::string good = Database("dbm_good");
    Exec(good, "DELETE FROM username; INSERT INTO username (code, name, notavail) VALUES ('petrov', 'Петров', 0), "
               "('away', 'Уволен', 1), ('ivanov', 'Иванов', 0); DELETE FROM configurations; INSERT INTO "
               "configurations (code, name, notavail) VALUES ('SHOP', 'Магазин', 0), ('CAFE', 'Кафе', 0), "
               "('OLD', 'Старая', 1)");
    RecordingLogin dialog(true);
    Open(dialog);
    // Without a connection: the text box, and the remembered configuration.
    EXPECT_TRUE(IsWindowVisible(dialog.UserBox().m_hWnd));
    EXPECT_EQ(dialog.ConfigCombo().GetCount(), 1);
    TypeServer(dialog);
    Type(dialog, CLogin::kDatabaseBox, "dbm_good");
    // The lists are read from the database, so the server, login and database boxes have to be
    // filled first.
    ASSERT_TRUE(dialog.TestConnect());
    dialog.FillUserList();
    dialog.FillConfigurationList();
    ASSERT_TRUE(dialog.messages.empty()) << dialog.messages[0];
    ASSERT_EQ(dialog.UserCombo().GetCount(), 2);
    // Column 0 holds the name and column 1 the code. Иванов was inserted last but is expected
    // first, so the users do not come in the order of insertion. The combo's own text is the code.
    EXPECT_STREQ(dialog.UserCombo().GetItemText(0, 0), "Иванов");
    EXPECT_STREQ(dialog.UserCombo().GetItemText(0, 1), "ivanov");
    EXPECT_STREQ(dialog.UserCombo().GetText(), "ivanov");
    // With users to choose from, the combo takes the place of the plain text box that was visible
    // before the connection.
    EXPECT_FALSE(IsWindowVisible(dialog.UserBox().m_hWnd));
    ASSERT_EQ(dialog.ConfigCombo().GetCount(), 2);
    // Кафе would come first both by name and by code (CAFE before SHOP); the expected first row is
    // the one inserted first.
    EXPECT_STREQ(dialog.ConfigCombo().GetItemText(0, 0), "Магазин");
    // A database without the table: the query's words and its text.
    Type(dialog, CLogin::kDatabaseBox, "dbm_plain");
    // The table is dropped before the list is filled again. No TestConnect comes in between, so
    // the fill has to follow the name now in the database box and not the earlier connection to
    // dbm_good.
    Exec(Database("dbm_plain"), "DROP TABLE IF EXISTS configurations");
    dialog.FillConfigurationList();
    ASSERT_EQ(dialog.messages.size(), 1u);
    // rfind with position 0 tests whether the message starts with this caption.
    EXPECT_EQ(dialog.messages[0].rfind("Ошибка чтения списка конфигураций|", 0), 0u) << dialog.messages[0];
    EXPECT_NE(dialog.messages[0].find("SELECT code, name FROM configurations"), std::string::npos);
    // Puts the dropped table back, so that later users of this database find it again.
    Exec(Database("dbm_plain"),
         "CREATE TABLE configurations (configuration_id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, code "
         "varchar(20) NOT NULL DEFAULT '', name varchar(100) NOT NULL DEFAULT '', notavail smallint NOT NULL DEFAULT "
         "0)");
}

// The first dialog writes the values in OnOK and the second reads them in its constructor. Both
// use the registry folder that SetUp chose for this test, so nothing remembered elsewhere comes
// in.
TEST_F(Login, ValuesAreRememberedWithoutThePassword)
{
    {
        RecordingLogin dialog(true);
        Open(dialog);
        Type(dialog, CLogin::kServerBox, "sql1:1433");
        Type(dialog, CLogin::kUserBox, "кассир");
        Type(dialog, CLogin::kPasswordBox, "TopSecret42");
        Type(dialog, CLogin::kDatabaseBox, "shop");
        dialog.OnOK();
        // The typed password did reach the dialog, so its absence from the file below means it was
        // held back and not that it was never read.
        EXPECT_STREQ(dialog.m_password, "TopSecret42");
    }
    const std::string file = ReadFile(dir + "/registry/HKEY_CURRENT_USER.reg");
    // Proves that the file was written. ReadFile answers "" for a missing file, and the search for
    // the password would then pass without checking anything.
    EXPECT_NE(file.find("login_server"), std::string::npos) << file;
    EXPECT_EQ(file.find("TopSecret42"), std::string::npos) << file;
    RecordingLogin again(false);
    EXPECT_STREQ(again.m_server, "sql1:1433");
    EXPECT_STREQ(again.m_user, "кассир");
    EXPECT_STREQ(again.m_database, "shop");
    EXPECT_STREQ(again.m_password, "");
    // A remembered database without /al may not change; no grown form.
    Open(again);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(again.m_hWnd, CLogin::kDatabaseBox)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(again.m_hWnd, CLogin::kDatabaseButton)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(again.m_hWnd, CLogin::kMoreButton)));
    // Focus in the password box: the rest is known.
    EXPECT_EQ(GetFocus(), GetDlgItem(again.m_hWnd, CLogin::kPasswordBox));
}

// The long value must be in the registry before the dialog is made, because the constructor reads
// it. Of 5000 characters 1023 are kept; the dialog need not be opened for this.
TEST_F(Login, LongRegistryValuesAreCut)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, CLogin::kRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::string longServer(5000, 's');
    // The size counts the closing zero, as REG_SZ data should: 5001 bytes for 5000 characters.
    RegSetValueExA(key, "login_server", 0, REG_SZ, reinterpret_cast<const BYTE*>(longServer.c_str()),
                   static_cast<DWORD>(longServer.size() + 1));
    RegCloseKey(key);
    RecordingLogin dialog(false);
    EXPECT_EQ(dialog.m_server.GetLength(), 1023);
}

// Takes the window's place before and after the button is pressed and compares the two, so the
// test does not depend on where the dialog first appears.
TEST_F(Login, TheFormGrowsForDriverAndConfiguration)
{
    RecordingLogin dialog(true);
    Open(dialog);
    RECT before{}, client{};
    GetWindowRect(dialog.m_hWnd, &before);
    GetClientRect(dialog.m_hWnd, &client);
    EXPECT_EQ(client.right, CLogin::kClientWidth);
    EXPECT_EQ(client.bottom, CLogin::kClientHeight);
    // Visible in a dialog made with true; the test of the remembered values expects it hidden with
    // false.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog.m_hWnd, CLogin::kMoreButton)));
    EXPECT_FALSE(IsWindowVisible(dialog.DriverCombo().m_hWnd));
    SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(CLogin::kMoreButton, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.IsGrown());
    RECT after{};
    GetWindowRect(dialog.m_hWnd, &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + CLogin::kGrowBy);
    // The window moves up to make room but stops at the top of the screen: a dialog starting less
    // than kMoveUp below it ends at 0.
    EXPECT_EQ(after.top, std::max<LONG>(0, before.top - CLogin::kMoveUp));
    EXPECT_TRUE(IsWindowVisible(dialog.DriverCombo().m_hWnd));
    EXPECT_TRUE(IsWindowVisible(dialog.ConfigCombo().m_hWnd));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.m_hWnd, CLogin::kMoreButton)));
    EXPECT_EQ(GetFocus(), dialog.DriverCombo().m_hWnd);
    // The buttons moved to the new bottom edge.
    RECT ok{};
    GetWindowRect(GetDlgItem(dialog.m_hWnd, IDOK), &ok);
    // The new bottom edge is known in client coordinates and the button's rectangle in screen
    // ones, so the point is converted before comparing. The button ends 8 pixels above the edge.
    POINT bottom{0, CLogin::kClientHeight + CLogin::kGrowBy};
    ClientToScreen(dialog.m_hWnd, &bottom);
    EXPECT_EQ(ok.bottom, bottom.y - 8);
}
