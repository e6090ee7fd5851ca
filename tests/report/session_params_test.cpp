// The shop's parameters and the login's properties as global variables,
// read from param and userpropex on PostgreSQL; the session settings.
#include <gtest/gtest.h>

#include <string>

#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "report/reportview.h"
#include "report/session_params.h"
#include "script/variables.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// Each test begins with empty param and userpropex tables and an empty dictionary. The rows are
// written through separate sessions, while the loaders under test read through the database
// member, so they must find what another connection has stored.
class SessionParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        connect = testsupport::PgDatabaseConnect("session_params", &error);
        ASSERT_FALSE(connect.empty()) << error;
        testsupport::OdbcSession admin(connect);
        ASSERT_TRUE(admin.connected()) << admin.error();
        ASSERT_TRUE(admin.Run("DELETE FROM param").ok);
        ASSERT_TRUE(admin.Run("DELETE FROM userpropex").ok);
        ASSERT_TRUE(database.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
    }
    // Opens a session of its own for the statement. A failed assertion leaves this helper alone
    // and not the calling test, so the test goes on and the message carries the statement with the
    // server's error.
    void Run(const std::string& sql)
    {
        testsupport::OdbcSession admin(connect);
        const auto result = admin.Run(sql);
        ASSERT_TRUE(result.ok) << sql << "\n" << result.error;
    }
    // The variable's value as text (logical as "T"/"F"), or "<none>".
    std::string Value(const char* name)
    {
        const CEvalValue* v = variables.Find(name);
        if (!v)
            return "<none>";
        // The prefixes keep types apart: the number 12 gives "i12" and the text 12 gives "12", so
        // a value stored with the wrong type fails the comparison. A date is unpacked as year
        // above bit 16, month in bits 8 to 15 and day in the low byte, printed without leading
        // zeros: 2001-4-16.
        switch (v->GetType()) {
        case kEvalString: return v->GetText() ? v->GetText() : "";
        case kEvalLogical: return v->IsTrue() ? "T" : "F";
        case kEvalLong: return "i" + std::to_string(v->GetInt());
        case kEvalDate: {
            const CDateTime d = v->GetDate();
            return "d" + std::to_string(d.date >> 16) + "-" + std::to_string((d.date >> 8) & 0xFF) + "-" +
                   std::to_string(d.date & 0xFF);
        }
        default: return "type " + std::to_string(v->GetType());
        }
    }

    std::string connect;
    CDatabase database;
    CVariableDict variables;
};

}  // namespace

