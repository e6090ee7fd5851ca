// Completing a given connection string with the user, password and port,
// and the strings of the login dialog: values go in as quoted items.
#include <gtest/gtest.h>

#include <string>

#include "designer/connection.h"
#include "support/pg_cluster.h"

TEST(DesignerConnection, GivenStringsAreCompleted)
{
    testsupport::UseTestOdbcIni();
    const char* sd = "DRIVER=SQL SERVER;SERVER=SRV%PORT%;UID=%USERNAME%;PWD=%PASSWORD%;DATABASE=SHOP";
    const struct {
        const char* connect;
        const char* user;
        const char* password;
        const char* port;
        const char* completed;
    } cases[] = {
        {sd, "ivan", "secret", "1433", "DRIVER=SQL SERVER;SERVER=SRV,1433;UID=ivan;PWD=secret;DATABASE=SHOP"},
        {sd, "ivan", "", "", "DRIVER=SQL SERVER;SERVER=SRV;UID=ivan;PWD=;DATABASE=SHOP"},
        // Placeholders in any case for the user; a port that brings its separator.
        {"DSN=x;UID=%username%;PWD=%PASSWORD%;S=a%Port%", "u", "p", ":5000", "DSN=x;UID=u;PWD=p;S=a:5000"},
        {"DSN=x;S=a%PORT%", "", "", ",7", "DSN=x;S=a,7"},
        // Nothing given: the placeholders stay for the server to refuse.
        {sd, "", "", "", "DRIVER=SQL SERVER;SERVER=SRV;UID=%USERNAME%;PWD=%PASSWORD%;DATABASE=SHOP"},
        // No placeholders: appended; a user alone gets an empty password.
        {"DSN=x", "u", "", "", "DSN=x;UID=u;PWD="},
        {"DSN=x", "", "pw", "", "DSN=x;PWD=pw"},
        // Values cannot add or end items.
        {"DSN=x", "a;b", "p}w=x;UID=sa", "", "DSN=x;UID={a;b};PWD={p}}w=x;UID=sa}"},
        {sd, "x;DATABASE=master", "q", "", "DRIVER=SQL SERVER;SERVER=SRV;UID={x;DATABASE=master};PWD=q;DATABASE=SHOP"},
        // PostgreSQL's driver reads no "host,port": the port is an item.
        {"DRIVER={Tavro PostgreSQL};SERVER=h%PORT%;DATABASE=d", "u", "p", "5433",
         "DRIVER={Tavro PostgreSQL};SERVER=h;DATABASE=d;UID=u;PWD=p;PORT=5433"},
        {"DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;SERVER=h%PORT%", "", "", "",
         "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;SERVER=h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(CompleteConnectString(c.connect, c.user, c.password, c.port).GetText()), c.completed)
            << c.connect << " / " << c.user;
}

TEST(DesignerConnection, DriverOfAString)
{
    EXPECT_EQ(std::string(ConnectStringDriver("DRIVER={SQL Server};SERVER=x").GetText()), "SQL Server");
    EXPECT_EQ(std::string(ConnectStringDriver("SERVER=x; driver=pg ;UID=u").GetText()), "pg ");
    EXPECT_EQ(std::string(ConnectStringDriver("DRIVER={a}}b};X=1").GetText()), "a}b");
    EXPECT_EQ(std::string(ConnectStringDriver("DSN=x").GetText()), "");
    EXPECT_EQ(std::string(ConnectStringDriver("DRIVER={unclosed").GetText()), "unclosed");
}

TEST(DesignerConnection, LoginStringsAreBuiltItemByItem)
{
    testsupport::UseTestOdbcIni();
    LoginValues v;
    v.server = "sql1";
    v.port = "1433";
    v.user = "a;b";
    v.password = "x}y";
    v.database = "shop;DRIVER=evil";
    EXPECT_EQ(std::string(BuildLoginConnectString(v).GetText()),
              "DRIVER={SQL SERVER};SERVER=sql1,1433;UID={a;b};PWD={x}}y};DATABASE={shop;DRIVER=evil};AutoTranslate=No");
    v.driver = "ODBC Driver 17 for SQL Server";
    v.port = "";
    EXPECT_EQ(
        std::string(BuildTestConnectString(v, "master").GetText()),
        "DRIVER={ODBC Driver 17 for SQL Server};SERVER=sql1;UID={a;b};PWD={x}}y};APP=TApplication;DATABASE=master;"
        "AutoTranslate=No");
    v.driver = testsupport::kPgDriverAlias;
    v.port = "5433";
    EXPECT_EQ(std::string(BuildLoginConnectString(v).GetText()),
              "DRIVER={Tavro PostgreSQL};SERVER=sql1;PORT=5433;UID={a;b};PWD={x}}y};DATABASE={shop;DRIVER=evil};"
              "AutoTranslate=No");
}
