/*
 * Checks how numbers, texts, logicals and dates become display text under a list of format items.
 * A typical test allocates an item, sets its fields, adds it to a DataFormatList and passes the
 * list to a Format* routine with two optional colour outputs; Take turns the returned heap text
 * into a string for comparison. Passing null for the list exercises the default form of a value.
 * Locale settings are state shared between tests, so the fixture resets them after each one. The
 * last test compares the Russian names and dates with those of Babel, run through Python.
 */
#include "core/formats/dataformat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/btree.h"
#include "core/text/alloc.h"
#include "core/text/charclass.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/locale.h"
#include "python_peer.h"

namespace {

// Takes a heap text of the Format* routines.
std::string Take(char* text)
{
    // A null result becomes the visible text "<null>", so a test can tell "no text" from an empty
    // string. The copy must be made before the block is given up on the next line.
    std::string s = text ? text : "<null>";
    MemRealloc(text, 0, false);
    return s;
}

// With the defaults the item has no picture, no condition and no fraction digits, so it accepts
// whatever number its place in the list gives it. The caller receives a raw pointer and hands it
// to a list.
DataFormatItem* NumberItem(int precision = 0, const char* picture = nullptr, int condition = 0, double operand = 0)
{
    auto* item = new DataFormatItem;
    item->kind = kFormatNumber;
    item->precision = precision;
    item->condition = condition;
    item->operandNumber = operand;
    item->SetSpecial(picture);
    return item;
}

class DataFormat : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a thousands separator or an AM/PM marker set
    // by one test can't change the texts expected by the next.
    void TearDown() override { ResetLocaleInfoOverrides(); }
};

TEST_F(DataFormat, ItemStartsWithLocaleSeparatorAndNoColours)
{
    DataFormatItem item;
    EXPECT_STREQ(item.decimalSeparator, ",");
    // -1 stands for "no colour" and can't collide with a real value such as 0x0000FF.
    EXPECT_EQ(item.foreColor, -1);
    EXPECT_EQ(item.backColor, -1);
    item.SetTextBefore("a");
    item.kind = 3;
    item.Reset();
    EXPECT_EQ(item.textBefore, nullptr);
    EXPECT_EQ(item.kind, 0);
    // Reset returns the separator to the locale's comma instead of clearing it to null as it does
    // the text before.
    EXPECT_STREQ(item.decimalSeparator, ",");
}

TEST_F(DataFormat, ListAddRemoveDeleteAll)
{
    DataFormatList list;
    // The precision serves as a tag: items 0 to 4 can be told apart after a removal.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(list.Add(NumberItem(i)));
    EXPECT_EQ(list.GetCount(), 5);
    list.RemoveAt(1);
    // Stops the test here on a wrong count, because the next lines dereference what GetAt returns.
    // Removing index 1 leaves tags 0, 2, 3, 4, so index 1 now holds 2 and index 3 holds 4.
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetAt(1)->precision, 2);
    EXPECT_EQ(list.GetAt(3)->precision, 4);
    // An index past the end is ignored and the list stays as it was.
    list.RemoveAt(7);
    EXPECT_EQ(list.GetCount(), 4);
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
}

// Section rule: positive, negative, zero; with two items zero takes the
// second; a lone item takes everything.
TEST_F(DataFormat, SectionRule)
{
    DataFormatList three;
    // The order of adding decides which section an item serves; the items carry no condition of
    // their own.
    for (const char* t : {"P", "N", "Z"}) {
        DataFormatItem* item = NumberItem();
        item->SetTextBefore(t);
        three.Add(item);
    }
    EXPECT_EQ(Take(FormatDouble(5, &three, nullptr, nullptr)), "P5");
    // Choosing the negative section doesn't drop the minus sign: the text before comes first, then
    // the signed number.
    EXPECT_EQ(Take(FormatDouble(-5, &three, nullptr, nullptr)), "N-5");
    EXPECT_EQ(Take(FormatDouble(0, &three, nullptr, nullptr)), "Z0");

    DataFormatList two;
    for (const char* t : {"P", "N"}) {
        DataFormatItem* item = NumberItem();
        item->SetTextBefore(t);
        two.Add(item);
    }
    EXPECT_EQ(Take(FormatInt(0, &two, nullptr, nullptr)), "N0");
    EXPECT_EQ(Take(FormatInt(-1, &two, nullptr, nullptr)), "N-1");

    DataFormatList one;
    one.Add(NumberItem(1));
    EXPECT_EQ(Take(FormatDouble(-2, &one, nullptr, nullptr)), "-2,0");
}

