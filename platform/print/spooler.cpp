// The spooler functions over the CUPS destinations and the PDF printer.
#include "platform/print/papers.h"
#include "platform/print/printers.h"
#include "platform/print/propsheet.h"
#include "platform/print/winspool.h"

#include "platform/kernel/handle.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/winerror.h"

#include <cups/cups.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace print {

namespace {

const char* Option(const cups_dest_t& dest, const char* name)
{
    return cupsGetOption(name, dest.num_options, dest.options);
}

// A device URI as it may be shown: without the user and password that
// "scheme://user:password@host/..." carries.
std::string ShownUri(const char* uri)
{
    std::string s = uri ? uri : "";
    const size_t scheme = s.find("://");
    if (scheme == std::string::npos)
        return s;
    const size_t hostStart = scheme + 3;
    const size_t pathStart = s.find('/', hostStart);
    const size_t at = s.rfind('@', pathStart == std::string::npos ? s.size() : pathStart);
    if (at != std::string::npos && at >= hostStart)
        s.erase(hostStart, at + 1 - hostStart);
    return s;
}

PrinterEntry PdfPrinter()
{
    PrinterEntry p;
    p.kind = PrinterKind::Pdf;
    p.name = kPdfPrinterName;
    p.port = "PDF:";
    p.driver = "PDF";
    p.comment = "PDF";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL;
    return p;
}

}  // namespace

std::vector<PrinterEntry> ListPrinters()
{
    std::vector<PrinterEntry> out;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    bool haveDefault = false;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance)
            continue;
        PrinterEntry p;
        p.kind = PrinterKind::Cups;
        p.name = d.name;
        const char* uri = Option(d, "device-uri");
        p.port = uri ? ShownUri(uri) : std::string("CUPS:") + d.name;
        p.driver = "CUPS";
        if (const char* info = Option(d, "printer-info"))
            p.comment = info;
        if (const char* loc = Option(d, "printer-location"))
            p.location = loc;
        if (const char* media = Option(d, "media"))
            p.media = media;
        p.attributes = PRINTER_ATTRIBUTE_LOCAL;
        const char* state = Option(d, "printer-state");
        const char* accepting = Option(d, "printer-is-accepting-jobs");
        // A stopped queue, or one refusing jobs, is a printer out of work.
        if ((state && std::strcmp(state, "5") == 0) || (accepting && strcasecmp(accepting, "false") == 0)) {
            p.attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
            p.status = PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE;
        }
        p.isDefault = d.is_default != 0;
        haveDefault = haveDefault || p.isDefault;
        if (p.isDefault)
            p.attributes |= PRINTER_ATTRIBUTE_DEFAULT;
        out.push_back(std::move(p));
    }
    cupsFreeDests(count, dests);
    PrinterEntry pdf = PdfPrinter();
    if (!haveDefault) {
        pdf.isDefault = true;
        pdf.attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    }
    out.push_back(std::move(pdf));
    return out;
}

bool FindPrinter(const std::string& name, PrinterEntry* out)
{
    if (name.empty())
        return false;
    if (strcasecmp(name.c_str(), kPdfPrinterName) == 0) {
        // The PDF printer needs no cupsd; whether it is the default does.
        for (PrinterEntry& p : ListPrinters())
            if (p.kind == PrinterKind::Pdf) {
                *out = std::move(p);
                return true;
            }
    }
    for (PrinterEntry& p : ListPrinters())
        if (strcasecmp(p.name.c_str(), name.c_str()) == 0) {
            *out = std::move(p);
            return true;
        }
    return false;
}

DEVMODEA DefaultDevMode(const PrinterEntry& printer)
{
    DEVMODEA dm{};
    std::strncpy(reinterpret_cast<char*>(dm.dmDeviceName), printer.name.c_str(), CCHDEVICENAME - 1);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = 0x0100;
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmDriverExtra = 0;
    const Paper* paper = PaperByPwg(printer.media);
    if (!paper)
        paper = PaperByCode(DMPAPER_A4);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                  DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION | DM_COLLATE | DM_FORMNAME;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = paper->code;
    dm.dmPaperWidth = static_cast<short>(paper->width);
    dm.dmPaperLength = static_cast<short>(paper->height);
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmPrintQuality = 300;
    dm.dmYResolution = 300;
    dm.dmColor = 2;  // DMCOLOR_COLOR
    dm.dmCollate = DMCOLLATE_FALSE;
    std::strncpy(reinterpret_cast<char*>(dm.dmFormName), paper->name, CCHFORMNAME - 1);
    return dm;
}

