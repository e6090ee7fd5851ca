// The picture table dialog: BMP files checked whole before a slot takes
// them (one made by ImageMagick, and broken and crafted ones), the
// preview's place in each fit mode, the from-cell flag and its question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_answers.h"
#include "report/images_dialog.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/listbox/listbox.h"

namespace {

// Reads through stream buffer iterators, which unlike formatted input skip no whitespace bytes. A
// file that cannot be opened gives an empty vector, which the size check in SetUp catches.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a dialog opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// BMP header fields are little-endian: 8 is stored as 08 00. The vector is overwritten in place
// and never grown, so at + 1 must already lie inside it.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // Lowest byte first: 256 becomes 00 01 00 00. The four bytes from at must exist.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Gives each dialog test an owner window, a scratch folder, message boxes answered from a preset
// list and one well-formed BMP, held both on disk and as bytes in good.
class ImagesDialog : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the owner window is created and, in TearDown, taken
        // down after that window is destroyed.
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        owner.MoveWindow(60, 40, 900, 700);
        profile.main = owner.m_hWnd;
        folder = profile.folder;
        // A 24-bit BMP of 40 x 30 as ImageMagick writes it. Names on disk
        // are UTF-8; the dialog is given them in the program's code page.
        bmp = folder / std::filesystem::path(u8"Логотип.bmp");
        chosenBmp = folder.string() + "/Логотип.bmp";
        const std::string command = "convert -size 40x30 gradient:red-blue -type TrueColor BMP3:'" + bmp.string() + "'";
        // Needs ImageMagick's convert on the path; a failure here stops the test before its body
        // runs.
        ASSERT_EQ(std::system(command.c_str()), 0);
        good = ReadBytes(bmp);
        // 54 is the 14-byte file header plus the 40-byte info header. The cases below patch fields
        // up to offset 49, so this also keeps their writes inside the vector.
        ASSERT_GT(good.size(), 54u);
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    ScratchProfile profile;
    PresetMessageBoxes boxes;
    CGWnd owner;
    std::filesystem::path folder, bmp;
    std::string chosenBmp;
    std::vector<uint8_t> good;
};

// Each case spoils one aspect of the good file and leaves the rest intact, so a refusal points to
// a single check in BitmapOfFile.
TEST_F(ImagesDialog, BitmapFilesAreCheckedWhole)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each changes the
        // bytes in place.
        void (*spoil)(std::vector<uint8_t>&);
        bool taken;
    };
    const Case cases[] = {
        {"as made", [](std::vector<uint8_t>&) {}, true},
        {"truncated, size field kept", [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }, false},
        {"truncated with its size field",
         [](std::vector<uint8_t>& b) {
             // The size field at offset 2 is rewritten to agree with the shorter file, so only the
             // missing pixel bytes can give it away.
             b.resize(b.size() - 10);
             Put32(b, 2, static_cast<uint32_t>(b.size()));
         },
         false},
        {"size field differs", [](std::vector<uint8_t>& b) { Put32(b, 2, static_cast<uint32_t>(b.size() + 1)); },
         false},
        {"no BM", [](std::vector<uint8_t>& b) { b[0] = 'M'; }, false},
        {"header size 12", [](std::vector<uint8_t>& b) { Put32(b, 14, 12); }, false},
        {"two planes", [](std::vector<uint8_t>& b) { Put16(b, 26, 2); }, false},
        {"bit count 3", [](std::vector<uint8_t>& b) { Put16(b, 28, 3); }, false},
        {"width 0", [](std::vector<uint8_t>& b) { Put32(b, 18, 0); }, false},
        {"height 0", [](std::vector<uint8_t>& b) { Put32(b, 22, 0); }, false},
        {"width beyond the pixels", [](std::vector<uint8_t>& b) { Put32(b, 18, 100000); }, false},
        {"palette beyond the file",
         [](std::vector<uint8_t>& b) {
             // 256 palette entries of 4 bytes would end at 54 + 1024 = 1078, while the pixels are
             // said to start at 54.
             Put16(b, 28, 8);
             Put32(b, 46, 256);
             Put32(b, 10, 54);
         },
         false},
        {"pixels said to start past the end", [](std::vector<uint8_t>& b) { Put32(b, 10, 1u << 30); }, false},
        {"only the file header", [](std::vector<uint8_t>& b) { b.resize(14), Put32(b, 2, 14); }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's damage does not reach the next.
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        CBinary picture;
        EXPECT_EQ(CR_Images::BitmapOfFile(bytes, &picture), c.taken) << c.name;
        if (c.taken) {
            // The stored picture leaves out the 14-byte file header and begins at the info header.
            EXPECT_EQ(static_cast<size_t>(picture.GetLength()), bytes.size() - 14) << c.name;
        }
    }
}

