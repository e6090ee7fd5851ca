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
    const CString library = GetOdbcDriverLibrary(driver);
    return StrStrNoCase(library, "psqlodbc") != nullptr;
}
