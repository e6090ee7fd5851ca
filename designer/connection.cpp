/*
 * Puts together ODBC connection strings in two ways: by filling the markers of a string already
 * written, or by adding the login values as items to a CConnectString. Both ways ask
 * IsPostgresOdbcDriver about the driver, because the port travels as an item of its own there and
 * is glued to the server name otherwise. ConnectStringDriver is the small parser that finds the
 * driver in finished text for the first way.
 */
#include "designer/connection.h"

#include <cstring>
#include <string>

#include "core/odbc/connectstring.h"
#include "core/odbc/installed_drivers.h"
#include "core/text/textutil.h"

namespace {

constexpr const char* kSqlServerDriver = "SQL SERVER";

// The port behind the server for drivers that read "host,port".
CString PortSuffix(const CString& port)
{
    if (port.IsEmpty())
        return CString();
    // The emptiness test above makes this first character readable. "1433" becomes ",1433", while
    // ",1433" and ":1433" come back unchanged.
    const char first = port.GetText()[0];
    return first == ',' || first == ':' ? port : CString(",") + port;
}

void AddServerAndPort(CConnectString& text, const LoginValues& v, bool postgres)
{
    if (postgres) {
        text.AddServer("SERVER", v.server);
        if (!v.port.IsBlank())
            text.Add("PORT", v.port);
    } else {
        text.AddServer("SERVER", CString(v.server) + PortSuffix(v.port));
    }
}

}  // namespace

CString ConnectStringDriver(const char* connect)
{
    // A null string counts as empty, so the loop does not start and the answer is empty.
    const std::string text(connect ? connect : "");
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ';'))
            ++at;
        const size_t equals = text.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string key = text.substr(at, equals - at);
        size_t end = equals + 1;
        std::string value;
        if (end < text.size() && text[end] == '{') {
            // A braced value ends at a '}' that is not doubled.
            for (++end; end < text.size(); ++end) {
                // Inside braces "}}" stands for one '}': {a}}b} is read as a}b. The first of the
                // pair is stepped over and the second is added.
                if (text[end] == '}' && !(end + 1 < text.size() && text[end + 1] == '}'))
                    break;
                if (text[end] == '}')
                    ++end;
                value += text[end];
            }
            // Text between the closing brace and the next ';' is skipped. An unclosed brace leaves
            // end at the size of the text, so this finds nothing and the scan stops after this
            // item.
            end = text.find(';', end);
        } else {
            const size_t semicolon = text.find(';', end);
            value = text.substr(end, semicolon == std::string::npos ? std::string::npos : semicolon - end);
            end = semicolon;
        }
        if (SameTextNoCase(CString(key.c_str()).GetText(), "DRIVER"))
            return CString(value.c_str());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return CString();
}

CString CompleteConnectString(const CString& connect, const CString& user, const CString& password, const CString& port)
{
    CString text = connect;
    if (!user.IsBlank()) {
        if (StrStrNoCase(text, "%USERNAME%"))
            text.ReplaceNoCase("%USERNAME%", QuoteConnectValue(user));
        else
            text += CString(";UID=") + QuoteConnectValue(user);
    }
    if (!password.IsBlank() || !user.IsBlank()) {
        // This marker is matched in exact case, unlike the other two.
        if (std::strstr(text, "%PASSWORD%"))
            text.Replace("%PASSWORD%", QuoteConnectValue(password));
        else
            text += CString(";PWD=") + QuoteConnectValue(password);
    }
    if (StrStrNoCase(text, "%PORT%")) {
        // The driver is read from the text as completed so far. SERVER=db%PORT% with port 5432
        // becomes SERVER=db,5432, or for PostgreSQL SERVER=db with a PORT item at the end. Without
        // the marker the port is not used.
        if (IsPostgresOdbcDriver(ConnectStringDriver(text))) {
            text.ReplaceNoCase("%PORT%", "");
            if (!port.IsBlank())
                text += CString(";PORT=") + QuoteConnectValue(port);
        } else {
            text.ReplaceNoCase("%PORT%", PortSuffix(port));
        }
    }
    return text;
}

CString BuildLoginConnectString(const LoginValues& v)
{
    CConnectString text;
    const CString driver = v.driver.IsBlank() ? CString(kSqlServerDriver) : v.driver;
    text.AddDriver(driver);
    AddServerAndPort(text, v, IsPostgresOdbcDriver(driver));
    text.Add("UID", v.user).Add("PWD", v.password).Add("DATABASE", v.database).AddItems("AutoTranslate=No");
    return text.GetText();
}

CString BuildTestConnectString(const LoginValues& v, const char* database)
{
    CConnectString text;
    const CString driver = v.driver.IsBlank() ? CString(kSqlServerDriver) : v.driver;
    text.AddDriver(driver);
    AddServerAndPort(text, v, IsPostgresOdbcDriver(driver));
    text.Add("UID", v.user).Add("PWD", v.password).AddItems("APP=TApplication");
    text.Add("DATABASE", database).AddItems("AutoTranslate=No");
    return text.GetText();
}
