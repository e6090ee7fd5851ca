// The script editor exports through a host that loads the library: an
// editor window in the host's window, its text, find and replace with the
// texts the process keeps (the find dialog answered by the host's timer as
// a person would), the not-found message, the shortcut keys, the
// notification readers and the word lists from the database.
#include <string>
#include <vector>

#include "calvex_host.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "report/find_replace.h"
#include "support/pg_cluster.h"
#include "ui/editor/scimsg.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;

std::vector<std::string> g_boxes;  // "caption|text" of each message box

int RecordBox(HWND, const char* text, const char* caption, UINT)
{
    g_boxes.push_back(std::string(caption) + "|" + text);
    return IDOK;
}

// What the find dialog is to be answered with when it shows.
struct DialogAnswer {
    std::string find, replace;
    int button = 0;  // IDOK in find mode; kReplaceId or kReplaceAllId
    bool seen = false;
} g_answer;

void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    // The dialog is the active window once its boxes are there.
    HWND dialog = GetActiveWindow();
    if (!dialog || !GetDlgItem(dialog, CR_FindReplace::kFindTextId))
        return;
    KillTimer(nullptr, id);
    g_answer.seen = true;
    SetWindowTextA(GetDlgItem(dialog, CR_FindReplace::kFindTextId), g_answer.find.c_str());
    if (HWND replace = GetDlgItem(dialog, CR_FindReplace::kReplaceTextId))
        SetWindowTextA(replace, g_answer.replace.c_str());
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(g_answer.button), 0);
}

class CalvexEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        g_boxes.clear();
        m_previous = SetMessageBoxHandler(&RecordBox);
        m_host = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(m_host, nullptr);
        m_editor = m_lib.Function<HWND(HWND)>("kz_scilexer_createeditor")(m_host);
        ASSERT_NE(m_editor, nullptr);
        MoveWindow(m_editor, 0, 0, 580, 380, TRUE);
    }
    void TearDown() override
    {
        DestroyWindow(m_host);
        SetMessageBoxHandler(m_previous);
    }
    void SetText(const char* text)
    {
        m_lib.Function<int32_t(HWND, const char*)>("kz_scilexer_settext")(m_editor, text);
    }
    std::string Text() { return m_lib.Function<const char*(HWND)>("kz_scilexer_gettext")(m_editor); }
    intptr_t Send(UINT msg, uintptr_t w = 0, intptr_t l = 0)
    {
        return m_lib.Function<intptr_t(HWND, uint32_t, uintptr_t, intptr_t)>("kz_scilexer_sendeditor")(m_editor, msg, w,
                                                                                                       l);
    }
    void Call(const char* name) { m_lib.Function<void(HWND)>(name)(m_editor); }
    // Runs an export that opens the find dialog, answered as given.
    void WithDialog(const char* name, const char* find, const char* replace, int button)
    {
        g_answer = {find, replace, button, false};
        SetTimer(nullptr, 0, 10, &AnswerDialog);
        Call(name);
        EXPECT_TRUE(g_answer.seen) << name;
    }
    int32_t KeyDown(int vk, UINT modifier = 0)
    {
        if (modifier)
            InjectKey(modifier, true);
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&m);
        const int32_t r = m_lib.Function<int32_t(HWND, int32_t)>("kz_scilexer_keydown")(m_editor, vk);
        if (modifier)
            InjectKey(modifier, false);
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&m);
        return r;
    }

    Library m_lib;
    HWND m_host = nullptr;
    HWND m_editor = nullptr;
    MessageBoxHandler m_previous = nullptr;
};

}  // namespace

