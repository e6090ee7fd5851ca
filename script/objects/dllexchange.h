/* The exchange records of external library functions, as a library sees
 * them (C and C++). A script's declaration "Name(params) IN library" calls
 * the library's export Name as
 *
 *   int32_t Name(TavroDllRecord* arguments, int32_t count,
 *                TavroDllRecord* result, TavroDllMessage* message, void* hdbc);
 *
 * arguments[0 .. count-1] hold the script's arguments in the order written
 * (at least one zero-filled record is passed, so with no arguments
 * arguments[0] has type 0); result and message are zero-filled; hdbc is the
 * unixODBC connection handle (SQLHDBC) of the script's current database
 * connection, or null. A non-zero return is success.
 *
 * Texts and bytes the library returns (a result of type 30, 65 or 8, a
 * message text) are allocated with malloc; the caller copies and frees
 * them. Argument texts and bytes point at the script value's own buffer:
 * the library reads them and must not write past their length.
 */
#ifndef TAVRO_DLLEXCHANGE_H
#define TAVRO_DLLEXCHANGE_H

#include <stdint.h>

typedef struct TavroDllRecord {
    uint16_t type; /* the language's type code: 2, 3, 4, 5, 7, 9, 11, 16, 17, 30, 65 */
    uint16_t zero;
    uint32_t length; /* type 30: text length in bytes; type 65: byte count; else 0 */
    union {
        int16_t i2;   /* 2 */
        int32_t i4;   /* 3, and 11 (the logical, 0 or 1) */
        float r4;     /* 4 */
        double r8;    /* 5 */
        uint8_t byte; /* 16, 17 */
        struct {
            uint32_t date; /* year << 16 | month << 8 | day */
            int32_t ms;    /* milliseconds of the day */
        } date;            /* 7 */
        void* pointer;     /* 9 the automation object's IDispatch; 30, 65, 8 the data */
        uint64_t raw;
    } value;
} TavroDllRecord;

typedef struct TavroDllMessage {
    int32_t code;
    char* text; /* NUL-terminated, code page 1251, malloc'ed; null for no message */
} TavroDllMessage;

typedef int32_t (*TavroDllFunction)(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result,
                                    TavroDllMessage* message, void* hdbc);

#endif
