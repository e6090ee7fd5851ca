// The cell record: bit fields, rectangle, alignment, anchors, colours,
// content and link items.
#include "ui/controls/cells/cell.h"

#include <cstdlib>

#include "platform/kernel/trynew.h"
#include "ui/controls/cells/cellpaintinfo.h"

namespace {

// Alignment code by vertical field * 4 + horizontal field.
constexpr int32_t kAlignmentTable[16] = {5, 3, 7, 9, 1, 0, 2, 10, 6, 4, 8, 11, 0, 0, 32, 32};
// Horizontal and vertical fields of codes 0..11.
constexpr int32_t kHorizontal[12] = {1, 0, 2, 1, 1, 0, 0, 2, 2, 3, 3, 3};
// Together with kHorizontal this inverts kAlignmentTable: code 7 has fields 2 and 0, and entry 0 *
// 4 + 2 of that table is 7 again.
constexpr int32_t kVertical[12] = {1, 1, 1, 0, 2, 0, 2, 0, 2, 0, 1, 2};

// Replaces one bit field and leaves the rest of the word alone. Excess bits of the value are cut
// off, so a font index of 64 is stored as 0 instead of spilling into the picture field.
uint32_t Put(uint32_t word, int shift, uint32_t mask, uint32_t value)
{
    return (word & ~(mask << shift)) | ((value & mask) << shift);
}

// Byte of a colour selector: in colour word A or B, and its shift.
bool ColorSlot(int32_t selector, bool* wordA, int* shift)
{
    // All slots lie below bit 24, because the top byte of both words holds an anchor (bits 24-29)
    // and an alignment field (bits 30-31).
    static const struct {
        bool wordA;
        int shift;
    } slots[6] = {{true, 0}, {false, 16}, {false, 8}, {false, 0}, {true, 8}, {true, 16}};
    if (selector < 0 || selector > 5)
        return false;
    *wordA = slots[selector].wordA;
    *shift = slots[selector].shift;
    return true;
}

// Border sides: bits 29 left, 26 right, 23 top, 20 bottom.
int BorderShift(int32_t side)
{
    // Three bits a side fill bits 20 to 31, directly above the content kind. Callers must test for
    // -1 before shifting, as a shift by a negative count is undefined.
    switch (side) {
    case 0: return 29;
    case 1: return 26;
    case 2: return 23;
    case 3: return 20;
    default: return -1;
    }
}

}  // namespace

bool CCellExtList::Add(int32_t kind, const char* t1, const char* t2, const char* t3, const char* t4)
{
    auto* item = TryNew<CCellExtItem>();
    if (!item)
        return false;
    item->kind = kind;
    item->text[0] = t1;
    item->text[1] = t2;
    item->text[2] = t3;
    item->text[3] = t4;
    // The array grows by one slot per item. When realloc fails the old block is still valid and
    // still in m_items, so only the new item is dropped and the list stays as it was.
    auto** grown = static_cast<CCellExtItem**>(std::realloc(m_items, sizeof(CCellExtItem*) * (m_count + 1)));
    if (!grown) {
        delete item;
        return false;
    }
    m_items = grown;
    m_items[m_count++] = item;
    return true;
}

CCellExtItem* CCellExtList::GetAt(int32_t index) const
{
    return index >= 0 && index < m_count ? m_items[index] : nullptr;
}

// Deletes the items but leaves m_value alone. With a null array and a count of 0 the list can be
// filled again or cleared twice.
void CCellExtList::Clear()
{
    for (int32_t i = 0; i < m_count; ++i)
        delete m_items[i];
    std::free(m_items);
    m_items = nullptr;
    m_count = 0;
}

CCell::~CCell()
{
    FreeExtList();
}

// Also runs from the constructor, when m_flags is not yet set and can't tell whether there is a
// list to free. On a cell that has link items, call FreeExtList first or the list leaks.
void CCell::Clear()
{
    m_format = 0;
    m_left = m_top = 0;
    m_size = 0;
    m_colorsA = kDefaultColorsA;
    m_colorsB = 0;
    m_flags = 0;
    m_content = nullptr;
}

// Ignores m_colorsA, whose default isn't 0, and m_flags. The selection bit is part of m_format, so
// a selected cell is not empty.
bool CCell::IsEmpty() const
{
    return m_format == 0 && m_left == 0 && m_top == 0 && m_size == 0 && m_colorsB == 0 && m_content == nullptr;
}

