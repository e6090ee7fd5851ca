// Printing in the designer, in the test process on the headless display:
// the template window's print command with the template's own paper and
// copies or the settings stored for it on this workstation, and the print
// preview of a report window, which ends a designer that holds no template
// once it printed. The print dialog is answered by the test; the pages go
// to the PDF printer and are read back with pdfinfo. The export button
// is there when an office program is on the path, and exports through it.
#include "windows_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"
#include "ui/framework/statusbar.h"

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
            const std::string line =
                "Page " + std::string(page < 10 ? "   " : "  ") + std::to_string(page) + " size:  ";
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
    ASSERT_TRUE(printrecord::Store(&app.Database(), "Печать шаблона", "PDF", "PDF",
                                   "PDF:", reinterpret_cast<const uint8_t*>(&dm), sizeof dm));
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

// A template window prints without the dialog and shows its preview, of the
// whole template or of the selected cells; the menus offer these, and the
// view's update of its own commands leaves "Выделить все" and the tool bar
// list alone.
TEST_F(Printing, ATemplateWindowPrintsDirectlyAndShowsItsPreview)
{
    const std::string code = SavedTemplate("Просмотр шаблона", "Ячейка шаблона", false, false);
    ASSERT_FALSE(code.empty());
    CBv_ChildFrame* child = frame->ActiveDocument();
    ASSERT_NE(child, nullptr);
    const HWND view = child->View()->GetSafeHwnd();
    struct Probe {
        UINT id;
        BOOL enabled;
    };
    // Nothing selected: the print and preview commands, select all and the
    // tool bar list are on, cutting is off.
    for (const Probe& p : {Probe{57608, TRUE}, Probe{57609, TRUE}, Probe{57614, TRUE}, Probe{57642, TRUE},
                           Probe{40086, TRUE}, Probe{57635, FALSE}, Probe{40085, FALSE}}) {
        CTestCmdUI state;
        state.m_id = p.id;
        state.DoUpdate(frame, TRUE);
        EXPECT_EQ(state.m_enabled, p.enabled) << p.id;
    }
    // The preview button of the standard tool bar.
    frame->OnIdleUpdateCmdUI(TRUE, 0);
    CGWnd* previewButton = frame->ToolBar(1)->GetItemControl(57609);
    ASSERT_NE(previewButton, nullptr);
    EXPECT_TRUE(IsWindowEnabled(previewButton->GetSafeHwnd()));

    // Without the dialog: printed at once.
    SendMessageA(view, WM_COMMAND, 57608, 0);
    EXPECT_EQ(g_dialogs, 0);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_NE(testsupport::PdfText(Printed()[0]).find(Cp1251ToUtf8("Ячейка шаблона")), std::string::npos);
    RemovePrinted();

    // The preview of the whole template and of the selection, each in a
    // window of its own with its title.
    for (const auto& [id, title] : {std::pair<UINT, const char*>{57609, "Предварительный просмотр отчета"},
                                    {57614, "Предварительный просмотр выделенного фрагмента"}}) {
        if (id == 57614)
            SendMessageA(view, CCListView::kSelectAllMessage, 0, 0);
        SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, id, 0);
        HWND previewFrame = FindWindowA(nullptr, title);
        ASSERT_NE(previewFrame, nullptr) << title;
        SendMessageA(previewFrame, WM_CLOSE, 0, 0);
        PumpUntil([&] { return !IsWindow(previewFrame); });
        EXPECT_FALSE(IsWindow(previewFrame));
    }
    EXPECT_TRUE(Printed().empty());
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

