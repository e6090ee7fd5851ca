// The ISO 8601 text of a date and time that JSON and XML output write.
#pragma once

#include "core/text/cstring.h"
#include "core/text/datetime.h"

// "YYYY-MM-DDThh:mm:ss" (four-digit year, two digits for the rest).
CString IsoDateTimeText(const CDateTime& date);
