// What all grids of the process share: the count of living grids, the two
// border cursors made by the first grid and destroyed with the last, and
// the four registered window messages.
#include <array>
#include <cstdint>

#include "forms/grid/gridctrl.h"
#include "platform/window/winuser.h"

namespace {

// '#' black, '.' white, ' ' transparent; hot spot at (7, 7).
constexpr const char* kColumnBorderCursor[16] = {
    "      ###       ", "      #.#       ", "      #.#       ", "      #.#       ",
    "   #  #.#  #    ", "  ##  #.#  ##   ", " #.####.####.#  ", "#.............# ",
    " #.####.####.#  ", "  ##  #.#  ##   ", "   #  #.#  #    ", "      #.#       ",
    "      #.#       ", "      #.#       ", "      ###       ", "                ",
};
constexpr const char* kRowBorderCursor[16] = {
    "       #        ", "      #.#       ", "     #...#      ", "    #######     ",
    "       #        ", "       #        ", "################", "#..............#",
    "################", "       #        ", "       #        ", "    #######     ",
    "     #...#      ", "      #.#       ", "       #        ", "                ",
};

// A 16 x 16 monochrome cursor from its picture: the AND plane keeps the
// screen where the picture is blank, the XOR plane whitens the dots.
HCURSOR MakeCursor(const char* const (&rows)[16])
{
    std::array<uint8_t, 32> andPlane{};
    std::array<uint8_t, 32> xorPlane{};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const char c = rows[y][x];
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
            uint8_t& a = andPlane[static_cast<size_t>(y * 2 + x / 8)];
            uint8_t& o = xorPlane[static_cast<size_t>(y * 2 + x / 8)];
            if (c == ' ')
                a |= bit;
            else if (c == '.')
                o |= bit;
        }
    }
    return CreateCursor(nullptr, 7, 7, 16, 16, andPlane.data(), xorPlane.data());
}

int32_t g_livingGrids = 0;
HCURSOR g_cursors[2] = {nullptr, nullptr};

}  // namespace

void CGridCtrl::JoinSharedState()
{
    ++g_livingGrids;
    if (!g_cursors[0])
        g_cursors[0] = MakeCursor(kColumnBorderCursor);
    if (!g_cursors[1])
        g_cursors[1] = MakeCursor(kRowBorderCursor);
    const char* const names[4] = {kGridMessageSetValue, kGridMessageToggleRowState, kGridMessageSelectCell,
                                  kGridMessageGetEditParams};
    for (int i = 0; i < 4; ++i)
        m_registeredMessages[i] = RegisterWindowMessageA(names[i]);
}

void CGridCtrl::LeaveSharedState()
{
    if (g_livingGrids > 0 && --g_livingGrids == 0) {
        for (HCURSOR& cursor : g_cursors) {
            if (cursor)
                DestroyCursor(cursor);
            cursor = nullptr;
        }
    }
}

int32_t CGridCtrl::GetLivingGridCount()
{
    return g_livingGrids;
}

HCURSOR CGridCtrl::GetSharedCursor(int32_t which)
{
    return which == 0 || which == 1 ? g_cursors[which] : nullptr;
}

UINT CGridCtrl::GetRegisteredMessage(int32_t index) const
{
    return index >= 0 && index < 4 ? m_registeredMessages[index] : 0;
}
