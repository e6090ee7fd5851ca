// ODBC connect strings built item by item ("KEY=value;KEY=value").
#pragma once

#include "core/text/cstring.h"

// The value for a connect string item: values containing ';', '{', '}', '='
// or blanks at either end are put in braces with '}' doubled, so that a
// user name or password can never add or end items of its own.
CString QuoteConnectValue(const char* value);

// The value of a connect string's item, its key matched without regard to
// case, braces taken off ('}}' read as '}'); empty when the item is absent.
CString ConnectItemValue(const char* text, const char* key);

class CConnectString {
public:
    // KEY=value, the value quoted when it needs it (QuoteConnectValue).
    CConnectString& Add(const char* key, const char* value);
    // DRIVER={name} ('}' doubled); a name given in braces is braced once.
    CConnectString& AddDriver(const char* name);
    // KEY=text as the administrator wrote it: a server text may carry items
    // of the driver's own behind a ';' ("host;PORT=5433" for PostgreSQL).
    CConnectString& AddServer(const char* key, const char* text);
    // Fixed items of the program's own, written as they are.
    CConnectString& AddItems(const char* items);

    const CString& GetText() const { return m_text; }

private:
    void Separate();

    CString m_text;
};
