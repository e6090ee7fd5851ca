// The designer's start-up on PostgreSQL: the connection from the command
// line or the login, the concepts table, the database name, the shop's
// parameters in the evaluator, the log, the failures of document starts
// and parameter files, and the lookup lists.
#include "designer_fixture.h"

#include "designer/childframe.h"
#include "designer/mainframe.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/tables/table.h"
#include "designer/login.h"
#include "designer/mainframe.h"
#include "designer/resources.h"
#include "platform/kernel/locale.h"
#include "platform/window/dialog.h"
#include "report/dialog_frame.h"
#include "report/reportview.h"
#include "report/templateview.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"
#include "ui/framework/imagelist.h"

using namespace designertest;

namespace {

// Gives the date in the user locale's short format, so the heading of the log can be compared
// without writing a date or a date format into the test.
std::string Today()
{
    char today[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, today, sizeof today);
    return today;
}

// Gives the window's class name. The buffer starts zeroed, so a call that writes nothing yields an
// empty string and the comparison with the expected class fails instead of reading garbage.
std::string ClassOf(HWND window)
{
    char name[100] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

TEST_F(DesignerTest, StartsOnTheGivenConnection)
{
    const std::string connect = Database("designer_start");
    // The row has to be stored before Start, because the evaluator is asked only for what the
    // start-up has read. The old rows are deleted first, so an earlier run on the same database
    // leaves no second value.
    Exec(connect, "DELETE FROM param; INSERT INTO param (param, value) VALUES ('branchmainsklad', '7')");
    const std::string log = dir + "/start.log";
    TestApp app;
    ASSERT_TRUE(Start(app, {"/c" + connect, "/e" + log}));
    EXPECT_EQ(app.Outcome(), StartOutcome::Running);
    EXPECT_EQ(app.logins, 0);
    EXPECT_STREQ(app.ConceptsTable(), "sprconcepts");
    EXPECT_STREQ(app.DatabaseName(), "designer_start");
    ASSERT_NE(app.Evaluator(), nullptr);
    // The parameter comes back under another name and in another form: 'branchmainsklad' is asked
    // for in capitals behind "_M", and the stored '7' is read as "007", filled with zeros to three
    // digits.
    EXPECT_STREQ(app.Evaluator()->EvaluateString("_MBRANCHMAINSKLAD"), "007");
    const HWND main = app.MainFrame()->GetSafeHwnd();
    EXPECT_EQ(ClassOf(main), CBv_MainFrame::kClassName);
    EXPECT_TRUE(IsWindowVisible(main));
    char title[200] = {};
    GetWindowTextA(main, title, sizeof title);
    EXPECT_STREQ(title, "Генератор отчетных форм Tavro");
    app.ExitInstance();
    const std::string text = ReadFile(log);
    // Only the heading is compared, up to the first carriage return. If the log holds no carriage
    // return, find gives npos and substr takes the whole text, which the failure message then
    // shows.
    EXPECT_EQ(text.substr(0, text.find('\r')), Today() + " Генератор отчетных форм Tavro") << text;
}

TEST_F(DesignerTest, ConceptsTableStaysTheDesignersWithoutSprconcepts)
{
    // This test drops a table, so it works in a database of its own; the tests on "designer_start"
    // still find sprconcepts there.
    const std::string connect = Database("designer_noconcepts");
    Exec(connect, "DROP TABLE IF EXISTS sprconcepts CASCADE");
    TestApp app;
    ASSERT_TRUE(Start(app, {"/c" + connect}));
    EXPECT_STREQ(app.ConceptsTable(), "blankovar_concepts");
    app.ExitInstance();
}

TEST_F(DesignerTest, AFailingConnectionShowsTheLoginUntilOneOpens)
{
    const std::string good = Database("designer_start");
    const std::string bad = "DRIVER={Tavro PostgreSQL};SERVER=127.0.0.1;PORT=1;DATABASE=x;UID=u;PWD=p";
    TestApp app;
    // The login answers are used up in order: the string from /c fails, the first login gives the
    // same failing string, the second gives one that opens. That makes two logins, as the attempt
    // with the switch's own string is not counted.
    app.answers = {bad, good};
    ASSERT_TRUE(Start(app, {"/c" + bad}));
    EXPECT_EQ(app.logins, 2);
    // The application keeps the string that opened, not the one from the command line.
    EXPECT_STREQ(app.GetConnectionString(), good.c_str());
    EXPECT_TRUE(app.Database().IsOpen());
    app.ExitInstance();
}

TEST_F(DesignerTest, NoSwitchesAskForTheLoginAndCancelEndsWithoutAWindow)
{
    TestApp app;
    // No answers are set for the login, so it counts as cancelled. Start returns false here just
    // as it does after an error; Outcome and the exit code tell the two apart.
    EXPECT_FALSE(Start(app, {}));
    EXPECT_EQ(app.logins, 1);
    EXPECT_EQ(app.Outcome(), StartOutcome::Cancelled);
    // A cancelled login is the user's choice and ends with 0, while a connection that fails in an
    // unattended run ends with 1.
    EXPECT_EQ(app.FailureExitCode(), 0);
    // The main frame object exists even after a cancelled start, so it can be asked for its
    // window; that window must not be showing.
    EXPECT_FALSE(IsWindowVisible(app.MainFrame()->GetSafeHwnd()));
    app.ExitInstance();
}

TEST_F(DesignerTest, UserAndPasswordCompleteTheGivenString)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    // %PORT% is a placeholder for the /pt switch. In a string for the PostgreSQL driver it is
    // taken out and the port is added as an item of its own.
    const std::string connect = "DRIVER={Tavro PostgreSQL};SERVER=127.0.0.1%PORT%;DATABASE=" + pg.database;
    // A user without a password: ";PWD=" with nothing behind it, which the
    // server refuses; the login is asked for (and cancelled here).
    TestApp app;
    EXPECT_FALSE(Start(app, {"/c" + connect, "/u" + pg.user, "/pt" + pg.port}));
    EXPECT_EQ(app.logins, 1);
    // The completed string stays readable after the cancelled login. It has no placeholders for
    // the user and password, so UID and PWD are appended, and PORT comes last:
    // "...;DATABASE=d;UID=u;PWD=;PORT=5433" for user u, database d and port 5433.
    EXPECT_STREQ(app.GetConnectionString(), ("DRIVER={Tavro PostgreSQL};SERVER=127.0.0.1;DATABASE=" + pg.database +
                                             ";UID=" + pg.user + ";PWD=;PORT=" + pg.port)
                                                .c_str());
    app.ExitInstance();
    // The password from the environment, where no process list shows it.
    setenv("BLANKOVAR_PASSWORD", pg.password.c_str(), 1);
    TestApp second;
    // The switches are the same as in the first run; only the environment differs, so the
    // connection that now opens without a login shows where the password came from.
    ASSERT_TRUE(Start(second, {"/c" + connect, "/u" + pg.user, "/pt" + pg.port}));
    EXPECT_EQ(second.logins, 0);
    EXPECT_TRUE(second.Database().IsOpen());
    second.ExitInstance();
    // The environment belongs to the whole process, so the variable is removed before other tests
    // look for a missing password.
    unsetenv("BLANKOVAR_PASSWORD");
}

TEST_F(DesignerTest, TemplateAndReportStartsOpenTheirWindows)
{
    const std::string connect = Database("designer_start");
    const std::string log = dir + "/documents.log";
    {
        // A template not stored yet opens empty, bound to its code.
        TestApp app;
        ASSERT_TRUE(Start(app, {"/c" + connect, "/tcT01", "/e" + log}));
        // A template start loads the lookup lists first.
        EXPECT_NE(app.GetPickerList(kPickerSheetTabs), nullptr);
        CBv_ChildFrame* child = app.MainFrame()->ActiveDocument();
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->IsTemplateWindow());
        // The switch gave "T01" and the window is found by "t01": template codes are compared
        // without regard to case.
        EXPECT_EQ(app.MainFrame()->FindTemplateWindow("t01"), child->GetSafeHwnd());
        app.ExitInstance();
    }
    // The report window opens and tells the user why the report is not made.
    TestApp app;
    ASSERT_TRUE(Start(app, {"/c" + connect, "/rcR01", "/e" + log}));
    CBv_ChildFrame* child = app.MainFrame()->ActiveDocument();
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->IsTemplateWindow());
    // The report view exists although no report was computed, so code that uses it cannot take its
    // presence as a sign of a finished report.
    EXPECT_NE(child->ReportView(), nullptr);
    app.ExitInstance();
}

