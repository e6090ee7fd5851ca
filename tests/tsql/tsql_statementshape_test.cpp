// Statements rendered for PostgreSQL split apart and shaped for a prepared
// statement: which literals become parameters and of what type, which
// statements keep theirs, and, on the server, that a prepared shape run
// with the literals as arguments does exactly what the statement did.
#include <gtest/gtest.h>

#include <string>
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
