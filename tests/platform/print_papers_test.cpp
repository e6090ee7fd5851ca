// The papers of each printer as DeviceCapabilities reports them, against a
// private cupsd: a queue with the cups-pdf PPD offers its own sizes (the
// standard ones under their DMPAPER codes, the others under codes of its
// own that DEVMODEs and printer DCs understand), a raw queue and the PDF
// printer the built-in table.
#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/msgbox.h"
#include "platform/print/papers.h"
#include "platform/print/printdc.h"
#include "platform/print/winspool.h"
#include "support/cups_server.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::CupsServer;

struct Offered {
    WORD code;
    std::string name;
    int width, height;
};

// What DeviceCapabilities says of a printer's papers, the three lists
// taken together.
std::vector<Offered> PapersOf(const char* printer)
{
    const int count = DeviceCapabilitiesA(printer, "", DC_PAPERS, nullptr, nullptr);
    EXPECT_EQ(DeviceCapabilitiesA(printer, "", DC_PAPERSIZE, nullptr, nullptr), count);
    EXPECT_EQ(DeviceCapabilitiesA(printer, "", DC_PAPERNAMES, nullptr, nullptr), count);
    if (count <= 0)
        return {};
    const auto n = static_cast<size_t>(count);
    std::vector<WORD> codes(n);
    std::vector<POINT> sizes(n);
    std::vector<char> names(n * 64);
    EXPECT_EQ(DeviceCapabilitiesA(printer, "", DC_PAPERS, reinterpret_cast<char*>(codes.data()), nullptr), count);
    EXPECT_EQ(DeviceCapabilitiesA(printer, "", DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()), nullptr), count);
    EXPECT_EQ(DeviceCapabilitiesA(printer, "", DC_PAPERNAMES, names.data(), nullptr), count);
    std::vector<Offered> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({codes[i], std::string(&names[i * 64], strnlen(&names[i * 64], 64)), static_cast<int>(sizes[i].x),
                       static_cast<int>(sizes[i].y)});
    return out;
}

const Offered* ByCode(const std::vector<Offered>& papers, int code)
{
    for (const Offered& p : papers)
        if (p.code == code)
            return &p;
    return nullptr;
}

const Offered* ByName(const std::vector<Offered>& papers, const std::string& name)
{
    for (const Offered& p : papers)
        if (p.name == name)
            return &p;
    return nullptr;
}

class PrinterPapers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.Start() || !cups.AddCupsPdfQueue("cpdf"))
            GTEST_SKIP() << cups.Error();
    }
    CupsServer cups;
};

}  // namespace

TEST_F(PrinterPapers, APpdQueueOffersItsOwnPapersEachOnce)
{
    const auto papers = PapersOf("cpdf");
    ASSERT_GT(papers.size(), print::Papers().size());
    std::set<WORD> codes;
    for (const Offered& p : papers) {
        EXPECT_TRUE(codes.insert(p.code).second) << "paper code " << p.code << " twice";
        EXPECT_NE(p.code, 0);
        EXPECT_GT(p.width, 0);
        EXPECT_GT(p.height, 0);
    }
    // Standard sizes come under their DMPAPER codes with the sizes of the
    // code, whether CUPS names them (A4) or only the PPD's points give
    // them (A5 is 421 x 595 points there, B5 (JIS) 518 x 727).
    const struct {
        int code;
        const char* name;
        int width, height;
    } standard[] = {
        {DMPAPER_A4, "A4", 2100, 2970},         {DMPAPER_LETTER, "Letter", 2159, 2794},
        {DMPAPER_A5, "A5", 1480, 2100},         {DMPAPER_B5, "B5 (JIS)", 1820, 2570},
        {DMPAPER_A2, "A2", 4200, 5940},         {DMPAPER_TABLOID, "Tabloid", 2794, 4318},
        {DMPAPER_LEDGER, "Ledger", 4318, 2794}, {DMPAPER_ENV_MONARCH, "Envelope Monarch", 984, 1905},
    };
    for (const auto& s : standard) {
        const Offered* p = ByCode(papers, s.code);
        ASSERT_NE(p, nullptr) << s.name;
        EXPECT_EQ(p->name, s.name);
        EXPECT_EQ(p->width, s.width) << s.name;
        EXPECT_EQ(p->height, s.height) << s.name;
    }
    // Sizes without a code get codes of the printer's own.
    const struct {
        const char* name;
        int width, height;
    } own[] = {{"A0", 8410, 11890}, {"RA4", 2150, 3050}, {"SRA3", 3200, 4500}};
    for (const auto& s : own) {
        const Offered* p = ByName(papers, s.name);
        ASSERT_NE(p, nullptr) << s.name;
        EXPECT_GE(p->code, DMPAPER_USER) << s.name;
        EXPECT_EQ(p->width, s.width) << s.name;
        EXPECT_EQ(p->height, s.height) << s.name;
    }
    // The PPD has no A6, and the bounds of its custom sizes are no paper.
    EXPECT_EQ(ByCode(papers, DMPAPER_A6), nullptr);
    for (const Offered& p : papers)
        EXPECT_FALSE(p.width < 200 && p.height < 200) << p.name;
}

