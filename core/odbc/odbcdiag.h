// Reading ODBC diagnostics into the system's texts.
#pragma once

#include "platform/kernel/odbc.h"

#include "core/text/cstring.h"

// The message without its leading "[component]" prefixes (each with one
// blank after its closing bracket); an opening bracket that never closes
// stops the stripping. When prefixes is not null it receives the removed
// bracketed components ("[unixODBC][Driver Manager]").
const char* StripDiagPrefixes(const char* message, CString* prefixes = nullptr);

// One diagnostic record.
struct OdbcDiagRecord {
    char state[6];
    SQLINTEGER native;
    CString message;  // as the driver gave it, prefixes included
};

// Record `number` (from 1) of a handle; false when there is none.
bool ReadDiagRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, OdbcDiagRecord* record);
