// The chart program: its parameter file, its data and the pictures it
// draws (checked with ImageMagick and by reading pixels back).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "tools/plotmira/chart_draw.h"
#include "tools/plotmira/chart_params.h"

using namespace plotmira;
using testsupport::CommandOutput;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Builds a parameter file with CRLF line ends. An empty type leaves its line out, so the data
// follows the width directly.
std::string Parameters(const std::string& picture, int height, int width, const std::string& type,
                       const std::string& data)
{
    std::string text = "ДИАГРАММА.ИМЯФАЙЛА= \"" + picture + "\";\r\nДИАГРАММА.ВЫСОТА= " + std::to_string(height) +
                       ";\r\nДИАГРАММА.ШИРИНА= " + std::to_string(width) + ";\r\n";
    if (!type.empty())
        text += "ДИАГРАММА.ТИП= " + type + ";\r\n";
    return text + data + "\r\n";
}

// Runs the program on a parameter file; its exit code.
int RunPlotmira(const std::string& parameterFile, std::string* output = nullptr)
{
    // Gives RunCommand a place for the output when the caller does not want it. The single quotes
    // keep paths with spaces in one piece for the shell.
    std::string ignored;
    return RunCommand(std::string("'") + TAVRO_PLOTMIRA + "' '" + parameterFile + "'", output ? output : &ignored);
}

// A picture read back: its pixels as 0xRRGGBB.
struct Png {
    // Cairo returns an error surface rather than null when the file cannot be read, so the
    // destructor can destroy it in any case. Ok must hold before pixels are read.
    explicit Png(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    bool Ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(surface); }
    int Height() const { return cairo_image_surface_get_height(surface); }
    uint32_t At(int x, int y) const
    {
        // Rows are stride bytes apart, which may be more than four times the width. A pixel is a
        // 32-bit number in the machine's byte order; the mask drops its top byte, which holds
        // alpha or nothing.
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return p & 0xFFFFFF;
    }
    cairo_surface_t* surface;
};

}  // namespace

TEST(PlotmiraParameters, ReadsTheFileTheReportWrites)
{
    ChartParameters chart;
    std::string error;
    ASSERT_TRUE(
        ParseChartParameters(Parameters("C:\\tmp\\chart 1.png", 100, 240, "circle", "Янв=10;Фев=20.5"), &chart, &error))
        << error;
    // The backslashes and the space of the path come through unchanged: the parser must not treat
    // a backslash as an escape.
    EXPECT_EQ(chart.pictureFile, "C:\\tmp\\chart 1.png");
    EXPECT_EQ(chart.height, 100);
    EXPECT_EQ(chart.width, 240);
    EXPECT_EQ(chart.type, "circle");
    ASSERT_EQ(chart.items.size(), 2u);
    EXPECT_EQ(chart.items[0].label, "Янв");
    EXPECT_EQ(chart.items[1].values, std::vector<double>{20.5});
    // Without a type line the data follows the width, LF alone is taken.
    ASSERT_TRUE(ParseChartParameters("ДИАГРАММА.ИМЯФАЙЛА= \"a.png\";\nДИАГРАММА.ВЫСОТА= 5;\nДИАГРАММА.ШИРИНА= 7;\n12."
                                     "50000000\n",
                                     &chart, &error));
    // The same chart object is parsed into again, so this also checks that the type "circle" and
    // the two items of the first file do not remain.
    EXPECT_TRUE(chart.type.empty());
    ASSERT_EQ(chart.items.size(), 1u);
    EXPECT_EQ(chart.items[0].values, std::vector<double>{12.5});
}

