// Printer access: DEVNAMES and DEVMODE blocks, single DEVMODE fields, the
// "prnlist" cursor against a private cupsd, the network walk, and the
// print parameter record.
#include <gtest/gtest.h>

#include "core/cursor/datacursor.h"
#include "platform/kernel/globalmem.h"
#include "platform/print/printdc.h"
#include "platform/print/winspool.h"
#include "support/cups_server.h"
#include "ui/framework/printers.h"
#include "ui/framework/printparams.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::CupsServer;

// Packs the three names behind an 8-byte DEVNAMES header, offsets counted in bytes from the
// block's start, terminators included. For "CUPS" (5 bytes with its zero) and "Office printer"
// (15), the driver sits at 8, the device at 13 and the port at 28. The caller owns the returned
// block and must free it.
HGLOBAL MakeDevNames(const char* driver, const char* device, const char* port)
{
    const size_t dl = std::strlen(driver) + 1, nl = std::strlen(device) + 1, pl = std::strlen(port) + 1;
    // GHND zero-fills the block, so wDefault stays 0, and makes it movable, so the address from
    // GlobalLock holds only until the unlock.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVNAMES) + dl + nl + pl);
    auto* dn = static_cast<DEVNAMES*>(GlobalLock(h));
    dn->wDriverOffset = 8;
    dn->wDeviceOffset = static_cast<WORD>(8 + dl);
    dn->wOutputOffset = static_cast<WORD>(8 + dl + nl);
    char* base = reinterpret_cast<char*>(dn);
    std::memcpy(base + dn->wDriverOffset, driver, dl);
    std::memcpy(base + dn->wDeviceOffset, device, nl);
    std::memcpy(base + dn->wOutputOffset, port, pl);
    GlobalUnlock(h);
    return h;
}

// Only the name and size are filled in; dmFields stays 0, so no optional member counts as set
// until a test raises its flag. The caller frees the block.
HGLOBAL MakeDevMode(const char* device)
{
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(h));
    // At most 31 characters are copied; strncpy adds no terminator to a longer name, so the zeroed
    // 32nd byte has to end it.
    std::strncpy(reinterpret_cast<char*>(dm->dmDeviceName), device, CCHDEVICENAME - 1);
    dm->dmSize = sizeof(DEVMODEA);
    GlobalUnlock(h);
    return h;
}

// Columns 1 to 3 of one printer list row; column 0, the name, becomes the map key.
struct Row {
    std::string status, port;
    int isDefault;
};

// Keyed by name, so the cursor's order is lost and rows of equal name collapse into the last one:
// size() counts distinct names. The walk leaves the cursor at its end.
std::map<std::string, Row> Rows(CDataCursor& c)
{
    std::map<std::string, Row> rows;
    for (c.Go(0); !c.IsEof(); c.Skip(1)) {
        CString name = c.GetText(0), status = c.GetText(1), port = c.GetText(2);
        // Padding left in the name would become part of the key, and lookups such as at("pdfq")
        // would miss.
        name.TrimRight();
        status.TrimRight();
        port.TrimRight();
        rows[name.GetText()] = {status.GetText(), port.GetText(), c.GetInt(3)};
    }
    return rows;
}

// A network of servers and printers for the walk: "\\top" holds a printer
// and a container "\\d1", which holds "\\d2", which holds "\\d3", each with
// one printer.
bool FakeNetwork(const char* container, void (*add)(void*, const NetworkPrinter&), void* ctx)
{
    // A null or empty container stands for the root. The last field of an entry tells a container
    // to descend into (true) from a printer (false); an unknown container adds nothing and still
    // succeeds.
    const std::string c = container ? container : "";
    if (c.empty()) {
        add(ctx, {"\\\\srv\\top-printer", "Top printer", "", false});
        add(ctx, {"\\\\d1", "Domain 1", "", true});
    } else if (c == "\\\\d1") {
        add(ctx, {"\\\\d1\\p1", "Printer 1", "", false});
        add(ctx, {"\\\\d2", "Domain 2", "", true});
    } else if (c == "\\\\d2") {
        add(ctx, {"\\\\d2\\p2", "Printer 2", "", false});
        add(ctx, {"\\\\d3", "Domain 3", "", true});
    } else if (c == "\\\\d3") {
        add(ctx, {"\\\\d3\\p3", "Printer 3", "", false});
    }
    return true;
}

// Each test gets its own print server; if it cannot start, the test is skipped, not failed, since
// the printer names and statuses expected below come from it.
class PrinterAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
    }
    CupsServer cups;
};

}  // namespace

