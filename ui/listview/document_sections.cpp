// Sections of the grid's document: captions, adding, inserting and deleting bands.
#include <cstdio>

#include "platform/window/winuser.h"
#include "ui/listview/document.h"

// Keeps the bands of the grid in two arrays, one for each value of the vertical flag, each filled
// from the front up to its own count and limited to kMaxSections. Adding appends a band; inserting
// works out a place from the band's kind, shifts the later bands up and moves the cells anchored
// in them. Deleting closes the gap and hands the freed size to the next band. Bands refer to their
// owners by name text, not by index, so placing one means a search by name that ignores case.
// After an insertion or deletion the cells are reassigned to bands before the view hears of it.
const LVSection* CLVDocument::GetSection(bool vertical, int32_t index) const
{
    const int32_t count = vertical ? m_vSectionCount : m_hSectionCount;
    if (index < 0 || index >= count)
        return nullptr;
    return vertical ? &m_vSections[index] : &m_hSections[index];
}

// A name that is not blank wins; otherwise a caption is built from the kind and the group and
// owner texts. A null record or a kind with no case here gives an empty string.
CString CLVDocument::GetSectionCaption(bool vertical, const LVSection* record) const
{
    if (!record)
        return CString();
    const CString* name = record->Text(LVSection::kNameSlot);
    if (name && !name->IsBlank())
        return *name;
    auto slot = [record](int32_t i) { return record->Text(i) ? record->Text(i)->GetText() : ""; };
    CString caption;
    switch (record->kind) {
    case kSectionPlain: {
        char number[16];
        // The number is the present count of bands in this direction, not the record's own
        // position.
        std::snprintf(number, sizeof number, "%d", GetSectionCount(vertical));
        caption = "Секция № ";
        caption += number;
        break;
    }
    case kSectionPageHeader: caption = "Верхний колонтитул"; break;
    case kSectionPageFooter: caption = "Нижний колонтитул"; break;
    case kSectionGroupHeader:
        caption = "Заголовок группы:";
        caption += slot(LVSection::kGroupSlot);
        caption += " к ";
        caption += slot(LVSection::kOwnerSlot);
        break;
    case kSectionSubtotal:
        caption = "Подитог ";
        caption += slot(LVSection::kGroupSlot);
        caption += " к ";
        caption += slot(LVSection::kOwnerSlot);
        break;
    default: break;
    }
    return caption;
}

// Returns the first match, or -1 when the name is null or no band carries it. An empty name is
// still compared, so it can match a band whose name text is empty.
int32_t CLVDocument::FindSectionByName(bool vertical, const char* name) const
{
    const int32_t count = GetSectionCount(vertical);
    for (int32_t i = 0; i < count; ++i) {
        const CString* text = GetSection(vertical, i)->Text(LVSection::kNameSlot);
        if (text && name && text->CompareNoCase(name) == 0)
            return i;
    }
    return -1;
}

// Changes the caller's record too: its size is snapped to the grid before the copy. A full array
// returns false with nothing touched.
bool CLVDocument::AddSection(LVSection& record, bool vertical)
{
    int32_t& count = vertical ? m_vSectionCount : m_hSectionCount;
    if (count >= kMaxSections)
        return false;
    record.size = SnapToGrid(record.size);
    LVSection& section = (vertical ? m_vSections : m_hSections)[count];
    section.CopyFrom(record);
    ++count;
    // The count is already raised, so the sum includes the new band: sizes 100 and 50 with a new
    // 30 give 180. Vertical bands follow one another along x, so their total is a right edge; the
    // others give a bottom edge.
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i)
        total += GetSection(vertical, i)->size;
    UpdateExtents(vertical ? RECT{0, 0, total, 0} : RECT{0, 0, 0, total});
    SetModified(true);
    return true;
}

// Shifts by delta each cell anchored at band index or later, along x for vertical bands and along
// y otherwise. With index 2, cells anchored in bands 0 and 1 stay where they are. Pages are redone
// once, after the last cell has moved.
void CLVDocument::MoveCellsAfterSection(bool vertical, int32_t index, int32_t delta)
{
    for (const auto& page : m_pages) {
        for (int32_t i = 0; i < page->m_count; ++i) {
            CCell& cell = page->m_cells[i];
            if (cell.IsEmpty())
                continue;
            const int32_t anchor = cell.GetAnchor(vertical ? 1 : 0);
            if (anchor < index)
                continue;
            RECT r;
            cell.GetRect(&r);
            OffsetRect(&r, vertical ? delta : 0, vertical ? 0 : delta);
            cell.SetRect(&r);
            UpdateExtents(r);
        }
    }
    RepaginateCells();
}

