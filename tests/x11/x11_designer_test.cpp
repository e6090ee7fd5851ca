// The designer program as a person starts it, on a display of its own and
// against the test cluster: the main window on a given connection, the
// login dialog typed into (Russian too) with its remembered values, a
// failing connection cancelled, the database menu, and the hand-over
// between two designers, including a raw client on the socket.
#include "core/odbc/database.h"
#include "platform/kernel/codepage.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "support/odbc_query.h"
#include "support/pdf_tools.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// While a template window is maximised, its window menu box stands at the
// left end of the menu bar and the menu titles (and their drop-downs) start
// this much further right.
constexpr int kChildMenuBox = 20;

using x11test::U;

// The bytes of a text as upper-case hexadecimal digits, ended by a NUL.
std::string Hex(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out + "00";
}

const char* const kMainTitle = "Генератор отчетных форм Tavro";
// Where the run test clicks, from the main window's top left: the computed
// cell of its template and the "Запустить отчет" button of the tool bar.
constexpr int kRunCellX = 370, kRunCellY = 178;
constexpr int kRunButtonX = 471, kRunButtonY = 35;
const char* const kLoginTitle = "Соединение с базой данных";

class X11Designer : public x11test::X11ProgramTest {
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped())
            return;
        // The designer's socket folder and registry are the test's own.
        dir = UseOwnUserFolders();
        unsetenv("BLANKOVAR_PASSWORD");
        const testsupport::PgCluster& pg = testsupport::Postgres();
        connect = testsupport::PgConnect();
        user = pg.user;
        password = pg.password;
        port = pg.port;
    }
    void TearDown() override
    {
        for (const int pid : others)
            kill(pid, SIGTERM);
        X11ProgramTest::TearDown();
    }
    // Starts the designer in the background (its output into `output`).
    bool Designer(const std::string& arguments, const std::string& output)
    {
        return StartProgram(std::string(TAVRO_BLANKOVAR) + " " + arguments, output);
    }
    // A second designer in the background; its process id.
    int Another(const std::string& arguments, const std::string& output)
    {
        const std::string pidFile = output + ".pid";
        Shell(std::string(TAVRO_BLANKOVAR) + " " + arguments + " >" + output + " 2>&1 & echo $! >" + pidFile);
        WaitFor([&] { return !testsupport::ReadFileBytes(pidFile).empty(); });
        const int pid = std::atoi(testsupport::ReadFileBytes(pidFile).c_str());
        if (pid > 0)
            others.push_back(pid);
        return pid;
    }
    // Runs the designer to its end; its exit code (-1 when it ran past
    // `seconds`).
    int RunDesigner(const std::string& arguments, const std::string& output, int seconds = 30)
    {
        const int status = std::system(("DISPLAY=" + server.name() + " timeout " + std::to_string(seconds) + " " +
                                        TAVRO_BLANKOVAR + " " + arguments + " >" + output + " 2>&1")
                                           .c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) != 124 ? WEXITSTATUS(status) : -1;
    }
    // The start of a command line that runs the rest at most 60 seconds
    // (status 124 past them); a run that hangs leaves its threads' stacks
    // in stacks.txt before it is ended, so that the failure says where.
    std::string WithinAMinute()
    {
        const std::string script = dir + "/within.sh";
        std::ofstream(script) << "\"$@\" & p=$!\n"
                                 "i=0\n"
                                 "while kill -0 $p 2>/dev/null; do\n"
                                 "  i=$((i + 1))\n"
                                 "  if [ $i -gt 600 ]; then\n"
                                 "    gdb -batch -p $p -ex 'thread apply all bt' >\"$STACKS\" 2>&1\n"
                                 "    kill -9 $p; wait $p; exit 124\n"
                                 "  fi\n"
                                 "  sleep 0.1\n"
                                 "done\n"
                                 "wait $p\n";
        return "STACKS=" + dir + "/stacks.txt sh " + script + " ";
    }
    std::optional<x11test::ScreenWindow> WaitForWindow(const char* title, Window besides = 0)
    {
        std::optional<x11test::ScreenWindow> found;
        WaitFor([&] { return (found = FindTitled(U(title), besides)).has_value(); }, 30);
        return found;
    }
    bool Gone(const char* title)
    {
        return WaitFor([&] { return !FindTitled(U(title)).has_value(); }, 30);
    }
    // The main window's caption while a document window is maximised in
    // it: the program's title and, in brackets, the document window's
    // caption (a template's begins with the program's title as well).
    static std::string MainTitleShowing(const std::string& document)
    {
        return std::string(kMainTitle) + " - [" + document + "]";
    }
    static std::string TemplateCaption(const char* name) { return std::string(kMainTitle) + ": " + name; }
    bool Key(const std::string& keys) { return Shell("xdotool key --delay 60 " + keys); }
    bool Type(const std::string& utf8) { return Shell("xdotool type --delay 40 '" + utf8 + "'"); }
    bool Click(int x, int y)
    {
        return Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1");
    }
    // A point of the login dialog's client area (450 x 260) on the screen:
    // the frame is as wide on every side, the caption above.
    POINT LoginPoint(const x11test::ScreenWindow& w, int x, int y)
    {
        const int border = (w.rect.right - w.rect.left - 450) / 2;
        const int top = w.rect.bottom - w.rect.top - 260 - border;
        return POINT{w.rect.left + border + x, w.rect.top + top + y};
    }
    // A template of one text cell (a label: shown as it stands) stored in
    // the database; its code ("" when it could not be stored).
    static std::string StoreTemplate(const std::string& db, const char* name, const char* text, bool savePrint = false,
                                     const char* entryText = "")
    {
        CDatabase database;
        if (!database.OpenEx(db.c_str(), kOpenNoOdbcDialog))
            return std::string();
        CBlankovarTemplateView view(&database);
        CLVDocument& doc = view.Doc();
        const CellId cell = doc.AddCell(RECT{1000, 1000, 12000, 2000});
        doc.SetCellText(cell, text, false);
        doc.GetCell(cell)->m_flags |= 1u << 27;  // a label, not computed
        doc.m_page.savePrint = savePrint ? 1 : 0;
        view.TemplateDoc().m_template.properties.text = entryText;
        return view.SaveTemplate(name, "").GetText();
    }
    // A database of its own for a test, with no templates.
    std::string FreshDatabase(const std::string& name) { return TemplateFreeDatabase(name); }
    // The PDF files printed into a folder.
    static std::vector<std::string> PdfFiles(const std::string& folder) { return testsupport::PdfFilesIn(folder); }
    std::string Registry() { return testsupport::ReadFileBytes(dir + "/registry/HKEY_CURRENT_USER.reg"); }
    std::string File(const std::string& path) { return testsupport::ReadFileBytes(path); }

    std::string dir, connect, user, password, port;
    std::vector<int> others;
};

}  // namespace