TEST_F(PrinterPapers, ARawQueueAndThePdfPrinterOfferTheBuiltInTable)
{
    for (const char* printer : {"pdfq", "PDF"}) {
        const auto papers = PapersOf(printer);
        ASSERT_EQ(papers.size(), print::Papers().size()) << printer;
        for (size_t i = 0; i < papers.size(); ++i) {
            const print::Paper& expected = print::Papers()[i];
            EXPECT_EQ(papers[i].code, static_cast<WORD>(expected.code)) << printer;
            EXPECT_EQ(papers[i].name, expected.name) << printer;
            EXPECT_EQ(papers[i].width, expected.width) << printer;
            EXPECT_EQ(papers[i].height, expected.height) << printer;
        }
    }
}

TEST(PrinterPapersAlone, WithoutCupsThePdfPrinterStillHasItsPapers)
{
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    const auto papers = PapersOf("PDF");
    const int unknown = DeviceCapabilitiesA("cpdf", "", DC_PAPERS, nullptr, nullptr);
    unsetenv("CUPS_SERVER");
    EXPECT_EQ(papers.size(), print::Papers().size());
    EXPECT_EQ(unknown, -1);
}

TEST_F(PrinterPapers, APaperOfThePrintersOwnSizesTheSettingsAndThePage)
{
    const auto papers = PapersOf("cpdf");
    const Offered* ra4 = ByName(papers, "RA4");
    ASSERT_NE(ra4, nullptr);
    DEVMODEA asked{};
    asked.dmSize = sizeof asked;
    asked.dmFields = DM_PAPERSIZE;
    asked.dmPaperSize = static_cast<short>(ra4->code);

    // The printer's settings take the paper with its size and name.
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA("cpdf", &printer, nullptr));
    DEVMODEA out{};
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, "cpdf", &out, &asked, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    ClosePrinter(printer);
    EXPECT_EQ(out.dmPaperSize, ra4->code);
    EXPECT_EQ(out.dmPaperWidth, 2150);
    EXPECT_EQ(out.dmPaperLength, 3050);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.dmFormName), "RA4");

    // So does a printer DC given only the code.
    HDC dc = CreateICA(nullptr, "cpdf", nullptr, &asked);
    ASSERT_NE(dc, nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), 2150 * dpi / 254.0, 1.0);
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), 3050 * dpi / 254.0, 1.0);
    DeleteDC(dc);

    // A queue without that paper keeps its own.
    DEVMODEA raw{};
    EXPECT_EQ(DocumentPropertiesA(nullptr, nullptr, "pdfq", &raw, &asked, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(raw.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(raw.dmPaperWidth, 2100);
}
