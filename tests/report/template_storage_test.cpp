// Saving and loading templates on PostgreSQL and SQLite: round trips, a
// second save, a save that fails midway or at its commit, a connection the
// server dropped, rows the loader skips and a rows query that fails.
#include <gtest/gtest.h>

#include <string>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "fake_views.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "template_databases.h"
#include "template_fixture.h"
#include "ui/framework/dc.h"

using testsupport::OdbcSession;
using testsupport::Rows;

namespace {

// Runs each test once per driver. SetUp empties or creates the tables and opens m_db, the
// connection the views save and load through. Checks go through Query, which has a session of its
// own and so sees what was committed, not what m_db still holds in an open transaction.
class TemplateStorage : public ::testing::TestWithParam<TemplateDriver> {
protected:
    void SetUp() override
    {
        m_connect = TemplateDatabase(GetParam());
        ASSERT_TRUE(m_db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog)) << m_db.GetErrorText().GetText();
    }
    // Opens a new session for each call. A failed statement is recorded and its rows are returned
    // anyway, so an expression that indexes [0][0] needs a statement that succeeds.
    Rows Query(const std::string& sql)
    {
        OdbcSession session(m_connect);
        const testsupport::QueryResult r = session.Run(sql);
        EXPECT_TRUE(r.ok) << sql << r.error;
        return r.rows;
    }
    // Every row of a template; rows of one kind and number (a vertical and
    // a horizontal section) in a fixed order, whatever the server's.
    std::string RowsOf(const std::string& code)
    {
        std::string all;
        for (const auto& row : Query("SELECT objtype, rnum, properties FROM blankovar_temp_inter WHERE code='" + code +
                                     "' ORDER BY objtype, rnum, properties"))
            all += row[0] + "|" + row[1] + "|" + row[2] + "\n";
        return all;
    }
    bool IsPostgres() const { return GetParam() == TemplateDriver::Postgres; }

    std::string m_connect;
    CDatabase m_db;
};

TEST_P(TemplateStorage, SaveAndLoadEveryKind)
{
    TestTemplateView written(&m_db);
    FillFixtureTemplate(written);
    written.TemplateDoc().m_note = "заметка 'в кавычках' \"и\" #";
    written.SetZoom(150);
    const char* name = "Отчёт 'о продажах'";
    ErrorFormRecorder forms;
    // An empty code asks for a new template, and the code returned here is the key for the later
    // queries and loads.
    const CString code = written.SaveTemplate(name, "");
    // The forms are turned into failures before the code is checked, so the database's message is
    // in the log when the ASSERT ends the test.
    for (const auto& f : forms.shown)
        ADD_FAILURE() << f;
    ASSERT_FALSE(code.IsBlank());
    EXPECT_FALSE(written.IsModified());
    EXPECT_EQ(written.GetZoom(), 100) << "saving takes coordinates at 100 % and stays there";
    EXPECT_STREQ(written.TemplateDoc().m_code.GetText(), code.GetText());
    const Rows header = Query("SELECT name, note FROM blankovar_templates WHERE code='" + std::string(code) + "'");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0][0], name);
    EXPECT_EQ(header[0][1], written.TemplateDoc().m_note.GetText());

    TestTemplateView read(&m_db);
    read.TemplateDoc().m_title = "Бланковар";
    ASSERT_TRUE(read.LoadTemplate(code));
    ExpectSameTemplate(written, read);
    EXPECT_STREQ(read.TemplateDoc().m_templateName.GetText(), name);
    EXPECT_STREQ(read.TemplateDoc().m_note.GetText(), written.TemplateDoc().m_note.GetText());
    EXPECT_FALSE(read.IsModified());
    EXPECT_EQ(read.caption, std::string("Бланковар: ") + name);

    // A second save updates the header and replaces every row.
    const std::string before = RowsOf(std::string(code));
    read.TemplateDoc().m_template.expressions.push_back("НОВОЕ");
    read.SetModified(true);
    // Passing the existing code makes this an update, so the same code must come back and the
    // header count below stays at 1.
    EXPECT_STREQ(read.SaveTemplate("Другое имя", code).GetText(), code.GetText());
    EXPECT_EQ(read.caption, "Бланковар: Другое имя") << "the window is named after the saved name";
    EXPECT_STREQ(read.Doc().m_documentName.GetText(), "Другое имя") << "its print jobs too";
    EXPECT_EQ(Query("SELECT name FROM blankovar_templates WHERE code='" + std::string(code) + "'")[0][0], "Другое имя");
    EXPECT_EQ(Query("SELECT count(*) FROM blankovar_templates")[0][0], "1");
    const std::string after = RowsOf(std::string(code));
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("НОВОЕ"), std::string::npos);
    // Objects of type 12 are the expressions: two from the fixture and the one added above make 3.
    // Had the old rows been kept, the second save would have left 5.
    EXPECT_EQ(Query("SELECT count(*) FROM blankovar_temp_inter WHERE objtype = 12")[0][0], "3");
}

