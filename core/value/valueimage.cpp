// Byte image of a value and OLE Automation dates.
#include "core/value/valueimage.h"

#include <cmath>
#include <cstring>

#include "core/value/evalvalue.h"

namespace {

// An image is a 24-byte header (type at 4, flag at 8, payload at 16, the other bytes zero), the
// name with its NUL, and then a tail: 8 bytes for a date, a 4-byte length and the data for a
// string or binary.
constexpr int32_t kHeaderSize = 24;
constexpr int32_t kTypeOffset = 4;
constexpr int32_t kFlagOffset = 8;
constexpr int32_t kPayloadOffset = 16;

void PutInt32(uint8_t* p, uint32_t v)
{
    // Writing byte by byte fixes the order, lowest byte first, on every machine and needs no
    // alignment; after a name of any length the tail's numbers can start at an odd address.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetInt32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Characters or bytes that follow a string or binary image: the object's
// data, or none when the value holds no object.
const void* TailData(const CEvalValue* v, int32_t* n)
{
    *n = 0;
    if (v->m_type == kEvalString && v->m_value.str) {
        *n = v->m_value.str->GetLength();
        return v->m_value.str->GetText();
    }
    if (v->m_type == kEvalBinary && v->m_value.bin) {
        *n = v->m_value.bin->GetLength();
        return v->m_value.bin->GetData();
    }
    return nullptr;
}

int32_t NameLength(const CEvalValue* v)
{
    return v->m_name ? v->m_name->GetLength() : 0;
}

}  // namespace

int32_t CEvalValue::Serialize(const CEvalValue* value, uint8_t** dest)
{
    // A null dest asks for the size alone. Otherwise *dest must point at a buffer at least that
    // long, as its capacity isn't known here; *dest itself isn't advanced.
    if (!value)
        return 0;
    int32_t nameLength = NameLength(value);
    int32_t tailLength = 0;
    const void* tail = TailData(value, &tailLength);
    // The NUL is counted even without a name. A string "abc" named "x" takes 24 + 1 + 1 + 4 + 3 =
    // 33 bytes.
    int32_t size = kHeaderSize + nameLength + 1;
    if (value->m_type == kEvalDate)
        size += 8;
    else if (value->m_type == kEvalString || value->m_type == kEvalBinary)
        size += 4 + tailLength;
    if (!dest)
        return size;
    if (!*dest)
        return 0;
    uint8_t* p = *dest;
    std::memset(p, 0, kHeaderSize);
    PutInt32(p + kTypeOffset, static_cast<uint32_t>(value->m_type));
    p[kFlagOffset] = value->m_byRef;
    const Payload& v = value->m_value;
    switch (value->m_type) {
    case kEvalShort:
    case kEvalLong: PutInt32(p + kPayloadOffset, static_cast<uint32_t>(v.i)); break;
    case kEvalFloat: std::memcpy(p + kPayloadOffset, &v.f, 4); break;
    case kEvalDouble: std::memcpy(p + kPayloadOffset, &v.d, 8); break;
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte: p[kPayloadOffset] = v.b; break;
    default: break;
    }
    p += kHeaderSize;
    if (nameLength)
        std::memcpy(p, value->m_name->GetText(), static_cast<size_t>(nameLength));
    p += nameLength;
    *p++ = 0;
    if (value->m_type == kEvalDate) {
        PutInt32(p, v.date.date);
        PutInt32(p + 4, static_cast<uint32_t>(v.date.time));
    } else if (value->m_type == kEvalString || value->m_type == kEvalBinary) {
        PutInt32(p, static_cast<uint32_t>(tailLength));
        // With length 0 the tail may be null, which memcpy must not be given.
        if (tailLength)
            std::memcpy(p + 4, tail, static_cast<size_t>(tailLength));
    }
    return size;
}

bool CEvalValue::Deserialize(CEvalValue* value, const uint8_t* image, int32_t length, int32_t* used)
{
    // The shortest image is 25 bytes: the header and the NUL of an empty name.
    if (!value || !image || length < kHeaderSize + 1)
        return false;
    // Everything is checked against the image's length before the value
    // is touched.
    const uint8_t* nameStart = image + kHeaderSize;
    const void* nul = std::memchr(nameStart, 0, static_cast<size_t>(length - kHeaderSize));
    if (!nul)
        return false;
    int32_t nameLength = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - nameStart);
    int32_t pos = kHeaderSize + nameLength + 1;
    int32_t type = static_cast<int32_t>(GetInt32(image + kTypeOffset));
    int32_t tailLength = 0;
    if (type == kEvalDate) {
        if (length - pos < 8)
            return false;
    } else if (type == kEvalString || type == kEvalBinary) {
        if (length - pos < 4)
            return false;
        tailLength = static_cast<int32_t>(GetInt32(image + pos));
        // Comparing with the bytes that remain, rather than adding to pos, can't overflow on a
        // huge length; one with the top bit set arrives negative and is refused first.
        if (tailLength < 0 || tailLength > length - pos - 4)
            return false;
    }

