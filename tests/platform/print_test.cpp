// The print layer against a private cupsd and the PDF printer: the printer
// list, device settings, paper queries, and printer DCs whose documents
// are read back with pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/winerror.h"
#include "platform/print/printdc.h"
#include "platform/print/winspool.h"
#include "support/cups_server.h"
#include "support/pdf_tools.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::CupsServer;
using testsupport::PdfPageCount;
using testsupport::PdfPageSize;
using testsupport::PdfText;

const char* U8(const char8_t* s)
{
    return reinterpret_cast<const char*>(s);
}

struct PrinterRow {
    std::string name, port;
    DWORD attributes;
};

std::vector<PrinterRow> Printers()
{
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed, &needed,
                              &count));
    std::vector<PrinterRow> rows;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_NE(info[i].pDevMode, nullptr);
        rows.push_back({info[i].pPrinterName, info[i].pPortName, info[i].Attributes});
    }
    return rows;
}

std::string DefaultPrinter()
{
    DWORD size = 0;
    EXPECT_FALSE(GetDefaultPrinterA(nullptr, &size));
    std::string name(size, '\0');
    if (!GetDefaultPrinterA(name.data(), &size))
        return {};
    name.resize(size - 1);
    return name;
}

// A temporary folder that goes with the test.
struct TempFolder {
    TempFolder()
    {
        char tmpl[] = "/tmp/printtest-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path))
            out.push_back(e.path().filename().string());
        return out;
    }
    std::string path;
};

// Draws a framed line of text on the page.
void DrawPage(HDC dc, const char* text)
{
    HFONT font = CreateFontA(-50, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, "Liberation Sans");
    HGDIOBJ old = SelectObject(dc, font);
    Rectangle(dc, 100, 100, 1200, 300);
    TextOutA(dc, 150, 150, text, static_cast<int>(std::strlen(text)));
    SelectObject(dc, old);
    DeleteObject(font);
}

class PrintLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
        setenv("TAVRO_PDF_FOLDER", pdfFolder.path.c_str(), 1);
    }
    void TearDown() override { unsetenv("TAVRO_PDF_FOLDER"); }
    CupsServer cups;
    TempFolder pdfFolder;
};

}  // namespace

TEST(PrintLayerAlone, WithoutCupsTheListStillHoldsThePdfPrinterAsDefault)
{
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    const auto rows = Printers();
    unsetenv("CUPS_SERVER");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "PDF");
    EXPECT_TRUE(rows[0].attributes & PRINTER_ATTRIBUTE_DEFAULT);
}

TEST_F(PrintLayer, ListsTheQueuesWithTheOfflineOneMarked)
{
    const auto rows = Printers();
    ASSERT_EQ(rows.size(), 3u);
    std::map<std::string, PrinterRow> byName;
    for (const PrinterRow& r : rows)
        byName[r.name] = r;
    ASSERT_TRUE(byName.count("pdfq") && byName.count("offline") && byName.count("PDF"));
    EXPECT_TRUE(byName["offline"].attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE);
    EXPECT_FALSE(byName["pdfq"].attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE);
    EXPECT_EQ(byName["pdfq"].port, "tofolder:" + cups.OutFolder());
    EXPECT_EQ(DefaultPrinter(), "pdfq");
    EXPECT_FALSE(byName["PDF"].attributes & PRINTER_ATTRIBUTE_DEFAULT);
}

TEST_F(PrintLayer, DeviceUriCredentialsAreNotShown)
{
    ASSERT_TRUE(cups.Admin({"lpadmin", "-p", "remote", "-v", "tofolder://alice:secret@printhost/ipp/print", "-E"}));
    bool seen = false;
    for (const PrinterRow& r : Printers())
        if (r.name == "remote") {
            seen = true;
            EXPECT_EQ(r.port, "tofolder://printhost/ipp/print");
        }
    EXPECT_TRUE(seen);
}

