/*
 * Builds, reads and compares the global memory blocks that describe a chosen printer (DEVNAMES for
 * its names, DEVMODE for its settings), and lists the available printers in a data cursor.
 * GetPrinterDevice creates the blocks from the spooler's data and passes them to the caller; the
 * readers and writers lock a block for the length of one call through Locked. FillPrinterList adds
 * local and connected printers first, then can hand the same cursor to EnumNetworkPrinters, which
 * walks network containers recursively. No state is kept between calls.
 */
#include "ui/framework/printers.h"

#include "core/cursor/datacursor.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/winerror.h"
#include "platform/print/winspool.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A global block locked for the lifetime of the object.
class Locked {
public:
    // A null block, or one that fails to lock, leaves m_data null. The object then tests false,
    // has size 0 and unlocks nothing.
    explicit Locked(HGLOBAL block) : m_block(block), m_data(block ? GlobalLock(block) : nullptr) {}
    ~Locked()
    {
        if (m_data)
            GlobalUnlock(m_block);
    }
    // A copy would unlock the same block a second time, so copying is ruled out.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    template <class T>
    T* As() const
    {
        return static_cast<T*>(m_data);
    }
    explicit operator bool() const { return m_data != nullptr; }
    size_t Size() const { return m_data ? GlobalSize(m_block) : 0; }

private:
    HGLOBAL m_block;
    void* m_data;
};

// The name at `offset` of a DEVNAMES block, bounded by the block.
CString NameAt(const Locked& block, WORD offset)
{
    // An offset beyond the block gives an empty name, and a name without a terminator stops at the
    // block's end: in a block of 60 bytes, offset 50 yields at most 10 characters.
    const size_t size = block.Size();
    if (offset >= size)
        return CString();
    const char* base = block.As<const char>();
    return CString(base + offset, static_cast<int>(strnlen(base + offset, size - offset)));
}

bool EqualNoCase(const char* a, const char* b)
{
    return CString(a).CompareNoCase(b) == 0;
}

// The address and width of the DEVMODE member a flag names; null for a
// flag with no member.
void* Member(DEVMODEA* dm, uint32_t field, int* bytes, bool* isSigned)
{
    *bytes = 2;
    *isSigned = true;
    // The whole value must equal one flag, so a combination of flags finds no member. The 2-byte
    // members are tried first; the width and sign are then reset for the 4-byte ones. The returned
    // pointer lies inside the DEVMODE and is valid only while its block stays locked.
    switch (field) {
    case DM_ORIENTATION: return &dm->dmOrientation;
    case DM_PAPERSIZE: return &dm->dmPaperSize;
    case DM_PAPERLENGTH: return &dm->dmPaperLength;
    case DM_PAPERWIDTH: return &dm->dmPaperWidth;
    case DM_SCALE: return &dm->dmScale;
    case DM_COPIES: return &dm->dmCopies;
    case DM_DEFAULTSOURCE: return &dm->dmDefaultSource;
    case DM_PRINTQUALITY: return &dm->dmPrintQuality;
    case DM_COLOR: return &dm->dmColor;
    case DM_DUPLEX: return &dm->dmDuplex;
    case DM_YRESOLUTION: return &dm->dmYResolution;
    case DM_TTOPTION: return &dm->dmTTOption;
    case DM_COLLATE: return &dm->dmCollate;
    case DM_LOGPIXELS: *isSigned = false; return &dm->dmLogPixels;
    default: break;
    }
    *bytes = 4;
    *isSigned = false;
    switch (field) {
    case DM_NUP: return &dm->dmNup;
    case DM_DISPLAYORIENTATION: return &dm->dmDisplayOrientation;
    case DM_DISPLAYFIXEDOUTPUT: return &dm->dmDisplayFixedOutput;
    case DM_BITSPERPEL: return &dm->dmBitsPerPel;
    case DM_PELSWIDTH: return &dm->dmPelsWidth;
    case DM_PELSHEIGHT: return &dm->dmPelsHeight;
    case DM_DISPLAYFLAGS: return &dm->dmDisplayFlags;
    case DM_DISPLAYFREQUENCY: return &dm->dmDisplayFrequency;
    case DM_ICMMETHOD: return &dm->dmICMMethod;
    case DM_ICMINTENT: return &dm->dmICMIntent;
    case DM_MEDIATYPE: return &dm->dmMediaType;
    case DM_DITHERTYPE: return &dm->dmDitherType;
    case DM_PANNINGWIDTH: return &dm->dmPanningWidth;
    case DM_PANNINGHEIGHT: return &dm->dmPanningHeight;
    default: return nullptr;
    }
}

}  // namespace