TEST_F(DesignerTest, AnUnreadableParameterFileFailsTheStart)
{
    const std::string log = dir + "/pf.log";
    TestApp app;
    // No connection is given, yet the login count below stays at 0: the parameter file's error
    // ends the start before a connection is asked for.
    EXPECT_FALSE(Start(app, {"/e" + log, "/pf" + dir + "/no-such-file.txt"}));
    EXPECT_EQ(app.Outcome(), StartOutcome::Failed);
    EXPECT_EQ(app.logins, 0);
    app.ExitInstance();
    // The reason reaches the user through the log, which must name the file that could not be
    // read.
    EXPECT_NE(ReadFile(log).find("no-such-file.txt"), std::string::npos);
}

TEST_F(DesignerTest, LookupListsComeFromTheirTablesOrOneBlankRow)
{
    const std::string connect = Database("designer_lists");
    Exec(connect,
         "DELETE FROM sprtabs; INSERT INTO sprtabs (code, name) VALUES ('002', 'Склады'), ('001', 'Товары'); "
         "DELETE FROM blankovar_connections; INSERT INTO blankovar_connections (name, connection_string) VALUES "
         "('branch', 'DSN=b'); DELETE FROM spr_v000; INSERT INTO spr_v000 (code, name) VALUES ('V1', 'SALES'); "
         "DELETE FROM sprconcepts; INSERT INTO sprconcepts (code, name, parent) VALUES ('C1', '@PRICE', 4)");
    {
        TestApp app;
        ASSERT_TRUE(Start(app, {"/c" + connect}));
        CTable* tabs = app.GetPickerList(kPickerSheetTabs);
        ASSERT_NE(tabs, nullptr);
        // Field 0 is the code and field 1 the name. The record with code '002' comes before '001',
        // so the list is not in order of codes.
        ASSERT_EQ(tabs->GetRecCount(), 2);
        EXPECT_STREQ(CString(tabs->GetFieldText(1)).GetText(), "Склады");
        // Moves off the first record on purpose, so that the next request has a position to reset.
        tabs->Skip(1);
        // Asked again, the list is on its first record.
        tabs = app.GetPickerList(kPickerSheetTabs);
        EXPECT_STREQ(CString(tabs->GetFieldText(0)).GetText(), "002");
        // The designer's dialogs see the same lists and connection.
        const std::vector<PickerEntry> dictionaries = DialogHost().PickerList(kPickerSheetTabs);
        // An entry's text is the record's name and its code is the record's code, the reverse of
        // the field order in the table.
        ASSERT_EQ(dictionaries.size(), 2u);
        EXPECT_STREQ(dictionaries[0].text.GetText(), "Склады");
        EXPECT_STREQ(dictionaries[0].code.GetText(), "002");
        EXPECT_EQ(DialogHost().Connection(), &app.Database());
        CTable* concepts = app.GetPickerList(kPickerConcepts);
        ASSERT_NE(concepts, nullptr);
        ASSERT_EQ(concepts->GetRecCount(), 1);
        // The concepts list has seven fields, although the row above was inserted with values for
        // three.
        EXPECT_EQ(concepts->GetFieldCount(), 7);
        EXPECT_EQ(app.GetPickerList(kPickerViews)->GetRecCount(), 1);
        CTable* connections = app.GetPickerList(kPickerConnections);
        ASSERT_NE(connections, nullptr);
        EXPECT_STREQ(CString(connections->GetFieldText(1)).GetText(), "DSN=b");
        // A kind that has no list gives a null pointer. That differs from a kind whose table is
        // missing, which gives a list with one blank row, so callers have to check for null only
        // in the first case.
        EXPECT_EQ(app.GetPickerList(1), nullptr);
        EXPECT_EQ(app.GetPickerList(5), nullptr);
        // No reload: a table dropped now changes nothing.
        Exec(connect, "DROP TABLE sprtabs");
        EXPECT_EQ(app.GetPickerList(kPickerSheetTabs)->GetRecCount(), 2);
        app.ExitInstance();
    }
    // Both tables are gone now. The lists are kept per application, so a second one is needed to
    // see what loading does without them.
    Exec(connect, "DROP TABLE blankovar_connections");
    TestApp app;
    ASSERT_TRUE(Start(app, {"/c" + connect}));
    for (const PickerKind kind : {kPickerSheetTabs, kPickerConnections}) {
        CTable* list = app.GetPickerList(kind);
        ASSERT_NE(list, nullptr) << kind;
        ASSERT_EQ(list->GetRecCount(), 1) << kind;
        // The blank row holds a single space in its text fields, not an empty string; a test for
        // emptiness would not recognise it.
        EXPECT_STREQ(CString(list->GetFieldText(0)).GetText(), " ") << kind;
        EXPECT_STREQ(CString(list->GetFieldText(1)).GetText(), " ") << kind;
    }
    // The third field of the connections list is a number, the identity column. In the blank row
    // it reads as 0.
    EXPECT_EQ(std::atoi(app.GetPickerList(kPickerConnections)->GetFieldText(2)), 0);
    app.ExitInstance();
    // Puts the dropped tables back with the columns this test fills. Its opening DELETE statements
    // need both tables, so without this the next run on the same database would fail there.
    Exec(connect,
         "CREATE TABLE sprtabs (code varchar(20) NOT NULL, header varchar(100) NOT NULL DEFAULT '', name varchar(100) "
         "NOT NULL DEFAULT ''); CREATE TABLE blankovar_connections (name varchar(100) NOT NULL DEFAULT '', "
         "connection_string varchar(1000) NOT NULL DEFAULT '', identity_column integer GENERATED BY DEFAULT AS "
         "IDENTITY)");
}

