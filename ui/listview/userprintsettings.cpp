// The printer settings a user or a workstation stored for a report in
// userpropex, read for the view's print command and merged with the
// printer's own DEVMODE.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/binary.h"
#include "core/tables/table.h"
#include "core/text/cstring.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/print/winspool.h"
#include "ui/listview/devmode.h"
#include "ui/listview/listview.h"

using namespace lvdevmode;

namespace {

// A movable zero-filled block holding the bytes; null when out of memory.
HGLOBAL BlockOf(const void* data, size_t size)
{
    // The handle is returned unlocked and belongs to the caller, who releases it with GlobalFree.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

}  // namespace

// Has the printer's driver turn the stored settings into a complete DEVMODE of its own. *merged is
// written on success alone, and the block then belongs to the caller.
bool CCListView::MergePrinterDevMode(const char* printer, const uint8_t* stored, size_t size, HGLOBAL* merged)
{
    HANDLE handle = nullptr;
    if (!merged || !printer || !*printer || !OpenPrinterA(printer, &handle, nullptr))
        return false;
    // Mode 0 without buffers asks for the byte size of the driver's DEVMODE, private data
    // included; a negative result is an error.
    const LONG needed = DocumentPropertiesA(nullptr, handle, printer, nullptr, nullptr, 0);
    bool done = false;
    if (needed > 0) {
        // The stored block is read only as far as it goes: a short one is
        // copied into a full-sized zeroed DEVMODE first.
        std::string input(std::max(size, sizeof(DEVMODEA)), '\0');
        if (stored && size)
            std::memcpy(&input[0], stored, size);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(needed));
        if (block) {
            auto* out = static_cast<DEVMODEA*>(GlobalLock(block));
            // DM_IN_BUFFER supplies the stored settings and DM_OUT_BUFFER receives the result. No
            // prompt flag is given, so no dialog opens.
            done = DocumentPropertiesA(nullptr, handle, printer, out, reinterpret_cast<const DEVMODEA*>(input.data()),
                                       DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
            GlobalUnlock(block);
            if (done)
                *merged = block;
            else
                GlobalFree(block);
        }
    }
    ClosePrinter(handle);
    return done;
}

bool CCListView::LoadUserPrintSettings(HGLOBAL* devMode, HGLOBAL* devNames, CDatabase* database)
{
    if (!devMode || !database)
        return false;
    // Matches rows of the current login or of the workstation's ANYUSER entry. The document name
    // is escaped because it stands inside a quoted SQL literal.
    const std::string sql = std::string("SELECT value_ FROM userpropex WHERE user_ IN ( HOST_NAME()+'\\ANYUSER', "
                                        "SUSER_SNAME() ) AND prop_= 'RPTPRNPARAMS:") +
                            static_cast<const char*>(SqlEscapeText(m_doc->m_documentName)) + "'";
    CTable rows;
    if (!rows.CreateFromQuery(sql.c_str(), database, nullptr, true) || rows.GetRecCount() < 1)
        return false;
    rows.GoTop();
    const CString value = rows.GetFieldText(0);
    CString name, item, driver, device, port;
    CBinary block;
    for (const char* p = value; p && *p;) {
        const char* next = ParsePropertyPair(p, name, item);
        // A position that did not advance would loop for ever, so it ends the parse just as null
        // does. Names not listed below are skipped, and a repeated text takes its last value.
        if (!next || next == p)
            break;
        p = next;
        if (name.CompareNoCase("DR") == 0)
            driver = item;
        else if (name.CompareNoCase("PN") == 0)
            device = item;
        else if (name.CompareNoCase("PT") == 0)
            port = item;
        else if (name.CompareNoCase("DB") == 0)
            block.SetHex(item);
    }
    const size_t size = static_cast<size_t>(block.GetLength());
    // The fixed part is checked first, so that the two lengths can be read at all. dmSize and
    // dmDriverExtra together give the full length: 156 and 100 need a block of at least 256 bytes.
    if (size < kDmFieldsEnd || size < static_cast<size_t>(Get16(block.GetData() + kDmSize) & 0xFFFF) +
                                          static_cast<size_t>(Get16(block.GetData() + kDmDriverExtra) & 0xFFFF))
        return false;
    if (devNames) {
        // wDriverOffset, wDeviceOffset, wOutputOffset, wDefault, then the
        // three texts each with its zero.
        const size_t dr = static_cast<size_t>(driver.GetLength()), pn = static_cast<size_t>(device.GetLength()),
                     pt = static_cast<size_t>(port.GetLength());
        // Two zero bytes follow each text. Lengths 8, 5 and 4 put the driver at 8, the device at
        // 18 and the port at 25, in 31 bytes. wDefault at offset 6 stays 0.
        std::string names(14 + dr + pn + pt, '\0');
        Put16(reinterpret_cast<uint8_t*>(&names[0]), 8);
        Put16(reinterpret_cast<uint8_t*>(&names[2]), static_cast<uint32_t>(dr + 10));
        Put16(reinterpret_cast<uint8_t*>(&names[4]), static_cast<uint32_t>(dr + pn + 12));
        names.replace(8, dr, static_cast<const char*>(driver), dr);
        names.replace(dr + 10, pn, static_cast<const char*>(device), pn);
        names.replace(dr + pn + 12, pt, static_cast<const char*>(port), pt);
        // The caller's old block is freed and replaced, so *devNames must come in as null or as a
        // global memory handle.
        if (*devNames)
            GlobalFree(*devNames);
        *devNames = BlockOf(names.data(), names.size());
    }
    HGLOBAL merged = nullptr;
    // When the printer cannot be opened or the driver refuses, *devMode keeps the block the caller
    // passed in.
    if (MergePrinterDevMode(device, block.GetData(), size, &merged) && merged) {
        if (*devMode)
            GlobalFree(*devMode);
        *devMode = merged;
    }
    // A stored row was found, so this still counts as success, though there is no DEVMODE to take
    // the page setup from.
    if (!*devMode)
        return true;
    const auto* dm = static_cast<const uint8_t*>(GlobalLock(*devMode));
    // The block may be the merged one or the caller's, so its size is checked before fields are
    // read.
    if (dm && GlobalSize(*devMode) >= kDmFieldsEnd) {
        const int32_t paper = Get16(dm + kDmPaperSize);
        // An orientation of 1 is portrait; other values pass true. The page keeps the driver's raw
        // paper code, while SetPaperType gets the converted one.
        SetOrientation(Get16(dm + kDmOrientation) != 1);
        m_doc->m_page.printerPaper = paper;
        SetPaperType(DmPaperToPaperType(paper));
        m_doc->m_page.dmPaper = paper;
    }
    GlobalUnlock(*devMode);
    return true;
}