// Returns the index the band received, or -1 with nothing changed. The current argument matters
// only to plain bands and unknown kinds, which go right after it; a current of -1 puts them first.
int32_t CLVDocument::InsertSection(const LVSection& record, bool vertical, int32_t current)
{
    int32_t& count = vertical ? m_vSectionCount : m_hSectionCount;
    LVSection* sections = vertical ? m_vSections : m_hSections;
    auto owner = [&](int32_t i) -> const CString* { return sections[i].Text(LVSection::kOwnerSlot); };
    const CString* ownerName = record.Text(LVSection::kOwnerSlot);
    int32_t index = 0;
    switch (record.kind) {
    case kSectionPlain: index = current + 1; break;
    case kSectionPageHeader: index = 0; break;
    case kSectionPageFooter: index = count; break;
    case kSectionGroupHeader: {
        const char* name = ownerName ? ownerName->GetText() : "";
        index = FindSectionByName(vertical, name);
        if (index < 0)
            index = 0;
        // Steps back over bands already owned by the same name, so a new header lands before the
        // earlier ones. With the owner at 2 and its header at 1, the new header takes index 1 and
        // both move up.
        while (index > 0 && owner(index - 1) && owner(index - 1)->CompareNoCase(name) == 0)
            --index;
        break;
    }
    case kSectionSubtotal: {
        const char* name = ownerName ? ownerName->GetText() : "";
        // A name not found gives -1 + 1 = 0. Otherwise the search starts just behind the owner and
        // passes its earlier subtotals: owner at 1, subtotals at 2 and 3, new one at 4.
        index = FindSectionByName(vertical, name) + 1;
        while (index < count && owner(index) && owner(index)->CompareNoCase(name) == 0)
            ++index;
        break;
    }
    default: index = current + 1; break;
    }
    if (index < 0)
        index = 0;
    // The shift below writes sections[count], so a full array must be refused before it starts.
    if (index > count || count >= kMaxSections)
        return -1;
    // Runs from the end down so that each band is copied before its slot is overwritten.
    for (int32_t i = count; i > index; --i)
        sections[i].CopyFrom(sections[i - 1]);
    LVSection& section = sections[index];
    section.Reset();
    section.size = record.size;
    section.stripHeight = m_stripHeight;
    // The pixel fields hold the converted logical sizes and have to be set along with them.
    section.sizePixels = LogicalToScreenX(record.size);
    section.stripPixels = LogicalToScreenX(m_stripHeight);
    section.kind = record.kind;
    section.flags[0] = record.flags[0];
    section.flags[1] = record.flags[1];
    section.pageSettings = record.pageSettings;
    for (int32_t i = 0; i < LVSection::kTexts; ++i) {
        if (i == LVSection::kNameSlot)
            section.SetText(i, GetSectionCaption(vertical, &record));
        else
            section.SetText(i, record.Text(i) ? record.Text(i)->GetText() : "");
    }
    // Raised only after the texts are set, because a generated plain caption reads the count.
    ++count;
    // The anchors compared here must still use the band numbers from before the insertion, so the
    // move precedes ReassignCellSections.
    if (index > 0)
        MoveCellsAfterSection(vertical, index, record.size);
    ReassignCellSections();
    UpdateExtents(RECT{0, 0, 0, 0});
    View().UpdateScrollBars();
    View().InvalidateClientRect(nullptr, true);
    View().OnSectionInserted(vertical, index);
    SetModified(true);
    return index;
}

void CLVDocument::DeleteSection(bool vertical, int32_t index)
{
    int32_t& count = vertical ? m_vSectionCount : m_hSectionCount;
    LVSection* sections = vertical ? m_vSections : m_hSections;
    if (index < 0 || index >= count)
        return;
    // The next band absorbs the deleted size, so the bands behind it keep their positions:
    // deleting a 40 before a 60 leaves one of 100. The last band has no successor, and its size
    // simply goes.
    if (index + 1 < count) {
        sections[index + 1].size += sections[index].size;
        sections[index + 1].sizePixels = LogicalToScreenX(sections[index + 1].size);
    }
    for (int32_t i = index; i + 1 < count; ++i)
        sections[i].CopyFrom(sections[i + 1]);
    // After the shift the last slot still holds a copy of its neighbour, or the deleted band
    // itself if that was last.
    sections[count - 1].Reset();
    --count;
    ReassignCellSections();
    View().OnSectionDeleted(vertical, index);
    SetModified(true);
    View().InvalidateClientRect(nullptr, true);
}