// Conditions 1-6 on numbers, the fallback after a conditional item, and
// colours of the chosen item only.
TEST_F(DataFormat, NumberConditionsAndColours)
{
    // The rows fix the meaning of the codes: 1 less, 2 greater, 3 equal, 4 less or equal, 5
    // greater or equal, 6 not equal. The value is the left side and the operand the right, so {1,
    // 10, 5} asks whether 5 < 10. The boundary value 10 appears under every code, which separates
    // strict from inclusive comparisons.
    struct Case {
        int condition;
        double operand;
        double value;
        bool holds;
    } cases[] = {
        {1, 10, 5, true},  {1, 10, 10, false}, {2, 10, 11, true}, {2, 10, 10, false},
        {3, 10, 10, true}, {3, 10, 9, false},  {4, 10, 10, true}, {4, 10, 11, false},
        {5, 10, 10, true}, {5, 10, 9, false},  {6, 10, 9, true},  {6, 10, 10, false},
    };
    for (const Case& c : cases) {
        DataFormatList list;
        DataFormatItem* conditional = NumberItem(0, nullptr, c.condition, c.operand);
        conditional->foreColor = 0x0000FF;
        conditional->SetTextBefore("C");
        list.Add(conditional);
        DataFormatItem* fallback = NumberItem();
        fallback->SetTextBefore("F");
        fallback->backColor = 0x00FF00;
        list.Add(fallback);
        // 7 and 8 are markers for "not written". The conditional item sets only the text colour
        // and the fallback only the background, so for value 5 under code 1 the result is fore
        // 0x0000FF and back still 8.
        int32_t fore = 7, back = 8;
        std::string text = Take(FormatDouble(c.value, &list, &fore, &back));
        EXPECT_EQ(text[0], c.holds ? 'C' : 'F') << c.condition << " " << c.value;
        EXPECT_EQ(fore, c.holds ? 0x0000FF : 7);
        EXPECT_EQ(back, c.holds ? 8 : 0x00FF00);
    }
    DataFormatList none;
    none.Add(NumberItem(0, nullptr, kCondLess, 0));
    // When no item accepts the value, the result is the default form: a point and all digits, not
    // the item's zero precision.
    EXPECT_EQ(Take(FormatDouble(1.5, &none, nullptr, nullptr)), "1.5");
}

TEST_F(DataFormat, GroupingSignAndSeparators)
{
    // Fixes the group separator, so the expected texts don't depend on the locale's own choice.
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, " ");
    DataFormatList list;
    DataFormatItem* item = NumberItem(2);
    item->grouping = 1;
    list.Add(item);
    EXPECT_EQ(Take(FormatDouble(1234.5, &list, nullptr, nullptr)), "1 234,50");
    EXPECT_EQ(Take(FormatDouble(1234567.891, &list, nullptr, nullptr)), "1 234 567,89");
    EXPECT_EQ(Take(FormatDouble(0.5, &list, nullptr, nullptr)), "0,50");
    EXPECT_EQ(Take(FormatDouble(-123, &list, nullptr, nullptr)), "-123,00");
    // The precision of 2 adds nothing to an integer, while grouping still applies and the sign
    // stays outside the groups.
    EXPECT_EQ(Take(FormatInt(-1234567, &list, nullptr, nullptr)), "-1 234 567");
    // The item is changed after it was added and the change takes effect, so the list holds the
    // same object and not a copy.
    item->noSign = 1;
    EXPECT_EQ(Take(FormatDouble(-3, &list, nullptr, nullptr)), "3,00");
    item->SetDecimalSeparator(".");
    item->SetTextAfter(" руб.");
    EXPECT_EQ(Take(FormatDouble(-3, &list, nullptr, nullptr)), "3.00 руб.");
}