TEST_F(CalvexEditor, TheEditorWindowAndItsText)
{
    char buffer[32] = {};
    GetClassNameA(m_editor, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Scintilla");
    // The window's text is the document's, empty at first.
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(m_editor, GWL_STYLE)) & 0xFFFF0000u, 0x52310000u & 0xFFFF0000u);
    EXPECT_EQ(GetDlgCtrlID(m_editor), 1);
    EXPECT_EQ(Send(SCI_GETLEXER), 55);
    SetText("ПЕРЕМ a = 1");
    EXPECT_EQ(Text(), "ПЕРЕМ a = 1");
    Send(SCI_SETSEL, 6, 7);
    m_lib.Function<int32_t(HWND, const char*)>("kz_scilexer_replace")(m_editor, "b");
    EXPECT_EQ(Text(), "ПЕРЕМ b = 1");
    // Styles: colours always, size and font when given.
    m_lib.Function<void(HWND, int32_t, int32_t, int32_t, int32_t, const char*)>("kz_scilexer_setstyle")(
        m_editor, 3, 0x0000FF, 0xFFFFFF, 0, "");
    EXPECT_EQ(Send(SCI_STYLEGETFORE, 3), 0x0000FF);
    EXPECT_EQ(Send(SCI_STYLEGETSIZE, 3), 9);
    // A null window answers nothing.
    EXPECT_STREQ(m_lib.Function<const char*(HWND)>("kz_scilexer_gettext")(nullptr), "");
    EXPECT_EQ(m_lib.Function<int32_t(HWND, int32_t)>("kz_scilexer_keydown")(nullptr, VK_F3), 0);
}

TEST_F(CalvexEditor, NotificationReaders)
{
    SCNotification scn{};
    scn.nmhdr.code = SCN_CHARADDED;
    scn.ch = 'x';
    scn.modifiers = 2;
    auto key = m_lib.Function<int32_t(void*, void*)>("kz_scilexer_keyfromnotify");
    auto mod = m_lib.Function<int32_t(void*, void*)>("kz_scilexer_keymodfromnotify");
    EXPECT_EQ(key(nullptr, &scn), 'x');
    EXPECT_EQ(mod(nullptr, &scn), 2);
    scn.nmhdr.code = SCN_MODIFIED;
    EXPECT_EQ(key(nullptr, &scn), 0);
    EXPECT_EQ(mod(nullptr, &scn), 0);
}

TEST_F(CalvexEditor, FindFindNextAndTheNotFoundMessage)
{
    SetText("касса сумма касса");
    Send(SCI_GOTOPOS, 0);
    // Ctrl+F asks for the text, then finds it.
    WithDialog("kz_scilexer_find", "касса", "", IDOK);
    EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(Send(SCI_GETSELECTIONEND), 5);
    // Ctrl+G after a search finds the next one without a dialog, and wraps.
    g_answer.seen = false;
    EXPECT_EQ(KeyDown('G', VK_CONTROL), 1);
    EXPECT_FALSE(g_answer.seen);
    EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 12);
    EXPECT_EQ(KeyDown(VK_F3), 1);
    EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 0);
    EXPECT_TRUE(g_boxes.empty());
    // A long text that never occurs: its first 20 characters and "...".
    WithDialog("kz_scilexer_find", "абвгдеёжзийклмнопрстуфхцчшщ", "", IDOK);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Поиск|Не удалось найти 'абвгдеёжзийклмнопрст...'");
    // Esc with nothing open: 0.
    EXPECT_EQ(KeyDown(VK_ESCAPE), 0);
    EXPECT_EQ(KeyDown('Q'), 0);
}

