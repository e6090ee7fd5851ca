// The picture exports through a host that loads the library: strips made
// by Pillow (tests/calvex/picture_check.py) as PNG, BMP, JPEG, GIF and
// icon files and the library's own strips are loaded, counted, cut into
// cells and saved as BMP files, which Pillow and ImageMagick's identify
// read back; damaged and unknown files load as no picture.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "calvex_host.h"

namespace {

using calvextest::Library;

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

long FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class CalvexPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        m_dir = std::filesystem::temp_directory_path() / ("calvex_pictures_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        m_check = std::string("/usr/bin/python3 ") + TAVRO_TEST_SOURCE + "/picture_check.py";
        if (Shell(m_check + " make " + m_dir.string() + " 2>&1") != "ok")
            GTEST_SKIP() << "Pillow (python3-pil) is not there to make the pictures";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Path(const char* name) const { return (m_dir / name).string(); }
    bool Load(const char* name, int w = 17, int h = 17, int id = 0)
    {
        return m_lib.Function<bool(int32_t, const char*, int32_t, int32_t)>("kz_loadPicture")(id, Path(name).c_str(), w,
                                                                                              h);
    }
    int32_t Int(const char* name) { return m_lib.Function<int32_t()>(name)(); }
    bool Save(const char* name, int number)
    {
        return m_lib.Function<bool(const char*, int32_t)>("kz_savePicture")(Path(name).c_str(), number);
    }
    // The source is a file of the folder, or a path beginning with '/'.
    std::string Compare(const char* saved, const std::string& source, int left, int top, int w, int h,
                        int tolerance = 0, const char* key = "")
    {
        const std::string from = source[0] == '/' ? source : Path(source.c_str());
        return Shell(m_check + " compare " + Path(saved) + " " + from + " " + std::to_string(left) + " " +
                     std::to_string(top) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                     std::to_string(tolerance) + " " + key + " 2>&1");
    }

    Library m_lib;
    std::filesystem::path m_dir;
    std::string m_check;
};

}  // namespace

TEST_F(CalvexPicture, AStripCutIntoCellsAndSavedAsBmp)
{
    for (const char* source : {"strip.png", "strip.bmp"}) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(Load(source));
        EXPECT_EQ(Int("kz_getTotalWidth"), 357);
        EXPECT_EQ(Int("kz_getTotalHeight"), 17);
        EXPECT_EQ(Int("kz_getWidth"), 17);
        EXPECT_EQ(Int("kz_getHeight"), 17);
        EXPECT_EQ(Int("kz_getImageCount"), 21);
        // Cell 20 comes from the last 17 columns.
        ASSERT_TRUE(Save("cell20.bmp", 20));
        EXPECT_EQ(FileSize(Path("cell20.bmp")), 66 + 1156);
        EXPECT_EQ(Compare("cell20.bmp", source, 340, 0, 17, 17), "ok");
        EXPECT_EQ(Shell("identify -format '%w %h %m' " + Path("cell20.bmp") + " 2>&1"), "17 17 BMP3");
        ASSERT_TRUE(Save("cell3.bmp", 3));
        EXPECT_EQ(Compare("cell3.bmp", source, 51, 0, 17, 17), "ok");
        // Number -1 keeps the current cell.
        ASSERT_TRUE(Save("again.bmp", -1));
        EXPECT_EQ(Compare("again.bmp", source, 51, 0, 17, 17), "ok");
        // The whole strip; the cell size and number stay.
        ASSERT_TRUE(m_lib.Function<bool(const char*)>("kz_saveImageSet")(Path("whole.bmp").c_str()));
        EXPECT_EQ(Compare("whole.bmp", source, 0, 0, 357, 17), "ok");
        EXPECT_EQ(Int("kz_getWidth"), 17);
        ASSERT_TRUE(Save("still3.bmp", -1));
        EXPECT_EQ(Compare("still3.bmp", source, 51, 0, 17, 17), "ok");
    }
    // JPEG: within the format's loss.
    ASSERT_TRUE(Load("strip.jpg"));
    EXPECT_EQ(Int("kz_getImageCount"), 21);
    ASSERT_TRUE(Save("jpeg5.bmp", 5));
    EXPECT_EQ(Compare("jpeg5.bmp", "strip.jpg", 85, 0, 17, 17, 2), "ok");
    // GIF: the colours of its palette, as Pillow reads them too.
    ASSERT_TRUE(Load("strip.gif"));
    EXPECT_EQ(Int("kz_getTotalWidth"), 357);
    EXPECT_EQ(Int("kz_getImageCount"), 21);
    ASSERT_TRUE(Save("gif7.bmp", 7));
    EXPECT_EQ(Compare("gif7.bmp", "strip.gif", 119, 0, 17, 17), "ok");
}