TEST_F(DataFormat, Pictures)
{
    // In a picture 0 prints a digit or pads with zero, # prints a digit only if there is one, and
    // other characters are copied. Integer digits fill from the right, and those without a place
    // are lost: 12345.1 in "000.##" gives "345,10". The precision sets how many fraction digits
    // exist before the picture is applied: 2.5 at precision 1 gives "2,5" with "#.###" but "2,500"
    // with "#.000".
    struct Case {
        const char* picture;
        int precision;
        double value;
        const char* text;
    } cases[] = {
        {"000.##", 2, 5.25, "005,25"}, {"000.##", 2, 12345.1, "345,10"},
        {"#.00", 2, 0.25, ",25"},      {"0.00", 2, 0.25, "0,25"},
        {"#.###", 1, 2.5, "2,5"},      {"#.000", 1, 2.5, "2,500"},
        {"(###)", 0, 42, "(42)"},      {"# ##0", 0, 5, " 5"},
        {"##-##", 0, 1234, "12-34"},   {"0.0", 3, 1.25, "1,2"},  // surplus fraction digits are dropped
    };
    for (const Case& c : cases) {
        DataFormatList list;
        list.Add(NumberItem(c.precision, c.picture));
        EXPECT_EQ(Take(FormatDouble(c.value, &list, nullptr, nullptr)), c.text) << c.picture << " " << c.value;
    }
    DataFormatList list;
    DataFormatItem* item = NumberItem(2, "000.##");
    // The point in a picture only marks the position; the character written there is the item's
    // separator.
    item->SetDecimalSeparator(".");
    list.Add(item);
    EXPECT_EQ(Take(FormatDouble(5.25, &list, nullptr, nullptr)), "005.25");
    EXPECT_EQ(Take(FormatDouble(12345.1, &list, nullptr, nullptr)), "345.10");
    // An integer has no fraction digits.
    item->SetSpecial("0.00");
    // The zeros of the picture pad the missing fraction, unlike a bare precision, which leaves an
    // integer without one.
    EXPECT_EQ(Take(FormatInt(7, &list, nullptr, nullptr)), "7.00");
}

TEST_F(DataFormat, NumbersWithoutItem)
{
    // Without an item the decimal mark is a point whatever the locale says. Large whole values
    // such as 1e20 are written out in full, while 1e-7 takes exponent form.
    EXPECT_EQ(Take(FormatDouble(0.1, nullptr, nullptr, nullptr)), "0.1");
    EXPECT_EQ(Take(FormatDouble(-2.5, nullptr, nullptr, nullptr)), "-2.5");
    EXPECT_EQ(Take(FormatDouble(100, nullptr, nullptr, nullptr)), "100");
    EXPECT_EQ(Take(FormatDouble(1e20, nullptr, nullptr, nullptr)), "100000000000000000000");
    EXPECT_EQ(Take(FormatDouble(1e-7, nullptr, nullptr, nullptr)), "1e-07");
    EXPECT_EQ(Take(FormatInt(-42, nullptr, nullptr, nullptr)), "-42");
}

