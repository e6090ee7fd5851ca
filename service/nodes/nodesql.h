// Small database helpers of the node data workers: dates written for SQL,
// dates read back, and the session's day-month order.
#pragma once

#include "core/text/cstring.h"
#include "core/text/datetime.h"

class CDatabase;

// DD.MM.YYYY HH:MM:SS, the form every node data statement writes; an empty
// date is 01.01.1900 00:00:00.
CString NodeDateText(const CDateTime& value);
// Makes the session read DD.MM.YYYY texts as day, month, year.
bool UseDayMonthDates(CDatabase* database);
// Runs the query and reads column `column` of its first row as a date
// (empty for NULL). False with the error text (its two texts joined by a
// blank) when the query fails; *found tells whether a row came back.
bool QueryNodeDate(CDatabase* database, const char* sql, int column, CDateTime& out, bool* found, CString& error);
