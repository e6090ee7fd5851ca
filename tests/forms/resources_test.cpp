// Form resources on PostgreSQL: the locale row before the neutral one,
// fonts, colours, image sets, texts and single images, the errors of the
// thread's last error, and colour expressions.
#include "forms/formresources.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "forms/metadata.h"
#include "forms_fixture.h"
#include "platform/kernel/winerror.h"

namespace {

// Stores resource rows in PostgreSQL as raw bytes and reads them back through CFormResources,
// checking the values, the error codes and the number of queries spent. Expected bytes are built
// by hand: Hex() carries them into the INSERT, and Bmp() with Stripes() makes a picture whose
// pixels can be told apart. Tests of caching take a mark of the query count first and compare
// against it afterwards, so any statement run in between would be counted. The colour tests feed
// text to ParseColorExpression(), first with stored colours to look up and then against values
// computed by a Python script.
std::string Hex(const void* data, size_t n)
{
    std::string out;
    // Two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        // Reading through uint8_t keeps a byte above 0x7F from being sign-extended: 0xD0 prints as
        // "d0", not "ffffffd0".
        std::snprintf(two, sizeof two, "%02x", static_cast<const uint8_t*>(data)[i]);
        out += two;
    }
    return out;
}

class ResourcesPg : public FormsPg {
protected:
    void AddResource(int type, const std::string& name, int locale, const std::string& bytes, int imageType = 0,
                     int width = 0, int height = 0)
    {
        // The value travels as hex through decode(), so zero bytes and non-ASCII bytes reach the
        // column unchanged; only the name goes in as a quoted literal and needs Quote().
        Sql("INSERT INTO resourcedepository (type, name, locale, resource_data, imagetype, imagewidth, "
            "imageheight) VALUES (" +
            std::to_string(type) + ", '" + Quote(name) + "', " + std::to_string(locale) + ", decode('" +
            Hex(bytes.data(), bytes.size()) + "', 'hex'), " + std::to_string(imageType) + ", " + std::to_string(width) +
            ", " + std::to_string(height) + ")");
    }

    // Takes an explicit length because fonts and colours contain zero bytes, at which a plain C
    // string would end.
    static std::string Bytes(const void* data, size_t n) { return std::string(static_cast<const char*>(data), n); }
};

// A BMP file of 32-bit pixels, width x height, the pixel at (x, y) from the
// top being 0x00RRGGBB = pixel(x, y).
std::string Bmp(int width, int height, uint32_t (*pixel)(int, int))
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    // A positive height declares the rows bottom-up, which the pixel loop below has to match.
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    // The file header is 14 bytes and the info header 40, so a 4 x 2 picture takes 14 + 40 + 32 =
    // 86 bytes.
    const uint32_t size = 14 + sizeof h + static_cast<uint32_t>(width * height * 4);
    std::string file = "BM";
    file.append(reinterpret_cast<const char*>(&size), 4);
    // The two reserved 16-bit fields, which lie between the file size and the pixel offset.
    file.append(4, '\0');
    const uint32_t offset = 14 + sizeof h;
    file.append(reinterpret_cast<const char*>(&offset), 4);
    file.append(reinterpret_cast<const char*>(&h), sizeof h);
    // The last row is written first. Rows of 32-bit pixels are already multiples of four bytes, so
    // no padding follows them.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            // The top byte is forced to 0xFF, so expected values must carry it too.
            const uint32_t p = pixel(x, y) | 0xFF000000u;
            file.append(reinterpret_cast<const char*>(&p), 4);
        }
    return file;
}

uint32_t Stripes(int x, int y)
{
    // The column goes into red and the row into green, each plus one, so each pixel is distinct
    // and none is black: (2, 1) gives 0x030200.
    return static_cast<uint32_t>(0x010000 * (x + 1) + 0x000100 * (y + 1));
}

