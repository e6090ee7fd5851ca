// What a drag or a copy of the forms engine carries: object references
// (branch, object type and object code of at most 3 characters each, and
// an object id), the source's type and name, a content type, custom data
// and a text; and its private clipboard block, little-endian, no padding:
// source type (int32), source name, content type and custom data (each
// zero-terminated), the entry count N (int32) and N 16-byte entries. The
// block's size is 16 N + the three text lengths + 11; the text travels
// apart from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DragDropEntry {
    char branch[4] = {};
    char objectType[4] = {};
    char objectCode[4] = {};
    int32_t objectId = 0;
};
static_assert(sizeof(DragDropEntry) == 16, "an entry is 16 bytes in the block");

struct DragDropPayload {
    int32_t sourceType = 0;
    std::string sourceName;
    std::string contentType;
    std::string customData;
    std::string text;
    std::vector<DragDropEntry> entries;

    // Empties everything.
    void Clear();
    // Sets the fields of entry `index` (a null text leaves its field); an
    // index at or beyond the count grows the list with zero entries. False
    // for a negative index.
    bool SetEntry(int32_t index, const char* branch, const char* objectType, const char* objectCode,
                  const int32_t* objectId);
};

// The name the block is registered and offered under.
constexpr const char* kDragDropClipboardFormat = "TAVRO_INTERNAL_CLIPBOARDFORMAT";

// A field text of an entry: at most 3 characters, zero-padded.
void SetEntryText(char (&field)[4], const char* text);
// The private block of the payload (everything but the text).
std::vector<unsigned char> PackDragDropBlock(const DragDropPayload& payload);
// Reads a block from anywhere (another process's too): every text must
// end inside the block and the declared entries must fit in it. False for
// a malformed block, which leaves the payload empty; nothing is read past
// `size` bytes.
bool UnpackDragDropBlock(const unsigned char* block, size_t size, DragDropPayload* payload);
