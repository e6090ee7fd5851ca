// The framework's own common dialogs: the file dialog over a real folder
// with '/' paths, multiple-selection paths, the colour dialog's shared
// custom colours and the font dialog that leaves its LOGFONT alone when
// cancelled. Each dialog is driven by keys and commands from its owner's
// idle moments, as a person would.
#include "wnd_fixture.h"

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/window/stdctrls.h"
#include "support/pg_cluster.h"
#include "ui/framework/app.h"
#include "ui/framework/commdlg.h"

#include <cstring>
#include <deque>
#include <functional>

namespace {

// Runs one step each time a modal dialog it owns is idle.
class StepOwner : public CGWnd {
public:
    // Steps run in order, and a running step may append more, as the second colour dialog's step
    // does.
    std::deque<std::function<void(HWND)>> steps;

private:
    // Each call runs at most one step, so the messages a step posts or the keys it injects are
    // handled by the dialog before the next step looks at it. With the queue empty the dialog is
    // ended with 99, a result no test expects, so a dialog that stays open too long fails its test
    // instead of hanging it.
    void OnEnterIdle(WPARAM, LPARAM dialog) override
    {
        if (!steps.empty()) {
            // The step is copied and removed before it runs. If running it makes a dialog idle
            // again, the same step is not started twice, and its captures live in the local copy.
            auto step = steps.front();
            steps.pop_front();
            step(reinterpret_cast<HWND>(dialog));
        } else if (auto* d = dynamic_cast<CGDialog*>(CGWnd::FromHandle(reinterpret_cast<HWND>(dialog)))) {
            // Nothing left to do: a dialog still open ends here.
            d->EndDialog(99);
        }
    }
};

// The command is posted, not sent: it is handled after the calling step returns, and several
// commands from one step keep their order.
void Command(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string ListText(HWND list, int index)
{
    char buf[300];
    const WORD size = sizeof buf;
    std::memcpy(buf, &size, sizeof size);
    // LB_GETTEXT answers a negative value for an index out of range. The buffer then holds no
    // text, so the result is an empty string.
    return SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf)) >= 0 ? buf : "";
}

}  // namespace

class CommonDialogs : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the owner window is created and, in TearDown, taken
        // down after it is destroyed.
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, 0));
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    CGWinApp app;
    StepOwner owner;
};

TEST_F(CommonDialogs, NextPathNameWalksAMultipleSelection)
{
    struct Case {
        DWORD flags;
        const char* buffer;
        // Bytes to copy, given explicitly because the buffers contain nulls that would stop
        // strlen. The first case has 10 + 1 for the folder, 5 + 1 for each file and 1 for the
        // closing null: 24.
        size_t size;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER,
         "/home/docs\0a.txt\0b.txt\0",
         24,
         {"/home/docs/a.txt", "/home/docs/b.txt"}},
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER, "C:\\Docs\0a.txt\0b.txt\0", 21, {"C:\\Docs\\a.txt", "C:\\Docs\\b.txt"}},
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER, "/home/\0a.txt\0b.txt\0", 20, {"/home/a.txt", "/home/b.txt"}},
        {OFN_ALLOWMULTISELECT | OFN_EXPLORER, "/home/docs/one.txt\0", 19, {"/home/docs/one.txt"}},
        {OFN_EXPLORER, "/home/docs\0a.txt\0b.txt\0", 24, {"/home/docs"}},
        {OFN_ALLOWMULTISELECT, "C:\\Docs a.txt b.txt", 19, {"C:\\Docs\\a.txt", "C:\\Docs\\b.txt"}},
    };
    for (const Case& c : cases) {
        CGFileDialog dlg(TRUE);
        dlg.m_ofn.Flags = c.flags;
        // The zeros end the list where the copied bytes do not. The last case copies 19 characters
        // without any terminator.
        std::memset(dlg.m_fileBuffer, 0, sizeof dlg.m_fileBuffer);
        std::memcpy(dlg.m_fileBuffer, c.buffer, c.size);
        size_t pos = dlg.GetStartPosition();
        std::vector<std::string> got;
        // Position 0 means that no path is left. The limit of 5, above the two paths a case
        // expects at most, ends the loop even if the position never reaches 0.
        while (pos && got.size() < 5)
            got.push_back(static_cast<const char*>(dlg.GetNextPathName(pos)));
        EXPECT_EQ(got, c.paths) << c.buffer;
        EXPECT_EQ(pos, 0u);
    }
    size_t none = 0;
    CGFileDialog empty(TRUE);
    EXPECT_STREQ(static_cast<const char*>(empty.GetNextPathName(none)), "");
}