// The expected places imply a preview box from (300, 85) to (520, 220), 220 x 135. In mode 0, a 40
// x 30 picture gets left 300 + (220 - 40) / 2 = 390 and top 85 + (135 - 30) / 2 = 137, halves
// dropped. Mode 2 fills the box whatever the proportions.
TEST(ImagesPreview, PlaceInEachFitMode)
{
    const struct {
        int width, height, mode;
        RECT place;
    } cases[] = {
        {1000, 100, 1, {300, 141, 520, 163}},  // 220 x 22, centred vertically
        {100, 1000, 1, {403, 85, 416, 220}},   // 13 x 135, centred across
        {40, 30, 1, {320, 85, 500, 220}},      // scaled up: 180 x 135, centred
        {40, 30, 0, {390, 137, 430, 167}},     // its own size, centred
        {1000, 800, 0, {300, 85, 1300, 885}},  // larger than the box: from its corner
        {40, 30, 2, {300, 85, 520, 220}},
    };
    for (const auto& c : cases) {
        const RECT r = CR_Images::PreviewRect(c.width, c.height, c.mode);
        EXPECT_EQ(r.left, c.place.left) << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(r.top, c.place.top) << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(r.right, c.place.right) << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(r.bottom, c.place.bottom) << c.width << "x" << c.height << " mode " << c.mode;
    }
}

// Replaces the file chooser with a preset path, so no dialog waits for a user. An empty chosen
// acts as a cancelled choice.
struct PlayedImages : Played<PlayedImages, CR_Images> {
    using Played::Played;
    std::string chosen;
    bool ChooseFile(CString& path) override
    {
        if (chosen.empty())
            return false;
        path = chosen.c_str();
        return true;
    }
};

