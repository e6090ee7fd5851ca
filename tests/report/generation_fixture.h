// Golden fixtures of report generation: templates built as a designer
// builds them, saved as rows into PostgreSQL, run by a report window
// without a display, and the produced cells read back as a flat list.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "fake_views.h"
#include "platform/kernel/codepage.h"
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

// A code page 1251 literal as UTF-8, as files and the PDF tools hold it.
inline std::string U(const char* text)
{
    return Cp1251ToUtf8(text);
}

// Adds a section to the template (row sections unless vertical).
void AddSpecSection(CLVDocument& design, const SectionSpec& spec, bool vertical = false);
// Adds a text cell with its flag word; the cell's identifier.
CellId AddSpecCell(CLVDocument& design, const CellSpec& spec);

// "left top right bottom|type|value" of every produced cell, ordered by
// top, then left.
std::vector<std::string> ProducedCells(const CLVDocument& report);
// "H 1500" / "V 3000" of every page break of the output.
std::vector<std::string> ProducedBreaks(const CLVDocument& report);
// The produced cell whose rectangle starts at (left, top); -1 for none.
CellId ProducedCellAt(const CLVDocument& report, int32_t left, int32_t top);

// The same on the document a window shows.
inline void AddSpecSection(CCListView& view, const SectionSpec& spec, bool vertical = false)
{
    AddSpecSection(view.Doc(), spec, vertical);
}
inline CellId AddSpecCell(CCListView& view, const CellSpec& spec)
{
    return AddSpecCell(view.Doc(), spec);
}
inline std::vector<std::string> ProducedCells(const CCListView& view)
{
    return ProducedCells(view.Doc());
}
inline std::vector<std::string> ProducedBreaks(const CCListView& view)
{
    return ProducedBreaks(view.Doc());
}
inline CellId ProducedCellAt(const CCListView& view, int32_t left, int32_t top)
{
    return ProducedCellAt(view.Doc(), left, top);
}

// The data of the fixtures: the table gen_sales, views GEN_SALES (ordered
// by id), GEN_EMPTY (no rows), GEN_BIG (30000 generated rows),
// GEN_REGIONS and GEN_CITIES (distinct values, ordered). Made once
// per process; the connect string of the database.
const std::string& GenerationDatabase();

// A template designed in the test, saved into the fixtures' database and
// run by a fresh window.
class TemplateRunTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Saves the template under the name, then loads and runs it; the named
    // globals exist (0) before the run; the parameter text as a caller
    // gives it (none: null).
    bool SaveAndRun(const char* name, std::initializer_list<const char*> globals = {},
                    const char* parameters = nullptr);
    int32_t Global(const char* name);

    std::string m_connect;
    CDatabase m_db;
    std::unique_ptr<TestTemplateView> m_template;
    std::unique_ptr<GenerationView> m_view;
};
