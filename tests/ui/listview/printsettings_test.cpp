// Print settings of the grid: the scale modes both ways, the dialog flags,
// fit-to-pages and the scale question, and the printer settings stored per
// workstation or login in userpropex, read from the PostgreSQL test
// cluster through the T-SQL of the query (HOST_NAME(), SUSER_SNAME(), +).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <cairo.h>

#include "core/odbc/database.h"
#include "core/text/cstring.h"
#include "fakeview.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/print/winspool.h"
#include "support/pg_cluster.h"

namespace {

// A grid whose printer takes the stored DEVMODE as it is, and whose scale
// question answers as told.
struct PrintView : FakeView {
    // What AskScaledPrint returns. The separate count in asked lets a test tell a question
    // answered No from one that was not put.
    bool answer = false;
    int asked = 0;
    bool printerOpens = true;
    bool AskScaledPrint() override
    {
        ++asked;
        return answer;
    }
    // Hands back the stored bytes unchanged, so tests see what was in the row without a printer's
    // defaults mixed in. The new block belongs to the caller, who frees it.
    bool MergePrinterDevMode(const char*, const uint8_t* stored, size_t size, HGLOBAL* merged) override
    {
        // Leaves before *merged is written, so the caller's handle keeps its value.
        if (!printerOpens)
            return false;
        *merged = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        std::memcpy(GlobalLock(*merged), stored, size);
        GlobalUnlock(*merged);
        return true;
    }
};

// A 156-byte DEVMODE of landscape A3 (paper code 8) with `extra` driver
// bytes declared, as hexadecimal; `cut` bytes short of what it declares.
std::string DevModeHex(int orientation, int paper, int extra = 0, int cut = 0)
{
    std::string bytes(static_cast<size_t>(156 + extra - cut), '\0');
    std::memcpy(&bytes[0], "Office Printer", 14);
    // Low bytes of little-endian 16-bit DEVMODE fields: dmSize at 36, dmDriverExtra at 38,
    // dmOrientation at 44, dmPaperSize at 46. The high bytes stay zero, so arguments must be below
    // 256. dmFields at 40 stays zero as well.
    bytes[36] = static_cast<char>(156);
    bytes[38] = static_cast<char>(extra);
    bytes[44] = static_cast<char>(orientation);
    bytes[46] = static_cast<char>(paper);
    // The first two characters of the converted text are dropped so that the stored value is
    // hexadecimal digits alone.
    return std::string(BytesToHexString(bytes.data(), static_cast<int>(bytes.size())).GetText()).substr(2);
}

std::string HostName()
{
    char host[256] = {};
    // One byte is held back because a name cut to fit need not be terminated; the zeroed array
    // then ends it.
    gethostname(host, sizeof host - 1);
    return host;
}

class PrintSettingsOnPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
        // The table outlives a test, and rows left in it could match the next test's login and
        // report name.
        ASSERT_TRUE(db.ExecuteSQL("DELETE FROM userpropex"));
    }
    // Adds one row under the property name "RPTPRNPARAMS:" plus the report name. The texts go
    // through SqlLiteralText because a report name may contain quotes. A failed ASSERT here
    // records the failure but returns from this helper only, not from the test.
    void Store(const std::string& user, const std::string& report, const std::string& value)
    {
        const std::string sql = "INSERT INTO userpropex (user_, prop_, value_) VALUES ('" +
                                std::string(SqlLiteralText(user.c_str()).GetText()) +
                                "', 'RPTPRNPARAMS:" + SqlLiteralText(report.c_str()).GetText() + "', '" +
                                SqlLiteralText(value.c_str()).GetText() + "')";
        ASSERT_TRUE(db.ExecuteSQL(sql.c_str())) << db.GetErrorText().GetText();
    }
    CDatabase db;
};

}  // namespace

