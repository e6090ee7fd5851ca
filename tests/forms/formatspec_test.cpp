// Display-format texts read into format items, and the items applied by
// the formatter.
#include "forms/formatspec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/formats/dataformat.h"
#include "core/text/cstring.h"

namespace {

// Takes over the formatter's malloc'ed text and frees it. A null becomes "<null>", so a missing
// result shows up as a failed comparison.
std::string Formatted(char* text)
{
    std::string out = text ? text : "<null>";
    std::free(text);
    return out;
}

// A successful parse appends one item, so the item just read is the last one, whatever the list
// held before.
const DataFormatItem& ParseOne(DataFormatList& list, const char* text)
{
    EXPECT_TRUE(ParseFormatSpec(&list, text));
    return *list.GetAt(list.GetCount() - 1);
}

TEST(FormatSpec, KeysAndValuesWithoutRegardToCase)
{
    DataFormatList list;
    const DataFormatItem& number = ParseOne(list, "type=n;prec=2;triads=1");
    EXPECT_EQ(number.kind, 3);
    EXPECT_EQ(number.precision, 2);
    EXPECT_EQ(number.grouping, 1);
    EXPECT_EQ(number.noSign, 0);
    // Keys that are not named leave defaults. For colours that is -1, which stays distinct from
    // black, 0.
    EXPECT_EQ(number.foreColor, -1);
    EXPECT_EQ(number.backColor, -1);
    EXPECT_STREQ(number.decimalSeparator, ",");  // the user's locale

    // The operand is stored in upper case, which prepares it for comparison without regard to
    // case.
    const DataFormatItem& text = ParseOne(list, "TYPE=C;COND=BEG;VALUE=ab");
    EXPECT_EQ(text.kind, 2);
    EXPECT_EQ(text.condition, 7);
    EXPECT_STREQ(text.operandText, "AB");
    // VALUE before TYPE is a number.
    const DataFormatItem& early = ParseOne(list, "VALUE=ab;TYPE=C");
    // Keys take effect from left to right: when VALUE is read the kind is not yet text, so "ab" is
    // read as a number and gives 0.
    EXPECT_EQ(early.operandText, nullptr);
    EXPECT_EQ(early.operandNumber, 0);
    // The leading blank is skipped and the comma is taken as the decimal sign.
    EXPECT_EQ(ParseOne(list, "VALUE= -12,5").operandNumber, -12.5);

    // The first '=' splits key from value, so "COND==" has the value "=" and gives 3, while
    // "COND==<" has the unknown value "=<" and gives 0. A later unknown value keeps the earlier
    // condition; a later known one replaces it.
    const struct {
        const char* spec;
        int32_t condition;
    } conditions[] = {{"COND=<", 1},   {"COND=>", 2},  {"COND==", 3},         {"COND=<=", 4},
                      {"COND=>=", 5},  {"COND=<>", 6}, {"COND=beg", 7},       {"COND=End", 8},
                      {"COND=CON", 9}, {"COND==<", 0}, {"COND=<;COND=xx", 1}, {"COND=<;COND=>", 2}};
    for (const auto& c : conditions)
        EXPECT_EQ(ParseOne(list, c.spec).condition, c.condition) << c.spec;

    // Whole words and single letters are both accepted, in either case. An unknown letter or an
    // empty value leaves the kind at 0.
    const struct {
        const char* spec;
        int32_t kind;
    } kinds[] = {{"TYPE=Number", 3}, {"TYPE=date", 6}, {"TYPE=L", 5}, {"TYPE=x", 0}, {"TYPE=", 0}};
    for (const auto& c : kinds)
        EXPECT_EQ(ParseOne(list, c.spec).kind, c.kind) << c.spec;
}

TEST(FormatSpec, ColoursDatesTextsAndBadInput)
{
    DataFormatList list;
    // Colours are packed as red + green * 256 + blue * 65536, and components left out count as 0:
    // "0,128" gives 32768. A component keeps its low 8 bits, so 300 becomes 44.
    EXPECT_EQ(ParseOne(list, "FC=255,0,0").foreColor, 255);
    EXPECT_EQ(ParseOne(list, "BC=0,128").backColor, 128 * 256);
    EXPECT_EQ(ParseOne(list, "FC=1,2,3;BC=300").backColor, 300 - 256);  // 8-bit components
    EXPECT_EQ(ParseOne(list, "FC=1,2,3").foreColor, 1 + 2 * 256 + 3 * 65536);

    // DATEn fills dateParts[n - 1] and DATESn fills dateSeparators[n - 1]. There are codes for
    // parts 1 and 2 here; DATE5 does not spill into the third or fourth part.
    const DataFormatItem& date = ParseOne(list, "DATE1=ДД;DATES1=X;DATE2=мм;DATE5=ГГ;DATES4=-");
    EXPECT_EQ(date.dateParts[0], 2);
    EXPECT_EQ(date.dateParts[1], 6);
    EXPECT_EQ(date.dateParts[2], 0);
    EXPECT_EQ(date.dateParts[3], 0);
    EXPECT_EQ(date.dateSeparators[0], '.');  // the locale's, not X
    EXPECT_EQ(date.dateSeparators[1], 0);
    // A whole pattern such as "чч:мм:сс 12" is one part with one code, and its colons and blank do
    // not end the value. Unknown words give 0.
    const DataFormatItem& words = ParseOne(list, "DATE1=DATESHORT;DATE2=чч:мм:сс 12;DATE3=nosuch;DATE4=Д");
    EXPECT_EQ(words.dateParts[0], 21);
    EXPECT_EQ(words.dateParts[1], 19);
    EXPECT_EQ(words.dateParts[2], 0);
    EXPECT_EQ(words.dateParts[3], 1);

    // Texts are put in upper case but keep their blanks, which separate them from the number.
    // PREC=x1 does not start with a digit and gives 0; NOSIGN=2 is stored as 1.
    const DataFormatItem& texts = ParseOne(list, "BEFORE=руб ;AFTER= коп;SPEC=###.##;COMMA=.;PREC=x1;NOSIGN=2");
    EXPECT_STREQ(texts.textBefore, "РУБ ");
    EXPECT_STREQ(texts.textAfter, " КОП");
    EXPECT_STREQ(texts.special, "###.##");
    EXPECT_STREQ(texts.decimalSeparator, ".");
    EXPECT_EQ(texts.precision, 0);
    EXPECT_EQ(texts.noSign, 1);

    // Unknown keys and pairs without a value are ignored.
    const DataFormatItem& odd = ParseOne(list, "FOO=1;PREC;;TRIADS=");
    EXPECT_EQ(odd.precision, 0);
    EXPECT_EQ(odd.grouping, 0);
    const int before = list.GetCount();
    // A null list or text is refused and adds nothing, while an empty text is valid and adds one
    // item.
    EXPECT_FALSE(ParseFormatSpec(nullptr, "TYPE=N"));
    EXPECT_FALSE(ParseFormatSpec(&list, nullptr));
    EXPECT_EQ(list.GetCount(), before);
    EXPECT_TRUE(ParseFormatSpec(&list, ""));
    EXPECT_EQ(list.GetCount(), before + 1);
}

// One case per family of keys, formatted by the landed formatter.
TEST(FormatSpec, ParsedItemsFormatValues)
{
    {
        DataFormatList list;
        ASSERT_TRUE(ParseFormatSpec(&list, "TYPE=N;PREC=2;TRIADS=1;COMMA=.;BEFORE=$;FC=255,0,0"));
        int32_t fore = 0, back = 0;
        // Groups are parted by the no-break space 0xA0. The literal is cut after each \xA0 because
        // a hex escape takes every hex digit that follows, and would swallow the "234".
        EXPECT_EQ(Formatted(FormatDouble(1234567.891, &list, &fore, &back)), "$1\xA0"
                                                                             "234\xA0"
                                                                             "567.89");
        EXPECT_EQ(fore, 255);
    }
    {
        DataFormatList list;
        // The first item applies below zero: -5 loses its sign and gets the text after, giving "5
        // ДОЛГ". 5 fails that condition and falls to the second item, whose one decimal is written
        // with the locale's comma.
        ASSERT_TRUE(ParseFormatSpec(&list, "TYPE=N;COND=<;VALUE=0;NOSIGN=1;AFTER= долг;BC=0,0,255"));
        ASSERT_TRUE(ParseFormatSpec(&list, "TYPE=N;PREC=1"));
        int32_t fore = 0, back = 0;
        EXPECT_EQ(Formatted(FormatDouble(-5, &list, &fore, &back)), "5 ДОЛГ");
        EXPECT_EQ(back, 255 * 65536);
        EXPECT_EQ(Formatted(FormatDouble(5, &list, &fore, &back)), "5,0");
    }
    {
        DataFormatList list;
        ASSERT_TRUE(ParseFormatSpec(&list, "TYPE=C;COND=BEG;VALUE=ab;BEFORE=<;AFTER=>"));
        int32_t fore = 0, back = 0;
        // The operand "AB" matches the start of "Abc" without regard to case, and the value itself
        // is written unchanged. "xyz" matches no item and comes out without the added texts.
        EXPECT_EQ(Formatted(FormatText("Abc", &list, &fore, &back)), "<Abc>");
        EXPECT_EQ(Formatted(FormatText("xyz", &list, &fore, &back)), "xyz");
    }
    {
        DataFormatList list;
        ASSERT_TRUE(ParseFormatSpec(&list, "TYPE=D;DATE1=ДД;DATES1=1;DATE2=ММ;DATES2=1;DATE3=ГГГГ"));
        int32_t fore = 0, back = 0;
        // A date is packed with the year in the high 16 bits, the month in the next byte and the
        // day in the lowest. Here that is 2026, 3 and 7, written with leading zeros as 07.03.2026.
        const uint32_t date = (2026u << 16) | (3u << 8) | 7u;
        EXPECT_EQ(Formatted(FormatDateValue(date, 0, &list, &fore, &back)), "07.03.2026");
    }
    {
        DataFormatList list;
        // A logical item writes its text before for true, after for false.
        ASSERT_TRUE(ParseFormatSpec(&list, "type=l;before=да;after=нет"));
        int32_t fore = 0, back = 0;
        EXPECT_EQ(Formatted(FormatLogical(true, &list, &fore, &back)), "ДА");
        EXPECT_EQ(Formatted(FormatLogical(false, &list, &fore, &back)), "НЕТ");
    }
}

}  // namespace
