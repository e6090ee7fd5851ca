// The ten print events, recorded by the fixture form's scripts (stored in
// scriptdepository on the test PostgreSQL cluster): their order and
// arguments, and what a veto of each does to the run.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/form_windows.h"
#include "forms/grid/gridctrl.h"
#include "platform/print/printdc.h"
#include "support/pdf_tools.h"

namespace {

// Runs a 30-row grid through PrintToDevice while scripts stored for its print events append their
// number and arguments to the form value SEEN and answer from A1 to A10. SetUp creates those
// values and a temporary folder for the PDFs, and Create stores the scripts and builds the grid,
// so Create has to come before Print. Print resets the log and the answers for each run, after
// which Seen and PdfText give the calls made and the text that reached the paper.
class GridPrintEvents : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so the failure has
        // to be checked here before its objects are used.
        if (HasFatalFailure())
            return;
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/gridprintevents-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        setenv("TAVRO_PDF_FOLDER", m_folder.c_str(), 1);
        m_formObject->m_values["SEEN"].SetString("");
        for (int i = 1; i <= 10; ++i)
            m_formObject->m_values["A" + std::to_string(i)].SetLogical(1);
    }
    void TearDown() override
    {
        // Create may have stopped before making the grid, or the grid may already be gone, hence
        // both checks. The grid's window goes before the form window that holds it.
        if (m_grid && IsLiveObject(m_grid)) {
            m_grid->DestroyWindow();
            m_grid->SetWindowObject(nullptr);
            delete m_grid;
        }
        if (m_form.GetSafeHwnd())
            m_form.DestroyWindow();
        unsetenv("TAVRO_PDF_FOLDER");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        FormEventsPg::TearDown();
    }
    // Every print event records its number and arguments; the vetoed one
    // (THISFORM.An false) answers false except on page 1.
    void Create()
    {
        const char* const events[10] = {"EVENT_PRINT",          "EVENT_PRINTPREPARE",    "EVENT_PRINTBEGIN",
                                        "EVENT_PRINTCHECKPAGE", "EVENT_PRINTSTARTPAGE",  "EVENT_PRINTPAGEHEADER",
                                        "EVENT_PRINTPAGE",      "EVENT_PRINTPAGEFOOTER", "EVENT_PRINTEND",
                                        "EVENT_PRINTPREVIEW"};
        for (int i = 0; i < 10; ++i) {
            // Event numbers start at 1 and the array at 0: EVENT_PRINTPAGE at index 6 logs "7:"
            // and answers with A7.
            const std::string n = std::to_string(i + 1);
            AddScriptRow("CTL", events[i],
                         "THISFORM.Seen = THISFORM.Seen + '" + n +
                             ":' + ALLTRIM(STR(pagescount)) + ',' + ALLTRIM(STR(currentpage)) + ',' + "
                             "ALLTRIM(STR(firstline)) + ',' + ALLTRIM(STR(linesonpage)) + ';'; "
                             "IIF(currentpage == 1, true, THISFORM.A" +
                             n + ")");
        }
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0));
        m_grid = new CGridCtrl;
        m_grid->m_metadata = m_metadata.get();
        m_grid->m_evaluator = &m_eval;
        m_grid->m_objectId = "CTL";
        m_grid->m_objectName = "Ctl1";
        m_grid->SetWindowObject(m_controlObject);
        m_metadata->AddObject("CTL", "Ctl1");
        ASSERT_TRUE(m_grid->ApplyDescription("<G><RowHeight>20</RowHeight><HeaderHeight>20</HeaderHeight>"
                                             "<ColumnDescription><Id>1</Id><Width>100</Width><Cell><FieldName>name"
                                             "</FieldName></Cell></ColumnDescription></G>",
                                             0));
        m_grid->m_createWidth = 400;
        m_grid->m_createHeight = 300;
        ASSERT_TRUE(m_grid->CreateInForm(&m_form, &m_form, TRUE));
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(10))"), 0);
        // SetText takes a column but no row, so the cursor is moved to the appended row before its
        // text is written.
        for (int i = 0; i < 30; ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(i);
            cursor->SetText(0, ("g" + std::to_string(i)).c_str());
        }
        cursor->Go(0);
        m_grid->SetDataCursor(cursor, true);
        // Two pages down of 17 and 18 rows.
        m_grid->m_print.pageWidth = m_grid->m_print.pageHeight = 10000;
        m_grid->m_print.headerText = "'H'";
        m_grid->m_print.footerText = "'F'";
    }
    std::string Seen() const
    {
        CString text;
        m_formObject->m_values.at("SEEN").Format(text);
        return text.GetText();
    }
    // Turns off the answer of one event and leaves the others on; 0 matches no event, so nothing
    // is vetoed.
    int32_t Print(int veto)
    {
        m_formObject->m_values["SEEN"].SetString("");
        for (int i = 1; i <= 10; ++i)
            m_formObject->m_values["A" + std::to_string(i)].SetLogical(i == veto ? 0 : 1);
        // PdfText takes the first file it meets, so the output of the previous run has to go
        // first.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            std::filesystem::remove(entry.path(), ec);
        HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
        const int32_t printed = m_grid->PrintToDevice(dc, "events", false);
        DeleteDC(dc);
        return printed;
    }
    std::string PdfText() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            return testsupport::PdfText(entry.path().string());
        return {};
    }
    std::string m_folder;
    CGridCtrl* m_grid = nullptr;
};

TEST_F(GridPrintEvents, OrderArgumentsAndVetoes)
{
    Create();
    // An ASSERT inside Create leaves only Create; without this check the test would go on with a
    // half-built grid.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Print(0), 2);
    // Each entry is event:pagescount,currentpage,firstline,linesonpage. Event 7 on page 2 reports
    // 17,18: rows count from 0, and 18 is what the page can hold, though only 13 of the 30 rows
    // are left.
    EXPECT_EQ(Seen(), "1:0,0,0,0;3:2,0,0,0;"
                      "4:2,1,0,0;5:2,1,0,0;7:2,1,0,17;6:2,1,0,0;8:2,1,0,0;"
                      "4:2,2,0,0;5:2,2,0,0;7:2,2,17,18;6:2,2,0,0;8:2,2,0,0;"
                      "9:2,2,0,0;");
    struct Case {
        int veto;
        int32_t printed;
        const char* absent;  // text missing from page 2
    } const cases[] = {
        {1, -1, nullptr},  // EVENT_PRINT cancels
        {4, 1, nullptr},   // the page is skipped
        {5, 1, nullptr},   // the run ends before page 2
        {7, 2, "g17"},     // page 2 stays blank, without header and footer
        {6, 2, "H"},       // no header on page 2
        {8, 2, "F"},       // no footer on page 2
        {3, 2, nullptr},   // ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Print(c.veto), c.printed) << c.veto;
        if (c.absent) {
            const std::string text = PdfText();
            // A form feed ends each page's text, so page 2 starts after the first one. With no
            // form feed, npos + 1 wraps to 0 and the whole text is searched.
            const std::string second = text.substr(text.find('\f') + 1);
            EXPECT_EQ(second.find(c.absent), std::string::npos) << c.veto << ": " << second;
            if (c.veto == 7) {
                EXPECT_EQ(second.find_first_not_of(" \n\f"), std::string::npos) << second;
            }
        }
    }
}

}  // namespace
