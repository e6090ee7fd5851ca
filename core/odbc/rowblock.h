// The bound column arrays of a record set that fetches its rows in blocks:
// one SQLFetchScroll fills up to `rows` rows of every column (column-wise
// binding), and moving through the block copies one row into the value
// holders without another call into the driver.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/odbc.h"

struct RowBlockColumn {
    int32_t cType = 0;
    int32_t kind = 0;   // kTargetRaw, kTargetString or kTargetBinary
    int32_t width = 0;  // bytes of one row's element
    int32_t piece = 0;  // texts and binaries: the bytes of a value the element holds
    std::vector<uint8_t> data;
    std::vector<SQLLEN> indicators;
};

struct CRowBlock {
    // A block holds about this many bytes of values, and at most kMaxRows rows.
    static constexpr int32_t kTargetBytes = 1 << 20;
    static constexpr int32_t kMaxRows = 512;

    int32_t rows = 1;      // rows per fetch
    SQLULEN fetched = 0;   // rows the last fetch delivered
    int32_t current = -1;  // row of the block the record set stands on
    int32_t failRow = -1;  // row at which the last fetch's failure shows (-1: none)
    SQLRETURN failCode = SQL_SUCCESS;
    CString failText;         // the error text of that failure
    bool positioned = false;  // a row other than the block's first needs SQLSetPos before SQLGetData
    std::vector<SQLUSMALLINT> status;
    std::vector<RowBlockColumn> columns;
};

// Bytes of a fixed-size C type's value; 0 for the others.
inline int32_t CTypeFixedSize(int32_t cType)
{
    switch (cType) {
    case SQL_C_BIT: return 1;
    case SQL_C_SLONG: return 4;
    case SQL_C_SSHORT: return 2;
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT: return 8;
    case SQL_C_TIMESTAMP: return static_cast<int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
    default: return 0;
    }
}

// The first piece of a text or binary value read: min(column size, chunk).
inline int32_t FirstValuePiece(int32_t columnSize, int32_t chunk)
{
    return columnSize > 0 && columnSize < chunk ? columnSize : chunk;
}
