// The windows of scripts in a program with windows, on the headless
// display: the real progress and status windows made and removed by
// PROGRESSBAR and SYSTEMMESSAGE, window messages to the program's own
// windows and from its queue, the message box dialog's buttons, the
// certificate window of CRYPTOGRAPHY and ADDCONTEXT's wait box.
#include "ui/scriptui/scriptwindows.h"

#include "core/odbc/database.h"
#include "core/text/charclass.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/msgboxwnd.h"
#include "platform/window/stdctrls.h"
#include "script/builtins/builtins_crypto.h"
#include "script/evaluate.h"
#include "script/waitnotice.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/progress/progressbar.h"
#include "ui/scriptui/certchooser.h"
#include "ui/scriptui/querywait.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string Eval(CEvaluate& ev, const char* text)
{
    CEvalValue result;
    if (!ev.Evaluate(text, &result))
        return "fail";
    CString shown;
    result.Format(shown, 8);
    return std::to_string(result.GetType()) + ":" + shown.GetText();
}

class ScriptWindowsTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        InitCaseMaps();
        previous_ = SetScriptWindows(&windows_);
    }
    void TearDown() override
    {
        SetScriptWindows(previous_);
        FrameworkWindowTest::TearDown();
    }
    // Whether a shown top-level window has this caption.
    static int Shown(const char* caption)
    {
        HWND w = FindWindowA(nullptr, caption);
        return w && IsWindowVisible(w) ? 1 : 0;
    }

    CScriptWindowsUi windows_;
    CScriptWindows* previous_ = nullptr;
    CEvaluate ev_;
};

TEST_F(ScriptWindowsTest, ProgressAndStatusWindowsComeAndGo)
{
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR(10)"), "3:10");  // no window yet: nothing
    EXPECT_FALSE(windows_.HasProgress());
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR('Загрузка', 200, 'Начало')"), "30:Загрузка");
    ASSERT_TRUE(windows_.HasProgress());
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR(50, 'Строка 50')"), "3:50");
    EXPECT_EQ(Shown("Загрузка (25%)"), 1);
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR(100, 'Строка 100')"), "3:100");
    EXPECT_EQ(Shown("Загрузка (50%)"), 1);
    Eval(ev_, "PROGRESSBAR()");
    EXPECT_FALSE(windows_.HasProgress());
    EXPECT_EQ(Shown("Загрузка (50%)"), 0);

    // One status window, its text replaced, then removed.
    EXPECT_EQ(Eval(ev_, "SYSTEMMESSAGE('Идет расчет')"), "30:Идет расчет");
    HWND status = windows_.StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(IsWindowVisible(status));
    EXPECT_EQ(Eval(ev_, "SYSTEMMESSAGE('Идет расчет остатков')"), "30:Идет расчет остатков");
    EXPECT_EQ(windows_.StatusWindow(), status);
    Eval(ev_, "SYSTEMMESSAGE()");
    EXPECT_EQ(windows_.StatusWindow(), nullptr);
    EXPECT_FALSE(IsWindow(status));
}

LRESULT CALLBACK Answering(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_USER + 1) {
        // The in-process argument: a kind letter, a pointer, the size 12.
        // (packed to 4: the address right after the letter's four bytes).
        const auto* record = reinterpret_cast<const unsigned char*>(w);
        const char* text = nullptr;
        std::memcpy(&text, record + 4, sizeof text);
        return record[0] == 'C' && record[4 + sizeof text] == 12 ? static_cast<LRESULT>(std::string(text).size()) : -1;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

TEST_F(ScriptWindowsTest, MessagesToOwnWindowsAndFromTheQueue)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Answering;
    wc.lpszClassName = "ScriptAnswering";
    RegisterClassA(&wc);
    HWND target = CreateWindowExA(0, "ScriptAnswering", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    const std::string handle = std::to_string(reinterpret_cast<intptr_t>(target));
    EXPECT_TRUE(windows_.IsOwnWindow(static_cast<int32_t>(reinterpret_cast<intptr_t>(target))));
    EXPECT_EQ(Eval(ev_, ("SENDMESSAGE(" + handle + ", 1025, 'текст')").c_str()), "3:5");
    EXPECT_EQ(Eval(ev_, ("POSTMESSAGE(" + handle + ", 1234, 7, 8) AND POSTMESSAGE(" + handle + ", 1234, 9)").c_str()),
              "11:Истина");
    EXPECT_EQ(Eval(ev_, "PROCESSEVENTS(1234) AND _LASTMESSAGE_WPARAM == 9"), "11:Истина");
    EXPECT_EQ(Eval(ev_, "PROCESSEVENTS(1234)"), "11:Ложь");
    DestroyWindow(target);
}

// The box's buttons by type, each answering its own number; Esc answers
// Cancel, or OK on a box with OK alone.
TEST_F(ScriptWindowsTest, MessageBoxButtons)
{
    struct Case {
        UINT type;
        int button;  // the control pressed, or 0 for Esc
        int answer;
    } cases[] = {{MB_OK, IDOK, IDOK},
                 {MB_OK, 0, IDOK},
                 {MB_OKCANCEL, 0, IDCANCEL},
                 {MB_YESNO, IDNO, IDNO},
                 {MB_YESNOCANCEL, IDYES, IDYES},
                 {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
                 {MB_RETRYCANCEL, IDRETRY, IDRETRY}};
    // A window of the test presses the button once the box runs its loop.
    static int pressed;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_APP)
            return DefWindowProcA(hwnd, msg, w, l);
        if (HWND box = FindWindowA(nullptr, "Проверка"))
            SendMessageA(box, WM_COMMAND, static_cast<WPARAM>(pressed ? pressed : IDCANCEL), 0);
        return 0;
    };
    wc.lpszClassName = "ScriptBoxPresser";
    RegisterClassA(&wc);
    HWND presser = CreateWindowExA(0, "ScriptBoxPresser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(presser, nullptr);
    for (const Case& c : cases) {
        pressed = c.button;
        PostMessageA(presser, WM_APP, 0, 0);
        EXPECT_EQ(ShowMessageBoxWindow(nullptr, "Строка 1\r\nСтрока 2", "Проверка", c.type), c.answer) << c.type;
        EXPECT_EQ(FindWindowA(nullptr, "Проверка"), nullptr);
    }
    DestroyWindow(presser);
}

}  // namespace

