// The records of the report grid's document: cell ids, page tiles, sections,
// page breaks, pictures and the paper table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"
#include "ui/controls/cells/cell.h"

// Page index in the high 16 bits, cell index in the low 16 bits; 0xFFFF in
// the low half (or -1) is no cell.
using CellId = int32_t;
inline constexpr CellId kNoCell = -1;
inline CellId MakeCellId(int32_t page, int32_t index)
{
    return static_cast<CellId>((static_cast<uint32_t>(page) << 16) | (static_cast<uint32_t>(index) & 0xFFFF));
}
inline int32_t CellPage(CellId id)
{
    return static_cast<int32_t>(static_cast<uint32_t>(id) >> 16);
}
inline int32_t CellIndex(CellId id)
{
    return static_cast<int32_t>(static_cast<uint32_t>(id) & 0xFFFF);
}

// The rectangle with left <= right and top <= bottom.
RECT NormalizedRect(RECT r);
// Whether two ordered rectangles share a point, touching edges included.
inline bool RectsMeet(const RECT& a, const RECT& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Moves a cell record into `to` (which must be cleared) and clears `from`;
// link items change owner without being copied.
void MoveCellRecord(CCell& to, CCell& from);

// One page tile of the document plane and the cells whose top-left corner
// lies in it.
class CLVPage {
public:
    CLVPage() = default;
    ~CLVPage();
    CLVPage(const CLVPage&) = delete;
    CLVPage& operator=(const CLVPage&) = delete;

    // Appends n cleared cells (growing by n + 100); index of the last, or
    // -1 for n below 1.
    int32_t AddCells(int32_t n);
    // First empty record, else a new one; -1 when none can be had.
    int32_t TakeFreeCell();
    // Clears the cell; with compact the later records move down one place.
    void RemoveCell(int32_t index, bool compact);
    void ResetEntries();

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RECT m_rect{};  // set once by CLVDocument::AddPage, which files the page by place
    CCell* m_cells = nullptr;
};

// A page break and the page settings it carries for the pages after it.
struct LVPageBreak {
    uint8_t vertical = 0;  // 1: at an x position, 0: at a y position
    int32_t position = 0;
    uint8_t marked = 0;
    int32_t paperType = -1;  // -1: no settings of its own
    int32_t orientation = 0;
    int32_t borders[4] = {-1, -1, -1, -1};  // left, right, top, bottom
    int32_t paperWidth = -1;
    int32_t paperHeight = -1;
    int32_t margins[4] = {-1, -1, -1, -1};  // left, right, top, bottom
    CString text;
    CString condition;
};

// Page breaks; each direction kept in ascending order of position. A
// record stays where it is while others are added or removed.
class LVPageBreakList {
public:
    bool Insert(bool vertical, int32_t position, int32_t paperType, int32_t orientation, const int32_t borders[4],
                int32_t paperWidth, int32_t paperHeight, const int32_t margins[4], const char* text,
                const char* condition);
    // A break at `position` with the settings of `from`.
    bool InsertFrom(bool vertical, int32_t position, const LVPageBreak& from);
    int32_t HitTest(int32_t x, int32_t y, int32_t xTolerance, int32_t yTolerance) const;
    void RemoveAt(int32_t index);
    void Clear();
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    // Record i; null outside the list (never another record).
    LVPageBreak* GetAt(int32_t index) const;

private:
    void Place(std::unique_ptr<LVPageBreak> record);
    std::vector<std::unique_ptr<LVPageBreak>> m_items;
};

// Section kinds.
enum LVSectionKind : int32_t {
    kSectionPlain = 0,
    kSectionPageHeader = 1,
    kSectionPageFooter = 2,
    kSectionGroupHeader = 3,
    kSectionSubtotal = 4,
};

// One band of cells along x (vertical sections) or y (horizontal ones).
struct LVSection {
    static constexpr int32_t kTexts = 11;
    static constexpr int32_t kNameSlot = 1;
    static constexpr int32_t kGroupSlot = 8;
    static constexpr int32_t kOwnerSlot = 10;

    LVSection() = default;
    ~LVSection() { FreeTexts(); }
    LVSection(const LVSection&) = delete;
    LVSection& operator=(const LVSection&) = delete;

    // Numbers, flags and page settings of `other`; the texts are assigned
    // (made when missing).
    void CopyFrom(const LVSection& other);
    // Zeroes the numbers and flags, drops the texts and empties the page
    // settings' text and condition.
    void Reset();
    void FreeTexts();
    // Slot text or null.
    const CString* Text(int32_t slot) const { return slot >= 0 && slot < kTexts ? texts[slot] : nullptr; }
    void SetText(int32_t slot, const char* text);

    int32_t size = 0;
    int32_t stripHeight = 0;
    int32_t sizePixels = 0;
    int32_t stripPixels = 0;
    int32_t values[3] = {0, 0, 0};
    int32_t kind = kSectionPlain;
    uint8_t flags[2] = {0, 0};
    CString* texts[kTexts] = {};
    LVPageBreak pageSettings;
};

// A picture of the document; a cell's picture number n is entry n - 1.
struct LVImage {
    int32_t reference = 0;
    CString name;
    CBinary picture;
    int32_t stretch = 0;
    uint8_t pictureFromCell = 0;
};

// The paper table (document units of 0.01 mm).
struct LVPaper {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t dmPaper;
};
inline constexpr int32_t kPaperTypes = 12;
inline constexpr int32_t kPaperCustom = 11;
const LVPaper& PaperInfo(int32_t type);  // type 11 (Custom) for any other
int32_t PaperTypeToDmPaper(int32_t type);
int32_t DmPaperToPaperType(int32_t dmPaper);

// Document units per inch and section-strip height by metric index 0..3.
int32_t MetricUnitsPerInch(int32_t metric);
int32_t MetricStripHeight(int32_t metric);
