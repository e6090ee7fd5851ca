// Suffix arrays by induced sorting: time linear in the text's length
// however long the stretches it repeats, which is what makes bzip2 blocks
// of exchange packages (the same statements again and again with other
// numbers) cheap to order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class SuffixSorter {
public:
    SuffixSorter();
    ~SuffixSorter();
    SuffixSorter(const SuffixSorter&) = delete;
    SuffixSorter& operator=(const SuffixSorter&) = delete;

    // Puts the start of every suffix of text[0, n) into sa[0, n), in the
    // order of the suffixes (a suffix before every longer one it begins).
    // n below 2^30. Room for the work is kept for the next text; false
    // when there is none.
    bool Sort(const unsigned char* text, int32_t* sa, int32_t n);

    struct Room;

private:
    std::unique_ptr<Room> m_room;
};
