// Page tiles, page breaks, sections and the paper table of the report grid.
#include "ui/listview/lvtypes.h"

#include "ui/framework/gdiutil.h"

// Implements the records the grid document is built from and the tables for paper and units. A
// page owns a growing array of cell records, in which emptied places are reused or closed up
// through MoveCellRecord. The page break list owns its records one by one and sorts them on
// insertion, so position and direction must be set before a record is placed. A section owns its
// texts as pointers that are created when first set.
RECT NormalizedRect(RECT r)
{
    NormalizeRect(&r);
    return r;
}

void MoveCellRecord(CCell& to, CCell& from)
{
    to.CopyFrom(from);
    from.FreeExtList();
    from.Clear();
}

// ---- CLVPage ----

CLVPage::~CLVPage()
{
    // The cells' extension lists are released while the array still exists.
    ResetEntries();
    delete[] m_cells;
}

int32_t CLVPage::AddCells(int32_t n)
{
    if (n <= 0)
        return -1;
    if (m_count + n > m_capacity) {
        // A full page with capacity 101 that gets one more cell grows to 202. Growing replaces the
        // array, so CCell pointers taken earlier dangle afterwards, while cell indices stay good.
        const int32_t capacity = m_capacity + n + 100;
        auto* grown = new CCell[capacity];
        for (int32_t i = 0; i < m_count; ++i)
            MoveCellRecord(grown[i], m_cells[i]);
        delete[] m_cells;
        m_cells = grown;
        m_capacity = capacity;
    }
    for (int32_t i = 0; i < n; ++i)
        m_cells[m_count + i].Clear();
    m_count += n;
    return m_count - 1;
}

// Searches from the front, so places left by RemoveCell without compact are filled before the page
// grows.
int32_t CLVPage::TakeFreeCell()
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_cells[i].IsEmpty())
            return i;
    return AddCells(1);
}

// Without compact the later cells keep their indices and therefore their CellIds. With compact
// each later index drops by one, so an id held elsewhere would then name the next cell.
void CLVPage::RemoveCell(int32_t index, bool compact)
{
    if (index < 0 || index >= m_count)
        return;
    m_cells[index].FreeExtList();
    m_cells[index].Clear();
    if (!compact)
        return;
    // Each move needs a cleared target: the first is cleared above, and every later one was just
    // emptied as a source. With 4 cells and index 1, cell 2 goes to 1 and cell 3 to 2, and record
    // 3 is left clear.
    for (int32_t i = index; i + 1 < m_count; ++i)
        MoveCellRecord(m_cells[i], m_cells[i + 1]);
    --m_count;
}

// The count and the array are kept, so the page afterwards holds m_count empty records.
void CLVPage::ResetEntries()
{
    for (int32_t i = 0; i < m_count; ++i) {
        m_cells[i].FreeExtList();
        m_cells[i].Clear();
    }
}

// ---- LVPageBreakList ----

void LVPageBreakList::Place(std::unique_ptr<LVPageBreak> record)
{
    auto at = m_items.end();
    // Only breaks of the same direction are compared; the others are passed over. With vertical
    // breaks at 100 and 300, a new one at 200 goes before 300. An equal position goes after the
    // existing one, and without a larger one the record goes to the end.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((*it)->vertical == record->vertical && (*it)->position > record->position) {
            at = it;
            break;
        }
    }
    m_items.insert(at, std::move(record));
}

bool LVPageBreakList::Insert(bool vertical, int32_t position, int32_t paperType, int32_t orientation,
                             const int32_t borders[4], int32_t paperWidth, int32_t paperHeight,
                             const int32_t margins[4], const char* text, const char* condition)
{
    auto record = std::make_unique<LVPageBreak>();
    record->vertical = vertical ? 1 : 0;
    record->position = position;
    record->paperType = paperType;
    record->orientation = orientation;
    for (int i = 0; i < 4; ++i) {
        // A null array gives -1 in all four places, the same as the record's defaults.
        record->borders[i] = borders ? borders[i] : -1;
        record->margins[i] = margins ? margins[i] : -1;
    }
    record->paperWidth = paperWidth;
    record->paperHeight = paperHeight;
    record->text = text ? text : "";
    record->condition = condition ? condition : "";
    Place(std::move(record));
    return true;
}

bool LVPageBreakList::InsertFrom(bool vertical, int32_t position, const LVPageBreak& from)
{
    // Copies every field, the marked flag included, before direction and position are replaced.
    auto record = std::make_unique<LVPageBreak>(from);
    record->vertical = vertical ? 1 : 0;
    record->position = position;
    Place(std::move(record));
    return true;
}

