// The conditional lists of a grid row: image entries (the first whose
// condition holds chooses the cell's picture) and dynamic formats (every
// one whose condition holds changes the cell's look). Conditions compile
// once per entry and the program is kept until the condition changes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/formats/dataformat.h"
#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

#include "forms/grid/gridprogram.h"

struct CellImageEntry {
    int32_t imageSet = -1;
    int32_t image = 0;
    GridProgram condition;
    int32_t transparent = 0;
    int32_t transparentColor = -2;
};

// The picture a matching entry gives.
struct CellPicture {
    int32_t imageSet = -1;
    int32_t image = -1;
    int32_t transparent = 0;
    int32_t transparentColor = -2;
};

class CellImageList {
public:
    CellImageList() = default;
    ~CellImageList() { Clear(); }
    CellImageList(const CellImageList&) = delete;
    CellImageList& operator=(const CellImageList&) = delete;

    // Grows (capacity to the next multiple of 8 above n) or shrinks; false
    // for n below 0 or when memory runs out (the count unchanged).
    bool SetCount(int32_t n);
    bool SetEntry(int32_t index, int32_t imageSet, int32_t image, const char* condition, int32_t transparent,
                  int32_t transparentColor);
    bool Append(const char* condition, int32_t imageSet, int32_t image, int32_t transparent, int32_t transparentColor);
    // Deletes the entry at index and closes the gap; false for a bad index.
    bool RemoveAt(int32_t index);
    // Index of the first entry whose condition is empty or holds; -1 none.
    // A cell's conditions may share a row (GridConditionRow).
    int32_t FindMatch(CEvaluate* evaluator, GridConditionRow* row = nullptr);
    bool SelectImage(CEvaluate* evaluator, CellPicture* out, GridConditionRow* row = nullptr);
    void Clear();
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    CellImageEntry* GetEntry(int32_t index) const { return index >= 0 && index < m_count ? m_entries[index] : nullptr; }

private:
    CellImageEntry** m_entries = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

struct DynamicFormatEntry {
    int32_t backColor = -1;
    int32_t foreColor = -1;
    CString fontName;
    int32_t bold = 0;
    int32_t italic = 0, underline = 0, strikeOut = 0;
    int32_t fontSize = 0;
    int32_t charSet = 204;
    int32_t alignment = -1;
    int32_t cellType = -1;
    int32_t readOnly = -1;
    DataFormatList format;
    GridProgram condition;
};

// The values of one entry, as the description and the automation objects
// give them.
struct DynamicFormatValues {
    const char* condition = "";
    int32_t backColor = -1, foreColor = -1, alignment = -1, cellType = -1, readOnly = -1;
    const char* fontName = "";
    int32_t fontSize = -1, bold = -1, italic = -1, underline = -1, strikeOut = -1, charSet = -1;
    const DataFormatList* format = nullptr;  // copied; null empties it
};

// What the dynamic formats may change of a cell.
struct DynamicFormatTarget {
    int32_t backColor = -1;
    int32_t foreColor = -1;
    int32_t alignment = 1;
    int32_t cellType = 0x10;
    int32_t readOnly = 0;
    LOGFONTA font{};
    const DataFormatList* format = nullptr;
};

class DynamicFormatList {
public:
    DynamicFormatList() = default;
    ~DynamicFormatList() { Clear(); }
    DynamicFormatList(const DynamicFormatList&) = delete;
    DynamicFormatList& operator=(const DynamicFormatList&) = delete;

    bool SetCount(int32_t n);
    bool SetEntry(int32_t index, const DynamicFormatValues& values);
    bool Append(const DynamicFormatValues& values);
    bool RemoveAt(int32_t index);
    // Every entry whose condition holds applies in order (later ones win);
    // true when one applied.
    bool Apply(CEvaluate* evaluator, DynamicFormatTarget* target, GridConditionRow* row = nullptr);
    void Clear();
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    DynamicFormatEntry* GetEntry(int32_t index) const
    {
        return index >= 0 && index < m_count ? m_entries[index] : nullptr;
    }

private:
    DynamicFormatEntry** m_entries = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// Capacity of a growable entry list for n entries: n rounded down to a
// multiple of 8, plus 8.
inline int32_t GridListCapacityFor(int32_t n)
{
    return n / 8 * 8 + 8;
}
// The font height of a point size at 120 dots per inch.
int32_t GridFontHeight(int32_t points);
