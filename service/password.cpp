/*
 * Turns a scrambled value back into a password and builds such a value from one. Both directions
 * draw from the generator in the same order, first for the length word, then once per character,
 * so a change to the draws on one side must be made on the other.
 */
#include "service/password.h"

#include <algorithm>

namespace {

uint16_t WordAt(const uint8_t* value, uint32_t size, uint32_t index)
{
    // Widened to 64 bits first, so that doubling a large index cannot wrap round to a position
    // inside the value.
    const uint64_t at = static_cast<uint64_t>(index) * 2;
    const uint8_t low = at < size ? value[at] : 0;
    const uint8_t high = at + 1 < size ? value[at + 1] : 0;
    return static_cast<uint16_t>(low | (high << 8));
}

}  // namespace

std::string UnscramblePassword(const uint8_t* value, uint32_t size)
{
    std::string out;
    if (!value || size < 4)
        return out;
    CMsvcRand rand(WordAt(value, size, 0));
    const int length = std::min<int>((WordAt(value, size, 1) ^ rand.Next()) & 0xffff, kMaxPasswordLength);
    for (int i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(WordAt(value, size, 2 + i) ^ rand.Next());
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string ScramblePassword(const std::string& password, uint16_t seed)
{
    const size_t length = std::min<size_t>(password.size(), kMaxPasswordLength);
    CMsvcRand rand(seed);
    std::string out;
    auto put = [&out](uint16_t w) {
        out.push_back(static_cast<char>(w & 0xff));
        out.push_back(static_cast<char>(w >> 8));
    };
    // With seed 1 the generator gives 41, then 18467 (0x4823), so "A" becomes the words 1, 40 (1 ^
    // 41) and 0x4862 (0x41 ^ 0x23 below the high byte 0x48).
    put(seed);
    put(static_cast<uint16_t>(length ^ rand.Next()));
    for (size_t i = 0; i < length; ++i) {
        // The high byte is free; the generator's keeps the value looking random.
        const int r = rand.Next();
        put(static_cast<uint16_t>((static_cast<uint8_t>(password[i]) ^ (r & 0xff)) | (r & 0xff00)));
    }
    return out;
}