    value->Clear();
    delete value->m_name;
    value->m_name = nameLength ? new CString(reinterpret_cast<const char*>(nameStart), nameLength) : nullptr;
    const uint8_t* payload = image + kPayloadOffset;
    switch (type) {
    case kEvalShort:
    case kEvalLong: value->m_value.i = static_cast<int32_t>(GetInt32(payload)); break;
    case kEvalFloat: std::memcpy(&value->m_value.f, payload, 4); break;
    case kEvalDouble: std::memcpy(&value->m_value.d, payload, 8); break;
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte: value->m_value.b = payload[0]; break;
    case kEvalDate:
        value->m_value.date.SetDateAndTime(GetInt32(image + pos), static_cast<int32_t>(GetInt32(image + pos + 4)));
        pos += 8;
        break;
    case kEvalString:
        // Up to the first NUL, as a text made from the bytes holds.
        value->m_value.str = CEvalText::Make(
            reinterpret_cast<const char*>(image + pos + 4),
            static_cast<int>(strnlen(reinterpret_cast<const char*>(image + pos + 4), static_cast<size_t>(tailLength))));
        // The position moves over the whole stored tail even when the text ended early at a NUL,
        // so that used still gives the end of the image.
        pos += 4 + tailLength;
        break;
    case kEvalBinary:
        value->m_value.bin = new CBinary(image + pos + 4, tailLength);
        pos += 4 + tailLength;
        break;
    default: break;  // automation objects and instances arrive without payload
    }
    value->m_type = type;
    value->m_byRef = image[kFlagOffset];
    if (used)
        *used = pos;
    return true;
}

namespace {

// By DayOrdinal's formula: 1898 * 365 + 474 - 18 + 4 + 334 + 30 = 693594.
constexpr int32_t kOleDayOffset = 693594;  // ordinal of 30 December 1899 (1 January 1 is day 1)
constexpr double kOleMax = 2958465.0;      // 31 December 9999
constexpr double kOleMin = -657434.0;      // 1 January 100

const int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Day 1 is 1 January of year 1 (Gregorian).
int64_t DayOrdinal(int year, int month, int day)
{
    // The divisions count the leap days of the complete years before this one; the table's row
    // takes care of the current year's.
    int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[IsLeapYear(year)][month - 1] + day;
}

}  // namespace

bool DateTimeToOleDate(const CDateTime& value, double* out)
{
    int year = value.GetYear(), month = value.GetMonth(), day = value.GetDay();
    int hour = value.GetHour(), minute = value.GetMinute(), second = value.GetSecond();
    // Month and day are checked before DayOrdinal runs, as it indexes its table with month - 1.
    if (!out || year < 1 || year >= 10000 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || (minute & 64) || (second & 64))
        return false;
    double days = static_cast<double>(DayOrdinal(year, month, day) - kOleDayOffset);
    // The fraction is a magnitude and is subtracted before day 0, as OLE counts the time away from
    // zero: 29 December 1899 at 06:00 is -1.25.
    double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    *out = days >= 0 ? days + fraction : days - fraction;
    return true;
}

bool OleDateToDateTime(double oleDate, CDateTime* out)
{
    if (!out || !(oleDate <= kOleMax && oleDate >= kOleMin))  // NaN fails too
        return false;
    // Half a second, added away from zero, makes the truncation below round to the nearest second;
    // 06:00:01 could otherwise come out just under 21601 and lose a second.
    double rounded = oleDate + (oleDate >= 0 ? 0.5 : -0.5) / 86400.0;
    // Truncating, not flooring, suits the negative dates: -1.25 splits into day -1 and 0.25, not
    // day -2 and 0.75.
    double whole = std::trunc(rounded);
    int32_t seconds = static_cast<int32_t>(std::fabs(rounded - whole) * 86400.0);
    if (seconds >= 86400)
        seconds = 86399;
    // Day 0 of the cycles below is 1 January of year 1.
    int64_t n = static_cast<int64_t>(whole) + kOleDayOffset - 1;
    // The range check keeps n positive (at least 36159), so plain division works. 146097, 36524
    // and 1461 are the days in 400, 100 and 4 years.
    int64_t c400 = n / 146097;
    n %= 146097;
    int64_t c100 = n / 36524;
    // The last day of a 400-year cycle, n = 146096, divides to 4, though centuries run from 0 to
    // 3; it belongs to the last one. The clamp of c1 does the same for 31 December of a leap year.
    if (c100 == 4)
        c100 = 3;
    n -= c100 * 36524;
    int64_t c4 = n / 1461;
    n %= 1461;
    int64_t c1 = n / 365;
    if (c1 == 4)
        c1 = 3;
    n -= c1 * 365;
    int year = static_cast<int>(c400 * 400 + c100 * 100 + c4 * 4 + c1 + 1);
    const int* before = kDaysBeforeMonth[IsLeapYear(year)];
    int month = 1;
    // n is now the day of the year from 0: n = 59 is 1 March in a common year, but 29 February in
    // a leap year, where March starts at 60.
    while (month < 12 && n >= before[month])
        ++month;
    int day = static_cast<int>(n - before[month - 1]) + 1;
    out->SetDateAndTime(MakeDate(year, month, day), seconds * 1000);
    return true;
}
