// Chart and picture cells: the chart program's parameter file, pictures
// made from cell values (fitting, the bitmap forms, the budget, the file
// checks) and chart cells of a generated report with the real chart
// program, a missing one and one that hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "generation_fixture.h"
#include "report/cell_flags.h"
#include "report/chart_cells.h"
#include "report/picture_cells.h"
#include "report/reportview.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "ui/controls/cells/cellpaintinfo.h"

using testsupport::CommandOutput;
using testsupport::CScopedEnvironment;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A report window without a window.
struct PictureView : CBlankovarView {
    // The document is reset at once, so Report() and Doc() can be used straight after
    // construction; the overrides below replace what would need a real window.
    PictureView() : CBlankovarView("") { ResetDocument(true, false); }
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
};

// Draws a one-colour picture with ImageMagick's convert, which picks the format from the extension
// in the name. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::string MakePicture(const std::string& name, const char* size, const char* colour)
{
    const std::string path = TempDir() + "/" + name;
    std::string output;
    EXPECT_EQ(RunCommand(std::string("convert -size ") + size + " xc:" + colour + " '" + path + "'", &output), 0)
        << output;
    return path;
}

BITMAPINFOHEADER HeaderOf(const CBinary& bytes)
{
    BITMAPINFOHEADER h{};
    // Bytes too short for a header give a zeroed one, so the caller's size checks fail instead of
    // reading past the end.
    if (bytes.GetLength() >= static_cast<int>(sizeof h))
        std::memcpy(&h, bytes.GetData(), sizeof h);
    return h;
}

// The pixel (x from the left, y from the top) of a bottom-up 32-bit DIB
// whose bits start at `bits`, as 0xRRGGBB.
uint32_t DibPixel(const uint8_t* bits, const BITMAPINFOHEADER& h, int x, int y)
{
    uint32_t p;
    // The rows are stored from the bottom, so the top row comes last. In a 100 x 50 picture the
    // point (50, 25) is in stored row 24, at byte (24 * 100 + 50) * 4 = 9800. Rows of 32-bit
    // pixels need no padding, and the mask then drops the unused high byte.
    std::memcpy(&p, bits + (static_cast<size_t>(h.biHeight - 1 - y) * h.biWidth + x) * 4, 4);
    return p & 0xFFFFFF;
}

// Gives the newest log entry, or an empty string for an empty log, so it can also be used in
// failure messages.
std::string LastLogText(const CBlankovarView& view)
{
    const int n = view.Report().m_errorLog->GetCount();
    return n > 0 ? std::string(view.Report().m_errorLog->GetAt(n - 1)->text.GetText()) : std::string();
}

}  // namespace

// Type numbers 1 to 10 have a line and those outside give an empty string. The number is one more
// than the cell's data-format field: a field of 5 is type 6, columns.
TEST(ChartParameters, TypeLinesAndTheFileText)
{
    EXPECT_STREQ(ChartTypeLine(1), "ДИАГРАММА.ТИП= dotted;");
    EXPECT_STREQ(ChartTypeLine(6), "ДИАГРАММА.ТИП= columns;");
    EXPECT_STREQ(ChartTypeLine(10), "ДИАГРАММА.ТИП= candlestick;");
    EXPECT_STREQ(ChartTypeLine(0), "");
    EXPECT_STREQ(ChartTypeLine(11), "") << "a data-format field of 10 or more gets no type line";
    // The height comes before the width, both in the arguments and in the text, and each line ends
    // with CR LF.
    EXPECT_EQ(std::string(ChartParameterText("/tmp/p.png", 40, 120, 7, "12.50000000").GetText()),
              "ДИАГРАММА.ИМЯФАЙЛА= \"/tmp/p.png\";\r\nДИАГРАММА.ВЫСОТА= 40;\r\nДИАГРАММА.ШИРИНА= 120;\r\n"
              "ДИАГРАММА.ТИП= circle;\r\n12.50000000\r\n");
    // An unknown type leaves its line out altogether; there is no blank line in its place.
    EXPECT_EQ(std::string(ChartParameterText("a", 1, 2, 12, "x").GetText()),
              "ДИАГРАММА.ИМЯФАЙЛА= \"a\";\r\nДИАГРАММА.ВЫСОТА= 1;\r\nДИАГРАММА.ШИРИНА= 2;\r\nx\r\n");
}