TEST(PrinterBlocks, DevNamesEqualComparesEveryNameAndMatchTakesTheDevModePrefix)
{
    // a and b differ in the port alone, while a and c are separate blocks with equal text, so
    // equality has to come from the contents and not from the handles.
    HGLOBAL a = MakeDevNames("CUPS", "Office printer", "lpt1:");
    HGLOBAL b = MakeDevNames("CUPS", "Office printer", "lpt2:");
    HGLOBAL c = MakeDevNames("CUPS", "Office printer", "lpt1:");
    EXPECT_FALSE(DevNamesEqual(a, b));
    EXPECT_TRUE(DevNamesEqual(a, c));
    EXPECT_FALSE(DevNamesEqual(a, nullptr));
    EXPECT_TRUE(DevNamesMatch(nullptr, nullptr));
    EXPECT_FALSE(DevNamesMatch(a, nullptr));
    HGLOBAL mode = MakeDevMode("Office printer");
    EXPECT_TRUE(DevNamesMatch(a, mode));
    // A DEVMODE name is cut at 31 characters: a longer printer name still
    // matches by its beginning.
    const std::string longName = "A printer with a very long name that goes on";
    HGLOBAL longNames = MakeDevNames("CUPS", longName.c_str(), "x");
    // The name has 44 characters; the block keeps "A printer with a very long name", the first 31.
    HGLOBAL cut = MakeDevMode(longName.c_str());
    EXPECT_TRUE(DevNamesMatch(longNames, cut));
    HGLOBAL other = MakeDevMode("Another");
    EXPECT_FALSE(DevNamesMatch(a, other));
    EXPECT_EQ(GetDevNamesDevice(a), CString("Office printer"));
    EXPECT_EQ(GetDevNamesPort(b), CString("lpt2:"));
    EXPECT_TRUE(GetDevNamesPort(nullptr).IsEmpty());
    for (HGLOBAL h : {a, b, c, mode, longNames, cut, other})
        GlobalFree(h);
}

TEST(PrinterBlocks, DevModeFieldsFollowTheirFlags)
{
    HGLOBAL h = MakeDevMode("P");
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(h));
    dm->dmCopies = 7;  // DM_COPIES not set
    dm->dmPaperSize = -5;
    dm->dmLogPixels = 0xFFFF;
    dm->dmFields = DM_PAPERSIZE | DM_LOGPIXELS | DM_POSITION;
    GlobalUnlock(h);
    // A cleared flag, a flag without a member and a null handle all read as 0, so a caller can't
    // tell them from a stored 0.
    EXPECT_EQ(GetDevModeField(h, DM_COPIES), 0);
    EXPECT_EQ(GetDevModeField(h, DM_PAPERSIZE), -5);      // signed, extended
    EXPECT_EQ(GetDevModeField(h, DM_LOGPIXELS), 0xFFFF);  // unsigned
    EXPECT_EQ(GetDevModeField(h, DM_POSITION), 0);        // no member
    EXPECT_EQ(GetDevModeField(nullptr, DM_PAPERSIZE), 0);

    // Setting a field also raises its flag, otherwise the next read would give 0.
    EXPECT_TRUE(SetDevModeField(h, DM_COPIES, 0x12345, false));
    EXPECT_EQ(GetDevModeField(h, DM_COPIES), 0x2345);  // the low 16 bits
    EXPECT_TRUE(SetDevModeField(h, DM_PAPERWIDTH, 2100, false));
    EXPECT_EQ(GetDevModeField(h, DM_PAPERWIDTH), 2100);
    // With the last argument true the field is removed: the value 999 is ignored, the flag drops
    // and the member is zeroed.
    EXPECT_TRUE(SetDevModeField(h, DM_PAPERWIDTH, 999, true));
    dm = static_cast<DEVMODEA*>(GlobalLock(h));
    EXPECT_EQ(dm->dmFields & DM_PAPERWIDTH, 0u);
    EXPECT_EQ(dm->dmPaperWidth, 0);
    GlobalUnlock(h);
    EXPECT_TRUE(SetDevModeField(h, DM_PELSWIDTH, 1920, false));
    EXPECT_EQ(GetDevModeField(h, DM_PELSWIDTH), 1920);
    EXPECT_FALSE(SetDevModeField(nullptr, DM_COPIES, 1, false));
    GlobalFree(h);
}

