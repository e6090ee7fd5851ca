// The export context dialog without a display: the templates of the
// requested type read from PostgreSQL in the order they come, and the
// modal dialog answering the chosen context's position and the chosen
// template's code (or -1 and nothing).
#include "report/selectcontext_dialog.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "generation_fixture.h"
#include "platform/window/stdctrls.h"
#include "support/odbc_query.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"

namespace {

using ScriptedSelect = ScriptedDialog<CR_SelectContext>;

// Asks the list box for its line count and then copies the lines one by one in list order, so a
// comparison checks the order as well as the texts. A count of zero, or the negative error answer,
// skips the loop and gives an empty vector.
std::vector<std::string> Lines(HWND list)
{
    std::vector<std::string> lines;
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // The buffer is declared inside the loop because its first word must hold the size again
        // before each read; the text of the line before has overwritten it.
        char text[256] = {};
        const uint16_t size = sizeof text;  // the list box reads the buffer's size from its first word
        std::memcpy(text, &size, sizeof size);
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        lines.emplace_back(text);
    }
    return lines;
}

class SelectContextDialog : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        const std::string connect = GenerationDatabase();
        // A failed assertion here ends SetUp and GoogleTest then skips the test body, so no test
        // runs against a closed database.
        ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
        testsupport::OdbcSession session(connect);
        // The rows outlive a test, so the table is emptied first; otherwise the counts of two XML
        // templates and one DBF template would grow with each test.
        session.Run("DELETE FROM blankovar_xml_templates");
        // The XML rows go in against their sort order: Z9 before A1 and "Полный" before "Краткий".
        // Sorting by code or by name would swap them, so the tests can tell the order of coming
        // from a sorted one.
        const auto inserted = session.Run("INSERT INTO blankovar_xml_templates (code, name, type) VALUES "
                                          "('Z9', 'Полный', 'XML'), ('A1', 'Краткий', 'XML'), "
                                          "('D1', 'Таблица', 'DBF')");
        ASSERT_TRUE(inserted.ok) << inserted.error;
    }
    CDatabase db;
};

}  // namespace

TEST_F(SelectContextDialog, TemplatesOfTheTypeInTheOrderTheyCome)
{
    const auto xml = LoadExportTemplates(&db, "XML");
    ASSERT_EQ(xml.size(), 2u);
    EXPECT_STREQ(xml[0].name, "Полный");
    EXPECT_STREQ(xml[0].code, "Z9");
    EXPECT_STREQ(xml[1].code, "A1");
    EXPECT_EQ(LoadExportTemplates(&db, "DBF").size(), 1u);
    EXPECT_TRUE(LoadExportTemplates(&db, "CSV").empty());
    // A null database is a permitted argument and gives an empty list, the same answer as a type
    // that has no templates.
    EXPECT_TRUE(LoadExportTemplates(nullptr, "XML").empty());
}

TEST_F(SelectContextDialog, OkAnswersTheChosenContextAndTemplateCode)
{
    CGWnd owner;
    ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ScriptedSelect dialog(&owner, {"ПРОДАЖИ", "ОСТАТКИ", "ПУСТО"}, "XML", &db);
    // The expectations inside the step count for nothing if the step is not run, so this flag is
    // checked after DoModal.
    bool ran = false;
    dialog.step = [&](ScriptedSelect& d) {
        ran = true;
        char caption[64] = {};
        GetWindowTextA(d.m_hWnd, caption, sizeof caption);
        EXPECT_STREQ(caption, "Выбор контекста для экспорта");
        RECT client{};
        GetClientRect(d.m_hWnd, &client);
        EXPECT_EQ(client.right, CR_SelectContext::kClientWidth);
        EXPECT_EQ(client.bottom, CR_SelectContext::kClientHeight);
        HWND contexts = GetDlgItem(d.m_hWnd, CR_SelectContext::kContextList);
        HWND templates = GetDlgItem(d.m_hWnd, CR_SelectContext::kTemplateList);
        EXPECT_EQ(Lines(contexts), (std::vector<std::string>{"ПРОДАЖИ", "ОСТАТКИ", "ПУСТО"}));
        EXPECT_EQ(Lines(templates), (std::vector<std::string>{"Полный", "Краткий"}));
        // List positions start at 0, so 1 picks "ОСТАТКИ" and "Краткий". The dialog must answer
        // position 1 and code A1; a mix-up with the first template would give Z9.
        SendMessageA(contexts, LB_SETCURSEL, 1, 0);
        SendMessageA(templates, LB_SETCURSEL, 1, 0);
        SendMessageA(d.m_hWnd, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialog.m_context, 1);
    EXPECT_STREQ(dialog.m_templateCode, "A1");
    owner.DestroyWindow();
}

TEST_F(SelectContextDialog, NothingChosenAnswersNoContextAndNoCode)
{
    CGWnd owner;
    ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    // No template of the type: the list is empty and OK gives no code.
    ScriptedSelect dialog(&owner, {"ПРОДАЖИ"}, "CSV", &db);
    dialog.step = [](ScriptedSelect& d) {
        EXPECT_EQ(SendMessageA(GetDlgItem(d.m_hWnd, CR_SelectContext::kTemplateList), LB_GETCOUNT, 0, 0), 0);
        SendMessageA(d.m_hWnd, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_context, -1);
    EXPECT_STREQ(dialog.m_templateCode, "");

    ScriptedSelect cancelled(&owner, {"ПРОДАЖИ"}, "XML", &db);
    cancelled.step = [](ScriptedSelect& d) {
        // A context is chosen before cancelling on purpose: m_context must still be -1, so the
        // choice counts with OK and is dropped with Cancel.
        SendMessageA(GetDlgItem(d.m_hWnd, CR_SelectContext::kContextList), LB_SETCURSEL, 0, 0);
        SendMessageA(d.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_context, -1);
    owner.DestroyWindow();
}
