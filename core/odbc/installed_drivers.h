// The ODBC drivers the driver manager has installed (odbcinst.ini), in the
// order it lists them, and what a driver's name or library says of it; the
// data sources of odbc.ini with their entries.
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

struct COdbcDataSource {
    CString name;
    CString driver;  // the driver's name as the data source gives it
};
// The data sources (user, then system), in the order the driver manager
// lists them; empty when there are none.
std::vector<COdbcDataSource> GetOdbcDataSources();
// An entry of a data source's section of odbc.ini; empty when absent.
CString GetOdbcDataSourceValue(const char* dataSource, const char* key);