TEST(PrinterBlocks, CopyFromSharesTheHandlesAndCopiesThePages)
{
    // Counted before anything is allocated, so the later checks measure just the two blocks made
    // here.
    const size_t before = GlobalBlockCount();
    auto source = std::make_unique<PrintParams>();
    EXPECT_EQ(source->title, CString("Праметры печати"));
    EXPECT_EQ(source->style, 0x92880000u);
    const CGPageRange pairs[3] = {{1, 2}, {4, 4}, {6, 9}};
    source->SetPageRanges(pairs, 3);
    source->hDevNames = MakeDevNames("PDF", "PDF", "PDF:");
    source->hDevMode = MakeDevMode("PDF");
    source->marginPreset = 2;
    source->paperWidth = 2100;
    source->flagByte = 1;
    {
        // The inner scope destroys the copy while the source still lives, which shows whether its
        // destructor leaves borrowed handles alone.
        PrintParams copy;
        copy.CopyFrom(*source);
        EXPECT_EQ(copy.borrowedHandles, 1);
        EXPECT_EQ(copy.hDevMode, source->hDevMode);
        ASSERT_EQ(copy.pageRangeCount, 3);
        // The ranges need their own array, because the copy and the source are destroyed
        // separately.
        EXPECT_NE(copy.pageRanges, source->pageRanges);
        EXPECT_EQ(copy.pageRanges[2].to, 9);
        EXPECT_EQ(copy.marginPreset, 2);
        EXPECT_EQ(copy.paperWidth, 0);  // not copied
        EXPECT_EQ(copy.flagByte, 0);
    }
    // The copy freed neither block.
    EXPECT_EQ(GlobalBlockCount(), before + 2);
    EXPECT_NE(GlobalSize(source->hDevNames), 0u);
    // The source owns its handles, so destroying it frees both blocks and the count returns to the
    // start.
    source.reset();
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(PrinterBlocks, NetworkWalkStopsBelowDepthTwo)
{
    SetNetworkPrinterSource(FakeNetwork);
    CDataCursor c;
    ASSERT_EQ(c.Create(kPrinterListDefinition), 0);
    // The walk starts at the root with depth 0, reads \\d1 at 1 and \\d2 at 2, and turns back at
    // \\d3, leaving three printers. The default name is given as P1 but listed as p1, so the match
    // ignores case.
    EXPECT_TRUE(EnumNetworkPrinters(c, nullptr, "\\\\d1\\P1", 0));
    // The source is global state; it is reset before the checks so that later tests don't walk the
    // fake network.
    SetNetworkPrinterSource(nullptr);
    const auto rows = Rows(c);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows.count("\\\\srv\\top-printer"));
    EXPECT_TRUE(rows.count("\\\\d2\\p2"));
    EXPECT_FALSE(rows.count("\\\\d3\\p3"));  // its container lies at depth 3
    EXPECT_EQ(rows.at("\\\\d1\\p1").isDefault, 1);
    EXPECT_EQ(rows.at("\\\\d1\\p1").status, "Готов");
    // For a network printer the port column carries its descriptive text.
    EXPECT_EQ(rows.at("\\\\d1\\p1").port, "Printer 1");
    // A walk begun at depth 3 is refused outright.
    EXPECT_FALSE(EnumNetworkPrinters(c, nullptr, "", 3));
}

TEST_F(PrinterAccess, PrinterDeviceBlocksNameThePrinter)
{
    HGLOBAL names = nullptr, mode = nullptr;
    ASSERT_TRUE(GetPrinterDevice("pdfq", &names, &mode));
    auto* dn = static_cast<DEVNAMES*>(GlobalLock(names));
    EXPECT_EQ(dn->wDriverOffset, 8);
    EXPECT_EQ(dn->wDefault, 0);
    EXPECT_STREQ(reinterpret_cast<char*>(dn) + dn->wDriverOffset, "CUPS");
    EXPECT_STREQ(reinterpret_cast<char*>(dn) + dn->wDeviceOffset, "pdfq");
    GlobalUnlock(names);
    // 156 bytes is the ANSI DEVMODE alone, with no driver data behind it.
    EXPECT_EQ(GlobalSize(mode), 156u);
    EXPECT_TRUE(DevNamesMatch(names, mode));
    EXPECT_EQ(GetDevModeField(mode, DM_PAPERSIZE), DMPAPER_A4);
    FreeGlobalBlock(names);
    FreeGlobalBlock(mode);
    EXPECT_FALSE(GetPrinterDevice("  ", &names, &mode));
    EXPECT_EQ(names, nullptr);
    EXPECT_FALSE(GetPrinterDevice("missing", &names, nullptr));
    EXPECT_EQ(GetDefaultPrinterName(), CString("pdfq"));
}

TEST_F(PrinterAccess, PrinterListShowsStatusesAndTheDefault)
{
    CDataCursor c;
    ASSERT_TRUE(FillPrinterList(c, false));
    const auto rows = Rows(c);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at("offline").status, "Не подключен");
    EXPECT_EQ(rows.at("pdfq").status, "Готов");
    EXPECT_EQ(rows.at("PDF").status, "Готов");
    EXPECT_EQ(rows.at("pdfq").isDefault, 1);
    EXPECT_EQ(rows.at("PDF").isDefault, 0);
    EXPECT_EQ(rows.at("PDF").port, "PDF:");
    // With the network flag the network's printers follow.
    SetNetworkPrinterSource(FakeNetwork);
    EXPECT_TRUE(FillPrinterList(c, true));
    SetNetworkPrinterSource(nullptr);
    // Three local printers plus the three the fake network yields within the depth limit.
    EXPECT_EQ(Rows(c).size(), 6u);
}

TEST_F(PrinterAccess, PrintableSizeIsThePageLessTwiceTheOffset)
{
    HDC dc = CreateDCA(nullptr, "pdfq", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The page is 2480 by 3508 dots with an offset of 50, taken off both sides: 2380 by 3408.
    EXPECT_EQ(GetPrintableSize(dc, HORZRES), 2480 - 100);
    EXPECT_EQ(GetPrintableSize(dc, VERTRES), 3508 - 100);
    // An index other than the two page sizes, here the resolution, gives 0.
    EXPECT_EQ(GetPrintableSize(dc, LOGPIXELSX), 0);
    DeleteDC(dc);
}
