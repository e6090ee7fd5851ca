// The output formats a new template starts with.
#include <gtest/gtest.h>

#include <string>

#include "report/default_formats.h"
#include "report/template_model.h"

// Compares the six default formats with a table, then looks closer at the two-line format and the
// two dates. The order matters beyond this test, since other tests pick defaults by index.
TEST(DefaultDataFormats, SixGroupsInTheirOrder)
{
    std::vector<std::unique_ptr<ReportDataFormat>> formats;
    ASSERT_EQ(AddDefaultDataFormats(&formats), 6);
    ASSERT_EQ(formats.size(), 6u);
    const struct {
        const char* name;
        int32_t groupType;
        int lines;
        int32_t kind, precision, grouping;
        const char* separator;
    } expected[] = {
        {"1234,00", 1, 1, 3, 2, 0, "."},
        {"1 234,00", 1, 1, 3, 2, 1, "."},
        {"1 234", 1, 1, 3, 0, 1, "."},
        {"[Красный]-1 234,00", 1, 2, 3, 2, 1, "."},
        {"16 Апреля 2001", 3, 1, 6, 0, 0, nullptr},
        {"16.04.2001", 3, 1, 6, 0, 0, nullptr},
    };
    for (size_t i = 0; i < 6; ++i) {
        const ReportDataFormat& f = *formats[i];
        const auto& e = expected[i];
        EXPECT_EQ(std::string(f.name.GetText()), e.name);
        EXPECT_EQ(f.groupType, e.groupType) << e.name;
        ASSERT_EQ(f.lines.GetCount(), e.lines) << e.name;
        const DataFormatItem* line = f.lines.GetAt(0);
        EXPECT_EQ(line->kind, e.kind) << e.name;
        EXPECT_EQ(line->precision, e.precision) << e.name;
        EXPECT_EQ(line->grouping, e.grouping) << e.name;
        // A null in the table means that the separator is not compared, not that it must be null.
        if (e.separator) {
            EXPECT_STREQ(line->decimalSeparator, e.separator) << e.name;
        }
        EXPECT_EQ(line->foreColor, -1) << e.name;
        EXPECT_EQ(line->backColor, -1) << e.name;
    }
    // Red negatives: a condition ">= 0" on the first line, red on the second.
    const DataFormatList& red = formats[3]->lines;
    // A value such as -5 fails the first line's condition and is left to the second, which has
    // condition 0, meaning none.
    EXPECT_EQ(red.GetAt(0)->condition, 5);
    EXPECT_EQ(red.GetAt(0)->operandNumber, 0.0);
    EXPECT_EQ(red.GetAt(1)->condition, 0);
    // 255 is full red with no green or blue, a different colour from the one FormatColourName
    // calls "Красный".
    EXPECT_EQ(red.GetAt(1)->foreColor, 255);
    // The dates: day, month in words or digits, year; blank or '.' between.
    const DataFormatItem* words = formats[4]->lines.GetAt(0);
    const DataFormatItem* digits = formats[5]->lines.GetAt(0);
    // The two dates differ in the month part alone: 8 is the month in words, 6 in digits. The
    // closing 0 leaves the fourth part unused.
    const int32_t wordParts[4] = {2, 8, 11, 0}, digitParts[4] = {2, 6, 11, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(words->dateParts[i], wordParts[i]);
        EXPECT_EQ(digits->dateParts[i], digitParts[i]);
    }
    EXPECT_EQ(words->dateSeparators[0], ' ');
    EXPECT_EQ(words->dateSeparators[1], ' ');
    EXPECT_EQ(digits->dateSeparators[0], '.');
    EXPECT_EQ(digits->dateSeparators[1], '.');
    // With no fourth part, the third separator is empty too, so nothing trails the year.
    EXPECT_EQ(digits->dateSeparators[2], '\0');
    // Appended behind what is there.
    EXPECT_EQ(AddDefaultDataFormats(&formats), 6);
    // A second call does not look for duplicates: 6 + 6 gives 12.
    EXPECT_EQ(formats.size(), 12u);
}

TEST(DefaultDataFormats, NullArrayGivesNothing)
{
    // A null vector is a permitted argument and is reported as zero formats added.
    EXPECT_EQ(AddDefaultDataFormats(nullptr), 0);
}
