// Reading rows of the delivery services (sprexchangeservice) that the
// exchange and the node exchange share.
#pragma once

#include "core/text/cstring.h"

class CTable;

// A field of the current row, trimmed at both ends.
CString ServiceField(const CTable& table, int i);
// "host:port", or the host alone when the port is blank or "0".
CString ServiceHostWithPort(const CString& host, const CString& port);
// The file name after the last folder separator ('/' or '\\'): the name a
// package goes out under.
CString PackageBaseName(const CString& path);
