// Printer access for the print dialogs and the printing loop: the DEVNAMES
// and DEVMODE blocks of a printer, reading and comparing them, single
// DEVMODE fields, the printable size of a printer DC, and the printer list
// as the in-memory cursor "prnlist".
#pragma once

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/windef.h"

#include <cstdint>

class CDataCursor;

// The printer's DEVNAMES (driver, device and port, the driver at offset 8)
// and DEVMODE (156 bytes plus the driver's extra) blocks, movable and
// zero-filled; either out pointer may be null, both are cleared first.
// False for a blank name or a printer that cannot be opened or read.
bool GetPrinterDevice(const char* printerName, HGLOBAL* devNames, HGLOBAL* devMode);
// The default printer's name; empty when there is none.
CString GetDefaultPrinterName();
// Driver, device and output names byte-for-byte equal; false when a block
// cannot be locked.
bool DevNamesEqual(HGLOBAL a, HGLOBAL b);
// True for two null handles; otherwise whether the DEVNAMES device name
// begins with the DEVMODE's (which is cut at 32 characters).
bool DevNamesMatch(HGLOBAL devNames, HGLOBAL devMode);
CString GetDevNamesDevice(HGLOBAL devNames);
CString GetDevNamesPort(HGLOBAL devNames);
CString GetDevNamesDriver(HGLOBAL devNames);
// The DEVMODE member a DM_ flag names (0 when the flag is not set in
// dmFields, and for DM_POSITION and DM_FORMNAME).
int32_t GetDevModeField(HGLOBAL devMode, uint32_t field);
// Sets the member and its flag, or with `clear` removes the flag and
// stores 0. False only for a null handle or a failed lock.
bool SetDevModeField(HGLOBAL devMode, uint32_t field, int32_t value, bool clear);
// HORZRES (8) / VERTRES (10): the physical size less twice the physical
// offset; 0 for any other index.
int GetPrintableSize(HDC printerDC, int index);

// The definition of the printer cursor.
inline constexpr const char* kPrinterListDefinition =
    "prnlist ( name char( 250 ), status char( 250 ), port char( 250 ), default_ int )";
// The statuses it shows.
inline constexpr const char* kPrinterOffline = "Не подключен";
inline constexpr const char* kPrinterReady = "Готов";

// (Re)creates the cursor and fills it with the installed and connected
// printers (and the network's with `network`); false when none is
// installed or the spooler fails.
bool FillPrinterList(CDataCursor& cursor, bool network);
// Appends the network's printers under `container` (null: the top),
// following containers down to depth 2; false at depth 3 or on failure.
bool EnumNetworkPrinters(CDataCursor& cursor, const char* container, const char* defaultName, int depth);
