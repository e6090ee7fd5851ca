// The grid's print settings: the scale modes of the print-setup data, the
// dialog flags, scaled printing and fit-to-pages, and the printer settings
// a user or a workstation stored for a report in userpropex.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/binary.h"
#include "core/tables/table.h"
#include "core/text/cstring.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/print/winspool.h"
#include "ui/listview/listview.h"

namespace {

// Fields of a stored DEVMODE block (the Windows layout: a 32-byte device
// name, then the versions, the sizes and the settings).
constexpr size_t kDmSize = 36;
constexpr size_t kDmDriverExtra = 38;
constexpr size_t kDmFields = 40;
constexpr size_t kDmOrientation = 44;
constexpr size_t kDmPaperSize = 46;
constexpr size_t kDmPaperLength = 48;
constexpr size_t kDmPaperWidth = 50;
constexpr size_t kDmCopies = 54;
constexpr size_t kDmFieldsEnd = 48;
constexpr size_t kDmCopiesEnd = 56;

int32_t Get16(const uint8_t* at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

void Put16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Sets (or with `clear` removes) field flags of a DEVMODE's dmFields.
void MarkFields(uint8_t* dm, uint32_t fields, bool clear)
{
    uint32_t v = 0;
    std::memcpy(&v, dm + kDmFields, sizeof v);
    v = clear ? v & ~fields : v | fields;
    std::memcpy(dm + kDmFields, &v, sizeof v);
}

// A movable zero-filled block holding the bytes; null when out of memory.
HGLOBAL BlockOf(const void* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

}  // namespace

void CCListView::ApplyScaleMode(int32_t mode, int32_t percent)
{
    switch (mode) {
    case 0:
        m_fitToPages = 0;
        m_printScale = 100;
        m_scaledPrinting = 0;
        break;
    case 1:
    case 2:
    case 3:
        m_fitToPages = 1;
        m_scaledPrinting = 0;
        m_pagesAcross = mode == 3 ? 0 : 1;
        m_pagesDown = mode == 2 ? 0 : 1;
        break;
    case 4:
        m_fitToPages = 0;
        m_scaledPrinting = 1;
        m_pagesAcross = m_pagesDown = 0;
        m_printScale = percent;
        break;
    default: break;
    }
}

int32_t CCListView::GetScaleMode(int32_t current, int32_t* percent) const
{
    if (percent)
        *percent = m_printScale;
    if (m_fitToPages) {
        if (m_pagesAcross == 1 && m_pagesDown == 1)
            return 1;
        if (m_pagesAcross == 1)
            return 2;
        if (m_pagesDown == 1)
            return 3;
        return current;
    }
    return m_printScale == 100 ? 0 : 4;
}

UINT CCListView::PrintDialogFlags(bool preview) const
{
    return kPrintSetupOptions | (m_selCount < 2 || preview ? kPdNoSelection : kPdSelection);
}

bool CCListView::AskScaledPrint()
{
    return MessageBoxA(GetSafeHwnd(), "Выбранный масштаб отличается от 100%. \nПроизвести печать в выбранном масштабе?",
                       "Печать отчета", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CCListView::PrepareScaledPrinting()
{
    if (m_fitToPages) {
        if (m_scaledPrinting)
            return;
        m_savedZoom = m_printScale;
        m_printScale = SetZoom(-2);
        m_scaledPrinting = 1;
        return;
    }
    if (m_printScale != 100 && !m_scaledPrinting && (m_noPrompts || AskScaledPrint()))
        m_scaledPrinting = 1;
}

void CCListView::EndScaledPrinting()
{
    if (m_fitToPages && m_scaledPrinting)
        m_printScale = SetZoom(m_savedZoom);
    m_scaledPrinting = 0;
    InvalidateClientRect(nullptr, true);
}

bool CCListView::MergePrinterDevMode(const char* printer, const uint8_t* stored, size_t size, HGLOBAL* merged)
{
    HANDLE handle = nullptr;
    if (!merged || !printer || !*printer || !OpenPrinterA(printer, &handle, nullptr))
        return false;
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
    const std::string sql = std::string("SELECT value_ FROM userpropex WHERE user_ IN ( HOST_NAME()+'\\ANYUSER', "
                                        "SUSER_SNAME() ) AND prop_= 'RPTPRNPARAMS:") +
                            static_cast<const char*>(SqlEscapeText(m_documentName)) + "'";
    CTable rows;
    if (!rows.CreateFromQuery(sql.c_str(), database, nullptr, true) || rows.GetRecCount() < 1)
        return false;
    rows.GoTop();
    const CString value = rows.GetFieldText(0);
    CString name, item, driver, device, port;
    CBinary block;
    for (const char* p = value; p && *p;) {
        const char* next = ParsePropertyPair(p, name, item);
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
    if (size < kDmFieldsEnd || size < static_cast<size_t>(Get16(block.GetData() + kDmSize) & 0xFFFF) +
                                          static_cast<size_t>(Get16(block.GetData() + kDmDriverExtra) & 0xFFFF))
        return false;
    if (devNames) {
        // wDriverOffset, wDeviceOffset, wOutputOffset, wDefault, then the
        // three texts each with its zero.
        const size_t dr = static_cast<size_t>(driver.GetLength()), pn = static_cast<size_t>(device.GetLength()),
                     pt = static_cast<size_t>(port.GetLength());
        std::string names(14 + dr + pn + pt, '\0');
        Put16(reinterpret_cast<uint8_t*>(&names[0]), 8);
        Put16(reinterpret_cast<uint8_t*>(&names[2]), static_cast<uint32_t>(dr + 10));
        Put16(reinterpret_cast<uint8_t*>(&names[4]), static_cast<uint32_t>(dr + pn + 12));
        names.replace(8, dr, static_cast<const char*>(driver), dr);
        names.replace(dr + 10, pn, static_cast<const char*>(device), pn);
        names.replace(dr + pn + 12, pt, static_cast<const char*>(port), pt);
        if (*devNames)
            GlobalFree(*devNames);
        *devNames = BlockOf(names.data(), names.size());
    }
    HGLOBAL merged = nullptr;
    if (MergePrinterDevMode(device, block.GetData(), size, &merged) && merged) {
        if (*devMode)
            GlobalFree(*devMode);
        *devMode = merged;
    }
    if (!*devMode)
        return true;
    const auto* dm = static_cast<const uint8_t*>(GlobalLock(*devMode));
    if (dm && GlobalSize(*devMode) >= kDmFieldsEnd) {
        const int32_t paper = Get16(dm + kDmPaperSize);
        SetOrientation(Get16(dm + kDmOrientation) != 1);
        m_page.printerPaper = paper;
        SetPaperType(DmPaperToPaperType(paper));
        m_page.dmPaper = paper;
    }
    GlobalUnlock(*devMode);
    return true;
}

LVPrintSetup CCListView::GetPrintSetup(bool preview) const
{
    LVPrintSetup data;
    data.flags = PrintDialogFlags(preview);
    data.scaleMode = GetScaleMode(0, &data.scalePercent);
    data.margins[0] = m_page.margins[0];
    data.margins[1] = m_page.margins[2];
    data.margins[2] = m_page.margins[1];
    data.margins[3] = m_page.margins[3];
    // The paper by its own sides, as the dialog gives it.
    const bool landscape = m_page.orientation != 0;
    data.paperWidth = landscape ? m_page.paperHeight : m_page.paperWidth;
    data.paperHeight = landscape ? m_page.paperWidth : m_page.paperHeight;
    data.orientation = m_page.orientation ? 2 : 1;
    data.paperCode = m_page.dmPaper;
    return data;
}

bool CCListView::ApplyPrintSetup(const LVPrintSetup& data)
{
    bool changed = false;
    // What to print.
    const uint8_t selection = (data.flags & kPdSelection) ? 1 : 0;
    const uint8_t range = (data.flags & kPdPageNums) ? 1 : 0;
    changed = selection != m_printSelection || range != m_pageRange;
    m_printAll = 1;
    m_printSelection = selection;
    m_pageRange = range;
    // The paper of the printer's settings.
    const bool landscape = data.orientation != 1;
    if (landscape != (m_page.orientation != 0))
        changed = true;
    SetOrientation(landscape);
    SetPaperType(DmPaperToPaperType(data.paperCode));
    m_page.dmPaper = m_page.printerPaper = data.paperCode;
    if (data.paperWidth > 0 && data.paperHeight > 0) {
        const int32_t width = m_page.paperWidth, height = m_page.paperHeight;
        SetPaperSize(data.paperWidth, data.paperHeight);
        changed = changed || width != m_page.paperWidth || height != m_page.paperHeight;
    }
    // Scale and margins.
    const int32_t scale = m_printScale;
    ApplyScaleMode(data.scaleMode, data.scalePercent);
    const int32_t margins[4] = {data.margins[0], data.margins[2], data.margins[1], data.margins[3]};
    for (int i = 0; i < 4; ++i) {
        if (m_page.margins[i] != margins[i])
            changed = true;
        m_page.margins[i] = margins[i];
    }
    PrepareScaledPrinting();
    return changed || scale != m_printScale;
}

void CCListView::WriteDevMode(void* devMode, size_t size) const
{
    auto* dm = static_cast<uint8_t*>(devMode);
    if (!dm || size < kDmCopiesEnd)
        return;
    Put16(dm + kDmOrientation, m_page.orientation ? 2 : 1);
    Put16(dm + kDmPaperSize, static_cast<uint32_t>(m_page.dmPaper));
    Put16(dm + kDmCopies, static_cast<uint32_t>(m_page.copies));
    MarkFields(dm, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES, false);
}

int32_t CCListView::SetPageDevMode(int32_t pageNumber, void* devMode, size_t size) const
{
    const CLVPrintPage* page = GetPrintPage(pageNumber);
    auto* dm = static_cast<uint8_t*>(devMode);
    if (!page || !dm || size < kDmCopiesEnd)
        return kPageDevModeNone;
    const int32_t orientation = Get16(dm + kDmOrientation);
    const int32_t paper = Get16(dm + kDmPaperSize);
    Put16(dm + kDmPaperLength, 0);
    Put16(dm + kDmPaperWidth, 0);
    MarkFields(dm, DM_PAPERLENGTH | DM_PAPERWIDTH, true);
    MarkFields(dm, DM_ORIENTATION | DM_PAPERSIZE, false);
    const int32_t wanted = page->orientation ? 2 : 1;
    Put16(dm + kDmOrientation, static_cast<uint32_t>(wanted));
    const int32_t code = PaperTypeToDmPaper(page->paperType);
    if (code > 0) {
        if (orientation == wanted && paper == code)
            return kPageDevModeSame;
        Put16(dm + kDmPaperSize, static_cast<uint32_t>(code));
    } else if (m_page.printerPaper) {
        Put16(dm + kDmPaperSize, static_cast<uint32_t>(m_page.printerPaper));
    } else {
        // A paper of its own size, in tenths of a millimetre.
        Put16(dm + kDmPaperSize, 0);
        Put16(dm + kDmPaperLength, static_cast<uint32_t>(m_page.paperHeight / 10));
        Put16(dm + kDmPaperWidth, static_cast<uint32_t>(m_page.paperWidth / 10));
        MarkFields(dm, DM_PAPERLENGTH | DM_PAPERWIDTH, false);
    }
    return kPageDevModeChanged;
}