// A picture at least as wide as it is high takes the full width, and a higher one takes the full
// height. The other side follows from the proportions and may exceed the box: 50 x 10 in 400 x 40
// becomes 400 wide and 10 * 400 / 50 = 80 high.
TEST(PictureCells, FittingKeepsTheProportions)
{
    struct Case {
        int pw, ph, w, h, cx, cy;
    };
    const Case cases[] = {
        {200, 100, 100, 100, 100, 50},
        {100, 200, 100, 100, 50, 100},
        {300, 300, 120, 80, 120, 120},  // not higher than wide: the width stays
        {50, 10, 400, 40, 400, 80},
    };
    for (const Case& c : cases) {
        const SIZE s = FitPictureSize(c.pw, c.ph, c.w, c.h);
        EXPECT_EQ(s.cx, c.cx) << c.pw << "x" << c.ph;
        EXPECT_EQ(s.cy, c.cy) << c.pw << "x" << c.ph;
    }
}

TEST(PictureCells, AFileNameBecomesFittedBitmapBytes)
{
    const std::string png = MakePicture("wide.png", "200x100", "red");
    PictureView view;
    CEvalValue value;
    value.SetString(png.c_str());
    // The value is both input and output: on success the file name in it is replaced by the
    // bitmap's bytes.
    ASSERT_TRUE(view.Report().HasPictureValue(&value, 100, 100));
    ASSERT_TRUE(value.IsBinary());
    const CBinary& bytes = *value.GetBinary();
    const BITMAPINFOHEADER h = HeaderOf(bytes);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 100);
    EXPECT_EQ(h.biHeight, 50) << "200 x 100 fitted into 100 x 100";
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h.biXPelsPerMeter, 4724);
    EXPECT_EQ(h.biYPelsPerMeter, 4724);
    EXPECT_EQ(bytes.GetLength(), 100 * 50 * 4 + 52) << "the bits and 52";
    // The bits start right after the 40-byte header, so of the 52 extra bytes 12 lie behind them.
    // The pixel checked is in the middle, away from the edges that scaling could blend.
    const auto* bits = static_cast<const uint8_t*>(bytes.GetData()) + 40;
    EXPECT_EQ(DibPixel(bits, h, 50, 25), 0xFF0000u);
    // The counter grows by the full stored length and not by the bits alone; the budget is
    // measured against it.
    EXPECT_EQ(view.Report().m_pictureBytes, 100 * 50 * 4 + 52);
}

TEST(PictureCells, BytesOfABitmapAndOfAPng)
{
    PictureView view;
    const std::string bmp = MakePicture("tall.bmp", "20x40", "blue");
    CEvalValue value;
    const std::string fileBytes = ReadFileBytes(bmp);
    // The value now holds the file's contents and no name, so the format has to be recognised from
    // the bytes.
    value.SetBytes(fileBytes.data(), static_cast<int>(fileBytes.size()));
    ASSERT_TRUE(view.Report().HasPictureValue(&value, 100, 100));
    BITMAPINFOHEADER h = HeaderOf(*value.GetBinary());
    // 20 x 40 is higher than wide, so the height takes all 100 and the width becomes 20 * 100 / 40
    // = 50.
    EXPECT_EQ(h.biWidth, 50);
    EXPECT_EQ(h.biHeight, 100);
    EXPECT_EQ(DibPixel(static_cast<const uint8_t*>(value.GetBinary()->GetData()) + 40, h, 25, 50), 0x0000FFu);

    const std::string png = ReadFileBytes(MakePicture("green.png", "10x10", "lime"));
    value.SetBytes(png.data(), static_cast<int>(png.size()));
    // The 10 x 10 picture grows to 30 x 30: fitting enlarges as well as shrinks.
    ASSERT_TRUE(view.Report().HasPictureValue(&value, 30, 30));
    h = HeaderOf(*value.GetBinary());
    EXPECT_EQ(h.biWidth, 30);
    EXPECT_EQ(DibPixel(static_cast<const uint8_t*>(value.GetBinary()->GetData()) + 40, h, 15, 15), 0x00FF00u);
}

