#include "exchange/servicerow.h"

#include "core/tables/table.h"

CString ServiceField(const CTable& table, int i)
{
    CString text = table.GetFieldText(i);
    text.TrimLeft();
    text.TrimRight();
    return text;
}

CString ServiceHostWithPort(const CString& host, const CString& port)
{
    if (port.IsEmpty() || port == "0")
        return host;
    return host + ":" + port;
}
