// The coarse grid of page tiles: filing and looking up pages by place.
#include "ui/listview/pageindex.h"

#include <algorithm>

namespace {

// A page covering more squares than this is kept with the unfiled ones.
constexpr int64_t kMaxSquaresPerPage = 16;

// C++ division rounds towards zero, which would put -50 and 50 into the same square of width 100.
// This rounds down instead: -1 / 100 gives 0 with a remainder, so the result is -1, while -100
// divides evenly and stays -1.
int64_t FloorDiv(int64_t value, int64_t step)
{
    const int64_t q = value / step;
    return value % step != 0 && (value < 0) != (step < 0) ? q - 1 : q;
}

}  // namespace

// The column takes the high 32 bits. The mask keeps a negative row from spreading its sign into
// them: row -1 becomes 0xFFFFFFFF.
uint64_t CLVPageIndex::Key(int64_t column, int64_t row)
{
    return (static_cast<uint64_t>(column) << 32) ^ (static_cast<uint64_t>(row) & 0xFFFFFFFFu);
}

int64_t CLVPageIndex::Column(int32_t x) const
{
    return FloorDiv(x, m_width);
}

int64_t CLVPageIndex::Row(int32_t y) const
{
    return FloorDiv(y, m_height);
}

// The first page with a real area fixes the square size for all pages until Clear, so pages of
// that size on the same raster take one square each. Empty and very large pages go to m_unfiled,
// which Candidates adds to its answers but SquareAt does not consult.
void CLVPageIndex::Add(int32_t page, const RECT& rect)
{
    // One more than the highest page number seen; Candidates uses it as its limit.
    m_pages = std::max(m_pages, page + 1);
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        m_unfiled.push_back(page);
        return;
    }
    if (m_width <= 0) {
        m_width = rect.right - rect.left;
        m_height = rect.bottom - rect.top;
    }
    // The squares of the page's pixels: its right and bottom edges are
    // outside it.
    const int64_t left = Column(rect.left), right = Column(rect.right - 1);
    // With a height of 1000, a page from 0 to 1000 ends at row 999 / 1000 = 0 and stays in one
    // square; without the -1 it would also be filed in the next.
    const int64_t top = Row(rect.top), bottom = Row(rect.bottom - 1);
    if ((right - left + 1) * (bottom - top + 1) > kMaxSquaresPerPage) {
        m_unfiled.push_back(page);
        return;
    }
    for (int64_t row = top; row <= bottom; ++row)
        for (int64_t column = left; column <= right; ++column)
            m_squares[Key(column, row)].push_back(page);
}

void CLVPageIndex::Clear()
{
    // A zero width also makes the next Add choose a new square size.
    m_width = m_height = m_pages = 0;
    m_squares.clear();
    m_unfiled.clear();
}

// False means the area spans more squares than there are pages; `out` is then empty and does not
// mean that no page matches. True with an empty list does mean that, as for an inverted area.
bool CLVPageIndex::Candidates(const RECT& area, std::vector<int32_t>* out) const
{
    out->clear();
    if (m_width > 0) {
        // One unit around the area finds the pages that only touch it.
        const int64_t left = Column(area.left == INT32_MIN ? area.left : area.left - 1);
        // The limit values are left as they are, since adding 1 to INT32_MAX would overflow.
        const int64_t right = Column(area.right == INT32_MAX ? area.right : area.right + 1);
        const int64_t top = Row(area.top == INT32_MIN ? area.top : area.top - 1);
        const int64_t bottom = Row(area.bottom == INT32_MAX ? area.bottom : area.bottom + 1);
        if (right < left || bottom < top)
            return true;
        // Each side is tested before the product, so the multiplication only sees factors up to
        // m_pages and cannot overflow.
        if ((right - left + 1) > m_pages || (bottom - top + 1) > m_pages ||
            (right - left + 1) * (bottom - top + 1) > m_pages)
            return false;
        for (int64_t row = top; row <= bottom; ++row)
            for (int64_t column = left; column <= right; ++column) {
                const auto found = m_squares.find(Key(column, row));
                if (found != m_squares.end())
                    out->insert(out->end(), found->second.begin(), found->second.end());
            }
    }
    out->insert(out->end(), m_unfiled.begin(), m_unfiled.end());
    // A page filed in several squares turns up several times. std::unique drops only neighbouring
    // duplicates, so the sort has to come first.
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
    return true;
}

// Returns the pages filed in the square around p, which need not contain p themselves, or null
// when there are none. The pointer leads into the index and must not be used after Clear.
const std::vector<int32_t>* CLVPageIndex::SquareAt(POINT p) const
{
    if (m_width <= 0)
        return nullptr;
    const auto found = m_squares.find(Key(Column(p.x), Row(p.y)));
    return found != m_squares.end() ? &found->second : nullptr;
}
