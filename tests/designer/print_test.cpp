// Printing in the designer, in the test process on the headless display:
// the template window's print command with the template's own paper and
// copies or the settings stored for it on this workstation, and the print
// preview of a report window, which ends a designer that holds no template
// once it printed. The print dialog is answered by the test; the pages go
// to the PDF printer and are read back with pdfinfo.
#include "windows_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "designer/preview.h"
#include "designer/printsettings.h"
#include "platform/kernel/codepage.h"
#include "platform/print/winspool.h"
#include "report/reportview.h"
#include "support/pdf_tools.h"
#include "support/test_server.h"
#include "support/xvfb.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"

using namespace designertest;

namespace {

namespace fs = std::filesystem;

int g_dialogs = 0;

// The print dialog, confirmed as it comes.
int ConfirmPrintDialog(PrintParams&, CGWnd*)
{
    ++g_dialogs;
    return 1;
}

class Printing : public Windows {
protected:
    void SetUp() override
    {
        if (!testsupport::OnPath("pdfinfo"))
            GTEST_SKIP() << "pdfinfo is not installed (scripts/install-deps.sh installs it)";
        // The PDF printer is the only printer and the default.
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        Windows::SetUp();
        pdf = dir + "/pdf";
        setenv("TAVRO_PDF_FOLDER", pdf.c_str(), 1);
        dialog = GetPrintSetupRunner();
        SetPrintSetupRunner(&ConfirmPrintDialog);
        g_dialogs = 0;
    }
    void TearDown() override
    {
        SetPrintSetupRunner(dialog);
        unsetenv("TAVRO_PDF_FOLDER");
        unsetenv("CUPS_SERVER");
        Windows::TearDown();
    }
    // The documents printed so far, and the sizes of each one's pages.
    std::vector<std::string> Printed() const
    {
        std::vector<std::string> out;
        if (fs::exists(pdf))
            for (const auto& e : fs::directory_iterator(pdf))
                out.push_back(e.path().string());
        return out;
    }
    static std::string PageSizes(const std::string& file)
    {
        std::string sizes;
        const int pages = testsupport::PdfPageCount(file);
        const std::string info =
            testsupport::CommandOutput("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + file + "'");
        for (int page = 1; page <= pages; ++page) {
            const std::string line = "Page " + std::string(page < 10 ? "   " : "  ") + std::to_string(page) + " size:  ";
            const size_t at = info.find(line);
            if (at == std::string::npos)
                return info;
            sizes += info.substr(at + line.size(), info.find(" pts", at) - at - line.size()) + ";";
        }
        return sizes;
    }
    void RemovePrinted()
    {
        for (const std::string& f : Printed())
            fs::remove(f);
    }
    std::string pdf;
    PrintSetupRunner dialog = nullptr;
};

}  // namespace

TEST_F(Printing, TheTemplatePrintsWithItsOwnPaperOrTheSettingsStoredForIt)
{
    const std::string code = SavedTemplate("Печать шаблона", "Ячейка шаблона", true, false);
    ASSERT_FALSE(code.empty());
    CBv_ChildFrame* child = frame->ActiveDocument();
    ASSERT_NE(child, nullptr);
    child->View()->Doc().m_page.copies = 2;
    // Landscape A4, two copies: the grid's own settings.
    SendMessageA(child->View()->GetSafeHwnd(), WM_COMMAND, 57607, 0);
    EXPECT_EQ(g_dialogs, 1);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_EQ(PageSizes(Printed()[0]), "841.92 x 595.2;841.92 x 595.2;");
    EXPECT_NE(testsupport::PdfText(Printed()[0]).find(Cp1251ToUtf8("Ячейка шаблона")), std::string::npos);
    RemovePrinted();

    // The template keeps its print settings and this workstation has a
    // record for it: portrait A3, one copy, on the PDF printer.
    child->View()->Doc().m_page.savePrint = 1;
    DEVMODEA dm{};
    std::strcpy(reinterpret_cast<char*>(dm.dmDeviceName), "PDF");
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = DMPAPER_A3;
    dm.dmCopies = 1;
    ASSERT_TRUE(printrecord::Store(&app.Database(), "Печать шаблона", "PDF", "PDF", "PDF:",
                                   reinterpret_cast<const uint8_t*>(&dm), sizeof dm));
    SendMessageA(child->View()->GetSafeHwnd(), WM_COMMAND, 57607, 0);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_EQ(PageSizes(Printed()[0]), "841.92 x 1190.64;");
    RemovePrinted();

    // The record took the grid's paper with it. A template that does not
    // keep its settings prints with its own copies, not the record's one.
    child->View()->Doc().m_page.savePrint = 0;
    child->View()->Doc().m_page.copies = 3;
    SendMessageA(child->View()->GetSafeHwnd(), WM_COMMAND, 57607, 0);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_EQ(PageSizes(Printed()[0]), "841.92 x 1190.64;841.92 x 1190.64;841.92 x 1190.64;");
}

TEST_F(Printing, PrintingFromThePreviewEndsADesignerWithoutTemplateWindows)
{
    const std::string code = SavedTemplate("Отчет для просмотра", "Строка отчета", false, false);
    ASSERT_FALSE(code.empty());
    CGMDIChild* report = frame->OpenDocument(CBv_MainFrame::kReportDocument, code.c_str(), nullptr);
    ASSERT_NE(report, nullptr);
    auto* view = dynamic_cast<CBv_ChildFrame*>(report)->ReportView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->HasGenerationEnded() && view->IsReady(); }));
    QuitPosted();

    // Closed without printing: the preview goes, the designer stays.
    auto* preview = dynamic_cast<CBv_PreviewReport*>(RunPrintPreview(view));
    ASSERT_NE(preview, nullptr);
    HWND previewWnd = preview->GetSafeHwnd();
    SendMessageA(previewWnd, WM_COMMAND, CG_ID_PREVIEW_CLOSE, 0);
    EXPECT_FALSE(IsWindow(previewWnd));
    EXPECT_FALSE(QuitPosted());
    EXPECT_FALSE(app.m_printedFromPreview);

    // Printed while a template window is open: printed, the preview goes
    // and the designer stays.
    preview = dynamic_cast<CBv_PreviewReport*>(RunPrintPreview(view));
    ASSERT_NE(preview, nullptr);
    previewWnd = preview->GetSafeHwnd();
    SendMessageA(previewWnd, WM_COMMAND, CG_ID_PREVIEW_PRINT, 0);
    EXPECT_TRUE(app.m_printedFromPreview);
    EXPECT_EQ(g_dialogs, 1);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_NE(testsupport::PdfText(Printed()[0]).find(Cp1251ToUtf8("Строка отчета")), std::string::npos);
    PumpUntil([&] { return !IsWindow(previewWnd); });
    EXPECT_FALSE(IsWindow(previewWnd));
    EXPECT_FALSE(QuitPosted());
    RemovePrinted();

    // Only report windows left: printing from the preview ends the designer
    // and leaves the preview as it is.
    for (HWND w; (w = frame->FindTemplateWindow(code.c_str())) != nullptr;)
        SendMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_EQ(frame->GetChildCount(), 1);
    preview = dynamic_cast<CBv_PreviewReport*>(RunPrintPreview(view));
    ASSERT_NE(preview, nullptr);
    previewWnd = preview->GetSafeHwnd();
    SetWindowTextA(frame->StatusBar()->GetSafeHwnd(), "Печать");
    SendMessageA(previewWnd, WM_COMMAND, CG_ID_PREVIEW_PRINT, 0);
    EXPECT_EQ(Printed().size(), 1u);
    EXPECT_TRUE(IsWindow(previewWnd));
    EXPECT_STREQ(frame->StatusBar()->GetText(), "");
    EXPECT_TRUE(QuitPosted());
    DestroyWindow(GetParent(previewWnd));
}
