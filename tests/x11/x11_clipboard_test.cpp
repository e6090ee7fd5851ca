// The clipboard on X against another X program (xclip): texts both ways,
// large ones in pieces, the offered targets, another program's data left
// alone, an owner that never answers, and pastes answered while the
// program's thread is busy.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/dropfiles.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace x11test;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool g_destroyed = false;
bool g_clicked = false;
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_DESTROYCLIPBOARD)
        g_destroyed = true;
    if (m == WM_LBUTTONDOWN)
        g_clicked = true;
    return DefWindowProcA(h, m, w, l);
}

class X11ClipboardTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        RegisterClassOnce("X11ClipboardOwner", OwnerProc);
        owner_ = CreateWindowExA(0, "X11ClipboardOwner", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 60, nullptr, nullptr,
                                 nullptr, nullptr);
        dir_ = ::testing::TempDir() + "x11_clipboard_" + std::to_string(getpid()) + "_";
        g_destroyed = false;
        Settle();
    }
    void TearDown() override
    {
        if (owner_)
            DestroyWindow(owner_);
        Settle();
    }
    // Puts code page 1251 text on the clipboard as the program does.
    void SetText(const std::string& text)
    {
        ASSERT_TRUE(OpenClipboard(owner_));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
        Settle();
    }
    static std::string Text()
    {
        std::string text;
        if (!OpenClipboard(nullptr))
            return "(not open)";
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        } else {
            text = "(none)";
        }
        CloseClipboard();
        return text;
    }
    std::string File(const char* name) const { return dir_ + name; }

    HWND owner_ = nullptr;
    std::string dir_;
};

TEST_F(X11ClipboardTest, TextsGoBothWaysWithEachSidesLineEnds)
{
    SetText("Счёт № 5\r\nитого: 100,00");
    // UTF-8 with the X side's line ends.
    EXPECT_EQ(Output("xclip -selection clipboard -o"), Cp1251ToUtf8("Счёт № 5\nитого: 100,00"));
    EXPECT_EQ(Output("xclip -selection clipboard -o -t STRING"), "???? ? 5\n?????: 100,00");  // Latin-1 only
    std::string targets = Output("xclip -selection clipboard -o -t TARGETS");
    for (const char* t : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(targets.find(t), std::string::npos) << t;

    // Another program copies: the program's data goes (its owner hears it),
    // and reading asks that program.
    WriteFile(File("in.txt"), Cp1251ToUtf8("Строка один\nдва"));
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + File("in.txt")));
    ASSERT_TRUE(PumpUntil([] { return g_destroyed; }));
    EXPECT_EQ(Text(), "Строка один\r\nдва");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Reading took nothing away: the other program still holds it.
    EXPECT_EQ(Output("xclip -selection clipboard -o"), Cp1251ToUtf8("Строка один\nдва"));
    std::remove(File("in.txt").c_str());
}

// A registered format goes out under its own name with its bytes as they
// are (zeros included), and the text also in the system code page.
TEST_F(X11ClipboardTest, RegisteredFormatsAndTheCodePageTextGoOutAsTheyAre)
{
    const UINT format = RegisterClipboardFormatA("TAVRO_INTERNAL_CLIPBOARDFORMAT");
    ASSERT_NE(format, 0u);
    const std::string block("\x02\x00\x00\x00\xff\x10\x00\x01"
                            "abc\x00\xd1\xf7\xb8\xf2\x00",
                            17);
    const std::string text = "Счёт № 5\r\nитого";
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    HGLOBAL packed = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(packed), block.data(), block.size());
    GlobalUnlock(packed);
    SetClipboardData(format, packed);
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(plain), text.c_str(), text.size() + 1);
    GlobalUnlock(plain);
    SetClipboardData(CF_TEXT, plain);
    CloseClipboard();
    Settle();
    const std::string targets = Output("xclip -selection clipboard -o -t TARGETS");
    for (const char* t : {"TAVRO_INTERNAL_CLIPBOARDFORMAT", "text/plain;charset=windows-1251", "UTF8_STRING"})
        EXPECT_NE(targets.find(t), std::string::npos) << t << " in " << targets;
    ASSERT_TRUE(Shell("xclip -selection clipboard -o -t TAVRO_INTERNAL_CLIPBOARDFORMAT > " + File("block.bin")));
    EXPECT_EQ(ReadFile(File("block.bin")), block);
    ASSERT_TRUE(Shell("xclip -selection clipboard -o -t 'text/plain;charset=windows-1251' > " + File("ansi.txt")));
    EXPECT_EQ(ReadFile(File("ansi.txt")), "Счёт № 5\nитого");
    EXPECT_EQ(Output("xclip -selection clipboard -o -t UTF8_STRING"), Cp1251ToUtf8("Счёт № 5\nитого"));
    std::remove(File("block.bin").c_str());
    std::remove(File("ansi.txt").c_str());

    // Without text only the registered format and the fixed targets are
    // offered.
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    HGLOBAL alone = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(alone), block.data(), block.size());
    GlobalUnlock(alone);
    SetClipboardData(format, alone);
    CloseClipboard();
    Settle();
    const std::string only = Output("xclip -selection clipboard -o -t TARGETS");
    EXPECT_NE(only.find("TAVRO_INTERNAL_CLIPBOARDFORMAT"), std::string::npos) << only;
    EXPECT_EQ(only.find("UTF8_STRING"), std::string::npos) << only;
}