TEST(PictureCells, NothingToMakeAPictureOf)
{
    PictureView view;
    CEvalValue value;
    value.SetString("   ");
    EXPECT_FALSE(view.Report().HasPictureValue(&value, 10, 10));
    value.SetInt(5);
    EXPECT_FALSE(view.Report().HasPictureValue(&value, 10, 10));
    value.SetBytes("", 0);
    EXPECT_FALSE(view.Report().HasPictureValue(&value, 10, 10));
    // A blank name, a number and empty bytes count as no picture and not as an error, so the log
    // must stay empty, unlike in the next test.
    EXPECT_EQ(view.Report().m_errorLog->GetCount(), 0);
}

TEST(PictureCells, OnlyRegularFilesUnderTheCapAreRead)
{
    const std::string dir = TempDir();
    const std::string big = dir + "/big.png", text = dir + "/text.png";
    {
        // A sparse file one byte over 64 MiB.
        FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // ftruncate extends the file without writing its data, so the test needs hardly any disk
        // space for it.
        ASSERT_EQ(ftruncate(fileno(f), kMaxPictureFileBytes + 1), 0);
        std::fclose(f);
    }
    ASSERT_TRUE(WriteFileBytes(text, "not a picture"));
    struct Case {
        std::string path;
        const char* logged;
    };
    // The folder and the device must be turned away before any reading, since reading /dev/zero
    // would never reach an end.
    const Case cases[] = {
        {dir, "Рисунок не является обычным файлом: "},
        {"/dev/zero", "Рисунок не является обычным файлом: "},
        {big, "Файл рисунка больше 64 МБ: "},
        {dir + "/missing.png", "Файл рисунка не найден: "},
        {text, "Рисунок не распознан"},
    };
    for (const Case& c : cases) {
        // Each case has its own view, so the last log entry and the byte counter belong to this
        // path alone.
        PictureView view;
        CEvalValue value;
        value.SetString(c.path.c_str());
        EXPECT_FALSE(view.Report().HasPictureValue(&value, 10, 10)) << c.path;
        // rfind with position 0 matches only at the start of the text, so whatever follows the
        // fixed words is left open.
        EXPECT_EQ(LastLogText(view).rfind(c.logged, 0), 0u) << c.path << ": " << LastLogText(view);
        EXPECT_EQ(view.Report().m_pictureBytes, 0);
    }
}