TEST(PlotmiraParameters, RefusesFilesWithoutPictureOrSize)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // One rule is broken per case: a missing picture or height, a size of zero, one that is too
    // large, and one that is not a number. A refusal must also come with an error text.
    const Case cases[] = {
        {"no picture", "ДИАГРАММА.ВЫСОТА= 5;\r\nДИАГРАММА.ШИРИНА= 7;\r\n1\r\n"},
        {"no height", "ДИАГРАММА.ИМЯФАЙЛА= \"a.png\";\r\nДИАГРАММА.ШИРИНА= 7;\r\n1\r\n"},
        {"zero width", Parameters("a.png", 5, 0, "", "1")},
        {"huge", Parameters("a.png", 5, 100000, "", "1")},
        {"text size", "ДИАГРАММА.ИМЯФАЙЛА= \"a.png\";\r\nДИАГРАММА.ВЫСОТА= x;\r\nДИАГРАММА.ШИРИНА= 7;\r\n"},
    };
    for (const Case& c : cases) {
        ChartParameters chart;
        std::string error;
        EXPECT_FALSE(ParseChartParameters(c.text, &chart, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PlotmiraParameters, DataItemsLabelsAndSeveralNumbers)
{
    // Semicolons and line feeds part the items; commas or blanks part the numbers within one.
    // Three of the six pieces are dropped because they hold no number: "пусто=", the blank one and
    // "слово". Numbers without a label are kept with an empty one.
    const auto items = ParseChartData("Открытие = 10, 14, 8, 12; 1 2 3\nитог=-3.25;пусто=;  ;слово");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, "Открытие");
    EXPECT_EQ(items[0].values, (std::vector<double>{10, 14, 8, 12}));
    EXPECT_EQ(items[1].label, "");
    EXPECT_EQ(items[1].values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(items[2].label, "итог");
    EXPECT_EQ(items[2].values, std::vector<double>{-3.25});
}

TEST(PlotmiraProgram, WritesThePictureNamedInTheParameterFile)
{
    const std::string dir = TempDir();
    const std::string picture = dir + "/chart.png", parameters = dir + "/chart.txt";
    ASSERT_TRUE(WriteFileBytes(parameters, Parameters(picture, 100, 200, "columns", "a=10;b=20;c=5")));
    std::string output;
    ASSERT_EQ(RunPlotmira(parameters, &output), 0) << output;
    // ImageMagick reads the file independently of cairo, so format and size are not judged by the
    // drawing library alone.
    EXPECT_EQ(CommandOutput("identify -format '%m %wx%h' '" + picture + "'"), "PNG 200x100");
    Png png(picture);
    ASSERT_TRUE(png.Ok());
    // The corner is background; the tallest column (the second) is the
    // second colour of the palette, the first the first.
    EXPECT_EQ(png.At(1, 1), 0xFFFFFFu);
    // The chart has a margin of 6 on both sides and three equal slots: (200 - 12) / 3 = 62. The
    // middle of the first column is x = 6 + 31 = 37, that of the second x = 6 + 62 + 31 = 99. The
    // first value, 10, is half of the second, 20, so at x = 37 the column covers y = 60 but y = 20
    // is still background.
    const int slot = (200 - 2 * 6) / 3;
    EXPECT_EQ(png.At(6 + slot + slot / 2, 30), kPalette[1]);
    EXPECT_EQ(png.At(6 + slot / 2, 60), kPalette[0]);
    EXPECT_EQ(png.At(6 + slot / 2, 20), 0xFFFFFFu);
}

TEST(PlotmiraProgram, EveryChartTypeDrawsSomething)
{
    const std::string dir = TempDir();
    // The empty type at the end stands for a file without a type line; its picture is named
    // plain.png. All types get the same data with four numbers per item.
    const char* types[] = {"dotted", "bubble", "line",    "ranges",      "bar", "columns",
                           "circle", "tor",    "pyramid", "candlestick", ""};
    for (const char* type : types) {
        const std::string picture = dir + "/" + (*type ? type : "plain") + ".png";
        const std::string parameters = picture + ".txt";
        ASSERT_TRUE(
            WriteFileBytes(parameters, Parameters(picture, 120, 160, type, "a=10,14,8,12;b=20,25,15,18;c=5,9,4,6")));
        std::string output;
        ASSERT_EQ(RunPlotmira(parameters, &output), 0) << type << ": " << output;
        Png png(picture);
        ASSERT_TRUE(png.Ok()) << type;
        EXPECT_EQ(png.Width(), 160) << type;
        EXPECT_EQ(png.Height(), 120) << type;
        int coloured = 0;
        // Every second pixel in both directions is enough: 80 x 60 = 4800 samples for a 160 x 120
        // picture.
        for (int y = 0; y < png.Height(); y += 2)
            for (int x = 0; x < png.Width(); x += 2) {
                const uint32_t p = png.At(x, y);
                const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // A pixel counts as coloured when two of its channels differ by more than 40.
                // White, black and grey have equal channels, so a picture with nothing but axes or
                // text in those shades would not pass.
                coloured += std::abs(r - g) > 40 || std::abs(g - b) > 40 || std::abs(r - b) > 40;
            }
        EXPECT_GT(coloured, 5) << type;
    }
    // A ring leaves its centre white, a pie does not.
    EXPECT_EQ(Png(dir + "/tor.png").At(80, 60), 0xFFFFFFu);
    EXPECT_NE(Png(dir + "/circle.png").At(80, 60), 0xFFFFFFu);
}

TEST(PlotmiraProgram, ExitCodesTellWhatWentWrong)
{
    const std::string dir = TempDir();
    std::string output;
    // Each failure has its own code: 1 without an argument, 2 for a parameter file that does not
    // exist, 3 for one whose content is refused, 4 when the picture cannot be written.
    EXPECT_EQ(RunCommand(std::string("'") + TAVRO_PLOTMIRA + "'", &output), 1);
    EXPECT_EQ(RunPlotmira(dir + "/missing.txt"), 2);
    const std::string bad = dir + "/bad.txt";
    ASSERT_TRUE(WriteFileBytes(bad, "ДИАГРАММА.ВЫСОТА= 5;\r\n"));
    EXPECT_EQ(RunPlotmira(bad), 3);
    const std::string unwritable = dir + "/unwritable.txt";
    // The parameters themselves are valid here; just the folder of the picture is missing, so the
    // program gets past parsing and fails at writing.
    ASSERT_TRUE(WriteFileBytes(unwritable, Parameters(dir + "/no/such/folder/x.png", 10, 10, "", "1")));
    EXPECT_EQ(RunPlotmira(unwritable), 4);
}
