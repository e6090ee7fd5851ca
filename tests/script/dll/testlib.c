/* A shared library of external functions for the tests: each export
 * follows the exchange interface of dllexchange.h. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "script/objects/dllexchange.h"

static char* CopyText(const char* text)
{
    char* copy = malloc(strlen(text) + 1);
    strcpy(copy, text);
    return copy;
}

static void SetText(TavroDllRecord* record, const char* text)
{
    record->type = 30;
    record->length = (uint32_t)strlen(text);
    record->value.pointer = CopyText(text);
}

/* Sum(a, b, ...): the sum of longs (type 3) and doubles (type 5) as a double. */
int32_t Sum(TavroDllRecord* args, int32_t count, TavroDllRecord* result, TavroDllMessage* msg, void* hdbc)
{
    (void)msg;
    (void)hdbc;
    double sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += args[i].type == 3 ? args[i].value.i4 : args[i].type == 5 ? args[i].value.r8 : 0;
    result->type = 5;
    result->value.r8 = sum;
    return 1;
}

/* Describe(...): "count|type,length,value|..." of the records received
 * (at least one record, even with no arguments). */
int32_t Describe(TavroDllRecord* args, int32_t count, TavroDllRecord* result, TavroDllMessage* msg, void* hdbc)
{
    (void)msg;
    (void)hdbc;
    char text[1024];
    int n = snprintf(text, sizeof text, "%d", count);
    for (int32_t i = 0; i < (count ? count : 1) && n < 900; ++i) {
        const TavroDllRecord* r = &args[i];
        n += snprintf(text + n, sizeof text - (size_t)n, "|%u,%u,", r->type, r->length);
        if (r->type == 3 || r->type == 11)
            n += snprintf(text + n, sizeof text - (size_t)n, "%d", r->value.i4);
        else if (r->type == 30)
            n += snprintf(text + n, sizeof text - (size_t)n, "%.*s", (int)r->length, (const char*)r->value.pointer);
        else if (r->type == 7)
            n += snprintf(text + n, sizeof text - (size_t)n, "%08x:%d", r->value.date.date, r->value.date.ms);
        else if (r->type == 65)
            for (uint32_t k = 0; k < r->length; ++k)
                n += snprintf(text + n, sizeof text - (size_t)n, "%02x", ((const unsigned char*)r->value.pointer)[k]);
    }
    SetText(result, text);
    return 1;
}

/* Refuse(): fails with message 5 and a result of 1. */
int32_t Refuse(TavroDllRecord* args, int32_t count, TavroDllRecord* result, TavroDllMessage* msg, void* hdbc)
{
    (void)args;
    (void)count;
    (void)hdbc;
    result->type = 3;
    result->value.i4 = 1;
    msg->code = 5;
    msg->text = CopyText("нет данных");
    return 0;
}

/* Warn(): succeeds with message 7 and the bytes 01 02 03. */
int32_t Warn(TavroDllRecord* args, int32_t count, TavroDllRecord* result, TavroDllMessage* msg, void* hdbc)
{
    (void)args;
    (void)count;
    (void)hdbc;
    result->type = 65;
    result->length = 3;
    unsigned char* bytes = malloc(3);
    bytes[0] = 1;
    bytes[1] = 2;
    bytes[2] = 3;
    result->value.pointer = bytes;
    msg->code = 7;
    msg->text = CopyText("готово");
    return 1;
}

/* Dbms(): the DBMS name of the connection handed over, "none" without one. */
int32_t Dbms(TavroDllRecord* args, int32_t count, TavroDllRecord* result, TavroDllMessage* msg, void* hdbc)
{
    (void)args;
    (void)count;
    (void)msg;
    char name[128] = "none";
    SQLSMALLINT length = 0;
    if (hdbc && !SQL_SUCCEEDED(SQLGetInfo((SQLHDBC)hdbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        strcpy(name, "error");
    SetText(result, name);
    return 1;
}