TEST_F(DataFormat, TextMasks)
{
    // F capitalises each word and lowers the rest, U and u give upper case, L and l lower case,
    // and # passes a character unchanged. The last position repeats for the remaining text: with
    // "u#", "abc" uses u for a, # for b, and # again for c.
    struct Case {
        const char* mask;
        const char* text;
        const char* result;
    } cases[] = {
        {"F", "ИВАНОВ иван", "Иванов Иван"},
        {"u#", "abc", "Abc"},
        {"U", "abc где", "ABC ГДЕ"},
        {"L", "ABC ГДЕ", "abc где"},
        {"l", "ABC", "abc"},     // the last position carries on
        {"#-", "abc", "a-"},     // the rest is dropped after a literal
        {"(###)", "ab", "(ab"},  // the text runs out: the result ends
        {"+7 (###) ###-##-##", "9161234567", "+7 (916) 123-45-67"},
    };
    for (const Case& c : cases) {
        DataFormatList list;
        auto* item = new DataFormatItem;
        item->kind = kFormatText;
        item->SetSpecial(c.mask);
        item->SetTextBefore("<");
        item->SetTextAfter(">");
        list.Add(item);
        std::string out = Take(FormatText(c.text, &list, nullptr, nullptr));
        std::string expected = std::string("<") + c.result;
        // If the text runs out inside the mask, the output stops at once, so both the closing
        // bracket and the text after are missing: "<(ab".
        if (std::string(c.mask) != "(###)")
            expected += ">";
        EXPECT_EQ(out, expected) << c.mask;
    }
    EXPECT_EQ(Take(FormatText("как есть", nullptr, nullptr, nullptr)), "как есть");
}

TEST_F(DataFormat, TextConditions)
{
    // Comparison ignores case, Cyrillic included. Codes 1 to 6 match those for numbers; 7 tests
    // the start of the text, 8 its end and 9 any position. The operand is the part being sought,
    // so "Иванов" is not found at the start of the shorter "Ив".
    struct Case {
        int condition;
        const char* operand;
        const char* text;
        bool holds;
    } cases[] = {
        {3, "ДА", "да", true},     {6, "да", "ДА", false},     {1, "b", "A", true},        {2, "b", "A", false},
        {4, "abc", "ABC", true},   {5, "abd", "abc", false},   {7, "ив", "Иванов", true},  {7, "Иванов", "Ив", false},
        {8, "ОВ", "Иванов", true}, {8, "Иванов", "ов", false}, {9, "ван", "ИВАНОВ", true}, {9, "пётр", "Иванов", false},
    };
    for (const Case& c : cases) {
        DataFormatList list;
        auto* item = new DataFormatItem;
        item->kind = kFormatText;
        item->condition = c.condition;
        item->SetOperandText(c.operand);
        item->SetTextBefore("!");
        list.Add(item);
        // The "!" appears only if the item was chosen; none of the sample texts starts with it.
        EXPECT_EQ(Take(FormatText(c.text, &list, nullptr, nullptr))[0] == '!', c.holds)
            << c.condition << " " << c.operand << " " << c.text;
    }
}

TEST_F(DataFormat, Logical)
{
    EXPECT_EQ(Take(FormatLogical(true, nullptr, nullptr, nullptr)), "Истина");
    EXPECT_EQ(Take(FormatLogical(false, nullptr, nullptr, nullptr)), "Ложь");
    DataFormatList list;
    auto* item = new DataFormatItem;
    item->kind = kFormatLogical;
    item->SetTextBefore("Да");
    list.Add(item);
    EXPECT_EQ(Take(FormatLogical(true, &list, nullptr, nullptr)), "Да");
    // A lone item serves only true here. False yields an empty text, neither the default word nor
    // a null.
    EXPECT_EQ(Take(FormatLogical(false, &list, nullptr, nullptr)), "");
}

