// OLE Automation dates of values: days since 30 December 1899, the fraction
// being the time of day (subtracted for days before that date). The byte
// image of a value is CEvalValue::Serialize / Deserialize.
#pragma once

#include "core/text/datetime.h"

// False for an impossible date or time (year 10000 or later, a month or day
// out of range, an hour above 23, a minute or second of 64 or more);
// milliseconds are dropped.
bool DateTimeToOleDate(const CDateTime& value, double* out);
// False outside 1 January 100 .. 31 December 9999 (-657434 .. 2958465);
// the time is rounded to the nearest second.
bool OleDateToDateTime(double oleDate, CDateTime* out);
