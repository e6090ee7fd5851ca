/*
 * Fetches one ODBC diagnostic record at a time and strips the bracketed component names from its
 * text; a caller steps the record number up from 1 until ReadDiagRecord returns false.
 */
#include "core/odbc/odbcdiag.h"

#include <cstring>

const char* StripDiagPrefixes(const char* message, CString* prefixes)
{
    const char* p = message ? message : "";
    while (*p == '[') {
        const char* close = std::strchr(p, ']');
        if (!close)
            break;
        // Each prefix is added, brackets included, to what the string already holds; a caller that
        // wants this message's prefixes alone passes an empty string.
        if (prefixes)
            prefixes->Append(p, static_cast<int>(close - p + 1));
        p = close + 1;
        if (*p == ' ')
            ++p;
    }
    return p;
}

bool ReadDiagRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, OdbcDiagRecord* record)
{
    if (!handle)
        return false;
    // Message buffer of 511 characters, as the system has always read them.
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    SQLCHAR state[6] = {};
    record->native = 0;
    const SQLRETURN rc = SQLGetDiagRec(handleType, handle, number, state, &record->native, message, 511, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return false;
    std::memcpy(record->state, state, sizeof record->state);
    record->state[5] = '\0';
    record->message = reinterpret_cast<const char*>(message);
    return true;
}