TEST(ListViewPrintSettings, ScaleModesBothWays)
{
    PrintView v;
    // Each row gives a mode and percent, then the document fields and the mode expected back. {4,
    // 75, 0, 1, 0, 0, 75, 4} asks for 75 %: no fit, scaled printing on, scale 75, mode 4 again.
    // Zero pages in a direction means no limit there, so mode 2 (1 across, 0 down) is one page
    // wide and any number tall.
    const struct {
        int32_t mode, percent;
        uint8_t fit, scaled;
        int32_t across, down, scale, back;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 100, 0}, {1, 0, 1, 0, 1, 1, 100, 1}, {2, 0, 1, 0, 1, 0, 100, 2},
        {3, 0, 1, 0, 0, 1, 100, 3}, {4, 75, 0, 1, 0, 0, 75, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Back to plain 100 % first, so that nothing left by the previous row can satisfy the
        // checks.
        v.ApplyScaleMode(0, 0);
        v.ApplyScaleMode(c.mode, c.percent);
        EXPECT_EQ(v.Doc().m_fitToPages, c.fit);
        EXPECT_EQ(v.Doc().m_scaledPrinting, c.scaled);
        if (c.fit) {
            EXPECT_EQ(v.Doc().m_pagesAcross, c.across);
            EXPECT_EQ(v.Doc().m_pagesDown, c.down);
        }
        EXPECT_EQ(v.Doc().m_printScale, c.scale);
        int32_t percent = 0;
        // 9 is the fallback mode. No row expects it, so a match proves that the mode was worked
        // out from the document.
        EXPECT_EQ(v.GetScaleMode(9, &percent), c.back);
        EXPECT_EQ(percent, c.scale);
    }
    // A fit of another shape leaves the data's mode as it was.
    v.Doc().m_fitToPages = 1;
    v.Doc().m_pagesAcross = v.Doc().m_pagesDown = 2;
    // Two by two pages fits none of modes 1 to 3, so the fallback 7 is returned. The percent
    // pointer may be null.
    EXPECT_EQ(v.GetScaleMode(7, nullptr), 7);
}

TEST(ListViewPrintSettings, DialogFlagsFollowTheSelection)
{
    PrintView v;
    const CellId a = v.Add(0, 0, 1000, 1000), b = v.Add(2000, 0, 3000, 1000);
    v.SelectCell(a, false, true);
    // A single selected cell does not count as a selection for the dialog; it takes the second one
    // below.
    EXPECT_EQ(v.PrintDialogFlags(false), CCListView::kPrintSetupOptions | CCListView::kPdNoSelection);
    v.SelectCell(b, false, true);
    EXPECT_EQ(v.PrintDialogFlags(false), CCListView::kPrintSetupOptions | CCListView::kPdSelection);
    // With true the flags say "no selection" even though two cells are still selected.
    EXPECT_EQ(v.PrintDialogFlags(true), CCListView::kPrintSetupOptions | CCListView::kPdNoSelection);
}

TEST(ListViewPrintSettings, ScaleQuestionAndFitToPages)
{
    PrintView v;
    // Wider than the printable 17000, so that the one-page-wide fit at the end has something to
    // shrink.
    v.Add(0, 0, 20000, 1000);
    v.PrepareScaledPrinting();  // 100 %: no question
    EXPECT_EQ(v.asked, 0);
    EXPECT_EQ(v.Doc().m_scaledPrinting, 0);
    v.ApplyScaleMode(4, 75);
    // ApplyScaleMode has just switched scaled printing on. Clearing the flag leaves 75 % standing
    // without it, which is the state that raises the question.
    v.Doc().m_scaledPrinting = 0;
    v.PrepareScaledPrinting();  // No prints at 100 %
    EXPECT_EQ(v.asked, 1);
    EXPECT_EQ(v.Doc().m_scaledPrinting, 0);
    v.Doc().m_noPrompts = 1;
    v.PrepareScaledPrinting();  // no prompts: 75 % without a question
    EXPECT_EQ(v.asked, 1);
    EXPECT_EQ(v.Doc().m_scaledPrinting, 1);
    v.EndScaledPrinting();
    EXPECT_EQ(v.Doc().m_scaledPrinting, 0);

    // One page wide: the zoom SetZoom(-2) computes, restored afterwards.
    v.ApplyScaleMode(0, 0);
    v.ApplyScaleMode(2, 0);
    v.PrepareScaledPrinting();
    EXPECT_EQ(v.Doc().m_scaledPrinting, 1);
    // 85 %: the printable width divided by the report's width.
    EXPECT_EQ(v.Doc().m_printScale, 17000 * 100 / 20000);
    v.EndScaledPrinting();
    EXPECT_EQ(v.Doc().m_printScale, 100);
    EXPECT_EQ(v.Doc().m_zoomX, CCListView::kBasePixelsPerInch);
}