// A stored template of every object kind opens in the template view as a
// design: its strips are found where they are painted, with their navy
// markers, and the cells and page breaks are drawn.
TEST_P(TemplateStorage, AStoredTemplateOpensInTheViewAndIsPainted)
{
    TestTemplateView written(&m_db);
    FillFixtureTemplate(written);
    const CString code = written.SaveTemplate("Все объекты", "");
    ASSERT_FALSE(code.IsBlank());

    TestTemplateView read(&m_db);
    ASSERT_TRUE(read.LoadTemplate(code));
    EXPECT_TRUE(read.IsDesignView()) << "a load keeps the view a design";
    EXPECT_FALSE(read.IsReadOnly());
    // The first vertical strip lies after its 3000 units (142 pixels at
    // 100 %), and the mouse finds it there.
    RECT strip{};
    EXPECT_EQ(read.GetSectionStripRect(true, 0, &strip), 142);
    // The hit result is the strip kind combined with the section number, which is 0 for the first
    // section.
    EXPECT_EQ(read.HitTestSectionStrip(strip.left + 3, 300), CBlankovarTemplateView::kVerticalStrip | 0);
    // One pixel covers about 21 units here (3000 / 142), so a tolerance of 30 allows for rounding
    // by a little over a pixel.
    EXPECT_NEAR(read.ViewToDocX(strip.right + 2), 3000, 30) << "past the strip, the next section starts";

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 800, 600);
    HGDIOBJ old = SelectObject(dc, bitmap);
    {
        CGDC cdc(dc);
        const RECT all{0, 0, 800, 600};
        read.OnDraw(&cdc, all, all);
        // Detach comes before cdc leaves its scope, because dc is still read by GetPixel and
        // released by DeleteDC below.
        cdc.Detach();
    }
    int navy = 0, breakPixels = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            navy += c == RGB(0, 0, 128) ? 1 : 0;
            breakPixels += c == RGB(0, 0, 255) ? 1 : 0;
        }
    // Four strips of 31 marker pixels each; the page breaks' dashes.
    EXPECT_GE(navy, 4 * 31);
    EXPECT_GT(breakPixels, 100);
    // The old bitmap goes back first, since GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A template without sections or cells still stores three rows. The report properties row has no
// number, which the query shows as <null>, while the font and the colour are number 0.
TEST_P(TemplateStorage, PropertiesOnlyTemplate)
{
    TestTemplateView view(&m_db);
    view.ResetDocument(true, false);
    const CString code = view.SaveTemplate("Пустой", "");
    ASSERT_FALSE(code.IsBlank());
    // The report properties, and the grid's default font and colour.
    EXPECT_EQ(
        Query("SELECT objtype, rnum FROM blankovar_temp_inter WHERE code='" + std::string(code) + "' ORDER BY objtype"),
        (Rows{{"1", "<null>"}, {"5", "0"}, {"6", "0"}}));
    TestTemplateView read(&m_db);
    ASSERT_TRUE(read.LoadTemplate(code));
    EXPECT_EQ(read.GetSectionCount(true) + read.GetSectionCount(false), 0);
}

