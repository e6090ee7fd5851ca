// The scan of a text rendered for PostgreSQL: where its statements end,
// which of them control the transaction, and whether the text ends outside
// literals, names, comments and dollar-quoted bodies. The texts the renderer
// makes of the exchange package requests are scanned as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tsql/statementscan.h"
#include "platform/tsql/tsql.h"

using tsql::PgStatement;

namespace {

using ScanKinds = std::vector<PgStatement>;

TEST(TsqlStatementScan, StatementsAndTheirTransactionControl)
{
    constexpr PgStatement O = PgStatement::Other, B = PgStatement::Begin, E = PgStatement::End,
                          C = PgStatement::Control;
    const struct {
        const char* text;
        bool closed;
        ScanKinds kinds;
    } cases[] = {
        {"", true, {}},
        {" ;; ; ", true, {}},
        {"SELECT 1", true, {O}},
        {"BEGIN", true, {B}},
        {"begin work; start transaction isolation level serializable", true, {B, B}},
        {"COMMIT ; END ;rollback transaction; ABORT WORK", true, {E, E, E, E}},
        {"ROLLBACK TO SAVEPOINT a; ROLLBACK TRANSACTION TO a; COMMIT PREPARED 'x'; COMMIT AND CHAIN",
         true,
         {C, C, C, C}},
        {"SAVEPOINT a; RELEASE a; PREPARE TRANSACTION 'x'; SET TRANSACTION READ ONLY; SET SESSION "
         "CHARACTERISTICS AS TRANSACTION READ ONLY; SET search_path = x",
         true,
         {C, C, C, C, C, O}},
        // Words inside literals, names, comments and bodies are not statements.
        {"SELECT 'a;COMMIT' || \"b;\"\"c\" /* ; /* COMMIT; */ ; */ -- ; COMMIT\n; COMMIT", true, {O, E}},
        {"DO $tavro$ BEGIN DELETE FROM t; COMMIT; END $tavro$; DO $$ BEGIN NULL; END $$", true, {O, O}},
        {"SELECT $1, a$b FROM t; END", true, {O, E}},
        {"SELECT E'it\\'s; COMMIT', 'x''y;'", true, {O}},
        {"SELECT 1 -- a trailing comment", true, {O}},
        // Ends inside something: a text put after it would be swallowed.
        {"SELECT 'open", false, {}},
        {"SELECT \"open", false, {}},
        {"SELECT 1 /* open /* nested */", false, {}},
        {"DO $tavro$ BEGIN NULL; END", false, {}},
        {"SELECT E'\\'", false, {}},
    };
    for (const auto& c : cases) {
        const tsql::PgScan scan = tsql::ScanPostgres(c.text);
        EXPECT_EQ(scan.closed, c.closed) << c.text;
        if (c.closed) {
            EXPECT_EQ(scan.statements, c.kinds) << c.text;
        }
    }
}

TEST(TsqlStatementScan, RenderedPackageRequests)
{
    constexpr PgStatement O = PgStatement::Other, B = PgStatement::Begin, E = PgStatement::End;
    const struct {
        const char* tsql;
        ScanKinds kinds;
    } cases[] = {
        {"BEGIN TRANSACTION", {B}},
        {"COMMIT TRANSACTION ", {E}},
        {"IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION", {E}},
        {"DELETE FROM exchangevars DELETE FROM exchangeconditions", {O, O}},
        {"BEGIN TRANSACTION\t\tINSERT INTO stoptriggers (insert_, delete_, update_, download_)\t\tVALUES (0, 0, 0, "
         "1)\t\tDELETE FROM pkgitems\t\tDELETE FROM stoptriggers\t\tCOMMIT TRANSACTION",
         {B, O, O, O, E}},
        {"IF dbo.fn_exchangecondition ( 1) > 0 BEGIN INSERT INTO t ( a ) VALUES ( 'x;''y' ) DECLARE @itm int SELECT "
         "@itm= SCOPE_IDENTITY() EXECUTE sp_addexchangevar '@itm', 1, '', @itm END ",
         {O}},
    };
    for (const auto& c : cases) {
        const std::string rendered = tsql::Render(c.tsql, tsql::Dialect::PostgreSQL);
        const tsql::PgScan scan = tsql::ScanPostgres(rendered);
        EXPECT_TRUE(scan.closed) << rendered;
        EXPECT_EQ(scan.statements, c.kinds) << rendered;
    }
}

}  // namespace
