// The export context dialog of a computed report on an X display, used as
// a person would: the mouse picks a context and an export template read
// from an SQLite database, the picture of the dialog shows both lists, and
// a click on "Продолжить" answers the choice. TAVRO_SHOTS names a
// folder for pictures.
#include "x11_fixture.h"

#include "core/odbc/database.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "report/selectcontext_dialog.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "ui/framework/wndclass.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace x11test;

using ScriptedSelect = ScriptedDialog<CR_SelectContext>;

class X11SelectContextTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        file_ = testsupport::TempDir() + "/xml_templates.db";
        std::remove(file_.c_str());
        const std::string connect = testsupport::SqliteConnect(file_);
        testsupport::OdbcSession session(connect);
        ASSERT_TRUE(session
                        .Run("CREATE TABLE blankovar_xml_templates (code varchar(30), name varchar(100), "
                             "type char(3), body text)")
                        .ok);
        ASSERT_TRUE(session
                        .Run("INSERT INTO blankovar_xml_templates VALUES ('T1', 'Полный список', 'XML', ''), "
                             "('T2', 'Только суммы', 'XML', ''), ('T3', 'Таблица', 'DBF', '')")
                        .ok);
        ASSERT_TRUE(db_.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
    }
    void TearDown() override
    {
        db_.Close();
        std::remove(file_.c_str());
        Settle();
    }
    // The screen point of a list line's middle.
    static POINT LinePoint(HWND list, int line)
    {
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&r));
        return ScreenPoint(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    std::string file_;
    CDatabase db_;
};

}  // namespace

TEST_F(X11SelectContextTest, MousePicksAContextAndATemplate)
{
    ScriptedSelect dialog(nullptr, {"ПРОДАЖИ", "ОСТАТКИ", "КЛИЕНТЫ"}, "XML", &db_);
    int contextInk = 0, templateInk = 0;
    dialog.step = [&](ScriptedSelect& d) {
        // No window manager runs here: the dialog is given the keyboard as
        // one would.
        ASSERT_TRUE(Shell("xdotool windowfocus " + std::to_string(X11WindowOf(d.m_hWnd))));
        ASSERT_TRUE(PumpUntil([&] { return HasXFocus(d.m_hWnd); }));
        Settle();
        HWND contexts = GetDlgItem(d.m_hWnd, CR_SelectContext::kContextList);
        HWND templates = GetDlgItem(d.m_hWnd, CR_SelectContext::kTemplateList);
        ASSERT_EQ(SendMessageA(templates, LB_GETCOUNT, 0, 0), 2) << "the DBF template is not listed";
        Shot(d.m_hWnd, "selectcontext-open");
        ScreenShot("selectcontext-screen");
        {
            const POINT p = LinePoint(contexts, 1);
            std::fprintf(stderr, "line at %d %d\n", (int)p.x, (int)p.y);
        }
        ASSERT_TRUE(ClickAt(LinePoint(contexts, 1)));
        ASSERT_TRUE(PumpUntil([&] { return SendMessageA(contexts, LB_GETCURSEL, 0, 0) == 1; }));
        ASSERT_TRUE(ClickAt(LinePoint(templates, 1)));
        ASSERT_TRUE(PumpUntil([&] { return SendMessageA(templates, LB_GETCURSEL, 0, 0) == 1; }));
        Settle();
        Shot(d.m_hWnd, "selectcontext");
        // The chosen lines are drawn highlighted: their middles differ from
        // the unchosen lines' on the screen.
        const POINT chosenContext = LinePoint(contexts, 1), otherContext = LinePoint(contexts, 2);
        const POINT chosenTemplate = LinePoint(templates, 1), otherTemplate = LinePoint(templates, 0);
        for (int dx = -40; dx <= 40; ++dx) {
            contextInk += ScreenPixel(POINT{chosenContext.x + dx, chosenContext.y}) !=
                          ScreenPixel(POINT{otherContext.x + dx, otherContext.y});
            templateInk += ScreenPixel(POINT{chosenTemplate.x + dx, chosenTemplate.y}) !=
                           ScreenPixel(POINT{otherTemplate.x + dx, otherTemplate.y});
        }
        HWND ok = GetDlgItem(d.m_hWnd, IDOK);
        ASSERT_NE(ok, nullptr);
        RECT r{};
        GetClientRect(ok, &r);
        ASSERT_TRUE(ClickAt(ScreenPoint(ok, r.right / 2, r.bottom / 2)));
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_context, 1);
    EXPECT_STREQ(dialog.m_templateCode, "T2");
    EXPECT_GT(contextInk, 20);
    EXPECT_GT(templateInk, 20);
}