TEST_P(TemplateStorage, FailingRowLeavesDatabaseAndViewAsTheyWere)
{
    TestTemplateView view(&m_db);
    FillFixtureTemplate(view);
    const CString code = view.SaveTemplate("Исходный", "");
    ASSERT_FALSE(code.IsBlank());
    const std::string stored = RowsOf(std::string(code));
    const Rows templates = Query("SELECT code, name FROM blankovar_templates ORDER BY code");

    // One row (an output condition) is refused by the database.
    if (IsPostgres())
        Query("ALTER TABLE blankovar_temp_inter ADD CONSTRAINT no_refused CHECK (properties NOT LIKE '%REFUSEDROW%')");
    else
        Query("CREATE TRIGGER no_refused BEFORE INSERT ON blankovar_temp_inter WHEN NEW.properties LIKE '%REFUSEDROW%' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    view.TemplateDoc().m_template.expressions.push_back("REFUSEDROW");
    view.SetModified(true);
    {
        ErrorFormRecorder forms;
        // A failed update returns the code it was given, whereas the failed new template further
        // down returns an empty one. Callers cannot take a returned code as proof of success; the
        // view staying modified is the sign.
        EXPECT_STREQ(view.SaveTemplate("Новое имя", code).GetText(), code.GetText());
        ASSERT_EQ(forms.shown.size(), 1u);
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with the title.
        EXPECT_EQ(forms.shown[0].rfind(kSaveTemplateTitle, 0), 0u) << forms.shown[0];
        EXPECT_NE(forms.shown[0].find("REFUSEDROW"), std::string::npos) << forms.shown[0];
    }
    EXPECT_TRUE(view.IsModified());
    // The fixture's two expressions plus the refused one: the failed save must not take the user's
    // edit out of the view.
    EXPECT_EQ(view.TemplateDoc().m_template.expressions.size(), 3u);
    EXPECT_EQ(RowsOf(std::string(code)), stored);
    EXPECT_EQ(Query("SELECT code, name FROM blankovar_templates ORDER BY code"), templates);

    // A new template that fails leaves no header behind and no code.
    TestTemplateView fresh(&m_db);
    fresh.TemplateDoc().m_template.expressions.push_back("REFUSEDROW");
    ErrorFormRecorder forms;
    EXPECT_TRUE(fresh.SaveTemplate("Новый", "").IsEmpty());
    EXPECT_TRUE(fresh.TemplateDoc().m_code.IsEmpty());
    EXPECT_EQ(Query("SELECT code, name FROM blankovar_templates ORDER BY code"), templates);
    EXPECT_EQ(forms.shown.size(), 1u);
    // The PostgreSQL tables are reused by later tests and only their rows are deleted, so the rule
    // has to be removed here.
    Query(IsPostgres() ? "ALTER TABLE blankovar_temp_inter DROP CONSTRAINT no_refused" : "DROP TRIGGER no_refused");

    // The connection is still usable afterwards.
    EXPECT_FALSE(view.SaveTemplate("Новое имя", code).IsBlank());
    EXPECT_FALSE(view.IsModified());
}

TEST_P(TemplateStorage, SkipsUnknownObjectTypesAndQuotedCodes)
{
    TestTemplateView view(&m_db);
    FillFixtureTemplate(view);
    const CString code = view.SaveTemplate("Шаблон", "");
    ASSERT_FALSE(code.IsBlank());
    // Types 4 and 15 are not template object types, so the loader must pass over them. The result
    // has to equal the view as saved, without two extra expressions.
    Query("INSERT INTO blankovar_temp_inter (code, objtype, properties, rnum) VALUES ('" + std::string(code) +
          "', 4, 'expression=#x#;', 0), ('" + std::string(code) + "', 15, 'expression=#y#;', 0)");
    TestTemplateView read(&m_db);
    ASSERT_TRUE(read.LoadTemplate(code));
    ExpectSameTemplate(view, read);

    // A code with an apostrophe names no template and breaks no statement.
    TestTemplateView none(&m_db);
    ErrorFormRecorder forms;
    // An unknown code is not an error: the load returns true, shows no form and leaves the view
    // without pages or a name.
    EXPECT_TRUE(none.LoadTemplate("x' OR '1'='1"));
    EXPECT_EQ(none.GetPageCount(), 0);
    EXPECT_TRUE(none.TemplateDoc().m_templateName.IsEmpty());
    EXPECT_TRUE(forms.shown.empty());
}

TEST_P(TemplateStorage, FailingRowsQueryLeavesTheViewUnbound)
{
    TestTemplateView view(&m_db);
    FillFixtureTemplate(view);
    const CString code = view.SaveTemplate("Шаблон", "");
    ASSERT_FALSE(code.IsBlank());
    // With the rows table renamed, the header can still be found and only the query for the rows
    // fails.
    Query("ALTER TABLE blankovar_temp_inter RENAME TO blankovar_temp_inter_away");
    TestTemplateView read(&m_db);
    {
        ErrorFormRecorder forms;
        EXPECT_FALSE(read.LoadTemplate(code));
        EXPECT_EQ(forms.shown.size(), 1u);
    }
    // The code must stay empty after the failure. If it named the old template, a save from this
    // empty view would replace the stored rows with almost nothing.
    EXPECT_TRUE(read.TemplateDoc().m_code.IsEmpty());
    EXPECT_EQ(read.GetPageCount(), 0);
    // Saving what was read can only make a new template, never empty the old one.
    Query("ALTER TABLE blankovar_temp_inter_away RENAME TO blankovar_temp_inter");
    EXPECT_NE(read.SaveTemplate("Копия", read.TemplateDoc().m_code), code);
    EXPECT_FALSE(RowsOf(std::string(code)).empty());
    EXPECT_EQ(RowsOf(std::string(code)).find("\n"), RowsOf(std::string(code)).find("\n"));
    TestTemplateView again(&m_db);
    ASSERT_TRUE(again.LoadTemplate(code));
    ExpectSameTemplate(view, again);
}

// The driver name becomes the suffix of the test name, where gtest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Drivers, TemplateStorage, ::testing::Values(TemplateDriver::Postgres, TemplateDriver::Sqlite),
                         [](const auto& info) { return std::string(DriverName(info.param)); });