TEST_F(ResourcesPg, TheLocaleRowComesBeforeTheNeutralOneWhichServesEveryLanguage)
{
    const std::string russian = "Привет, мир", neutral = "Hello";
    AddResource(kResourceText, "Greeting", 1049, russian);
    AddResource(kResourceText, "Greeting", 0, neutral);
    // Both rows share one name, so only the locale decides which is read; the lower-case name
    // below also shows that case does not matter.
    CFormResources ru(m_source.get(), "T01", 1049);
    CString text;
    ASSERT_TRUE(ru.LoadText("greeting", &text));
    EXPECT_EQ(Hex(text.GetText(), text.GetLength()), Hex(russian.data(), russian.size()));  // byte-identical

    CFormResources en(m_source.get(), "T01", 1033);
    ASSERT_TRUE(en.LoadText("Greeting", &text));
    EXPECT_EQ(Str(text), neutral);
    // Cached under the neutral key: another language asks nothing.
    int64_t mark = FormsQueryCount();
    CString other;
    // The request names its own locale, 1031, although the object was made for 1033. The neutral
    // row read just before answers it from the cache.
    ASSERT_TRUE(en.LoadResource({kResourceText, "GREETING", 1031, &other, 0, en.GetCache(kResourceText), -1}));
    EXPECT_EQ(Str(other), neutral);
    EXPECT_EQ(QueriesSince(mark), 0);
    // A key is the locale padded with blanks to six characters, then the name. Locale 0 leaves all
    // six blank, and 99999 leaves one.
    EXPECT_EQ(Str(ResourceKey(0, "Greeting")), "      Greeting");
    EXPECT_EQ(Str(ResourceKey(1049, "Greeting")), "1049  Greeting");
    EXPECT_EQ(Str(ResourceKey(99999, "x")), "99999 x");

    // The Russian text is cached too.
    mark = FormsQueryCount();
    ASSERT_TRUE(ru.LoadText("GREETING", &text));
    EXPECT_EQ(Str(text), russian);
    EXPECT_EQ(QueriesSince(mark), 0);
}

TEST_F(ResourcesPg, FontsAndColoursKeepTheirStoredLayout)
{
    // Zeroed first, since the whole structure is stored and later compared with memcmp, including
    // the unused tail of the face name.
    LOGFONTA font{};
    font.lfHeight = -12;
    font.lfWeight = 700;
    font.lfCharSet = 204;
    std::strcpy(font.lfFaceName, "Arial");
    AddResource(kResourceFont, "Caption", 0, Bytes(&font, sizeof font));
    // A COLORREF is 0x00BBGGRR, so this is green 0x80 and blue 0x80 with no red.
    const COLORREF teal = 0x00808000;
    AddResource(kResourceColor, "Teal", 0, Bytes(&teal, 4));
    AddResource(kResourceFont, "Short", 0, std::string("\x0a\x00\x00\x00", 4));  // 4 bytes only

    CFormResources res(m_source.get(), "T01", 1049);
    LOGFONTA read{};
    ASSERT_TRUE(res.LoadFont("caption", &read));
    EXPECT_EQ(std::memcmp(&read, &font, sizeof font), 0);
    COLORREF colour = 0;
    ASSERT_TRUE(res.LoadColor("TEAL", &colour));
    EXPECT_EQ(colour, teal);
    // A shorter stored value is read as far as it goes, the rest zero.
    std::memset(&read, 0x55, sizeof read);
    // The structure was filled with 0x55 beforehand, so the zeros checked below must have been
    // written by the load. The four stored bytes are the little-endian height, 10.
    ASSERT_TRUE(res.LoadFont("Short", &read));
    EXPECT_EQ(read.lfHeight, 10);
    EXPECT_EQ(read.lfWeight, 0);
    EXPECT_EQ(read.lfFaceName[31], 0);
}

