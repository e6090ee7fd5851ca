/*
 * Builds the two case maps at compile time and keeps constant copies, from which InitCaseMaps
 * restores the writable global maps.
 */
#include "core/text/charclass.h"

namespace {
constexpr std::array<unsigned char, 256> BuildUpper()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<unsigned char>(c - 'a' + 'A');
    for (int c = 0xE0; c <= 0xFF; ++c)
        t[c] = static_cast<unsigned char>(c - 0x20);
    // This pair lies outside the ranges above and is not 0x20 apart, so it needs its own entry.
    t[0xB8] = 0xA8;
    return t;
}

constexpr std::array<unsigned char, 256> BuildLower()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<unsigned char>(c - 'A' + 'a');
    for (int c = 0xC0; c <= 0xDF; ++c)
        t[c] = static_cast<unsigned char>(c + 0x20);
    t[0xA8] = 0xB8;
    return t;
}

constexpr std::array<unsigned char, 256> kUpper = BuildUpper();
constexpr std::array<unsigned char, 256> kLower = BuildLower();
}  // namespace

// constinit makes the map ready before any dynamic initialiser runs, so static constructors
// elsewhere can already use it.
constinit std::array<unsigned char, 256> g_upperCaseMap = kUpper;
constinit std::array<unsigned char, 256> g_lowerCaseMap = kLower;

void InitCaseMaps()
{
    g_upperCaseMap = kUpper;
    g_lowerCaseMap = kLower;
}