CCell* CCell::CopyFrom(const CCell& other)
{
    // Without this test FreeExtList would destroy the very list that is about to be copied.
    if (&other == this)
        return this;
    FreeExtList();
    m_format = other.m_format;
    m_colorsA = other.m_colorsA;
    m_colorsB = other.m_colorsB;
    // The list flag is not taken over: it may be set only once this cell has its own list, or both
    // cells would delete the same one.
    m_flags = other.m_flags & ~kFlagExtList;
    m_size = other.m_size;
    m_left = other.m_left;
    m_top = other.m_top;
    m_content = nullptr;
    if (CCellExtList* list = other.GetExtList()) {
        auto* copy = TryNew<CCellExtList>();
        if (copy) {
            m_content = copy;
            // The flag and m_content must be in place before CopyExtItems, which finds its target
            // through GetExtList.
            m_flags |= kFlagExtList;
            CopyExtItems(list);
            copy->m_value = list->m_value;
        }
    } else {
        m_content = other.m_content;
    }
    return this;
}

void CCell::SetRect(RECT* rect)
{
    if (!rect)
        return;
    // Moves the rectangle instead of clipping it: left -5 and right 20 become 0 and 25.
    if (rect->left < 0) {
        rect->right -= rect->left;
        rect->left = 0;
    }
    if (rect->top < 0) {
        rect->bottom -= rect->top;
        rect->top = 0;
    }
    m_left = rect->left;
    m_top = rect->top;
    // Width goes in the high half: 300 by 20 is stored as 0x012C0014.
    const uint32_t width = static_cast<uint32_t>(rect->right - rect->left) & 0xFFFF;
    const uint32_t height = static_cast<uint32_t>(rect->bottom - rect->top) & 0xFFFF;
    m_size = (width << 16) | height;
}

void CCell::GetRect(RECT* rect) const
{
    if (rect)
        *rect = RECT{m_left, m_top, m_left + GetWidth(), m_top + GetHeight()};
}

int32_t AlignmentHorizontalField(int32_t code)
{
    return kHorizontal[code < 0 || code > 11 ? kAlignLeft : code];
}

int32_t AlignmentVerticalField(int32_t code)
{
    return kVertical[code < 0 || code > 11 ? kAlignLeft : code];
}

int32_t CCell::GetAlignment() const
{
    const uint32_t vertical = (m_colorsA >> 30) & 3, horizontal = (m_colorsB >> 30) & 3;
    return kAlignmentTable[vertical * 4 + horizontal];
}

// Justified codes 9 to 11 also fall back to centre-left here; only SetAlignmentFields can set
// them.
void CCell::SetAlignment(int32_t code)
{
    if (code < 0 || code > 8)
        code = kAlignLeft;
    SetAlignmentFields(kHorizontal[code], kVertical[code]);
}

void CCell::SetAlignmentFields(int32_t horizontal, int32_t vertical)
{
    m_colorsB = Put(m_colorsB, 30, 3, static_cast<uint32_t>(horizontal));
    m_colorsA = Put(m_colorsA, 30, 3, static_cast<uint32_t>(vertical));
}

// The six bits hold 0 to 62, with 63 standing for no anchor.
int32_t CCell::GetAnchor(int32_t which) const
{
    const uint32_t value = ((which ? m_colorsA : m_colorsB) >> 24) & 63;
    return value == 63 ? -1 : static_cast<int32_t>(value);
}

void CCell::SetAnchor(int32_t which, int32_t value)
{
    const uint32_t v = value == -1 ? 63u : static_cast<uint32_t>(value) & 63;
    if (which)
        m_colorsA = Put(m_colorsA, 24, 63, v);
    else
        m_colorsB = Put(m_colorsB, 24, 63, v);
}

void CCell::SetAnchors(int32_t both)
{
    // The cast to int16_t restores the sign, so a half of 0xFFFF arrives as -1: 0x0002FFFF sets
    // column anchor 2 and no row anchor.
    SetAnchor(1, static_cast<int16_t>(static_cast<uint32_t>(both) >> 16));
    SetAnchor(0, static_cast<int16_t>(both & 0xFFFF));
}

void CCell::SetFontIndex(int32_t index)
{
    m_format = Put(m_format, 1, 63, static_cast<uint32_t>(index));
}

void CCell::SetPictureIndex(int32_t index)
{
    m_format = Put(m_format, 7, 127, static_cast<uint32_t>(index));
}

void CCell::SetRotation(int32_t code)
{
    m_format = Put(m_format, 14, 7, static_cast<uint32_t>(code));
}

void CCell::SetContentKind(int32_t kind)
{
    m_format = Put(m_format, 17, 7, static_cast<uint32_t>(kind));
}

