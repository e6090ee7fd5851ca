// Field type codes shared by local tables, data cursors and record-set reads.
#pragma once

#include <cstdint>

enum FieldType : int32_t {
    FIELD_CHAR = 1,
    FIELD_INT = 2,
    FIELD_FLOAT = 3,  // held as a double
    FIELD_DATETIME = 4,
    FIELD_LOGICAL = 5,
    FIELD_TEXT = 6,
    FIELD_BINARY = 7,
    FIELD_DATETIME2 = 10,  // a second date-time code that no field list declares
    FIELD_DOUBLE = 11,
    FIELD_LONGBINARY = 12,  // data cursors only
    FIELD_EVALVALUE = 20,   // an expression-language value (conversion target only)
};