TEST(PictureCells, PastTheBudgetPicturesGoToBmpFilesDeletedWithTheWindow)
{
    const std::string png = MakePicture("budget.png", "40x20", "yellow");
    std::string file;
    {
        PictureView view;
        // Leaves room for 100 bytes, while the 40 x 20 picture needs 3200 for its bits alone, so
        // it has to go to a file.
        view.Report().m_pictureBytes = kPictureBudget - 100;
        CEvalValue value;
        value.SetString(png.c_str());
        ASSERT_TRUE(view.Report().HasPictureValue(&value, 40, 40));
        ASSERT_TRUE(value.IsString());
        file = value.GetText();
        EXPECT_EQ(file.substr(file.size() - 4), ".bmp");
        const std::string bytes = ReadFileBytes(file);
        const uint32_t bits = 40 * 20 * 4;
        // The 14 bytes of the BMP file header and the same 52 bytes as in memory make 66, so the
        // whole file is 3266 bytes long.
        ASSERT_EQ(bytes.size(), bits + 66);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        uint32_t total, offset;
        // In a BMP file the total size is at byte 2 and the offset of the bits at byte 10; memcpy
        // is used because these places are not aligned for a 32-bit read.
        std::memcpy(&total, bytes.data() + 2, 4);
        std::memcpy(&offset, bytes.data() + 10, 4);
        EXPECT_EQ(total, bits + 66);
        EXPECT_EQ(offset, 66u);
        EXPECT_EQ(CommandOutput("identify -format '%m %wx%h' '" + file + "'"), "BMP3 40x20");
        // The grid shows the file: its whole image goes to the painter.
        view.Doc().m_images[0].pictureFromCell = 1;
        const CellId id = view.AddCell(RECT{0, 0, 1000, 1000});
        view.SetCellImage(id, 0);
        view.SetCellText(id, file.c_str(), false);
        CCellPaintInfo info;
        ASSERT_TRUE(view.GetCellImage(*view.GetCell(id), &info));
        EXPECT_EQ(info.pictureSize, bits + 66);
        // The painter's data belongs to the caller once GetCellImage succeeds and is released with
        // free.
        std::free(const_cast<void*>(info.pictureData));
        // The counter is never reset: the next picture is a file too.
        value.SetString(png.c_str());
        ASSERT_TRUE(view.Report().HasPictureValue(&value, 40, 40));
        EXPECT_TRUE(value.IsString());
        EXPECT_EQ(view.Report().m_pictureFiles.size(), 2u);
    }
    // The view was destroyed at the end of the block above; only the file's name, declared outside
    // it, lives on for this check.
    EXPECT_FALSE(std::filesystem::exists(file)) << "the window's temporary pictures go with it";
}

namespace {

// Chart cells in a generated report, with the chart program found on PATH.
class ChartGeneration : public TemplateRunTest {
protected:
    void SetUp() override
    {
        TemplateRunTest::SetUp();
        // The tests pass this folder to the run as TMPDIR, so that TempFiles can count what was
        // left behind.
        m_temp = TempDir();
    }
    // A chart cell of the data-format field `format` with the content text.
    CellId AddChart(const char* content, uint32_t format)
    {
        SectionSpec once;
        AddSpecSection(*m_template, once);
        const CellId id = AddSpecCell(*m_template, {{0, 0, 4000, 2000}, content, format});
        m_template->GetCell(id)->SetContentKind(kCellChart);
        return id;
    }
    // Saves the template as text into m_code, which LoadAndRun then reads. It must be called after
    // the last change to the template, since later cells would not be in the text.
    std::unique_ptr<GenerationView> Prepare()
    {
        m_code = m_template->SaveTemplate("Диаграмма", "").GetText();
        auto view = std::make_unique<GenerationView>(m_connect.c_str());
        return view;
    }
    // Gives the first cell of the first page, or null if the page is absent or empty. The pointer
    // leads into the view's page and must not outlive the view.
    const CCell* Produced(const CBlankovarView& view)
    {
        const CLVPage* page = view.GetPage(0);
        return page && page->m_count > 0 ? &page->m_cells[0] : nullptr;
    }
    // What the window left in its temporary folder.
    size_t TempFiles() const
    {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    }
    std::string m_code, m_temp;
};

// The chart program is looked up by name on PATH, so the tests need the folder of the built
// program and not its full path.
std::string PlotmiraFolder()
{
    return std::filesystem::path(TAVRO_PLOTMIRA).parent_path().string();
}

}  // namespace

