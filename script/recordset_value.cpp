/*
 * Converts one column of a recordset's current row into a script value, with the column's SQL type
 * deciding which typed getter and setter are used. Character types and GUIDs become text. A false
 * return leaves the value untouched.
 */
#include "script/recordset_value.h"

#include "core/odbc/recordset.h"
#include "core/value/evalvalue.h"

bool RecordsetColumnToValue(CRecordset& recordset, int i, CEvalValue* value, bool otherAsText)
{
    const CColumnInfo* info = recordset.GetColumnInfo(i);
    if (!info || !value)
        return false;
    switch (info->sqlType) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    // A 64-bit integer may not fit the int32_t used for the smaller types, so it travels as a
    // double, which holds every whole number exactly only up to 9007199254740992.
    case SQL_BIGINT: {
        double x = 0;
        recordset.GetColumnDouble(i, x);
        value->SetDouble(x);
        return true;
    }
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT: {
        int32_t n = 0;
        recordset.GetColumnLong(i, n);
        value->SetInt(n);
        return true;
    }
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: {
        CDateTime date;
        recordset.GetColumnDateTime(i, date);
        value->SetDate(date);
        return true;
    }
    case SQL_BIT: {
        uint8_t flag = 0;
        recordset.GetColumnBool(i, flag);
        value->SetLogical(flag ? 1 : 0);
        return true;
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
        CBinary bytes;
        recordset.GetColumnBinary(i, bytes);
        value->SetBinary(bytes);
        return true;
    }
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID: break;
    default:
        // For a type not listed above, the caller chooses between a refusal and the text form.
        if (!otherAsText)
            return false;
        break;
    }
    CString text;
    recordset.GetColumnText(i, text);
    value->SetCString(text);
    return true;
}
