// The ODBC drivers the driver manager has installed (odbcinst.ini), in the
// order it lists them, and what a driver's name or library says of it.
#pragma once

#include <vector>

#include "core/text/cstring.h"

// The installed drivers' names; empty when none are installed or the list
// cannot be read.
std::vector<CString> GetInstalledOdbcDrivers();
// The library file (the "Driver" entry) of an installed driver; empty when
// the driver is not installed.
CString GetOdbcDriverLibrary(const char* name);
// Whether a driver (an installed name, or a library path as connect strings
// may give it) is PostgreSQL's: psqlODBC reads a port only from a PORT= item.
bool IsPostgresOdbcDriver(const char* driver);
