// Texts that go into the directory's search filters.
#include <gtest/gtest.h>

#include "platform/directory/directory.h"

TEST(DirectoryFilters, ValuesAreEscapedAndGuidsChecked)
{
    EXPECT_EQ(EscapeLdapFilterValue("a*b(c)d\\e"), "a\\2ab\\28c\\29d\\5ce");
    EXPECT_EQ(EscapeLdapFilterValue(std::string("x\0y", 3)), "x\\00y");
    EXPECT_EQ(EscapeLdapFilterValue("\xCF\xE5\xF2\xF0"), "\xCF\xE5\xF2\xF0");

    const struct {
        const char* text;
        const char* guid;
    } cases[] = {
        {"f7addb728d9c104188f1b9b557e8ec04", "f7addb728d9c104188f1b9b557e8ec04"},
        {"F7ADDB72-8D9C-1041-88F1-B9B557E8EC04", "f7addb728d9c104188f1b9b557e8ec04"},
        {"{f7addb72-8d9c-1041-88f1-b9b557e8ec04}", "f7addb728d9c104188f1b9b557e8ec04"},
        {"f7addb728d9c104188f1b9b557e8ec0", ""},
        {"f7addb728d9c104188f1b9b557e8ec041", ""},
        {"f7addb728d9c104188f1b9b557e8ec0*", ""},
        {"f7addb72}8d9c104188f1b9b557e8ec04", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeDirectoryGuid(c.text), c.guid) << c.text;
}
