// The printer property sheet DocumentProperties shows with DM_IN_PROMPT,
// used through its controls while its modal loop is idle: OK puts the
// user's paper, orientation, copies and collation into the DEVMODE,
// Cancel leaves it as it was, and what the sheet shows first is what the
// DEVMODE holds.
#include "window_test_support.h"

#include "platform/kernel/msgbox.h"
#include "platform/print/propsheet.h"
#include "platform/print/winspool.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "support/cups_server.h"

#include <cstring>
#include <deque>
#include <functional>
#include <string>

namespace {

using testsupport::CupsServer;

std::string ItemText(HWND dialog, int id)
{
    char text[128] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string ChosenPaper(HWND dialog)
{
    const auto at = SendDlgItemMessageA(dialog, print::kSheetPaper, CB_GETCURSEL, 0, 0);
    char text[128] = {};
    // The layer's list takes the buffer's size in its first WORD.
    const WORD size = sizeof text;
    std::memcpy(text, &size, sizeof size);
    if (at < 0)
        return {};
    SendDlgItemMessageA(dialog, print::kSheetPaper, CB_GETLBTEXT, static_cast<WPARAM>(at),
                        reinterpret_cast<LPARAM>(text));
    return text;
}

void ChoosePaper(HWND dialog, const char* name)
{
    const auto at = SendDlgItemMessageA(dialog, print::kSheetPaper, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(name));
    ASSERT_GE(at, 0) << name;
    SendDlgItemMessageA(dialog, print::kSheetPaper, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void Press(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

class PropertySheet : public WindowTest {
protected:
    void SetUp() override
    {
        if (!cups.Start() || !cups.AddCupsPdfQueue("cpdf"))
            GTEST_SKIP() << cups.Error();
        WindowTest::SetUp();
        owner = Top();
        // The owner runs the steps, one per idle moment of the sheet's loop.
        answer = [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_ENTERIDLE || w != MSGF_DIALOGBOX)
                return std::nullopt;
            const auto dialog = reinterpret_cast<HWND>(l);
            if (steps.empty()) {
                EndDialog(dialog, 99);  // a test that forgot to end it
            } else {
                auto step = std::move(steps.front());
                steps.pop_front();
                step(dialog);
            }
            return 0;
        };
    }
    // The printer's settings as a program holds them.
    DEVMODEA Settings(const char* printer)
    {
        DEVMODEA dm{};
        EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, printer, &dm, nullptr, DM_OUT_BUFFER), IDOK);
        return dm;
    }
    LONG Prompt(const char* printer, DEVMODEA* dm)
    {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterA(printer, &h, nullptr));
        const LONG r = DocumentPropertiesA(owner, h, printer, dm, dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        ClosePrinter(h);
        return r;
    }
    CupsServer cups;
    HWND owner = nullptr;
    std::deque<std::function<void(HWND)>> steps;
};

}  // namespace

TEST_F(PropertySheet, OkPutsTheUsersChoicesIntoTheSettings)
{
    DEVMODEA dm = Settings("cpdf");
    dm.dmCopies = 2;
    std::string caption, paperShown, copiesShown;
    bool portraitShown = false, collateShown = true, ownerDisabled = false;
    steps.push_back([&](HWND d) {
        char text[64] = {};
        GetWindowTextA(d, text, sizeof text);
        caption = text;
        paperShown = ChosenPaper(d);
        copiesShown = ItemText(d, print::kSheetCopies);
        portraitShown = IsDlgButtonChecked(d, print::kSheetPortrait) == BST_CHECKED;
        collateShown = IsDlgButtonChecked(d, print::kSheetCollate) == BST_CHECKED;
        ownerDisabled = !IsWindowEnabled(owner);
        ChoosePaper(d, "RA4");
        Press(d, print::kSheetLandscape);
        SetDlgItemTextA(d, print::kSheetCopies, "5");
        Press(d, print::kSheetCollate);
    });
    steps.push_back([](HWND d) { Press(d, IDOK); });
    ASSERT_EQ(Prompt("cpdf", &dm), IDOK);
    EXPECT_EQ(caption, "Свойства: cpdf");
    EXPECT_EQ(paperShown, "A4");
    EXPECT_EQ(copiesShown, "2");
    EXPECT_TRUE(portraitShown);
    EXPECT_FALSE(collateShown);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));

    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_GE(dm.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(dm.dmPaperWidth, 2150);
    EXPECT_EQ(dm.dmPaperLength, 3050);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm.dmFormName), "RA4");
    EXPECT_EQ(dm.dmCopies, 5);
    EXPECT_EQ(dm.dmCollate, DMCOLLATE_TRUE);
    const DWORD marked = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES | DM_COLLATE;
    EXPECT_EQ(dm.dmFields & marked, marked);
}