bool GetPrinterDevice(const char* printerName, HGLOBAL* devNames, HGLOBAL* devMode)
{
    // Both results are cleared first, so that every failure leaves them null. Either pointer may
    // be null if the caller does not want that block.
    if (devNames)
        *devNames = nullptr;
    if (devMode)
        *devMode = nullptr;
    // The trimmed copy serves only to reject blank names; the printer is opened with the name as
    // passed.
    CString name(printerName ? printerName : "");
    name.TrimLeft();
    name.TrimRight();
    if (name.IsEmpty())
        return false;
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printerName, &printer, nullptr))
        return false;
    DWORD needed = 0;
    // The first call has no room for data and just reports the size needed; the second fills the
    // buffer.
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    const bool read = needed && GetPrinterA(printer, 2, buffer.data(), needed, &needed);
    ClosePrinter(printer);
    if (!read)
        return false;
    // The strings and the DEVMODE this structure points to lie in the same buffer, which must
    // therefore outlive the copying below. The printer handle is no longer needed.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    if (!info->pDevMode)
        return false;
    // The driver's private data follows the public structure and is copied with it, as the driver
    // expects to find it there.
    const size_t modeSize = sizeof(DEVMODEA) + info->pDevMode->dmDriverExtra;
    HGLOBAL mode = nullptr;
    if (devMode) {
        mode = GlobalAlloc(GHND, modeSize);
        if (!mode)
            return false;
        std::memcpy(GlobalLock(mode), info->pDevMode, modeSize);
        GlobalUnlock(mode);
    }
    if (devNames) {
        const char* driver = info->pDriverName ? info->pDriverName : "";
        const char* device = info->pPrinterName ? info->pPrinterName : "";
        const char* port = info->pPortName ? info->pPortName : "";
        // Each length includes the terminator, so the copies below carry it along.
        const size_t dl = std::strlen(driver) + 1, nl = std::strlen(device) + 1, pl = std::strlen(port) + 1;
        HGLOBAL names = GlobalAlloc(GHND, sizeof(DEVNAMES) + dl + nl + pl);
        if (!names) {
            // The caller gets both blocks or neither, so the mode block already made is freed when
            // the names cannot be allocated.
            if (mode)
                GlobalFree(mode);
            return false;
        }
        auto* dn = static_cast<DEVNAMES*>(GlobalLock(names));
        // The offsets count bytes from the start of the block. With an 8-byte header, a driver
        // name of 8 characters and a device name of 5, the device starts at 8 + 9 = 17 and the
        // port at 17 + 6 = 23.
        dn->wDriverOffset = sizeof(DEVNAMES);
        dn->wDeviceOffset = static_cast<WORD>(dn->wDriverOffset + dl);
        dn->wOutputOffset = static_cast<WORD>(dn->wDeviceOffset + nl);
        dn->wDefault = 0;
        char* base = reinterpret_cast<char*>(dn);
        std::memcpy(base + dn->wDriverOffset, driver, dl);
        std::memcpy(base + dn->wDeviceOffset, device, nl);
        std::memcpy(base + dn->wOutputOffset, port, pl);
        GlobalUnlock(names);
        *devNames = names;
    }
    // Ownership of the blocks passes to the caller, who frees them with GlobalFree.
    if (devMode)
        *devMode = mode;
    return true;
}