TEST_F(PrintLayer, DocumentPropertiesMergesTheGivenSettings)
{
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA("pdfq", &printer, nullptr));
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, "pdfq", nullptr, nullptr, 0), 156);
    DEVMODEA in{};
    in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
    in.dmOrientation = DMORIENT_LANDSCAPE;
    in.dmPaperSize = DMPAPER_A5;
    in.dmCopies = 3;
    in.dmCollate = DMCOLLATE_TRUE;
    DEVMODEA out{};
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, "pdfq", &out, &in, DM_OUT_BUFFER | DM_IN_BUFFER), IDOK);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.dmDeviceName), "pdfq");
    EXPECT_EQ(out.dmSize, 156);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A5);
    EXPECT_EQ(out.dmPaperWidth, 1480);
    EXPECT_EQ(out.dmCopies, 3);
    EXPECT_EQ(out.dmCollate, DMCOLLATE_TRUE);
    // Without the input flag the printer's own defaults come back.
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, "pdfq", &out, &in, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
    EXPECT_TRUE(ClosePrinter(printer));
    EXPECT_FALSE(OpenPrinterA("no such printer", &printer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(PrintLayer, DeviceCapabilitiesAgreeOnTheirCounts)
{
    const int papers = DeviceCapabilitiesA("pdfq", "", DC_PAPERS, nullptr, nullptr);
    ASSERT_GT(papers, 0);
    EXPECT_EQ(DeviceCapabilitiesA("pdfq", "", DC_PAPERSIZE, nullptr, nullptr), papers);
    EXPECT_EQ(DeviceCapabilitiesA("pdfq", "", DC_PAPERNAMES, nullptr, nullptr), papers);
    std::vector<WORD> codes(static_cast<size_t>(papers));
    std::vector<POINT> sizes(static_cast<size_t>(papers));
    std::vector<char> names(static_cast<size_t>(papers) * 64);
    DeviceCapabilitiesA("pdfq", "", DC_PAPERS, reinterpret_cast<char*>(codes.data()), nullptr);
    DeviceCapabilitiesA("pdfq", "", DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()), nullptr);
    DeviceCapabilitiesA("pdfq", "", DC_PAPERNAMES, names.data(), nullptr);
    bool a4 = false;
    for (int i = 0; i < papers; ++i)
        if (codes[static_cast<size_t>(i)] == DMPAPER_A4) {
            a4 = true;
            EXPECT_EQ(sizes[static_cast<size_t>(i)].x, 2100);
            EXPECT_EQ(sizes[static_cast<size_t>(i)].y, 2970);
            EXPECT_STREQ(&names[static_cast<size_t>(i) * 64], "A4");
        }
    EXPECT_TRUE(a4);
    EXPECT_EQ(DeviceCapabilitiesA("no such printer", "", DC_PAPERS, nullptr, nullptr), -1);
}

TEST_F(PrintLayer, PrinterDcReportsThePageAtPrinterResolution)
{
    DEVMODEA dm{};
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    HDC pdf = CreateDCA(nullptr, "PDF", nullptr, &dm);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(GetDeviceCaps(pdf, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(pdf, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(pdf, PHYSICALWIDTH), 3508);  // A4 turned, 300 dpi
    EXPECT_EQ(GetDeviceCaps(pdf, PHYSICALHEIGHT), 2480);
    EXPECT_EQ(GetDeviceCaps(pdf, HORZRES), 3508);
    DeleteDC(pdf);
    HDC queue = CreateDCA(nullptr, "pdfq", nullptr, nullptr);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(GetDeviceCaps(queue, PHYSICALOFFSETX), 50);
    EXPECT_EQ(GetDeviceCaps(queue, HORZRES), 2480 - 100);
    EXPECT_EQ(GetDeviceCaps(queue, VERTRES), 3508 - 100);
    DeleteDC(queue);
    EXPECT_EQ(CreateDCA(nullptr, "no such printer", nullptr, nullptr), nullptr);
    // An information context answers the same and measures text alike,
    // but holds no page and starts no job.
    HDC ic = CreateICA(nullptr, "pdfq", nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 2480 - 100);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 300);
    EXPECT_EQ(cairo_image_surface_get_width(GetDCSurface(ic)), 1);
    HDC dc = CreateDCA(nullptr, "pdfq", nullptr, nullptr);
    HFONT font = CreateFontA(-50, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, "Liberation Sans");
    SIZE onIc{}, onDc{};
    HGDIOBJ o1 = SelectObject(ic, font);
    GetTextExtentPoint32A(ic, "Измерение", 9, &onIc);
    SelectObject(ic, o1);
    HGDIOBJ o2 = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, "Измерение", 9, &onDc);
    SelectObject(dc, o2);
    DeleteObject(font);
    EXPECT_EQ(onIc.cx, onDc.cx);
    EXPECT_GT(onIc.cx, 0);
    DOCINFOA doc{sizeof(DOCINFOA), "x", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocA(ic, &doc), SP_ERROR);
    DeleteDC(ic);
    DeleteDC(dc);
}

TEST_F(PrintLayer, PdfPrinterWritesTheDocumentWithItsText)
{
    HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof(DOCINFOA), "Отчёт/май", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "Первая страница");
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "Second page");
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The slash of the document name cannot make a sub-folder.
    const std::string file = pdfFolder.path + "/" + U8(u8"Отчёт_май.pdf");
    EXPECT_EQ(LastPrintedFile(), file);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(PdfPageCount(file), 2);
    EXPECT_NE(PdfPageSize(file).find("(A4)"), std::string::npos) << PdfPageSize(file);
    const std::string text = PdfText(file);
    EXPECT_NE(text.find(U8(u8"Первая страница")), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
    EXPECT_LT(text.find(U8(u8"Первая")), text.find("Second"));
}

