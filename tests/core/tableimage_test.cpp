// Table images: the byte layout, the round trip (also into another
// process), and refusal of forged or truncated images.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/tables/table.h"
#include "support/pg_cluster.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Calls SaveImage twice: with a null argument it just returns the size, then it fills a buffer of
// that size. Expecting the same number both times ties the sizing pass to the writing pass.
Bytes SaveImage(CTable& t)
{
    int size = t.SaveImage(nullptr);
    Bytes image(static_cast<size_t>(size));
    uint8_t* p = image.data();
    EXPECT_EQ(t.SaveImage(&p), size);
    return image;
}

// Copies four bytes out in the host's byte order, because a field that follows the 2-byte header
// length word need not be aligned for a direct read.
int32_t Int32At(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutInt32(Bytes& b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// The counter gives each call in this process its own name, so the tables and image files of
// different tests do not overwrite each other.
std::string NewPath()
{
    static int counter = 0;
    return testsupport::TempDir() + "/img" + std::to_string(++counter);
}

// Two records (1, "one") and (2, "two, longer"), the second written first
// short and then rewritten longer.
void MakeTwoRecords(CTable& t, bool inMemory)
{
    // A failed ASSERT returns from this helper alone; the calling test carries on with whatever
    // was built so far.
    ASSERT_EQ(t.Create((NewPath() + "(a int, b text)").c_str(), inMemory), 0);
    int32_t a = 1;
    CString b = "one";
    t.SetFieldVariablePointer(0, &a, false);
    t.SetFieldVariablePointer(1, &b, false);
    ASSERT_EQ(t.Append(true), 0);
    a = 2;
    b = "two";
    ASSERT_EQ(t.Append(true), 0);
    // The longer text needs 17 bytes and the old image has 9, so the record's new image goes to
    // the end at 328 and the bytes of "two" stay at 319.
    ASSERT_EQ(t.SetFieldText(1, "two, longer"), 0);
    // The bound variables are locals, so the table must let go of their addresses before they go
    // out of scope.
    t.SetFieldVariablePointer(0, nullptr, false);
    t.SetFieldVariablePointer(1, nullptr, false);
}

TEST(TableImage, EmptyTableLayout)
{
    CTable t;
    ASSERT_EQ(t.Create((NewPath() + "(a int, b text)").c_str()), 0);
    // 16 bytes of prefix, no entries, 2 for the header length word, 34 of header, 2 x 138 of
    // descriptors, 4 for L and a 310-byte file make 642.
    EXPECT_EQ(t.SaveImage(nullptr), 642);
    uint8_t* none = nullptr;
    // A valid argument that points to a null buffer returns 0, unlike a null argument, which asks
    // for the size.
    EXPECT_EQ(t.SaveImage(&none), 0);
    Bytes image = SaveImage(t);
    ASSERT_EQ(image.size(), 642u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{'C', 'T', 'B', 'L'}));
    EXPECT_EQ(Int32At(image, 8), 0);   // records
    EXPECT_EQ(Int32At(image, 12), 0);  // n
    EXPECT_EQ(image[16], 34);          // header length word
    EXPECT_EQ(image[17], 0);
    EXPECT_EQ(Bytes(image.begin() + 18, image.begin() + 22), (Bytes{'S', 'T', 'B', 'V'}));
    EXPECT_EQ(Int32At(image, 18 + 16), 310);
    EXPECT_EQ(image[52], 'a');  // first descriptor
    EXPECT_EQ(image[52 + 128], FIELD_INT);
    EXPECT_EQ(image[52 + 138], 'b');
    EXPECT_EQ(Int32At(image, 52 + 276), 310);  // L
    // The file itself follows: its header is the image's header.
    EXPECT_EQ(0, std::memcmp(image.data() + 332, image.data() + 18, 34));
    EXPECT_EQ(0, std::memcmp(image.data() + 332 + 34, image.data() + 52, 276));
}

class TableImageModes : public testing::TestWithParam<bool> {};

TEST_P(TableImageModes, RoundTripKeepsReplacedImages)
{
    CTable t;
    MakeTwoRecords(t, GetParam());
    Bytes image = SaveImage(t);
    // n = 16; the file holds the header, descriptors and three images.
    EXPECT_EQ(Int32At(image, 8), 2);
    EXPECT_EQ(Int32At(image, 12), 16);
    // A record takes 5 bytes before its text, then the text and its NUL: 5 + 4 = 9 for "one", 5 +
    // 12 = 17 for "two, longer".
    EXPECT_EQ(Int32At(image, 16), 310);  // (1, "one") at 310, 9 bytes
    EXPECT_EQ(Int32At(image, 20), 9);
    EXPECT_EQ(Int32At(image, 24), 319 + 9);  // after (2, "two") at 319
    EXPECT_EQ(Int32At(image, 28), 17);
    int32_t fileLength = Int32At(image, 16 + 16 + 36 + 276);
    EXPECT_EQ(fileLength, 310 + 9 + 9 + 17);
    // The 56 covers 16 bytes of entries, 36 of header with its length word, and the 4-byte file
    // length.
    EXPECT_EQ(image.size(), 16u + 56u + 276u + 345u);
    EXPECT_EQ(Int32At(image, 4), 17);  // the current image: the last written

    CTable u;
    ASSERT_TRUE(u.LoadImage(image.data(), static_cast<int>(image.size())));
    EXPECT_TRUE(u.IsTableOpen());
    EXPECT_EQ(u.GetRecCount(), 2);
    // Loading leaves the table on its first record, which can be read without a Go.
    EXPECT_EQ(u.GetRecNo(), 0);
    EXPECT_STREQ(u.GetFieldText(1), "one");
    u.Go(1);
    EXPECT_STREQ(u.GetFieldText(0), "2");
    EXPECT_STREQ(u.GetFieldText(1), "two, longer");
    // The rebuilt table is writable and saves to the same image plus the write.
    EXPECT_EQ(u.SetFieldText(1, "x"), 0);
    EXPECT_EQ(u.AppendBlank(), 0);
    EXPECT_EQ(u.GetRecCount(), 3);
    EXPECT_EQ(static_cast<int>(SaveImage(u).size()), u.SaveImage(nullptr));
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, TableImageModes, testing::Bool());

TEST(TableImage, RefusesForgedImages)
{
    CTable t;
    MakeTwoRecords(t, true);
    const Bytes good = SaveImage(t);
    // With two entries the header length word is at 16 + 16 = 32 and the file length at 344. Both
    // are constants, so the lambdas below can use them without a capture and still convert to
    // plain function pointers.
    const size_t headerAt = 32, lengthAt = 32 + 36 + 276;
    struct Case {
        const char* what;
        void (*forge)(Bytes&);
    } cases[] = {
        {"magic", [](Bytes& b) { b[3] = 'X'; }},
        {"n is not 8 x count", [](Bytes& b) { PutInt32(b, 8, 3); }},
        {"negative count",
         [](Bytes& b) {
             // Count and n are changed together, -2 x 8 = -16, so comparing the two cannot catch
             // this one.
             PutInt32(b, 8, -2);
             PutInt32(b, 12, -16);
         }},
        {"huge count",
         [](Bytes& b) {
             // 0x10000000 x 8 wraps to 0x80000000 in 32 bits, so the pair agrees if the product is
             // taken without regard to overflow.
             PutInt32(b, 8, 0x10000000);
             PutInt32(b, 12, static_cast<int32_t>(0x80000000u));
         }},
        {"header length", [](Bytes& b) { b[headerAt] = 36; }},
        {"no fields", [](Bytes& b) { b[headerAt + 2 + 20] = 0; }},
        {"negative field count", [](Bytes& b) { b[headerAt + 2 + 21] = 0x80; }},
        {"field count past the size", [](Bytes& b) { b[headerAt + 2 + 20] = 200; }},
        {"negative file length", [](Bytes& b) { PutInt32(b, lengthAt, -1); }},
        {"file length past the size", [](Bytes& b) { PutInt32(b, lengthAt, Int32At(b, lengthAt) + 1); }},
        {"entry past the file", [](Bytes& b) { PutInt32(b, 24, 340); }},
        {"entry length past the file", [](Bytes& b) { PutInt32(b, 20, 0x7FFFFFFF); }},
        {"negative entry offset", [](Bytes& b) { PutInt32(b, 16, -8); }},
    };
    for (const Case& c : cases) {
        // Each case starts from an intact copy, so a refusal comes from that one change.
        Bytes forged = good;
        c.forge(forged);
        CTable u;
        EXPECT_FALSE(u.LoadImage(forged.data(), static_cast<int>(forged.size()))) << c.what;
        EXPECT_FALSE(u.IsTableOpen()) << c.what;
        EXPECT_EQ(u.GetFieldCount(), 0) << c.what;
    }
    // Every truncation is refused; the whole image and a longer block load.
    for (size_t size = 0; size < good.size(); ++size) {
        CTable u;
        Bytes cut(good.begin(), good.begin() + size);
        EXPECT_FALSE(u.LoadImage(cut.data(), static_cast<int>(size))) << size;
    }
    Bytes longer = good;
    longer.resize(good.size() + 10, 0xEE);
    CTable u;
    EXPECT_TRUE(u.LoadImage(longer.data(), static_cast<int>(longer.size())));
    // This table is open from the load before; a refused load closes it and does not keep the old
    // content.
    EXPECT_FALSE(u.LoadImage(nullptr, 100));
    EXPECT_FALSE(u.IsTableOpen());
}

TEST(TableImage, DamagedRecordInsideAnImageReadsAsCleared)
{
    CTable t;
    MakeTwoRecords(t, true);
    Bytes image = SaveImage(t);
    // The NUL of "one" (record 0 at 310, 9 bytes) becomes a letter.
    size_t fileAt = 16 + 16 + 36 + 276 + 4;
    // The load still succeeds, since record contents are checked when a record is read and not
    // when the image is taken in.
    image[fileAt + 310 + 8] = 'X';
    CTable u;
    ASSERT_TRUE(u.LoadImage(image.data(), static_cast<int>(image.size())));
    u.Go(0);
    EXPECT_EQ(u.GetErrorCode(), kTableReadError);
    EXPECT_STREQ(u.GetFieldText(1), "");
    u.Go(1);
    EXPECT_STREQ(u.GetFieldText(1), "two, longer");
}

// Loads the image named by TAVRO_IMAGE_FILE; run by LoadsInAnotherProcess
// in a process of its own.
TEST(TableImage, DISABLED_LoadInChild)
{
    const char* file = std::getenv("TAVRO_IMAGE_FILE");
    ASSERT_NE(file, nullptr);
    std::ifstream in(file, std::ios::binary);
    Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CTable t;
    ASSERT_TRUE(t.LoadImage(image.data(), static_cast<int>(image.size())));
    ASSERT_EQ(t.GetRecCount(), 2);
    EXPECT_STREQ(t.GetFieldText(1), "one");
    t.Go(1);
    EXPECT_STREQ(t.GetFieldText(1), "two, longer");
    // The marker shows that this test really ran and passed: a filter that matches no test also
    // ends with exit code 0.
    if (!HasFailure())
        std::ofstream(std::string(file) + ".loaded") << "ok";
}

TEST(TableImage, LoadsInAnotherProcess)
{
    CTable t;
    MakeTwoRecords(t, false);
    Bytes image = SaveImage(t);
    std::string file = NewPath() + ".ctbl";
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the fork.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TAVRO_IMAGE_FILE", file.c_str(), 1);
        if (!freopen("/dev/null", "w", stdout))  // the result is the exit code and the marker file
            _exit(126);
        // Runs the same test binary again, so the child shares no table objects with the parent
        // and has just the image file to work from.
        execl("/proc/self/exe", "core_tests", "--gtest_filter=TableImage.DISABLED_LoadInChild",
              "--gtest_also_run_disabled_tests", "--gtest_brief=1", static_cast<char*>(nullptr));
        // Reached when exec fails; _exit keeps the forked copy from going on with the parent's
        // tests and exit handlers.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(access((file + ".loaded").c_str(), F_OK), 0);  // the child did load it
}

}  // namespace