TEST_F(X11Designer, StartsOnTheGivenConnection)
{
    const std::string log = dir + "/designer.log";
    ASSERT_TRUE(Designer("'/c" + connect + "' /e" + log, dir + "/out.txt"));
    const auto main = WaitForWindow(kMainTitle);
    ASSERT_TRUE(main) << File(dir + "/out.txt");
    Shot("designer_main");
    // The log begins with the day and the program's name.
    ASSERT_TRUE(WaitFor([&] { return File(log).find("connected to the database") != std::string::npos; }));
    const std::string text = File(log);
    EXPECT_NE(text.find(" Генератор отчетных форм Tavro\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" Генератор отчетных форм Tavro"), 10u) << text;
    EXPECT_GT(main->rect.right - main->rect.left, 200);
}

using X11DesignerBoth = x11test::BothDisplays<X11Designer>;
INSTANTIATE_TEST_SUITE_P(, X11DesignerBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11DesignerBoth, LoginAsAPersonRemembersAllButThePassword)
{
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    const std::string log = dir + "/login.log";
    ASSERT_TRUE(Designer("/e" + log, dir + "/out.txt"));
    const auto login = WaitForWindow(kLoginTitle);
    ASSERT_TRUE(login) << File(dir + "/out.txt");
    Shot("designer_login_empty");
    ExpectShowsWhatWasDrawn(login->id);
    // The focus starts in the server box; a Russian user first, who has no
    // login on the server.
    ASSERT_TRUE(Type("127.0.0.1:" + port));
    ASSERT_TRUE(Key("Tab Tab"));
    ASSERT_TRUE(Type(U("кассир")));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type(password));
    Shot("designer_login_typed");
    ExpectShowsWhatWasDrawn(login->id);
    ASSERT_TRUE(Key("ctrl+Return"));
    // The connection fails: the dialog comes back, and the values typed were
    // kept as typed (the registry file holds them as the hexadecimal bytes
    // of code page 1251).
    ASSERT_TRUE(WaitFor([&] { return File(log).find("the connection failed") != std::string::npos; }, 30)) << File(log);
    ASSERT_TRUE(WaitForWindow(kLoginTitle));
    Shot("designer_login_again");
    EXPECT_NE(Registry().find("login_user " + Hex("кассир")), std::string::npos) << Registry();
    ASSERT_TRUE(Shell("setxkbmap us"));
    // The dialog shown again takes the keys as typed (no Ctrl held over from
    // the Ctrl+Enter that closed the first): the focus is in the password
    // box; the person corrects the user and logs in.
    ASSERT_TRUE(Key("shift+Tab End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace"));
    ASSERT_TRUE(Type(user));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type(password));
    ASSERT_TRUE(Key("ctrl+Return"));
    const auto main = WaitForWindow(kMainTitle);
    ASSERT_TRUE(main) << File(log);
    Shot("designer_after_login");
    ExpectShowsWhatWasDrawn(main->id);
    const std::string registry = Registry();
    for (const char* value : {"login_server", "login_user", "login_database", "login_drivername"})
        EXPECT_NE(registry.find(value), std::string::npos) << value << "\n" << registry;
    EXPECT_NE(registry.find("login_server " + Hex("127.0.0.1:" + port)), std::string::npos) << registry;
    EXPECT_NE(registry.find("login_user " + Hex(user)), std::string::npos) << registry;
    EXPECT_EQ(registry.find(Hex(password).substr(0, password.size() * 2)), std::string::npos)
        << "the password was stored";
    EXPECT_EQ(registry.find(password), std::string::npos) << "the password was stored";
    // The next start shows the server and the user, the focus in the
    // password box; cancelled, the designer ends without a window.
    kill(programPid, SIGTERM);
    ASSERT_TRUE(Gone(kMainTitle));
    ASSERT_TRUE(Designer("/e" + log, dir + "/out2.txt"));
    ASSERT_TRUE(WaitForWindow(kLoginTitle));
    Shot("designer_login_remembered");
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 30));
    EXPECT_FALSE(FindTitled(U(kMainTitle)));
    // Once more: only the password is typed.
    ASSERT_TRUE(Designer("/e" + log, dir + "/out3.txt"));
    ASSERT_TRUE(WaitForWindow(kLoginTitle));
    ASSERT_TRUE(Type(password));
    ASSERT_TRUE(Key("ctrl+Return"));
    EXPECT_TRUE(WaitForWindow(kMainTitle)) << File(log);
}

