// Statements rendered for PostgreSQL split apart and shaped for a prepared
// statement: which literals become parameters and of what type, which
// statements keep theirs, and, on the server, that a prepared shape run
// with the literals as arguments does exactly what the statement did.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/tsql/statementshape.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using Texts = std::vector<std::string>;

Texts Split(const char* text)
{
    Texts out;
    for (const std::string_view s : tsql::SplitPostgres(text))
        out.emplace_back(s);
    return out;
}

// "EXECUTE name(arguments)" of a shape.
std::string Execute(const std::string& name, const tsql::PgShape& shape)
{
    std::string out = "EXECUTE " + name;
    for (size_t i = 0; i < shape.arguments.size(); ++i)
        out += (i == 0 ? "(" : ", ") + shape.arguments[i];
    return shape.arguments.empty() ? out : out + ")";
}

std::string Prepare(const std::string& name, const tsql::PgShape& shape)
{
    std::string out = "PREPARE " + name;
    for (size_t i = 0; i < shape.types.size(); ++i)
        out += (i == 0 ? " (" : ", ") + shape.types[i];
    return out + (shape.types.empty() ? " AS " : ") AS ") + shape.text;
}

}  // namespace

TEST(TsqlStatementShape, SplitsAtSeparatorsOutsideQuotesAndComments)
{
    EXPECT_EQ(Split("SELECT 1; SELECT 'a;b'  ;;\n-- c;\n DELETE FROM t /* ; */ WHERE x = \"a;\""),
              (Texts{"SELECT 1", "SELECT 'a;b'", "DELETE FROM t /* ; */ WHERE x = \"a;\""}));
    EXPECT_EQ(Split("DO $tavro$ BEGIN PERFORM 1; END $tavro$;\n;\nSELECT 2"),
              (Texts{"DO $tavro$ BEGIN PERFORM 1; END $tavro$", "SELECT 2"}));
    EXPECT_EQ(Split("  ; -- only a comment"), Texts{});
    // A text that does not end where it seems to is not split at all.
    EXPECT_EQ(Split("SELECT 'open; SELECT 2"), Texts{});
    EXPECT_EQ(Split("SELECT $a$ x; "), Texts{});
}