// Files go both ways as file URI lists, and another program's block of a
// registered format is read as it is.
TEST_F(X11ClipboardTest, FileListsAndRegisteredFormatsFromAndToOtherPrograms)
{
    WriteFile(File("uris.txt"), "# copied\r\nfile:///tmp/%D0%A1%D1%87%D1%91%D1%82%205.txt\r\nfile:///etc/hosts\r\n");
    ASSERT_TRUE(Shell("xclip -selection clipboard -t text/uri-list -i " + File("uris.txt")));
    // xclip holds the clipboard once it offers the list.
    ASSERT_TRUE(PumpUntil(
        [] { return Output("xclip -selection clipboard -o -t TARGETS").find("text/uri-list") != std::string::npos; }));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HDROP drop = GetClipboardData(CF_HDROP);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    char path[256] = {};
    DragQueryFileA(drop, 0, path, sizeof path);
    EXPECT_STREQ(path, "/tmp/Счёт 5.txt");
    DragQueryFileA(drop, 1, path, sizeof path);
    EXPECT_STREQ(path, "/etc/hosts");
    CloseClipboard();

    const UINT format = RegisterClipboardFormatA("TAVRO_INTERNAL_CLIPBOARDFORMAT");
    const std::string block("\x01\x00\x00\x00\x00\xfe", 6);
    WriteFile(File("block.bin"), block);
    ASSERT_TRUE(Shell("xclip -selection clipboard -t TAVRO_INTERNAL_CLIPBOARDFORMAT -i " + File("block.bin")));
    ASSERT_TRUE(PumpUntil(
        [] { return Output("xclip -selection clipboard -o -t TARGETS").find("TAVRO_INTERNAL") != std::string::npos; }));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(format);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(h)), GlobalSize(h)), block);
    GlobalUnlock(h);
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);  // it offers no files
    CloseClipboard();

    // The program's own files go out as a URI list.
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, MakeDropFilesBlock({"/tmp/Счёт 5.txt", "/etc/hosts"}));
    CloseClipboard();
    Settle();
    EXPECT_EQ(Output("xclip -selection clipboard -o -t text/uri-list"),
              "file:///tmp/%D0%A1%D1%87%D1%91%D1%82%205.txt\r\nfile:///etc/hosts\r\n");
    std::remove(File("uris.txt").c_str());
    std::remove(File("block.bin").c_str());
}

// A picture another program copied stays its own: reading the clipboard
// finds no text and leaves the picture in place.
TEST_F(X11ClipboardTest, AnotherProgramsNonTextDataIsLeftAlone)
{
    std::string png("\x89PNG\r\n\x1a\n-not-really-a-picture-", 28);
    WriteFile(File("picture.png"), png);
    ASSERT_TRUE(Shell("xclip -selection clipboard -t image/png -i " + File("picture.png")));
    // xclip holds the clipboard once it offers the picture.
    ASSERT_TRUE(PumpUntil(
        [] { return Output("xclip -selection clipboard -o -t TARGETS").find("image/png") != std::string::npos; }));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(Text(), "(none)");
    EXPECT_EQ(Output("xclip -selection clipboard -o -t image/png"), png);
    std::remove(File("picture.png").c_str());
}

