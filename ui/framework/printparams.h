// PrintParams: what the print-setup window is given and gives back, the
// settings it keeps per printer, the payload of "PRINTSETUP_INFOMSG", and
// the parameters of a print job.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"
#include "ui/framework/printinfo.h"

#include <cstdint>

class CGView;

// The print-dialog flags the record carries.
#define PD_SELECTION 0x00000001u
#define PD_PAGENUMS 0x00000002u
#define PD_NOSELECTION 0x00000004u
#define PD_NOPAGENUMS 0x00000008u
#define PD_COLLATE 0x00000010u
#define PD_PRINTTOFILE 0x00000020u
#define PD_PRINTSETUP 0x00000040u
#define PD_RETURNDEFAULT 0x00000400u
#define PD_DISABLEPRINTTOFILE 0x00080000u
#define PD_HIDEPRINTTOFILE 0x00100000u
#define PD_NONETWORKBUTTON 0x00200000u
#define PD_CURRENTPAGE 0x00400000u
#define PD_NOCURRENTPAGE 0x00800000u
// The system's own: show the margins group, show the scale group.
#define PD_SHOWMARGINS 0x20000000u
#define PD_SHOWSCALE 0x40000000u

struct PrintParams {
    PrintParams();
    // Frees the device blocks unless they are borrowed; always frees the
    // page list.
    ~PrintParams();
    PrintParams(const PrintParams&) = delete;
    PrintParams& operator=(const PrintParams&) = delete;

    // Clears the record (freeing what it owns), then takes the source's
    // view, page list (a copy), margins, scale, flags, device blocks
    // (borrowed: they stay the source's), title and style.
    void CopyFrom(const PrintParams& source);
    // Replaces the page list by a copy of `count` pairs.
    void SetPageRanges(const CGPageRange* ranges, int count);
    // Frees what the record owns and sets every field as constructed.
    void Clear();

    CGView* owner = nullptr;
    CGView* preview = nullptr;
    CGPageRange* pageRanges = nullptr;
    int32_t pageRangeCount = 0;
    int32_t marginPreset = 0;  // 0 user, 1 normal, 2 wide, 3 narrow
    int32_t marginLeft = 0;    // hundredths of a millimetre
    int32_t marginRight = 0;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
    int32_t scaleMode = 0;  // 0 actual, 1 fit page, 2 fit width, 3 fit height, 4 user
    int32_t scale = 0;      // percent
    uint32_t flags = 0;
    BYTE flagByte = 0;
    HGLOBAL hDevNames = nullptr;
    HGLOBAL hDevMode = nullptr;
    BYTE borrowedHandles = 0;
    CString title;
    uint32_t style = 0x92880000u;
};

// Unlocks a global block down to a lock count of zero and frees it.
void FreeGlobalBlock(HGLOBAL block);