TEST_F(X11Designer, AFailingConnectionShowsTheLoginAndCancelEnds)
{
    const std::string bad = "DRIVER={Tavro PostgreSQL};SERVER=127.0.0.1;PORT=1;DATABASE=x;UID=u;PWD=p";
    // Its exit code is written behind its output.
    std::ofstream(dir + "/run.sh") << TAVRO_BLANKOVAR << " '/c" << bad << "' /e" << dir
                                   << "/bad.log\necho \"exit: $?\"\n";
    ASSERT_TRUE(StartProgram("sh " + dir + "/run.sh", dir + "/out.txt"));
    ASSERT_TRUE(WaitForWindow(kLoginTitle)) << File(dir + "/out.txt");
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitFor([&] { return !OutputLine(dir + "/out.txt", "exit").empty(); }, 30));
    EXPECT_EQ(OutputLine(dir + "/out.txt", "exit"), "0");
    EXPECT_FALSE(FindTitled(U(kMainTitle)));
}

TEST_F(X11Designer, TheDatabaseMenuOffersVersionedDatabases)
{
    std::string error;
    const std::string good = testsupport::PgDatabaseConnect("dbm_menu", &error);
    ASSERT_FALSE(good.empty()) << error;
    testsupport::OdbcSession session(good);
    ASSERT_TRUE(session
                    .Run("DELETE FROM param; INSERT INTO param (param, value) VALUES ('DATABASEVERSION', "
                         "'Розница 5.2')")
                    .ok);
    const std::string log = dir + "/menu.log";
    ASSERT_TRUE(Designer("/al /e" + log, dir + "/out.txt"));
    const auto login = WaitForWindow(kLoginTitle);
    ASSERT_TRUE(login);
    ASSERT_TRUE(Type("127.0.0.1"));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type(port));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type(user));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type(password));
    // The button beside the database box opens the list.
    const POINT button = LoginPoint(*login, 411, 152);
    ASSERT_TRUE(Click(button.x, button.y));
    // The menu opens under the button once every database was asked; its
    // entry reaches past the dialog's right edge, where the screen is black.
    const POINT past = LoginPoint(*login, 411, 175);
    const auto menuShown = [&] {
        for (int x = static_cast<int>(login->rect.right) + 2; x < login->rect.right + 60; x += 3)
            if (ScreenPixel(x, past.y) != 0)
                return true;
        return false;
    };
    const bool opened = WaitFor(menuShown, 60);
    Shot("designer_database_menu");
    ASSERT_TRUE(opened) << File(log);
    ASSERT_TRUE(Key("Down Return"));
    ASSERT_TRUE(WaitFor([&] { return !menuShown(); }, 20));
    Shot("designer_database_chosen");
    ASSERT_TRUE(Key("ctrl+Return"));
    ASSERT_TRUE(WaitForWindow(kMainTitle)) << File(log);
    EXPECT_NE(File(log).find("connected to the database dbm_menu"), std::string::npos) << File(log);
}

TEST_F(X11Designer, ASecondStartHandsItsLineOver)
{
    const std::string logA = dir + "/a.log";
    ASSERT_TRUE(Designer("'/c" + connect + "' /e" + logA, dir + "/a.txt"));
    const auto first = WaitForWindow(kMainTitle);
    ASSERT_TRUE(first) << File(dir + "/a.txt");
    // The same or no connection: handed over, and the second ends at once.
    EXPECT_EQ(RunDesigner("/tcT01", dir + "/b.txt", 20), 0) << File(dir + "/b.txt");
    ASSERT_TRUE(WaitFor([&] { return File(logA).find("handed over: /tcT01") != std::string::npos; }));
    EXPECT_EQ(File(logA).find("could not"), std::string::npos) << File(logA);
    EXPECT_EQ(RunDesigner("'/c" + connect + "' /tcT02", dir + "/b2.txt", 20), 0) << File(dir + "/b2.txt");
    // Another database: refused, and the second designer starts itself.
    std::string error;
    const std::string other = testsupport::PgDatabaseConnect("designer_other", &error);
    ASSERT_FALSE(other.empty()) << error;
    const int second = Another("'/c" + other + "' /e" + dir + "/c.log", dir + "/c.txt");
    ASSERT_GT(second, 0);
    EXPECT_TRUE(WaitForWindow(kMainTitle, first->id)) << File(dir + "/c.txt");
    Shot("designer_two_windows");
    kill(second, SIGTERM);
    // A raw client on the first designer's socket.
    const std::string client = dir + "/client.py";
    std::ofstream(client) << "import socket, struct, sys\n"
                             "path = sys.argv[1]\n"
                             "def ask(data, close_early=False):\n"
                             "    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                             "    s.settimeout(30)\n"
                             "    s.connect(path)\n"
                             "    s.sendall(data)\n"
                             "    if close_early: s.shutdown(socket.SHUT_WR)\n"
                             "    reply = b''\n"
                             "    while len(reply) < 4:\n"
                             "        part = s.recv(4 - len(reply))\n"
                             "        if not part: break\n"
                             "        reply += part\n"
                             "    s.close()\n"
                             "    return struct.unpack('<I', reply)[0] if len(reply) == 4 else -1\n"
                             "def line(kind, text):\n"
                             "    return struct.pack('<II', kind, len(text)) + text\n"
                             "print(ask(line(1, '/tcT03'.encode('cp1251'))))\n"
                             "print(ask(line(1, b'')))\n"
                             "print(ask(struct.pack('<II', 1, 70000)))\n"
                             "print(ask(line(9, b'x')))\n"
                             "print(ask(b'\\x01\\x00', True))\n"
                             "report = '/tc\\u041e\\u0442\\u0447\\u0451\\u0442'\n"
                             "print(ask(line(1, (report + ' /pr').encode('cp1251'))))\n"
                             "print(ask(line(1, report.encode('cp1251'))))\n";
    const std::string socketPath = dir + "/tavro-blankovar/" + std::to_string(programPid) + ".sock";
    ASSERT_TRUE(Shell("python3 " + client + " " + socketPath + " > " + dir + "/client.txt 2>&1"))
        << File(dir + "/client.txt");
    EXPECT_EQ(File(dir + "/client.txt"), "123456\n0\n0\n0\n0\n0\n123456\n");
    // The log is code page 1251, as the text came.
    ASSERT_TRUE(WaitFor([&] { return File(logA).find("handed over: /tcОтчёт") != std::string::npos; })) << File(logA);
    EXPECT_TRUE(ProgramRunning());
}

