// Values of the expression language put into and read out of the fields of
// a dBASE record. N fields without decimals up to 9 digits hold 32-bit
// integers; wider ones (barcodes, large sums) go through 64 bits, so no
// digit is lost on the way in or out.
#pragma once

#include <cstdint>

class CDbfFile;
class CEvalValue;

// Puts the value into a field of the record buffer (C: its text, D:
// YYYYMMDD, L: T or F, M: the memo text, N: a whole number or, with
// decimals, a double, F: a double): the file's code; 0 and nothing done for
// a missing value, table or field.
int32_t PutDbfFieldValue(CDbfFile* table, const CEvalValue* value, int32_t field);
int32_t PutDbfFieldValue(CDbfFile* table, const CEvalValue* value, const char* field);

// Reads a field of the record buffer into the value; false, with the value
// unchanged, for a missing table or field or an unknown type.
bool GetDbfFieldValue(CDbfFile* table, CEvalValue* value, int32_t field);
bool GetDbfFieldValue(CDbfFile* table, CEvalValue* value, const char* field);

// Puts a text into a field as the loaders do: D fields read it as a date
// (any date order) and store YYYYMMDD, M fields as the memo, others as it is.
int32_t PutDbfFieldText(CDbfFile* table, int32_t field, const char* text);