// The first match in list order wins, and both ends of the tolerance count: position 500 with
// tolerance 3 is hit from 497 to 503. A vertical break looks only at x, a horizontal one only at
// y.
int32_t LVPageBreakList::HitTest(int32_t x, int32_t y, int32_t xTolerance, int32_t yTolerance) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        const LVPageBreak* b = m_items[static_cast<size_t>(i)].get();
        if (b->vertical ? (b->position - xTolerance <= x && x <= b->position + xTolerance)
                        : (b->position - yTolerance <= y && y <= b->position + yTolerance))
            return i;
    }
    return -1;
}

void LVPageBreakList::RemoveAt(int32_t index)
{
    if (index >= 0 && index < GetCount())
        m_items.erase(m_items.begin() + index);
}

void LVPageBreakList::Clear()
{
    m_items.clear();
}

LVPageBreak* LVPageBreakList::GetAt(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// ---- LVSection ----

void LVSection::SetText(int32_t slot, const char* text)
{
    if (slot < 0 || slot >= kTexts)
        return;
    // The string is made on first use. A null text stores an empty string, so the slot is no
    // longer null afterwards.
    if (!texts[slot])
        texts[slot] = new CString;
    *texts[slot] = text ? text : "";
}

void LVSection::CopyFrom(const LVSection& other)
{
    if (&other == this)
        return;
    size = other.size;
    stripHeight = other.stripHeight;
    sizePixels = other.sizePixels;
    stripPixels = other.stripPixels;
    for (int i = 0; i < 3; ++i)
        values[i] = other.values[i];
    kind = other.kind;
    flags[0] = other.flags[0];
    flags[1] = other.flags[1];
    // A slot that is null in the source becomes an empty string here, so after a copy Text()
    // returns non-null for every valid slot.
    for (int32_t i = 0; i < kTexts; ++i)
        SetText(i, other.texts[i] ? other.texts[i]->GetText() : "");
    pageSettings = other.pageSettings;
}

void LVSection::Reset()
{
    FreeTexts();
    size = stripHeight = sizePixels = stripPixels = 0;
    values[0] = values[1] = values[2] = 0;
    kind = kSectionPlain;
    flags[0] = flags[1] = 0;
    // Only these two strings are emptied; the paper, border and margin numbers of the page
    // settings keep their values.
    pageSettings.text.Empty();
    pageSettings.condition.Empty();
}

void LVSection::FreeTexts()
{
    for (CString*& text : texts) {
        delete text;
        // Nulling the pointer lets SetText create the string again and makes a second call, such
        // as the destructor's, harmless.
        text = nullptr;
    }
}

// ---- paper and metrics ----

namespace {

// The row number is the paper type, so the order must not change, and Custom has to stay at
// kPaperCustom. A4 is 21000 by 29700, which is 210 by 297 mm.
const LVPaper kPapers[kPaperTypes] = {
    {"A4", 21000, 29700, 9},
    {"A3", 29700, 42000, 8},
    {"A5", 14800, 21000, 11},
    {"A6", 10500, 14800, 70},
    {"B5", 18200, 25700, 13},
    {"Envelope Monarch", 9840, 19050, 37},
    {"Envelope #10", 10480, 24130, 20},
    {"Note", 21590, 27940, 18},
    {"Letter", 21590, 27940, 1},
    {"Legal", 21590, 35560, 5},
    {"Executive", 18410, 26670, 7},
    {"Custom", 0, 0, 0},
};

}  // namespace

const LVPaper& PaperInfo(int32_t type)
{
    return kPapers[type >= 0 && type < kPaperTypes ? type : kPaperCustom];
}

int32_t PaperTypeToDmPaper(int32_t type)
{
    return type >= 0 && type < kPaperTypes ? kPapers[type].dmPaper : 0;
}

// Custom is left out of the search and serves as the answer for no match: 9 gives type 0, while 0
// or an unknown number gives 11.
int32_t DmPaperToPaperType(int32_t dmPaper)
{
    for (int32_t i = 0; i < kPaperCustom; ++i)
        if (kPapers[i].dmPaper == dmPaper)
            return i;
    return kPaperCustom;
}

// An index out of range gets the value of metric 1, 2540 units of 0.01 mm to the inch.
// MetricStripHeight falls back to the same metric, so the two stay consistent.
int32_t MetricUnitsPerInch(int32_t metric)
{
    static const int32_t units[4] = {100, 2540, 72, 6};
    return metric >= 0 && metric < 4 ? units[metric] : 2540;
}

int32_t MetricStripHeight(int32_t metric)
{
    static const int32_t strips[4] = {5, 381, 6, 1};
    return metric >= 0 && metric < 4 ? strips[metric] : 381;
}