TEST_F(X11Designer, AnUnattendedDesignerRefusesAndTheSecondRunsItself)
{
    // Started with /sh: no window, and every hand-over refused.
    ASSERT_TRUE(Designer("'/c" + connect + "' /sh /e" + dir + "/hidden.log", dir + "/hidden.txt"));
    const std::string socketPath = dir + "/tavro-blankovar/" + std::to_string(programPid) + ".sock";
    ASSERT_TRUE(WaitFor([&] { return access(socketPath.c_str(), F_OK) == 0; }, 30)) << File(dir + "/hidden.txt");
    ASSERT_TRUE(WaitFor([&] { return File(dir + "/hidden.log").find("connected") != std::string::npos; }, 30));
    EXPECT_FALSE(FindTitled(U(kMainTitle)));
    const int second = Another("/e" + dir + "/second.log", dir + "/second.txt");
    ASSERT_GT(second, 0);
    // The second could not hand over: it asks for its own login.
    EXPECT_TRUE(WaitForWindow(kLoginTitle)) << File(dir + "/second.txt");
    EXPECT_NE(File(dir + "/hidden.log").find("handed over"), std::string::npos);
}

TEST_F(X11Designer, ParameterFilesApplyAndUnreadableOnesFail)
{
    // A file of code page 1251 (written by iconv) naming a Russian log file;
    // the log named later on the line wins over the file's.
    const std::string utf8 = dir + "/params.utf8", file = dir + "/params.txt";
    std::ofstream(utf8) << "/c[" << connect << "] /e" << dir << "/" << U("журнал.txt") << "\n";
    ASSERT_TRUE(Shell("iconv -f UTF-8 -t CP1251 " + utf8 + " > " + file));
    ASSERT_TRUE(Designer("/pf" + file, dir + "/out.txt"));
    ASSERT_TRUE(WaitForWindow(kMainTitle)) << File(dir + "/out.txt");
    EXPECT_NE(File(dir + "/" + U("журнал.txt")).find("connected"), std::string::npos);
    kill(programPid, SIGTERM);
    ASSERT_TRUE(Gone(kMainTitle));
    ASSERT_TRUE(Designer("/pf" + file + " /e" + dir + "/later.log", dir + "/out2.txt"));
    ASSERT_TRUE(WaitForWindow(kMainTitle)) << File(dir + "/out2.txt");
    EXPECT_NE(File(dir + "/later.log").find("connected"), std::string::npos);
    kill(programPid, SIGTERM);
    ASSERT_TRUE(Gone(kMainTitle));
    // A file that cannot be read ends the start: code 1, its error on
    // standard error and in the log.
    EXPECT_EQ(RunDesigner("/e" + dir + "/pf.log /pf" + dir + "/missing.txt", dir + "/pf.txt"), 1);
    EXPECT_NE(File(dir + "/pf.txt").find("missing.txt"), std::string::npos) << File(dir + "/pf.txt");
    EXPECT_NE(File(dir + "/pf.log").find("missing.txt"), std::string::npos);
}

