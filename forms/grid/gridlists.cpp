// Image entries and dynamic formats of a grid row.
#include "forms/grid/gridlists.h"

#include <cstring>
#include <new>

#include "platform/kernel/muldiv.h"
#include "platform/kernel/trynew.h"

namespace {

// Grows or shrinks an array of owned entries; the capacity grows to the
// next multiple of 8 above n.
template <class Entry>
bool ResizeEntries(Entry**& entries, int32_t& count, int32_t& capacity, int32_t n)
{
    if (n < 0)
        return false;
    // An unchanged count is a success that touches nothing, so every pointer a caller holds stays
    // valid.
    if (n == count)
        return true;
    if (n > count) {
        if (capacity < n) {
            // The new capacity is always above n, so a full list gains spare slots: n = 7 gives 8,
            // while n = 8 gives 8 / 8 * 8 + 8 = 16.
            const int32_t grown = GridListCapacityFor(n);
            Entry** array = TryNewArray<Entry*>(static_cast<size_t>(grown), true);
            if (!array)
                return false;
            for (int32_t i = 0; i < count; ++i)
                array[i] = entries[i];
            // Only the array of pointers is freed. The entries themselves stay where they are, and
            // their addresses outlive the growth.
            delete[] entries;
            entries = array;
            capacity = grown;
        }
        for (int32_t i = count; i < n; ++i) {
            entries[i] = TryNew<Entry>();
            if (!entries[i]) {
                // The count has not moved yet, so FreeEntries would never reach the entries made
                // by this call; they must be deleted now. The larger array is kept, as it still
                // holds the old entries.
                for (int32_t k = count; k < i; ++k) {
                    delete entries[k];
                    entries[k] = nullptr;
                }
                return false;
            }
        }
    } else {
        // Shrinking deletes the tail but keeps the array and its capacity, so growing again within
        // that capacity allocates entries only.
        for (int32_t i = n; i < count; ++i) {
            delete entries[i];
            entries[i] = nullptr;
        }
    }
    count = n;
    return true;
}

template <class Entry>
void FreeEntries(Entry**& entries, int32_t& count, int32_t& capacity)
{
    for (int32_t i = 0; i < count; ++i)
        delete entries[i];
    delete[] entries;
    // Null and zeros leave an empty list that can be filled again or cleared a second time, as the
    // destructor does after an explicit Clear.
    entries = nullptr;
    count = capacity = 0;
}

// Deletes the entry at index and closes the gap; false for a bad index.
template <class Entry>
bool RemoveEntry(Entry** entries, int32_t& count, int32_t index)
{
    if (index < 0 || index >= count)
        return false;
    delete entries[index];
    // Pointers move, not entries. Removing index 1 of A, B, C leaves A, C, with C at its old
    // address.
    for (int32_t i = index; i + 1 < count; ++i)
        entries[i] = entries[i + 1];
    // After the shift the last slot repeats its neighbour, or holds the deleted entry when that
    // was the last one. It is cleared so that nothing beyond the count points to an entry.
    entries[--count] = nullptr;
    return true;
}

// The row a cell's conditions share, taken before the first of a list's
// count entries so that it, too, is decided from the row's bytes.
void TakeConditionRow(const CEvaluate* evaluator, GridConditionRow* row, int32_t count)
{
    if (row && evaluator && count > 0 && !row->IsTaken())
        row->Take(*evaluator);
}

}  // namespace

int32_t GridFontHeight(int32_t points)
{
    // A negative height asks GDI for the character height instead of the cell height. At 120 dots
    // per inch 9 points give -15, and 10 points give -17, since MulDiv rounds to the nearest.
    return -MulDiv(points, 120, 72);
}

// ---- image entries ----

bool CellImageList::SetCount(int32_t n)
{
    return ResizeEntries(m_entries, m_count, m_capacity, n);
}

bool CellImageList::SetEntry(int32_t index, int32_t imageSet, int32_t image, const char* condition, int32_t transparent,
                             int32_t transparentColor)
{
    CellImageEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    entry->imageSet = imageSet;
    entry->image = image;
    entry->condition.Set(condition);
    entry->transparent = transparent;
    entry->transparentColor = transparentColor;
    return true;
}

bool CellImageList::Append(const char* condition, int32_t imageSet, int32_t image, int32_t transparent,
                           int32_t transparentColor)
{
    // The left side of && runs first, so m_count already includes the new entry: with three
    // entries the count becomes 4 and index 3 is filled.
    return SetCount(m_count + 1) && SetEntry(m_count - 1, imageSet, image, condition, transparent, transparentColor);
}

bool CellImageList::RemoveAt(int32_t index)
{
    return RemoveEntry(m_entries, m_count, index);
}