TEST_F(PrintSettingsOnPostgres, StoredPrinterOfTheWorkstationIsApplied)
{
    // Items have the form KEY=#value#; and the case of a key does not matter: db here, DB in the
    // tests below. An unknown key such as XX is passed over.
    const std::string value =
        "DR=#winspool#;PN=#Office Printer#;PT=#LPT1:#;XX=#ignored#;db=#" + DevModeHex(2, 8, 4) + "#;";
    // ANYUSER is not the login of the connection, so the row has to be found by the host name
    // before the backslash. The quotes in the report name also check that the query escapes it.
    Store(HostName() + "\\ANYUSER", "Счет-фактура №1 'копия'", value);
    PrintView v;
    v.Doc().m_documentName = "Счет-фактура №1 'копия'";
    HGLOBAL devMode = nullptr, devNames = nullptr;
    ASSERT_TRUE(v.LoadUserPrintSettings(&devMode, &devNames, &db)) << db.GetErrorText().GetText();
    // DEVMODE counts portrait as 1 and landscape as 2, the document as 0 and 1, so the stored 2
    // arrives as 1.
    EXPECT_EQ(v.Doc().m_page.orientation, 1);
    EXPECT_EQ(v.Doc().m_page.paperType, DmPaperToPaperType(8));
    EXPECT_EQ(v.Doc().m_page.dmPaper, 8);
    EXPECT_EQ(v.Doc().m_page.printerPaper, 8);
    EXPECT_GT(v.Doc().m_page.paperWidth, v.Doc().m_page.paperHeight);  // landscape
    ASSERT_NE(devNames, nullptr);
    // An 8-byte DEVNAMES header, then each string with its terminator and one spare byte: 8 + (8 +
    // 2) + (14 + 2) + (5 + 2) = 41. The strings therefore start at 8, 18 and 34, the offsets
    // checked next.
    ASSERT_EQ(GlobalSize(devNames), 14u + 8 + 14 + 5);
    const auto* names = static_cast<const uint8_t*>(GlobalLock(devNames));
    EXPECT_EQ(names[0], 8);
    EXPECT_EQ(names[2], 8 + 10);
    EXPECT_EQ(names[4], 8 + 14 + 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(names + 8), "winspool");
    EXPECT_STREQ(reinterpret_cast<const char*>(names + 18), "Office Printer");
    EXPECT_STREQ(reinterpret_cast<const char*>(names + 34), "LPT1:");
    GlobalUnlock(devNames);
    ASSERT_NE(devMode, nullptr);
    // 156 bytes plus the 4 driver bytes: the driver's part has to survive the trip through the
    // table.
    EXPECT_EQ(GlobalSize(devMode), 160u);
    GlobalFree(devMode);
    GlobalFree(devNames);
}

TEST_F(PrintSettingsOnPostgres, LoginRowMissingAndShortBlocks)
{
    PrintView v;
    v.Doc().m_documentName = "Остатки";
    HGLOBAL devMode = nullptr;
    EXPECT_FALSE(v.LoadUserPrintSettings(&devMode, nullptr, &db));  // no row
    // Nowhere to put the DEVMODE, or no connection, also gives false.
    EXPECT_FALSE(v.LoadUserPrintSettings(nullptr, nullptr, &db));
    EXPECT_FALSE(v.LoadUserPrintSettings(&devMode, nullptr, nullptr));

    // The login's row; its block declares 8 driver bytes but holds 6.
    Store(testsupport::Postgres().user, "Остатки", "PN=#P#;DB=#" + DevModeHex(2, 8, 8, 2) + "#;");
    EXPECT_FALSE(v.LoadUserPrintSettings(&devMode, nullptr, &db));
    EXPECT_EQ(devMode, nullptr);
    // The block declares 156 + 8 = 164 bytes and holds 162. It is refused as a whole, so its
    // landscape setting does not reach the page either.
    EXPECT_EQ(v.Doc().m_page.orientation, 0);
    // Store only inserts, so the old row must go before another is written under the same key.
    ASSERT_TRUE(db.ExecuteSQL("DELETE FROM userpropex"));
    Store(testsupport::Postgres().user, "Остатки", "PN=#P#;");  // no DB item
    EXPECT_FALSE(v.LoadUserPrintSettings(&devMode, nullptr, &db));

    // A printer that cannot be opened leaves the handle as it was; what it
    // holds still applies.
    ASSERT_TRUE(db.ExecuteSQL("DELETE FROM userpropex"));
    Store(testsupport::Postgres().user, "Остатки", "PN=#P#;DB=#" + DevModeHex(2, 8) + "#;");
    v.printerOpens = false;
    // True, because the row itself was found and read. With no merged block there is nothing to
    // take an orientation from, so the page stays at 0 until the printer opens and the same row is
    // loaded again.
    EXPECT_TRUE(v.LoadUserPrintSettings(&devMode, nullptr, &db));
    EXPECT_EQ(devMode, nullptr);
    EXPECT_EQ(v.Doc().m_page.orientation, 0);
    v.printerOpens = true;
    EXPECT_TRUE(v.LoadUserPrintSettings(&devMode, nullptr, &db));
    EXPECT_EQ(v.Doc().m_page.orientation, 1);
    GlobalFree(devMode);
}

