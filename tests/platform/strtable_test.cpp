/*
 * Checks that string rows registered during static initialisation can be loaded into a caller's
 * buffer and cut to fit, and that a later registration overrides an earlier row.
 */
#include <gtest/gtest.h>

#include "platform/kernel/strtable.h"

namespace {

const StringResource kRows[] = {{51001, "Готово"}, {51002, "first"}, {0, "zero"}, {0x10000, "too big"}};
const bool kRegistered = RegisterStringResources(kRows, 4);

TEST(StringTable, LoadsRegisteredRows)
{
    ASSERT_TRUE(kRegistered);
    char buf[32];
    // The return value counts bytes without the terminator, so 6 needs an execution character set
    // with one byte per Cyrillic letter.
    EXPECT_EQ(LoadStringA(nullptr, 51001, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "Готово");
    EXPECT_EQ(LoadStringA(nullptr, 51001, buf, 4), 3);  // cut to the buffer
    EXPECT_STREQ(buf, "Гот");
    EXPECT_EQ(LoadStringA(nullptr, 51999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(LoadStringA(nullptr, 51001, buf, 0), 0);
    EXPECT_EQ(LoadStringA(nullptr, 51001, nullptr, 10), 0);
    // kRows holds both ids, yet neither is found.
    EXPECT_EQ(FindStringResource(0), nullptr);
    EXPECT_EQ(FindStringResource(0x10000), nullptr);

    // A later row replaces an earlier one with the same id.
    static const StringResource replacement[] = {{51002, "second"}};
    RegisterStringResources(replacement, 1);
    EXPECT_STREQ(FindStringResource(51002), "second");
}

}  // namespace
