// CDateTime from an ODBC timestamp.
#include "core/text/datetime.h"

#include <sqltypes.h>

void CDateTime::FromTimestamp(const tagTIMESTAMP_STRUCT& ts)
{
    // The fraction is in nanoseconds.
    int64_t ms = ((static_cast<int64_t>(ts.hour) * 60 + ts.minute) * 60 + ts.second) * 1000 + ts.fraction / 1000000;
    if (ts.year < 0 || ts.year > 9999 || ts.month > 255 || ts.day > 255) {
        SetEmpty();
        return;
    }
    SetDateAndTime(MakeDate(ts.year, ts.month, ts.day), ms > INT32_MAX ? -1 : static_cast<int32_t>(ms));
}