// The stored block merged with the real printer's: a Windows block names
// the fields it sets (dmFields), and the printer keeps its own name.
TEST_F(PrintSettingsOnPostgres, StoredSettingsMergeWithThePdfPrinter)
{
    // Built by hand because DevModeHex leaves dmFields at zero, and this test depends on those
    // bits.
    std::string bytes(156, '\0');
    std::memcpy(&bytes[0], "Office Printer", 14);
    bytes[36] = static_cast<char>(156);
    bytes[40] = 0x03;  // DM_ORIENTATION | DM_PAPERSIZE
    bytes[44] = 2;     // landscape
    bytes[46] = 8;     // A3
    const std::string block =
        std::string(BytesToHexString(bytes.data(), static_cast<int>(bytes.size())).GetText()).substr(2);
    Store(testsupport::Postgres().user, "Оборот", "DR=#CUPS#;PN=#PDF#;PT=#PDF:#;DB=#" + block + "#;");
    FakeView v;  // the real printer layer
    v.Doc().m_documentName = "Оборот";
    HGLOBAL devMode = nullptr;
    ASSERT_TRUE(v.LoadUserPrintSettings(&devMode, nullptr, &db)) << db.GetErrorText().GetText();
    ASSERT_NE(devMode, nullptr);
    EXPECT_EQ(GlobalSize(devMode), sizeof(DEVMODEA));
    const auto* dm = static_cast<const DEVMODEA*>(GlobalLock(devMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "PDF");
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_A3);
    GlobalUnlock(devMode);
    EXPECT_EQ(v.Doc().m_page.orientation, 1);
    EXPECT_EQ(v.Doc().m_page.dmPaper, 8);
    EXPECT_EQ(v.Doc().m_page.paperType, DmPaperToPaperType(8));
    GlobalFree(devMode);
}

