/*
 * Builds report templates from short specs, runs them on PostgreSQL and turns the output into
 * strings that a test can compare. SetUp opens the shared database and makes an empty template;
 * the test adds sections and cells, and SaveAndRun stores them and gives the resulting code to a
 * new report view. The read-back functions and Global look at what that run left behind, so they
 * come after it. The tables and views are made on first use and then shared by the whole process,
 * so a test that changed them would affect the later ones.
 */
#include "generation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "script/evaluate.h"
#include "script/variables.h"
#include "support/odbc_query.h"
#include "template_databases.h"
#include "template_fixture.h"

void AddSpecSection(CLVDocument& design, const SectionSpec& spec, bool vertical)
{
    LVSection s;
    s.SetText(SectionText::kName, spec.name);
    s.SetText(SectionText::kMainContext, spec.mainContext);
    s.SetText(SectionText::kLinked, spec.linked);
    s.SetText(SectionText::kGroupBy, spec.groupBy);
    s.SetText(SectionText::kCondIn, spec.condIn);
    s.SetText(SectionText::kCondOut, spec.condOut);
    s.SetText(SectionText::kTextIn, spec.textIn);
    s.SetText(SectionText::kTextBefore, spec.textBefore);
    s.SetText(SectionText::kTextAfter, spec.textAfter);
    s.SetText(SectionText::kTextOut, spec.textOut);
    s.SetText(SectionText::kNewPageCond, spec.newPageCond);
    s.size = spec.size;
    s.stripHeight = 381;
    s.kind = spec.kind;
    s.flags[SectionText::kNewPageFlag] = spec.newPage;
    s.flags[SectionText::kInsideFlag] = vertical;
    // ASSERT_TRUE leaves this function but not its caller: after a failure the test is marked
    // failed and still goes on to add its cells.
    ASSERT_TRUE(design.AddSection(s, vertical));
}

CellId AddSpecCell(CLVDocument& design, const CellSpec& spec)
{
    const CellId id = design.AddCell(spec.rect);
    // The low word is what marks failure here: 0xFFFF in it means that no cell was added.
    EXPECT_NE(id & 0xFFFF, 0xFFFF);
    design.SetCellText(id, spec.text, false);
    // The flags are added with OR, so bits already set in the cell's word by the two calls above
    // are kept.
    design.GetCell(id)->m_flags |= spec.flags;
    return id;
}

std::vector<std::string> ProducedCells(const CLVDocument& report)
{
    struct Produced {
        RECT rect;
        std::string line;
    };
    std::vector<Produced> cells;
    for (int32_t p = 0; p < report.GetPageCount(); ++p) {
        const CLVPage* page = report.GetPage(p);
        // The null test stands in the loop condition, so a page that is not there counts as one
        // without cells.
        for (int32_t i = 0; page && i < page->m_count; ++i) {
            const CCell& cell = page->m_cells[i];
            if (cell.IsEmpty())
                continue;
            RECT r;
            cell.GetRect(&r);
            const auto value = CellValue(report, MakeCellId(p, i));
            char text[64];
            // Five numbers of at most 11 characters, three spaces, two bars and the terminator
            // make 61 bytes, which fit the 64. The value has no such bound and is therefore
            // appended as a string.
            std::snprintf(text, sizeof text, "%d %d %d %d|%d|", static_cast<int>(r.left), static_cast<int>(r.top),
                          static_cast<int>(r.right), static_cast<int>(r.bottom), value.first);
            cells.push_back({r, text + value.second});
        }
    }
    // Pages and indexes need not follow the position on paper, so the cells are ordered here. The
    // sort is stable: cells with equal top and left stay in page and index order.
    std::stable_sort(cells.begin(), cells.end(), [](const Produced& a, const Produced& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    std::vector<std::string> out;
    for (const Produced& c : cells)
        out.push_back(c.line);
    return out;
}

// The breaks are listed in their stored order, without sorting, so an expected list depends on
// that order too.
std::vector<std::string> ProducedBreaks(const CLVDocument& report)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < report.m_pageBreaks.GetCount(); ++i) {
        const LVPageBreak* b = report.m_pageBreaks.GetAt(i);
        out.push_back(std::string(b->vertical ? "V " : "H ") + std::to_string(b->position));
    }
    return out;
}

