// The designer's connection strings: completing a given one with the user,
// password and port, and building those of the login dialog, item by item
// so that no typed value can add items of its own.
#pragma once

#include "core/text/cstring.h"

// What the login dialog's strings are made of.
struct LoginValues {
    CString driver;  // blank: SQL Server's
    CString server;
    CString port;
    CString user;
    CString password;
    CString database;
};

// The driver a connect string names (its DRIVER item, without braces);
// empty when it names none.
CString ConnectStringDriver(const char* connect);

// A connection string given on the command line, completed: with a user,
// "%USERNAME%" (in any case) becomes it, else ";UID=" and it are appended;
// with a user or a password, "%PASSWORD%" becomes the password, else
// ";PWD=" and it are appended (empty when none was given); "%PORT%"
// becomes the port. Values go in quoted as connect string values. A port
// follows the server behind a ',' unless it begins with ',' or ':'; for
// PostgreSQL's driver, which reads no "host,port", it becomes a PORT= item.
CString CompleteConnectString(const CString& connect, const CString& user, const CString& password,
                              const CString& port);

// The designer's string from the login dialog: the chosen driver (SQL
// Server's when none), the server with its port, user, password and
// database, and "AutoTranslate=No".
CString BuildLoginConnectString(const LoginValues& values);

// The dialog's test connection: the server's own database ("master"; on
// PostgreSQL the database named, or "postgres" when none is), with the
// application name TApplication.
CString BuildTestConnectString(const LoginValues& values, const char* database);
