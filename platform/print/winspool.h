// The spooler: printers, their device settings (DEVMODE) and names
// (DEVNAMES), and the printer queries the print dialogs and the printing
// loop make. The printers are the CUPS queues the client library reaches
// (CUPS_SERVER or the system's cupsd) and an always-present "PDF" printer
// that writes PDF files itself.
#pragma once

#include "platform/kernel/globalmem.h"
#include "platform/kernel/windef.h"

#include <cstdint>

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// The device settings of a printer: 156 bytes, then dmDriverExtra bytes
// of the driver's own.
#pragma pack(push, 2)
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    union {
        struct {
            short dmOrientation;
            short dmPaperSize;
            short dmPaperLength;
            short dmPaperWidth;
            short dmScale;
            short dmCopies;
            short dmDefaultSource;
            short dmPrintQuality;
        };
        struct {
            LONG dmPositionX;
            LONG dmPositionY;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        };
    };
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
#pragma pack(pop)
static_assert(sizeof(DEVMODEA) == 156, "DEVMODEA is 156 bytes");
using DEVMODE = DEVMODEA;
using LPDEVMODEA = DEVMODEA*;

// Offsets (in bytes from the start of the block) of three NUL-terminated
// names that follow the header.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
static_assert(sizeof(DEVNAMES) == 8, "DEVNAMES is 8 bytes");
#define DN_DEFAULTPRN 0x0001

#define DM_SPECVERSION 0x0401

#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_SCALE 0x00000010u
#define DM_POSITION 0x00000020u
#define DM_NUP 0x00000040u
#define DM_DISPLAYORIENTATION 0x00000080u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_COLOR 0x00000800u
#define DM_DUPLEX 0x00001000u
#define DM_YRESOLUTION 0x00002000u
#define DM_TTOPTION 0x00004000u
#define DM_COLLATE 0x00008000u
#define DM_FORMNAME 0x00010000u
#define DM_LOGPIXELS 0x00020000u
#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFLAGS 0x00200000u
#define DM_DISPLAYFREQUENCY 0x00400000u
#define DM_ICMMETHOD 0x00800000u
#define DM_ICMINTENT 0x01000000u
#define DM_MEDIATYPE 0x02000000u
#define DM_DITHERTYPE 0x04000000u
#define DM_PANNINGWIDTH 0x08000000u
#define DM_PANNINGHEIGHT 0x10000000u
#define DM_DISPLAYFIXEDOUTPUT 0x20000000u

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1

#define DMPAPER_LETTER 1
#define DMPAPER_TABLOID 3
#define DMPAPER_LEDGER 4
#define DMPAPER_LEGAL 5
#define DMPAPER_STATEMENT 6
#define DMPAPER_EXECUTIVE 7
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMPAPER_FOLIO 14
#define DMPAPER_QUARTO 15
#define DMPAPER_10X14 16
#define DMPAPER_ENV_9 19
#define DMPAPER_ENV_10 20
#define DMPAPER_ENV_11 21
#define DMPAPER_ENV_12 22
#define DMPAPER_ENV_14 23
#define DMPAPER_CSHEET 24
#define DMPAPER_DSHEET 25
#define DMPAPER_ESHEET 26
#define DMPAPER_ENV_DL 27
#define DMPAPER_ENV_C5 28
#define DMPAPER_ENV_C3 29
#define DMPAPER_ENV_C4 30
#define DMPAPER_ENV_C6 31
#define DMPAPER_ENV_C65 32
#define DMPAPER_ENV_B5 34
#define DMPAPER_ENV_ITALY 36
#define DMPAPER_ENV_MONARCH 37
#define DMPAPER_ENV_PERSONAL 38
#define DMPAPER_ISO_B4 42
#define DMPAPER_JAPANESE_POSTCARD 43
#define DMPAPER_A2 66
#define DMPAPER_A6 70
#define DMPAPER_B6_JIS 88
// Codes from here up name a printer's own papers (DeviceCapabilities).
#define DMPAPER_USER 256

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY

// DeviceCapabilities queries.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_COPIES 18
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COLLATE 22

// EnumPrinters.
#define PRINTER_ENUM_DEFAULT 0x00000001u
#define PRINTER_ENUM_LOCAL 0x00000002u
#define PRINTER_ENUM_CONNECTIONS 0x00000004u
#define PRINTER_ENUM_NAME 0x00000008u
#define PRINTER_ENUM_REMOTE 0x00000010u
#define PRINTER_ENUM_SHARED 0x00000020u
#define PRINTER_ENUM_NETWORK 0x00000040u
#define PRINTER_ENUM_EXPAND 0x00004000u
#define PRINTER_ENUM_CONTAINER 0x00008000u
#define PRINTER_ENUM_ICON8 0x00800000u