int32_t CCell::GetBorderStyle(int32_t side) const
{
    const int shift = BorderShift(side);
    return shift < 0 ? 0 : static_cast<int32_t>((m_format >> shift) & 7);
}

void CCell::SetBorderStyle(int32_t side, int32_t style)
{
    const int shift = BorderShift(side);
    if (shift >= 0)
        m_format = Put(m_format, shift, 7, static_cast<uint32_t>(style));
}

int32_t CCell::GetColorIndex(int32_t selector) const
{
    bool wordA;
    int shift;
    if (!ColorSlot(selector, &wordA, &shift))
        return 0;
    return static_cast<int32_t>(((wordA ? m_colorsA : m_colorsB) >> shift) & 0xFF);
}

void CCell::SetColorIndex(int32_t selector, int32_t value)
{
    bool wordA;
    int shift;
    if (!ColorSlot(selector, &wordA, &shift))
        return;
    uint32_t& word = wordA ? m_colorsA : m_colorsB;
    word = Put(word, shift, 0xFF, static_cast<uint32_t>(value));
}

// Indexes are whole bytes and are not checked against the palette's size. A cleared cell has
// background index 255, so the palette needs 256 entries.
void CCell::ResolveColors(CCellPaintInfo* info, const uint64_t* palette) const
{
    if (!info || !palette)
        return;
    auto colour = [&](int32_t selector) {
        return static_cast<COLORREF>(palette[GetColorIndex(selector)] & 0xFFFFFFFF);
    };
    info->textColor = colour(5);
    info->backColor = colour(4);
    info->leftBorder = colour(0);
    info->rightBorder = colour(1);
    info->topBorder = colour(2);
    info->bottomBorder = colour(3);
}

const CBTreeNode* CCell::GetContent() const
{
    if (m_flags & kFlagExtList)
        return m_content ? static_cast<CCellExtList*>(m_content)->m_value : nullptr;
    return static_cast<const CBTreeNode*>(m_content);
}

// While the list flag is set, m_content points to the list, so the value goes into m_value.
// Writing it to m_content would lose the list and make later casts read the wrong type.
void CCell::SetContent(const CBTreeNode* value)
{
    if (m_flags & kFlagExtList) {
        if (!m_content)
            m_content = TryNew<CCellExtList>();
        if (m_content)
            static_cast<CCellExtList*>(m_content)->m_value = value;
        return;
    }
    m_content = const_cast<CBTreeNode*>(value);
}

bool CCell::AddExtItem(int32_t kind, const char* t1, const char* t2, const char* t3, const char* t4)
{
    if (!(m_flags & kFlagExtList) || !m_content) {
        auto* list = TryNew<CCellExtList>();
        if (!list)
            return false;
        // Saves the value before m_content is overwritten. If Add then fails, the empty list stays
        // and GetContent still returns the value.
        list->m_value = (m_flags & kFlagExtList) ? nullptr : static_cast<const CBTreeNode*>(m_content);
        m_content = list;
        m_flags |= kFlagExtList;
    }
    return static_cast<CCellExtList*>(m_content)->Add(kind, t1, t2, t3, t4);
}

CCellExtItem* CCell::GetExtItem(int32_t index) const
{
    const CCellExtList* list = GetExtList();
    return list ? list->GetAt(index) : nullptr;
}

CCellExtList* CCell::GetExtList() const
{
    return (m_flags & kFlagExtList) ? static_cast<CCellExtList*>(m_content) : nullptr;
}

// Appends to the items already there and leaves m_value to the caller. `other` must not be this
// cell's own list, since its count is read again on each pass and would grow with every Add.
int32_t CCell::CopyExtItems(const CCellExtList* other)
{
    CCellExtList* list = GetExtList();
    if (!list || !other)
        return 0;
    int32_t copied = 0;
    for (int32_t i = 0; i < other->GetCount(); ++i) {
        const CCellExtItem* item = other->GetAt(i);
        if (list->Add(item->kind, item->text[0], item->text[1], item->text[2], item->text[3]))
            ++copied;
    }
    return copied;
}

void CCell::FreeExtList()
{
    if (!(m_flags & kFlagExtList))
        return;
    auto* list = static_cast<CCellExtList*>(m_content);
    // The value has to be taken out before the list is deleted. With the flag cleared as well,
    // m_content is a plain value pointer again, which the cell does not own.
    m_content = list ? const_cast<CBTreeNode*>(list->m_value) : nullptr;
    delete list;
    m_flags &= ~kFlagExtList;
}
