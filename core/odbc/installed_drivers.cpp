/*
 * Asks the ODBC driver manager for the installed drivers and the data sources, and reads single
 * entries of odbcinst.ini and odbc.ini through its profile calls. The functions keep no state
 * between calls; IsPostgresOdbcDriver falls back on GetOdbcDriverLibrary when the given text alone
 * does not settle the matter.
 */
#include "core/odbc/installed_drivers.h"

#include <string>

#include "core/text/textutil.h"
#include "platform/kernel/odbc.h"

#include <odbcinst.h>

std::vector<CString> GetInstalledOdbcDrivers()
{
    std::vector<CString> names;
    // Names separated by NULs, the list ended by one more; grown until it fits.
    for (WORD size = 4096; size != 0 && size <= 32768; size = static_cast<WORD>(size * 2)) {
        std::string buffer(size, '\0');
        WORD used = 0;
        if (!SQLGetInstalledDrivers(buffer.data(), size, &used))
            return names;
        // A list that comes within two bytes of the buffer size may have been cut, so it is asked
        // for again with twice the room. The sizes tried are 4096, 8192, 16384 and 32768; doubling
        // the last wraps a WORD to 0, which ends the loop with an empty result.
        if (used + 2u >= size)
            continue;
        for (const char* p = buffer.c_str(); *p; p += std::char_traits<char>::length(p) + 1)
            names.emplace_back(p);
        return names;
    }
    return names;
}

CString GetOdbcDriverLibrary(const char* name)
{
    if (!name || !*name)
        return CString();
    char path[1024] = {};
    SQLGetPrivateProfileString(name, "Driver", "", path, sizeof path, "odbcinst.ini");
    return CString(path);
}

bool IsPostgresOdbcDriver(const char* driver)
{
    if (!driver || !*driver)
        return false;
    if (StrStrNoCase(driver, "postgres") || StrStrNoCase(driver, "psqlodbc"))
        return true;
    // An installed driver may carry any name, so its library is looked up as well: "Sales" still
    // counts when its Driver entry contains psqlodbc.
    const CString library = GetOdbcDriverLibrary(driver);
    return StrStrNoCase(library, "psqlodbc") != nullptr;
}

std::vector<COdbcDataSource> GetOdbcDataSources()
{
    std::vector<COdbcDataSource> sources;
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return sources;
    // The version has to be set before SQLDataSources, which needs an environment that has one.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR driver[512];
    SQLSMALLINT nameLength = 0, driverLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST; SQL_SUCCEEDED(
             SQLDataSources(env, direction, name, sizeof name, &nameLength, driver, sizeof driver, &driverLength));
         direction = SQL_FETCH_NEXT)
        sources.push_back(
            {CString(reinterpret_cast<const char*>(name)), CString(reinterpret_cast<const char*>(driver))});
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return sources;
}

CString GetOdbcDataSourceValue(const char* dataSource, const char* key)
{
    if (!dataSource || !*dataSource || !key || !*key)
        return CString();
    char value[1024] = {};
    SQLGetPrivateProfileString(dataSource, key, "", value, sizeof value, "odbc.ini");
    return CString(value);
}
