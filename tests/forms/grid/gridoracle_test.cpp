// The grid's sorted and filtered row orders against an oracle: the same
// records loaded into SQLite (ORDER BY, WHERE ... LIKE) and, for Cyrillic
// names, Python's cp1251 decoding and upper(). The grid compares texts
// without case through the CP1251 upper-case table and keeps equal keys
// in their stored order, so the oracles order by the upper-case bytes and
// then by the stored index.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// Deterministic names: syllables in mixed case, repeats included.
std::vector<std::string> MakeNames(const std::vector<std::string>& syllables, int count)
{
    std::vector<std::string> names;
    // The fixed seed makes each run produce the same names, so a failure can be repeated. Unsigned
    // arithmetic wraps without overflow errors.
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        std::string name;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after very few steps, so the index comes
            // from bit 16 upwards.
            name += syllables[(seed >> 16) % syllables.size()];
        }
        names.push_back(name);
    }
    return names;
}

// Each record's id equals its stored index, which lets a row order be compared as a plain list of
// ids.
class GridOracle : public ::testing::Test {
protected:
    void Load(const std::vector<std::string>& names)
    {
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(id int, name char(30), qty int)"), 0);
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(static_cast<int>(i));
            cursor->SetInt(0, static_cast<int32_t>(i));
            cursor->SetText(1, names[i].c_str());
            // 7919 leaves 1 when divided by 37, so qty is i % 37 and records 0, 37 and 74 all hold
            // 0. The ties test the order of equal keys. The SQL insert must use the same formula.
            cursor->SetInt(2, static_cast<int32_t>((i * 7919) % 37));
        }
        m_grid.SetDataCursor(cursor, true);
        // The column ids given here, 1 for name and 2 for qty, are the ones the tests sort and
        // filter by; the id field has no column.
        ASSERT_TRUE(m_grid.ApplyDescription(
            "<G><ColumnDescription><Id>1</Id><Cell><FieldName>name</FieldName></Cell></ColumnDescription>"
            "<ColumnDescription><Id>2</Id><Cell><FieldName>qty</FieldName></Cell></ColumnDescription></G>",
            0));
    }
    // The ids of the grid's rows in their order.
    std::vector<std::string> GridIds()
    {
        std::vector<std::string> ids;
        CDataCursor* cursor = m_grid.GetDataCursor();
        for (int p = 0; p < cursor->GetRecordCount(); ++p) {
            // This moves the cursor, so its last row is current afterwards. Ids become text
            // because both oracles deliver text.
            cursor->Go(p);
            ids.push_back(std::to_string(cursor->GetInt(0)));
        }
        return ids;
    }
    CGridCtrl m_grid;
};

std::vector<std::string> FirstColumn(const testsupport::Rows& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.empty() ? "" : row[0]);
    return out;
}

TEST_F(GridOracle, SortsAndFiltersAsSqliteDoes)
{
    // The syllables hold only letters, so the names can be put between SQL quotes unescaped.
    const std::vector<std::string> names = MakeNames({"ab", "Ab", "cd", "XY", "m", "Q", "ba", "zz"}, 400);
    Load(names);
    testsupport::OdbcSession db(testsupport::SqliteConnect(testsupport::TempDir() + "/oracle.db"));
    ASSERT_TRUE(db.connected()) << db.error();
    // A table left in the file by an earlier run would make CREATE TABLE fail.
    ASSERT_TRUE(db.Run("DROP TABLE IF EXISTS goods").ok);
    ASSERT_TRUE(db.Run("CREATE TABLE goods (id integer, name varchar(30), qty integer)").ok);
    std::string insert = "INSERT INTO goods VALUES ";
    for (size_t i = 0; i < names.size(); ++i)
        insert += (i ? ",(" : "(") + std::to_string(i) + ",'" + names[i] + "'," + std::to_string((i * 7919) % 37) + ")";
    ASSERT_TRUE(db.Run(insert).ok);

    // One click sorts ascending, two descending. Descending is expected as the exact reverse, ties
    // included: qty ascending starts 0, 37, 74, and descending ends 74, 37, 0. The name case must
    // stay last, because the filter check below relies on its order.
    struct Case {
        const char* what;
        int columnId;
        int clicks;
        const char* sql;
    } cases[] = {
        {"qty ascending", 2, 1, "SELECT id FROM goods ORDER BY qty, id"},
        {"qty descending", 2, 2, "SELECT id FROM goods ORDER BY qty DESC, id DESC"},
        {"name ascending", 1, 1, "SELECT id FROM goods ORDER BY upper(name), id"},
    };
    for (const Case& c : cases) {
        // Clicks count from an unsorted grid; a sort left by the previous case would change what
        // the first click does.
        m_grid.ClearSorting();
        for (int i = 0; i < c.clicks; ++i)
            ASSERT_TRUE(m_grid.SortByColumn(0, 0, c.columnId)) << c.what;
        const testsupport::QueryResult expected = db.Run(c.sql);
        ASSERT_TRUE(expected.ok) << expected.error;
        EXPECT_EQ(GridIds(), FirstColumn(expected.rows)) << c.what;
    }
    // A filter on the sorted rows: LIKE compares ASCII without case too.
    DataCursorFilter filter;
    filter.conditionFrom = kFilterContains;
    filter.valueFrom = "bA";
    ASSERT_TRUE(m_grid.AddFilter(&filter, 1, 0, 0, true));
    const testsupport::QueryResult filtered =
        db.Run("SELECT id FROM goods WHERE name LIKE '%bA%' ORDER BY upper(name), id");
    ASSERT_TRUE(filtered.ok) << filtered.error;
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(filtered.rows.empty());
    EXPECT_EQ(GridIds(), FirstColumn(filtered.rows));
}

TEST_F(GridOracle, CyrillicNamesSortAsPythonsUpperCaseCp1251)
{
    // The literals must be CP1251 bytes, as the script decodes them so. Ё is 0xA8 there and А is
    // 0xC0, so names in ё come before those in а, unlike in the alphabet.
    const std::vector<std::string> names = MakeNames({"ая", "Ая", "ёж", "Ёж", "щи", "ЩИ", "б", "ю", "z", "A"}, 300);
    Load(names);
    const std::string dir = testsupport::TempDir();
    {
        // The inner scope closes the file, flushing it before Python reads it.
        std::ofstream out(dir + "/names.txt", std::ios::binary);
        for (const std::string& name : names)
            out << name << '\n';
    }
    const std::string script = dir + "/order.py";
    {
        std::ofstream out(script);
        // Each name ends in a newline, so split leaves an empty last item, which [:-1] drops.
        out << "import sys\n"
               "names = open(sys.argv[1], encoding='cp1251').read().split('\\n')[:-1]\n"
               "order = sorted(range(len(names)), key=lambda i: (names[i].upper().encode('cp1251'), i))\n"
               "print(' '.join(str(i) for i in order))\n";
    }
    FILE* pipe = popen(("python3 " + script + " " + dir + "/names.txt").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    // A nonzero exit status of the script fails here, before its output is parsed.
    ASSERT_EQ(pclose(pipe), 0) << text;
    std::vector<std::string> expected;
    std::istringstream in(text);
    for (std::string id; in >> id;)
        expected.push_back(id);
    ASSERT_EQ(expected.size(), names.size());
    ASSERT_TRUE(m_grid.SortByColumn(0, 0, 1));
    EXPECT_EQ(GridIds(), expected);
}

}  // namespace