#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004u
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010u
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040u
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400u

#define PRINTER_STATUS_PAUSED 0x00000001u
#define PRINTER_STATUS_OFFLINE 0x00000080u

struct PRINTER_INFO_1A {
    DWORD Flags;
    char* pDescription;
    char* pName;
    char* pComment;
};

struct PRINTER_INFO_2A {
    char* pServerName;
    char* pPrinterName;
    char* pShareName;
    char* pPortName;
    char* pDriverName;
    char* pComment;
    char* pLocation;
    DEVMODEA* pDevMode;
    char* pSepFile;
    char* pPrintProcessor;
    char* pDatatype;
    char* pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

// The printers of the kinds `flags` names (PRINTER_ENUM_LOCAL and
// PRINTER_ENUM_CONNECTIONS: every queue and the PDF printer;
// PRINTER_ENUM_REMOTE: the network's, see SetNetworkPrinterSource) at
// level 1 or 2, packed into `buffer` with their strings and DEVMODEs.
// A buffer too small fails with ERROR_INSUFFICIENT_BUFFER and `needed`
// set.
BOOL EnumPrintersA(DWORD flags, const char* name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned);
// The default printer's name; *size is the buffer's size in, the size
// needed (with the NUL) out. FALSE with ERROR_INSUFFICIENT_BUFFER when it
// does not fit.
BOOL GetDefaultPrinterA(char* buffer, DWORD* size);

// A handle of a printer by its name (ERROR_INVALID_PRINTER_NAME when there
// is none); ClosePrinter frees it.
BOOL OpenPrinterA(const char* name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// Level 2 information of an open printer, packed as EnumPrintersA does.
BOOL GetPrinterA(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);

// With mode 0: the size of the printer's DEVMODE. Otherwise the printer's
// defaults, overridden by the fields of `input` that the printer knows
// (paper, orientation, copies, collation) with DM_IN_BUFFER; DM_IN_PROMPT
// shows them in the printer's property sheet, a modal dialog over `window`
// (paper, orientation, copies, collation), where the user may change them;
// DM_OUT_BUFFER writes the result into `output` (`input` may be the same
// block). Answers IDOK, or IDCANCEL when the user cancelled the sheet
// (`output` is then left as it was); negative on failure (an unknown
// printer, or a sheet that cannot be shown).
LONG DocumentPropertiesA(HWND window, HANDLE printer, const char* device, DEVMODEA* output, const DEVMODEA* input,
                         DWORD mode);
// What the printer offers: DC_PAPERS (WORD codes), DC_PAPERSIZE (POINT in
// tenths of a millimetre), DC_PAPERNAMES (64 characters each), DC_COPIES,
// DC_ORIENTATION, DC_COLLATE. The papers are the CUPS queue's media (sizes
// of a standard paper under its DMPAPER code, the others under
// DMPAPER_USER and up, in the queue's order), or the built-in paper table
// for the PDF printer and for a queue that names no media. The answer is
// the number of entries; -1 for an unknown printer or query. `output`
// null asks for the count only.
int DeviceCapabilitiesA(const char* device, const char* port, WORD capability, char* output, const DEVMODEA* devmode);

// The network's printers for PRINTER_ENUM_REMOTE, level 1: CUPS has no
// browsing of its own here, so a source can be installed (tests, or a
// site's directory). Without one the network has no printers.
struct NetworkPrinter {
    const char* name;
    const char* description;
    const char* comment;
    bool container;  // a server or domain to enumerate by name
};
// Fills `out` with the entries under `container` (null: the top level);
// false when the network cannot be reached.
using NetworkPrinterSource = bool (*)(const char* container, void (*add)(void* ctx, const NetworkPrinter&), void* ctx);
void SetNetworkPrinterSource(NetworkPrinterSource source);

// The name of the always-present printer that writes PDF files.
inline constexpr const char* kPdfPrinterName = "PDF";

#ifndef ERROR_PRINT_CANCELLED
#define ERROR_PRINT_CANCELLED 63L
#endif
#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801L
#endif
#ifndef ERROR_PRINTER_NOT_FOUND
#define ERROR_PRINTER_NOT_FOUND 3012L
#endif