void MergeDevMode(DEVMODEA* to, const DEVMODEA& from, const PrinterEntry* printer)
{
    const DWORD f = from.dmFields;
    if ((f & DM_ORIENTATION) && (from.dmOrientation == DMORIENT_PORTRAIT || from.dmOrientation == DMORIENT_LANDSCAPE))
        to->dmOrientation = from.dmOrientation;
    if ((f & DM_PAPERSIZE) && from.dmPaperSize > 0) {
        if (const Paper* p = PaperByCode(from.dmPaperSize)) {
            SetDevModePaper(to, p->code, p->name, p->width, p->height);
        } else if (printer && from.dmPaperSize >= DMPAPER_USER) {
            const std::vector<PrinterPaper> papers = PrinterPapers(*printer);
            if (const PrinterPaper* own = FindPaper(papers, from.dmPaperSize))
                SetDevModePaper(to, own->code, own->name.c_str(), own->width, own->height);
        }
    }
    // An explicit size wins over the paper code (a user size is code 0).
    if ((f & DM_PAPERWIDTH) && (f & DM_PAPERLENGTH) && from.dmPaperWidth > 0 && from.dmPaperLength > 0) {
        to->dmPaperWidth = from.dmPaperWidth;
        to->dmPaperLength = from.dmPaperLength;
        if (!(f & DM_PAPERSIZE) || from.dmPaperSize == 0)
            to->dmPaperSize = 0;
    }
    if ((f & DM_COPIES) && from.dmCopies > 0)
        to->dmCopies = from.dmCopies;
    if (f & DM_COLLATE)
        to->dmCollate = from.dmCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
}

