// Named connections and QUERY: ADDCONNECTION by name or connect string,
// SELECTCONNECTION, CONNECTION, CONNECTSTRING and BREAKCONNECTION, values
// read by QUERY, SQL blocks and contexts on a named connection, and the
// server's message in E004, on SQLite and on PostgreSQL.
#include <string>

#include "context_fixture.h"
#include "core/logs/errorlog.h"

namespace {

class NamedConnectionsTest : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        const std::string connect = ContextConnectText(GetParam());
        const std::string second = "INSERT INTO blankovar_connections VALUES ('second', '" + connect + "')";
        const std::string quoted = "INSERT INTO blankovar_connections VALUES ('o''hara', '" + connect + "')";
        RunSql({"CREATE TABLE IF NOT EXISTS blankovar_connections (name varchar(100), connection_string varchar(1000))",
                "DELETE FROM blankovar_connections", second.c_str(), quoted.c_str(),
                "INSERT INTO blankovar_connections VALUES ('blank', '')"});
        directConnect = "'" + connect + "'";
    }

    // Code, text, SQL and source of the last message in one text.
    std::string LastEntry()
    {
        const CErrorLogEntry* e = ev.GetErrorLog()->GetAt(ev.GetErrorLog()->GetCount() - 1);
        return std::string(e->code.GetText()) + "|" + e->text.GetText() + "|" + e->sqlText.GetText() + "|" +
               e->source.GetText();
    }

    // The message's texts without its SQL: where the server's text goes.
    std::string LastMessageText()
    {
        const CErrorLogEntry* e = ev.GetErrorLog()->GetAt(ev.GetErrorLog()->GetCount() - 1);
        return std::string(e->text.GetText()) + "|" + e->source.GetText();
    }

    std::string directConnect;
};

TEST_P(NamedConnectionsTest, OpensSelectsAndBreaksConnectionsByNumber)
{
    const std::string direct = "ADDCONNECTION(" + directConnect + ")";
    const struct {
        std::string script;
        const char* expected;
    } steps[] = {
        {"ADDCONNECTION('second')", "3:0"},
        {"ADDCONNECTION('o''hara')", "3:1"},  // the name's apostrophe is doubled in the lookup
        {"ADDCONNECTION('nosuch')", "3:-1"},  // taken as a connect string, which fails
        {"ADDCONNECTION('blank')", "3:-1"},
        {direct, "3:2"},
        {"CONNECTION() != 0 && CONNECTION(0) != CONNECTION() && CONNECTION(0) != CONNECTION(1)", "11:Истина"},
        {"c = CONNECTION(0); CONNECTION(0) == c", "11:Истина"},
        {"LEN(CONNECTSTRING(2)) > 0", "11:Истина"},
        {"SELECTCONNECTION(1)", "3:-1"},
        {"CONNECTION() == CONNECTION(1)", "11:Истина"},
        {"SELECTCONNECTION(99)", "3:1"},
        {"SELECTCONNECTION(0); CONNECTION() == c", "11:Истина"},
        // Breaking the current connection returns to the default (the main
        // database); its slot stays taken and resolves to the main database.
        {"BREAKCONNECTION(0); SELECTCONNECTION(-1)", "3:-1"},
        {"CONNECTION(0) == CONNECTION(-1)", "11:Истина"},
        {"ADDCONNECTION('second')", "3:3"},
        {"BREAKCONNECTION(42); CONNECTION(42) == CONNECTION()", "11:Истина"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script.c_str()), step.expected) << step.script;
    EXPECT_EQ(LogCount(ev), 0) << LastEntry();
    EXPECT_EQ(ev.GetConnectionCount(), 4);

    for (const char* script : {"ADDCONNECTION()", "ADDCONNECTION(1)", "SELECTCONNECTION('a')", "SELECTCONNECTION()",
                               "CONNECTION('a')", "CONNECTSTRING(1, 2)", "BREAKCONNECTION()", "QUERY()", "QUERY(1)"}) {
        EXPECT_EQ(Eval(ev, script), "fail") << script;
        EXPECT_EQ(LastCode(ev), "E003") << script;
    }
}

TEST_P(NamedConnectionsTest, SavedStateTakesTheConnectionsAlong)
{
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        {"ADDCONNECTION('second'); c = CONNECTION(0); EVALUATESAVE()", "11:Истина"},
        {"CONNECTION(0) == CONNECTION()", "11:Истина"},  // numbers given out before do not resolve
        {"ADDCONNECTION('second')", "3:0"},
        {"EVALUATERESTORE(); CONNECTION(0) == c", "11:Истина"},
        {"ADDCONNECTION('second')", "3:1"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(ev.GetConnectionCount(), 2);
}

TEST_P(NamedConnectionsTest, QueryReadsOneValueOnTheChosenConnection)
{
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        {"QUERY('SELECT name FROM ctx_items WHERE id = 2')", "30:milk"},
        {"QUERY('SELECT id, name FROM ctx_items WHERE id = 3', 'NAME')", "30:salt"},
        {"QUERY('')", "3:3"},  // the row the last query fetched
        {"QUERY('UPDATE ctx_items SET qty = 5 WHERE id = 1')", "11:Истина"},
        {"QUERY('SELECT name FROM ctx_items WHERE id = 99')", "11:Истина"},
        {"ADDCONNECTION('second')", "3:0"},
        {"QUERY('SELECT qty FROM ctx_items WHERE id = 1', 0)", "3:5"},
        {"QUERY('SELECT qty FROM ctx_items WHERE id = 2', 'qty', 0)", "3:20"},
        {"QUERY('SELECT qty FROM ctx_items WHERE id = 2', 'qty', '01 02')", "3:20"},
        // Contexts and SQL blocks on the named connection.
        {"ADDCONTEXT('SELECT id FROM ctx_items', 'viaSecond', 0, 0); RECCOUNT()", "3:4"},
        {"__sql('', 0) { SELECT max(id) FROM ctx_items }", "3:4"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(LogCount(ev), 0) << LastEntry();

    // A missing field or a failing statement: false, E004 with the record
    // set's or the server's text and the SQL.
    EXPECT_EQ(Eval(ev, "QUERY('SELECT id FROM ctx_items', 'nosuch')"), "11:Ложь");
    EXPECT_NE(LastEntry().find("E004|"), std::string::npos);
    EXPECT_NE(LastEntry().find("Field 'nosuch' not found"), std::string::npos) << LastEntry();
    for (const char* script : {"QUERY('SELECT id FROM nowhere', '', 0)", "ADDCONTEXT('SELECT id FROM nowhere', 'b')",
                               "__sql('b') { SELECT id FROM nowhere }", "__sql() { SELECT id FROM nowhere }"}) {
        Eval(ev, script);
        EXPECT_EQ(LastCode(ev), "E004") << script;
        EXPECT_NE(LastMessageText().find("nowhere"), std::string::npos) << script << ": " << LastEntry();
    }
}

INSTANTIATE_CONTEXT_TESTS(NamedConnectionsTest);

}  // namespace