TEST_F(ChartGeneration, TheChartProgramDrawsTheCellsPicture)
{
    AddChart("'Янв=10;Фев=20;Мар=5'", 5);  // columns
    auto view = Prepare();
    {
        // The variables are needed only while the report runs, so they are confined to this block.
        CScopedEnvironment path("PATH", PlotmiraFolder() + ":/usr/bin:/bin");
        CScopedEnvironment tmp("TMPDIR", m_temp);
        ASSERT_TRUE(view->LoadAndRun(m_code.c_str(), nullptr, false));
    }
    const CCell* cell = Produced(*view);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetPictureIndex(), 64) << "the chart image slot";
    // A cell's picture index is one-based, with 0 for no picture, so index 64 is the image at
    // position 63.
    const LVImage& slot = view->Doc().m_images[63];
    EXPECT_EQ(std::string(slot.name.GetText()), "Диаграмма");
    EXPECT_EQ(slot.reference, 1);
    EXPECT_EQ(slot.stretch, 1);
    EXPECT_EQ(slot.pictureFromCell, 1);
    const CBTreeNode* node = cell->GetContent();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->type, CBTreeNode::kBinary) << LastLogText(*view);
    CBinary bytes(node->data, node->size);
    const BITMAPINFOHEADER h = HeaderOf(bytes);
    // The picture already has the cell's size in screen pixels, so it fills the cell of 4000 x
    // 2000 logical units.
    EXPECT_EQ(h.biWidth, view->LogicalToScreenX(4000));
    EXPECT_EQ(h.biHeight, view->LogicalToScreenY(2000));
    // The tallest column (the second) in the second colour of the program.
    const auto* bits = static_cast<const uint8_t*>(bytes.GetData()) + 40;
    int found = 0;
    // The row is a third of the way down, above half height. The values are 10, 20 and 5, so only
    // the column of 20 reaches it. Each of three columns has at most a third of the width, and the
    // check asks for half of that, a sixth.
    for (int x = 0; x < h.biWidth; ++x)
        found += DibPixel(bits, h, x, h.biHeight / 3) == 0xDC3912u;
    EXPECT_GT(found, h.biWidth / 6);
    EXPECT_EQ(TempFiles(), 0u) << "the parameter file and the program's picture are removed";
}

TEST_F(ChartGeneration, AMissingProgramSaysSoInTheCellAndTheLog)
{
    AddChart("'1;2;3'", 0);
    auto view = Prepare();
    {
        // PATH is narrowed to the empty temporary folder, so a program installed on the machine
        // cannot be found by chance.
        CScopedEnvironment path("PATH", m_temp);
        CScopedEnvironment tmp("TMPDIR", m_temp);
        // A missing program is not a failed run: the report is still produced, with the message in
        // place of the chart.
        ASSERT_TRUE(view->LoadAndRun(m_code.c_str(), nullptr, false));
    }
    const CCell* cell = Produced(*view);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetPictureIndex(), 0) << "no picture: the text shows";
    const std::string text = "Диаграмма: программа построения диаграмм plotmira не найдена";
    EXPECT_EQ(ProducedCells(*view), (std::vector<std::string>{"0 0 4000 2000|2|" + text}));
    EXPECT_EQ(LastLogText(*view), text);
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(ChartGeneration, AFailingOrHungProgramNeverHangsTheRun)
{
    const std::string folder = TempDir();
    const std::string program = folder + "/plotmira";
    // One script plays both parts: it exits with 7 at once, or sleeps for 30 seconds if HANG is
    // set. exec puts sleep in the place of the shell, so ending the started process ends the sleep
    // too.
    ASSERT_TRUE(WriteFileBytes(program, "#!/bin/sh\n[ -n \"$HANG\" ] && exec sleep 30\nexit 7\n"));
    // The file is written without a run permission to count on, and the lookup on PATH needs an
    // executable one.
    chmod(program.c_str(), 0755);
    AddChart("'1;2;3'", 0);
    // The system folders stay on PATH because the script itself has to find sleep.
    CScopedEnvironment path("PATH", folder + ":/usr/bin:/bin");
    CScopedEnvironment tmp("TMPDIR", m_temp);
    {
        auto view = Prepare();
        ASSERT_TRUE(view->LoadAndRun(m_code.c_str(), nullptr, false));
        EXPECT_EQ(ProducedCells(*view),
                  (std::vector<std::string>{
                      "0 0 4000 2000|2|Диаграмма: программа построения диаграмм завершилась с кодом 7"}));
    }
    // Set from here to the end of the test, so both blocks below get the sleeping program.
    CScopedEnvironment hang("HANG", "1");
    {
        // The time-out ends it.
        auto view = Prepare();
        // The limit is in milliseconds, and the message gives it in seconds.
        view->Report().m_chartTimeout = 1000;
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(view->LoadAndRun(m_code.c_str(), nullptr, false));
        // Ten seconds is far below the script's thirty, so this passes only if the program was
        // ended and not waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        EXPECT_EQ(ProducedCells(*view),
                  (std::vector<std::string>{
                      "0 0 4000 2000|2|Диаграмма: программа построения диаграмм не завершилась за 1 с"}));
    }
    {
        // A stop asked for while the program runs ends the program and the run.
        auto view = Prepare();
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(StartReportGeneration(view.get(), m_code.c_str(), nullptr));
        // The generation runs in the background; the pause gives it time to start the program, so
        // that the stop arrives while it is asleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        view->RequestStop();
        // The wait has its own limit, so a stop that had no effect fails the test instead of
        // blocking it.
        ASSERT_TRUE(view->WaitForGeneration(20000));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        EXPECT_TRUE(view->IsReady());
        // The cell was placed before the stop: it keeps no picture and no value.
        EXPECT_EQ(ProducedCells(*view), (std::vector<std::string>{"0 0 4000 2000|0|"}));
        EXPECT_EQ(Produced(*view)->GetPictureIndex(), 0);
    }
    EXPECT_EQ(TempFiles(), 0u) << "no parameter or picture file is left behind";
}