void PageSizeOf(const DEVMODEA& dm, int* width, int* height)
{
    int w = 2100, h = 2970;
    if ((dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperWidth > 0 &&
        dm.dmPaperLength > 0) {
        w = dm.dmPaperWidth;
        h = dm.dmPaperLength;
    } else if (const Paper* p = (dm.dmFields & DM_PAPERSIZE) ? PaperByCode(dm.dmPaperSize) : nullptr) {
        w = p->width;
        h = p->height;
    }
    if ((dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(w, h);
    *width = w;
    *height = h;
}

namespace {

// Lays out structures, strings and DEVMODEs in a caller's buffer: the
// structures first, the rest after them.
class Packer {
public:
    Packer(BYTE* buffer, DWORD size, size_t fixed) : m_buffer(buffer), m_size(size), m_used(fixed) {}
    char* String(const std::string& s)
    {
        const size_t at = m_used;
        m_used += s.size() + 1;
        if (!Fits())
            return nullptr;
        std::memcpy(m_buffer + at, s.c_str(), s.size() + 1);
        return reinterpret_cast<char*>(m_buffer + at);
    }
    DEVMODEA* DevMode(const DEVMODEA& dm)
    {
        m_used = (m_used + 3) & ~size_t{3};
        const size_t at = m_used;
        m_used += sizeof(DEVMODEA) + dm.dmDriverExtra;
        if (!Fits())
            return nullptr;
        std::memset(m_buffer + at, 0, sizeof(DEVMODEA) + dm.dmDriverExtra);
        std::memcpy(m_buffer + at, &dm, sizeof dm);
        return reinterpret_cast<DEVMODEA*>(m_buffer + at);
    }
    bool Fits() const { return m_buffer && m_used <= m_size; }
    size_t Used() const { return m_used; }

private:
    BYTE* m_buffer;
    DWORD m_size;
    size_t m_used;
};

void FillInfo2(PRINTER_INFO_2A* info, const PrinterEntry& p, Packer& pack)
{
    PRINTER_INFO_2A i{};
    i.pServerName = pack.String("");
    i.pPrinterName = pack.String(p.name);
    i.pShareName = pack.String("");
    i.pPortName = pack.String(p.port);
    i.pDriverName = pack.String(p.driver);
    i.pComment = pack.String(p.comment);
    i.pLocation = pack.String(p.location);
    i.pDevMode = pack.DevMode(DefaultDevMode(p));
    i.pSepFile = pack.String("");
    i.pPrintProcessor = pack.String("");
    i.pDatatype = pack.String(p.kind == PrinterKind::Pdf ? "PDF" : "RAW");
    i.pParameters = pack.String("");
    i.Attributes = p.attributes;
    i.Priority = i.DefaultPriority = 1;
    i.Status = p.status;
    if (info && pack.Fits())
        *info = i;
}

struct NetworkList {
    struct Entry {
        DWORD flags;
        std::string name, description, comment;
    };
    std::vector<Entry> entries;
};

std::atomic<NetworkPrinterSource> g_networkSource{nullptr};

class PrinterHandle : public KernelObject {
public:
    explicit PrinterHandle(PrinterEntry e) : entry(std::move(e)) {}
    PrinterEntry entry;
};

}  // namespace

}  // namespace print

using namespace print;

void SetNetworkPrinterSource(NetworkPrinterSource source)
{
    g_networkSource.store(source);
}

BOOL EnumPrintersA(DWORD flags, const char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)
{
    if (!needed || !returned || (level != 1 && level != 2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    *returned = 0;
    if (flags & PRINTER_ENUM_REMOTE) {
        if (level != 1) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        NetworkList list;
        NetworkPrinterSource source = g_networkSource.load();
        if (source) {
            const char* container = (flags & PRINTER_ENUM_NAME) ? name : nullptr;
            auto add = [](void* ctx, const NetworkPrinter& p) {
                static_cast<NetworkList*>(ctx)->entries.push_back(
                    {p.container ? PRINTER_ENUM_CONTAINER | PRINTER_ENUM_ICON8 : PRINTER_ENUM_ICON8,
                     p.name ? p.name : "", p.description ? p.description : "", p.comment ? p.comment : ""});
            };
            if (!source(container, add, &list)) {
                SetLastError(ERROR_NOT_FOUND);
                return FALSE;
            }
        }
        const size_t fixed = list.entries.size() * sizeof(PRINTER_INFO_1A);
        Packer pack(buffer, size, fixed);
        auto* infos = reinterpret_cast<PRINTER_INFO_1A*>(buffer);
        for (size_t i = 0; i < list.entries.size(); ++i) {
            PRINTER_INFO_1A info{};
            info.Flags = list.entries[i].flags;
            info.pDescription = pack.String(list.entries[i].description);
            info.pName = pack.String(list.entries[i].name);
            info.pComment = pack.String(list.entries[i].comment);
            if (pack.Fits())
                infos[i] = info;
        }
        *needed = static_cast<DWORD>(pack.Used());
        if (*needed > 0 && (!buffer || size < *needed)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        *returned = static_cast<DWORD>(list.entries.size());
        return TRUE;
    }
    std::vector<PrinterEntry> printers;
    if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS))
        printers = ListPrinters();
    else if (flags & PRINTER_ENUM_DEFAULT) {
        for (PrinterEntry& p : ListPrinters())
            if (p.isDefault)
                printers.push_back(std::move(p));
    }
    const size_t fixed = printers.size() * (level == 2 ? sizeof(PRINTER_INFO_2A) : sizeof(PRINTER_INFO_1A));
    Packer pack(buffer, size, fixed);
    for (size_t i = 0; i < printers.size(); ++i) {
        const PrinterEntry& p = printers[i];
        if (level == 2) {
            FillInfo2(buffer ? reinterpret_cast<PRINTER_INFO_2A*>(buffer) + i : nullptr, p, pack);
        } else {
            PRINTER_INFO_1A info{};
            info.Flags = PRINTER_ENUM_ICON8;
            info.pDescription = pack.String(p.name + "," + p.driver + "," + p.location);
            info.pName = pack.String(p.name);
            info.pComment = pack.String(p.comment);
            if (pack.Fits())
                reinterpret_cast<PRINTER_INFO_1A*>(buffer)[i] = info;
        }
    }
    *needed = static_cast<DWORD>(pack.Used());
    if (*needed > 0 && (!buffer || size < *needed)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *returned = static_cast<DWORD>(printers.size());
    return TRUE;
}

BOOL GetDefaultPrinterA(char* buffer, DWORD* size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const PrinterEntry& p : ListPrinters()) {
        if (!p.isDefault)
            continue;
        const DWORD need = static_cast<DWORD>(p.name.size() + 1);
        if (!buffer || *size < need) {
            *size = need;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(buffer, p.name.c_str(), need);
        *size = need;
        return TRUE;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL OpenPrinterA(const char* name, HANDLE* printer, void*)
{
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    PrinterEntry entry;
    if (!name || !FindPrinter(name, &entry)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    *printer = RegisterHandle(std::make_shared<PrinterHandle>(std::move(entry)));
    return *printer != nullptr;
}

BOOL ClosePrinter(HANDLE printer)
{
    if (!ObjectFromHandleAs<PrinterHandle>(printer))
        return FALSE;
    return CloseHandle(printer);
}

BOOL GetPrinterA(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed)
{
    auto h = ObjectFromHandleAs<PrinterHandle>(printer);
    if (!h)
        return FALSE;
    if (level != 2 || !needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Packer pack(buffer, size, sizeof(PRINTER_INFO_2A));
    FillInfo2(buffer && size >= sizeof(PRINTER_INFO_2A) ? reinterpret_cast<PRINTER_INFO_2A*>(buffer) : nullptr,
              h->entry, pack);
    *needed = static_cast<DWORD>(pack.Used());
    if (!buffer || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

LONG DocumentPropertiesA(HWND window, HANDLE printer, const char* device, DEVMODEA* output, const DEVMODEA* input,
                         DWORD mode)
{
    PrinterEntry entry;
    if (auto h = ObjectFromHandleAs<PrinterHandle>(printer))
        entry = h->entry;
    else if (!device || !FindPrinter(device, &entry))
        return -1;
    DEVMODEA result = DefaultDevMode(entry);
    if (mode == 0)
        return static_cast<LONG>(sizeof(DEVMODEA) + result.dmDriverExtra);
    if ((mode & DM_OUT_BUFFER) && !output) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // `input` may be `output`: it is read before anything is written.
    if ((mode & DM_IN_BUFFER) && input)
        MergeDevMode(&result, *input, &entry);
    if (mode & DM_IN_PROMPT) {
        const int answer = ShowPropertySheet(window, entry, &result);
        if (answer == IDCANCEL)
            return IDCANCEL;
        if (answer != IDOK)
            return -1;
    }
    if (mode & DM_OUT_BUFFER)
        std::memcpy(output, &result, sizeof result);
    return IDOK;
}

int DeviceCapabilitiesA(const char* device, const char* port, WORD capability, char* output, const DEVMODEA*)
{
    (void)port;
    PrinterEntry entry;
    if (!device || !FindPrinter(device, &entry))
        return -1;
    switch (capability) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES: {
        const std::vector<PrinterPaper> papers = PrinterPapers(entry);
        if (output)
            for (size_t i = 0; i < papers.size(); ++i) {
                const PrinterPaper& p = papers[i];
                if (capability == DC_PAPERS) {
                    const WORD code = static_cast<WORD>(p.code);
                    std::memcpy(output + i * sizeof(WORD), &code, sizeof code);
                } else if (capability == DC_PAPERSIZE) {
                    const POINT size{p.width, p.height};
                    std::memcpy(output + i * sizeof(POINT), &size, sizeof size);
                } else {
                    char* slot = output + i * 64;
                    std::memset(slot, 0, 64);
                    std::strncpy(slot, p.name.c_str(), 63);
                }
            }
        return static_cast<int>(papers.size());
    }
    case DC_COPIES: return kMaxCopies;
    case DC_ORIENTATION: return 90;
    case DC_COLLATE: return 1;
    case DC_FIELDS: return static_cast<int>(DefaultDevMode(entry).dmFields);
    default: return -1;
    }
}
