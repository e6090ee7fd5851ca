// The program's resources by id beside its dialogs: bitmaps and cursors
// (a monochrome .cur image) registered, found by type and loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

namespace {

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 16 x 16 cursor: a filled 4 x 4 white square at the top left (rows
// 0-3), black elsewhere in the left half, the right half transparent.
std::vector<uint8_t> CursorFile(int hotX, int hotY)
{
    std::vector<uint8_t> f;
    Put(f, 0, 2), Put(f, 2, 2), Put(f, 1, 2);
    const uint32_t imageSize = 40 + 8 + 2 * 4 * 16;
    f.push_back(16), f.push_back(16), f.push_back(2), f.push_back(0);
    Put(f, static_cast<uint32_t>(hotX), 2), Put(f, static_cast<uint32_t>(hotY), 2), Put(f, imageSize, 4), Put(f, 22, 4);
    Put(f, 40, 4), Put(f, 16, 4), Put(f, 32, 4), Put(f, 1, 2), Put(f, 1, 2);
    for (int i = 0; i < 6; ++i)
        Put(f, 0, 4);
    Put(f, 0x00000000, 4), Put(f, 0x00FFFFFF, 4);  // black, white
    // XOR rows bottom-up: the top four rows have the first four bits set.
    for (int row = 15; row >= 0; --row)
        Put(f, row < 4 ? 0xF0 : 0x00, 4);
    // AND rows: the right half (bits 8-15) transparent.
    for (int row = 15; row >= 0; --row)
        Put(f, 0xFF00, 4);  // bytes 00 FF: pixels 8-15
    return f;
}

}  // namespace

TEST(ProgramResources, FoundByTypeAndName)
{
    const uint8_t bytes[] = {'B', 'M', 1, 2, 3};
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(61000), RT_BITMAP, bytes, sizeof bytes));
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(61000), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), sizeof bytes);
    EXPECT_EQ(static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)))[2], 1);
    // The same id of another type is another resource.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(61000), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(61000), RT_CURSOR), nullptr);
    // Unknown types and empty resources are not kept.
    EXPECT_FALSE(RegisterResource(MAKEINTRESOURCEA(61001), MAKEINTRESOURCEA(10), bytes, sizeof bytes));
    EXPECT_FALSE(RegisterResource(MAKEINTRESOURCEA(61001), RT_BITMAP, bytes, 0));
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(61001), RT_BITMAP), nullptr);
}

TEST(ProgramResources, ACursorResourceIsTheCursorShown)
{
    const std::vector<uint8_t> file = CursorFile(3, 2);
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(61010), RT_CURSOR, file.data(), file.size()));
    HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(61010));
    ASSERT_NE(cursor, nullptr);
    // One shared handle, which destroying leaves in place.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(61010)), cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    HCURSOR before = SetCursor(cursor);
    EXPECT_EQ(GetCursor(), cursor);
    SetCursor(before);
    winsys::CursorPlanes shape;
    ASSERT_TRUE(winsys::CursorPlanesOf(cursor, &shape));
    EXPECT_EQ(shape.width, 16);
    EXPECT_EQ(shape.height, 16);
    EXPECT_EQ(shape.hotX, 3);
    EXPECT_EQ(shape.hotY, 2);
    // Rows top-down in 16-bit words: white square on top, black below.
    ASSERT_EQ(shape.xorMask.size(), 32u);
    EXPECT_EQ(shape.xorMask[0], 0xF0);
    EXPECT_EQ(shape.xorMask[2 * 4], 0x00);
    EXPECT_EQ(shape.andMask[0], 0x00);
    EXPECT_EQ(shape.andMask[1], 0xFF);
    // Unknown ids and bytes that are no cursor give none.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(61011)), nullptr);
    const uint8_t junk[] = {0, 0, 2, 0, 1, 0, 9, 9, 9};
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(61012), RT_CURSOR, junk, sizeof junk));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(61012)), nullptr);
    std::vector<uint8_t> cut = file;
    cut.resize(cut.size() - 10);
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(61013), RT_CURSOR, cut.data(), cut.size()));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(61013)), nullptr);
    // The system's cursors stay what they were.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), LoadCursorA(nullptr, IDC_WAIT));
}

TEST(ProgramResources, AModulesOwnResourcesComeBeforeTheProgramsOfTheSameId)
{
    int libraryA = 0, libraryB = 0;
    const auto a = reinterpret_cast<HMODULE>(&libraryA);
    const auto b = reinterpret_cast<HMODULE>(&libraryB);
    const uint8_t programBytes[] = {1, 2, 3}, moduleBytes[] = {9, 9, 9, 9};
    ASSERT_TRUE(RegisterModuleResource(a, MAKEINTRESOURCEA(61501), RT_BITMAP, moduleBytes, sizeof moduleBytes));
    // Only the module has it so far.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(61501), RT_BITMAP), nullptr);
    EXPECT_EQ(FindResourceA(b, MAKEINTRESOURCEA(61501), RT_BITMAP), nullptr);
    HRSRC own = FindResourceA(a, MAKEINTRESOURCEA(61501), RT_BITMAP);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(SizeofResource(a, own), sizeof moduleBytes);
    // The program's of the same id: the module keeps its own, another
    // module finds the program's.
    ASSERT_TRUE(RegisterResource(MAKEINTRESOURCEA(61501), RT_BITMAP, programBytes, sizeof programBytes));
    EXPECT_EQ(SizeofResource(a, FindResourceA(a, MAKEINTRESOURCEA(61501), RT_BITMAP)), sizeof moduleBytes);
    EXPECT_EQ(SizeofResource(b, FindResourceA(b, MAKEINTRESOURCEA(61501), RT_BITMAP)), sizeof programBytes);
    EXPECT_EQ(SizeofResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(61501), RT_BITMAP)), sizeof programBytes);
    EXPECT_FALSE(RegisterModuleResource(a, MAKEINTRESOURCEA(61502), RT_BITMAP, moduleBytes, 0));
}