TEST(ListViewPrintSettings, PrintLoopCallsPaginateRangeAndEnd)
{
    PrintView v;
    const CellId a = v.Add(0, 1000, 8000, 2000);
    const CellId b = v.Add(0, 30000, 8000, 31000);
    v.Add(0, 60000, 8000, 61000);
    v.RecalcExtents();
    v.TakePrintFlags(CCListView::kPdPageNums);
    EXPECT_EQ(v.Doc().m_pageRange, 1);
    EXPECT_EQ(v.Doc().m_printSelection, 0);
    // Beginning the job is what builds the pages. The cells' centres at 1500, 30500 and 60500 fall
    // into three different rows of 24700.
    v.OnBeginPrinting(nullptr, nullptr);
    ASSERT_GT(v.GetPrintPageCount(), 0);
    EXPECT_EQ(v.GetPrintPageCount(), 3);
    const CGPageRange ranges[] = {{2, 3}};
    CGPrintInfo info;
    // The print info points at the local array, which therefore has to outlive the calls below.
    info.m_pageRanges = ranges;
    info.m_pageRangeCount = 1;
    info.m_currentPage = 1;
    // Ranges include both ends: page 1 is outside 2-3, page 3 is inside.
    EXPECT_FALSE(v.ContinuePrinting(&info));
    info.m_currentPage = 3;
    EXPECT_TRUE(v.ContinuePrinting(&info));
    // No DC or a page past the last ends the job.
    info.m_currentPage = 4;
    v.OnPrint(nullptr, &info);
    EXPECT_FALSE(info.m_continuePrinting);

    // The selection alone: pages without a selected cell are dropped.
    v.SelectCell(a, false, true);
    v.SelectCell(b, false, true);
    v.TakePrintFlags(CCListView::kPdSelection | CCListView::kPdPageNums);
    // With both flags set the selection wins and the page range is switched off.
    EXPECT_EQ(v.Doc().m_pageRange, 0);
    v.OnBeginPrinting(nullptr, nullptr);
    ASSERT_GT(v.GetPrintPageCount(), 0);
    EXPECT_EQ(v.GetPrintPageCount(), 2);
    v.ApplyScaleMode(2, 0);
    v.PrepareScaledPrinting();
    // Ending the job undoes both preparations: the pages from OnBeginPrinting and the scaled
    // printing from PrepareScaledPrinting.
    v.OnEndPrinting(nullptr, nullptr);
    EXPECT_EQ(v.GetPrintPageCount(), 0);
    EXPECT_EQ(v.Doc().m_scaledPrinting, 0);
    EXPECT_EQ(v.Doc().m_printScale, 100);
}

TEST(ListViewPrintSettings, PrintSetupDataBothWays)
{
    PrintView v;
    v.Add(0, 0, 20000, 1000);
    LVPrintSetup data = v.GetPrintSetup(false);
    EXPECT_EQ(data.flags, CCListView::kPrintSetupOptions | CCListView::kPdNoSelection);
    EXPECT_EQ(data.margins[0], 2000);  // left, right, top, bottom
    EXPECT_EQ(data.margins[1], 2000);
    EXPECT_EQ(data.margins[2], 2500);
    EXPECT_EQ(data.margins[3], 2500);
    EXPECT_EQ(data.scaleMode, 0);
    // The result tells whether anything changed, so data read from the grid and handed straight
    // back must give false.
    EXPECT_FALSE(v.ApplyPrintSetup(data));  // the same answer changes nothing

    // Landscape A3, the page numbers, other margins, one page wide.
    data.flags = CCListView::kPdPageNums;
    data.orientation = 2;
    data.paperCode = 8;
    // The setup data keeps the sides of the upright sheet and gives the orientation separately.
    // The document swaps them for landscape, so it holds a width of 42000, and GetPrintSetup turns
    // that back into 29700.
    data.paperWidth = 29700;  // the paper's own sides
    data.paperHeight = 42000;
    data.margins[0] = 1000;
    data.scaleMode = 2;
    EXPECT_TRUE(v.ApplyPrintSetup(data));
    EXPECT_EQ(v.Doc().m_pageRange, 1);
    EXPECT_EQ(v.Doc().m_page.orientation, 1);
    EXPECT_EQ(v.Doc().m_page.paperType, DmPaperToPaperType(8));
    EXPECT_EQ(v.Doc().m_page.paperWidth, 42000);
    EXPECT_EQ(v.Doc().m_page.margins[0], 1000);
    EXPECT_EQ(v.Doc().m_fitToPages, 1);
    EXPECT_EQ(v.Doc().m_scaledPrinting, 1);
    // 42000 less margins of 1000 and 2000 leaves 39000 for a report 20000 wide. A fit does not
    // enlarge, so the scale stays at 100.
    EXPECT_EQ(v.Doc().m_printScale, 100);  // the report fits one A3 page wide
    const LVPrintSetup back = v.GetPrintSetup(false);
    EXPECT_EQ(back.scaleMode, 2);
    EXPECT_EQ(back.orientation, 2);
    EXPECT_EQ(back.margins[0], 1000);
    EXPECT_EQ(back.paperWidth, 29700);
}

