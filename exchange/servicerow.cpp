/*
 * Trims service fields, joins host and port, and cuts a path to its file name: "a/b\c.zip" gives
 * "c.zip", and a path ending in a separator gives an empty name.
 */
#include "exchange/servicerow.h"

#include <string>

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

CString PackageBaseName(const CString& path)
{
    const std::string text = path.GetText();
    const size_t at = text.find_last_of("/\\");
    return at == std::string::npos ? path : CString(text.substr(at + 1).c_str());
}