TEST(TsqlStatementShape, LiteralsBecomeTypedParameters)
{
    const struct {
        const char* statement;
        const char* text;  // nullptr: kept as written
        Texts types;
        Texts arguments;
    } cases[] = {
        {"INSERT INTO t ( a, b, c ) VALUES ( 'x''y', 7, -1.25)",
         "INSERT INTO t ( a, b, c ) VALUES ( $1, $2, -$3)",
         {"unknown", "integer", "numeric"},
         {"'x''y'", "7", "1.25"}},
        {"SELECT sp_addexchangevar('@itm', 0, '', lastval()::integer) WHERE (dbo.fn_exchangecondition ( 1) > 0)",
         "SELECT sp_addexchangevar($1, $2, $3, lastval()::integer) WHERE (dbo.fn_exchangecondition ( $4) > $5)",
         {"unknown", "integer", "unknown", "integer", "integer"},
         {"'@itm'", "0", "''", "1", "0"}},
        {"DELETE FROM exchangevars", "DELETE FROM exchangevars", {}, {}},
        // Beyond the integer range, with a letter or a dot stuck to it, a
        // number stays; exponents and decimals are numeric.
        {"UPDATE t SET a = 2147483648, b = 2147483647, c = 1e5, d = .5, e = t.1",
         "UPDATE t SET a = 2147483648, b = $1, c = $2, d = $3, e = t.1",
         {"integer", "numeric", "numeric"},
         {"2147483647", "1e5", ".5"}},
        // Typed constants, prefixed strings and names stay.
        {"SELECT * FROM t WHERE d = DATE '2026-01-01' AND e = E'a\\'b' AND \"c 1\" = 'v' AND x LIKE 'a%'",
         "SELECT * FROM t WHERE d = DATE '2026-01-01' AND e = E'a\\'b' AND \"c 1\" = $1 AND x LIKE $2",
         {"unknown", "unknown"},
         {"'v'", "'a%'"}},
        {"SELECT CASE WHEN a = 'x' THEN 'y' ELSE 'z' END FROM t LIMIT 3",
         "SELECT CASE WHEN a = $1 THEN $2 ELSE $3 END FROM t LIMIT $4",
         {"unknown", "unknown", "unknown", "integer"},
         {"'x'", "'y'", "'z'", "3"}},
        // Where a number names a column by its position, SELECT ... INTO,
        // other statements, blocks and parameters stay as written.
        {"SELECT a, b FROM t ORDER BY 2", nullptr, {}, {}},
        {"SELECT a, count(*) FROM t GROUP BY 1", nullptr, {}, {}},
        {"SELECT DISTINCT ON (1) a FROM t", nullptr, {}, {}},
        {"SELECT 1 INTO u FROM t", nullptr, {}, {}},
        {"CREATE TABLE u (a varchar(10) DEFAULT 'x')", nullptr, {}, {}},
        {"DO $tavro$ BEGIN PERFORM 1; END $tavro$", nullptr, {}, {}},
        {"SELECT $1", nullptr, {}, {}},
        {"SELECT 1; SELECT 2", nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        tsql::PgShape shape;
        const bool shaped = tsql::ShapePostgres(c.statement, shape);
        ASSERT_EQ(shaped, c.text != nullptr) << c.statement;
        if (!shaped)
            continue;
        EXPECT_EQ(shape.text, c.text) << c.statement;
        EXPECT_EQ(shape.types, c.types) << c.statement;
        EXPECT_EQ(shape.arguments, c.arguments) << c.statement;
    }
}

TEST(TsqlStatementShape, PreparedShapeDoesWhatTheStatementDid)
{
    testsupport::OdbcSession s(testsupport::PgConnect());
    ASSERT_TRUE(s.connected()) << s.error();
    ASSERT_TRUE(s.Run("SET DateStyle = 'ISO, DMY'; DROP TABLE IF EXISTS sh_rows; CREATE TABLE sh_rows (n integer, "
                      "name varchar(5), code char(1), day timestamp, amount numeric(14,2), note text)")
                    .ok);
    // Each statement runs as written on one side (way 0) and prepared on the
    // other (way 1); both leave the same rows or fail alike.
    const struct {
        const char* statement;
        bool fails;
    } cases[] = {
        {"INSERT INTO sh_rows (n, name, code, day, amount, note) VALUES (1, 'ab', 'I', '02.01.2026 10:11:12', "
         "8.755, 'x' || 'y')",
         false},
        {"INSERT INTO sh_rows (n, name, amount) SELECT 2, 5, 7 WHERE 'a' = 'a'", false},
        {"INSERT INTO sh_rows (n, name, day, amount) SELECT 3, 'c''d', '2026-03-04', -1.5 FROM sh_rows WHERE code = "
         "'I' AND amount > 1",
         false},
        {"UPDATE sh_rows SET note = CASE WHEN n = 3 THEN 'three' ELSE note || '!' END WHERE name LIKE 'c%' OR n = 1",
         false},
        {"INSERT INTO sh_rows (n, name) VALUES (4, 'toolong')", true},
        {"INSERT INTO sh_rows (n, day) VALUES (5, '31.02.2026')", true},
        {"DELETE FROM sh_rows WHERE n = 2 AND amount = 7.00", false},
    };
    std::string rows[2];
    for (int way = 0; way < 2; ++way) {
        ASSERT_TRUE(s.Run("DELETE FROM sh_rows; DEALLOCATE ALL").ok);
        int number = 0;
        for (const auto& c : cases) {
            std::string sql = c.statement;
            if (way == 1) {
                tsql::PgShape shape;
                ASSERT_TRUE(tsql::ShapePostgres(c.statement, shape)) << c.statement;
                const std::string name = "sh_" + std::to_string(++number);
                const auto prepared = s.Run(Prepare(name, shape));
                ASSERT_TRUE(prepared.ok) << Prepare(name, shape) << "\n" << prepared.error;
                sql = Execute(name, shape);
            }
            const auto run = s.Run(sql);
            EXPECT_EQ(run.ok, !c.fails) << sql << "\n" << run.error;
        }
        const auto all = s.Run("SELECT string_agg(concat_ws('|', n, name, code, day, amount, note), ';' ORDER BY n) "
                               "FROM sh_rows");
        ASSERT_TRUE(all.ok && all.rows.size() == 1) << all.error;
        rows[way] = all.rows[0][0];
    }
    EXPECT_EQ(rows[0], "1|ab|I|2026-01-02 10:11:12|8.76|xy!;3|c'd|2026-03-04 00:00:00|-1.50|three");
    EXPECT_EQ(rows[1], rows[0]);
    // A text of the output list is text either way.
    tsql::PgShape shape;
    ASSERT_TRUE(tsql::ShapePostgres("SELECT 'x' || 1, 'y'", shape));
    ASSERT_TRUE(s.Run(Prepare("sh_alone", shape)).ok);
    EXPECT_EQ(s.Run(Execute("sh_alone", shape)).rows, (testsupport::Rows{{"x1", "y"}}));
    s.Run("DEALLOCATE ALL; DROP TABLE sh_rows");
}

namespace {

// A function of a block's shape, as the package loader makes it.
std::string MakeFunction(const std::string& name, const tsql::PgShape& shape, const std::string& tag)
{
    std::string out = "CREATE FUNCTION pg_temp." + name + "(";
    for (size_t i = 0; i < shape.types.size(); ++i)
        out += (i == 0 ? "" : ", ") + shape.types[i];
    return out + ") RETURNS void LANGUAGE plpgsql AS " + tag + shape.text + tag;
}

std::string Call(const std::string& name, const tsql::PgShape& shape)
{
    std::string out = "SELECT pg_temp." + name + "(";
    for (size_t i = 0; i < shape.arguments.size(); ++i)
        out += (i == 0 ? "" : ", ") + shape.arguments[i];
    return out + ")";
}

// A document's script as the renderer makes it: found by its key, logged
// when it is there, else inserted and its identity kept.
std::string DocumentBlock(int key, const std::string& values)
{
    const std::string k = std::to_string(key);
    return "DO $tavro$ DECLARE v_itm integer; v_name varchar(10); BEGIN v_itm := (SELECT ( SELECT n FROM sb_keys "
           "WHERE code = 'K' AND k = " +
           k +
           " ) ); IF v_itm IS NOT NULL THEN INSERT INTO \"#sb_log\" (note) SELECT 'found ' || code || ' ' || k FROM "
           "sb_keys WHERE n = v_itm; PERFORM sp_addexchangecondition(0, 0 ); ELSE INSERT INTO sb_docs ( name, day, "
           "amount, code ) VALUES ( " +
           values +
           "); v_itm := (SELECT lastval() ); PERFORM sp_addexchangevar('@itm', 0, '', v_itm ); "
           "END IF; END $tavro$";
}

}  // namespace

TEST(TsqlStatementShape, BlockShapeTypesItsNumbersAndInsertedTexts)
{
    tsql::PgShape shape;
    std::string tag;
    ASSERT_TRUE(tsql::ShapeBlock(DocumentBlock(7, "'n''7', '02.01.2026 10:11:12', 8.755, 'I'"), shape, tag));
    EXPECT_EQ(tag, "$tavro$");
    // The declarations keep their lengths; texts outside the insert stay;
    // inserted texts are assigned to variables of their columns' types just
    // before their INSERT.
    EXPECT_NE(shape.text.find(" DECLARE v_itm integer; v_name varchar(10); tavro_arg4 sb_docs.name%TYPE; tavro_arg5 "
                              "sb_docs.day%TYPE; tavro_arg7 sb_docs.code%TYPE; BEGIN"),
              std::string::npos)
        << shape.text;
    EXPECT_NE(shape.text.find("code = 'K' AND k = $1 )"), std::string::npos) << shape.text;
    EXPECT_NE(shape.text.find("ELSE tavro_arg4 := $4; tavro_arg5 := $5; tavro_arg7 := $7; INSERT INTO sb_docs ( name, "
                              "day, amount, code ) VALUES ( tavro_arg4, tavro_arg5, $6, tavro_arg7);"),
              std::string::npos)
        << shape.text;
    EXPECT_EQ(shape.types, (Texts{"integer", "integer", "integer", "text", "text", "numeric", "text", "integer"}));
    EXPECT_EQ(shape.arguments, (Texts{"7", "0", "0", "'n''7'", "'02.01.2026 10:11:12'", "8.755", "'I'", "0"}));
    // Not a block, positions, transaction control or an inner body: as written.
    for (const char* kept : {
             "SELECT 1",
             "DO $$ BEGIN PERFORM 1; END $$; SELECT 2",
             "DO $tavro$ BEGIN INSERT INTO t (a) SELECT b FROM u ORDER BY 1; END $tavro$",
             "DO $tavro$ BEGIN INSERT INTO t (a) VALUES (1); COMMIT; END $tavro$",
             "DO $tavro$ BEGIN EXECUTE $x$ SELECT 1 $x$; END $tavro$",
             "DO $tavro$ DECLARE a integer; END $tavro$",
         })
        EXPECT_FALSE(tsql::ShapeBlock(kept, shape, tag)) << kept;
}

TEST(TsqlStatementShape, FunctionOfABlockDoesWhatTheBlockDid)
{
    testsupport::OdbcSession s(testsupport::PgConnect());
    ASSERT_TRUE(s.connected()) << s.error();
    const std::string setup =
        "SET DateStyle = 'ISO, DMY'; DROP TABLE IF EXISTS sb_docs; DROP TABLE IF EXISTS sb_keys; DROP TABLE IF "
        "EXISTS \"#sb_log\"; CREATE TABLE sb_keys (code varchar(5), k integer, n integer); CREATE TABLE sb_docs (n "
        "integer GENERATED BY DEFAULT AS IDENTITY (START WITH 100), name varchar(4), day timestamp, amount "
        "numeric(14,2), code char(1)); CREATE TEMP TABLE \"#sb_log\" (note text); INSERT INTO sb_keys VALUES ('K', 1, "
        "50); DELETE FROM exchangevars; DELETE FROM exchangeconditions";
    const std::string values = "'n''7', '02.01.2026 10:11:12', 8.755, 'I'";
    const auto state = [&] {
        const auto rows = s.Run("SELECT (SELECT string_agg(concat_ws('|', n, name, day, amount, code), ';' ORDER BY "
                                "n) FROM sb_docs), (SELECT string_agg(note, ';') FROM \"#sb_log\"), "
                                "coalesce(dbo.fn_exchangevarint('@itm', 0), -1), dbo.fn_exchangecondition(0)");
        return rows.ok && rows.rows.size() == 1 ? rows.rows[0] : Texts{rows.error};
    };
    Texts states[2];
    for (int way = 0; way < 2; ++way) {
        ASSERT_TRUE(s.Run(setup).ok);
        ASSERT_TRUE(s.Run("SELECT sp_addexchangecondition(0, 1)").ok);
        // A new document (key 7), one that is there (key 1, whose insert does
        // not run and so never reads its date), a value too long.
        for (const auto& [key, vals, ok] :
             {std::tuple{7, values, true}, std::tuple{1, std::string("'n', '31.02.2026', 1, 'I'"), true},
              std::tuple{8, std::string("'toolong', NULL, 1, 'I'"), false}}) {
            const std::string block = DocumentBlock(key, vals);
            std::string sql = block;
            if (way == 1) {
                tsql::PgShape shape;
                std::string tag;
                ASSERT_TRUE(tsql::ShapeBlock(block, shape, tag));
                const std::string name = "sb_block" + std::to_string(key);
                const auto made = s.Run(MakeFunction(name, shape, tag));
                ASSERT_TRUE(made.ok) << MakeFunction(name, shape, tag) << "\n" << made.error;
                sql = Call(name, shape);
            }
            const auto run = s.Run(sql);
            EXPECT_EQ(run.ok, ok) << sql << "\n" << run.error;
        }
        states[way] = state();
    }
    EXPECT_EQ(states[0], (Texts{"100|n'7|2026-01-02 10:11:12|8.76|I", "found K 1", "100", "0"}));
    EXPECT_EQ(states[1], states[0]);

    // Without the document table a block whose insert does not run still
    // runs, and so does a function made and run before the table went; none
    // can be made after it.
    ASSERT_TRUE(s.Run(setup).ok);
    tsql::PgShape shape;
    std::string tag;
    ASSERT_TRUE(tsql::ShapeBlock(DocumentBlock(7, values), shape, tag));
    ASSERT_TRUE(s.Run(MakeFunction("sb_before", shape, tag)).ok);
    ASSERT_TRUE(s.Run(Call("sb_before", shape)).ok);
    ASSERT_TRUE(s.Run("DROP TABLE sb_docs").ok);
    ASSERT_TRUE(tsql::ShapeBlock(DocumentBlock(1, values), shape, tag));
    EXPECT_TRUE(s.Run(DocumentBlock(1, values)).ok);
    EXPECT_TRUE(s.Run(Call("sb_before", shape)).ok);
    EXPECT_FALSE(s.Run(MakeFunction("sb_after", shape, tag)).ok);
    EXPECT_EQ(s.Run("SELECT string_agg(note, ';') FROM \"#sb_log\"").rows,
              (testsupport::Rows{{"found K 1;found K 1"}}));
    s.Run("DROP TABLE sb_keys; DROP TABLE \"#sb_log\"");
}