TEST_F(PrintLayer, QueueJobArrivesWithItsPages)
{
    HDC dc = CreateDCA(nullptr, "pdfq", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof(DOCINFOA), "Queue job", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, "Page text");
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_TRUE(cups.WaitForJobs(1, 10000));
    const auto jobs = cups.JobFiles();
    EXPECT_EQ(PdfPageCount(jobs[0]), 3);
    EXPECT_NE(PdfText(jobs[0]).find("Page text"), std::string::npos);
    EXPECT_TRUE(LastPrintedFile().empty());
}

TEST_F(PrintLayer, QueueThatDisappearsMidJobFailsAndDeliversNothing)
{
    TempFolder tmp;
    setenv("TMPDIR", tmp.path.c_str(), 1);
    HDC dc = CreateDCA(nullptr, "pdfq", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof(DOCINFOA), "Lost", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_TRUE(cups.Admin({"lpadmin", "-x", "pdfq"}));
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    DeleteDC(dc);
    unsetenv("TMPDIR");
    EXPECT_TRUE(tmp.Files().empty());
    EXPECT_FALSE(cups.WaitForJobs(1, 500));
}

TEST_F(PrintLayer, AbortedAndCancelledDocumentsLeaveNoFile)
{
    HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof(DOCINFOA), "Aborted", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_TRUE(pdfFolder.Files().empty());
    // An abort procedure that says stop ends the page with SP_APPABORT.
    SetAbortProc(dc, [](HDC, int) -> BOOL { return FALSE; });
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    // Deleting the DC in the middle of the job throws the document away.
    DeleteDC(dc);
    EXPECT_TRUE(pdfFolder.Files().empty());
}

TEST_F(PrintLayer, PrintToFileWritesPostScriptForAQueueAndPdfForThePdfPrinter)
{
    TempFolder out;
    const std::string ps = out.path + "/out.prn", pdf = out.path + "/out.pdf";
    for (const auto& [printer, path] : {std::pair<const char*, std::string>{"pdfq", ps}, {"PDF", pdf}}) {
        HDC dc = CreateDCA(nullptr, printer, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOA doc{sizeof(DOCINFOA), "To file", path.c_str(), nullptr, 0};
        ASSERT_GT(StartDocA(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, "Filed");
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        EXPECT_EQ(LastPrintedFile(), path);
    }
    std::ifstream f(ps, std::ios::binary);
    std::string head(4, '\0');
    f.read(head.data(), 4);
    EXPECT_EQ(head, "%!PS");
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_EQ(out.Files().size(), 2u);
    EXPECT_FALSE(cups.WaitForJobs(1, 300));
}

TEST_F(PrintLayer, ResetDcBetweenPagesChangesThePagesThatFollow)
{
    HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof(DOCINFOA), "Papers", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "Portrait A4");
    DEVMODEA a3{};
    a3.dmSize = sizeof a3;
    a3.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    a3.dmOrientation = DMORIENT_LANDSCAPE;
    a3.dmPaperSize = DMPAPER_A3;
    EXPECT_EQ(ResetDCA(dc, &a3), nullptr);  // not inside a page
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_EQ(ResetDCA(dc, &a3), dc);
    // The DC reports the new page at once.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3508);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "Landscape A3");
    // Drawing reaches the far corner of the larger page.
    Rectangle(dc, 4700, 3300, 4900, 3450);
    ASSERT_GT(EndPage(dc), 0);
    DEVMODEA a4{};
    a4.dmSize = sizeof a4;
    a4.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    a4.dmOrientation = DMORIENT_PORTRAIT;
    a4.dmPaperSize = DMPAPER_A4;
    ASSERT_EQ(ResetDCA(dc, &a4), dc);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "Portrait again");
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string file = LastPrintedFile();
    ASSERT_EQ(PdfPageCount(file), 3);
    const std::string sizes = testsupport::CommandOutput("pdfinfo -f 1 -l 3 '" + file + "'");
    EXPECT_NE(sizes.find("Page    1 size:  595.2 x 841.92"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("Page    2 size:  1190.64 x 841.92"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("Page    3 size:  595.2 x 841.92"), std::string::npos) << sizes;
    const std::string text = PdfText(file);
    EXPECT_LT(text.find("Portrait A4"), text.find("Landscape A3"));
    EXPECT_LT(text.find("Landscape A3"), text.find("Portrait again"));
    // Not a printer DC, or no DEVMODE: nothing to reset.
    EXPECT_EQ(ResetDCA(nullptr, &a3), nullptr);
    HDC screen = CreateScreenDC();
    EXPECT_EQ(ResetDCA(screen, &a3), nullptr);
    EXPECT_EQ(ResetDCA(screen, nullptr), nullptr);
    DeleteDC(screen);
}

TEST_F(PrintLayer, TheFilePrinterWritesItsCopiesCollatedOrPageByPage)
{
    // Two pages of different papers, three copies: page by page, or the
    // whole document again and again.
    for (const bool collate : {false, true}) {
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_COPIES | DM_COLLATE;
        dm.dmCopies = 3;
        dm.dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
        HDC dc = CreateDCA(nullptr, "PDF", nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        const std::string name = collate ? "Collated" : "Uncollated";
        DOCINFOA doc{sizeof(DOCINFOA), name.c_str(), nullptr, nullptr, 0};
        ASSERT_GT(StartDocA(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, "First A4");
        ASSERT_GT(EndPage(dc), 0);
        DEVMODEA a3{};
        a3.dmSize = sizeof a3;
        a3.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
        a3.dmOrientation = DMORIENT_LANDSCAPE;
        a3.dmPaperSize = DMPAPER_A3;
        ASSERT_EQ(ResetDCA(dc, &a3), dc);
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, "Second A3");
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        const std::string file = LastPrintedFile();
        ASSERT_EQ(PdfPageCount(file), 6) << name;
        const std::string sizes = testsupport::CommandOutput("pdfinfo -f 1 -l 6 '" + file + "'");
        std::string order;
        for (int page = 1; page <= 6; ++page) {
            const std::string line = "Page    " + std::to_string(page) + " size:  ";
            const size_t at = sizes.find(line);
            ASSERT_NE(at, std::string::npos) << sizes;
            order += sizes.compare(at + line.size(), 5, "595.2") == 0 ? "4" : "3";
        }
        EXPECT_EQ(order, collate ? "434343" : "444333") << sizes;
        const std::string text = PdfText(file);
        size_t count = 0;
        for (size_t at = text.find("Second A3"); at != std::string::npos; at = text.find("Second A3", at + 1))
            ++count;
        EXPECT_EQ(count, 3u) << text;
    }
}