TEST(ListViewPrintSettings, PreviewShowsMarginGuidesAcrossThePage)
{
    PrintView v;
    v.Add(0, 1000, 8000, 2000);
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    for (const bool preview : {true, false}) {
        // A4 at 72 dots per inch, so one pixel is one point.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 595, 842);
        HDC dc = CreateSurfaceDC(image, 0, 0, nullptr);
        RECT all{0, 0, 595, 842};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(v.DrawPrintPage(dc, 1, 72, 72, preview));
        DeleteDC(dc);
        // Drawing may still be pending in cairo; the pixels can be read directly only after the
        // flush.
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        // The top byte of an RGB24 pixel is unused and may hold anything, so it is masked off.
        auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF; };
        // The top margin (25 mm) and the left one (20 mm), out at the edge
        // of the sheet where no frame is drawn.
        EXPECT_EQ(pixel(3, 71) == 0, preview);
        // 2000 * 72 / 2540 is 56.7, hence column 57; in the same way 2500 gives 70.9, hence row 71
        // above. Comparing with preview checks both that the guides are there in the preview and
        // that they are missing from the printed page.
        EXPECT_EQ(pixel(57, 3) == 0, preview);
        cairo_surface_destroy(image);
    }
}

TEST(ListViewPrintSettings, PagesPutTheirPaperIntoTheDevMode)
{
    PrintView v;
    v.Add(0, 1000, 8000, 2000);
    v.Add(0, 60000, 8000, 61000);
    // A break at 50000 carrying landscape A3 for the pages below it.
    const int32_t borders[4] = {0, 0, 0, 0}, margins[4] = {2000, 2000, 2500, 2500};
    v.Doc().m_pageBreaks.Insert(false, 50000, 1, 1, borders, 42000, 29700, margins, "", "");
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    ASSERT_EQ(v.GetPrintPageCount(), 2);
    std::string dm(156, '\0');
    // Reads a little-endian 16-bit field at a byte offset: 44 orientation, 46 paper, 54 copies.
    auto field = [&](size_t at) { return static_cast<int>(static_cast<uint8_t>(dm[at]) | (dm[at + 1] << 8)); };
    v.Doc().m_page.copies = 3;
    v.WriteDevMode(dm.data(), dm.size());
    EXPECT_EQ(field(44), 1);
    EXPECT_EQ(field(46), 9);
    EXPECT_EQ(field(54), 3);
    // WriteDevMode has already put the document's A4 portrait into the block, and page 1 uses the
    // same.
    EXPECT_EQ(v.SetPageDevMode(1, dm.data(), dm.size()), CCListView::kPageDevModeSame);
    EXPECT_EQ(v.SetPageDevMode(2, dm.data(), dm.size()), CCListView::kPageDevModeChanged);
    EXPECT_EQ(field(44), 2);
    EXPECT_EQ(field(46), 8);
    // The block now holds page 2's paper, so asking again reports no change. The answer depends on
    // what the block contains, not on the page number alone.
    EXPECT_EQ(v.SetPageDevMode(2, dm.data(), dm.size()), CCListView::kPageDevModeSame);
    EXPECT_EQ(v.SetPageDevMode(3, dm.data(), dm.size()), CCListView::kPageDevModeNone);
    // 40 bytes end before the orientation at 44, so there is no room for the settings.
    EXPECT_EQ(v.SetPageDevMode(1, dm.data(), 40), CCListView::kPageDevModeNone);
}

TEST(ListViewPrintSettings, LongReportsSpoolAsSeveralDocuments)
{
    PrintView v;
    for (int page = 0; page < 25; ++page)
        v.Add(0, page * 24700 + 1000, 8000, page * 24700 + 2000);
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    ASSERT_EQ(v.GetPrintPageCount(), 25);
    v.Doc().m_page.pagesInPrintJob = 10;
    // Pages per document; the last entry is the document being filled.
    std::vector<int> documents{0};
    for (int32_t page = 1; page <= 25; ++page) {
        ++documents.back();
        // Asked after the page has been counted: the answer is true at pages 10 and 20, when the
        // current document holds 10. Page 25 leaves the third with 5, so no empty document
        // follows.
        if (v.StartsNewPrintDocument(page, documents.back()))
            documents.push_back(0);
    }
    EXPECT_EQ(documents, (std::vector<int>{10, 10, 5}));
    v.Doc().m_page.pagesInPrintJob = 0;
    // Zero pages per job turns the splitting off.
    EXPECT_FALSE(v.StartsNewPrintDocument(10, 10));
}