int32_t CellImageList::FindMatch(CEvaluate* evaluator, GridConditionRow* row)
{
    TakeConditionRow(evaluator, row, m_count);
    for (int32_t i = 0; i < m_count; ++i)
        if (m_entries[i]->condition.Holds(evaluator, row))
            return i;
    return -1;
}

bool CellImageList::SelectImage(CEvaluate* evaluator, CellPicture* out, GridConditionRow* row)
{
    // Without a match the caller's picture is left untouched, so its defaults stand.
    const int32_t i = FindMatch(evaluator, row);
    if (i < 0)
        return false;
    const CellImageEntry& entry = *m_entries[i];
    out->imageSet = entry.imageSet;
    out->image = entry.image;
    out->transparent = entry.transparent;
    out->transparentColor = entry.transparentColor;
    return true;
}

void CellImageList::Clear()
{
    FreeEntries(m_entries, m_count, m_capacity);
}

// ---- dynamic formats ----

bool DynamicFormatList::SetCount(int32_t n)
{
    return ResizeEntries(m_entries, m_count, m_capacity, n);
}

bool DynamicFormatList::RemoveAt(int32_t index)
{
    return RemoveEntry(m_entries, m_count, index);
}

bool DynamicFormatList::SetEntry(int32_t index, const DynamicFormatValues& values)
{
    DynamicFormatEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    entry->condition.Set(values.condition);
    entry->backColor = values.backColor;
    entry->foreColor = values.foreColor;
    entry->alignment = values.alignment;
    entry->cellType = values.cellType;
    entry->readOnly = values.readOnly;
    // A null name is stored as an empty one, which Apply takes as leaving the face alone.
    entry->fontName = values.fontName ? values.fontName : "";
    entry->fontSize = values.fontSize;
    entry->bold = values.bold;
    entry->italic = values.italic;
    entry->underline = values.underline;
    entry->strikeOut = values.strikeOut;
    entry->charSet = values.charSet;
    return CopyFormatList(&entry->format, values.format);
}

bool DynamicFormatList::Append(const DynamicFormatValues& values)
{
    return SetCount(m_count + 1) && SetEntry(m_count - 1, values);
}

bool DynamicFormatList::Apply(CEvaluate* evaluator, DynamicFormatTarget* target, GridConditionRow* row)
{
    TakeConditionRow(evaluator, row, m_count);
    bool applied = false;
    // Effects add up field by field. If entry 0 sets both colours and entry 1 only the text
    // colour, the cell keeps the background of entry 0 and takes the text colour of entry 1.
    for (int32_t i = 0; i < m_count; ++i) {
        DynamicFormatEntry& entry = *m_entries[i];
        if (!entry.condition.Holds(evaluator, row))
            continue;
        applied = true;
        if (entry.backColor != -1)
            target->backColor = entry.backColor;
        if (entry.foreColor != -1)
            target->foreColor = entry.foreColor;
        if (entry.alignment >= 0)
            target->alignment = entry.alignment;
        if (entry.cellType >= 0)
            target->cellType = entry.cellType;
        if (entry.readOnly >= 0)
            target->readOnly = entry.readOnly != 0;
        LOGFONTA& font = target->font;
        // The length first: most entries name no font.
        if (entry.fontName.GetLength() > 0 && !entry.fontName.IsEmpty()) {
            // strncpy writes no terminator when the name fills the space, so the last character is
            // set to zero by hand.
            std::strncpy(font.lfFaceName, entry.fontName.GetText(), LF_FACESIZE - 1);
            font.lfFaceName[LF_FACESIZE - 1] = 0;
        }
        if (entry.fontSize > 0)
            font.lfHeight = GridFontHeight(entry.fontSize);
        // 0 and 1 act as a switch between normal and bold; a larger value is taken as the weight
        // itself, so 600 stays 600.
        if (entry.bold >= 0)
            font.lfWeight = entry.bold == 0 ? 400 : entry.bold == 1 ? 700 : entry.bold;
        if (entry.italic >= 0)
            font.lfItalic = entry.italic > 0;
        if (entry.underline >= 0)
            font.lfUnderline = entry.underline > 0;
        if (entry.strikeOut >= 0)
            font.lfStrikeOut = entry.strikeOut > 0;
        if (entry.charSet >= 0)
            font.lfCharSet = static_cast<BYTE>(entry.charSet);
        // The target gets a pointer into the entry, not a copy, so it must not be used after the
        // entry is removed or the list cleared.
        if (entry.format.GetCount() > 0)
            target->format = &entry.format;
    }
    return applied;
}

void DynamicFormatList::Clear()
{
    FreeEntries(m_entries, m_count, m_capacity);
}
