// Byte images of values and OLE Automation dates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/python_peer.h"
#include "core/value/evalvalue.h"
#include "core/value/valueimage.h"

namespace {

// Checks the byte image that Serialize writes and Deserialize reads, then the conversion between
// CDateTime and OLE day numbers. ImageOf sizes a buffer with one call and fills it with a second,
// and the tests look at fixed offsets, read the image back, or cut and patch it to see that the
// reader refuses it without touching its target. The date tests share one table of known moments,
// which also feeds a Python script used as an independent reference.
std::vector<uint8_t> ImageOf(const CEvalValue& v)
{
    // Without a buffer argument Serialize only returns the size needed.
    std::vector<uint8_t> image(static_cast<size_t>(CEvalValue::Serialize(&v)));
    uint8_t* p = image.data();
    EXPECT_EQ(CEvalValue::Serialize(&v, &p), static_cast<int32_t>(image.size()));
    // The caller's pointer must not be moved past the written bytes.
    EXPECT_EQ(p, image.data());
    return image;
}

int32_t Int32At(const std::vector<uint8_t>& image, size_t at)
{
    // Fields after the name can sit at odd offsets such as 27, so the bytes are copied rather than
    // read through a cast pointer.
    int32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

TEST(ValueImage, Layout)
{
    std::vector<uint8_t> image = ImageOf(CEvalValue::FromInt(5));
    // 24 bytes of header, with the type at 4 and the number at 16, plus the zero byte that ends an
    // empty name.
    ASSERT_EQ(image.size(), 25u);
    EXPECT_EQ(Int32At(image, 4), kEvalLong);
    EXPECT_EQ(Int32At(image, 16), 5);
    EXPECT_EQ(image[24], 0);

    image = ImageOf(CEvalValue("x", "ab"));
    // 24 for the header, 2 for the name with its zero, 4 for the length and 2 for the text. The
    // text has no zero byte of its own, and the name is stored in upper case.
    ASSERT_EQ(image.size(), 32u);
    EXPECT_EQ(Int32At(image, 4), kEvalString);
    EXPECT_EQ(image[24], 'X');
    EXPECT_EQ(image[25], 0);
    EXPECT_EQ(Int32At(image, 26), 2);
    EXPECT_EQ(std::memcmp(image.data() + 30, "ab", 2), 0);

    CEvalValue date("dt");
    date.SetDate(MakeDate(2020, 5, 6), 1234);
    image = ImageOf(date);
    // An unnamed date takes 33 bytes: header, zero byte, then four bytes each for date and time.
    // The name "DT" adds two and moves the date to 27 and the time to 31.
    ASSERT_EQ(image.size(), 33u + 2);
    EXPECT_EQ(Int32At(image, 27), static_cast<int32_t>(MakeDate(2020, 5, 6)));
    EXPECT_EQ(Int32At(image, 31), 1234);

    CEvalValue noString;
    noString.m_type = kEvalString;  // a string without its object: L = 0
    // 24 + 1 + 4: the length field is written even when it is 0.
    EXPECT_EQ(CEvalValue::Serialize(&noString), 29);
    uint8_t* null = nullptr;
    // A pointer to a null buffer is a failed write and returns 0; it is not taken as a question
    // about the size.
    EXPECT_EQ(CEvalValue::Serialize(&noString, &null), 0);
    EXPECT_EQ(CEvalValue::Serialize(nullptr), 0);
}

TEST(ValueImage, RoundTripsEveryType)
{
    std::vector<CEvalValue> values;
    values.emplace_back("empty");
    CEvalValue v("Имя");
    v.m_type = kEvalNull;
    values.push_back(v);
    // The setters return the value itself, so push_back copies its state at that moment and v can
    // be reused for the next type.
    values.push_back(v.SetShort(-1));
    values.push_back(v.SetInt(-123456));
    values.push_back(v.SetFloat(1.25f));
    values.push_back(v.SetDouble(-2.5e300));
    values.push_back(v.SetDate(MakeDate(1999, 12, 31), 86399999));
    values.push_back(v.SetLogical(1));
    values.push_back(v.SetChar(-3));
    values.push_back(v.SetByte(255));
    values.push_back(v.SetString(std::string("with\0nul", 8).c_str()));
    values.push_back(v.SetString(""));
    // The length is passed explicitly, so the leading zero byte belongs to the value.
    values.push_back(v.SetBytes("\x00\x01\xFF", 3));
    v.SetInt(1);
    v.m_byRef = 1;
    values.push_back(v);
    for (const CEvalValue& original : values) {
        std::vector<uint8_t> image = ImageOf(original);
        // The target starts with a name and a number so that anything Deserialize fails to replace
        // shows up, including a name that should become empty.
        CEvalValue back = CEvalValue::FromNamedInt("old", 9);
        int32_t used = 0;
        ASSERT_TRUE(CEvalValue::Deserialize(&back, image.data(), static_cast<int32_t>(image.size()), &used))
            << original.GetType();
        EXPECT_EQ(used, static_cast<int32_t>(image.size()));
        EXPECT_EQ(back.GetType(), original.GetType());
        EXPECT_EQ(back.m_byRef, original.m_byRef);
        EXPECT_EQ(back.HasNoName(), original.HasNoName());
        if (!original.HasNoName()) {
            EXPECT_STREQ(back.GetName()->GetText(), original.GetName()->GetText());
        }
        // The hex of the raw bytes gives one comparison that works for every type in the list.
        EXPECT_EQ(back.GetBytes().ToHexString(), original.GetBytes().ToHexString()) << original.GetType();
        if (original.GetType() == kEvalDate) {
            EXPECT_TRUE(back.GetDate().IsEqual(original.GetDate()));
        }
    }
}

TEST(ValueImage, ReaderChecksTheImage)
{
    std::vector<uint8_t> image = ImageOf(CEvalValue("name", "text"));
    const int32_t n = static_cast<int32_t>(image.size());
    CEvalValue target = CEvalValue::FromNamedInt("keep", 42);
    // Every cut of the image fails and leaves the target alone.
    for (int32_t cut = 0; cut < n; ++cut) {
        EXPECT_FALSE(CEvalValue::Deserialize(&target, image.data(), cut)) << cut;
        EXPECT_EQ(target.GetInt(), 42);
        // Names are kept in upper case, so "keep" reads back as "KEEP".
        EXPECT_STREQ(target.GetName()->GetText(), "KEEP");
    }
    // A declared length beyond the image, and a negative one.
    for (uint32_t bad : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> copy = image;
        // The length field follows the header and the five bytes of "NAME" with its zero. Only 4
        // bytes of text are there, so 5 is one too many; 0x7FFFFFFF would overflow if added to an
        // offset, and 0xFFFFFFFF is -1 as a signed length.
        std::memcpy(copy.data() + 24 + 5, &bad, 4);
        EXPECT_FALSE(CEvalValue::Deserialize(&target, copy.data(), n)) << bad;
    }
    // A name without its zero byte.
    std::vector<uint8_t> noEnd(40, 'A');
    // No zero byte follows the header here, so the search for the end of the name has to stop at
    // the given size.
    EXPECT_FALSE(CEvalValue::Deserialize(&target, noEnd.data(), 40));
    CEvalValue date;
    date.SetDate(MakeDate(2020, 1, 1), 0);
    std::vector<uint8_t> dateImage = ImageOf(date);
    // One byte short of the 33 an unnamed date needs, which cuts into its time.
    EXPECT_FALSE(CEvalValue::Deserialize(&target, dateImage.data(), 32));
    EXPECT_FALSE(CEvalValue::Deserialize(nullptr, image.data(), n));
    EXPECT_FALSE(CEvalValue::Deserialize(&target, nullptr, n));
    EXPECT_EQ(target.GetInt(), 42);

    // Bytes after the image (the next field of a packet) are not read.
    image.push_back(0xEE);
    int32_t used = 0;
    EXPECT_TRUE(CEvalValue::Deserialize(&target, image.data(), n + 1, &used));
    // The count stops at the end of the image, so a caller can find the next field from it.
    EXPECT_EQ(used, n);
    EXPECT_STREQ(target.GetText(), "text");

    // An impossible date in an image becomes the empty date.
    uint32_t impossible = MakeDate(2021, 2, 30);
    // In an unnamed image the date starts at 25, after the header and one zero byte.
    std::memcpy(dateImage.data() + 25, &impossible, 4);
    ASSERT_TRUE(CEvalValue::Deserialize(&target, dateImage.data(), 33));
    EXPECT_EQ(target.GetDate().date, 0u);
}

TEST(ValueImage, ObjectsArriveWithoutPayload)
{
    for (int32_t type : {kEvalDispatch, kEvalObject}) {
        CEvalValue v;
        v.m_type = type;
        std::vector<uint8_t> image = ImageOf(v);
        // Just the header and the empty name: an object type adds no payload.
        EXPECT_EQ(image.size(), 25u);
        std::memset(image.data() + 16, 0xAB, 8);  // a sender's pointer bytes are never used
        CEvalValue back;
        ASSERT_TRUE(CEvalValue::Deserialize(&back, image.data(), 25));
        EXPECT_EQ(back.GetType(), type);
        EXPECT_EQ(back.m_value.object, nullptr);
    }
}

// A calendar moment and its OLE number: whole days from 30 December 1899, with the time of day as
// the fraction.
struct OleCase {
    int year, month, day, hour, minute, second;
    double ole;
};

// Before day zero the fraction still counts forward within the day: -1.25 is day -1 plus a quarter
// day, 29 December 06:00, not 28 December 18:00. The last row groups include both ends of the
// range, the years 100 and 9999.
const OleCase kOleCases[] = {
    {1899, 12, 30, 0, 0, 0, 0.0},     {1899, 12, 31, 12, 0, 0, 1.5}, {1899, 12, 29, 6, 0, 0, -1.25},
    {1900, 1, 1, 0, 0, 0, 2.0},       {1900, 3, 1, 0, 0, 0, 61.0},   {2000, 2, 29, 18, 0, 0, 36585.75},
    {9999, 12, 31, 0, 0, 0, 2958465}, {100, 1, 1, 0, 0, 0, -657434}, {1600, 2, 29, 0, 0, 0, -109512},
};

TEST(ValueImage, OleDates)
{
    for (const OleCase& c : kOleCases) {
        CDateTime d(MakeDate(c.year, c.month, c.day), (c.hour * 3600 + c.minute * 60 + c.second) * 1000);
        // 99 is the number of no row, so an output left unwritten is noticed.
        double ole = 99;
        ASSERT_TRUE(DateTimeToOleDate(d, &ole)) << c.year;
        EXPECT_DOUBLE_EQ(ole, c.ole) << c.year << "-" << c.month << "-" << c.day;
        CDateTime back;
        ASSERT_TRUE(OleDateToDateTime(c.ole, &back)) << c.ole;
        EXPECT_TRUE(back.IsEqual(d)) << c.ole << " gave " << back.date << " " << back.time;
    }
    CDateTime out;
    ASSERT_TRUE(OleDateToDateTime(1.99999, &out));  // 23:59:59.1 rounds down
    EXPECT_EQ(out.date, MakeDate(1899, 12, 31));
    EXPECT_EQ(out.time, (23 * 3600 + 59 * 60 + 59) * 1000);
    ASSERT_TRUE(OleDateToDateTime(0.999999, &out));  // 23:59:59.9 rounds into the next day
    EXPECT_EQ(out.date, MakeDate(1899, 12, 31));
    // Rounding up to 86400 seconds must carry into the date, or the time would be 24:00:00.
    EXPECT_EQ(out.time, 0);
    // 2958465 itself is the upper limit, so even noon of 31 December 9999 is refused; -657435 is
    // one day before the first valid date.
    for (double bad : {3000000.0, 2958465.5, -657435.0, std::nan("")})
        EXPECT_FALSE(OleDateToDateTime(bad, &out)) << bad;
    double ole;
    EXPECT_FALSE(DateTimeToOleDate(CDateTime(), &ole));  // the empty date has no number
    CDateTime late;
    late.date = MakeDate(10000, 1, 1);
    EXPECT_FALSE(DateTimeToOleDate(late, &ole));
    late.date = MakeDate(2021, 2, 29);
    EXPECT_FALSE(DateTimeToOleDate(late, &ole));
    // The date is made valid again so that the time, one millisecond past the last of the day, is
    // the only reason to refuse.
    late.date = MakeDate(2021, 2, 1);
    late.time = 24 * kMsPerHour;
    EXPECT_FALSE(DateTimeToOleDate(late, &ole));
}

// The same numbers through Python's datetime(1899,12,30)+timedelta, the
// reference of the OLE convention (fractions of negative days counted away
// from zero).
TEST(ValueImage, OleDatesAgreeWithPython)
{
    std::ostringstream input;
    // 17 significant digits carry a double through text without loss, so Python reads the very
    // same number.
    input.precision(17);
    std::vector<double> numbers;
    for (const OleCase& c : kOleCases)
        numbers.push_back(c.ole);
    for (double x : {1.99999, 45000.123456, -700.75, 12345.5, 0.25, -1.75})
        numbers.push_back(x);
    for (double x : numbers)
        input << x << "\n";
    // The script adds half a second away from zero and then truncates, which rounds to the nearest
    // second. For -1.75 it gets day -1 and 64800 seconds, that is 29 December 1899 18:00.
    const char* script = R"(import sys, datetime, math
for line in open(sys.argv[1]):
    x = float(line)
    x += (0.5 if x >= 0 else -0.5) / 86400
    whole = math.trunc(x)
    seconds = int(abs(x - whole) * 86400)
    d = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=whole, seconds=seconds)
    print(d.strftime('%Y %m %d %H %M %S').lstrip())
)";
    std::string output;
    ASSERT_TRUE(python_peer::Run(script, input.str(), output)) << output;
    std::istringstream lines(output);
    // The script prints one line per number in input order, so the two sequences are read side by
    // side.
    for (double x : numbers) {
        int y, mo, d, h, mi, s;
        ASSERT_TRUE(lines >> y >> mo >> d >> h >> mi >> s) << x;
        CDateTime mine;
        ASSERT_TRUE(OleDateToDateTime(x, &mine)) << x;
        EXPECT_EQ(mine.date, MakeDate(y, mo, d)) << x;
        EXPECT_EQ(mine.time, (h * 3600 + mi * 60 + s) * 1000) << x;
        double ole;
        CDateTime whole(MakeDate(y, mo, d), (h * 3600 + mi * 60 + s) * 1000);
        ASSERT_TRUE(DateTimeToOleDate(whole, &ole));
        // The moment was rounded to whole seconds, so the number may be off by up to half a
        // second; 0.6 leaves a little room.
        EXPECT_NEAR(ole, x, 0.6 / 86400) << x;
    }
}

}  // namespace