TEST_F(CalvexEditor, ReplaceAndReplaceAll)
{
    SetText("a b a b a");
    Send(SCI_GOTOPOS, 0);
    // Replace all with a replacement that holds the find text ends.
    WithDialog("kz_scilexer_findreplace", "a", "aa", CR_FindReplace::kReplaceAllId);
    EXPECT_EQ(Text(), "aa b aa b aa");
    EXPECT_TRUE(g_boxes.empty());
    // Ctrl+L with both texts replaces the next one without a dialog.
    SetText("x y x");
    Send(SCI_GOTOPOS, 0);
    WithDialog("kz_scilexer_findreplace", "x", "z", CR_FindReplace::kReplaceId);
    EXPECT_EQ(Text(), "z y x");
    g_answer.seen = false;
    EXPECT_EQ(KeyDown('L', VK_CONTROL), 1);
    EXPECT_FALSE(g_answer.seen);
    EXPECT_EQ(Text(), "z y z");
    // Nothing left: the not-found message, the text unchanged.
    EXPECT_EQ(KeyDown('H', VK_CONTROL), 1);
    EXPECT_EQ(Text(), "z y z");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Поиск|Не удалось найти 'x'");
    // Find only: the match is selected, nothing replaced.
    Send(SCI_GOTOPOS, 0);
    WithDialog("kz_scilexer_findreplace", "y", "", CR_FindReplace::kFindButtonId);
    EXPECT_EQ(Send(SCI_GETSELECTIONSTART), 2);
    EXPECT_EQ(Text(), "z y z");
    // An empty replacement deletes; then Ctrl+L opens the dialog.
    Send(SCI_GOTOPOS, 0);
    WithDialog("kz_scilexer_findreplace", "y", "", CR_FindReplace::kReplaceId);
    EXPECT_EQ(Text(), "z  z");
    g_answer = {"z", "w", CR_FindReplace::kReplaceId, false};
    SetTimer(nullptr, 0, 10, &AnswerDialog);
    Send(SCI_GOTOPOS, 0);
    EXPECT_EQ(KeyDown('L', VK_CONTROL), 1);
    EXPECT_TRUE(g_answer.seen);
    EXPECT_EQ(Text(), "w  z");
}

TEST(CalvexEditorWords, ListsAndEntriesFromTheDatabase)
{
    testsupport::UseTestOdbcIni();
    HostConnection host(testsupport::PgConnect());
    ASSERT_TRUE(host.Ok());
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    ASSERT_TRUE(lib.Function<bool(void*)>("kz_sethdbc")(host.Handle()));
    const std::string list = lib.Function<const char*()>("kz_scilexer_autocompletelist")();
    const int32_t count = lib.Function<int32_t()>("kz_scilexer_getexternalcount")();
    auto external = lib.Function<const char*(int32_t, int32_t)>("kz_scilexer_getexternal");
    auto getlist = lib.Function<const char*(int32_t)>("kz_scilexer_getlist");
    EXPECT_FALSE(list.empty());
    ASSERT_GT(count, 0);
    const std::string name = external(0, 2);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(list.find(name.substr(0, 3)), std::string::npos);
    EXPECT_STREQ(external(0, 4), "");
    EXPECT_STREQ(external(count, 0), "");
    EXPECT_STREQ(external(-1, 0), "");
    EXPECT_STREQ(getlist(0), "");
    EXPECT_STREQ(getlist(4), "");
    EXPECT_GT(std::string(getlist(3)).size(), 0u);
}

// Pixels of the editor of the colours the library's strips are drawn in,
// read from one copy of the window.
int StripColourPixels(HWND editor)
{
    const uint32_t colours[] = {0x0046AA, 0x008C00, 0xC80000, 0x8C5A1E, 0x008080, 0x800080, 0xE69600, 0x404040};
    UpdateWindow(editor);
    RECT client{};
    GetClientRect(editor, &client);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = GetDC(editor);
    HBITMAP copy = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, copy);
    BitBlt(mem, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    int count = 0;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (long i = 0; pixels && i < static_cast<long>(client.right) * client.bottom; ++i)
        for (uint32_t c : colours)
            count += (pixels[i] & 0xFFFFFF) == c ? 1 : 0;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(copy);
    ReleaseDC(editor, dc);
    return count;
}

TEST_F(CalvexEditor, TheCompletionListShowsThePicturesOfStrip149)
{
    testsupport::UseTestOdbcIni();
    HostConnection host(testsupport::PgConnect());
    ASSERT_TRUE(host.Ok());
    ASSERT_TRUE(m_lib.Function<bool(void*)>("kz_sethdbc")(host.Handle()));
    EXPECT_EQ(StripColourPixels(m_editor), 0);
    EXPECT_EQ(m_lib.Function<int32_t(HWND)>("kz_scilexer_activateaclist")(m_editor), 1);
    ASSERT_NE(Send(SCI_AUTOCACTIVE), 0);
    EXPECT_GT(StripColourPixels(m_editor), 40) << "the list's names have their pictures";
    Send(SCI_AUTOCCANCEL);
    EXPECT_EQ(m_lib.Function<int32_t(HWND)>("kz_scilexer_autocomplete")(m_editor), 1);
}
