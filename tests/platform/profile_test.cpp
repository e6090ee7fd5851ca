// Private profile (INI) files: writing, replacing and deleting keys and
// sections, reading back with defaults.
#include "platform/kernel/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/tavro-ini-XXXXXX";
        folder = mkdtemp(pattern);
        file = (folder / "app.ini").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        fs::remove_all(folder, ec);
    }
    std::string Text() const
    {
        // Binary mode keeps the bytes as stored, so the expected texts can spell out each \r\n.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The "?" default makes a missing key look different from a key with an empty value.
    std::string Read(const char* section, const char* key, const char* def = "?") const
    {
        char buf[64];
        GetPrivateProfileStringA(section, key, def, buf, sizeof(buf), file.c_str());
        return buf;
    }
    fs::path folder;
    std::string file;
};

TEST_F(Profile, WritesReplacesAndDeletes)
{
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "PreviewPages", "2", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Window", "Left", "10", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("settings", "ZOOM", "75", file.c_str()));  // same section, any case
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "previewpages", "4", file.c_str()));
    // PreviewPages keeps its first spelling and place while its value goes from 2 to 4. ZOOM was
    // written after [Window] existed, yet it must land inside [Settings].
    EXPECT_EQ(Text(), "[Settings]\r\nPreviewPages=4\r\nZOOM=75\r\n[Window]\r\nLeft=10\r\n");
    EXPECT_EQ(Read("SETTINGS", "zoom"), "75");
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "PreviewPages", -1, file.c_str()), 4u);
    // The function returns an unsigned number, so a default of -1 has to be cast back before the
    // comparison.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Settings", "Missing", -1, file.c_str())), -1);
    EXPECT_EQ(Read("Nowhere", "Left", "def"), "def");

    // A null value deletes the key; a null key deletes the section.
    EXPECT_TRUE(WritePrivateProfileStringA("Settings", "ZOOM", nullptr, file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Window", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Text(), "[Settings]\r\nPreviewPages=4\r\n");
    EXPECT_EQ(Read("Window", "Left"), "?");
}

TEST_F(Profile, ReadsFilesWrittenByHand)
{
    std::ofstream(file) << "; comment\n[Main]\n  Name = Конструктор \nCount=-12abc\n\n[Other]\nName=x\n";
    // The blanks around the name and the value are not part of either.
    EXPECT_EQ(Read("Main", "Name"), "Конструктор");
    // Parsing stops at the first character that is not a digit, so "-12abc" gives -12.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Main", "Count", 0, file.c_str())), -12);
    EXPECT_EQ(Read("Other", "Name"), "x");
    // A new key goes after the section's last line, before the blank one.
    EXPECT_TRUE(WritePrivateProfileStringA("Main", "Added", "1", file.c_str()));
    // One added key turns every bare \n of the file into \r\n, but the comment and the blanks
    // around Name stay.
    EXPECT_EQ(Text(),
              "; comment\r\n[Main]\r\n  Name = Конструктор \r\nCount=-12abc\r\nAdded=1\r\n\r\n[Other]\r\nName=x\r\n");
    char small[4];
    // The four-byte buffer takes three characters and the NUL, and the result counts only the
    // characters.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "", small, sizeof(small), file.c_str()), 3u);
}

TEST_F(Profile, FailsWhereTheFileCannotBeWritten)
{
    const std::string inMissingFolder = (folder / "no" / "such" / "a.ini").string();
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "V", inMissingFolder.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "V", folder.c_str()));  // a folder, not a file
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "K", "V", file.c_str()));
    // The refused call with a null section must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace

namespace {

TEST(WinIni, ReadsTheSettingsFileInTheRegistryFolder)
{
    char pattern[] = "/tmp/tavro-winini-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const char* old = std::getenv("TAVRO_REGISTRY_DIR");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("TAVRO_REGISTRY_DIR", folder.c_str(), 1);
    EXPECT_EQ(GetProfileIntA("windows", "DragDelay", 200), 200u);
    std::ofstream(folder + "/win.ini") << "[windows]\r\nDragDelay=350\r\n";
    // The same query gave the default before win.ini existed, so its absence must not be
    // remembered between calls.
    EXPECT_EQ(GetProfileIntA("windows", "DragDelay", 200), 350u);
    EXPECT_EQ(GetProfileIntA("windows", "DragMinDist", 2), 2u);
    if (old)
        setenv("TAVRO_REGISTRY_DIR", saved.c_str(), 1);
    else
        unsetenv("TAVRO_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