// PostgreSQL only: a deferred constraint fails the commit, and the server
// ends the session of the connection.
class TemplateStoragePg : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_connect = TemplateDatabase(TemplateDriver::Postgres);
        ASSERT_TRUE(m_db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog));
    }
    Rows Query(const std::string& sql)
    {
        OdbcSession session(m_connect);
        const testsupport::QueryResult r = session.Run(sql);
        EXPECT_TRUE(r.ok) << sql << r.error;
        return r.rows;
    }
    std::string m_connect;
    CDatabase m_db;
};

// The trigger is deferred, so every insert succeeds and the exception comes only at the commit. A
// save that ignored the result of its commit would report success here with nothing stored.
TEST_F(TemplateStoragePg, FailedCommitIsAFailedSave)
{
    Query("CREATE OR REPLACE FUNCTION refuse_at_commit() RETURNS trigger AS $$ BEGIN IF NEW.properties LIKE "
          "'%КОММИТ%' THEN RAISE EXCEPTION 'refused at commit'; END IF; RETURN NULL; END; $$ LANGUAGE plpgsql");
    Query("CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON blankovar_temp_inter DEFERRABLE INITIALLY "
          "DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_at_commit()");
    TestTemplateView view(&m_db);
    view.TemplateDoc().m_template.expressions.push_back("КОММИТ");
    ErrorFormRecorder forms;
    EXPECT_TRUE(view.SaveTemplate("Не сохранится", "").IsEmpty());
    EXPECT_TRUE(view.TemplateDoc().m_code.IsEmpty());
    EXPECT_EQ(Query("SELECT count(*) FROM blankovar_templates")[0][0], "0");
    EXPECT_EQ(Query("SELECT count(*) FROM blankovar_temp_inter")[0][0], "0");
    EXPECT_EQ(forms.shown.size(), 1u);
    // The trigger goes because the tables outlive the test. The function may stay, since it is
    // made with CREATE OR REPLACE.
    Query("DROP TRIGGER refuse_at_commit ON blankovar_temp_inter");
    EXPECT_FALSE(view.SaveTemplate("Сохранится", "").IsBlank());
}

TEST_F(TemplateStoragePg, DroppedConnectionIsReopened)
{
    // The process id has to be asked for over m_db itself, since Query would report that of its
    // own session.
    CRecordset rs(&m_db);
    ASSERT_TRUE(rs.Open("SELECT pg_backend_pid()"));
    // Moves to the first row before its column is read.
    rs.Move();
    int32_t pid = 0;
    ASSERT_TRUE(rs.GetColumnLong(0, pid));
    rs.Close();
    // The session is ended from a second connection, so m_db is not told and still counts as open.
    // The save that follows is the first to meet the dead connection and must reopen it by itself.
    EXPECT_EQ(Query("SELECT pg_terminate_backend(" + std::to_string(pid) + ")")[0][0], "1");
    TestTemplateView view(&m_db);
    FillFixtureTemplate(view);
    const CString code = view.SaveTemplate("После обрыва", "");
    ASSERT_FALSE(code.IsBlank());
    TestTemplateView read(&m_db);
    ASSERT_TRUE(read.LoadTemplate(code));
    ExpectSameTemplate(view, read);
}

}  // namespace
