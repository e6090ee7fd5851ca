// The scrambled form of the database password kept in the service's
// settings: 16-bit little-endian words; word 0 seeds the C run-time's
// pseudo-random generator, word 1 XOR the first number gives the length, and
// the low byte of each further word XOR the low byte of the next number gives
// one character (at most 254). The configuration program writes the value on
// Windows, so the generator is the Microsoft C run-time's, whatever the C
// library of this platform does.
#pragma once

#include <cstdint>
#include <string>

// The Microsoft C run-time's rand: seed * 214013 + 2531011, bits 16..30.
class CMsvcRand {
public:
    explicit CMsvcRand(uint32_t seed = 1) : m_seed(seed) {}
    void Seed(uint32_t seed) { m_seed = seed; }
    int Next()
    {
        m_seed = m_seed * 214013u + 2531011u;
        return static_cast<int>((m_seed >> 16) & 0x7fff);
    }

private:
    uint32_t m_seed;
};

// The most characters a scrambled password gives.
constexpr int kMaxPasswordLength = 254;

// The password held in the first `size` bytes of a scrambled value. Words
// beyond `size` read as 0, as in the zero-filled buffer the value is read
// into; a value shorter than two words gives the empty password.
std::string UnscramblePassword(const uint8_t* value, uint32_t size);

// The scrambled value of a password (cut to 254 characters) with the seed.
std::string ScramblePassword(const std::string& password, uint16_t seed);