TEST_F(X11ClipboardTest, LargeTextsGoInPiecesBothWays)
{
    // 5 MB of text with Russian letters in it, one way and then the other.
    std::string line = "Строка № 12345: итого 100,00 руб.; Order shipped to Tver\r\n";
    std::string big;
    while (big.size() < 5u * 1024 * 1024)
        big += line;
    SetText(big);
    ASSERT_TRUE(Shell("xclip -selection clipboard -o > " + File("out.txt")));
    // The X side's line ends: the same lines ended by "\n" alone.
    std::string lf = line;
    lf.erase(lf.size() - 2, 1);
    std::string expected;
    for (size_t n = big.size() / line.size(); n > 0; --n)
        expected += lf;
    expected = Cp1251ToUtf8(expected);
    std::string got = ReadFile(File("out.txt"));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);

    // The other way, with a first line of its own.
    std::string other = big;
    other[0] = 'X';
    expected.replace(0, 2, "X");  // "С" is two bytes in UTF-8
    WriteFile(File("in.txt"), expected);
    g_destroyed = false;
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + File("in.txt")));
    ASSERT_TRUE(PumpUntil([] { return g_destroyed; }));  // xclip holds it now
    std::string read = Text();
    EXPECT_EQ(read.size(), other.size());
    EXPECT_TRUE(read == other);
    std::remove(File("out.txt").c_str());
    std::remove(File("in.txt").c_str());
}

// Another client takes the clipboard and never answers: reading it gives
// up after a while and the program goes on.
TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersLeavesTheProgramResponsive)
{
    // Nothing of the program's own is left to read instead.
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    CloseClipboard();
    Window silent = XCreateSimpleWindow(Probe(), DefaultRootWindow(Probe()), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(Probe(), XInternAtom(Probe(), "CLIPBOARD", False), silent, CurrentTime);
    XSync(Probe(), False);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(), "(none)");
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(3));
    // The program answers its windows' messages again at once.
    PostMessageA(owner_, WM_USER, 0, 0);
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, owner_, WM_USER, WM_USER, PM_REMOVE));
    XDestroyWindow(Probe(), silent);
    XSync(Probe(), False);
}

// Another client took the clipboard after the program's last user event
// and went away: the program's next copy still takes the clipboard.
TEST_F(X11ClipboardTest, ACopyTakesTheClipboardAfterALaterOwnerWentAway)
{
    g_clicked = false;
    ASSERT_TRUE(Shell("xdotool mousemove 50 40 click 1"));
    ASSERT_TRUE(PumpUntil([] { return g_clicked; }));
    Window other = XCreateSimpleWindow(Probe(), DefaultRootWindow(Probe()), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(Probe(), XInternAtom(Probe(), "CLIPBOARD", False), other, CurrentTime);
    XDestroyWindow(Probe(), other);
    XSync(Probe(), False);
    SetText("после");
    EXPECT_EQ(Output("xclip -selection clipboard -o"), Cp1251ToUtf8("после"));
}

// The program's thread is busy for 2 s while another program pastes and the
// pointer moves over its window: the paste is answered meanwhile, because
// the display's reader never waits for the program.
TEST_F(X11ClipboardTest, PastesAreAnsweredWhileTheProgramIsBusy)
{
    SetText("занято");
    std::string out = File("busy.txt");
    bool pasted = false;
    std::thread other([&] {
        Shell("xdotool mousemove 30 30 mousemove 60 40 mousemove 40 50");
        pasted = Shell("timeout 1.5 xclip -selection clipboard -o > " + out);
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the program's long piece of work
    other.join();
    EXPECT_TRUE(pasted);
    EXPECT_EQ(ReadFile(out), Cp1251ToUtf8("занято"));
    Settle();
    std::remove(out.c_str());
}

}  // namespace

namespace {

// The primary selection: the program's selected text reaches xclip as
// UTF-8, and what xclip selects (a large text in pieces too) comes back as
// code page 1251, replacing the program's own.
TEST_F(X11ClipboardTest, PrimarySelectionGoesBothWays)
{
    ASSERT_TRUE(SetPrimarySelectionText("Выделено: № 42"));
    EXPECT_EQ(Output("xclip -selection primary -o"), Cp1251ToUtf8("Выделено: № 42"));
    std::string back;
    ASSERT_TRUE(GetPrimarySelectionText(&back));
    EXPECT_EQ(back, "Выделено: № 42");

    WriteFile(File("primary.txt"), Cp1251ToUtf8("Другая программа"));
    ASSERT_TRUE(Shell("xclip -selection primary -i " + File("primary.txt")));
    ASSERT_TRUE(PumpUntil([] {
        std::string t;
        return GetPrimarySelectionText(&t) && t == "Другая программа";
    }));

    std::string large;
    for (int i = 0; large.size() < 600 * 1024; ++i)
        large += "строка " + std::to_string(i) + " ";
    WriteFile(File("primary.txt"), Cp1251ToUtf8(large));
    ASSERT_TRUE(Shell("xclip -selection primary -i " + File("primary.txt")));
    std::string got;
    ASSERT_TRUE(PumpUntil([&] { return GetPrimarySelectionText(&got) && got.size() == large.size(); }));
    EXPECT_EQ(got, large);
    std::remove(File("primary.txt").c_str());
}

}  // namespace