TEST_F(CommonDialogs, AFileNameFillingTheBufferAnswersCancelWithoutADialog)
{
    // 260 characters are MAX_PATH without room for a terminating null. No step is queued, so a
    // dialog that did open would answer 99, not IDCANCEL.
    const std::string full(260, 'a');
    CGFileDialog dlg(FALSE, nullptr, full.c_str(), OFN_HIDEREADONLY, nullptr, &owner);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner.GetSafeHwnd()));
}

TEST_F(CommonDialogs, FileDialogListsTheFolderAndReturnsTheChosenPath)
{
    const std::string folder = testsupport::TempDir();
    // Through the file layer, which keeps the names' Russian letters.
    auto touch = [](const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed ASSERT returns from the lambda only; the test itself goes on.
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        CloseHandle(h);
    };
    for (const char* name : {"a.txt", "b.csv", "Отчёт.txt"})
        touch(folder + "/" + name);
    ASSERT_TRUE(CreateDirectoryA((folder + "/sub").c_str(), nullptr));
    touch(folder + "/sub/inner.txt");
    const std::string start = folder + "/";
    // The filter is made of description and pattern pairs separated by '|'. The first pair, *.txt,
    // is the one in force, which is why b.csv is missing from the expected list.
    CGFileDialog dlg(TRUE, "txt", start.c_str(), OFN_FILEMUSTEXIST, "Текст (*.txt)|*.txt|Все файлы (*.*)|*.*||",
                     &owner);
    std::vector<std::string> listed;
    owner.steps.push_back([&](HWND d) {
        HWND list = GetDlgItem(d, 301);
        for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
            listed.push_back(ListText(list, i));
        // Into the sub-folder by its name, as a person types it.
        SetFocus(GetDlgItem(d, 302));
        // The virtual-key codes of letters equal their upper-case ASCII codes, so these are the
        // plain S, U and B keys.
        for (UINT vk : {'S', 'U', 'B'})
            InjectKeyPress(vk);
        InjectKeyPress(VK_RETURN);
    });
    // Return on a folder name enters the folder and keeps the dialog open, so this step sees the
    // same dialog with new contents.
    owner.steps.push_back([&](HWND d) {
        HWND list = GetDlgItem(d, 301);
        EXPECT_EQ(ListText(list, 0), "[..]");
        EXPECT_EQ(ListText(list, 1), "inner.txt");
        SetDlgItemTextA(d, 302, "inner");  // the default extension completes it
        Command(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(listed, (std::vector<std::string>{"[..]", "[sub]", "a.txt", "Отчёт.txt"}));
    EXPECT_EQ(std::string(dlg.GetPathName()), folder + "/sub/inner.txt");
    EXPECT_STREQ(dlg.m_fileTitle, "inner.txt");
}

TEST_F(CommonDialogs, CustomColoursStartWhiteAndAreSharedByEveryColourDialog)
{
    COLORREF* shared = CGColorDialog::GetSavedCustomColors();
    // The array outlives the dialogs, so the check for white has to come before the first dialog
    // stores a colour in it.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shared[i], RGB(255, 255, 255)) << i;
    CGColorDialog first(0, 0, &owner);
    EXPECT_FALSE(first.m_cc.Flags & CC_RGBINIT);
    owner.steps.push_back([](HWND d) {
        char red[8];
        GetDlgItemTextA(d, 200, red, sizeof red);
        EXPECT_STREQ(red, "0");
        SetDlgItemInt(d, 200, 10, FALSE);
        SetDlgItemInt(d, 201, 20, FALSE);
        SetDlgItemInt(d, 202, 30, FALSE);
        // Both commands wait in the queue until this step returns. The colour is stored in the
        // first slot, then IDOK closes the dialog.
        Command(d, 204);  // into the custom colours
        Command(d, IDOK);
    });
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.GetColor(), RGB(10, 20, 30));

    CGColorDialog second(RGB(1, 2, 3), 0, &owner);
    EXPECT_EQ(second.m_cc.lpCustColors, shared);
    EXPECT_EQ(shared[0], RGB(10, 20, 30));
    int offeredRed = -1;
    owner.steps.push_back([&](HWND d) {
        Command(d, 210);  // the first custom colour
        // The posted command has not been handled yet, so the red field is read in a further step,
        // queued from inside this one.
        owner.steps.push_back([&](HWND d2) {
            offeredRed = static_cast<int>(GetDlgItemInt(d2, 200, nullptr, FALSE));
            InjectKeyPress(VK_ESCAPE);
        });
    });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_EQ(offeredRed, 10);
    // Picking the custom colour changed the fields, but cancelling keeps the colour the dialog was
    // given.
    EXPECT_EQ(second.GetColor(), RGB(1, 2, 3));
}

TEST_F(CommonDialogs, CancellingTheFontDialogLeavesItsLogFontAlone)
{
    LOGFONTA start{};
    start.lfHeight = -16;
    start.lfWeight = FW_NORMAL;
    std::strcpy(start.lfFaceName, "Arial");
    CGFontDialog dlg(&start, CF_SCREENFONTS, nullptr, &owner);
    owner.steps.push_back([](HWND d) {
        // The field shows points: at 96 dots per inch a height of -16 is 16 * 72 / 96 = 12.
        EXPECT_EQ(GetDlgItemInt(d, 401, nullptr, FALSE), 12u);
        SetDlgItemInt(d, 401, 20, FALSE);
        CheckDlgButton(d, 402, BST_CHECKED);
        InjectKeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The bytes can be compared whole because start was zeroed first, including the unused tail of
    // the face name.
    EXPECT_EQ(std::memcmp(&dlg.GetLogFont(), &start, sizeof start), 0);

    owner.steps.push_back([](HWND d) {
        SetDlgItemInt(d, 401, 20, FALSE);
        CheckDlgButton(d, 402, BST_CHECKED);
        Command(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.GetLogFont().lfFaceName, "Arial");
    // 20 points are 20 * 96 / 72 = 26.67 pixels, rounded to 27; the minus sign marks a character
    // height.
    EXPECT_EQ(dlg.GetLogFont().lfHeight, -27);
    EXPECT_EQ(dlg.GetLogFont().lfWeight, FW_BOLD);
}

TEST_F(CommonDialogs, FolderDialogListsFoldersOnlyEntersAndLeavesThemAndTakesTheFolderShown)
{
    const std::string folder = testsupport::TempDir();
    // beta is created before alpha, so the expected list shows sorting and not the order of
    // creation.
    ASSERT_TRUE(CreateDirectoryA((folder + "/beta").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "/alpha").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "/alpha/inner").c_str(), nullptr));
    HANDLE h = CreateFileA((folder + "/file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    auto listed = [](HWND d) {
        std::vector<std::string> names;
        HWND list = GetDlgItem(d, 301);
        for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
            names.push_back(ListText(list, i));
        return names;
    };
    // Opens an entry from the keyboard: it is selected first, then Return goes to the list, which
    // must have the focus. The effect is visible from the next step on.
    auto open = [](HWND d, int index) {
        HWND list = GetDlgItem(d, 301);
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SetFocus(list);
        InjectKeyPress(VK_RETURN);
    };
    CGFolderDialog dlg(folder.c_str(), nullptr, &owner);
    std::vector<std::vector<std::string>> seen;
    owner.steps.push_back([&](HWND d) {
        seen.push_back(listed(d));
        open(d, 1);  // [alpha]
    });
    owner.steps.push_back([&](HWND d) {
        seen.push_back(listed(d));
        open(d, 0);  // [..] back out
    });
    owner.steps.push_back([&](HWND d) {
        seen.push_back(listed(d));
        open(d, 2);  // [beta]
    });
    // The dialog now shows the inside of beta, and OK takes that folder without anything being
    // selected in it.
    owner.steps.push_back([&](HWND d) {
        SetFocus(GetDlgItem(d, IDOK));  // a click moves the focus to the button
        Command(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"[..]", "[alpha]", "[beta]"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"[..]", "[inner]"}));
    // Leaving alpha through [..] gives the first list again, so index 2 is still [beta].
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(dlg.GetFolderPath(), folder + "/beta");

    CGFolderDialog cancelled(folder.c_str(), nullptr, &owner);
    owner.steps.push_back([&](HWND d) { open(d, 1); });
    owner.steps.push_back([&](HWND d) { Command(d, IDCANCEL); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);

    // A runner answers in place of the window.
    const CGFolderDialogRunner previous = SetFolderDialogRunner([](std::string& chosen) {
        // The path written here is what GetFolderPath returns, and the returned value becomes
        // DoModal's answer. No step is queued for this dialog.
        chosen = "/tmp";
        return IDOK;
    });
    CGFolderDialog preset(folder.c_str(), nullptr, &owner);
    EXPECT_EQ(preset.DoModal(), IDOK);
    EXPECT_EQ(preset.GetFolderPath(), "/tmp");
    // The runner is not tied to one dialog object, so the previous one is put back; otherwise
    // later folder dialogs would also answer /tmp.
    SetFolderDialogRunner(previous);
}