// Each key has a rule for its kind: '7' is filled with zeros to "007", 'AB' with a space to "AB ",
// '  RUB  ' is trimmed, and ' 2 ' counts as true because it is a number other than zero.
// "_MNEEDTV" stays absent since no row here supplies it.
TEST_F(SessionParams, ParametersConvertByKind)
{
    Run("INSERT INTO param (param, value) VALUES ('branchmainsklad', '7'), ('branchpref', 'AB'), ('mainoffice', "
        "' 2 '), ('cur', '  RUB  '), ('needtransact', '0'), ('lastbackupdate', '16.04.2001'), ('savedisbal', '1'), "
        "('needinside', '1'), ('needgtd', '0'), ('BRANCHCODE', 'upper case key'), ('unknown', 'x'), "
        "('_sysversion', '5.1')");
    ASSERT_TRUE(LoadParamTable(&database, &variables));
    const struct {
        const char* variable;
        const char* value;
    } cases[] = {
        {"_MBRANCHMAINSKLAD", "007"},
        {"_MBRANCHPREF", "AB "},
        {"_MMAINOFFICE", "T"},
        {"_MCUR", "RUB"},
        {"_MNEEDTRANSACT", "F"},
        {"_MLASTBACKUPDATE", "d2001-4-16"},
        {"_MSYSTEMVERSION", "5.1"},
        // Each of the three keys fills its own variable.
        {"_MSAVEDISBAL", "T"},
        {"_MNEEDINSIDE", "T"},
        {"_MNEEDGTD", "F"},
        {"_MNEEDTV", "<none>"},
        // Param names compare without regard to letter case.
        {"_MBRANCHCODE", "upper case key"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(c.variable), c.value) << c.variable;
}

TEST_F(SessionParams, ShapedParametersAreCutOrFilled)
{
    // Both shaped keys have a width of three: longer values are cut ("1234" to "123", "ABCD" to
    // "ABC"), shorter ones are filled with zeros on the left or spaces on the right. An empty
    // value is filled completely, and text that is not a number reads as false.
    const struct {
        const char* key;
        const char* stored;
        const char* variable;
        const char* value;
    } cases[] = {
        {"branchmainsklad", "1234", "_MBRANCHMAINSKLAD", "123"},
        {"branchmainsklad", "", "_MBRANCHMAINSKLAD", "000"},
        {"branchmainsklad", "42", "_MBRANCHMAINSKLAD", "042"},
        {"branchpref", "ABCD", "_MBRANCHPREF", "ABC"},
        {"branchpref", "", "_MBRANCHPREF", "   "},
        {"mainoffice", "0", "_MMAINOFFICE", "F"},
        {"mainoffice", "да", "_MMAINOFFICE", "F"},
    };
    for (const auto& c : cases) {
        Run("DELETE FROM param");
        Run(std::string("INSERT INTO param (param, value) VALUES ('") + c.key + "', '" + c.stored + "')");
        // A new dictionary for each case, because several cases share a variable and an earlier
        // value could otherwise satisfy a later check.
        CVariableDict fresh;
        ASSERT_TRUE(LoadParamTable(&database, &fresh));
        const CEvalValue* v = fresh.Find(c.variable);
        ASSERT_NE(v, nullptr) << c.key;
        if (v->GetType() == kEvalString)
            EXPECT_EQ(std::string(v->GetText()), c.value) << c.key << "=" << c.stored;
        else
            EXPECT_EQ(v->IsTrue() ? "T" : "F", std::string(c.value)) << c.key << "=" << c.stored;
    }
}

TEST_F(SessionParams, UserPropertiesAreTheLoginsOwn)
{
    // The rows must carry the name the connection logs in with, as the loader picks rows by it.
    // The other login's '0' for mneedtv would turn the expected T into F if its rows were read
    // too.
    const std::string me = testsupport::Postgres().user;
    Run("INSERT INTO userpropex (user_, prop_, value_) VALUES ('" + me + "', 'mneedtv', '1'), ('" + me +
        "', 'sortorder', '12abc'), ('" + me + "', 'firmcode', ' F01 '), ('" + me + "', 'pdate1', '2024-02-29'), ('" +
        me + "', 'ptype', 'x'), ('someone_else', 'initbslevel', 'OTHER'), ('someone_else', 'mneedtv', '0')");
    ASSERT_TRUE(LoadUserProperties(&database, &variables));
    EXPECT_EQ(Value("_MNEEDTV"), "T");
    // An integer is read from the leading digits, so '12abc' gives 12 and 'x', which has none,
    // gives 0 and not an absent variable.
    EXPECT_EQ(Value("_MSORTORDER"), "i12");
    EXPECT_EQ(Value("_MFIRMCODE"), "F01");
    EXPECT_EQ(Value("_MPDATE1"), "d2024-2-29");
    EXPECT_EQ(Value("_MPTYPE"), "i0");
    // Another login's rows are not read.
    EXPECT_EQ(Value("_MINITBSLEVEL"), "<none>");
}

TEST_F(SessionParams, FailedQueriesLeaveTheVariablesAlone)
{
    const CEvalValue kept("KEPT", "x");
    variables.Add("KEPT", &kept);
    CDatabase closed;
    EXPECT_FALSE(LoadParamTable(&closed, &variables));
    EXPECT_FALSE(LoadUserProperties(&closed, &variables));
    EXPECT_FALSE(LoadParamTable(&database, nullptr));
    // Renaming the table makes the query itself fail on an open connection, unlike the closed
    // database above. The name is put back afterwards because the other tests use the same table.
    // The count of 1 shows that no failed load added or removed a variable.
    Run("ALTER TABLE param RENAME TO param_away");
    EXPECT_FALSE(LoadParamTable(&database, &variables));
    Run("ALTER TABLE param_away RENAME TO param");
    EXPECT_EQ(variables.GetCount(), 1);
}

// The answer depends on the statements having run: true on an open connection, false on a closed
// one and false for null.
TEST_F(SessionParams, SessionSettingsSayWhetherTheyRan)
{
    EXPECT_TRUE(ApplySessionSettings(&database));
    CDatabase closed;
    EXPECT_FALSE(ApplySessionSettings(&closed));
    EXPECT_FALSE(ApplySessionSettings(nullptr));
}