CString GetDefaultPrinterName()
{
    DWORD size = 0;
    // The call without a buffer reports the size including the terminator; 0 means there is no
    // default printer to name.
    GetDefaultPrinterA(nullptr, &size);
    if (size == 0)
        return CString();
    std::vector<char> buffer(size);
    if (!GetDefaultPrinterA(buffer.data(), &size))
        return CString();
    return CString(buffer.data());
}

bool DevNamesEqual(HGLOBAL a, HGLOBAL b)
{
    Locked la(a), lb(b);
    // A missing block equals nothing, not even another missing one. The wDefault member takes no
    // part in the comparison.
    if (!la || !lb)
        return false;
    const auto* da = la.As<DEVNAMES>();
    const auto* db = lb.As<DEVNAMES>();
    return NameAt(la, da->wDriverOffset) == NameAt(lb, db->wDriverOffset) &&
           NameAt(la, da->wDeviceOffset) == NameAt(lb, db->wDeviceOffset) &&
           NameAt(la, da->wOutputOffset) == NameAt(lb, db->wOutputOffset);
}

bool DevNamesMatch(HGLOBAL devNames, HGLOBAL devMode)
{
    // Two missing blocks count as a match, while one without the other does not.
    if (!devNames && !devMode)
        return true;
    Locked ln(devNames), lm(devMode);
    if (!ln || !lm)
        return false;
    const CString device = NameAt(ln, ln.As<DEVNAMES>()->wDeviceOffset);
    const char* modeName = reinterpret_cast<const char*>(lm.As<DEVMODEA>()->dmDeviceName);
    // dmDeviceName holds at most CCHDEVICENAME bytes and may be a shortened name, so the device
    // name has to begin with it rather than equal it. An empty mode name matches any device.
    const size_t length = strnlen(modeName, CCHDEVICENAME);
    return std::strncmp(device.GetText(), modeName, length) == 0 && static_cast<size_t>(device.GetLength()) >= length;
}

CString GetDevNamesDevice(HGLOBAL devNames)
{
    Locked l(devNames);
    return l ? NameAt(l, l.As<DEVNAMES>()->wDeviceOffset) : CString();
}

CString GetDevNamesPort(HGLOBAL devNames)
{
    Locked l(devNames);
    return l ? NameAt(l, l.As<DEVNAMES>()->wOutputOffset) : CString();
}

CString GetDevNamesDriver(HGLOBAL devNames)
{
    Locked l(devNames);
    return l ? NameAt(l, l.As<DEVNAMES>()->wDriverOffset) : CString();
}

// A result of 0 can mean a stored zero, a field not marked in dmFields, a flag without a member or
// a block that would not lock.
int32_t GetDevModeField(HGLOBAL devMode, uint32_t field)
{
    Locked l(devMode);
    if (!l)
        return 0;
    auto* dm = l.As<DEVMODEA>();
    if (!(dm->dmFields & field))
        return 0;
    int bytes = 0;
    bool isSigned = false;
    void* member = Member(dm, field, &bytes, &isSigned);
    if (!member)
        return 0;
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, member, 2);
        // The sign matters for values such as 0xFFFC, which is -4 in a signed member and 65532 in
        // an unsigned one.
        return isSigned ? static_cast<int32_t>(static_cast<int16_t>(v)) : static_cast<int32_t>(v);
    }
    uint32_t v;
    std::memcpy(&v, member, 4);
    return static_cast<int32_t>(v);
}

// Changes the block in place. Clearing removes the flag and zeroes the member, so no stale value
// remains behind it. A flag without a member still changes dmFields and counts as success.
bool SetDevModeField(HGLOBAL devMode, uint32_t field, int32_t value, bool clear)
{
    Locked l(devMode);
    if (!l)
        return false;
    auto* dm = l.As<DEVMODEA>();
    if (clear) {
        dm->dmFields &= ~field;
        value = 0;
    } else {
        dm->dmFields |= field;
    }
    int bytes = 0;
    bool isSigned = false;
    if (void* member = Member(dm, field, &bytes, &isSigned)) {
        if (bytes == 2) {
            // Only the low 16 bits are stored for a 2-byte member: 65537 would become 1.
            const auto v = static_cast<uint16_t>(value);
            std::memcpy(member, &v, 2);
        } else {
            const auto v = static_cast<uint32_t>(value);
            std::memcpy(member, &v, 4);
        }
    }
    return true;
}