TEST_F(X11Designer, ATemplateIsCreatedSavedOpenedAndRunUnattended)
{
    // The database of this test, with no templates.
    std::string error;
    const std::string db = testsupport::PgDatabaseConnect("designer_files", &error);
    ASSERT_FALSE(db.empty()) << error;
    testsupport::OdbcSession sql(db);
    ASSERT_TRUE(sql.connected()) << sql.error();
    ASSERT_TRUE(sql.Run("DELETE FROM blankovar_templates").ok);
    const std::string log = dir + "/files.log";
    ASSERT_TRUE(Designer("'/c" + db + "' /e" + log, dir + "/files.txt"));
    const auto main = WaitForWindow(kMainTitle);
    ASSERT_TRUE(main) << File(dir + "/files.txt");
    const int x = main->rect.left, y = main->rect.top;
    // The file menu, its first item highlighted: the prompt in the status line.
    ASSERT_TRUE(Click(x + 17, y + 9));
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x + 120) + " " + std::to_string(y + 32)));
    Shot("designer_file_menu");
    // New, then save: the dialog asks for the name.
    ASSERT_TRUE(Click(x + 120, y + 32));
    Shot("designer_new_template");
    ASSERT_TRUE(Click(x + 17 + kChildMenuBox, y + 9));
    ASSERT_TRUE(Click(x + 100 + kChildMenuBox, y + 104));
    const auto save = WaitForWindow("Сохранение отчетной формы");
    ASSERT_TRUE(save) << File(dir + "/files.txt");
    ASSERT_TRUE(Type(U("Остатки на складе")));
    Shot("designer_save_dialog");
    ASSERT_TRUE(Key("Tab space"));
    testsupport::QueryResult saved;
    ASSERT_TRUE(WaitFor([&] {
        saved = sql.Run("SELECT code, name FROM blankovar_templates");
        return saved.ok && saved.rows.size() == 1;
    })) << saved.error;
    const std::string code = saved.rows[0][0];
    // Close (nothing changed since: no question), then open it by name.
    ASSERT_TRUE(Click(x + 17 + kChildMenuBox, y + 9));
    ASSERT_TRUE(Click(x + 100 + kChildMenuBox, y + 75));
    ASSERT_TRUE(Click(x + 17 + kChildMenuBox, y + 9));
    ASSERT_TRUE(Click(x + 100 + kChildMenuBox, y + 53));
    const auto open = WaitForWindow("Открытие отчетной формы");
    ASSERT_TRUE(open);
    // The root lists the templates at the top.
    ASSERT_TRUE(Click(open->rect.left + 60, open->rect.top + 38));
    Shot("designer_open_dialog");
    // A double click on the template opens it.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(open->rect.left + 345) + " " +
                      std::to_string(open->rect.top + 56) + " sleep 0.2 click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(Gone("Открытие отчетной формы"));
    Shot("designer_template_opened");
    kill(programPid, SIGTERM);
    ASSERT_TRUE(Gone(kMainTitle));

    // Unattended, without a display: the report as an HTML file in code
    // page 1251, and the designer ends by itself.
    const std::string html = dir + "/out.htm";
    const int status = std::system(("env -u DISPLAY " + WithinAMinute() + TAVRO_BLANKOVAR + " '/c" + db + "' /sh /rc" +
                                    code + " /n" + html + " >" + dir + "/sh.txt 2>&1")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status)) << File(dir + "/sh.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << File(dir + "/sh.txt") << File(dir + "/stacks.txt");
    ASSERT_FALSE(File(html).empty()) << File(dir + "/sh.txt");
    EXPECT_TRUE(Shell("python3 -c \"import html.parser,sys; p=html.parser.HTMLParser(); "
                      "p.feed(open(sys.argv[1], encoding='cp1251').read()); p.close()\" " +
                      html));
}