TEST_F(ResourcesPg, ImageSetsLoadOnceAndGiveSingleImages)
{
    // The strip is 4 x 2 and one image 2 x 2, so the set holds two images, numbered from 0.
    AddResource(kResourceImageSet, "Arrows", 0, Bmp(4, 2, Stripes), 0, 2, 2);
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    CFormResources& res = *metadata.GetResources();
    // Different starting values, so the two can only be equal if both calls stored the same index.
    int32_t set = -1, again = -2;
    ASSERT_TRUE(res.LoadImageSet("Arrows", &set));
    // This mark also covers the LoadImage() call further down, which must cut its picture out of
    // the loaded strip without a query.
    const int64_t mark = FormsQueryCount();
    ASSERT_TRUE(res.LoadImageSet("ARROWS", &again));
    EXPECT_EQ(again, set);
    EXPECT_EQ(QueriesSince(mark), 0);
    EXPECT_EQ(res.GetImageList().GetStripCount(), 1);
    CString name;
    ASSERT_TRUE(metadata.GetImageSetName(set, &name));
    EXPECT_EQ(Str(name), "Arrows");
    EXPECT_FALSE(metadata.GetImageSetName(set + 100, &name));

    // The second 2 x 2 image as a DIB: a 40-byte header, rows bottom-up.
    CBinary dib;
    ASSERT_TRUE(res.LoadImage("arrows", 1, &dib));
    EXPECT_EQ(QueriesSince(mark), 0);
    ASSERT_EQ(dib.GetLength(), 40 + 2 * 2 * 4);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.GetData(), 40);
    EXPECT_EQ(header.biWidth, 2);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, 32);
    std::vector<uint32_t> pixels(4);
    std::memcpy(pixels.data(), dib.GetData() + 40, 16);
    // Image 1 covers columns 2 and 3. The bottom row comes first, so the order is 0xFF030200,
    // 0xFF040200, then 0xFF030100, 0xFF040100.
    const std::vector<uint32_t> expected = {Stripes(2, 1) | 0xFF000000u, Stripes(3, 1) | 0xFF000000u,
                                            Stripes(2, 0) | 0xFF000000u, Stripes(3, 0) | 0xFF000000u};
    EXPECT_EQ(pixels, expected);
    // An image the set does not have is empty.
    ASSERT_TRUE(res.LoadImage("Arrows", 5, &dib));
    EXPECT_EQ(dib.GetLength(), 0);
}

TEST_F(ResourcesPg, FailuresSetTheThreadsLastErrorAndCacheNothing)
{
    CFormResources res(m_source.get(), "T01", 1049);
    // A marker value: a failed load must leave the destination untouched, which is checked after
    // the missing row.
    CString text("kept");
    const struct {
        ResourceRequest request;
        DWORD error;
    } refused[] = {
        {{kResourceText, nullptr, 1049, &text, 0, nullptr, -1}, ERROR_INVALID_PARAMETER},
        {{kResourceText, "  ", 1049, &text, 0, nullptr, -1}, ERROR_INVALID_PARAMETER},
        {{kResourceText, "X", 100000, &text, 0, nullptr, -1}, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : refused) {
        // Cleared before each call, so an error code left by the previous case cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_FALSE(res.LoadResource(c.request));
        EXPECT_EQ(GetLastError(), c.error);
    }
    CFormResources unbound(nullptr, "T01", 1049);
    SetLastError(0);
    EXPECT_FALSE(unbound.LoadText("X", &text));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // No row: 2, and the next call asks again.
    SetLastError(0);
    EXPECT_FALSE(res.LoadText("Missing", &text));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Str(text), "kept");
    // The same object now finds the row, which it could not do if the earlier miss had been
    // cached.
    AddResource(kResourceText, "Missing", 0, "now here");
    ASSERT_TRUE(res.LoadText("Missing", &text));
    EXPECT_EQ(Str(text), "now here");

    // A failed query: 30.
    Sql("ALTER TABLE resourcedepository RENAME TO resourcedepository_away");
    SetLastError(0);
    COLORREF colour = 7;
    EXPECT_FALSE(res.LoadColor("Teal", &colour));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    EXPECT_EQ(colour, 7u);
    Sql("ALTER TABLE resourcedepository_away RENAME TO resourcedepository");

    // An apostrophe in the name is escaped and the same row found.
    AddResource(kResourceText, "It's", 0, "quoted");
    ASSERT_TRUE(res.LoadText("It's", &text));
    EXPECT_EQ(Str(text), "quoted");
}

