#include <cstring>
#include <gtest/gtest.h>

// Literals in the sources are stored as code page 1251 bytes.
TEST(Charset, CyrillicLiteralIsCp1251)
{
    const char* text = "Ошибка";
    ASSERT_EQ(std::strlen(text), 6u);
    const unsigned char expected[] = {0xCE, 0xF8, 0xE8, 0xE1, 0xEA, 0xE0};
    EXPECT_EQ(std::memcmp(text, expected, 6), 0);
}