namespace {

// A folder holding an office program for the path: conversions go to the
// installed LibreOffice, headless; showing a file is only written down.
std::string FakeOfficeFolder(const std::string& dir)
{
    const std::string folder = dir + "/office";
    fs::create_directories(folder);
    std::ofstream(folder + "/soffice") << "#!/bin/sh\n"
                                          "case \"$*\" in *--convert-to*) exec /usr/bin/soffice \"$@\" ;; esac\n"
                                          "echo \"show $*\" >> '"
                                       << folder << "/shown.txt'\n";
    fs::permissions(folder + "/soffice", fs::perms::owner_all);
    return folder;
}

// The command ids of a button's drop-down.
std::vector<int> DropDownIds(CGWnd* button)
{
    std::vector<int> ids;
    auto* b = dynamic_cast<CCButton*>(button);
    for (int i = 0; b && i < b->MenuItems().GetCount(); ++i)
        if (CGMenuItem* item = b->MenuItems().GetItem(i); item && item->m_id)
            ids.push_back(item->m_id);
    return ids;
}

// Exports run with the printers of the print tests.
using Exports = Printing;

}  // namespace

TEST_F(Exports, TheExportButtonFollowsTheOfficeOnThePathAndExportsThroughIt)
{
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    const bool haveOffice = testsupport::OnPath("soffice");
    struct RestorePath {
        std::string path;
        ~RestorePath() { setenv("PATH", path.c_str(), 1); }
    } restore{path};
    // No office on the path: no export button, the menu keeps its entries.
    setenv("PATH", (dir + "/empty").c_str(), 1);
    ASSERT_TRUE(frame->BuildToolBar(1));
    EXPECT_EQ(frame->ToolBar(1)->GetItemControl(40210), nullptr);
    EXPECT_EQ(frame->ToolBar(1)->GetItemControl(40093), nullptr);
    EXPECT_NE(frame->ToolBar(1)->GetItemControl(40094), nullptr);
    HMENU menu = GetMenu(frame->GetSafeHwnd());
    for (const UINT id : {40093u, 40210u, 40211u, 40212u, 40094u})
        EXPECT_NE(GetMenuState(menu, id, MF_BYCOMMAND), static_cast<UINT>(-1)) << id;

    // An office on the path: the button is 40210 with its three entries.
    if (!haveOffice)
        GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps.sh installs it)";
    const std::string office = FakeOfficeFolder(dir);
    setenv("PATH", (office + ":" + path).c_str(), 1);
    ASSERT_TRUE(frame->BuildToolBar(1));
    CGWnd* button = frame->ToolBar(1)->GetItemControl(40210);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(DropDownIds(button), (std::vector<int>{40210, 40211, 40212}));

    // A computed report into the office: as it is (40210), and through the
    // spreadsheet's import into a document of its own (40212).
    const std::string code = SavedTemplate("Отчет в таблицу", "Строка таблицы", false, false);
    CGMDIChild* window = frame->OpenDocument(CBv_MainFrame::kReportDocument, code.c_str(), nullptr);
    ASSERT_NE(window, nullptr);
    CBlankovarView* report = dynamic_cast<CBv_ChildFrame*>(window)->ReportView();
    ASSERT_TRUE(PumpUntil([&] { return report->HasGenerationEnded() && report->IsReady(); }));
    report->Doc().m_noPrompts = 1;
    SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, 40210, 0);
    const std::string html = report->Doc().m_exportedFile.GetText();
    EXPECT_NE(ReadFile(html).find("Строка таблицы"), std::string::npos) << html;
    SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, 40212, 0);
    const std::string sheet = report->Doc().m_exportedFile.GetText();
    EXPECT_STREQ(report->Doc().m_lastExportError.GetText(), "");
    ASSERT_EQ(sheet.substr(sheet.size() - 4), ".ods") << sheet;
    std::string content;
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import zipfile,sys; "
                                      "print(zipfile.ZipFile(sys.argv[1]).read('content.xml').decode())\" '" +
                                          sheet + "'",
                                      &content),
              0);
    EXPECT_NE(content.find(Cp1251ToUtf8("Строка таблицы")), std::string::npos) << content.substr(0, 400);
    EXPECT_EQ(ReadFile(office + "/shown.txt"), "show " + html + "\nshow " + sheet + "\n");
    std::error_code ec;
    fs::remove(html, ec);
    fs::remove(sheet, ec);
}
