// Golden fixtures of report generation: templates built as a designer
// builds them, saved as rows into PostgreSQL, run by a report window
// without a display, and the produced cells read back as a flat list.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "fake_views.h"
#include "report/reportview.h"

// A report window without a window: counts the completion commands.
struct GenerationView : CBlankovarView {
    explicit GenerationView(const char* connect) : CBlankovarView(connect) {}
    int posted = 0;
    bool PostCompletion(DWORD*) override
    {
        ++posted;
        return true;
    }
    void SetReportCaption(const char*) override {}
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
};

// What a section of a test template holds.
struct SectionSpec {
    int32_t size = 500;
    int32_t kind = kSectionPlain;
    const char* name = "";
    const char* mainContext = "";
    const char* linked = "";
    const char* groupBy = "";
    const char* condIn = "";
    const char* condOut = "";
    const char* textIn = "";
    const char* textBefore = "";
    const char* textAfter = "";
    const char* textOut = "";
    bool newPage = false;
    const char* newPageCond = "";
};

struct CellSpec {
    RECT rect;
    const char* text;
    uint32_t flags = 0;
};

// Adds a section to the template view (row sections unless vertical).
void AddSpecSection(TestTemplateView& view, const SectionSpec& spec, bool vertical = false);
// Adds a text cell with its flag word; the cell's identifier.
CellId AddSpecCell(TestTemplateView& view, const CellSpec& spec);

// "left top right bottom|type|value" of every produced cell, ordered by
// top, then left.
std::vector<std::string> ProducedCells(const CCListView& view);
// "H 1500" / "V 3000" of every page break of the output.
std::vector<std::string> ProducedBreaks(const CCListView& view);

// The data of the fixtures: the table gen_sales, views GEN_SALES (ordered
// by id), GEN_EMPTY (no rows), GEN_BIG (30000 generated rows),
// GEN_REGIONS and GEN_CITIES (distinct values, ordered). Made once
// per process; the connect string of the database.
const std::string& GenerationDatabase();

// A test that builds a template on the fixtures' database: its connect
// string, a connection and an empty template view with a grid step of 100.
class TemplateDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_connect = GenerationDatabase();
        ASSERT_TRUE(m_db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog));
        m_template = std::make_unique<TestTemplateView>(&m_db);
        m_template->ResetDocument(true, false);
        m_template->m_gridStep = 100;
    }

    std::string m_connect;
    CDatabase m_db;
    std::unique_ptr<TestTemplateView> m_template;
};