TEST_F(DesignerTest, TheProgramsPicturesAndCursorsAreRegistered)
{
    // Registration comes first: the lookups below pass a null module and find the pictures and
    // cursors only once they are registered.
    ASSERT_TRUE(RegisterDesignerResources());
    CGImageList list;
    ASSERT_TRUE(list.LoadBitmapStrip(nullptr, CLogin::kButtonPictures, 16, 16, CLR_INVALID, 0));
    EXPECT_EQ(list.GetStrip(list.FindStrip(CLogin::kButtonPictures))->imageCount, 3);
    HCURSOR wait = LoadCursorA(nullptr, MAKEINTRESOURCEA(30993));
    ASSERT_NE(wait, nullptr);
    // Guards against a fallback: the program's cursor must be a different one from the system's
    // waiting cursor.
    EXPECT_NE(wait, LoadCursorA(nullptr, IDC_WAIT));
    // The report window takes the program's waiting cursor.
    CBlankovarView view("");
    EXPECT_EQ(view.m_waitCursor, wait);
    // The template view takes its six cursors, and its chart cells the
    // program's placeholder picture (128 x 128, 32 bits a pixel).
    CBlankovarTemplateView design;
    for (int32_t role = 0; role < CBlankovarTemplateView::kCursorRoles; ++role) {
        const HCURSOR own = LoadCursorA(nullptr, MAKEINTRESOURCEA(CBlankovarTemplateView::kCursorIds[role]));
        ASSERT_NE(own, nullptr) << role;
        EXPECT_EQ(design.Cursor(static_cast<CBlankovarTemplateView::CursorRole>(role)), own) << role;
    }
    HRSRC chart = FindResourceA(nullptr, MAKEINTRESOURCEA(24083), RT_BITMAP);
    ASSERT_NE(chart, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, chart)));
    ASSERT_NE(bytes, nullptr);
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    // The resource holds a whole bitmap file, so the 14-byte file header stands before the info
    // header. The width is at 14 + 4 = 18, the height at 22 and the bit depth, two bytes wide, at
    // 14 + 14 = 28. The fields are copied out with memcpy because 18 and 22 are not aligned for a
    // 32-bit read.
    std::memcpy(&width, bytes + 18, 4);
    std::memcpy(&height, bytes + 22, 4);
    std::memcpy(&bits, bytes + 28, 2);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    EXPECT_EQ(bits, 32);
}

TEST_F(DesignerTest, WithoutADisplayAFailedConnectionFailsTheStart)
{
    // No one can answer a login here: the unattended run ends with code 1.
    CBlankovarApp app;
    // The plain application class is used here, not TestApp with its prepared login answers. /sh
    // makes the run unattended, so the refused connection has to end it instead of leading to a
    // dialog.
    app.SetArguments({"/cDRIVER={Tavro PostgreSQL};SERVER=127.0.0.1;PORT=1;DATABASE=x", "/sh"});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.Outcome(), StartOutcome::Failed);
    EXPECT_EQ(app.FailureExitCode(), 1);
    app.ExitInstance();
}
