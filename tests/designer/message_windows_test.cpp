// The error message window and the about box: the entry's texts and the
// error's range, the handled mark back into the error list, and the about
// box's version and database values on PostgreSQL and without a
// connection.
#include <gtest/gtest.h>

#include <string>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "designer/errorlist.h"
#include "designer/message_windows.h"
#include "designer_fixture.h"
#include "platform/window/stdctrls.h"
#include "support/pg_cluster.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "ui/controls/button/button.h"

using namespace designertest;

namespace {

// Reads at most 399 characters and cuts longer text. The zeroed buffer makes the answer "" when
// the control is missing or empty.
std::string Text(HWND dialog, int id)
{
    char text[400] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Sends what a button sends to its parent when pressed: the id with notification code 0, which is
// BN_CLICKED. SendMessage returns after the dialog has handled it.
void Click(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

using MessageWindow = ScriptedDialog<CR_ErrorMessage>;
using AboutBox = ScriptedDialog<CR_DemoInfo>;

class MessageWindows : public DesignerTest {};

// Calls plain functions without any window, so it does without the DesignerTest fixture.
TEST(MessageWindowTexts, LevelNamesAndShortVersions)
{
    // The index is the level. The last name also stands for values outside the known range, as the
    // check with -1 shows.
    const char* names[] = {"Сообщение", "Предупреждение", "Ошибка", "Критическая ошибка", "Неопределен"};
    for (int level = 0; level < 5; ++level)
        EXPECT_STREQ(MessageLevelName(level), names[level]) << level;
    EXPECT_STREQ(MessageLevelName(-1), "Неопределен");
    EXPECT_EQ(ShortVersion("2.5.300.7"), CString("2.5.300"));
    EXPECT_EQ(ShortVersion("10.0.1"), CString("10.0.1"));
    EXPECT_EQ(ShortVersion("1.2"), CString(""));
    EXPECT_EQ(ShortVersion(nullptr), CString(""));
}

TEST_F(MessageWindows, AnExpressionErrorOpensWithItsRangeSelected)
{
    CErrorLogEntry entry;
    entry.code = "E012";
    entry.level = 2;
    entry.module = "Отчет\\Ячейка A1";
    entry.source = "ИТОГО = 1 + ABC + 2";
    entry.text = "Неизвестное имя";
    entry.position = 10;
    entry.length = 3;
    MessageWindow window(nullptr, &entry);
    // The step has to be set before DoModal, because the checks run while the window is open and
    // the click at their end closes it.
    window.step = [&](MessageWindow& w) {
        HWND h = w.m_hWnd;
        // This entry has no sqlText: the server text stays empty and the source goes into the
        // source box, where the range can be selected.
        EXPECT_EQ(Text(h, CR_ErrorMessage::kServerTextId), "");
        EXPECT_EQ(Text(h, CR_ErrorMessage::kPlaceId), "Отчет\\Ячейка A1");
        EXPECT_EQ(Text(h, CR_ErrorMessage::kSourceId), "ИТОГО = 1 + ABC + 2");
        DWORD start = 0, end = 0;
        SendDlgItemMessageA(h, CR_ErrorMessage::kSourceId, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        // The range runs from position to position + length, 10 + 3 = 13; the end that EM_GETSEL
        // gives is the place after the last selected character.
        EXPECT_EQ(start, 10u);
        EXPECT_EQ(end, 13u);
        // The boxes follow the client size.
        RECT client{}, box{};
        GetClientRect(h, &client);
        GetWindowRect(GetDlgItem(h, CR_ErrorMessage::kSourceId), &box);
        // The width follows the client area with 18 pixels left over, while the height is compared
        // with a fixed number.
        EXPECT_EQ(box.right - box.left, client.right - 18);
        EXPECT_EQ(box.bottom - box.top, 190);
        Click(h, IDCANCEL);
    };
    EXPECT_EQ(window.DoModal(), IDCANCEL);
}

// This entry carries a statement in sqlText, which takes the source box; the source, here the
// server's words, moves to the server text box.
TEST_F(MessageWindows, AServerMessageShowsTextPlaceAndStatement)
{
    CErrorLogEntry entry;
    entry.level = 3;
    entry.module = "Запрос продаж";
    entry.source = "relation \"sales\" does not exist";
    entry.sqlText = "SELECT * FROM sales";
    MessageWindow window(nullptr, &entry);
    window.step = [&](MessageWindow& w) {
        HWND h = w.m_hWnd;
        EXPECT_EQ(Text(h, CR_ErrorMessage::kServerTextId), "relation \"sales\" does not exist");
        EXPECT_EQ(Text(h, CR_ErrorMessage::kPlaceId), "Запрос продаж");
        EXPECT_EQ(Text(h, CR_ErrorMessage::kSourceId), "SELECT * FROM sales");
        Click(h, IDCANCEL);
    };
    window.DoModal();
}

// The error list stores the mark on OK only; the row's picture follows.
TEST_F(MessageWindows, TheHandledMarkReachesTheErrorListOnOkOnly)
{
    // Replaces the modal window: it sets the mark as a user would and returns the scripted button.
    // The opened counter tells whether a double click got as far as the window.
    struct List : CBv_DockErrorList {
        bool tick = true;
        INT_PTR answer = IDOK;
        int opened = 0;
        INT_PTR RunMessageWindow(CR_ErrorMessage& window) override
        {
            ++opened;
            window.m_handled = tick ? 1 : 0;
            return answer;
        }
    } list;
    CErrorLog log;
    log.AddMessage("", "Отчет", "", "первое");
    log.AddMessage("", "Отчет", "SELECT 1", "второе");
    list.Bind(&log);
    const int level = log.GetAt(1)->level;
    // Until the entry is marked as handled, the row's picture number equals its level.
    EXPECT_EQ(list.RowPicture(1), level);
    list.answer = IDCANCEL;
    // The window did set m_handled to 1, but the answer was IDCANCEL, so the list must ignore the
    // mark.
    list.OnRowDoubleClick(1);
    EXPECT_EQ(list.RowPicture(1), level);
    list.answer = IDOK;
    list.OnRowDoubleClick(1);
    EXPECT_EQ(list.RowPicture(1), CBv_DockErrorList::kAcknowledgedPicture);
    // The other row keeps its picture: the mark belongs to the clicked entry.
    EXPECT_EQ(list.RowPicture(0), log.GetAt(0)->level);
    list.tick = false;
    // OK with the mark off takes the handled state back, and the picture returns to the level.
    list.OnRowDoubleClick(1);
    EXPECT_EQ(list.RowPicture(1), level);
    list.OnRowDoubleClick(7);  // no such row
    // Three windows for the cancelled, the ticked and the unticked click; the click on row 7
    // opened none.
    EXPECT_EQ(list.opened, 3);
}

TEST_F(MessageWindows, TheCheckBoxIsTheHandledState)
{
    CErrorLogEntry entry;
    MessageWindow ticked(nullptr, &entry);
    ticked.step = [](MessageWindow& w) {
        auto* box = static_cast<CCButton*>(CGWnd::FromHandle(GetDlgItem(w.m_hWnd, CR_ErrorMessage::kHandledId)));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->IsChecked());
        box->SetChecked(1);
        Click(w.m_hWnd, IDOK);
    };
    ASSERT_EQ(ticked.DoModal(), IDOK);
    EXPECT_EQ(ticked.m_handled, 1);
    MessageWindow cancelled(nullptr, &entry);
    // Set before the window opens, so that the step can clear the box and Cancel can be seen to
    // leave the value at 1.
    cancelled.m_handled = 1;
    cancelled.step = [](MessageWindow& w) {
        static_cast<CCButton*>(CGWnd::FromHandle(GetDlgItem(w.m_hWnd, CR_ErrorMessage::kHandledId)))->SetChecked(0);
        Click(w.m_hWnd, IDCANCEL);
    };
    cancelled.DoModal();
    EXPECT_EQ(cancelled.m_handled, 1);
}

TEST_F(MessageWindows, TheAboutBoxShowsVersionAndDatabaseValues)
{
    const std::string connect = Database("designer_about");
    // session_user is the login name in PostgreSQL. Deleting its row from username first makes the
    // about box fall back to that name, which the check of the fifth value relies on.
    Exec(connect, "DELETE FROM param WHERE param = 'DATABASEVERSION'; INSERT INTO param (param, value) VALUES "
                  "('DATABASEVERSION', '7.12'); DELETE FROM username WHERE code = session_user");
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
    const testsupport::PgCluster& pg = testsupport::Postgres();
    AboutBox about(nullptr, &db, "2.5.300.7");
    about.step = [&](AboutBox& a) {
        const auto& v = a.Values();
        EXPECT_EQ(v[0], CString("2.5.300"));
        EXPECT_EQ(v[1], CString("7.12"));
        // Only its presence is checked; no fixed text is expected here.
        EXPECT_FALSE(v[2].IsEmpty());
        EXPECT_EQ(v[3], CString("designer_about"));
        EXPECT_EQ(v[4], CString(pg.user.c_str()));
        // The OK button: 63 x 27 at (W - 72, H - 39).
        RECT client{}, ok{};
        GetClientRect(a.m_hWnd, &client);
        EXPECT_EQ(client.right, CR_DemoInfo::kClientWidth);
        EXPECT_EQ(client.bottom, CR_DemoInfo::kClientHeight);
        HWND button = GetDlgItem(a.m_hWnd, IDOK);
        GetWindowRect(button, &ok);
        POINT corner{ok.left, ok.top};
        // GetWindowRect gives screen coordinates, so the corner is converted to client ones before
        // it is measured against the client size.
        ScreenToClient(a.m_hWnd, &corner);
        EXPECT_EQ(corner.x, client.right - 72);
        EXPECT_EQ(corner.y, client.bottom - 39);
        Click(a.m_hWnd, IDOK);
    };
    EXPECT_EQ(about.DoModal(), IDOK);
    // The user's name from username when the login has a row there.
    Exec(connect, "INSERT INTO username (code, name) VALUES (session_user, 'Иванов И.И.')");
    // A new box on the connection opened earlier: the values are read again, so the row added
    // since then is found.
    AboutBox named(nullptr, &db, "2.5.300.7");
    named.step = [&](AboutBox& a) {
        EXPECT_EQ(a.Values()[4], CString("Иванов И.И."));
        Click(a.m_hWnd, IDOK);
    };
    named.DoModal();
    // Removes the added row, leaving the database without a name for this login.
    Exec(connect, "DELETE FROM username WHERE code = session_user");
}

// A null database must not stop the window from opening: the version comes from the argument, and
// the four values after it stay empty.
TEST_F(MessageWindows, WithoutAConnectionTheAboutBoxOpensWithTheVersionOnly)
{
    AboutBox about(nullptr, nullptr, "2.5.300.7");
    about.step = [](AboutBox& a) {
        EXPECT_EQ(a.Values()[0], CString("2.5.300"));
        for (size_t i = 1; i < 5; ++i)
            EXPECT_TRUE(a.Values()[i].IsEmpty()) << i;
        Click(a.m_hWnd, IDOK);
    };
    EXPECT_EQ(about.DoModal(), IDOK);
}

}  // namespace
