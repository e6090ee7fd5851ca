// Reading a column of a record set's current row into an expression value.
#pragma once

class CEvalValue;
class CRecordset;

// Column i of the current row as a value of the kind its ODBC type gives:
// texts and GUIDs a string, exact and approximate numbers and bigint a
// double, integer, smallint and tinyint a long, dates, times and timestamps
// a date-time, bit a logical, binaries a binary value. A NULL leaves the
// empty value of that kind. Any other type: read as text when otherAsText
// is set, else false. False for no such column.
bool RecordsetColumnToValue(CRecordset& recordset, int i, CEvalValue* value, bool otherAsText);