// Takes the left or top offset off twice, as ClipToPage does for the preview: 5100 with an offset
// of 100 gives 4900. An index other than HORZRES and VERTRES gives 0.
int GetPrintableSize(HDC printerDC, int index)
{
    if (index == HORZRES)
        return GetDeviceCaps(printerDC, PHYSICALWIDTH) - 2 * GetDeviceCaps(printerDC, PHYSICALOFFSETX);
    if (index == VERTRES)
        return GetDeviceCaps(printerDC, PHYSICALHEIGHT) - 2 * GetDeviceCaps(printerDC, PHYSICALOFFSETY);
    return 0;
}

bool FillPrinterList(CDataCursor& cursor, bool network)
{
    // The cursor is rebuilt from its definition, so earlier rows do not survive, even when a later
    // step fails.
    cursor.Close();
    if (cursor.Create(kPrinterListDefinition) != 0)
        return false;
    const DWORD kinds = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    EnumPrintersA(kinds, nullptr, 2, nullptr, 0, &needed, &count);
    // With no local or connected printer the function fails here, before the network is asked.
    if (needed == 0)
        return false;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersA(kinds, nullptr, 2, buffer.data(), needed, &needed, &count))
        return false;
    const CString defaultName = GetDefaultPrinterName();
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    // Rows are added from the last entry to the first. The test comes before the decrement because
    // an unsigned index cannot go below 0.
    for (DWORD i = count; i-- > 0;) {
        const PRINTER_INFO_2A& p = info[i];
        const bool isDefault = !defaultName.IsEmpty() && EqualNoCase(p.pPrinterName, defaultName);
        cursor.AppendBlank();
        // Columns are addressed by number: 0 the name, 1 the status, 2 the port, 3 the default
        // mark. EnumNetworkPrinters fills the same four.
        cursor.SetText(0, p.pPrinterName);
        cursor.SetText(1, (p.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) ? kPrinterOffline : kPrinterReady);
        cursor.SetText(2, p.pPortName);
        cursor.SetInt(3, isDefault ? 1 : 0);
    }
    if (network)
        return EnumNetworkPrinters(cursor, nullptr, defaultName, 0);
    return true;
}

bool EnumNetworkPrinters(CDataCursor& cursor, const char* container, const char* defaultName, int depth)
{
    // Limits the walk to three levels, 0 to 2, which also ends it if containers refer to each
    // other.
    if (depth >= 3)
        return false;
    const DWORD kinds = container ? (PRINTER_ENUM_NAME | PRINTER_ENUM_REMOTE) : PRINTER_ENUM_REMOTE;
    DWORD needed = 0, count = 0;
    // The sizing call is expected to fail for lack of room; any other error ends the search. No
    // bytes needed means an empty level, which is a success.
    if (!EnumPrintersA(kinds, container, 1, nullptr, 0, &needed, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    if (needed == 0)
        return true;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersA(kinds, container, 1, buffer.data(), needed, &needed, &count))
        return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_1A*>(buffer.data());
    for (DWORD i = count; i-- > 0;) {
        const PRINTER_INFO_1A& p = info[i];
        if (p.Flags & PRINTER_ENUM_CONTAINER) {
            // A container is searched, not listed. Its result is ignored, so one that cannot be
            // read or lies too deep does not stop its neighbours. The name points into this
            // level's buffer, which stays alive during the call.
            EnumNetworkPrinters(cursor, p.pName, defaultName, depth + 1);
            continue;
        }
        cursor.AppendBlank();
        cursor.SetText(0, p.pName);
        cursor.SetText(1, kPrinterReady);
        // Level 1 data carries neither port nor status, so the description fills the port column
        // and the status is set to ready.
        cursor.SetText(2, p.pDescription);
        cursor.SetInt(3, defaultName && *defaultName && EqualNoCase(p.pName, defaultName) ? 1 : 0);
    }
    return true;
}
