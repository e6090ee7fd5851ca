// Date texts as strings.
#include "core/text/alloc.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"

namespace {
// Copies the heap text and then releases the block; a null text becomes an empty string.
CString TakeText(char* text)
{
    CString r(text ? text : "");
    MemRealloc(text, 0, false);
    return r;
}
}  // namespace

CString DateToString(uint32_t date, int32_t time, int order, char sep)
{
    // The validated fields are passed on, not the raw arguments, so 31 April is formatted as an
    // empty date.
    CDateTime value(date, time);  // validated
    return TakeText(DateToText(value.date, value.time, order, sep));
}

CString DateTimeToString(uint32_t date, int32_t time, int order, char sep)
{
    CDateTime value(date, time);
    return TakeText(DateTimeToText(value.date, value.time, order, sep));
}