TEST_F(ResourcesPg, ColourExpressions)
{
    const COLORREF olive = 0x00008080;  // red 0x80, green 0x80
    AddResource(kResourceColor, "Olive", 0, Bytes(&olive, 4));
    const COLORREF dark = 0x00000008;
    // Stored only under 1049, so the lookup has to use the locale passed to
    // ParseColorExpression().
    AddResource(kResourceColor, "Dark", 1049, Bytes(&dark, 4));
    CFormResources res(m_source.get(), "T01", 1049);
    // RGB takes red first, but a COLORREF holds red in the low byte, so RGB(1,2,3) is 0x00030201
    // and further arguments are ignored. Hex and decimal numbers are taken as COLORREFs already.
    // CMYK subtracts ink and black from 255: (10, 20, 30, 5) gives red 240, green 230, blue 220. A
    // name followed by a number subtracts byte by byte without borrowing: 0x08 - 0x10 is 0xF8.
    const struct {
        const char* text;
        COLORREF colour;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"RGB(255, 0, 0)", 0x000000FF},
        {"  rgb ( 1,2,3 )", 0x00030201},
        {"RGB(1,2,3,4,5)", 0x00030201},
        {"0x00FF00", 0x0000FF00},
        {"X0000FF", 0x000000FF},
        {"255", 255},
        {"16711680", 0x00FF0000},
        {"CMYK(0, 255, 255, 0)", 0x000000FF},
        {"cmyk(0,0,0,255)", 0},
        {"CMYK(10, 20, 30, 5)", 0x00DCE6F0},
        {"HSL(120, 100, 100)", 0x0000FF00},
        {"HLS(0, 0, 50)", 0x007F7F7F},
        {"HSI(0,0,100)", 0x00FEFEFE},  // 100 x 2.55 truncated
        {"Olive", olive},
        {"olive , 0x101010", 0x00F07070},  // blue 0 - 16 wraps
        {"Dark, 0x000010", 0x000000F8},
        {"Dark,", dark},
        {"Nosuch", 0},
        {"Nosuch, 0x000001", 0x000000FF},
        {"HSV(0)", 0},  // a name, not a form: none of that name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseColorExpression(c.text, &res, 1049), c.colour);
    }
    EXPECT_EQ(ParseColorExpression(nullptr, &res, 1049), 0u);
    // Without resources a name cannot be looked up and counts as black, just like an unknown one.
    EXPECT_EQ(ParseColorExpression("Olive", nullptr, 1049), 0u);
}

// The hue forms beside Python's colorsys.hsv_to_rgb (x 255, truncated).
TEST(ColourExpressions, HueFormsMatchPythonsColorsys)
{
    std::vector<std::string> inputs;
    std::string script = "import colorsys\nfor h, s, v in [";
    // Inputs and script tuples are appended in the same order, so output line i belongs to
    // inputs[i]. There are 52 hues, 5 saturations and 4 values, 1040 cases in all.
    for (int h = 0; h < 360; h += 7)
        for (int s : {0, 13, 50, 87, 100})
            for (int v : {0, 33, 50, 100}) {
                inputs.push_back("HSL(" + std::to_string(h) + "," + std::to_string(s) + "," + std::to_string(v) + ")");
                script += "(" + std::to_string(h) + "," + std::to_string(s) + "," + std::to_string(v) + "),";
            }
    // Grey has its own branch because its rounding differs: int(100 * 2.55) is 254, while colorsys
    // would give 255. Both branches print red + 256 * green + 65536 * blue, the COLORREF layout.
    script += "]:\n    if s == 0:\n        g = int(v * 2.55); print(g + 256 * g + 65536 * g)\n        continue\n"
              "    r, g, b = colorsys.hsv_to_rgb(h / 360.0, s / 100.0, v / 100.0)\n"
              "    print(int(r * 255) + 256 * int(g * 255) + 65536 * int(b * 255))\n";
    const std::string path = testsupport::TempDir() + "/hsv.py";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    FILE* p = popen(("python3 " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64];
    size_t i = 0;
    while (std::fgets(line, sizeof line, p)) {
        ASSERT_LT(i, inputs.size());
        // No resources are needed, since these forms never look up a name.
        EXPECT_EQ(ParseColorExpression(inputs[i].c_str(), nullptr, 0), std::strtoul(line, nullptr, 10)) << inputs[i];
        ++i;
    }
    // A missing interpreter or a script error shows up here as a nonzero status.
    EXPECT_EQ(pclose(p), 0);
    // Without this, output that stopped early would pass with only part of the cases compared.
    EXPECT_EQ(i, inputs.size());
}

}  // namespace
