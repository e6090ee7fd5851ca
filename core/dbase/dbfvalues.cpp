/*
 * Converts between expression values and the text a dBASE record stores, choosing the conversion
 * by the field's type letter. Writing formats the value and hands it to the CDbfFile; reading
 * takes the field's text and parses it back. The overloads that take a field name look up its
 * number and pass it to the numbered ones, whose HasField check also turns away a number outside
 * the table.
 */
#include "core/dbase/dbfvalues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dbase/dbffile.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"

namespace {

// Nine digits reach 999999999, which fits in 32 bits; ten digits can exceed 2147483647.
constexpr int32_t kWidestInt32Field = 9;

std::string DateDigits(const CDateTime& date)
{
    // Date 0 is the empty date and is stored as eight blanks; 8 March 2024 becomes 20240308.
    if (date.date == 0)
        return std::string(8, ' ');
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    return text;
}

int64_t WholeNumber(const CEvalValue& value)
{
    if (value.IsInt64())
        return value.GetInt64();
    if (value.IsFloat()) {
        const double x = std::trunc(value.GetDouble());
        if (std::isnan(x))
            return 0;
        // Casting a double beyond the 64-bit range is undefined. The bounds lie just inside that
        // range, about 9.223e18, so every value that passes them can be cast.
        if (x >= 9.2e18)
            return INT64_MAX;
        if (x <= -9.2e18)
            return INT64_MIN;
        return static_cast<int64_t>(x);
    }
    // The text is parsed straight to 64 bits, since a double would round whole numbers above 2^53.
    if (value.IsString())
        return std::strtoll(value.GetText(), nullptr, 10);
    return value.GetInt();
}

// Guards every access by number, so Field(n) is reached only with an open table and a number in
// range.
bool HasField(const CDbfFile* table, int32_t n)
{
    return table && table->IsOpen() && n >= 0 && n < table->FieldCount();
}

}  // namespace

int32_t PutDbfFieldValue(CDbfFile* table, const CEvalValue* value, int32_t n)
{
    if (!value || !HasField(table, n))
        return 0;
    const CDbfField& field = table->Field(n);
    switch (field.type) {
    case 'C': {
        CString text;
        value->Format(text, 8);
        return table->PutFieldText(n, text.GetText());
    }
    case 'D': return table->PutFieldText(n, DateDigits(value->GetDate()).c_str());
    case 'L': return table->PutFieldText(n, value->IsTrue() ? "T" : "F");
    case 'M': {
        CString text;
        value->Format(text, 8);
        // The length is passed along, so a memo keeps zero bytes inside its text.
        return table->PutMemo(n, std::string(text.GetText(), static_cast<size_t>(text.GetLength())));
    }
    case 'N':
        if (field.decimals == 0) {
            char text[32];
            // The width of the field, not the type of the value, decides between 64 and 32 bits.
            if (field.length > kWidestInt32Field)
                std::snprintf(text, sizeof text, "%lld", static_cast<long long>(WholeNumber(*value)));
            else
                std::snprintf(text, sizeof text, "%d",
                              value->IsFloat() ? DoubleToInt(value->GetDouble()) : value->GetInt());
            return table->PutFieldText(n, text);
        }
        return table->PutFieldDouble(n, value->GetDouble());
    case 'F': return table->PutFieldDouble(n, value->GetDouble());
    default: return 0;
    }
}

int32_t PutDbfFieldValue(CDbfFile* table, const CEvalValue* value, const char* field)
{
    return table && field ? PutDbfFieldValue(table, value, table->FindField(field)) : 0;
}

bool GetDbfFieldValue(CDbfFile* table, CEvalValue* value, int32_t n)
{
    if (!value || !HasField(table, n))
        return false;
    const CDbfField& field = table->Field(n);
    const std::string text = table->GetFieldText(n);
    switch (field.type) {
    case 'C': value->SetStringBytes(text.data(), static_cast<int>(text.size())); return true;
    case 'D': {
        // Turns a slice of the text into a number, counting a character that is not a digit as 0.
        // From 20240308 the three calls give 2024, 3 and 8; a blank field gives 0, 0, 0, which
        // goes through Validate like any other date.
        auto digits = [&text](size_t from, size_t count) {
            int n = 0;
            for (size_t i = from; i < from + count && i < text.size(); ++i)
                n = n * 10 + (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0);
            return n;
        };
        CDateTime date;
        date.date = MakeDate(digits(0, 4), digits(4, 2), digits(6, 2));
        date.Validate();
        value->SetDate(date);
        return true;
    }
    case 'L': {
        // An empty text counts as a blank, and whatever is not listed below, a question mark
        // included, reads as false.
        const unsigned char c = text.empty() ? ' ' : static_cast<unsigned char>(text[0]);
        // 'И' and 'и' in code page 1251 are 0xC8 and 0xE8.
        value->SetLogical(c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 0xC8 || c == 0xE8 ? 1 : 0);
        return true;
    }
    case 'M': {
        const std::string memo = table->GetMemo(n);
        value->SetStringBytes(memo.data(), static_cast<int>(memo.size()));
        return true;
    }
    case 'N':
        if (field.decimals == 0) {
            const long long whole = std::strtoll(text.c_str(), nullptr, 10);
            // The value's type follows the number as well as the width: in an N(12) field
            // 5000000000 comes back as 64 bits, but 123 as a 32-bit integer.
            if (field.length > kWidestInt32Field && (whole > INT32_MAX || whole < INT32_MIN))
                value->SetInt64(whole);
            else
                value->SetInt(TextToInt(text.c_str()));
            return true;
        }
        value->SetDouble(StrToDouble(text.c_str()));
        return true;
    case 'F': value->SetDouble(StrToDouble(text.c_str())); return true;
    default: return false;
    }
}

bool GetDbfFieldValue(CDbfFile* table, CEvalValue* value, const char* field)
{
    return table && field && GetDbfFieldValue(table, value, table->FindField(field));
}

int32_t PutDbfFieldText(CDbfFile* table, int32_t n, const char* text)
{
    if (!HasField(table, n))
        return 0;
    const char type = table->Field(n).type;
    // Null counts as an empty text for dates and memos. Text for the remaining types, N and F
    // included, goes to the table without being parsed as a number here.
    if (type == 'D')
        return table->PutFieldText(n, DateDigits(CDateTime(text ? text : "", -1)).c_str());
    if (type == 'M')
        return table->PutMemo(n, text ? text : "");
    return table->PutFieldText(n, text);
}
