/*
 * Wraps a forward-only recordset and turns the columns of the current row into values or text.
 * Open creates the recordset, Next moves to a row and must return true before a field is read, and
 * the getters pick their conversion by the column's C type. A failed fetch is remembered and stops
 * further reading until the next Open. Without a recordset the getters give an empty result, 0 or
 * -1.
 */
#include "exchange/selectedrows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/binary.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/odbc.h"

SelectedRows::SelectedRows() = default;
SelectedRows::~SelectedRows() = default;

bool SelectedRows::Open(CDatabase* database, const char* sql)
{
    m_failed = false;
    m_error.Empty();
    m_rs = std::make_unique<CRecordset>(database);
    if (!m_rs->Open(sql, kOpenForwardOnly, kRsReadRows)) {
        // The text is copied before reset destroys the recordset that supplies it. With m_rs null,
        // Next then returns false.
        m_error = m_rs->GetErrorText();
        m_rs.reset();
        return false;
    }
    return true;
}

bool SelectedRows::Next()
{
    if (!m_rs || m_failed)
        return false;
    m_rs->Move();
    if (!m_rs->IsEOF())
        return true;
    // The normal end and a broken fetch both show up as EOF; the last return code tells them
    // apart, SQL_NO_DATA being the normal end.
    const SQLRETURN last = m_rs->GetLastReturn();
    if (last != SQL_NO_DATA && !SQL_SUCCEEDED(last)) {
        // The result broke off: the rows so far were delivered.
        m_failed = true;
        m_error = m_rs->GetErrorText();
    }
    return false;
}

int64_t SelectedRows::DriverRowCount() const
{
    return m_rs ? m_rs->GetResultRowCount() : -1;
}

int SelectedRows::GetFieldCount() const
{
    return m_rs ? m_rs->GetColumnCount() : 0;
}

int SelectedRows::GetFieldIndex(const char* name) const
{
    return m_rs ? m_rs->FindColumn(name) : -1;
}

bool SelectedRows::IsFieldNull(int i) const
{
    return m_rs && m_rs->IsColumnNull(i);
}

void SelectedRows::GetFieldAsValue(int i, CEvalValue* value)
{
    if (!m_rs || !value)
        return;
    // A NULL reads as the type's empty value, as a table stores it.
    switch (m_rs->GetColumnCType(i)) {
    case SQL_C_SLONG: {
        // Preset, so that a column the getter leaves unwritten gives 0; the double and the bit
        // below do the same.
        int32_t n = 0;
        m_rs->GetColumnLong(i, n);
        value->SetInt(n);
        break;
    }
    case SQL_C_DOUBLE: {
        double x = 0;
        m_rs->GetColumnDouble(i, x);
        value->SetDouble(x);
        break;
    }
    case SQL_C_BIT: {
        uint8_t flag = 0;
        m_rs->GetColumnBool(i, flag);
        value->SetLogical(flag != 0);
        break;
    }
    case SQL_C_TIMESTAMP: {
        CDateTime t;
        if (!m_rs->GetColumnDateTime(i, t)) {
            // The empty date is made by converting a zeroed timestamp, so it has the form
            // FromTimestamp gives.
            tagTIMESTAMP_STRUCT empty;
            std::memset(&empty, 0, sizeof empty);
            t.FromTimestamp(empty);
        }
        value->SetDate(t.date, t.time);
        break;
    }
    case SQL_C_BINARY: {
        CBinary bytes;
        m_rs->GetColumnBinary(i, bytes);
        value->SetBytes(bytes.GetData(), bytes.GetLength());
        break;
    }
    default: {
        CString text;
        m_rs->GetColumnText(i, text);
        // Up to a NUL, as a table keeps a text.
        value->BindText()->SetString(text.GetText(), static_cast<int>(std::strlen(text.GetText())));
        break;
    }
    }
}

CString SelectedRows::GetFieldText(int i)
{
    if (!m_rs)
        return CString();
    // Text columns need no CEvalValue: FormatField reads them directly and cuts them at a NUL.
    if (m_rs->GetColumnCType(i) == SQL_C_CHAR) {
        CString text;
        FormatField(i, text);
        return text;
    }
    CEvalValue value;
    GetFieldAsValue(i, &value);
    switch (m_rs->GetColumnCType(i)) {
    case SQL_C_SLONG:
    case SQL_C_BIT: return IntToString(value.GetInt());
    case SQL_C_DOUBLE: return DoubleToString(*value.GetDoublePtr(), 2);
    case SQL_C_TIMESTAMP: {
        const CDateTime* t = value.GetDatePtr();
        return DateToString(t->date, t->time, 0, '.');
    }
    case SQL_C_BINARY: {
        CBinary bytes;
        m_rs->GetColumnBinary(i, bytes);
        return BytesToHexString(bytes.GetData(), bytes.GetLength());
    }
    default: return value.GetText();
    }
}

int SelectedRows::GetFieldInt(int i)
{
    if (m_rs && m_rs->GetColumnCType(i) == SQL_C_SLONG) {
        int32_t n = 0;
        m_rs->GetColumnLong(i, n);
        return n;
    }
    // Other types go through their text: "12.50" gives 12, and a text without a leading number
    // gives 0.
    return std::atoi(GetFieldText(i).GetText());
}

void SelectedRows::FormatField(int i, CString& out)
{
    out.Empty();
    if (!m_rs)
        return;
    switch (m_rs->GetColumnCType(i)) {
    case SQL_C_SLONG: {
        int32_t n = 0;
        m_rs->GetColumnLong(i, n);
        out = IntToString(n);
        return;
    }
    case SQL_C_DOUBLE: {
        double x = 0;
        m_rs->GetColumnDouble(i, x);
        out = FixedToString(x, 8, '.');
        // A text with '#' in it, a NaN or an infinity would not read back as a number, so 0.00 is
        // written.
        if (out.Find("#") >= 0 || std::isnan(x) || std::isinf(x))
            out = "0.00";
        return;
    }
    case SQL_C_CHAR:
        // The lengths differ just when a NUL lies inside: "ab", NUL, "cd" has length 5 but strlen
        // 2, and becomes "ab".
        m_rs->GetColumnText(i, out);
        // Up to a NUL, as a table keeps a text.
        if (static_cast<int>(std::strlen(out.GetText())) != out.GetLength())
            out = CString(out.GetText());
        return;
    // The remaining types use the value's own Format; the shortcuts above must give the same text
    // as this call would.
    default: {
        CEvalValue value;
        GetFieldAsValue(i, &value);
        value.Format(out, 8, 4, true);
        return;
    }
    }
}