TEST_F(ChartGeneration, PictureCellsOfATemplateTakeTheirValuesPicture)
{
    const std::string png = MakePicture("photo.png", "60x30", "red");
    m_template->Doc().m_images[0].name = "Фото";
    m_template->Doc().m_images[0].reference = 1;
    m_template->Doc().m_images[0].pictureFromCell = 1;
    SectionSpec once;
    AddSpecSection(*m_template, once);
    // Cell contents are expressions, so each path is put in quotes to make it a string.
    const std::string good = "'" + png + "'", bad = "'" + m_temp + "'";
    const CellId a = AddSpecCell(*m_template, {{0, 0, 2000, 2000}, good.c_str()});
    const CellId b = AddSpecCell(*m_template, {{3000, 0, 5000, 2000}, bad.c_str()});
    // SetCellImage takes the position in the image list, here 0, while the produced cell reports
    // it as picture index 1.
    m_template->SetCellImage(a, 0);
    m_template->SetCellImage(b, 0);
    auto view = Prepare();
    ASSERT_TRUE(view->LoadAndRun(m_code.c_str(), nullptr, false));
    const CLVPage* page = view->GetPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->m_count, 2);
    const CCell& picture = page->m_cells[0];
    const CCell& folder = page->m_cells[1];
    EXPECT_EQ(picture.GetPictureIndex(), 1);
    ASSERT_EQ(picture.GetContent()->type, CBTreeNode::kBinary);
    const BITMAPINFOHEADER h = HeaderOf(CBinary(picture.GetContent()->data, picture.GetContent()->size));
    EXPECT_EQ(h.biWidth, view->LogicalToScreenX(2000));
    // The cell is square, so the 2:1 picture takes its full width, and half of that width is the
    // expected height.
    EXPECT_EQ(h.biHeight, view->LogicalToScreenX(2000) / 2) << "a 2:1 picture in a square cell";
    // A folder named by the data is no picture: the cell keeps its text and
    // loses its image, and the log says why.
    EXPECT_EQ(folder.GetPictureIndex(), 0);
    EXPECT_EQ(folder.GetContent()->type, CBTreeNode::kText);
    EXPECT_EQ(LastLogText(*view), "Рисунок не является обычным файлом: " + m_temp);
}