TEST_F(DataFormat, DateItems)
{
    DataFormatList list;
    auto* item = new DataFormatItem;
    item->kind = kFormatDate;
    // The part codes are the ones FormatDateTimeLocale takes: 2 is the two-digit day, 8 the month
    // name in the genitive, 11 the four-digit year. Separator i follows part i.
    item->dateParts[0] = 2;
    item->dateParts[1] = 8;
    item->dateParts[2] = 11;
    item->dateSeparators[0] = ' ';
    item->dateSeparators[1] = ' ';
    item->dateSeparators[2] = '!';  // not written without a fourth part
    list.Add(item);
    uint32_t may5 = MakeDate(2024, 5, 5);
    EXPECT_EQ(Take(FormatDateValue(may5, 0, &list, nullptr, nullptr)), "05 мая 2024");
    // For a date the special text is a letter-case mask over the assembled result, so digits pass
    // unchanged.
    item->SetSpecial("U");
    EXPECT_EQ(Take(FormatDateValue(may5, 0, &list, nullptr, nullptr)), "05 МАЯ 2024");
    item->dateParts[0] = 4;
    item->dateSeparators[0] = ',';
    // Filling the fourth part (code 13, the time) makes the third separator appear, so "!" now
    // stands between year and time.
    item->dateParts[3] = 13;
    // The comma starts a new word for F just as a space does, hence "Воскресенье,Мая".
    item->SetSpecial("F");
    item->SetTextBefore("[");
    item->SetTextAfter("]");
    EXPECT_EQ(Take(FormatDateValue(may5, 13 * kMsPerHour + 5 * kMsPerSecond, &list, nullptr, nullptr)),
              "[Воскресенье,Мая 2024!13:00:05]");
    EXPECT_EQ(Take(FormatDateValue(may5, 0, nullptr, nullptr, nullptr)), "05.05.2024 00:00:00");
}

TEST_F(DataFormat, DateTimeLocaleCodes)
{
    CDateTime v(MakeDate(2024, 3, 7), 14 * kMsPerHour + 5 * kMsPerMinute + 9 * kMsPerSecond);
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_S1159, "AM");
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_S2359, "PM");
    // The index is the format code. Single-digit day, month, minutes and seconds expose the
    // padding: code 12 gives "14:5:9" and 13 gives "14:05:09". Code 18 uses the 12-hour clock with
    // the marker, 19 keeps 24 hours and still adds it. Codes 0 and 22 give an empty text.
    const char* expected[] = {"",      "7",    "07",      "Чт",         "четверг",         "3",          "03",  "мар",
                              "марта", "Март", "24",      "2024",       "14:5:9",          "14:05:09",   "5:9", "05:09",
                              "9",     "09",   "2:5:9PM", "14:05:09PM", "7 марта 2024 г.", "07.03.2024", ""};
    for (int code = 0; code <= 22; ++code)
        EXPECT_STREQ(FormatDateTimeLocale(code, v).GetText(), expected[code]) << code;
    EXPECT_STREQ(FormatDateTimeLocale(18, CDateTime(MakeDate(2024, 3, 7), 9 * kMsPerHour)).GetText(), "9:0:0AM");
    // A default-constructed date has no day, year or month name to show, so the result is empty.
    EXPECT_STREQ(FormatDateTimeLocale(1, CDateTime()).GetText(), "");
    EXPECT_STREQ(FormatDateTimeLocale(11, CDateTime()).GetText(), "");
    EXPECT_STREQ(FormatDateTimeLocale(9, CDateTime()).GetText(), "");
}

