// Where the page tiles of a grid lie: each tile is filed under the squares
// of a coarse grid its rectangle covers, so that the tile at a point and
// the tiles meeting an area are found without walking every page.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gdi/wingdi.h"

class CLVPageIndex {
public:
    // Files page `page` (pages are added in ascending order) at `rect`.
    void Add(int32_t page, const RECT& rect);
    void Clear();
    // The pages whose squares meet `area` (inclusive on every side), in
    // ascending order; a superset of the pages whose rectangles meet it.
    // False when the area covers more squares than there are pages: the
    // caller then does better to walk all pages.
    bool Candidates(const RECT& area, std::vector<int32_t>* out) const;
    // The page with the lowest number among those filed under the square
    // of `p` or unfiled whose rectangle contains `p` (right and bottom
    // edges outside); -1 when none does. `rectOf` gives a page's rectangle.
    template <typename RectOf>
    int32_t FindAt(POINT p, RectOf rectOf) const
    {
        auto contains = [&](int32_t page) {
            const RECT& r = rectOf(page);
            return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        };
        int32_t found = -1;
        if (const std::vector<int32_t>* square = SquareAt(p))
            for (int32_t page : *square)
                if (contains(page)) {
                    found = page;
                    break;
                }
        for (int32_t page : m_unfiled)
            if ((found < 0 || page < found) && contains(page)) {
                found = page;
                break;
            }
        return found;
    }

private:
    const std::vector<int32_t>* SquareAt(POINT p) const;
    static uint64_t Key(int64_t column, int64_t row);
    int64_t Column(int32_t x) const;
    int64_t Row(int32_t y) const;

    // The square's size: the first page's (a tile is the page size less
    // the margins, and tiles are laid out on that grid).
    int32_t m_width = 0, m_height = 0;
    int32_t m_pages = 0;
    std::unordered_map<uint64_t, std::vector<int32_t>> m_squares;
    // Pages too large (or empty) to file by square: always candidates.
    std::vector<int32_t> m_unfiled;
};