TEST_F(PropertySheet, CancelLeavesTheSettingsAsTheyWere)
{
    DEVMODEA dm = Settings("cpdf");
    dm.dmCopies = 3;
    const DEVMODEA before = dm;
    steps.push_back([](HWND d) {
        ChoosePaper(d, "Letter");
        Press(d, print::kSheetLandscape);
        SetDlgItemTextA(d, print::kSheetCopies, "9");
        Press(d, print::kSheetCollate);
    });
    steps.push_back([](HWND d) { Press(d, IDCANCEL); });
    EXPECT_EQ(Prompt("cpdf", &dm), IDCANCEL);
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);

    // The close box is a Cancel too.
    steps.push_back([](HWND d) { SendMessageA(d, WM_CLOSE, 0, 0); });
    EXPECT_EQ(Prompt("cpdf", &dm), IDCANCEL);
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
}

TEST_F(PropertySheet, CopiesAreKeptWithinWhatThePrinterTakes)
{
    const struct {
        const char* typed;
        int copies;
    } cases[] = {{"7", 7}, {"0", 1}, {"", 1}, {"999", 999}};
    for (const auto& c : cases) {
        DEVMODEA dm = Settings("cpdf");
        steps.push_back([&](HWND d) { SetDlgItemTextA(d, print::kSheetCopies, c.typed); });
        steps.push_back([](HWND d) { Press(d, IDOK); });
        ASSERT_EQ(Prompt("cpdf", &dm), IDOK) << c.typed;
        EXPECT_EQ(dm.dmCopies, c.copies) << '"' << c.typed << '"';
    }
}

TEST_F(PropertySheet, AUserSizeStaysUnlessAnotherPaperIsChosen)
{
    DEVMODEA dm = Settings("cpdf");
    dm.dmPaperSize = 0;
    dm.dmPaperWidth = 1000;
    dm.dmPaperLength = 1500;
    std::string shown;
    steps.push_back([&](HWND d) {
        shown = ChosenPaper(d);
        Press(d, print::kSheetLandscape);
    });
    steps.push_back([](HWND d) { Press(d, IDOK); });
    ASSERT_EQ(Prompt("cpdf", &dm), IDOK);
    EXPECT_EQ(shown, "Пользовательский размер листа");
    EXPECT_EQ(dm.dmPaperSize, 0);
    EXPECT_EQ(dm.dmPaperWidth, 1000);
    EXPECT_EQ(dm.dmPaperLength, 1500);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(PropertySheet, ThePdfPrinterOffersTheBuiltInPapers)
{
    DEVMODEA dm = Settings("PDF");
    int count = 0;
    steps.push_back([&](HWND d) {
        count = static_cast<int>(SendDlgItemMessageA(d, print::kSheetPaper, CB_GETCOUNT, 0, 0));
        ChoosePaper(d, "A5");
        Press(d, IDOK);
    });
    ASSERT_EQ(Prompt("PDF", &dm), IDOK);
    EXPECT_EQ(count, DeviceCapabilitiesA("PDF", "", DC_PAPERS, nullptr, nullptr));
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A5);
    EXPECT_EQ(dm.dmPaperWidth, 1480);
}

TEST_F(PropertySheet, WithoutAnOutputBufferOnlyTheAnswerComesBack)
{
    DEVMODEA dm = Settings("cpdf");
    const DEVMODEA before = dm;
    steps.push_back([](HWND d) {
        Press(d, print::kSheetLandscape);
        Press(d, IDOK);
    });
    EXPECT_EQ(DocumentPropertiesA(owner, nullptr, "cpdf", nullptr, &dm, DM_IN_BUFFER | DM_IN_PROMPT), IDOK);
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
    EXPECT_EQ(DocumentPropertiesA(owner, nullptr, "no such printer", &dm, &dm, DM_IN_PROMPT | DM_OUT_BUFFER), -1);
}
