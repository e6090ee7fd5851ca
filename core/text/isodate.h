// ISO 8601 texts of a date and time: the extended form that JSON and XML
// output write, and the basic form of SQL literals.
#pragma once

#include "core/text/cstring.h"
#include "core/text/datetime.h"

// "YYYY-MM-DDThh:mm:ss" (four-digit year, two digits for the rest).
CString IsoDateTimeText(const CDateTime& date);
// 'YYYYMMDD hh:mm:ss' with its apostrophes: a date literal that SQL Server
// and PostgreSQL read alike under any date format.
CString SqlDateTimeLiteral(const CDateTime& date);