// Both coordinates must match exactly. Empty cells are passed over, and of several at one place
// the first by page and index is returned.
CellId ProducedCellAt(const CLVDocument& report, int32_t left, int32_t top)
{
    for (int32_t p = 0; p < report.GetPageCount(); ++p) {
        const CLVPage* page = report.GetPage(p);
        for (int32_t i = 0; page && i < page->m_count; ++i)
            if (!page->m_cells[i].IsEmpty() && page->m_cells[i].GetLeft() == left && page->m_cells[i].GetTop() == top)
                return MakeCellId(p, i);
    }
    return kNoCell;
}

const std::string& GenerationDatabase()
{
    // The static's initializer runs once, at the first call; later calls return the same string
    // without touching the database.
    static const std::string connect = [] {
        const std::string c = TemplateDatabase(TemplateDriver::Postgres);
        testsupport::OdbcSession session(c);
        // The order lets a database from an earlier run be used again: the table is dropped before
        // it is created and the GEN rows are deleted before they are inserted. The tripled quotes
        // leave one pair in the stored text, so sql_text holds a quoted string such as 'SELECT
        // DISTINCT ...' and not bare SQL.
        const char* statements[] = {
            "DROP TABLE IF EXISTS gen_sales",
            "CREATE TABLE gen_sales (id int, region varchar(20), city varchar(20), amount int, price double "
            "precision, sold timestamp, note varchar(20))",
            "INSERT INTO gen_sales VALUES "
            "(1, 'North', 'A1', 10, 1.5, '2026-01-05 10:00', 'b'),"
            "(2, 'North', 'A1', 20, 2.5, '2026-02-01', 'a'),"
            "(3, 'North', 'A2', 5, 0.25, '2026-03-10', 'c'),"
            "(4, 'South', 'B1', 7, 4, '2025-12-31', 'e'),"
            "(5, 'South', 'B2', 3, 3, '2026-06-01', 'd'),"
            "(6, 'South', 'B2', 1, 10, '2026-01-01', 'f')",
            "DELETE FROM spr_v000 WHERE name LIKE 'GEN%'",
            "INSERT INTO spr_v000 (code, name, sql_text) VALUES "
            "('GEN1', 'GEN_SALES', '''SELECT * FROM gen_sales ORDER BY id'''),"
            "('GEN2', 'GEN_EMPTY', '''SELECT * FROM gen_sales WHERE id < 0'''),"
            "('GEN3', 'GEN_BIG', '''SELECT n AS id, n % 7 AS amount FROM generate_series(1, 30000) AS n'''),"
            "('GEN4', 'GEN_REGIONS', '''SELECT DISTINCT region FROM gen_sales ORDER BY region'''),"
            "('GEN5', 'GEN_CITIES', '''SELECT DISTINCT city FROM gen_sales ORDER BY city''')",
        };
        for (const char* sql : statements) {
            const auto result = session.Run(sql);
            EXPECT_TRUE(result.ok) << sql << ": " << result.error;
        }
        return c;
    }();
    return connect;
}

void TemplateRunTest::SetUp()
{
    m_connect = GenerationDatabase();
    ASSERT_TRUE(m_db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog));
    // The template gets a pointer to m_db, which is declared before it in the class and is
    // therefore destroyed after it.
    m_template = std::make_unique<TestTemplateView>(&m_db);
    m_template->ResetDocument(true, false);
    m_template->Doc().m_gridStep = 100;
}

bool TemplateRunTest::SaveAndRun(const char* name, std::initializer_list<const char*> globals, const char* parameters)
{
    const std::string code = m_template->SaveTemplate(name, "").GetText();
    EXPECT_FALSE(code.empty());
    // A new view for each run, so globals, counters and cells of the previous run are gone.
    m_view = std::make_unique<GenerationView>(m_connect.c_str());
    for (const char* global : globals) {
        // Texts such as "ПЕРЕД = ПЕРЕД + 10" need a value to start from: with this 0, one
        // execution leaves 10.
        const CEvalValue zero = CEvalValue::FromInt(0);
        m_view->Report().m_evaluator->GetGlobals()->Add(global, &zero);
    }
    return m_view->LoadAndRun(code.c_str(), parameters, false);
}

// The name is evaluated as an expression in the evaluator of the latest run, so a run must have
// been made before.
int32_t TemplateRunTest::Global(const char* name)
{
    return m_view->Report().m_evaluator->EvaluateInt(name);
}
