#pragma once

// One field of a table or cursor bound to one result column while a query's
// rows are loaded: the recordset writes each fetched value into the member
// that matches the field's type.

#include <cstdint>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "platform/kernel/odbc.h"

struct QueryFieldBinding {
    int field = 0;
    int column = 0;
    int type = 0;
    CString text;
    CBinary bytes;
    int32_t integer = 0;
    double number = 0;
    uint8_t flag = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
};