namespace {

// What the certificate window showed and how the timer answered it.
struct CertificateAnswer {
    int button = IDOK;
    std::string caption, text, line;
    int count = -1;
} g_certificate;

// Posted to the presser window before the call: the window's modal loop
// dispatches it, and the presser reads the window and answers it.
LRESULT CALLBACK AnswerCertificateWindow(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg != WM_APP)
        return DefWindowProcA(hwnd, msg, w, l);
    HWND dialog = FindWindowA(nullptr, "Выбор сертификата");
    HWND list = dialog ? GetDlgItem(dialog, kCertificateListId) : nullptr;
    if (!list)
        return 0;
    char buffer[512] = {};
    GetWindowTextA(dialog, buffer, sizeof buffer);
    g_certificate.caption = buffer;
    if (HWND label = GetDlgItem(dialog, kCertificateTextId)) {
        GetWindowTextA(label, buffer, sizeof buffer);
        g_certificate.text = buffer;
    }
    g_certificate.count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    buffer[0] = 0;
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    g_certificate.line = buffer;
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(g_certificate.button), 0);
    return 0;
}

}  // namespace

TEST_F(ScriptWindowsTest, ABlankCertificateIdOpensTheCertificateWindow)
{
    const std::string dir = testsupport::TempDir();
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", dir + "/registry"};
    std::string error;
    ASSERT_TRUE(testsupport::PrepareTestStores(dir, &error)) << error;
    SetCertificateChooser(&ChooseCertificateWindow);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &AnswerCertificateWindow;
    wc.lpszClassName = "CertificatePresser";
    RegisterClassA(&wc);
    HWND presser =
        CreateWindowExA(0, "CertificatePresser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(presser, nullptr);
    // Chosen with OK: signed with it, and the signature holds.
    g_certificate = CertificateAnswer{};
    PostMessageA(presser, WM_APP, 0, 0);
    EXPECT_EQ(Eval(ev_, "CRYPTOGRAPHY('', CRYPTOGRAPHY(' ', 'данные', 1), 4)"), "11:Истина");
    EXPECT_EQ(g_certificate.caption, "Выбор сертификата");
    EXPECT_EQ(g_certificate.text, "Выберите сертификат для подписи данных");
    EXPECT_EQ(g_certificate.count, 1);
    EXPECT_NE(g_certificate.line.find("действителен до"), std::string::npos) << g_certificate.line;
    // Cancelled: false, no message.
    g_certificate = CertificateAnswer{};
    g_certificate.button = IDCANCEL;
    PostMessageA(presser, WM_APP, 0, 0);
    EXPECT_EQ(Eval(ev_, "CRYPTOGRAPHY('', 'данные', 1)"), "11:Ложь");
    EXPECT_EQ(g_certificate.count, 1);
    SetCertificateChooser(nullptr);
    DestroyWindow(presser);
}

TEST_F(ScriptWindowsTest, AddContextShowsItsMessageWhileASlowQueryRuns)
{
    testsupport::UseTestOdbcIni();
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    ev_.m_database = &db;
    SetQueryWaitNoticeMaker(&CQueryWaitThread::Make);
    const int before = CQueryWaitThread::LastShown().count;
    // A quick query: no box.
    EXPECT_EQ(Eval(ev_, "ADDCONTEXT('SELECT 1 AS a', 'Q', 'Быстро')"), "11:Истина");
    EXPECT_EQ(CQueryWaitThread::LastShown().count, before);
    // A slow one: the box with the text shows while it runs, and goes.
    std::atomic<bool> running{true}, seenVisible{false};
    std::thread watcher([&] {
        while (running) {
            const CQueryWaitThread::Shown shown = CQueryWaitThread::LastShown();
            if (shown.window && IsWindowVisible(shown.window))
                seenVisible = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_EQ(Eval(ev_, "ADDCONTEXT('SELECT pg_sleep(0.8) AS w', 'S', 'Получение данных...')"), "11:Истина");
    running = false;
    watcher.join();
    EXPECT_TRUE(seenVisible);
    // The thread removes its box once it sees the query ended.
    for (int i = 0; i < 100 && CQueryWaitThread::LastShown().window; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const CQueryWaitThread::Shown shown = CQueryWaitThread::LastShown();
    EXPECT_EQ(shown.count, before + 1);
    EXPECT_EQ(shown.text, "Получение данных...");
    EXPECT_EQ(shown.window, nullptr);
    // Numbers are flags, not messages.
    EXPECT_EQ(Eval(ev_, "ADDCONTEXT('SELECT pg_sleep(0.4) AS w', 'S', 2)"), "11:Истина");
    EXPECT_EQ(CQueryWaitThread::LastShown().count, before + 1);
    SetQueryWaitNoticeMaker(nullptr);
    ev_.m_database = nullptr;
}

TEST(ScriptUiServices, InstallTheWaitBoxAndTheCertificateWindow)
{
    InstallScriptUiServices();
    EXPECT_EQ(GetQueryWaitNoticeMaker(), &CQueryWaitThread::Make);
}