TEST_F(X11Designer, AReportPrintsUnattendedWithItsCopiesWithoutADisplay)
{
    if (!testsupport::OnPath("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed (scripts/install-deps.sh installs it)";
    const std::string db = FreshDatabase("designer_print");
    const std::string code = StoreTemplate(db, "Печать без экрана", "Строка для печати");
    ASSERT_FALSE(code.empty());
    // A designer that takes hand-overs but never answers (busy, or ending):
    // an unattended job runs by itself and does not wait for it.
    mkdir((dir + "/tavro-blankovar").c_str(), 0700);
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir + "/tavro-blankovar/1.sock";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    // The PDF printer is the only printer; two copies of the one page.
    const std::string pdf = dir + "/pdf";
    const int status = std::system(("env -u DISPLAY CUPS_SERVER=/nonexistent/cups.sock TAVRO_PDF_FOLDER=" + pdf + " " +
                                    WithinAMinute() + TAVRO_BLANKOVAR + " '/c" + db + "' /rc" + code + " /pr /pc2 >" +
                                    dir + "/pr.txt 2>&1")
                                       .c_str());
    close(silent);
    ASSERT_TRUE(WIFEXITED(status)) << File(dir + "/pr.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << File(dir + "/pr.txt") << File(dir + "/stacks.txt");
    const std::vector<std::string> printed = PdfFiles(pdf);
    ASSERT_EQ(printed.size(), 1u) << File(dir + "/pr.txt");
    EXPECT_EQ(testsupport::PdfPageCount(printed[0]), 2);
    EXPECT_NE(testsupport::PdfPageSize(printed[0]).find("(A4)"), std::string::npos);
    const std::string text = testsupport::PdfText(printed[0]);
    EXPECT_NE(text.find(U("Строка для печати")), std::string::npos) << text;
    EXPECT_NE(text.find(U("Строка для печати")), text.rfind(U("Строка для печати"))) << text;

    // A report whose entry text cancels the run ends the program, with
    // nothing printed.
    const std::string cancelled = StoreTemplate(db, "Отмена входа", "Не печатается", false, "-1");
    ASSERT_FALSE(cancelled.empty());
    const int ended = std::system(("env -u DISPLAY CUPS_SERVER=/nonexistent/cups.sock TAVRO_PDF_FOLDER=" + pdf + " " +
                                   WithinAMinute() + TAVRO_BLANKOVAR + " '/c" + db + "' /rc" + cancelled + " /pr >" +
                                   dir + "/cancel.txt 2>&1")
                                      .c_str());
    ASSERT_TRUE(WIFEXITED(ended)) << File(dir + "/cancel.txt");
    EXPECT_EQ(WEXITSTATUS(ended), 1) << File(dir + "/cancel.txt") << File(dir + "/stacks.txt");
    EXPECT_EQ(PdfFiles(pdf).size(), 1u);
}

// An unattended print: a parameter the command line leaves out takes its
// initial value, one it gives ("/rp") is used, and a cell that cannot be
// computed says so on the page, on standard error and in the exit code.
TEST_F(X11Designer, AnUnattendedPrintUsesInitialValuesAndFailsWithAFailedCell)
{
    if (!testsupport::OnPath("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed (scripts/install-deps.sh installs it)";
    const std::string db = FreshDatabase("designer_threshold");
    auto store = [&](const char* name, const char* expression) {
        CDatabase database;
        if (!database.OpenEx(db.c_str(), kOpenNoOdbcDialog))
            return std::string();
        CBlankovarTemplateView view(&database);
        CLVDocument& doc = view.Doc();
        doc.SetCellText(doc.AddCell(RECT{1000, 1000, 12000, 2000}), expression, false);
        auto param = std::make_unique<ReportParam>();
        param->name = "PAR1";
        param->initval = "5";
        view.TemplateDoc().m_template.params.push_back(std::move(param));
        return std::string(view.SaveTemplate(name, "").GetText());
    };
    const std::string code = store("Порог", "\"Порог: \"+PAR1");
    const std::string broken = store("Порог с ошибкой", "\"Порог: \"+PAR2");
    ASSERT_FALSE(code.empty());
    ASSERT_FALSE(broken.empty());
    const std::string pdf = dir + "/pdf";
    struct Run {
        const std::string& code;
        const char* switches;
        int exitCode;
        const char* printed;
    };
    int n = 0;
    for (const Run& run : {Run{code, "", 0, "Порог: 5"}, Run{code, " '/rpPAR1='\\''9'\\'';'", 0, "Порог: 9"},
                           Run{broken, "", 1, "Ошибка: "}}) {
        const std::string out = dir + "/threshold" + std::to_string(++n) + ".txt";
        const int status = std::system(("env -u DISPLAY CUPS_SERVER=/nonexistent/cups.sock TAVRO_PDF_FOLDER=" + pdf +
                                        " " + WithinAMinute() + TAVRO_BLANKOVAR + " '/c" + db + "' /rc" + run.code +
                                        run.switches + " /pr >" + out + " 2>&1")
                                           .c_str());
        ASSERT_TRUE(WIFEXITED(status)) << File(out);
        EXPECT_EQ(WEXITSTATUS(status), run.exitCode) << File(out);
        const std::vector<std::string> printed = PdfFiles(pdf);
        ASSERT_EQ(printed.size(), static_cast<size_t>(n)) << File(out);
        bool found = false;
        for (const std::string& file : printed)
            found = found || testsupport::PdfText(file).find(U(run.printed)) != std::string::npos;
        EXPECT_TRUE(found) << run.printed;
        if (run.exitCode != 0) {
            EXPECT_NE(File(out).find("could not be computed"), std::string::npos) << File(out);
        }
    }
    // No page prints the formula itself.
    for (const std::string& file : PdfFiles(pdf))
        EXPECT_EQ(testsupport::PdfText(file).find("PAR1"), std::string::npos) << file;
}

TEST_F(X11Designer, ThePreviewStaysAndPrintingFromItEndsTheDesigner)
{
    if (!testsupport::OnPath("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed (scripts/install-deps.sh installs it)";
    const std::string db = FreshDatabase("designer_preview");
    const std::string code = StoreTemplate(db, "Просмотр перед печатью", "Строка просмотра");
    ASSERT_FALSE(code.empty());
    const std::string pdf = dir + "/pdf";
    ASSERT_TRUE(StartProgram("CUPS_SERVER=/nonexistent/cups.sock TAVRO_PDF_FOLDER=" + pdf + " " + TAVRO_BLANKOVAR +
                                 " '/c" + db + "' /rc" + code + " /pv /e" + dir + "/pv.log",
                             dir + "/pv.txt"));
    const auto preview = WaitForWindow("Предварительный просмотр отчета");
    ASSERT_TRUE(preview) << File(dir + "/pv.txt");
    // It stays.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Shot("designer_preview");
    EXPECT_TRUE(ProgramRunning());
    EXPECT_TRUE(FindTitled(U(MainTitleShowing("Просмотр перед печатью").c_str())));
    // The preview's print button (the last of seven, 24 pixels each after
    // the gripper) brings the print window; "Печать" prints on the PDF
    // printer, and the preview closing ends the designer: it holds no
    // template window.
    const RECT p = preview->rect;
    ASSERT_TRUE(Click(p.left + 10 + 24 * 6 + 12, p.top + 14));
    const char* const printTitle = "Праметры печати";
    ASSERT_TRUE(WaitForWindow(printTitle)) << File(dir + "/pv.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_preview_print");
    bool printed = false;
    for (int i = 0; i < 5 && !printed; ++i) {
        if (const auto now = FindTitled(U(printTitle))) {
            ASSERT_TRUE(Click(now->rect.left + 3 + 80, now->rect.top + 22 + 70));
        }
        printed = WaitFor([&] { return !FindTitled(U(printTitle)); }, 4);
    }
    ASSERT_TRUE(printed);
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 30)) << File(dir + "/pv.txt");
    const std::vector<std::string> files = PdfFiles(pdf);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(testsupport::PdfText(files[0]).find(U("Строка просмотра")), std::string::npos);
}

TEST_P(X11DesignerBoth, PrintSettingsChosenInTheDialogAreKeptForTheWorkstation)
{
    const std::string db = FreshDatabase("designer_printsettings");
    const std::string code = StoreTemplate(db, "Отчет 'Итоги'", "Строка итогов", true);
    ASSERT_FALSE(code.empty());
    testsupport::OdbcSession sql(db);
    ASSERT_TRUE(sql.Run("DELETE FROM userpropex").ok);
    ASSERT_TRUE(StartProgram("CUPS_SERVER=/nonexistent/cups.sock " + std::string(TAVRO_BLANKOVAR) + " '/c" + db +
                                 "' /tc" + code + " /e" + dir + "/ps.log",
                             dir + "/ps.txt"));
    const auto main = WaitForWindow(MainTitleShowing(TemplateCaption("Отчет 'Итоги'")).c_str());
    ASSERT_TRUE(main) << File(dir + "/ps.txt");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int x = main->rect.left, y = main->rect.top;
    // "Файл", then "Параметры печати", the ninth entry.
    ASSERT_TRUE(Click(x + 17 + kChildMenuBox, y + 9));
    Shot("designer_file_menu_print");
    ASSERT_TRUE(Click(x + 100 + kChildMenuBox, y + 219));
    const char* const setupTitle = "Праметры печати";
    const auto setup = WaitForWindow(setupTitle);
    ASSERT_TRUE(setup) << File(dir + "/ps.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_print_settings");
    // The orientation box (its client point, below the drawn caption) and
    // its second entry, landscape; then "Сохранить".
    const POINT sc{setup->rect.left + 4, setup->rect.top + 23};
    ASSERT_TRUE(Click(sc.x + 239, sc.y + 375));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_print_orientation_list");
    ASSERT_TRUE(Click(sc.x + 200, sc.y + 483));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_print_landscape");
    ASSERT_TRUE(Click(sc.x + 80, sc.y + 70));
    // The record is written and the message says so.
    const auto saved = WaitForWindow("Параметры печати");
    ASSERT_TRUE(saved) << File(dir + "/ps.txt");
    Shot("designer_print_saved");
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(Gone("Параметры печати"));
    const auto rows = sql.Run("SELECT user_, prop_, value_ FROM userpropex");
    ASSERT_TRUE(rows.ok) << rows.error;
    ASSERT_EQ(rows.rows.size(), 1u);
    // The workstation is the designer's host.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(rows.rows[0][0], std::string(host) + "\\ANYUSER");
    EXPECT_EQ(rows.rows[0][1], "RPTPRNPARAMS:Отчет 'Итоги'");
    // A script of its own reads the settings text: the four items, and the
    // DEVMODE block's orientation, paper and copies at their offsets.
    std::ofstream(dir + "/value.txt", std::ios::binary) << rows.rows[0][2];
    std::ofstream(dir + "/decode.py") << "import re, struct, sys\n"
                                         "text = open(sys.argv[1], encoding='cp1251', newline='').read()\n"
                                         "items = re.findall(r'(\\w+)=#((?:[^#\\\\]|\\\\.)*)#;\\r\\n', text)\n"
                                         "print(' '.join(k for k, v in items))\n"
                                         "values = dict(items)\n"
                                         "print(values['PN'])\n"
                                         "block = bytes.fromhex(values['DB'][2:])\n"
                                         "size = struct.unpack_from('<H', block, 36)[0]\n"
                                         "print(len(block) >= size, *struct.unpack_from('<hhxxxxxxh', block, 44))\n";
    std::string decoded;
    ASSERT_EQ(testsupport::RunCommand("python3 " + dir + "/decode.py " + dir + "/value.txt", &decoded), 0) << decoded;
    EXPECT_EQ(decoded, "DR PN PT DB\nPDF\nTrue 2 9 1\n") << rows.rows[0][2];
}

TEST_F(X11Designer, ATemplateRunsWithTheParametersTheUserEditedInTheSameDesigner)
{
    const std::string db = FreshDatabase("designer_run");
    std::string code;
    {
        CDatabase database;
        ASSERT_TRUE(database.OpenEx(db.c_str(), kOpenNoOdbcDialog));
        CBlankovarTemplateView view(&database);
        CLVDocument& doc = view.Doc();
        const CellId label = doc.AddCell(RECT{1000, 1000, 6000, 2000});
        doc.SetCellText(label, "Склад:", false);
        doc.GetCell(label)->m_flags |= 1u << 27;  // a label, not computed
        doc.SetCellText(doc.AddCell(RECT{6500, 1000, 16000, 2000}), "Склад", false);
        auto param = std::make_unique<ReportParam>();
        param->name = "Склад";
        param->type = "Символьный";
        param->initval = "'Главный'";
        view.TemplateDoc().m_template.params.push_back(std::move(param));
        code = view.SaveTemplate("Остатки по складу", "").GetText();
    }
    ASSERT_FALSE(code.empty());
    const std::string log = dir + "/run.log";
    ASSERT_TRUE(Designer("'/c" + db + "' /tc" + code + " /e" + log, dir + "/run.txt"));
    const auto main = WaitForWindow(MainTitleShowing(TemplateCaption("Остатки по складу")).c_str());
    ASSERT_TRUE(main) << File(dir + "/run.txt");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int x = main->rect.left, y = main->rect.top;
    Shot("designer_run_template");
    // A right click on the computed cell: the cell menu.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x + kRunCellX) + " " + std::to_string(y + kRunCellY) +
                      " sleep 0.2 click 3"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_run_cell_menu");
    ASSERT_TRUE(Key("Escape"));
    // Ctrl+F finds the label by a part of its text, in any letter case.
    ASSERT_TRUE(Key("ctrl+f"));
    const auto find = WaitForWindow("Найти");
    ASSERT_TRUE(find) << File(dir + "/run.txt");
    ASSERT_TRUE(Type(U("СКЛ*:")));
    Shot("designer_run_find");
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(Gone("Найти"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_run_found");
    // The report texts editor lists the template's texts; Esc leaves it
    // without a question, nothing having been typed.
    ASSERT_TRUE(Click(x + kRunButtonX + 28, y + kRunButtonY));
    const auto texts = WaitForWindow("Редактирование шаблона отчета");
    ASSERT_TRUE(texts) << File(dir + "/run.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_run_texts_editor");
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(Gone("Редактирование шаблона отчета"));
    // "Запустить отчет" on the standard tool bar: the parameter script.
    ASSERT_TRUE(Click(x + kRunButtonX, y + kRunButtonY));
    const auto entry = WaitForWindow("Ввод текста");
    ASSERT_TRUE(entry) << File(dir + "/run.txt") << File(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("designer_run_parameters");
    // The person sets another store at the end of the script and confirms.
    ASSERT_TRUE(Key("ctrl+End Return"));
    ASSERT_TRUE(Type(U("Склад=\"Южный ]/n\";")));
    Shot("designer_run_parameters_edited");
    ASSERT_TRUE(Key("ctrl+Return"));
    ASSERT_TRUE(Gone("Ввод текста"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Shot("designer_run_report");
    EXPECT_TRUE(ProgramRunning());
    // The script ran as the person left it: no error came of it.
    EXPECT_EQ(File(log).find("Параметры отчета"), std::string::npos) << File(log);
}

// The designer from the keyboard as on Windows: Ctrl+N makes a template and
// Ctrl+S saves it, F10 or Alt alone put the keyboard on the menu bar whose
// items mark no letters (arrows, Enter, Esc walk it), Alt+F opens "Файл",
// and the template's own keys (Ctrl+H) still work.
TEST_P(X11DesignerBoth, TheKeyboardReachesTheMenusAndTheFileCommands)
{
    const std::string db = FreshDatabase("dbm_keys");
    ASSERT_TRUE(Designer("'/c" + db + "' /e" + dir + "/keys.log", dir + "/out.txt"));
    const auto main = WaitForWindow(kMainTitle);
    ASSERT_TRUE(main) << File(dir + "/out.txt");
    // The person clicks into the empty window first, once it has come up
    // whole: a palette shown after the click would take the focus.
    ASSERT_TRUE(WaitForWindow("Цветовая палитра"));
    ASSERT_TRUE(Click((main->rect.left + main->rect.right) / 2, main->rect.bottom - 150));
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(main->id); }));
    const char* const kOpenTitle = "Открытие отчетной формы";
    const char* const kSaveTitle = "Сохранение отчетной формы";
    // The dialog comes, and Esc takes it away again.
    const auto comesAndGoes = [&](const char* title, const char* shot) {
        const auto shown = WaitForWindow(title);
        if (!shown)
            return false;
        Shot(shot);
        Key("Escape");
        return Gone(title);
    };
    struct Step {
        const char* keys;
        const char* dialog;
    };
    const Step steps[] = {
        {"F10 Down Down Return", kOpenTitle},  // Файл, its first item, then "Открыть..."
        {"F10 Right Left Down Down Return", kOpenTitle},
        {"F10 Down Escape Escape Escape", nullptr},  // out of the popup, off the bar
        {"alt+f Down Return", kOpenTitle},
        {"alt Down Down Return", kOpenTitle},
        {"ctrl+o", kOpenTitle},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(Key(s.keys));
        if (s.dialog) {
            EXPECT_TRUE(comesAndGoes(s.dialog, "designer_keys_open")) << s.keys;
        }
    }
    // Nothing is left open: Ctrl+N makes a template, whose Ctrl+H opens
    // its find and replace, and Ctrl+S asks for the name to save it under.
    ASSERT_TRUE(Key("ctrl+n"));
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(main->id); }));
    ASSERT_TRUE(Key("ctrl+h"));
    EXPECT_TRUE(comesAndGoes("Найти и заменить", "designer_keys_replace"));
    ASSERT_TRUE(Key("ctrl+s"));
    EXPECT_TRUE(WaitForWindow(kSaveTitle));
    Shot("designer_keys_save");
    ASSERT_TRUE(Type("keys"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(Gone(kSaveTitle));
    EXPECT_TRUE(WaitFor([&] {
        const testsupport::QueryResult r =
            testsupport::OdbcSession(db).Run("SELECT name FROM blankovar_templates WHERE name = 'keys'");
        return r.ok && r.rows.size() == 1;
    })) << File(dir + "/keys.log");
}