TEST_F(CalvexPicture, IconsLoadTheirLargestImage)
{
    // A PNG image and a DIB with its mask, each beside a 16 x 16 one.
    for (const char* icon : {"cell.ico", "celldib.ico"}) {
        SCOPED_TRACE(icon);
        ASSERT_TRUE(Load(icon));
        EXPECT_EQ(Int("kz_getTotalWidth"), 17);
        EXPECT_EQ(Int("kz_getTotalHeight"), 17);
        EXPECT_EQ(Int("kz_getImageCount"), 1);
        ASSERT_TRUE(Save("icon.bmp", 0));
        EXPECT_EQ(Compare("icon.bmp", "strip.png", 0, 0, 17, 17), "ok");
    }
}

TEST_F(CalvexPicture, TheLibrarysOwnStripsLoadByResourceId)
{
    const std::string strips = std::string(TAVRO_TEST_SOURCE) + "/../../forms/res/";
    const struct {
        int id, cells;
    } cases[] = {{131, 226}, {135, 174}, {149, 21}, {200, 164}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(Load("", 17, 17, c.id));
        EXPECT_EQ(Int("kz_getTotalWidth"), 17 * c.cells);
        EXPECT_EQ(Int("kz_getTotalHeight"), 17);
        EXPECT_EQ(Int("kz_getImageCount"), c.cells);
        // The last cell; the transparent colour became the window's.
        ASSERT_TRUE(Save("own.bmp", c.cells - 1));
        EXPECT_EQ(
            Compare("own.bmp", strips + std::to_string(c.id) + ".bmp", 17 * (c.cells - 1), 0, 17, 17, 0, "FFFFFF"),
            "ok");
    }
    // An id the library has no strip of: false, no picture.
    EXPECT_FALSE(Load("", 17, 17, 132));
    EXPECT_EQ(Int("kz_getTotalWidth"), 0);
    EXPECT_FALSE(Save("none.bmp", 0));
}

TEST_F(CalvexPicture, TheSameSourceTwiceKeepsThePicture)
{
    ASSERT_TRUE(Load("strip.png"));
    // Another picture under the same name is not read again.
    std::filesystem::copy_file(Path("strip.jpg"), Path("strip.png"), std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(Load("strip.png", 34, 17));
    EXPECT_EQ(Int("kz_getWidth"), 34);
    EXPECT_EQ(Int("kz_getImageCount"), 10);
    ASSERT_TRUE(Save("kept.bmp", 0));
    EXPECT_EQ(FileSize(Path("kept.bmp")), 66 + 34 * 17 * 4);
}

TEST_F(CalvexPicture, BadFilesAndSizesGiveNoPicture)
{
    // Empty, cut, forged and unknown files: true, no picture.
    for (const char* name : {"empty.png", "cut.png", "big.bmp", "planes.bmp", "cut.gif", "none.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Load(name));
        EXPECT_EQ(Int("kz_getTotalWidth"), 0);
        EXPECT_EQ(Int("kz_getImageCount"), 0);
        EXPECT_FALSE(Save("nothing.bmp", 0));
        EXPECT_FALSE(std::filesystem::exists(Path("nothing.bmp")));
    }
    // A cell size of 0: nothing drawn, nothing saved.
    ASSERT_TRUE(Load("strip.png"));
    m_lib.Function<void(int32_t, int32_t, int32_t)>("kz_setPicture")(0, 0, -1);
    EXPECT_EQ(Int("kz_getImageCount"), 0);
    EXPECT_EQ(m_lib.Function<int32_t(void*)>("kz_drawPictureInMem")(nullptr), 0);
    EXPECT_FALSE(Save("zero.bmp", 0));
    EXPECT_FALSE(std::filesystem::exists(Path("zero.bmp")));
    EXPECT_EQ(m_lib.Function<int32_t(int32_t)>("kz_setPictureNumber")(4), 4);
}