TEST_F(ImagesDialog, LoadClearAndTheFromCellSlot)
{
    std::vector<LVImage> table(64);
    table[1].name = "Подпись";
    // Table pictures are kept without the 14-byte file header, so the copy starts past it.
    table[1].picture.Assign(good.data() + 14, static_cast<int>(good.size() - 14));
    table[1].stretch = 2;
    table[1].reference = 77;
    const std::vector<LVImage> before = table;
    std::vector<uint8_t> truncated = good;
    // The size field still holds the full length, so the file is refused.
    truncated.resize(good.size() - 7);
    WriteBytes(folder / std::filesystem::path(u8"обрезан.bmp"), truncated);

    PlayedImages d(&owner, table.data(), 64);
    d.step = [&](PlayedImages& p) {
        HWND h = p.m_hWnd;
        EXPECT_EQ(p.List()->GetCount(), 64);
        EXPECT_EQ(p.List()->GetItemText(0, 0), "(пусто)");
        EXPECT_EQ(p.List()->GetItemText(1, 0), "Подпись");
        // The dialog opens on slot 0, which is empty, so there is nothing to delete.
        EXPECT_FALSE(Enabled(h, CR_Images::kDeleteId));
        EXPECT_GE(p.Pictures().FindStrip(1), 0);
        // A valid file into slot 0.
        p.chosen = chosenBmp;
        Command(h, CR_Images::kChangeId);
        // The slot is named after the file, without its folder and extension.
        EXPECT_EQ(p.Slots()[0].name, "Логотип");
        EXPECT_EQ(p.Slots()[0].stretch, 0);
        EXPECT_EQ(p.List()->GetItemText(0, 0), "Логотип");
        EXPECT_TRUE(Enabled(h, CR_Images::kDeleteId));
        EXPECT_GE(p.Pictures().FindStrip(0), 0);
        // A broken one and a missing one leave the slot as it was.
        p.chosen = folder.string() + "/обрезан.bmp";
        // A double click on the list loads a file just as the change button does.
        Command(h, CR_Images::kListId, LBN_DBLCLK);
        p.chosen = folder.string() + "/нет.bmp";
        Command(h, CR_Images::kChangeId);
        // Stops here unless both failures were reported, since the lines below index the two
        // boxes.
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].text, "Выбранный файл не содержит изображения в формате BMP.");
        EXPECT_EQ(boxes.shown[0].caption, "Ошибка чтения файла");
        EXPECT_EQ(boxes.shown[1].caption, "Ошибка чтения файла");
        EXPECT_EQ(boxes.shown[1].type, UINT(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(p.Slots()[0].name, "Логотип");
        // Isometric.
        Command(h, CR_Images::kIsometricId);
        EXPECT_EQ(p.Slots()[0].stretch, 1);
        // The from-cell flag over a picture: No keeps it, Yes replaces it.
        boxes.answers = {IDNO, IDYES};
        auto* fromCell = dynamic_cast<CCButton*>(CGWnd::FromHandle(GetDlgItem(h, CR_Images::kFromCellId)));
        // The box is ticked before its command is sent, so the dialog finds the new state when it
        // handles the command. After No it must untick the box itself.
        fromCell->SetChecked(1);
        Command(h, CR_Images::kFromCellId);
        EXPECT_EQ(p.Slots()[0].name, "Логотип");
        EXPECT_FALSE(fromCell->IsChecked());
        fromCell->SetChecked(1);
        Command(h, CR_Images::kFromCellId);
        // Two load errors and two questions so far.
        ASSERT_EQ(boxes.shown.size(), 4u);
        EXPECT_EQ(boxes.shown[2].text,
                  "При установке данного признака, текущее выбранное изображение будет удалено.\nПродолжить?");
        EXPECT_EQ(boxes.shown[2].owner, h);
        EXPECT_EQ(p.Slots()[0].name, "Изображение из ячейки");
        EXPECT_TRUE(p.Slots()[0].picture.IsEmpty());
        EXPECT_EQ(p.Slots()[0].pictureFromCell, 1);
        // A negative result means the slot no longer has a preview strip, as its picture is gone.
        EXPECT_LT(p.Pictures().FindStrip(0), 0);
        // Clearing the flag empties the slot completely.
        fromCell->SetChecked(0);
        Command(h, CR_Images::kFromCellId);
        EXPECT_EQ(p.List()->GetItemText(0, 0), "(пусто)");
        EXPECT_EQ(p.Slots()[0].pictureFromCell, 0);
        // Delete slot 1 after the question.
        boxes.answers = {IDYES};
        // Deleting acts on the selected slot, so slot 1 is selected first. It holds a picture,
        // which is why the fit buttons are enabled.
        p.List()->SetCurSel(1, true);
        EXPECT_TRUE(Enabled(h, CR_Images::kStretchId));
        Command(h, CR_Images::kDeleteId);
        EXPECT_EQ(boxes.shown.back().caption, "Удаление рисунка");
        EXPECT_TRUE(p.Slots()[1].name.IsEmpty());
        Command(h, IDCANCEL);
    };
    // Slot 1 was deleted inside the dialog, so finding it intact in the table shows that the edits
    // went to the dialog's own copy.
    ASSERT_EQ(d.DoModal(), IDCANCEL);
    // Cancel: the caller takes nothing back, so the table is untouched.
    EXPECT_EQ(table[1].name, before[1].name);
    EXPECT_EQ(table[1].picture.GetLength(), before[1].picture.GetLength());

    PlayedImages again(&owner, table.data(), 64);
    again.step = [&](PlayedImages& p) {
        p.chosen = chosenBmp;
        Command(p.m_hWnd, CR_Images::kChangeId);
        Command(p.m_hWnd, IDOK);
    };
    ASSERT_EQ(again.DoModal(), IDOK);
    // After OK the caller must fetch the slots itself; GetImages writes them over the table and
    // returns how many it gave.
    EXPECT_EQ(again.GetImages(table.data(), 64), 64);
    EXPECT_EQ(table[0].name, "Логотип");
    EXPECT_EQ(static_cast<size_t>(table[0].picture.GetLength()), good.size() - 14);
    // Slot 1 was not touched this time, so its reference and fit mode must survive the trip
    // through the dialog.
    EXPECT_EQ(table[1].reference, 77);
    EXPECT_EQ(table[1].stretch, 2);
}

// The fit captions are drawn whole inside their radio buttons.
TEST_F(ImagesDialog, FitModeCaptionsAreNotCut)
{
    std::vector<LVImage> table(64);
    table[0].name = "Логотип";
    table[0].picture.Assign(good.data() + 14, static_cast<int>(good.size() - 14));
    PlayedImages d(&owner, table.data(), 64);
    d.step = [](PlayedImages& p) {
        for (int id : {CR_Images::kClipId, CR_Images::kIsometricId, CR_Images::kStretchId}) {
            auto* radio = ControlOf<CCButton>(p.m_hWnd, id);
            ASSERT_NE(radio, nullptr) << id;
            // Forces the paint to finish before the call returns, so that m_captionRect comes from
            // a completed drawing.
            RedrawWindow(radio->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            RECT client{};
            GetClientRect(radio->m_hWnd, &client);
            // An empty rectangle would pass the next check without any caption drawn, so its width
            // is checked first.
            EXPECT_GT(radio->m_captionRect.right, radio->m_captionRect.left) << id;
            EXPECT_LE(radio->m_captionRect.right, client.right) << id;
        }
        Command(p.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

}  // namespace