// Report threads format dates at the same time: every result is its own.
TEST_F(DataFormat, DateTimeLocaleOnManyThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so the elements never move; each thread writes only its own
    // slot and no lock is needed.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            // Each thread has its own date, from 1 January to 8 August, so a buffer shared between
            // calls would show up as another thread's text.
            CDateTime v(MakeDate(2024, t + 1, t + 1), 0);
            std::string expected = FormatDateTimeLocale(20, v).GetText();
            for (int i = 0; i < 2000; ++i)
                if (expected != FormatDateTimeLocale(20, v).GetText())
                    ++failures[t];
        });
    // The counters may be read only after all threads have ended.
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST_F(DataFormat, TypedValues)
{
    // The nodes below store pointers to these locals, which must outlive the loop that formats
    // them.
    int32_t i = -5;
    double d = 2.5;
    uint8_t flag = 1;
    char text[] = "abc";
    uint8_t bytes[] = {0x0A, 0xFF};
    CDateTime date(MakeDate(2024, 5, 5), 0);
    // The size bounds the data: the same "abc" with size 2 gives "ab", whatever its terminator.
    // Binary bytes are written as hex in memory order, and type 4 has no text form, so its result
    // is null.
    struct Case {
        CBTreeNode value;
        const char* text;
    } cases[] = {
        {{.type = CBTreeNode::kInt, .data = &i, .size = 4}, "-5"},
        {{.type = CBTreeNode::kDouble, .data = &d, .size = 8}, "2.5"},
        {{.type = CBTreeNode::kLogical, .data = &flag, .size = 1}, "Истина"},
        {{.type = CBTreeNode::kText, .data = text, .size = 3}, "abc"},
        {{.type = CBTreeNode::kTextNoCase, .data = text, .size = 2}, "ab"},
        {{.type = CBTreeNode::kBinary, .data = bytes, .size = 2}, "0x0AFF"},
        {{.type = CBTreeNode::kDateTime, .data = &date, .size = 8}, "05.05.2024 00:00:00"},
        {{.type = 4, .data = &i, .size = 4}, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(FormatTypedValue(&c.value, nullptr, nullptr, nullptr)), c.text) << c.value.type;
    EXPECT_EQ(Take(FormatTypedValue(nullptr, nullptr, nullptr, nullptr)), "<null>");
}

// Month and day names, the genitive form and the long and short dates agree
// with the Russian locale data of Babel (names compared without regard to
// case: the table capitalises the stand-alone month names).
TEST_F(DataFormat, NamesAgreeWithBabel)
{
    std::string out;
    // The script prints four lines per month, then two per weekday starting with Monday. The loops
    // below consume them strictly in this order, so a change on one side needs the same change on
    // the other. Days 6 to 17 cover both one-digit and two-digit days.
    ASSERT_TRUE(python_peer::Run("import sys, datetime\n"
                                 "from babel import dates\n"
                                 "w = lambda s: sys.stdout.buffer.write((s + '\\n').encode())\n"
                                 "for m in range(1, 13):\n"
                                 "    w(dates.get_month_names('wide', 'stand-alone', 'ru')[m])\n"
                                 "    w(dates.get_month_names('wide', 'format', 'ru')[m])\n"
                                 "    d = datetime.date(2024, m, 5 + m)\n"
                                 "    w(dates.format_date(d, 'long', locale='ru_RU'))\n"
                                 "    w(dates.format_date(d, 'short', locale='ru_RU'))\n"
                                 "for i in range(7):\n"
                                 "    w(dates.get_day_names('wide', 'format', 'ru')[i])\n"
                                 "    w(dates.get_day_names('abbreviated', 'format', 'ru')[i])\n",
                                 "", out))
        << out;
    // Python writes UTF-8 while the formatting routines return code page 1251, so the output is
    // converted once before any comparison.
    std::istringstream lines(Utf8ToCp1251(out));
    auto next = [&] {
        std::string s;
        std::getline(lines, s);
        return s;
    };
    auto lower = [](std::string s) {
        // Cyrillic letters lie above 0x7F in this code page and may be negative as plain char,
        // hence the cast.
        for (char& c : s)
            c = ToLowerChar(static_cast<unsigned char>(c));
        return s;
    };
    for (int m = 1; m <= 12; ++m) {
        CDateTime v(MakeDate(2024, m, 5 + m), 0);
        EXPECT_EQ(lower(FormatDateTimeLocale(9, v).GetText()), lower(next())) << m;
        EXPECT_EQ(FormatDateTimeLocale(8, v).GetText(), next()) << m;
        EXPECT_EQ(FormatDateTimeLocale(20, v).GetText(), next()) << m;
        EXPECT_EQ(FormatDateTimeLocale(21, v).GetText(), next()) << m;
    }
    for (int day = 1; day <= 7; ++day) {  // 1 January 2024 is a Monday
        CDateTime v(MakeDate(2024, 1, day), 0);
        EXPECT_EQ(FormatDateTimeLocale(4, v).GetText(), next()) << day;
        // The table has "Чт" where Babel has lower case, so both sides are lowered.
        EXPECT_EQ(lower(FormatDateTimeLocale(3, v).GetText()), lower(next())) << day;
    }
}

}  // namespace
